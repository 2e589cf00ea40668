// The parser pool and the kept trees.
//
// The rule. A key costs the parser library's own incremental parse: the kept tree, told of the
// edits, is parsed against, and the highlighter colours again only the rows that the edits
// wrote and the ranges whose syntax changed reach. Away from syntax errors that tree is what a
// fresh parse of the text gives. Where the tree holds an error, or held one before the edits, it
// may not be: the recovery from an error weighs readings of one cost and looks at tokens past
// it, and a node taken over whole keeps the reading an older text gave it. So after such a
// parse a fresh parse of the whole text is asked of the settling thread (settle.hpp), with a
// parser of its own, and the key goes on without it. It starts once the text has stood still
// for twice the time between the last two parses (within SETTLE_PAUSE_LEAST and SETTLE_PAUSE,
// doubled for each one the keys cancelled after it had started, up to SETTLE_PAUSE_MOST, and
// longer where the last one took longer than the keys leave it: settle_pause), counted from the
// last edit, so keys that come as fast never run beside it; the next edit cancels it, whether it
// has started or not. Once it is done it waits for the next parse of the very text it read (no
// edit told since); that parse takes the fresh tree, with every row the settling thread coloured
// off it, in place of the incremental tree and its rows, and reports every row as coloured
// again. The caller's wake-up asks for that parse, so a window that stays idle after the last
// key shows the settled colours too. Rows owed off screen meanwhile wait for it (it brings them
// all), and so do those owed while a parse is finished off the key (it owes them again).
//
// A parse given a budget (a key's, an editor's opening) halts past it, and the same parse is
// done again on the settling thread against a copy of the tree it started from, at once; edits
// made meanwhile leave it running and are kept. The rows keep their last colours meanwhile, and
// those the edits wrote are coloured off the kept tree told the edits. Once it is done, the next
// parse takes its tree, tells it the edits kept, and parses those within its budget as a key
// does. It brings no rows: the kept rows, moved along by every edit, are owed where its changed
// ranges reach and where they were coloured off the kept tree meanwhile, and coloured as any
// owed rows are (those on screen at once). A long text's rows are hundreds of megabytes: they
// are never held twice for it. (A parse from scratch, which has no kept rows, colours every row
// there, and so does a settling's fresh parse.)
//
// What it costs a key: the incremental parse (at most its budget), the rows it changed, a copy
// of the tree's root (shared nodes) and a snapshot of the text handed to the settling thread.
// What settles: the kept tree is a fresh parse's once the text has stood still for that pause,
// one fresh parse and the colouring of every row, both on the settling thread.
// A parse with nothing told since the last one gives the kept tree as it is (or the settled
// one): parsed again, the parser would read every error anew with no edit to put it to.
//
// Where a parse gives up (past PARSE_GIVE_UP of its thread's processor time) the text keeps its
// last colours (plain only where it never had any) and the kept tree stays, told the edits: the
// keys after it parse nothing (a parse would likely give up again), and each asks the settling
// thread for a fresh parse after the same pause, which is taken as a settled one is once it is
// done. A key whose incremental parse gives up leaves its fresh parse there too.
#include "syntax_tree.hpp"

#include "bounded_parse.hpp"
#include "grammars.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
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

// Whether this thread's caches are gone (its thread_local objects destroyed at its end, before
// an owner of static storage goes).
thread_local bool caches_gone = false;

struct ThreadCachesHolder {
  ThreadCaches caches;
  ~ThreadCachesHolder() { caches_gone = true; }
};

ThreadCaches& caches() {
  thread_local ThreadCachesHolder c;
  return c.caches;
}

// This thread's caches while they stand, else null.
ThreadCaches* live_caches() { return caches_gone ? nullptr : &caches(); }

// Hands a tree and its rows to the settling thread to free: a tree of a long text takes as long
// to free as to build.
void release(TreePtr tree, std::shared_ptr<std::vector<std::vector<Span>>> spans) {
  if (tree || spans) settle::discard(settle::Result{.fresh = std::move(tree), .spans = std::move(spans)});
}

Kept* find_kept(std::uint64_t owner, Language language) {
  auto& trees = caches().trees;
  auto it = std::find_if(trees.begin(), trees.end(), [&](const Kept& k) {
    return k.owner == owner && k.language == language;
  });
  return it == trees.end() ? nullptr : &*it;
}

void drop_kept(std::uint64_t owner, Language language) {
  std::erase_if(caches().trees, [&](Kept& k) {
    if (k.owner != owner || k.language != language) return false;
    release(std::move(k.tree), std::move(k.spans));
    return true;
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
bool point_at(const RowStarts& starts, const TextPoint& p, std::size_t byte) {
  const std::size_t row = starts.first_past(byte);
  return row > 0 && row - 1 == p.row && byte - starts[row - 1] == p.column;
}

// Drops the highlighter's rows of the kept text, to be highlighted afresh.
void forget_rows(Kept& kept) {
  kept.owed.clear();
  kept.provisional.clear();
  kept.provisional_whole = false;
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
  // The owed rows the edit wrote are coloured with it; those after it move along.
  for (std::vector<std::size_t>* rows : {&kept.owed, &kept.provisional}) {
    std::erase_if(*rows, [&](std::size_t row) { return row >= first && row <= old_last; });
    for (std::size_t& row : *rows)
      if (row > old_last) row = row - old_last + new_last;
  }
  std::vector<std::vector<Span>>& spans = own_spans(kept);
  RowStarts& starts = kept.row_starts;
  if (first > old_last || first > new_last || old_last >= kept.rows.size() || spans.size() != kept.rows.size() ||
      starts.size() != kept.rows.size() || !point_at(starts, e.start_point, e.start_byte) ||
      !point_at(starts, e.old_end_point, e.old_end_byte) || new_last - first > e.new_end_byte - e.start_byte) {
    forget_rows(kept);
    return;
  }
  // The rows after the edit: as far on as the edit made the text longer (the sums wrap round
  // alike where it made it shorter).
  const std::size_t by = e.new_end_byte - e.old_end_byte;
  // An edit within one row leaves the row's spans for the highlighter to mend around it.
  if (first == old_last && first == new_last && !kept.rows[first].stale) {
    kept.rows[first].partial = true;
    starts.move_from(first + 1, by);
    return;
  }
  const std::size_t count = new_last - first + 1;
  replace_rows(kept.rows, first, old_last + 1, count, RowMemo{});
  replace_rows(spans, first, old_last + 1, count, std::vector<Span>{});
  // The rows the edit wrote start somewhere in what it wrote: each a byte on, until the
  // highlighter reads where, but for the last, which starts where the edit's end point says
  // when that lies in what it wrote (the highlighter still checks it against the text). A later
  // edit told before the highlighter reads them (a key queued behind this one, another caret)
  // is then placed on that row, not taken for one that does not fit.
  std::vector<std::size_t>& moved = starts.settled();
  replace_rows(moved, first + 1, old_last + 1, count - 1, std::size_t{0});
  for (std::size_t k = 1; k < count; ++k) moved[first + k] = e.start_byte + k;
  const std::size_t last_start = e.new_end_byte - std::min(e.new_end_byte, e.new_end_point.column);
  if (count > 1 && last_start > e.start_byte + count - 2 && last_start <= e.new_end_byte) moved[new_last] = last_start;
  starts.move_from(first + count, by);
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
  if (tree) ts_tree_edit(tree, &ts);
  if (kept) shift_rows(*kept, e);
}

// Carries the stretches the earlier edits wrote through `e`, and adds the one `e` writes. A
// stretch before what `e` replaced stays, one after it moves along, and one that meets it takes
// in what `e` wrote: carets far apart, whose edits come last first, never mark the text between
// them as written.
void carry_touched(std::vector<Touched>& touched, const InputEdit& e) {
  for (Touched& t : touched) {
    if (t.end < e.start_byte) continue;
    if (t.start > e.old_end_byte) {
      t.start = t.start - e.old_end_byte + e.new_end_byte;
      t.end = t.end - e.old_end_byte + e.new_end_byte;
      continue;
    }
    const std::size_t end = t.end >= e.old_end_byte ? t.end - e.old_end_byte + e.new_end_byte : e.new_end_byte;
    t.start = std::min(t.start, e.start_byte);
    t.end = std::max(end, e.new_end_byte);
  }
  touched.push_back(Touched{.start = e.start_byte, .end = e.new_end_byte});
}

// A stretch of rows [first, last], carried through an edit as the rows are: one after what the
// edit replaced moves along, and one that meets it takes in the rows it wrote.
struct RowStretch {
  std::size_t first{0};
  std::size_t last{0};
};

void carry_rows(RowStretch& r, const InputEdit& e) {
  const std::size_t start = e.start_point.row;
  const std::size_t old_end = e.old_end_point.row;
  const std::size_t new_end = e.new_end_point.row;
  if (r.last < start) return;
  if (r.first > old_end) {
    r.first = r.first - old_end + new_end;
    r.last = r.last - old_end + new_end;
    return;
  }
  const std::size_t last = r.last > old_end ? r.last - old_end + new_end : new_end;
  r.first = std::min(r.first, start);
  r.last = std::max(last, new_end);
}

// The end of the text, as a range's end: the parser reads to the end of the text it is given.
constexpr std::uint32_t TEXT_END = std::numeric_limits<std::uint32_t>::max();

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

namespace {

// Drops every tree an identity keeps on this thread, its rows and its settlings, and cancels its
// settlings on other threads' trees: nothing of it is woken after this.
void let_go(std::uint64_t id) noexcept {
  settle::cancel_owner(id);
  if (ThreadCaches* c = live_caches()) {
    for (Kept& k : c->trees)
      if (k.owner == id) {
        k.settling.cancel();
        k.finishing.cancel();
        release(std::move(k.tree), std::move(k.spans));
      }
    std::erase_if(c->trees, [&](const Kept& k) { return k.owner == id; });
  }
}

}  // namespace

TreeOwner::TreeOwner() noexcept : id_(fresh_owner_id()) {}
TreeOwner::TreeOwner(const TreeOwner&) noexcept : id_(fresh_owner_id()) {}
TreeOwner::~TreeOwner() { let_go(id_); }
TreeOwner& TreeOwner::operator=(const TreeOwner& other) noexcept {
  if (this != &other) {
    let_go(id_);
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
    let_go(id_);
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

std::optional<std::uint32_t> cursor_to_child_for_byte(TSTreeCursor& cursor, TSNode node, std::uint32_t byte,
                                                      std::uint32_t want) {
  TSTreeCursor moved = ts_tree_cursor_copy(&cursor);
  const std::int64_t landed = ts_tree_cursor_goto_first_child_for_byte(&moved, byte);
  if (landed >= 0 && landed <= static_cast<std::int64_t>(want)) {
    const TSNode child = ts_node_child(node, static_cast<std::uint32_t>(landed));
    const TSNode here = ts_tree_cursor_current_node(&moved);
    if (ts_node_eq(here, child) && ts_node_start_byte(here) == ts_node_start_byte(child)) {
      ts_tree_cursor_delete(&cursor);
      cursor = moved;
      return static_cast<std::uint32_t>(landed);
    }
  }
  ts_tree_cursor_delete(&moved);
  return std::nullopt;
}

std::vector<TSNode> path_to(TSNode root, std::uint32_t start, std::uint32_t end) {
  const auto holds = [&](TSNode n) { return ts_node_start_byte(n) <= start && ts_node_end_byte(n) >= end; };
  std::vector<TSNode> path{root};
  // A cursor steps down through the hidden nodes that hold a long list of children in one pass
  // per level, where looking children up by index walks those nodes again for every lookup. Its
  // move to a byte goes wrong as cursor_to_child_for_byte says; here the child it lands on is
  // checked to hold the bytes, which costs no lookup by index, and a level where it does not is
  // found by halving instead.
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  for (;;) {
    const TSNode node = path.back();
    TSNode child{};
    bool found = false;
    if (ts_tree_cursor_goto_first_child_for_byte(&cursor, start) >= 0) {
      child = ts_tree_cursor_current_node(&cursor);
      found = true;
      while (found && ts_node_end_byte(child) <= start) {
        found = ts_tree_cursor_goto_next_sibling(&cursor);
        if (found) child = ts_tree_cursor_current_node(&cursor);
      }
      found = found && holds(child);
      if (!found) ts_tree_cursor_reset(&cursor, node);
    }
    if (!found) {
      const std::uint32_t n = ts_node_child_count(node);
      if (n == 0) break;
      const std::uint32_t i = first_child_ending_after(node, start);
      if (i >= n) break;
      child = ts_node_child(node, i);
      if (!holds(child)) break;
      ts_tree_cursor_reset(&cursor, child);
    }
    path.push_back(child);
  }
  ts_tree_cursor_delete(&cursor);
  return path;
}

const TSLanguage* grammar_of(Language language) noexcept {
  const GrammarRecord* record = grammar_record(language);
  return record ? record->grammar() : nullptr;
}

ParserPtr make_ts_parser(Language language) {
  const TSLanguage* grammar = grammar_of(language);
  if (!grammar) return nullptr;
  // A long text's trees are millions of small pieces. Freed, the allocator keeps them unmerged on
  // its fast lists, and its next request of a kilobyte or more merges every one of them first: a
  // key after a settled tree replaced the kept one paid milliseconds that grow with the text. With
  // no fast lists each piece is merged as it is freed, wherever that is (the settling thread frees
  // the big trees); the per-thread caches in front still serve small requests quickly.
  static const bool no_fast_lists = mallopt(M_MXFAST, 0) != 0;
  (void)no_fast_lists;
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

std::chrono::steady_clock::duration settle_pause(std::optional<std::chrono::steady_clock::duration> gap,
                                                 unsigned wasted,
                                                 std::optional<std::chrono::steady_clock::duration> last_took) {
  using Duration = std::chrono::steady_clock::duration;
  const Duration base = gap ? std::clamp<Duration>(2 * *gap, SETTLE_PAUSE_LEAST, SETTLE_PAUSE) : Duration(SETTLE_PAUSE);
  Duration pause = std::min<Duration>(base * (1u << std::min(wasted, 8u)), SETTLE_PAUSE_MOST);
  // A settling that would still run when the next key at this pace comes would be thrown away:
  // it waits until that key is half a gap late instead, when the keys have likely stopped.
  if (gap && last_took && pause + *last_took > *gap)
    pause = std::max(pause, std::min<Duration>(*gap + *gap / 2, SETTLE_PAUSE_MOST));
  return pause;
}

// A new kept entry of the owner's, in place of the one used longest ago once there are enough.
Kept& new_entry(const TreeOwner& owner, Language language) {
  ThreadCaches& c = caches();
  if (c.trees.size() >= MAX_KEPT_TREES) {
    auto oldest = std::min_element(c.trees.begin(), c.trees.end(),
                                   [](const Kept& a, const Kept& b) { return a.last_use < b.last_use; });
    c.trees.erase(oldest);
  }
  c.trees.push_back(Kept{.owner = owner.id(), .language = language, .changes = OwnerChanges::now(owner, language)});
  return c.trees.back();
}

// Puts a tree the settling thread finished, with its rows, in place of the kept tree (or of
// none); its job is taken.
void take_result(Kept& kept, settle::Result&& result) {
  release(std::move(kept.tree), std::move(kept.spans));
  kept.tree = std::move(result.fresh);
  kept.spans = std::move(result.spans);
  kept.rows = std::move(result.memos);
  kept.row_starts = RowStarts(std::move(result.starts));
  kept.rows_valid = true;
  kept.owed.clear();
  kept.provisional.clear();
  kept.provisional_whole = false;
  kept.gave_up = false;
}

void add_rows(std::vector<std::size_t>& rows, std::vector<std::size_t> more) {
  if (more.empty()) return;
  std::sort(more.begin(), more.end());
  std::vector<std::size_t> both;
  both.reserve(rows.size() + more.size());
  std::set_union(rows.begin(), rows.end(), more.begin(), more.end(), std::back_inserter(both));
  both.erase(std::unique(both.begin(), both.end()), both.end());
  rows = std::move(both);
}

// The fresh parse the settling thread finished, with its rows, in place of the kept tree (or of
// none, where the parser had given up); nothing while none waits to be taken.
std::optional<Parsed> take_settled(Kept& kept) {
  if (!kept.settling.ready()) return std::nullopt;
  std::optional<settle::Result> settled = kept.settling.take();
  if (!settled) return std::nullopt;
  kept.settle_took = settled->took;
  take_result(kept, std::move(*settled));
  kept.wasted = 0;
  return Parsed{.tree = kept.tree.get(), .incremental = true, .settled = true};
}

// What taking a parse finished on the settling thread brought: nothing (it still runs), its tree
// with every row coloured off it, or its tree alone, the kept rows owed where it changed them.
enum class Taken { Nothing, WithRows, TreeAlone };

// The parse finished on the settling thread in place of the kept tree, told the edits made since
// it read its text: those count as told since its parse. With rows of its own, those replace the
// kept ones; with none, the kept rows (moved along by every edit) stay, and those its changes
// reach, and those coloured off the kept tree meanwhile, are owed.
Taken take_finished(Kept& kept) {
  if (!kept.finishing.ready()) return Taken::Nothing;
  std::optional<settle::Result> finished = kept.finishing.take();
  if (!finished) return Taken::Nothing;
  const bool with_rows = finished->spans != nullptr;
  std::vector<RowStretch> changed;
  if (with_rows) {
    // A parse from scratch and the colouring of every row: what a settling of the text costs.
    if (kept.finishing_fresh) kept.settle_took = finished->took;
    take_result(kept, std::move(*finished));
  } else {
    release(std::move(kept.tree), nullptr);
    kept.tree = std::move(finished->fresh);
    kept.gave_up = false;
    for (const TSRange& r : finished->changed)
      changed.push_back(RowStretch{.first = r.start_point.row, .last = r.end_point.row});
  }
  kept.touched.clear();
  for (const InputEdit& e : kept.since) {
    tell_tree(kept.tree.get(), with_rows ? &kept : nullptr, e);
    carry_touched(kept.touched, e);
    for (RowStretch& r : changed) carry_rows(r, e);
  }
  kept.since.clear();
  if (with_rows) return Taken::WithRows;
  if (kept.provisional_whole) {
    forget_rows(kept);
    return Taken::TreeAlone;
  }
  const std::size_t n = kept.rows.size();
  std::vector<std::size_t> owed = std::move(kept.provisional);
  kept.provisional.clear();
  for (const RowStretch& r : changed)
    for (std::size_t row = r.first; row <= r.last && row < n; ++row) owed.push_back(row);
  add_rows(kept.owed, std::move(owed));
  return Taken::TreeAlone;
}

namespace {

Parsed parse_for(const TreeOwner& owner, Language language, const SplitText& text, const SettleHooks* hooks);

}  // namespace

Parsed parse_kept(const TreeOwner& owner, Language language, const SplitText& text, const SettleHooks* hooks) {
  Parsed out = parse_for(owner, language, text, hooks);
  if (hooks) out.on_screen = hooks->on_screen;
  return out;
}

namespace {

Parsed parse_for(const TreeOwner& owner, Language language, const SplitText& text, const SettleHooks* hooks) {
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
  // How long the text must stand still before the settling thread parses it afresh, from the
  // time between this parse and the last (see settle_pause).
  const auto pause = [&] {
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> gap;
    if (kept->parsed_at) gap = now - *kept->parsed_at;
    kept->parsed_at = now;
    return settle_pause(gap, kept->wasted, kept->settle_took);
  };
  const auto source = [&]() -> std::function<std::string()> {
    if (hooks && hooks->text) return hooks->text;
    return [copy = std::string(text.whole())] { return copy; };
  };
  const auto wake = [&]() -> std::function<void()> { return hooks ? hooks->wake : nullptr; };
  // A fresh parse of the text asked of the settling thread, to start once the text has stood
  // still for `wait` since its last edit (a parse taken from the settling thread comes a while
  // after the key).
  const auto ask_settling = [&](std::chrono::steady_clock::duration wait) {
    const std::chrono::steady_clock::duration still =
        kept->told_at ? std::chrono::steady_clock::now() - *kept->told_at : std::chrono::steady_clock::duration::zero();
    kept->settling = settle::start(language, source(), owner.id(), wake(),
                                   std::max(wait - still, std::chrono::steady_clock::duration::zero()));
  };
  // The text as it was last coloured, the edits told since moved into it: the rows they wrote
  // are coloured off the kept tree told the same edits, where there is one.
  const auto last_colours = [&]() -> Parsed {
    kept->last_use = ++c.clock;
    if (!kept->tree) {
      kept->touched.clear();
      return {};
    }
    Parsed out{.tree = kept->tree.get(), .incremental = true, .provisional = true};
    out.written = std::move(kept->touched);
    kept->touched.clear();
    return out;
  };
  // The parse on this thread halted at its budget: it is done again on the settling thread
  // against a copy of the tree it started from, and taken once done.
  const auto hand_off = [&](const TSTree* from) {
    kept->settling.cancel();
    kept->since.clear();
    kept->finishing_fresh = from == nullptr;
    // With the kept rows to colour again where it changes them, the parse brings its tree alone.
    const settle::Rows rows = kept->rows_valid && kept->spans ? settle::Rows::Changed : settle::Rows::Whole;
    kept->finishing = settle::start(language, source(), owner.id(), wake(), std::chrono::steady_clock::duration::zero(),
                                    TreePtr(from ? ts_tree_copy(from) : nullptr), rows);
    return last_colours();
  };
  // The parser gave up on the text: it keeps its last colours, and the keys after this one leave
  // their parse to the settling thread; `retry`, that the settling is asked for one now (the
  // text is not the one the fresh parse on the key gave up on).
  const auto give_up = [&](bool retry) -> Parsed {
    kept->gave_up = true;
    kept->settling.cancel();
    if (retry) ask_settling(pause());
    return last_colours();
  };
  Taken taken = Taken::Nothing;
  if (kept && kept->text_bytes != text.size()) {
    // Not the text the kept tree, or the parse being finished, describes: parsed afresh below.
    kept->finishing.cancel();
    kept->since.clear();
  }
  if (kept && (kept->finishing.pending() || kept->finishing.failed())) {
    if (kept->finishing.failed()) {
      kept->finishing = settle::Ticket{};
      kept->since.clear();
      kept->gave_up = true;
    } else if (taken = take_finished(*kept); taken == Taken::Nothing) {
      return last_colours();
    }
  }
  if (kept && kept->gave_up && kept->text_bytes == text.size()) {
    // The parser gave up on this text: a key keeps its last colours, and a fresh parse of the
    // text after it is left to the settling thread, which is taken once done.
    if (std::optional<Parsed> settled = take_settled(*kept)) return *settled;
    if (kept->settling.failed()) kept->settling = settle::Ticket{};
    if (!kept->touched.empty()) ask_settling(pause());
    return last_colours();
  }
  const TSTree* old = kept && kept->text_bytes == text.size() ? kept->tree.get() : nullptr;
  if (old && kept->touched.empty()) {
    // Nothing was told since the last parse: the kept tree is that parse's of this very text,
    // unless a fresh parse of it has settled meanwhile.
    kept->last_use = ++c.clock;
    if (taken != Taken::Nothing) {
      if (!kept->finishing_fresh && ts_node_has_error(ts_tree_root_node(old))) ask_settling(pause());
      // A tree alone leaves the rows its changes reached owed, coloured from this highlight on.
      if (taken == Taken::TreeAlone) return Parsed{.tree = old, .incremental = true};
      return Parsed{.tree = old, .incremental = true, .settled = true};
    }
    return take_settled(*kept).value_or(Parsed{.tree = old, .incremental = true});
  }
  ParseBounds bounds;
  if (hooks && hooks->budget) bounds.halt_at = std::chrono::steady_clock::now() + *hooks->budget;
  Parsed out;
  out.taken = taken == Taken::WithRows;
  TreePtr tree;
  bool had_error = false;
  if (old) {
    had_error = ts_node_has_error(ts_tree_root_node(old));
    BoundedParse parsed = parse_bounded(parser, old, text, bounds);
    if (parsed.end == ParseEnd::Halted) return hand_off(old);
    // Where the key's parse gave up, a fresh one would cost the whole text on the key, and likely
    // give up too.
    if (!parsed.tree) return give_up(true);
    tree = std::move(parsed.tree);
    out.incremental = true;
    out.changed = changed_ranges(old, tree.get());
  } else {
    if (kept) {
      // The kept rows were of another text.
      release(std::move(kept->tree), std::move(kept->spans));
      forget_rows(*kept);
      kept->owed.clear();
      kept->touched.clear();
    } else {
      kept = &new_entry(owner, language);
    }
    kept->text_bytes = text.size();
    BoundedParse parsed = parse_bounded(parser, nullptr, text, bounds);
    if (parsed.end == ParseEnd::Halted) return hand_off(nullptr);
    if (!parsed.tree) return give_up(false);
    tree = std::move(parsed.tree);
  }
  kept->gave_up = false;
  // The tree parsed against goes to the settling thread to free: whatever of it the new tree did
  // not take over (an error node's children, every one of them after a key that moved the
  // error) costs the key as much to free as the parse took to build.
  release(std::exchange(kept->tree, std::move(tree)), nullptr);
  if (out.incremental) out.written = std::move(kept->touched);
  kept->touched.clear();
  kept->text_bytes = text.size();
  kept->last_use = ++c.clock;
  kept->settling.cancel();
  // Keys that come as fast as the last two cancel a settling that waits twice their gap.
  const auto wait = pause();  // read after every parse, so that it measures the gap between two
  // A parse from scratch is exact; an incremental one around an error is settled afresh.
  if (out.incremental && (had_error || ts_node_has_error(ts_tree_root_node(kept->tree.get())))) ask_settling(wait);
  out.tree = kept->tree.get();
  return out;
}

}  // namespace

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
  kept->told_at = std::chrono::steady_clock::now();
  // A fresh parse under way read the text before these edits; one that had started was work
  // thrown away, and the pause before the next grows.
  if (kept->settling.started()) ++kept->wasted;
  kept->settling.cancel();
  // A parse being finished on the settling thread goes on: its tree is told these once taken.
  if (kept->finishing.pending()) kept->since.insert(kept->since.end(), edits.begin(), edits.end());
  for (const InputEdit& e : edits) {
    if (!fits(e, kept->text_bytes)) {
      // An edit that cannot belong to the kept text: the tree no longer describes anything.
      drop_kept(owner.id(), language);
      return;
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
  const Kept* kept = find_kept(owner.id(), language);
  return kept && kept->tree;
}

bool parse_gave_up(const TreeOwner& owner, Language language) {
  const Kept* kept = find_kept(owner.id(), language);
  return kept && kept->gave_up;
}

bool settle_pending(const TreeOwner& owner, Language language) {
  const Kept* kept = find_kept(owner.id(), language);
  return kept && (kept->settling.pending() || kept->finishing.pending());
}

bool parse_handed_off(const TreeOwner& owner, Language language) {
  const Kept* kept = find_kept(owner.id(), language);
  return kept && kept->finishing.pending();
}

std::size_t rows_owed(const TreeOwner& owner, Language language) {
  const Kept* kept = find_kept(owner.id(), language);
  return kept ? kept->owed.size() : 0;
}

std::size_t kept_tree_count() { return caches().trees.size(); }

unsigned settlings_wasted(const TreeOwner& owner, Language language) {
  const Kept* kept = find_kept(owner.id(), language);
  return kept ? kept->wasted : 0;
}

bool settle_ready(const TreeOwner& owner, Language language) {
  const Kept* kept = find_kept(owner.id(), language);
  return kept && (kept->settling.ready() || kept->finishing.ready() || kept->finishing.failed());
}

bool wait_for_settle(const TreeOwner& owner, Language language, std::chrono::milliseconds timeout) {
  const Kept* kept = find_kept(owner.id(), language);
  return !kept || (kept->finishing.wait(timeout) && kept->settling.wait(timeout));
}

bool wait_for_settling_idle(std::chrono::milliseconds timeout) { return settle::wait_idle(timeout); }

bool kept_tree_is_fresh_parse(const TreeOwner& owner, Language language, std::string_view text) {
  const Kept* kept = find_kept(owner.id(), language);
  return kept && kept->tree && tree_is_fresh_parse(kept->tree.get(), language, text);
}

bool tree_is_fresh_parse(const TSTree* tree, Language language, std::string_view text) {
  ParserPtr parser = make_ts_parser(language);
  if (!tree || !parser || text.size() >= TEXT_END) return false;
  const BoundedParse fresh = parse_bounded(parser.get(), nullptr, text);
  return fresh.tree && settle::differences(tree, fresh.tree.get()).empty();
}

}  // namespace quorvel_widget_text_editor_core::highlight
