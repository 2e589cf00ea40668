#include "syntax_tree.hpp"

#include "grammars.hpp"

#include <cstdint>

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
  const std::size_t count = new_last - first + 1;
  replace_rows(kept.rows, first, old_last + 1, count, RowMemo{});
  replace_rows(spans, first, old_last + 1, count, std::vector<Span>{});
}

// A stretch of the kept text, as the tree places it.
struct Stretch {
  std::size_t start_byte{0};
  std::size_t end_byte{0};
  TextPoint start_point{};
  TextPoint end_point{};
};

TextPoint from_ts(TSPoint p) noexcept { return TextPoint{.row = p.row, .column = p.column}; }

// The stretch a node covers.
Stretch stretch_of(TSNode node) {
  return Stretch{.start_byte = ts_node_start_byte(node), .end_byte = ts_node_end_byte(node),
                 .start_point = from_ts(ts_node_start_point(node)), .end_point = from_ts(ts_node_end_point(node))};
}

// The symbol of an error node, the parser's highest.
constexpr TSSymbol ERROR_SYMBOL = static_cast<TSSymbol>(-1);

// An error node, or a token the parser took as missing.
bool is_error(TSNode node) { return ts_node_is_missing(node) || ts_node_symbol(node) == ERROR_SYMBOL; }

// The first token that ends past `byte`, found from the root down (a node's parent is not
// kept in the tree, so walking up from a node costs a walk down from the root at every step).
// The cursor goes to the first child that ends at or after the byte it is given; asked for
// `byte` itself it would go down into the node that ends there (the error this is asked about)
// and stop at its last token, so it is asked for the byte after. The ends of the nodes that
// hold the token, below the root, are added to `holders` when given, outermost first.
std::optional<TSNode> token_ending_past(TSNode root, std::uint32_t byte, std::vector<std::uint32_t>* holders = nullptr) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  bool found = true;
  while (found && ts_node_child_count(ts_tree_cursor_current_node(&cursor)) > 0) {
    found = ts_tree_cursor_goto_first_child_for_byte(&cursor, byte + 1) >= 0;
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (found && holders && ts_node_child_count(node) > 0) holders->push_back(ts_node_end_byte(node));
  }
  const TSNode node = ts_tree_cursor_current_node(&cursor);
  ts_tree_cursor_delete(&cursor);
  if (!found || ts_node_end_byte(node) <= byte) return std::nullopt;
  return node;
}

// The token after an error or missing node that ends at `end`, and in `rejoins` the first token
// after every node that holds that token. The parser may recover from an error in two ways of
// the same cost (`class ,   def f(a):` is an error `class ,` before a function, or a class
// whose name is the error `, def`). It carries both on as one until the reduce of a node that
// holds the token after the error parts them, at that node's end; a fresh parse then reads the
// next token in both, they join again, and the choice between them falls as it does in every
// fresh parse. An incremental parse that takes over the node after whole shifts it in one way
// only, the other reads it token by token, they stay apart to the end, and the other way can
// win. Reading those first tokens again keeps the nodes they begin from being taken over whole;
// what those nodes hold past their first token is still taken over.
std::optional<TSNode> token_after_error(TSNode root, std::uint32_t end, std::vector<Stretch>& rejoins) {
  std::vector<std::uint32_t> holders;
  const std::optional<TSNode> after = token_ending_past(root, end, &holders);
  if (!after) return after;
  holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
  for (const std::uint32_t at : holders)
    if (const std::optional<TSNode> next = token_ending_past(root, at)) rejoins.push_back(stretch_of(*next));
  return after;
}

// Where the parser met a syntax error it may have read far ahead before giving up on the token
// there (an unclosed string or comment is read to the end of the text), but the token it then
// read in its place, to recover, keeps only that token's own shorter reach. An edit past it but
// within what was read leaves it reused, where a fresh parse reads it again and finds, say, the
// string closed. The token lies inside the error node or, when the parser went back to an
// earlier state or took a token as missing, is the one right after it. Right after an error or
// a missing token the parser also lets no empty token of the grammar's scanner through (the end
// of a Python line), so the token read there stands where a parse that comes to it without an
// error just before, in a state taking the same tokens, gets that empty token first; reused, it
// keeps the line's end out of the tree. So every error or missing node that starts before
// `before` gives the stretch from its start to the end of the token after it, in text order,
// overlapping stretches joined; telling the tree that these stretches were replaced by
// themselves makes the parse read them again, and only them. The first tokens where each
// error's recovery rejoins are added to `rejoins` (see `token_after_error`).
std::vector<Stretch> stretches_read_again(const TSTree* tree, std::size_t before, std::vector<Stretch>& rejoins) {
  std::vector<Stretch> out;
  TSNode root = ts_tree_root_node(tree);
  if (!ts_node_has_error(root)) return out;
  // In text order, up to the first node that starts at or after `before`: all that follow it
  // start later still.
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  for (bool more = true; more;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_node_start_byte(node) >= before) break;
    if (is_error(node)) {
      Stretch s = stretch_of(node);
      if (const std::optional<TSNode> after = token_after_error(root, ts_node_end_byte(node), rejoins)) {
        s.end_byte = ts_node_end_byte(*after);
        s.end_point = from_ts(ts_node_end_point(*after));
      }
      if (!out.empty() && s.start_byte <= out.back().end_byte) {
        if (s.end_byte > out.back().end_byte) {
          out.back().end_byte = s.end_byte;
          out.back().end_point = s.end_point;
        }
      } else if (s.end_byte > s.start_byte) {
        out.push_back(s);
      }
    }
    // Into a node that holds an error; else on to the next node after it.
    if (ts_node_has_error(node) && ts_tree_cursor_goto_first_child(&cursor)) continue;
    while (more && !ts_tree_cursor_goto_next_sibling(&cursor)) more = ts_tree_cursor_goto_parent(&cursor);
  }
  ts_tree_cursor_delete(&cursor);
  return out;
}

// Every error or missing node that starts at or after `from` and lies inside no other, as the
// stretch it covers, in text order.
std::vector<Stretch> outermost_errors(const TSTree* tree, std::size_t from) {
  std::vector<Stretch> out;
  const TSNode root = ts_tree_root_node(tree);
  if (!ts_node_has_error(root)) return out;
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  for (bool more = true; more;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const bool reaches = ts_node_end_byte(node) >= from;
    if (reaches && ts_node_start_byte(node) >= from && is_error(node)) {
      out.push_back(stretch_of(node));
    } else if (reaches && ts_node_has_error(node) && ts_tree_cursor_goto_first_child(&cursor)) {
      continue;
    }
    while (more && !ts_tree_cursor_goto_next_sibling(&cursor)) more = ts_tree_cursor_goto_parent(&cursor);
  }
  ts_tree_cursor_delete(&cursor);
  return out;
}

// Every error or missing node that starts at or after `from`, as the stretch it covers. A node
// holding such an error may be taken over by the parse as it was, where the recovery from the
// error, after what the edit changed before it, goes otherwise (a stray brace typed in front of
// an item with an error makes one error of both in a fresh parse). Told that these stretches
// were replaced by themselves, the tree keeps no node holding them as it was, and the parse
// builds those nodes again around them, taking over what they hold besides. The first tokens
// where each error's recovery rejoins are added to `rejoins` (see `token_after_error`).
std::vector<Stretch> errors_from(const TSTree* tree, std::size_t from, std::vector<Stretch>& rejoins) {
  std::vector<Stretch> out = outermost_errors(tree, from);
  const TSNode root = ts_tree_root_node(tree);
  for (const Stretch& s : out) (void)token_after_error(root, to_u32(s.end_byte), rejoins);
  return out;
}

// The parse reuses the old tree's nodes up to the first token the edit changed. Where that token
// is read anew, the parse takes apart the node it reused last, so that the node's last token is
// taken again with what now follows it: the reductions that ended there looked at the token
// after it. A comment (or other extra) in between is reused as a node of its own, and it is the
// one taken apart; the node before it stays reduced as the old token after the comment had it
// (`_` kept an expression where `{` now follows the comment, and a fresh parse reads `_` as the
// name of a struct). So when comments lie between the first token that reaches `byte` and the
// last token before it that is no comment, or that first token is one, that last token's
// stretch is given, to be told as replaced by itself: read anew, it goes on the stack as a token
// and is reduced with what follows the comments now. Found down from the root to the token that
// reaches `byte`, then back over the comments, each taken whole.
std::optional<Stretch> token_before_comments(TSNode root, std::uint32_t byte) {
  if (byte == 0) return std::nullopt;
  // A node on the way down, and how many of its children, all ending before `byte`, are still
  // to be passed on the way back.
  struct Level {
    TSNode node;
    std::uint32_t before;
  };
  std::vector<Level> path;
  bool comments = false;
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  for (;;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_node_is_extra(node)) {
      comments = true;
      break;
    }
    if (ts_node_child_count(node) == 0) break;
    const std::int64_t index = ts_tree_cursor_goto_first_child_for_byte(&cursor, byte - 1);
    path.push_back(Level{.node = node, .before = index < 0 ? ts_node_child_count(node) : static_cast<std::uint32_t>(index)});
    if (index < 0) break;
  }
  ts_tree_cursor_delete(&cursor);
  while (!path.empty()) {
    Level& level = path.back();
    if (level.before == 0) {
      path.pop_back();
      continue;
    }
    const TSNode prev = ts_node_child(level.node, --level.before);
    if (ts_node_is_extra(prev)) {
      comments = true;
    } else if (ts_node_child_count(prev) == 0) {
      if (!comments) return std::nullopt;
      return stretch_of(prev);
    } else {
      path.push_back(Level{.node = prev, .before = ts_node_child_count(prev)});
    }
  }
  return std::nullopt;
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

// A stretch told as replaced by itself.
InputEdit same_again(const Stretch& s) {
  return InputEdit{.start_byte = s.start_byte, .old_end_byte = s.end_byte, .new_end_byte = s.end_byte,
                   .start_point = s.start_point, .old_end_point = s.end_point, .new_end_point = s.end_point};
}

// Tells `tree` of one edit of its text as the parse must hear it to read again what it would
// otherwise reuse wrongly around syntax errors (see `errors_from` and `stretches_read_again`)
// and after comments (see `token_before_comments`). The edit may also make an error of its own,
// which the tree holds nothing of yet; its recovery can go two ways of one cost as well (`x:, y`
// is an error `:` before the names `x, y`, or an annotated `x` with an error `,`), and they part
// at the ends of the nodes holding the token after the error, which lies at the edit. So the
// first tokens after the nodes holding the token after the edit are read again too (see
// `token_after_error`): a few tokens, each the start of a node that the parse builds again around
// what it takes over. Where the recovery parts elsewhere, parse_kept parses again
// (`rejoins_built_again`), which costs a second parse; this keeps that to the few such keys.
void tell_edit(TSTree* tree, Kept* kept, const InputEdit& e) {
  std::vector<Stretch> rejoins;
  (void)token_after_error(ts_tree_root_node(tree), to_u32(e.old_end_byte), rejoins);
  std::vector<Stretch> same = errors_from(tree, e.old_end_byte, rejoins);
  InputEdit told = e;
  for (const Stretch& s : stretches_read_again(tree, e.old_end_byte, rejoins)) {
    if (s.end_byte < e.start_byte) {
      same.push_back(s);
      continue;
    }
    // The stretch reaches the edit: the edit is told as starting where the stretch does, when
    // that is before it.
    if (s.start_byte < told.start_byte) {
      told.start_byte = s.start_byte;
      told.start_point = s.start_point;
    }
    // An error that starts before the edit's end or inside what it replaced has its token after
    // it past that end when the edit reaches no further than the error: the edit takes in none
    // of it, and the parse would reuse that token as the old recovery read it (`str` kept as a
    // type's keyword, where a fresh parse recovering from the error reads a name). So what the
    // stretch holds past the edit is read again as well.
    if (s.end_byte > e.old_end_byte)
      same.push_back(Stretch{.start_byte = e.old_end_byte, .end_byte = s.end_byte, .start_point = e.old_end_point, .end_point = s.end_point});
  }
  // Several errors can rejoin at one token; a token the edit reaches is read again with it.
  std::sort(rejoins.begin(), rejoins.end(), [](const Stretch& a, const Stretch& b) { return a.start_byte < b.start_byte; });
  rejoins.erase(std::unique(rejoins.begin(), rejoins.end(),
                            [](const Stretch& a, const Stretch& b) { return a.start_byte == b.start_byte; }),
                rejoins.end());
  for (const Stretch& r : rejoins)
    if (r.end_byte < told.start_byte || r.start_byte > told.old_end_byte) same.push_back(r);
  if (const std::optional<Stretch> token = token_before_comments(ts_tree_root_node(tree), to_u32(told.start_byte)))
    same.push_back(*token);
  for (const Stretch& s : same) tell_tree(tree, kept, same_again(s));
  tell_tree(tree, kept, told);
}

// A place in a text: its byte and the parser's point of it.
struct Place {
  std::size_t byte{0};
  TextPoint point{};
};

// Where a place of the text before `e` lies in the text after it; a place within what `e`
// replaced lies at its start.
Place through(Place p, const InputEdit& e) {
  if (p.byte <= e.start_byte) return p;
  if (p.byte < e.old_end_byte) return Place{.byte = e.start_byte, .point = e.start_point};
  p.byte = p.byte - e.old_end_byte + e.new_end_byte;
  if (p.point.row == e.old_end_point.row) {
    p.point = TextPoint{.row = e.new_end_point.row, .column = p.point.column - e.old_end_point.column + e.new_end_point.column};
  } else {
    p.point.row = p.point.row - e.old_end_point.row + e.new_end_point.row;
  }
  return p;
}

// The edit taken back: what it put in is replaced again by what it took out.
InputEdit undone(const InputEdit& e) {
  return InputEdit{.start_byte = e.start_byte, .old_end_byte = e.new_end_byte, .new_end_byte = e.old_end_byte,
                   .start_point = e.start_point, .old_end_point = e.new_end_point, .new_end_point = e.old_end_point};
}

// Where a place of the text the edits made lies in the text of each: element k in the text
// as `edits[0..k]` left it, from which `edits[k]` starts as it was given.
std::vector<Place> back_through(Place p, std::span<const InputEdit> edits) {
  std::vector<Place> out(edits.size());
  for (std::size_t k = edits.size(); k-- > 0;) {
    out[k] = p;
    p = through(p, undone(edits[k]));
  }
  return out;
}

// Whether an error or missing node starts at `byte` and reaches `reach`. Only nodes that reach
// it can hold one, so the walk goes into no other.
bool error_starts_at(TSNode root, std::uint32_t byte, std::uint32_t reach) {
  std::vector<TSNode> todo;
  if (ts_node_has_error(root) && ts_node_end_byte(root) >= reach) todo.push_back(root);
  while (!todo.empty()) {
    const TSNode node = todo.back();
    todo.pop_back();
    if (ts_node_start_byte(node) == byte && is_error(node)) return true;
    for (std::uint32_t i = 0, n = ts_node_child_count(node); i < n; ++i) {
      const TSNode child = ts_node_child(node, i);
      if (ts_node_start_byte(child) > byte) break;
      if (ts_node_end_byte(child) >= reach && ts_node_has_error(child)) todo.push_back(child);
    }
  }
  return false;
}

// Whether `node` of the new tree is the old tree's own node, taken over as it was: a node of the
// old tree with the same bytes is the same subtree.
bool taken_over(TSNode old_root, TSNode node) {
  const std::uint32_t start = ts_node_start_byte(node);
  const std::uint32_t end = ts_node_end_byte(node);
  for (TSNode o = ts_node_descendant_for_byte_range(old_root, start, end);
       !ts_node_is_null(o) && ts_node_start_byte(o) == start && ts_node_end_byte(o) == end; o = ts_node_parent(o))
    if (o.id == node.id) return true;
  return false;
}

// The first outermost error or missing node of `tree` that starts before an edit and reaches it,
// where no error of the tree from before the edits (`before_root`) started and reached that edit.
// The edits are each in the text as the edits before them left it.
std::optional<Stretch> new_error_reaching_an_edit(const TSTree* tree, TSNode before_root, std::span<const InputEdit> edits) {
  for (const Stretch& found : outermost_errors(tree, 0)) {
    // Carried back through the edits, last first: where each edit was given, the error's start
    // and end lie in the same text as that edit's start. The nearest edit the error reaches is
    // carried back with them, to the text before the edits.
    Place start{.byte = found.start_byte, .point = found.start_point};
    Place end{.byte = found.end_byte, .point = found.end_point};
    std::optional<std::size_t> reaches;
    Place reach{};
    for (std::size_t k = edits.size(); k-- > 0;) {
      const InputEdit& e = edits[k];
      if (start.byte < e.start_byte && e.start_byte <= end.byte &&
          (!reaches || e.start_byte - start.byte < reach.byte - start.byte)) {
        reaches = k;
        reach = Place{.byte = e.start_byte, .point = e.start_point};
      }
      start = through(start, undone(e));
      end = through(end, undone(e));
      reach = through(reach, undone(e));
    }
    if (reaches && !error_starts_at(before_root, to_u32(start.byte), to_u32(reach.byte))) return found;
  }
  return std::nullopt;
}

// The nodes of the tree of `root` that start where `token` does and hold it, innermost first.
std::vector<TSNode> nodes_beginning_with(TSNode root, const Stretch& token) {
  std::vector<TSNode> out;
  for (TSNode n = ts_node_descendant_for_byte_range(root, to_u32(token.start_byte), to_u32(token.end_byte));
       !ts_node_is_null(n) && ts_node_start_byte(n) == token.start_byte && !ts_node_eq(n, root); n = ts_node_parent(n))
    out.push_back(n);
  return out;
}

// The first tokens where the recovery from each error or missing node of `root` that overlaps
// [from, to), is new and lies in no node taken over from `old_root`, rejoins (see
// `token_after_error`), added to `rejoins`. An error that started at the same byte before had
// its rejoining tokens told with the edits. The walk enters only nodes holding an error, each
// from its first child that reaches `from`.
void add_rejoins_of_new_errors(TSNode old_root, TSNode root, std::uint32_t from, std::uint32_t to,
                               std::vector<Stretch>& rejoins) {
  std::vector<TSNode> todo{root};
  while (!todo.empty()) {
    TSTreeCursor cursor = ts_tree_cursor_new(todo.back());
    todo.pop_back();
    for (bool more = ts_tree_cursor_goto_first_child_for_byte(&cursor, from) >= 0; more;
         more = ts_tree_cursor_goto_next_sibling(&cursor)) {
      const TSNode child = ts_tree_cursor_current_node(&cursor);
      const std::uint32_t start = ts_node_start_byte(child);
      if (start >= to) break;
      if (ts_node_end_byte(child) < from || !ts_node_has_error(child)) continue;
      if (is_error(child)) {
        if (!error_starts_at(old_root, start, start)) (void)token_after_error(root, ts_node_end_byte(child), rejoins);
      } else if (!taken_over(old_root, child)) {
        todo.push_back(child);
      }
    }
    ts_tree_cursor_delete(&cursor);
  }
}

// The first tokens where the recovery from an error new in the changed ranges of `root` rejoins
// (a new error is a change) that begin a node the parse could have taken over whole from
// `old_root`, the tree it was parsed against (without changes, holding more than a token), yet
// built again. Built again where the recovery went two ways at one cost: one way took it over,
// the other read it token by token, and the other won.
std::vector<Stretch> rejoins_built_again(TSNode old_root, TSNode root, std::span<const TSRange> changed) {
  std::vector<Stretch> rejoins;
  if (!ts_node_has_error(root)) return rejoins;
  for (const TSRange& range : changed)
    add_rejoins_of_new_errors(old_root, root, range.start_byte, std::max(range.end_byte, range.start_byte + 1), rejoins);
  std::erase_if(rejoins, [&](const Stretch& r) {
    const std::vector<TSNode> before = nodes_beginning_with(old_root, r);
    if (before.empty() || ts_node_child_count(before.back()) == 0 || ts_node_has_changes(before.back())) return true;
    const std::vector<TSNode> now = nodes_beginning_with(root, r);
    return std::any_of(now.begin(), now.end(), [&](const TSNode& n) { return n.id == before.back().id; });
  });
  return rejoins;
}

// The rows [from, to] as a range.
TSRange rows(std::uint32_t from, std::uint32_t to) {
  return TSRange{.start_point = TSPoint{from, 0}, .end_point = TSPoint{to, 0}, .start_byte = 0, .end_byte = 0};
}

// The rows that ts_tree_get_changed_ranges may pass by, added to `out`. It takes a node of the new
// tree for the old one at its place when both have the same kind, place, size, parse state and
// error cost, without looking inside. Text parsed again in the same state gives the same node,
// except where the parser met a syntax error: there another arrangement of the same cost can
// come out (a name taken into the error, the error's text named), and leaves then change their
// parent unseen. So every node that holds an error and was parsed again gives the rows of its
// leaves and comments, which take their colour from it, or all its rows when it is a string,
// whose own text is coloured from it; its children with errors are looked at the same way.
// Children without errors are parsed as before, or differ where the changed ranges see it.
void add_rows_of_reparsed_errors(Language language, TSNode old_root, TSNode root, std::vector<TSRange>& out) {
  std::vector<TSNode> todo;
  if (ts_node_has_error(root)) todo.push_back(root);
  while (!todo.empty()) {
    const TSNode node = todo.back();
    todo.pop_back();
    if (taken_over(old_root, node)) continue;
    if (grammar_record(language)->is_string_node(ts_node_type(node))) {
      out.push_back(rows(ts_node_start_point(node).row, ts_node_end_point(node).row));
      continue;
    }
    TSTreeCursor cursor = ts_tree_cursor_new(node);
    for (bool more = ts_tree_cursor_goto_first_child(&cursor); more; more = ts_tree_cursor_goto_next_sibling(&cursor)) {
      const TSNode child = ts_tree_cursor_current_node(&cursor);
      if (ts_node_child_count(child) == 0 || is_whole(ts_node_type(child)))
        out.push_back(rows(ts_node_start_point(child).row, ts_node_end_point(child).row));
      else if (ts_node_has_error(child))
        todo.push_back(child);
    }
    ts_tree_cursor_delete(&cursor);
  }
}

}  // namespace

TreeOwner::TreeOwner() noexcept : id_(fresh_owner_id()) {}
TreeOwner::TreeOwner(const TreeOwner&) noexcept : id_(fresh_owner_id()) {}
TreeOwner& TreeOwner::operator=(const TreeOwner& other) noexcept {
  if (this != &other) id_ = fresh_owner_id();
  return *this;
}
TreeOwner::TreeOwner(TreeOwner&& other) noexcept : id_(other.id_) { other.id_ = fresh_owner_id(); }
TreeOwner& TreeOwner::operator=(TreeOwner&& other) noexcept {
  if (this != &other) {
    id_ = other.id_;
    other.id_ = fresh_owner_id();
  }
  return *this;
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
  if (!parser || text.size() > std::numeric_limits<std::uint32_t>::max()) {
    drop_kept(owner.id(), language);
    return {};
  }
  ThreadCaches& c = caches();
  Kept* kept = find_kept(owner.id(), language);
  const TSTree* old = kept && kept->text_bytes == text.size() ? kept->tree.get() : nullptr;
  TreePtr tree(ts_parser_parse_string(parser, old, text.data(), static_cast<std::uint32_t>(text.size())));
  if (!tree) {
    drop_kept(owner.id(), language);
    return {};
  }
  Parsed out{.incremental = old != nullptr};
  TreePtr told_again;
  if (old && kept->before_edits && !kept->edits.empty() && ts_node_has_error(ts_tree_root_node(tree.get()))) {
    // An edit that makes a new error can have the parser's recovery take in nodes before it
    // that the old tree held without errors; the parse reuses them as they were, where a fresh
    // parse builds them otherwise (a name read as a type, a string kept whole inside the error,
    // a name already taken as an expression where a fresh parse still holds the name alone
    // when it meets the error and recovers from there). When the new tree has an error that
    // starts before an edit and reaches it, and none that started there reached that edit
    // before (one that stopped short of it held none of the nodes between), the edits are told
    // once more to the tree from before them, each that starts after that error (the earliest
    // such error, when edits at several places each meet one) as starting at it: the text
    // between is the same in every version, so that describes the same change, and the parse
    // then builds the error's nodes afresh. The edits are each in the text as the edits before
    // them left it, so the error's place is carried back to the text of each.
    const std::span<const InputEdit> edits = kept->edits;
    const std::optional<Stretch> error = new_error_reaching_an_edit(tree.get(), ts_tree_root_node(kept->before_edits.get()), edits);
    if (error) {
      const std::vector<Place> starts = back_through(Place{.byte = error->start_byte, .point = error->start_point}, edits);
      TreePtr again(ts_tree_copy(kept->before_edits.get()));
      // The start of the last edit told as starting at the error (the edit the error reaches is
      // one), in the text as the edits told so far left it: a place carried through an edit
      // never moves before another it was after, so the last stays last.
      std::optional<Place> last_moved;
      for (std::size_t k = 0; k < edits.size(); ++k) {
        InputEdit e = edits[k];
        if (last_moved) last_moved = through(*last_moved, e);
        if (e.start_byte > starts[k].byte) {
          if (!last_moved || e.start_byte > last_moved->byte) last_moved = Place{.byte = e.start_byte, .point = e.start_point};
          e.start_byte = starts[k].byte;
          e.start_point = starts[k].point;
        }
        tell_edit(again.get(), nullptr, e);
      }
      if (TreePtr retried{ts_parser_parse_string(parser, again.get(), text.data(), static_cast<std::uint32_t>(text.size()))}) {
        // The rows from the error's start to each edit told as starting there were not touched
        // by the edits as first told, and the changed ranges do not name them all: in the tree
        // the parse was against, every node between the error and the last such edit is shrunk
        // to nothing at that edit's end, so a row the new tree has between two of its tokens
        // (blank but for spaces) that an old string held lies in no range. The parse built all
        // those nodes again, so highlighting their rows again costs no more than it did.
        out.changed.push_back(rows(to_u32(error->start_point.row), to_u32(last_moved->point.row)));
        tree = std::move(retried);
        told_again = std::move(again);
        old = told_again.get();
      }
    }
  }
  TreePtr rejoined;
  if (old) {
    std::uint32_t count = 0;
    TSRange* ranges = ts_tree_get_changed_ranges(old, tree.get(), &count);
    // A new error's recovery can go two ways at one cost and rejoin at a node the parse took
    // over whole in one way only (see `token_after_error`); its rejoining tokens were not told
    // with the edits, since the error was not there. Told now to the tree the parse was against,
    // they make the parse read the node there again in both ways.
    const std::vector<Stretch> rejoins =
        rejoins_built_again(ts_tree_root_node(old), ts_tree_root_node(tree.get()), std::span<const TSRange>(ranges, count));
    if (!rejoins.empty()) {
      TreePtr again(ts_tree_copy(old));
      for (const Stretch& r : rejoins) tell_tree(again.get(), nullptr, same_again(r));
      if (TreePtr retried{ts_parser_parse_string(parser, again.get(), text.data(), static_cast<std::uint32_t>(text.size()))}) {
        tree = std::move(retried);
        rejoined = std::move(again);
        old = rejoined.get();
        free(ranges);
        ranges = ts_tree_get_changed_ranges(old, tree.get(), &count);
      }
    }
    out.changed.insert(out.changed.end(), ranges, ranges + count);
    free(ranges);
    add_rows_of_reparsed_errors(language, ts_tree_root_node(old), ts_tree_root_node(tree.get()), out.changed);
  } else if (kept) {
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
    c.trees.push_back(Kept{.owner = owner.id(), .language = language});
    kept = &c.trees.back();
  }
  kept->tree = std::move(tree);
  kept->before_edits.reset();
  kept->edits.clear();
  kept->text_bytes = text.size();
  kept->last_use = ++c.clock;
  out.tree = kept->tree.get();
  return out;
}

void apply_pending_edits(const TreeOwner& owner, Language language,
                         std::span<const InputEdit> edits) {
  if (edits.empty()) return;
  Kept* kept = find_kept(owner.id(), language);
  if (!kept) return;
  for (const InputEdit& e : edits) {
    if (!fits(e, kept->text_bytes)) {
      // An edit that cannot belong to the kept text: the tree no longer describes anything.
      drop_kept(owner.id(), language);
      return;
    }
    if (!kept->before_edits) kept->before_edits.reset(ts_tree_copy(kept->tree.get()));
    kept->edits.push_back(e);
    tell_edit(kept->tree.get(), kept, e);
    kept->text_bytes = kept->text_bytes - (e.old_end_byte - e.start_byte) + (e.new_end_byte - e.start_byte);
  }
}

void invalidate_tree_cache(const TreeOwner& owner, Language language) {
  drop_kept(owner.id(), language);
}

void invalidate_tree_cache(Language language) {
  std::erase_if(caches().trees, [&](const Kept& k) { return k.language == language; });
}

bool has_cached_tree(const TreeOwner& owner, Language language) {
  return find_kept(owner.id(), language) != nullptr;
}

}  // namespace quorvel_widget_text_editor_core::highlight
