// The syntax trees kept for incremental parsing of Rust and Python, and the edits that keep a
// kept tree in step with its text.
//
// A key costs the parser's incremental parse, within the caller's budget where it gives one
// (`SettleHooks::budget`; an editor gives `KEY_PARSE_BUDGET`). A parse past its budget halts and
// is done again on the settling thread against a copy of the tree it started from; meanwhile the
// rows keep their last colours, moved along by the edits, and the finished tree is taken at the
// first highlight once it is done, told the edits made since; the rows its changes reach are
// coloured again as owed rows are (those on screen at once, see `RowWindow`). Where the tree holds an error (where it can differ from a fresh parse of the text), a
// fresh parse settles it on the settling thread once the text has stood still for a while
// (`SETTLE_PAUSE`): it takes the incremental tree's place at the first highlight after it is
// done, provided no edit came in between (an edit cancels it, and the parse after the edit asks
// for a new one). A parse that runs past `PARSE_GIVE_UP` of its thread's processor time gives up:
// the text keeps its last colours, and the next pause asks the settling thread again.
//
// Each thread has its own parser per language and its own trees, created on first use and
// dropped with the thread; nothing here is shared between threads or needs a lock. A tree is
// kept per editor and per language: every editor carries a `TreeOwner`, so two editors of one
// language never parse against each other's tree. At most `MAX_KEPT_TREES` trees stay on a
// thread; the least recently used goes first, and its editor then parses afresh. An editor
// highlighted on several threads has a tree on each; the owner counts what it was told, so a
// thread's tree that missed edits told on another thread is dropped, not parsed against. An
// owner destroyed or assigned over drops its trees on the thread that does it and cancels its
// settlings there and then.
//
// The owner of a tree must hand every edit of its text to `apply_pending_edits` before the next
// parse, and call `invalidate_tree_cache` when it replaces the whole text.
#pragma once

#include "text_editor_core/highlight/language.hpp"

#include <array>
#include <chrono>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <string_view>

namespace quorvel_widget_text_editor_core::highlight {

// How long a text stands still before its fresh parse starts: twice the time between the last
// two parses of the text, at least `SETTLE_PAUSE_LEAST` and at most `SETTLE_PAUSE`. Keys that come
// as fast as the ones before them (a key held down, fast typing, keys queued behind a slow one)
// cancel it before it starts, so that it never runs beside them: it would take from the key the
// memory, the allocator's locks (a settled tree's nodes come from the settling thread's) and the
// core the two share. Keys that come once in a while wait the most for theirs; the least keeps
// the settling thread from waking between quick keys.
inline constexpr std::chrono::milliseconds SETTLE_PAUSE{50};
inline constexpr std::chrono::milliseconds SETTLE_PAUSE_LEAST{10};
// A settling that the next key cancels once it has started was work thrown away: each such one
// doubles the pause before the next, up to `SETTLE_PAUSE_MOST`, so that keys at a typist's pace
// soon come faster than it; one that finishes brings the pause back. Where the last settling
// took longer than the time the keys leave one after its pause, the next waits until a key at
// their pace is half a gap late, within `SETTLE_PAUSE_MOST`: keys at a steady pace faster than a
// fresh parse of the text start none, and once they stop it starts half a gap after the key
// that did not come.
inline constexpr std::chrono::milliseconds SETTLE_PAUSE_MOST{400};

// The real time a key's parse may hold the thread it runs on; past it the parse halts and is
// finished on the settling thread.
inline constexpr std::chrono::milliseconds KEY_PARSE_BUDGET{4};
// The processor time of its own thread, from its start, past which a parse gives up. Ordinary
// code parses at about a microsecond a byte: far past any text an editor holds.
// (Ten times that in a build with the address sanitizer, which runs code that much slower.)
inline constexpr std::chrono::seconds PARSE_GIVE_UP{20};
// The memory a parse may take besides, and that much a byte of its text, past which it gives up
// likewise: the library's recovery from errors in some crafted texts of tens of kilobytes takes
// memory that grows with the square of their length, gigabytes within seconds. The trees of
// ordinary code take 40 to 120 bytes a byte.
inline constexpr std::size_t PARSE_GIVE_UP_HEAP = std::size_t{1} << 30;
inline constexpr std::size_t PARSE_GIVE_UP_HEAP_PER_BYTE = 512;

// The budget and the give-up bound in force on every thread: `KEY_PARSE_BUDGET` and
// `PARSE_GIVE_UP` unless set otherwise (tests set others, to halt or give up on small texts).
struct ParseLimits {
  std::chrono::nanoseconds key_budget{KEY_PARSE_BUDGET};
  std::chrono::nanoseconds give_up{PARSE_GIVE_UP};
};
[[nodiscard]] ParseLimits parse_limits() noexcept;
void set_parse_limits(ParseLimits limits) noexcept;

// A point of the text in the parser's terms: a row (LF-separated) and a byte column.
struct TextPoint {
  std::size_t row{0};
  std::size_t column{0};

  friend bool operator==(const TextPoint&, const TextPoint&) = default;
};

// One replacement in byte offsets: [start_byte, old_end_byte) became [start_byte, new_end_byte).
struct InputEdit {
  std::size_t start_byte{0};
  std::size_t old_end_byte{0};
  std::size_t new_end_byte{0};
  TextPoint start_point{};
  TextPoint old_end_point{};
  TextPoint new_end_point{};

  friend bool operator==(const InputEdit&, const InputEdit&) = default;
};

// The identity under which one editor's trees are kept. Every new owner, and every copy, gets
// an identity never used before on any thread, so a copied editor parses afresh instead of
// sharing (and then diverging from) the tree of its original. Moving hands the identity on and
// leaves the moved-from owner a new one.
//
// The owner also counts, per language, the changes its trees were told of (edits and
// invalidations), whichever thread told them: each kept tree remembers the count it is in step
// with, and one that missed a change is dropped.
class TreeOwner {
 public:
  TreeOwner() noexcept;
  TreeOwner(const TreeOwner&) noexcept;
  TreeOwner& operator=(const TreeOwner&) noexcept;
  TreeOwner(TreeOwner&& other) noexcept;
  TreeOwner& operator=(TreeOwner&& other) noexcept;
  // Cancels the fresh parses under way for this owner.
  ~TreeOwner();

  [[nodiscard]] std::uint64_t id() const noexcept { return id_; }
  friend bool operator==(const TreeOwner& a, const TreeOwner& b) noexcept { return a.id_ == b.id_; }

 private:
  friend struct OwnerChanges;
  std::uint64_t id_;
  mutable std::array<std::atomic<std::uint32_t>, LANGUAGE_COUNT> changes_{};
};

inline constexpr std::size_t MAX_KEPT_TREES = 32;

// What the settling thread needs of a highlight's caller: a snapshot of the text being
// highlighted, read there once (so the caller's later edits must leave it alone; a copy of an
// editor's buffer costs nothing), and what to call there once settled spans wait for the next
// highlight (it must not block: post a message, ask for a frame). Without a snapshot, the text
// is copied.
//
// `budget`, when given, bounds the parse of a highlight on the caller's thread (see the top);
// `on_screen`, the rows the caller shows: of the rows that what the parse changed reaches, only
// those within `ON_SCREEN_MARGIN` of them are coloured at once; the rest keep their last colours
// and are coloured on the highlights after it, those on screen then at once and
// `OWED_ROWS_PER_HIGHLIGHT` of the others on each that parses nothing, unless a fresh parse is
// asked for, which brings every row coloured, or a parse is being finished off the key, which
// owes again those it changes (`settle_pending`): then the others wait for it. A text parsed
// afresh (opened, replaced) has likewise only those rows coloured at once, and every other row is
// plain over its characters and owed. While rows are owed and none waits so, `wake` is called
// after each highlight, on the caller's thread. Without it every row is coloured at once. A text
// with no tree yet (its parse past the budget, being finished) is plain, every row as long as it is.
struct RowWindow {
  std::size_t first{0};
  std::size_t count{0};
};
inline constexpr std::size_t ON_SCREEN_MARGIN = 100;
// How many owed rows off screen a highlight that parses nothing colours.
inline constexpr std::size_t OWED_ROWS_PER_HIGHLIGHT = 2'000;

struct SettleHooks {
  std::function<std::string()> text{};
  std::function<void()> wake{};
  std::optional<std::chrono::nanoseconds> budget{};
  std::optional<RowWindow> on_screen{};
};

// Applies the edits, in order, to the owner's kept tree of `language`; nothing when the list is
// empty or no tree is kept.
void apply_pending_edits(const TreeOwner& owner, Language language,
                         std::span<const InputEdit> edits);

// Drops the owner's kept tree of `language`, if any.
void invalidate_tree_cache(const TreeOwner& owner, Language language);
// Drops every kept tree of `language` on this thread.
void invalidate_tree_cache(Language language);

// The languages highlighted through a grammar, each with its own kept trees.
[[nodiscard]] std::span<const Language> tree_sitter_languages() noexcept;

// Whether the owner has a kept tree of `language` on this thread.
[[nodiscard]] bool has_cached_tree(const TreeOwner& owner, Language language);
// Whether the parser gave up on the owner's text of `language` on this thread (past
// `PARSE_GIVE_UP`): the text keeps its last colours, the keys parse nothing, and after each a
// fresh parse of the text on the settling thread tries again, taken once done as a settled parse is.
[[nodiscard]] bool parse_gave_up(const TreeOwner& owner, Language language);

// Whether a fresh parse was asked for the owner's kept tree of `language` on this thread and is
// neither taken nor given up; whether it is done, and its tree waits for the next highlight. A
// key's parse being finished on the settling thread counts as one.
[[nodiscard]] bool settle_pending(const TreeOwner& owner, Language language);
[[nodiscard]] bool settle_ready(const TreeOwner& owner, Language language);
// Waits until the fresh parse asked for is done or given up, at most `timeout`; true when none
// is under way any more.
bool wait_for_settle(const TreeOwner& owner, Language language, std::chrono::milliseconds timeout);
// Whether the owner's last parse of `language` on this thread halted at its budget and is being
// finished on the settling thread, not yet taken.
[[nodiscard]] bool parse_handed_off(const TreeOwner& owner, Language language);
// How many of the owner's rows of `language` on this thread wait to be coloured again.
[[nodiscard]] std::size_t rows_owed(const TreeOwner& owner, Language language);
// How many of the owner's settlings of `language` on this thread keys cancelled after they had
// started, since one last finished: the pause before the next is doubled as many times.
[[nodiscard]] unsigned settlings_wasted(const TreeOwner& owner, Language language);
// How many trees, with their rows, this thread keeps for any owner.
[[nodiscard]] std::size_t kept_tree_count();
// Waits until no fresh parse of any owner is queued or under way and nothing a settling left
// waits to be freed, at most `timeout`; true when so. For benches that time other work beside
// an editor's keys.
bool wait_for_settling_idle(std::chrono::milliseconds timeout);

// Whether the owner's kept tree of `language` on this thread is, node for node (kinds, places,
// flags and field names), the tree a fresh parse of `text` gives; false when none is kept. For
// the tests that hold incremental parses against fresh ones.
[[nodiscard]] bool kept_tree_is_fresh_parse(const TreeOwner& owner, Language language, std::string_view text);

}  // namespace quorvel_widget_text_editor_core::highlight
