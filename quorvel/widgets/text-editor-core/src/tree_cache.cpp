// The parser pool and the kept trees, and the one rule by which a parse against a kept tree
// gives the tree a fresh parse of the same text gives.
//
// The parser's own incremental parse takes over every node the edits left alone and that fits
// where it stands. Away from syntax errors that is a fresh parse's tree. Around an error it may
// not be: the recovery from an error looks at tokens past it and can weigh several readings of
// one cost, and a node taken over whole keeps the reading an older text gave it (a string the
// recovery kept whole, a name read as a type, a recovery that rejoins at a node it could take
// over one way and not the other).
//
// The rule. After the parse, every stretch the edits wrote and every range whose syntax changed
// gets a window: the top-level items (the root's children) it touches, and one more on each
// side. A window whose items hold an error or a missing token is parsed afresh on its own (the
// parser's included ranges: the window's text alone, with its own places); its items must be
// that parse's, node for node, or the window is wrong. A wrong window is told to the kept tree
// as replaced by itself, so that no node in it can be taken over, and the text is parsed once
// more, and checked the same way. Still wrong, or a window that is the whole text (no top-level
// item boundary on either side; a root that is itself an error), and the text is parsed afresh.
// Windows around the edits that hold an error before the parse are told as replaced by
// themselves from the first parse on, so most keys near an error need one parse. One more kind
// of window is read afresh from the first parse on: the one around the last error before the
// edits that holds an opener alone (a string's or block comment's opening token, see
// GrammarRecord::openers), one per opener. That error is a scan that read to the end of the text
// for its closer and failed; an edit anywhere after it may change what the scan finds, and the
// parser keeps no record of how far the scan read.
//
// What it promises: the kept tree is, in every window with an error around what changed, what a
// parse of that window alone gives; elsewhere it is the parser's incremental parse. The two
// agree with a fresh parse of the whole text as far as a fresh parse starts every top-level
// item alike and ends it without looking at the item after the next; the random-edit tests
// check that against fresh parses.
// What it costs: the parser's incremental parse, plus, for each window with an error, a parse
// of the window's items; at most twice that, plus one fresh parse of the whole text where it
// gives up. Finding the failed scans walks the nodes that hold an error before the edits, with
// no parse. A text of many items with errors spread through it costs per key what a text
// without errors costs; a text that is one item (all of it inside one block) costs a fresh parse
// per key once that item holds an error.
// A parse with nothing told since the last one gives the kept tree as it is: parsed again, the
// parser would read every error anew with no edit to put a window around.
// Where it gives up: a window that has no top-level boundary at both ends (it is the whole
// text), or one still wrong after the second parse: then the text is parsed afresh.
#include "syntax_tree.hpp"

#include "grammars.hpp"
#include "parse_depth.hpp"

#include <cstring>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace quorvel_widget_text_editor_core::highlight {
namespace {

std::uint64_t fresh_owner_id() noexcept {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

struct ThreadCaches {
  std::unordered_map<Language, ParserPtr> parsers;
  std::vector<Kept> trees;
  std::uint64_t clock{0};
};

ThreadCaches& caches() {
  thread_local ThreadCaches c;
  return c;
}

Kept* find_kept(std::uint64_t owner, Language language) {
  auto& trees = caches().trees;
  auto it = std::find_if(trees.begin(), trees.end(), [&](const Kept& k) {
    return k.owner == owner && k.language == language;
  });
  return it == trees.end() ? nullptr : &*it;
}

void drop_kept(std::uint64_t owner, Language language) {
  std::erase_if(caches().trees, [&](const Kept& k) {
    return k.owner == owner && k.language == language;
  });
}

std::uint32_t to_u32(std::size_t n) noexcept {
  return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(n);
}

TSPoint to_ts(const TextPoint& p) noexcept { return TSPoint{to_u32(p.row), to_u32(p.column)}; }

// An edit that could describe a change of a text of `bytes` bytes.
bool fits(const InputEdit& e, std::size_t bytes) noexcept {
  return e.start_byte <= e.old_end_byte && e.start_byte <= e.new_end_byte &&
         e.old_end_byte <= bytes && e.new_end_byte <= std::numeric_limits<std::uint32_t>::max();
}

// Puts `count` copies of `value` in place of the rows [from, to) of `rows`. What fits is
// overwritten in place, so an edit within a row, the usual keystroke, moves none of the tens
// of thousands of rows after it.
template <class T>
void replace_rows(std::vector<T>& rows, std::size_t from, std::size_t to, std::size_t count, const T& value) {
  const std::size_t old_count = to - from;
  std::fill_n(rows.begin() + static_cast<std::ptrdiff_t>(from), std::min(old_count, count), value);
  if (count < old_count)
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from + count), rows.begin() + static_cast<std::ptrdiff_t>(to));
  else
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(to), count - old_count, value);
}

// Replaces the rows the edit touched by stale rows, as many as the new text has there.
void shift_rows(Kept& kept, const InputEdit& e) {
  if (!kept.rows_valid) return;
  const std::size_t first = e.start_point.row;
  const std::size_t old_last = e.old_end_point.row;
  const std::size_t new_last = e.new_end_point.row;
  std::vector<std::vector<Span>>& spans = own_spans(kept);
  if (first > old_last || first > new_last || old_last >= kept.rows.size() || spans.size() != kept.rows.size()) {
    kept.rows.clear();
    spans.clear();
    kept.rows_valid = false;
    return;
  }
  // An edit within one row leaves the row's spans for the highlighter to mend around it.
  if (first == old_last && first == new_last && !kept.rows[first].stale) {
    kept.rows[first].partial = true;
    return;
  }
  const std::size_t count = new_last - first + 1;
  replace_rows(kept.rows, first, old_last + 1, count, RowMemo{});
  replace_rows(spans, first, old_last + 1, count, std::vector<Span>{});
}

// Tells `tree` of one edit, and shifts the rows of `kept` by it when given.
void tell_tree(TSTree* tree, Kept* kept, const InputEdit& e) {
  const TSInputEdit ts{
      .start_byte = to_u32(e.start_byte),
      .old_end_byte = to_u32(e.old_end_byte),
      .new_end_byte = to_u32(e.new_end_byte),
      .start_point = to_ts(e.start_point),
      .old_end_point = to_ts(e.old_end_point),
      .new_end_point = to_ts(e.new_end_point),
  };
  ts_tree_edit(tree, &ts);
  if (kept) shift_rows(*kept, e);
}

// Whether what the edit removes from the text `tree` describes keeps the depth bound (see
// edit_keeps_depth): nothing; part of one row that lies within a word (an identifier, a number,
// a keyword: a leaf that is no string's or comment's, its kind a name) that is no boundary word;
// the text of a line comment after its marker; or blanks between two tokens neither of which is
// a comment (a comment would reach over what follows). Removed line feeds may end a comment.
bool removal_keeps_depth(const TSTree* tree, const InputEdit& e, Language language) {
  if (e.old_end_byte == e.start_byte) return true;
  if (e.old_end_point.row != e.start_point.row) return false;
  const auto start = to_u32(e.start_byte);
  const auto end = to_u32(e.old_end_byte);
  const auto is_comment = [](TSNode n) {
    const std::string_view kind = ts_node_type(n);
    return ts_node_is_extra(n) || kind.find("comment") != std::string_view::npos;
  };
  TSNode node = ts_node_descendant_for_byte_range(ts_tree_root_node(tree), start, end);
  if (ts_node_is_null(node)) return false;
  for (TSNode n = node; !ts_node_is_null(n); n = ts_node_parent(n)) {
    const std::string_view kind = ts_node_type(n);
    if (kind == "line_comment" || (language == Language::Python && kind == "comment"))
      return start >= ts_node_start_byte(n) + 3 && end <= ts_node_end_byte(n);
    // One byte of a Rust block comment's or string's text, away from its delimiters: what it
    // was matters only next to a `/`, `*`, quote, `#` or backslash, which the text after the
    // edit shows (edit_keeps_depth).
    if (language == Language::Rust && (kind == "block_comment" || kind == "string_literal" || kind == "raw_string_literal"))
      return end == start + 1 && start >= ts_node_start_byte(n) + 3 && end + 3 <= ts_node_end_byte(n);
  }
  if (ts_node_child_count(node) == 0) {
    const std::string_view kind = ts_node_type(node);
    const auto has = [&](std::string_view part) { return kind.find(part) != std::string_view::npos; };
    if (ts_node_is_extra(node) || ts_node_start_byte(node) > start || end > ts_node_end_byte(node) || kind.empty() ||
        is_depth_boundary_word(kind, language))
      return false;
    // A name, number or keyword, or punctuation whose characters could have been written so.
    if (kind.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string_view::npos)
      return !has("string") && !has("comment") && !has("char") && !has("escape") && !has("content");
    return std::all_of(kind.begin(), kind.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return keeps_depth_written(u) && !(u >= 'a' && u <= 'z') && !(u >= 'A' && u <= 'Z') && u != '_' && !(u >= '0' && u <= '9');
    });
  }
  // Between two children: blanks, unless a child reaches into the removed stretch. A comment's
  // or a string's text between its children is its own.
  const std::string_view kind = ts_node_type(node);
  if (is_comment(node) || kind.find("string") != std::string_view::npos || kind.find("char") != std::string_view::npos)
    return false;
  const TSNode after = ts_node_first_child_for_byte(node, start);
  if (!ts_node_is_null(after) && (ts_node_start_byte(after) < end || is_comment(after))) return false;
  const TSNode before = ts_node_is_null(after) ? ts_node_child(node, ts_node_child_count(node) - 1) : ts_node_prev_sibling(after);
  return ts_node_is_null(before) || (ts_node_end_byte(before) <= start && !is_comment(before));
}

// Carries the stretches the earlier edits wrote through `e`, and adds the one `e` writes.
void carry_touched(std::vector<Touched>& touched, const InputEdit& e) {
  for (Touched& t : touched) {
    if (t.end < e.start_byte) continue;
    const std::size_t end = t.end >= e.old_end_byte ? t.end - e.old_end_byte + e.new_end_byte : e.new_end_byte;
    t.start = std::min(t.start, e.start_byte);
    t.end = std::max(end, e.new_end_byte);
  }
  touched.push_back(Touched{.start = e.start_byte, .end = e.new_end_byte});
}

// The symbol of an error node, the parser's highest.
constexpr TSSymbol ERROR_SYMBOL = static_cast<TSSymbol>(-1);

// An error node, or a token the parser took as missing.
bool is_error(TSNode node) { return ts_node_is_missing(node) || ts_node_symbol(node) == ERROR_SYMBOL; }

// The end of the text, as a range's end: the parser reads to the end of the text it is given.
constexpr std::uint32_t TEXT_END = std::numeric_limits<std::uint32_t>::max();

// A window: the root's children [first, last] and the stretch of text they stand for, from the
// first one's start (the text's start for the root's first child) to the next one's start (the
// text's end after the root's last child). `whole` when that is the whole text.
struct Window {
  std::uint32_t first{0};
  std::uint32_t last{0};
  TSRange range{};
  bool whole{false};
};

// How many of the root's children on each side of a changed stretch a window takes in besides
// the ones the stretch touches.
constexpr std::uint32_t NEIGHBOURS = 1;

// The window of the root's children around the stretch [from, to] of `root`'s text.
Window window_around(TSNode root, std::size_t from, std::size_t to) {
  const std::uint32_t n = ts_node_child_count(root);
  Window w;
  if (n == 0 || is_error(root)) {
    w.whole = true;
  } else {
    const std::uint32_t i = first_child_ending_after(root, to_u32(from));
    const std::uint32_t j = first_child_ending_after(root, to_u32(to));
    w.first = i > NEIGHBOURS ? i - NEIGHBOURS : 0;
    w.last = std::min(j + NEIGHBOURS, n - 1);
    w.whole = w.first == 0 && w.last == n - 1;
  }
  if (w.whole) {
    w.first = 0;
    w.last = n == 0 ? 0 : n - 1;
  }
  w.range.start_byte = w.first == 0 ? 0 : ts_node_start_byte(ts_node_child(root, w.first));
  w.range.start_point = w.first == 0 ? TSPoint{0, 0} : ts_node_start_point(ts_node_child(root, w.first));
  if (w.whole || w.last + 1 >= n) {
    w.range.end_byte = TEXT_END;
    w.range.end_point = TSPoint{TEXT_END, TEXT_END};
  } else {
    const TSNode next = ts_node_child(root, w.last + 1);
    w.range.end_byte = ts_node_start_byte(next);
    w.range.end_point = ts_node_start_point(next);
  }
  return w;
}

// The windows around every stretch, those that overlap or touch made one, in text order.
std::vector<Window> windows_around(TSNode root, std::span<const Touched> stretches) {
  std::vector<Window> all;
  for (const Touched& t : stretches) all.push_back(window_around(root, t.start, t.end));
  std::sort(all.begin(), all.end(), [](const Window& a, const Window& b) { return a.first < b.first; });
  std::vector<Window> out;
  for (const Window& w : all) {
    if (!out.empty() && w.first <= out.back().last + 1) {
      if (w.last > out.back().last) {
        out.back().last = w.last;
        out.back().range.end_byte = w.range.end_byte;
        out.back().range.end_point = w.range.end_point;
      }
      out.back().whole = out.back().whole || w.whole || (out.back().first == 0 && w.range.end_byte == TEXT_END);
    } else {
      out.push_back(w);
    }
  }
  return out;
}

// Whether one of the window's children holds an error or a missing token.
bool holds_error(TSNode root, const Window& w) {
  if (is_error(root)) return true;
  if (!ts_node_has_error(root)) return false;
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  bool found = false;
  // The cursor's move to a byte may stop a child early (at a comment that ends right there).
  std::int64_t index = ts_tree_cursor_goto_first_child_for_byte(&cursor, w.range.start_byte);
  for (; index >= 0 && index <= static_cast<std::int64_t>(w.last) && !found; ++index) {
    if (index >= static_cast<std::int64_t>(w.first)) found = ts_node_has_error(ts_tree_cursor_current_node(&cursor));
    if (!ts_tree_cursor_goto_next_sibling(&cursor)) break;
  }
  ts_tree_cursor_delete(&cursor);
  return found;
}

// Whether two nodes have the same kind, place, flags and, child by child, the same children
// under the same field names: the same to the highlighter, which reads nothing else.
bool same_subtree(TSNode a, TSNode b) {
  TSTreeCursor ca = ts_tree_cursor_new(a);
  TSTreeCursor cb = ts_tree_cursor_new(b);
  std::size_t depth = 0;
  bool same = true;
  while (same) {
    const TSNode na = ts_tree_cursor_current_node(&ca);
    const TSNode nb = ts_tree_cursor_current_node(&cb);
    const char* fa = depth > 0 ? ts_tree_cursor_current_field_name(&ca) : nullptr;
    const char* fb = depth > 0 ? ts_tree_cursor_current_field_name(&cb) : nullptr;
    same = ts_node_symbol(na) == ts_node_symbol(nb) && ts_node_start_byte(na) == ts_node_start_byte(nb) &&
           ts_node_end_byte(na) == ts_node_end_byte(nb) && ts_node_is_missing(na) == ts_node_is_missing(nb) &&
           ts_node_is_extra(na) == ts_node_is_extra(nb) && (fa == fb || (fa && fb && std::strcmp(fa, fb) == 0));
    if (!same) break;
    const bool down_a = ts_tree_cursor_goto_first_child(&ca);
    const bool down_b = ts_tree_cursor_goto_first_child(&cb);
    if (down_a != down_b) {
      same = false;
      break;
    }
    if (down_a) {
      ++depth;
      continue;
    }
    // On to the next sibling, up as far as needed; done back at the nodes compared.
    bool next = false;
    while (depth > 0) {
      const bool on_a = ts_tree_cursor_goto_next_sibling(&ca);
      if (on_a != ts_tree_cursor_goto_next_sibling(&cb)) {
        same = false;
        break;
      }
      if (on_a) {
        next = true;
        break;
      }
      (void)ts_tree_cursor_goto_parent(&ca);
      (void)ts_tree_cursor_goto_parent(&cb);
      --depth;
    }
    if (!next) break;
  }
  ts_tree_cursor_delete(&ca);
  ts_tree_cursor_delete(&cb);
  return same;
}

// A fresh parse of the window's stretch of `text` alone; null for a stretch the parser would not
// survive on its own (see parse_depth.hpp).
TreePtr parse_window(TSParser* parser, std::string_view text, const Window& w) {
  const Language language = ts_parser_language(parser) == grammar_of(Language::Python) ? Language::Python : Language::Rust;
  const std::size_t from = std::min<std::size_t>(w.range.start_byte, text.size());
  const std::size_t to = std::min<std::size_t>(w.range.end_byte, text.size());
  if (too_deep_to_parse(text.substr(from, to - from), language)) return nullptr;
  if (!w.whole && !ts_parser_set_included_ranges(parser, &w.range, 1)) return nullptr;
  TreePtr tree(ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size())));
  if (!w.whole) (void)ts_parser_set_included_ranges(parser, nullptr, 0);
  return tree;
}

// Whether the root's children in the window are a fresh parse's of the window alone: the same
// count, each the same subtree. The whole text compares the roots.
bool window_parses_as(TSNode root, const Window& w, const TSTree* alone) {
  const TSNode other = ts_tree_root_node(alone);
  if (w.whole) return same_subtree(root, other);
  if (is_error(other) || ts_node_symbol(root) != ts_node_symbol(other)) return false;
  const std::uint32_t count = w.last - w.first + 1;
  if (ts_node_child_count(other) != count) return false;
  TSTreeCursor cursor = ts_tree_cursor_new(other);
  bool same = ts_tree_cursor_goto_first_child(&cursor);
  for (std::uint32_t k = 0; same && k < count; ++k) {
    same = same_subtree(ts_node_child(root, w.first + k), ts_tree_cursor_current_node(&cursor));
    if (same && k + 1 < count) same = ts_tree_cursor_goto_next_sibling(&cursor);
  }
  ts_tree_cursor_delete(&cursor);
  return same;
}

// The window made one edit that replaced its stretch by itself: told to a tree, it keeps every
// node there from being taken over, so the parse reads the stretch afresh.
TSInputEdit same_again(TSNode root, const Window& w) {
  const std::uint32_t end = w.range.end_byte == TEXT_END ? ts_node_end_byte(root) : w.range.end_byte;
  const TSPoint end_point = w.range.end_byte == TEXT_END ? ts_node_end_point(root) : w.range.end_point;
  return TSInputEdit{.start_byte = w.range.start_byte, .old_end_byte = end, .new_end_byte = end,
                     .start_point = w.range.start_point, .old_end_point = end_point, .new_end_point = end_point};
}

// The last error before `before` that holds an opener alone, for each opener (see
// GrammarRecord::openers), as the stretch it covers. The walk enters only nodes that hold an
// error and start before `before`, stepping through the children of each with one cursor.
std::vector<Touched> open_scans_before(TSNode root, const GrammarRecord& grammar, std::size_t before) {
  std::vector<std::pair<std::string_view, Touched>> last;
  std::vector<TSNode> todo;
  if (ts_node_has_error(root)) todo.push_back(root);
  while (!todo.empty()) {
    const TSNode node = todo.back();
    todo.pop_back();
    const bool error = is_error(node);
    TSTreeCursor cursor = ts_tree_cursor_new(node);
    for (bool more = ts_tree_cursor_goto_first_child(&cursor); more; more = ts_tree_cursor_goto_next_sibling(&cursor)) {
      const TSNode child = ts_tree_cursor_current_node(&cursor);
      if (ts_node_start_byte(child) >= before) break;
      if (ts_node_has_error(child)) todo.push_back(child);
      if (!error || ts_node_child_count(child) > 0 || !grammar.is_opener(ts_node_type(child))) continue;
      const Touched t{.start = ts_node_start_byte(node), .end = ts_node_end_byte(node)};
      const std::string_view kind = ts_node_type(child);
      auto it = std::find_if(last.begin(), last.end(), [&](const auto& p) { return p.first == kind; });
      if (it == last.end())
        last.emplace_back(kind, t);
      else if (t.start > it->second.start)
        it->second = t;
    }
    ts_tree_cursor_delete(&cursor);
  }
  std::vector<Touched> out;
  for (const auto& [kind, t] : last) out.push_back(t);
  return out;
}

// The rows [from, to] as a range.
TSRange rows(std::uint32_t from, std::uint32_t to) {
  return TSRange{.start_point = TSPoint{from, 0}, .end_point = TSPoint{to, 0}, .start_byte = 0, .end_byte = 0};
}

// One parse against `against` with the windows told as read afresh, and what the rule makes of
// it: the windows around what changed that hold an error, those that do not parse as they do
// alone, and the changed ranges.
struct Attempt {
  TreePtr tree;
  std::vector<Window> checked;
  std::vector<Window> wrong;
  std::vector<TSRange> changed;
  // A fresh parse of the whole text, when a window was the whole text and came out wrong.
  TreePtr fresh;
};

Attempt attempt(TSParser* parser, const TSTree* kept_tree, std::span<const TSInputEdit> afresh,
                std::span<const Touched> touched, std::string_view text) {
  Attempt out;
  TreePtr against(ts_tree_copy(kept_tree));
  for (const TSInputEdit& e : afresh) ts_tree_edit(against.get(), &e);
  out.tree.reset(ts_parser_parse_string(parser, against.get(), text.data(), static_cast<std::uint32_t>(text.size())));
  if (!out.tree) return out;
  std::uint32_t count = 0;
  TSRange* ranges = ts_tree_get_changed_ranges(against.get(), out.tree.get(), &count);
  out.changed.assign(ranges, ranges + count);
  free(ranges);
  std::vector<Touched> stretches(touched.begin(), touched.end());
  for (const TSRange& r : out.changed) stretches.push_back(Touched{.start = r.start_byte, .end = r.end_byte});
  for (const TSInputEdit& e : afresh) stretches.push_back(Touched{.start = e.start_byte, .end = e.new_end_byte});
  const TSNode root = ts_tree_root_node(out.tree.get());
  for (const Window& w : windows_around(root, stretches)) {
    if (!holds_error(root, w)) continue;
    out.checked.push_back(w);
    TreePtr alone = parse_window(parser, text, w);
    if (alone && window_parses_as(root, w, alone.get())) continue;
    out.wrong.push_back(w);
    if (w.whole) out.fresh = std::move(alone);
  }
  return out;
}

}  // namespace

// The counts of what an owner's trees were told, per language.
struct OwnerChanges {
  static std::atomic<std::uint32_t>& of(const TreeOwner& owner, Language language) noexcept {
    return owner.changes_[static_cast<std::size_t>(language) % LANGUAGE_COUNT];
  }
  // The count a kept tree of the owner must hold to be in step.
  static std::uint32_t now(const TreeOwner& owner, Language language) noexcept {
    return of(owner, language).load(std::memory_order_relaxed);
  }
  // Counts one more change; returns the count before it.
  static std::uint32_t tell(const TreeOwner& owner, Language language) noexcept {
    return of(owner, language).fetch_add(1, std::memory_order_relaxed);
  }
  // A new identity starts with no trees anywhere, so its counts start anew.
  static void take(const TreeOwner& to, const TreeOwner& from) noexcept {
    for (std::size_t i = 0; i < LANGUAGE_COUNT; ++i)
      to.changes_[i].store(from.changes_[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
  static void clear(const TreeOwner& owner) noexcept {
    for (auto& c : owner.changes_) c.store(0, std::memory_order_relaxed);
  }
};

TreeOwner::TreeOwner() noexcept : id_(fresh_owner_id()) {}
TreeOwner::TreeOwner(const TreeOwner&) noexcept : id_(fresh_owner_id()) {}
TreeOwner& TreeOwner::operator=(const TreeOwner& other) noexcept {
  if (this != &other) {
    id_ = fresh_owner_id();
    OwnerChanges::clear(*this);
  }
  return *this;
}
TreeOwner::TreeOwner(TreeOwner&& other) noexcept : id_(other.id_) {
  OwnerChanges::take(*this, other);
  other.id_ = fresh_owner_id();
  OwnerChanges::clear(other);
}
TreeOwner& TreeOwner::operator=(TreeOwner&& other) noexcept {
  if (this != &other) {
    id_ = other.id_;
    OwnerChanges::take(*this, other);
    other.id_ = fresh_owner_id();
    OwnerChanges::clear(other);
  }
  return *this;
}

std::uint32_t first_child_ending_after(TSNode root, std::uint32_t byte) {
  std::uint32_t low = 0;
  std::uint32_t high = ts_node_child_count(root);
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    if (ts_node_end_byte(ts_node_child(root, mid)) > byte)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

const TSLanguage* grammar_of(Language language) noexcept {
  const GrammarRecord* record = grammar_record(language);
  return record ? record->grammar() : nullptr;
}

ParserPtr make_ts_parser(Language language) {
  const TSLanguage* grammar = grammar_of(language);
  if (!grammar) return nullptr;
  ParserPtr parser(ts_parser_new());
  if (!parser || !ts_parser_set_language(parser.get(), grammar)) return nullptr;
  return parser;
}

TSParser* pooled_parser(Language language) {
  if (!grammar_of(language)) return nullptr;
  auto& parsers = caches().parsers;
  auto it = parsers.find(language);
  if (it == parsers.end()) {
    ParserPtr parser = make_ts_parser(language);
    // A grammar that failed once stays failed: keep a parser without one.
    if (!parser) parser.reset(ts_parser_new());
    it = parsers.emplace(language, std::move(parser)).first;
  }
  TSParser* parser = it->second.get();
  return parser && ts_parser_language(parser) ? parser : nullptr;
}

std::vector<std::vector<Span>>& own_spans(Kept& kept) {
  if (!kept.spans) {
    kept.spans = std::make_shared<std::vector<std::vector<Span>>>();
  } else if (kept.spans.use_count() > 1) {
    kept.spans = std::make_shared<std::vector<std::vector<Span>>>(*kept.spans);
  }
  return *kept.spans;
}

Kept* kept_entry(const TreeOwner& owner, Language language) {
  return find_kept(owner.id(), language);
}

const TSTree* parse_cached(const TreeOwner& owner, Language language, std::string_view text) {
  return parse_kept(owner, language, text).tree;
}

Parsed parse_kept(const TreeOwner& owner, Language language, std::string_view text) {
  TSParser* parser = pooled_parser(language);
  if (!parser || text.size() >= TEXT_END) {
    drop_kept(owner.id(), language);
    return {};
  }
  ThreadCaches& c = caches();
  Kept* kept = find_kept(owner.id(), language);
  if (kept && kept->changes != OwnerChanges::now(owner, language)) {
    // Edits told on another thread never reached this tree: it describes an older text.
    drop_kept(owner.id(), language);
    kept = nullptr;
  }
  const TSTree* old = kept && kept->text_bytes == text.size() ? kept->tree.get() : nullptr;
  if (old && kept->touched.empty()) {
    // Nothing was told since the last parse: the kept tree is that parse's of this very text.
    // Parsed again, the parser would still read its errors anew (it takes over no node that
    // holds one) and could arrange them otherwise than a fresh parse, with no edit to check
    // around.
    kept->last_use = ++c.clock;
    return Parsed{.tree = old, .incremental = true};
  }
  // No text the parser would not survive reaches it. The scan reads the whole text, so a kept
  // text whose edits since the last scan each kept the depth takes that scan's bound, raised.
  std::optional<std::size_t> depth;
  std::size_t written = 0;
  if (old)
    for (const Touched& t : kept->touched) written += t.end - t.start;
  if (old && kept->depth_known && kept->depth_bound + KEPT_DEPTH_PER_BYTE * written <= MAX_PARSE_DEPTH / 2 &&
      std::all_of(kept->touched.begin(), kept->touched.end(),
                  [&](const Touched& t) { return edit_keeps_depth(text, t.start, t.end, language); }))
    depth = kept->depth_bound + KEPT_DEPTH_PER_BYTE * written;
  else
    depth = parse_depth_bound(text, language);
  if (!depth) {
    drop_kept(owner.id(), language);
    return {};
  }
  Parsed out;
  TreePtr tree;
  if (old) {
    // The windows around the edits that hold an error are read afresh from the first parse on:
    // most keys there would otherwise need the second.
    const TSNode old_root = ts_tree_root_node(old);
    std::vector<TSInputEdit> afresh;
    for (const Window& w : windows_around(old_root, kept->touched))
      if (holds_error(old_root, w)) afresh.push_back(same_again(old_root, w));
    // A scan that failed before the edits is read again: it reads the new text.
    std::size_t first_edit = text.size();
    for (const Touched& t : kept->touched) first_edit = std::min(first_edit, t.start);
    for (const Touched& t : open_scans_before(old_root, *grammar_record(language), first_edit))
      afresh.push_back(same_again(old_root, window_around(old_root, t.start, t.end)));
    Attempt first = attempt(parser, old, afresh, kept->touched, text);
    if (first.tree && !first.wrong.empty() && !first.fresh) {
      const TSNode root = ts_tree_root_node(first.tree.get());
      for (const Window& w : first.wrong) afresh.push_back(same_again(root, w));
      std::vector<Touched> stretches(kept->touched);
      for (const Window& w : first.wrong) stretches.push_back(Touched{.start = w.range.start_byte, .end = same_again(root, w).new_end_byte});
      Attempt second = attempt(parser, old, afresh, stretches, text);
      // Read afresh, the first attempt's windows changed; their rows are highlighted again.
      second.checked.insert(second.checked.end(), first.wrong.begin(), first.wrong.end());
      first = std::move(second);
    }
    if (first.tree && first.wrong.empty()) {
      tree = std::move(first.tree);
      out.incremental = true;
      out.changed = std::move(first.changed);
      // A window with an error was parsed again in part or whole, and the parser may have
      // arranged its nodes otherwise at the same kind, place and size, where the changed ranges
      // do not look: its rows are all highlighted again.
      for (const Window& w : first.checked)
        out.changed.push_back(rows(w.range.start_point.row, w.range.end_point.row));
    } else if (first.fresh) {
      tree = std::move(first.fresh);
    }
  }
  if (!tree) {
    tree.reset(ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size())));
    if (!tree) {
      drop_kept(owner.id(), language);
      return {};
    }
  }
  if (!out.incremental && kept) {
    kept->rows.clear();
    kept->spans.reset();
    kept->rows_valid = false;
  }
  if (!kept) {
    if (c.trees.size() >= MAX_KEPT_TREES) {
      auto oldest = std::min_element(c.trees.begin(), c.trees.end(), [](const Kept& a, const Kept& b) {
        return a.last_use < b.last_use;
      });
      c.trees.erase(oldest);
    }
    c.trees.push_back(Kept{.owner = owner.id(), .language = language, .changes = OwnerChanges::now(owner, language)});
    kept = &c.trees.back();
  }
  kept->tree = std::move(tree);
  kept->depth_bound = *depth;
  kept->depth_known = true;
  if (out.incremental) out.written = std::move(kept->touched);
  kept->touched.clear();
  kept->text_bytes = text.size();
  kept->last_use = ++c.clock;
  out.tree = kept->tree.get();
  return out;
}

void apply_pending_edits(const TreeOwner& owner, Language language,
                         std::span<const InputEdit> edits) {
  if (edits.empty()) return;
  const std::uint32_t before = OwnerChanges::tell(owner, language);
  Kept* kept = find_kept(owner.id(), language);
  if (!kept) return;
  if (kept->changes != before) {
    // This tree missed edits told on another thread: told these as well, it would still describe
    // a text the owner no longer has.
    drop_kept(owner.id(), language);
    return;
  }
  kept->changes = before + 1;
  for (const InputEdit& e : edits) {
    if (!fits(e, kept->text_bytes)) {
      // An edit that cannot belong to the kept text: the tree no longer describes anything.
      drop_kept(owner.id(), language);
      return;
    }
    if (kept->depth_known) {
      if (removal_keeps_depth(kept->tree.get(), e, language))
        kept->depth_bound += EDIT_DEPTH + KEPT_DEPTH_PER_BYTE * (e.old_end_byte - e.start_byte);
      else
        kept->depth_known = false;
    }
    tell_tree(kept->tree.get(), kept, e);
    carry_touched(kept->touched, e);
    kept->text_bytes = kept->text_bytes - (e.old_end_byte - e.start_byte) + (e.new_end_byte - e.start_byte);
  }
}

void invalidate_tree_cache(const TreeOwner& owner, Language language) {
  (void)OwnerChanges::tell(owner, language);
  drop_kept(owner.id(), language);
}

void invalidate_tree_cache(Language language) {
  std::erase_if(caches().trees, [&](const Kept& k) { return k.language == language; });
}

bool has_cached_tree(const TreeOwner& owner, Language language) {
  return find_kept(owner.id(), language) != nullptr;
}

}  // namespace quorvel_widget_text_editor_core::highlight
