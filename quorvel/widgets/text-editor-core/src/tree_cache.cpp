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
// for twice the time between the last two parses (within SETTLE_PAUSE_LEAST and SETTLE_PAUSE),
// so keys that come as fast never run beside it; the next edit cancels it, whether it has
// started or not. Once it is done it waits for the next parse of the very text it read (no
// edit told since); that parse takes the fresh tree in place of the incremental one, and
// reports where the two differ as changed, so the highlighter colours those rows again. The caller's wake-up asks for that parse, so a
// window that stays idle after the last key shows the settled colours too.
//
// What it costs a key: the incremental parse, the rows it changed, a copy of the tree's root
// (shared nodes) and a snapshot of the text handed to the settling thread. What settles: the
// kept tree is a fresh parse's once the text has stood still for that pause, one fresh parse
// and the comparison of the two trees, the last two on the settling thread.
// A parse with nothing told since the last one gives the kept tree as it is (or the settled
// one): parsed again, the parser would read every error anew with no edit to put it to.
//
// Where the parser gives up on a text (parse_depth.hpp: too deep, or its watch ended the parse)
// the text is plain, and the entry stays without a tree: the keys after it parse nothing (a
// fresh parse would cost the whole text on each, and likely give up again), and each asks the
// settling thread for a fresh parse after the same pause, which is taken as a settled one is
// once it is done. A key whose incremental parse gives up leaves its fresh parse there too.
#include "syntax_tree.hpp"

#include "grammars.hpp"
#include "parse_depth.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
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
bool point_at(const RowStarts& starts, const TextPoint& p, std::size_t byte) {
  const std::size_t row = starts.first_past(byte);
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

TreeOwner::TreeOwner() noexcept : id_(fresh_owner_id()) {}
TreeOwner::TreeOwner(const TreeOwner&) noexcept : id_(fresh_owner_id()) {}
TreeOwner::~TreeOwner() { settle::cancel_owner(id_); }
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

std::vector<TSNode> path_to(TSNode root, std::uint32_t start, std::uint32_t end) {
  const auto holds = [&](TSNode n) { return ts_node_start_byte(n) <= start && ts_node_end_byte(n) >= end; };
  std::vector<TSNode> path{root};
  // A cursor steps down through the hidden nodes that hold a long list of children in one pass
  // per level, where looking children up by index walks those nodes again for every lookup. Its
  // move to a byte stops early at a child that ends there and, inside some nodes, lands on no
  // child or a later one; a level where it does is found by halving instead.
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

// The fresh parse the settling thread finished, with its rows, in place of the kept tree (or of
// none, where the parser had given up); nothing while none waits to be taken.
std::optional<Parsed> take_settled(Kept& kept) {
  if (!kept.settling.ready()) return std::nullopt;
  std::optional<settle::Result> settled = kept.settling.take();
  if (!settled) return std::nullopt;
  // A tree of a long text takes as long to free as to build.
  if (kept.tree) settle::discard(settle::Result{.fresh = std::move(kept.tree), .spans = std::move(kept.spans)});
  kept.tree = std::move(settled->fresh);
  kept.spans = std::move(settled->spans);
  kept.rows = std::move(settled->memos);
  kept.row_starts = RowStarts(std::move(settled->starts));
  kept.rows_valid = true;
  kept.gave_up = false;
  return Parsed{.tree = kept.tree.get(), .incremental = true, .settled = true};
}

Parsed parse_kept(const TreeOwner& owner, Language language, const SplitText& text, const SettleHooks* hooks) {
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
  // How long the text must stand still before the settling thread parses it afresh: twice the
  // time between this parse and the last (see SETTLE_PAUSE).
  const auto pause = [&] {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::steady_clock::duration gap = kept->parsed_at ? now - *kept->parsed_at : SETTLE_PAUSE;
    kept->parsed_at = now;
    return std::clamp<std::chrono::steady_clock::duration>(2 * gap, SETTLE_PAUSE_LEAST, SETTLE_PAUSE);
  };
  // A fresh parse of the text asked of the settling thread, to start after `wait`.
  const auto ask_settling = [&](std::chrono::steady_clock::duration wait) {
    std::function<std::string()> source = hooks && hooks->text ? hooks->text
                                                              : [copy = std::string(text.whole())] { return copy; };
    kept->settling = settle::start(language, std::move(source), owner.id(), hooks ? hooks->wake : nullptr, wait);
  };
  if (kept && kept->gave_up && kept->text_bytes == text.size()) {
    // The parser gave up on this text: a key shows it plain at once, and a fresh parse of the
    // text after it is left to the settling thread, which is taken once done.
    kept->last_use = ++c.clock;
    if (kept->touched.empty()) return take_settled(*kept).value_or(Parsed{});
    kept->touched.clear();
    ask_settling(pause());
    return {};
  }
  // A parse the parser gave up on: the text is plain until one of it succeeds. The entry stays,
  // told of the edits, so that the keys after this one leave their parse to the settling thread;
  // `retry`, that the settling is asked for one now (the text is not the one the fresh parse on
  // the key gave up on).
  const auto give_up = [&](bool retry) -> Parsed {
    if (!kept) kept = &new_entry(owner, language);
    // A tree of a long text takes as long to free as to build.
    if (kept->tree) settle::discard(settle::Result{.fresh = std::move(kept->tree), .spans = std::move(kept->spans)});
    forget_rows(*kept);
    kept->touched.clear();
    kept->text_bytes = text.size();
    kept->gave_up = true;
    kept->last_use = ++c.clock;
    kept->settling.cancel();
    if (retry) ask_settling(pause());
    return {};
  };
  const TSTree* old = kept && kept->text_bytes == text.size() ? kept->tree.get() : nullptr;
  if (old && kept->touched.empty()) {
    // Nothing was told since the last parse: the kept tree is that parse's of this very text,
    // unless a fresh parse of it has settled meanwhile.
    kept->last_use = ++c.clock;
    return take_settled(*kept).value_or(Parsed{.tree = old, .incremental = true});
  }
  // No text the parser would not survive reaches it: every parse is watched (parse_depth.hpp),
  // and a text parsed afresh is scanned first, which costs what its parse does.
  if (!old && too_deep_to_parse(text.whole(), language)) return give_up(false);
  Parsed out;
  TreePtr tree;
  bool had_error = false;
  if (old) {
    had_error = ts_node_has_error(ts_tree_root_node(old));
    tree.reset(parse_within_depth(parser, old, text));
    if (tree) {
      out.incremental = true;
      std::uint32_t count = 0;
      TSRange* ranges = ts_tree_get_changed_ranges(old, tree.get(), &count);
      out.changed.assign(ranges, ranges + count);
      free(ranges);
    }
  }
  // Where the key's parse gave up, a fresh one would cost the whole text on the key, and likely
  // give up too.
  if (old && !tree) return give_up(true);
  if (!tree) {
    tree.reset(parse_within_depth(parser, nullptr, text));
    if (!tree) return give_up(false);
  }
  if (!out.incremental && kept) forget_rows(*kept);
  if (!kept) kept = &new_entry(owner, language);
  kept->gave_up = false;
  kept->tree = std::move(tree);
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
  // A fresh parse under way read the text before these edits.
  kept->settling.cancel();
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
  return kept && kept->settling.pending();
}

bool settle_ready(const TreeOwner& owner, Language language) {
  const Kept* kept = find_kept(owner.id(), language);
  return kept && kept->settling.ready();
}

bool wait_for_settle(const TreeOwner& owner, Language language, std::chrono::milliseconds timeout) {
  const Kept* kept = find_kept(owner.id(), language);
  return !kept || kept->settling.wait(timeout);
}

bool wait_for_settling_idle(std::chrono::milliseconds timeout) { return settle::wait_idle(timeout); }

bool kept_tree_is_fresh_parse(const TreeOwner& owner, Language language, std::string_view text) {
  const Kept* kept = find_kept(owner.id(), language);
  return kept && kept->tree && tree_is_fresh_parse(kept->tree.get(), language, text);
}

bool tree_is_fresh_parse(const TSTree* tree, Language language, std::string_view text) {
  ParserPtr parser = make_ts_parser(language);
  if (!tree || !parser || text.size() >= TEXT_END) return false;
  const TreePtr fresh(parse_within_depth(parser.get(), nullptr, text));
  return fresh && settle::differences(tree, fresh.get()).empty();
}

}  // namespace quorvel_widget_text_editor_core::highlight
