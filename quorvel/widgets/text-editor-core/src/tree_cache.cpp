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
// gets a window: the items it touches, and one more on each side, of the innermost node around
// it that lists items (the root, or a block, a class body, a declaration list: see
// GrammarRecord::lists; the way down enters no error). A window whose items hold an error or a
// missing token is parsed afresh on its own (the parser's included ranges, which keep the
// text's own places): at the root, the window's text alone; inside a list, the top-level item
// around it with, at each list on the way down, the other items left out, so the window is read
// inside its own brackets and indentation and costs its items, not the item around it. Its
// items must be that parse's, node for node, or the window is wrong. Where that parse reads the
// window's surroundings otherwise (the path down to the window's list not as the kept tree has
// it, or an error beside it), the error reaches past the list: the window widens to the items
// of the list around it, as far out as needed, the root at the last. A wrong window is told to
// the kept tree as replaced by itself, so that no node in it can be taken over, and the text is
// parsed once more, and checked the same way. Still wrong, or a window that is the whole text
// (no item boundary on either side at the root; a root without children), and the text is
// parsed afresh. A root that is itself an error counts as holding one in every window of its
// children. Windows around the edits that hold an error before the parse are told as replaced
// by themselves from the first parse on, so most keys near an error need one parse.
// One more kind of window is read afresh from the first parse on: the one around every error
// before the edits that holds an opener (a string's or block comment's opening token, see
// GrammarRecord::openers, or the text of one among the characters the error skipped, which it
// holds in no token, see GrammarRecord::skipped_openers). Such an error may be a scan that read
// to the end of the text for its closer and failed; an edit anywhere after it may change what
// the scan finds, and the parser keeps no record of how far the scan read. Every one, not only
// the last: a closer typed after two of them ends the first.
// And after the first parse, every scan that what the edits wrote reaches (a string or comment
// typed, opened, closed or typed into) and that now ends where the kept tree has no scan ending:
// the window of the kept tree around that end, when it holds an error, is read afresh in a second
// parse. The scan's end cuts into an item that was read for another text; the parser takes over
// the items after it that hold no error, and its recovery from the error there can then close a
// bracket early that a fresh parse, reading those items anew, leaves open to a later closer.
// A parse that read nothing again but tokens to what they were (every stretch the edits wrote
// and every changed range inside a node that came out with the same kinds, places and sizes all
// through, holding no error node and inside none, whose cost to the parser grows with its size)
// leaves the tree as the rule last found it: nothing is checked, and no range counts as changed.
//
// What it promises: the kept tree is, in every window with an error around what changed, what a
// parse of that window alone gives; elsewhere it is the parser's incremental parse. The two
// agree with a fresh parse of the whole text as far as a fresh parse starts every item of a
// list alike and ends it without looking at the item after the next; the random-edit tests
// check that against fresh parses, node for node.
// What it costs: the parser's incremental parse, plus, for each window with an error, a parse
// of the window's items and the brackets and headers around them; at most twice that, plus one
// fresh parse of the whole text where it gives up. Finding the failed scans walks the nodes
// that hold an error before the edits, with no parse. A key costs what a text without errors
// costs however the items nest: many top-level items with errors spread through them, or all of
// them inside one class, `impl` or block, or after an unclosed bracket at the top.
// A parse with nothing told since the last one gives the kept tree as it is: parsed again, the
// parser would read every error anew with no edit to put a window around.
// Where it gives up: a window that has no item boundary at both ends of the root (it is the
// whole text), or one still wrong after the second parse: then the text is parsed afresh.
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

// Whether the point lies at `byte` of the text whose rows start at `starts`.
bool point_at(const std::vector<std::size_t>& starts, const TextPoint& p, std::size_t byte) {
  const auto row = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), byte) - starts.begin());
  return row > 0 && row - 1 == p.row && byte - starts[row - 1] == p.column;
}

// Drops the highlighter's rows of the kept text, to be highlighted afresh.
void forget_rows(Kept& kept) {
  kept.rows.clear();
  kept.spans.reset();
  kept.row_starts.clear();
  kept.rows_valid = false;
}

// Replaces the rows the edit touched by stale rows, as many as the new text has there, and
// moves the starts of the rows after them by what the edit wrote. An edit whose rows are not
// those its bytes lie on leaves no rows: the highlighter reads them all again.
void shift_rows(Kept& kept, const InputEdit& e) {
  if (!kept.rows_valid) return;
  const std::size_t first = e.start_point.row;
  const std::size_t old_last = e.old_end_point.row;
  const std::size_t new_last = e.new_end_point.row;
  std::vector<std::vector<Span>>& spans = own_spans(kept);
  std::vector<std::size_t>& starts = kept.row_starts;
  if (first > old_last || first > new_last || old_last >= kept.rows.size() || spans.size() != kept.rows.size() ||
      starts.size() != kept.rows.size() || !point_at(starts, e.start_point, e.start_byte) ||
      !point_at(starts, e.old_end_point, e.old_end_byte) || new_last - first > e.new_end_byte - e.start_byte) {
    forget_rows(kept);
    return;
  }
  // The rows after the edit: as far on as the edit made the text longer (the sums wrap round
  // alike where it made it shorter).
  const auto move_on = [&](std::size_t from) {
    for (auto it = starts.begin() + static_cast<std::ptrdiff_t>(from); it != starts.end(); ++it)
      *it = *it - e.old_end_byte + e.new_end_byte;
  };
  // An edit within one row leaves the row's spans for the highlighter to mend around it.
  if (first == old_last && first == new_last && !kept.rows[first].stale) {
    kept.rows[first].partial = true;
    move_on(first + 1);
    return;
  }
  const std::size_t count = new_last - first + 1;
  replace_rows(kept.rows, first, old_last + 1, count, RowMemo{});
  replace_rows(spans, first, old_last + 1, count, std::vector<Span>{});
  // The rows the edit wrote start somewhere in what it wrote: each a byte on, until the
  // highlighter reads where.
  replace_rows(starts, first + 1, old_last + 1, count - 1, std::size_t{0});
  for (std::size_t k = 1; k < count; ++k) starts[first + k] = e.start_byte + k;
  move_on(first + count);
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

// The children of a node that lists items (see GrammarRecord::lists) that are its items: all of
// them for the root (an error too), those between the list's opening token and its closing one
// for the others. Empty (`first > last`) when the node is no list.
struct Items {
  std::uint32_t first{1};
  std::uint32_t last{0};
  [[nodiscard]] bool holds(std::uint32_t i) const { return first <= i && i <= last; }
};

Items items_of(TSNode node, bool root, const GrammarRecord& grammar) {
  const std::uint32_t n = ts_node_child_count(node);
  if (n == 0) return {};
  if (root) return Items{.first = 0, .last = n - 1};
  const std::optional<std::string_view> opener = grammar.list_opener(ts_node_type(node));
  if (!opener) return {};
  if (opener->empty()) return Items{.first = 0, .last = n - 1};
  // The opening token comes after a label or the like, if at all; the closing one is last.
  Items out;
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(n, 3); ++i)
    if (ts_node_type(ts_node_child(node, i)) == *opener) {
      out.first = i + 1;
      break;
    }
  if (out.first == 0 || out.first > n) return {};
  out.last = n - 1;
  if (std::string_view(ts_node_type(ts_node_child(node, n - 1))) == "}") {
    if (n < 2) return {};
    out.last = n - 2;
  }
  return out;
}

// The nodes from the root down to the innermost node that lists items among which a stretch
// lies, each with the index of the next among its children and whether it lists items. No step
// goes into an error, a missing token or a leaf.
struct Step {
  TSNode node;
  std::uint32_t child{0};  // the index of the next step's node among this one's children
  Items items{};           // empty unless this node lists items
};

std::vector<Step> path_to_level(TSNode root, const GrammarRecord& grammar, std::size_t from, std::size_t to) {
  std::vector<Step> path{Step{.node = root, .items = items_of(root, true, grammar)}};
  std::size_t level = 0;
  for (;;) {
    Step& here = path.back();
    const std::uint32_t n = ts_node_child_count(here.node);
    if (n == 0) break;
    const std::uint32_t i = first_child_ending_after(here.node, to_u32(from));
    if (i >= n || first_child_ending_after(here.node, to_u32(to)) != i) break;
    const TSNode child = ts_node_child(here.node, i);
    if (ts_node_start_byte(child) > from || ts_node_child_count(child) == 0 || is_error(child)) break;
    here.child = i;
    // A list counts as a level only while the stretch lies among its items, not on its brackets.
    if (path.size() > 1 && !here.items.holds(i)) here.items = Items{};
    path.push_back(Step{.node = child, .items = items_of(child, false, grammar)});
    if (path.back().items.first <= path.back().items.last) level = path.size() - 1;
  }
  path.resize(level + 1);
  return path;
}

// A window: the children [first, last] of a node that lists items (the last step of `path`)
// and the stretch of text they stand for. At the root it runs from the first one's start (the
// text's start for the root's first child) to the next one's start (the text's end after the
// root's last child), and is `whole` when that is the whole text. Inside a nested list it runs
// from the first one's start to the next child's start (the list's end after its last child).
struct Window {
  std::vector<Step> path;
  std::uint32_t first{0};
  std::uint32_t last{0};
  TSRange range{};
  bool whole{false};

  [[nodiscard]] const TSNode& list() const { return path.back().node; }
  [[nodiscard]] bool at_root() const { return path.size() == 1; }
};

// How many items on each side of a changed stretch a window takes in besides the ones the
// stretch touches.
constexpr std::uint32_t NEIGHBOURS = 1;

// The window of items of the path's last node around the stretch [from, to].
Window window_in(std::vector<Step> path, std::size_t from, std::size_t to) {
  Window w;
  w.path = std::move(path);
  const TSNode list = w.list();
  const Items items = w.path.back().items;
  const std::uint32_t n = ts_node_child_count(list);
  if (n == 0 || items.first > items.last) {
    w.whole = w.at_root();
  } else {
    const std::uint32_t i = std::clamp(first_child_ending_after(list, to_u32(from)), items.first, items.last);
    const std::uint32_t j = std::clamp(first_child_ending_after(list, to_u32(to)), items.first, items.last);
    w.first = i > items.first + NEIGHBOURS ? i - NEIGHBOURS : items.first;
    w.last = std::min(j + NEIGHBOURS, items.last);
    w.whole = w.at_root() && w.first == 0 && w.last == n - 1;
  }
  if (w.whole) {
    w.first = 0;
    w.last = n == 0 ? 0 : n - 1;
  }
  const bool from_start = w.at_root() && w.first == 0;
  const TSNode first = ts_node_child(list, w.first);
  w.range.start_byte = from_start ? 0 : ts_node_start_byte(first);
  w.range.start_point = from_start ? TSPoint{0, 0} : ts_node_start_point(first);
  if (w.last + 1 < n) {
    const TSNode next = ts_node_child(list, w.last + 1);
    w.range.end_byte = ts_node_start_byte(next);
    w.range.end_point = ts_node_start_point(next);
  } else if (w.at_root()) {
    w.range.end_byte = TEXT_END;
    w.range.end_point = TSPoint{TEXT_END, TEXT_END};
  } else {
    w.range.end_byte = ts_node_end_byte(list);
    w.range.end_point = ts_node_end_point(list);
  }
  return w;
}

// The window around the stretch [from, to] of `root`'s text, among the items of the innermost
// list that holds it.
Window window_around(TSNode root, const GrammarRecord& grammar, std::size_t from, std::size_t to) {
  return window_in(path_to_level(root, grammar, from, to), from, to);
}

// The same window one level out: among the items of the list around the window's list. Null
// for a window at the root.
std::optional<Window> widened(const Window& w) {
  if (w.at_root()) return std::nullopt;
  std::vector<Step> path(w.path.begin(), w.path.end() - 1);
  while (path.size() > 1 && path.back().items.first > path.back().items.last) path.pop_back();
  const TSNode inner = w.path[path.size()].node;
  return window_in(std::move(path), ts_node_start_byte(inner), ts_node_end_byte(inner));
}

bool contains(const TSRange& outer, const TSRange& inner) {
  return outer.start_byte <= inner.start_byte && inner.end_byte <= outer.end_byte;
}

// The windows around every stretch in text order: those of one list that overlap or touch made
// one, and those inside another dropped.
std::vector<Window> windows_around(TSNode root, const GrammarRecord& grammar, std::span<const Touched> stretches) {
  std::vector<Window> all;
  for (const Touched& t : stretches) all.push_back(window_around(root, grammar, t.start, t.end));
  std::sort(all.begin(), all.end(), [](const Window& a, const Window& b) {
    return a.range.start_byte != b.range.start_byte ? a.range.start_byte < b.range.start_byte
                                                    : a.range.end_byte > b.range.end_byte;
  });
  std::vector<Window> out;
  for (Window& w : all) {
    if (!out.empty() && ts_node_eq(out.back().list(), w.list()) && w.first <= out.back().last + 1) {
      Window& b = out.back();
      if (w.last > b.last) {
        b.last = w.last;
        b.range.end_byte = w.range.end_byte;
        b.range.end_point = w.range.end_point;
      }
      b.whole = b.whole || w.whole || (b.at_root() && b.first == 0 && w.range.end_byte == TEXT_END);
    } else if (out.empty() || !contains(out.back().range, w.range)) {
      out.push_back(std::move(w));
    }
  }
  return out;
}

// Whether one of the window's children holds an error or a missing token.
bool holds_error(const Window& w) {
  const TSNode list = w.list();
  // A root that is itself an error: the recovery that made it may read anything again.
  if (w.at_root() && is_error(list)) return true;
  if (!ts_node_has_error(list)) return false;
  for (std::uint32_t i = w.first; i <= w.last; ++i)
    if (ts_node_has_error(ts_node_child(list, i))) return true;
  return false;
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

// The stretch of text a node stands for.
TSRange range_of(TSNode node) {
  return TSRange{.start_point = ts_node_start_point(node), .end_point = ts_node_end_point(node),
                 .start_byte = ts_node_start_byte(node), .end_byte = ts_node_end_byte(node)};
}

// The stretches of text a nested window is parsed from: the top-level item that holds it (to the
// next one's start, as a window at the root runs) with, at every list on the way down, the items
// other than the one that holds the window left out, and at the window's own list the items
// outside the window. So the window is parsed inside its brackets, headers and indentation as
// the whole text has it, and costs its own items, not the item around it.
std::vector<TSRange> window_text(TSNode root, const Window& w) {
  const std::uint32_t top = w.path[0].child;
  const TSNode item = w.path[1].node;
  TSRange whole{};
  if (top > 0) {
    whole.start_byte = ts_node_start_byte(item);
    whole.start_point = ts_node_start_point(item);
  }
  if (top + 1 < ts_node_child_count(root)) {
    const TSNode next = ts_node_child(root, top + 1);
    whole.end_byte = ts_node_start_byte(next);
    whole.end_point = ts_node_start_point(next);
  } else {
    whole.end_byte = TEXT_END;
    whole.end_point = TSPoint{TEXT_END, TEXT_END};
  }
  // What is left out: in text order, those before the window on the way down, then those after
  // it on the way back up.
  std::vector<TSRange> before, after;
  for (std::size_t k = 1; k < w.path.size(); ++k) {
    const Step& s = w.path[k];
    if (s.items.first > s.items.last) continue;
    const TSNode first = ts_node_child(s.node, s.items.first);
    const TSNode last = ts_node_child(s.node, s.items.last);
    const bool at_list = k + 1 == w.path.size();
    const std::uint32_t from = at_list ? w.first : s.child;
    const std::uint32_t to = at_list ? w.last : s.child;
    // What stays of this list: the window, or the item on the way down to it.
    const TSRange keep = at_list ? w.range : range_of(w.path[k + 1].node);
    if (from > s.items.first && ts_node_start_byte(first) < keep.start_byte)
      before.push_back(TSRange{.start_point = ts_node_start_point(first), .end_point = keep.start_point,
                               .start_byte = ts_node_start_byte(first), .end_byte = keep.start_byte});
    if (to < s.items.last && keep.end_byte < ts_node_end_byte(last))
      after.push_back(TSRange{.start_point = keep.end_point, .end_point = ts_node_end_point(last),
                              .start_byte = keep.end_byte, .end_byte = ts_node_end_byte(last)});
  }
  std::vector<TSRange> out;
  TSRange at = whole;
  auto cut = [&](const TSRange& c) {
    if (c.start_byte > at.start_byte)
      out.push_back(TSRange{.start_point = at.start_point, .end_point = c.start_point, .start_byte = at.start_byte, .end_byte = c.start_byte});
    at.start_byte = c.end_byte;
    at.start_point = c.end_point;
  };
  for (const TSRange& c : before) cut(c);
  for (auto it = after.rbegin(); it != after.rend(); ++it) cut(*it);
  if (at.end_byte > at.start_byte) out.push_back(at);
  return out;
}

// A fresh parse of the window's stretch of `text` alone; null for a stretch the parser would not
// survive on its own (see parse_depth.hpp).
TreePtr parse_window(TSParser* parser, std::string_view text, TSNode root, const Window& w) {
  const Language language = ts_parser_language(parser) == grammar_of(Language::Python) ? Language::Python : Language::Rust;
  const std::size_t from = std::min<std::size_t>(w.range.start_byte, text.size());
  const std::size_t to = std::min<std::size_t>(w.range.end_byte, text.size());
  if (too_deep_to_parse(text.substr(from, to - from), language)) return nullptr;
  const std::vector<TSRange> ranges = w.at_root() ? std::vector<TSRange>{w.range} : window_text(root, w);
  if (!w.whole && !ts_parser_set_included_ranges(parser, ranges.data(), static_cast<std::uint32_t>(ranges.size())))
    return nullptr;
  TreePtr tree(ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size())));
  if (!w.whole) (void)ts_parser_set_included_ranges(parser, nullptr, 0);
  return tree;
}

// What the parse of a window alone says of the kept tree there.
enum class Verdict {
  Same,    // the window's children are the alone parse's, node for node
  Wrong,   // they are not
  Narrow,  // the parse alone read the window's surroundings otherwise (an error there): the
           // window needs the list around its own
};

// Whether the children `first`..`last` of `list` are the children of `other` that start in
// [from, to), in order and node for node.
bool same_children(TSNode list, std::uint32_t first, std::uint32_t last, TSNode other, std::uint32_t from,
                   std::uint32_t to) {
  TSTreeCursor cursor = ts_tree_cursor_new(other);
  std::uint32_t k = first;
  bool same = true;
  for (bool more = ts_tree_cursor_goto_first_child(&cursor); more && same; more = ts_tree_cursor_goto_next_sibling(&cursor)) {
    const TSNode child = ts_tree_cursor_current_node(&cursor);
    const std::uint32_t start = ts_node_start_byte(child);
    if (start < from || start >= to) continue;
    same = k <= last && same_subtree(ts_node_child(list, k), child);
    ++k;
  }
  ts_tree_cursor_delete(&cursor);
  return same && k == last + 1;
}

// Whether `node`'s children other than those starting in [from, to) hold an error.
bool error_beside(TSNode node, std::uint32_t from, std::uint32_t to) {
  if (!ts_node_has_error(node)) return false;
  TSTreeCursor cursor = ts_tree_cursor_new(node);
  bool found = false;
  for (bool more = ts_tree_cursor_goto_first_child(&cursor); more && !found; more = ts_tree_cursor_goto_next_sibling(&cursor)) {
    const TSNode child = ts_tree_cursor_current_node(&cursor);
    const std::uint32_t start = ts_node_start_byte(child);
    if (start >= from && start < to) continue;
    found = ts_node_has_error(child);
  }
  ts_tree_cursor_delete(&cursor);
  return found;
}

Verdict window_verdict(TSNode root, const Window& w, const TSTree* alone) {
  const TSNode other = ts_tree_root_node(alone);
  if (w.whole) return same_subtree(root, other) ? Verdict::Same : Verdict::Wrong;
  // A root that is an error holds items as a list does; parsed alone, they are a list's.
  if (is_error(other) || (!is_error(root) && ts_node_symbol(root) != ts_node_symbol(other))) return Verdict::Wrong;
  if (w.at_root()) {
    const std::uint32_t count = w.last - w.first + 1;
    if (ts_node_child_count(other) != count) return Verdict::Wrong;
    return same_children(root, w.first, w.last, other, 0, TEXT_END) ? Verdict::Same : Verdict::Wrong;
  }
  // Down the window's path in the alone parse: at each step the child of the same kind that
  // holds the window's start, with no error beside it.
  const std::uint32_t from = w.range.start_byte;
  const std::uint32_t to = w.range.end_byte;
  TSNode at = other;
  for (std::size_t k = 1; k < w.path.size(); ++k) {
    const TSNode want = w.path[k].node;
    TSNode found{};
    bool ok = false;
    TSTreeCursor cursor = ts_tree_cursor_new(at);
    for (bool more = ts_tree_cursor_goto_first_child(&cursor); more; more = ts_tree_cursor_goto_next_sibling(&cursor)) {
      const TSNode child = ts_tree_cursor_current_node(&cursor);
      if (ts_node_start_byte(child) <= from && from < ts_node_end_byte(child)) {
        found = child;
        ok = ts_node_symbol(child) == ts_node_symbol(want);
        break;
      }
    }
    ts_tree_cursor_delete(&cursor);
    if (!ok) return Verdict::Narrow;
    if (error_beside(at, ts_node_start_byte(found), ts_node_start_byte(found) + 1)) return Verdict::Narrow;
    at = found;
  }
  if (error_beside(at, from, to)) return Verdict::Narrow;
  return same_children(w.list(), w.first, w.last, at, from, to) ? Verdict::Same : Verdict::Wrong;
}

// The window made one edit that replaced its stretch by itself: told to a tree, it keeps every
// node there from being taken over, so the parse reads the stretch afresh.
TSInputEdit same_again(TSNode root, const Window& w) {
  const std::uint32_t end = w.range.end_byte == TEXT_END ? ts_node_end_byte(root) : w.range.end_byte;
  const TSPoint end_point = w.range.end_byte == TEXT_END ? ts_node_end_point(root) : w.range.end_point;
  return TSInputEdit{.start_byte = w.range.start_byte, .old_end_byte = end, .new_end_byte = end,
                     .start_point = w.range.start_point, .old_end_point = end_point, .new_end_point = end_point};
}

// Every error before `before` that holds an opener, as the stretch it covers: an opener token of
// its own (see GrammarRecord::openers), or the text of one among the characters the error
// skipped, which it holds in no token (see GrammarRecord::skipped_openers; a scan that failed
// there may leave its opener to the error). Each may be a scan that read to the end of the text:
// an earlier one as well as a later one, since a closer typed after both ends the first. The
// walk enters only nodes that hold an error and start before `before`, stepping through the
// children of each with one cursor.
std::vector<Touched> open_scans_before(TSNode root, const GrammarRecord& grammar, std::string_view text,
                                       std::size_t before) {
  std::vector<Touched> out;
  const auto found = [&](TSNode error) {
    const Touched t{.start = ts_node_start_byte(error), .end = ts_node_end_byte(error)};
    if (out.empty() || out.back().start != t.start || out.back().end != t.end) out.push_back(t);
  };
  // The skipped characters [from, to) of an error, clipped to `before`.
  const auto skipped = [&](TSNode error, std::size_t from, std::size_t to) {
    to = std::min({to, before, text.size()});
    if (from >= to) return;
    const std::string_view gap = text.substr(from, to - from);
    for (const std::string_view opener : grammar.skipped_openers)
      if (gap.find(opener) != std::string_view::npos) return found(error);
  };
  std::vector<TSNode> todo;
  if (ts_node_has_error(root)) todo.push_back(root);
  while (!todo.empty()) {
    const TSNode node = todo.back();
    todo.pop_back();
    const bool error = is_error(node);
    const bool skips = ts_node_symbol(node) == ERROR_SYMBOL;
    std::size_t gap_start = ts_node_start_byte(node);
    TSTreeCursor cursor = ts_tree_cursor_new(node);
    for (bool more = ts_tree_cursor_goto_first_child(&cursor); more; more = ts_tree_cursor_goto_next_sibling(&cursor)) {
      const TSNode child = ts_tree_cursor_current_node(&cursor);
      if (ts_node_start_byte(child) >= before) break;
      if (skips) skipped(node, gap_start, ts_node_start_byte(child));
      gap_start = ts_node_end_byte(child);
      if (ts_node_has_error(child)) todo.push_back(child);
      if (!error || ts_node_child_count(child) > 0 || !grammar.is_opener(ts_node_type(child))) continue;
      found(node);
    }
    ts_tree_cursor_delete(&cursor);
    if (skips) skipped(node, gap_start, ts_node_end_byte(node));
  }
  return out;
}

// The deepest node below the root that holds the stretch [from, to], or null when there is none
// or the way down passes an error node (whose cost to the parser grows with its size).
TSNode node_around(TSNode root, std::size_t from, std::size_t to) {
  TSNode node = root;
  for (;;) {
    const std::uint32_t n = ts_node_child_count(node);
    const std::uint32_t i = n == 0 ? 0 : first_child_ending_after(node, to_u32(from));
    if (i >= n) break;
    const TSNode child = ts_node_child(node, i);
    if (ts_node_start_byte(child) > from || ts_node_end_byte(child) < to) break;
    if (ts_node_symbol(child) == ERROR_SYMBOL) return TSNode{};
    node = child;
  }
  return ts_node_eq(node, root) ? TSNode{} : node;
}

// Whether the subtree holds an error node (a missing token costs the parser the same at any size).
bool holds_error_node(TSNode node) {
  std::vector<TSNode> todo{node};
  while (!todo.empty()) {
    const TSNode at = todo.back();
    todo.pop_back();
    if (!ts_node_has_error(at)) continue;
    if (ts_node_symbol(at) == ERROR_SYMBOL) return true;
    const std::uint32_t n = ts_node_child_count(at);
    for (std::uint32_t i = 0; i < n; ++i) todo.push_back(ts_node_child(at, i));
  }
  return false;
}

// Whether the parse left the stretch [from, to] inside a node it built again as the kept tree
// had it: the same kinds, places and sizes all through, with no error node in or around it.
// Then a token's text changed and nothing the parser decides by: not the tokens' kinds and
// places, nor the cost of any error.
bool unchanged_around(TSNode root, TSNode before, std::size_t from, std::size_t to) {
  if (ts_node_symbol(root) == ERROR_SYMBOL) return false;
  const TSNode now = node_around(root, from, to);
  if (ts_node_is_null(now) || holds_error_node(now)) return false;
  const TSNode then = node_around(before, from, to);
  return !ts_node_is_null(then) && same_subtree(now, then);
}

// Whether `node` is a scan the lexer reads to its closer: a string or a comment.
bool is_scan(TSNode node, const GrammarRecord& grammar) {
  const std::string_view kind = ts_node_type(node);
  return is_whole(kind) || grammar.is_string_node(kind);
}

// Where the scans that the stretch [from, to] reaches into end, when they end past it: a string
// or comment typed, closed or opened there, or one the stretch lies inside. The walk enters only
// the nodes the stretch reaches.
std::vector<std::uint32_t> scan_ends(TSNode root, const GrammarRecord& grammar, std::size_t from, std::size_t to) {
  std::vector<std::uint32_t> out;
  std::vector<TSNode> todo{root};
  while (!todo.empty()) {
    const TSNode node = todo.back();
    todo.pop_back();
    if (!ts_node_eq(node, root) && is_scan(node, grammar)) {
      if (ts_node_end_byte(node) > to) out.push_back(ts_node_end_byte(node));
      continue;
    }
    const std::uint32_t n = ts_node_child_count(node);
    for (std::uint32_t i = n == 0 ? 0 : first_child_ending_after(node, to_u32(from)); i < n; ++i) {
      const TSNode child = ts_node_child(node, i);
      if (ts_node_start_byte(child) > to) break;
      todo.push_back(child);
    }
  }
  return out;
}

// Whether the tree holds a scan that ends at `end`.
bool scan_ends_at(TSNode root, const GrammarRecord& grammar, std::uint32_t end) {
  if (end == 0) return false;
  for (TSNode n = ts_node_descendant_for_byte_range(root, end - 1, end); !ts_node_is_null(n); n = ts_node_parent(n))
    if (ts_node_end_byte(n) == end && is_scan(n, grammar)) return true;
  return false;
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
  // The windows of the kept tree with an error around the end of a scan that what the edits
  // wrote reaches, where the kept tree has no scan ending: told as read afresh, see parse_kept.
  std::vector<TSInputEdit> reached;
};

Attempt attempt(TSParser* parser, const GrammarRecord& grammar, const TSTree* kept_tree,
                std::span<const TSInputEdit> afresh, std::span<const Touched> touched, std::string_view text) {
  Attempt out;
  TreePtr against(ts_tree_copy(kept_tree));
  for (const TSInputEdit& e : afresh) ts_tree_edit(against.get(), &e);
  out.tree.reset(ts_parser_parse_string(parser, against.get(), text.data(), static_cast<std::uint32_t>(text.size())));
  if (!out.tree) return out;
  // Against the kept tree as the edits left it: the windows told as read afresh are not changed
  // text, and a tree told so has their nodes' places out of shape.
  std::uint32_t count = 0;
  TSRange* ranges = ts_tree_get_changed_ranges(kept_tree, out.tree.get(), &count);
  out.changed.assign(ranges, ranges + count);
  free(ranges);
  // A parse that only read tokens again to what they were (a key inside a comment or a name)
  // leaves the tree as the rule last found it: nothing to check, and no syntax changed.
  const TSNode root = ts_tree_root_node(out.tree.get());
  const TSNode before = ts_tree_root_node(kept_tree);
  const auto read_afresh = [&](std::uint32_t byte) {
    return std::any_of(afresh.begin(), afresh.end(), [&](const TSInputEdit& e) { return e.start_byte < byte && byte <= e.new_end_byte; });
  };
  for (const Touched& t : touched)
    for (const std::uint32_t end : scan_ends(root, grammar, t.start, t.end)) {
      if (read_afresh(end) || scan_ends_at(before, grammar, end)) continue;
      const Window w = window_around(before, grammar, end - 1, end);
      if (holds_error(w)) out.reached.push_back(same_again(before, w));
    }
  const auto same = [&](std::size_t from, std::size_t to) { return unchanged_around(root, before, from, to); };
  if (std::all_of(touched.begin(), touched.end(), [&](const Touched& t) { return same(t.start, t.end); }) &&
      std::all_of(out.changed.begin(), out.changed.end(), [&](const TSRange& r) { return same(r.start_byte, r.end_byte); })) {
    out.changed.clear();
    return out;
  }
  std::vector<Touched> stretches(touched.begin(), touched.end());
  for (const TSRange& r : out.changed) stretches.push_back(Touched{.start = r.start_byte, .end = r.end_byte});
  for (const TSInputEdit& e : afresh) stretches.push_back(Touched{.start = e.start_byte, .end = e.new_end_byte});
  for (Window w : windows_around(root, grammar, stretches)) {
    if (!holds_error(w)) continue;
    for (;;) {
      TreePtr alone = parse_window(parser, text, root, w);
      const Verdict verdict = alone ? window_verdict(root, w, alone.get()) : Verdict::Wrong;
      if (verdict == Verdict::Narrow)
        if (std::optional<Window> wider = widened(w)) {
          w = std::move(*wider);
          continue;
        }
      out.checked.push_back(w);
      if (verdict != Verdict::Same) {
        out.wrong.push_back(w);
        if (w.whole) out.fresh = std::move(alone);
      }
      break;
    }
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
    const GrammarRecord& grammar = *grammar_record(language);
    for (const Window& w : windows_around(old_root, grammar, kept->touched))
      if (holds_error(w)) afresh.push_back(same_again(old_root, w));
    // A scan that failed before the edits is read again: it reads the new text.
    std::size_t first_edit = text.size();
    for (const Touched& t : kept->touched) first_edit = std::min(first_edit, t.start);
    for (const Touched& t : open_scans_before(old_root, grammar, text, first_edit))
      afresh.push_back(same_again(old_root, window_around(old_root, grammar, t.start, t.end)));
    Attempt first = attempt(parser, grammar, old, afresh, kept->touched, text);
    if (first.tree && (!first.wrong.empty() || !first.reached.empty()) && !first.fresh) {
      const TSNode root = ts_tree_root_node(first.tree.get());
      for (const Window& w : first.wrong) afresh.push_back(same_again(root, w));
      afresh.insert(afresh.end(), first.reached.begin(), first.reached.end());
      std::vector<Touched> stretches(kept->touched);
      for (const Window& w : first.wrong) stretches.push_back(Touched{.start = w.range.start_byte, .end = same_again(root, w).new_end_byte});
      Attempt second = attempt(parser, grammar, old, afresh, stretches, text);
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
      // do not look: all of it is highlighted again. Its range carries bytes as well as rows, so
      // that a row that only edits within it changed (a text whose every line ends in a break
      // the parser does not count is one row) is highlighted again only where the window reaches.
      for (const Window& w : first.checked) out.changed.push_back(w.range);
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
  if (!out.incremental && kept) forget_rows(*kept);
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

bool kept_tree_is_fresh_parse(const TreeOwner& owner, Language language, std::string_view text) {
  const Kept* kept = find_kept(owner.id(), language);
  ParserPtr parser = make_ts_parser(language);
  if (!kept || !kept->tree || !parser || text.size() >= TEXT_END) return false;
  const TreePtr fresh(ts_parser_parse_string(parser.get(), nullptr, text.data(), static_cast<std::uint32_t>(text.size())));
  return fresh && same_subtree(ts_tree_root_node(kept->tree.get()), ts_tree_root_node(fresh.get()));
}

}  // namespace quorvel_widget_text_editor_core::highlight
