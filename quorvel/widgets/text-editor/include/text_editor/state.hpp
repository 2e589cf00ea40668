// The editing model behind every text widget: one buffer, a primary cursor with any number of
// extra cursors, the undo history and the bookkeeping of a multi-line editor (guard lines,
// folds, soft wrap, the input-method composition, clicks and drags, parser edits).
//
// A plain value owned by its widget and used on one thread. Nothing fails: lines and columns
// out of range are clamped. Every change of the text raises `revision` by one; caches compare
// it. Operations that do not apply answer `KeyOutcome::Ignored` or do nothing.
#pragma once

#include "text_editor/diagnostic.hpp"
#include "text_editor/geometria.hpp"
#include "text_editor/input_edit.hpp"
#include "text_editor/options.hpp"

#include <quorvel_entrada/entrada.hpp>
#include <text_editor_core/buffer.hpp>
#include <text_editor_core/clipboard.hpp>
#include <text_editor_core/cursor.hpp>
#include <text_editor_core/delta.hpp>
#include <text_editor_core/find.hpp>
#include <text_editor_core/highlight/language.hpp>
#include <text_editor_core/highlight/span.hpp>
#include <text_editor_core/highlight/split_text.hpp>
#include <text_editor_core/highlight/tree_cache.hpp>
#include <text_editor_core/plegado.hpp>
#include <text_editor_core/undo.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel_widget_text_editor::state {

using quorvel_widget_text_editor_core::Buffer;
using quorvel_widget_text_editor_core::Clipboard;
using quorvel_widget_text_editor_core::Cursor;
using quorvel_widget_text_editor_core::EditDelta;
using quorvel_widget_text_editor_core::Pos;
using quorvel_widget_text_editor_core::UndoStack;
using Instant = std::chrono::steady_clock::time_point;

// The answer to a key or input-method event.
enum class KeyOutcome : std::uint8_t {
  Changed = 0,  // the text changed and `revision` rose by one
  Handled = 1,  // used, text unchanged (moves, selection, copy, cursor creation, skip-over)
  Ignored = 2,  // means nothing here; the caller may use the event otherwise
};

// The input method's composition in progress; shown by views, never inserted.
struct Preedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;  // byte range inside `text`

  friend bool operator==(const Preedit&, const Preedit&) = default;
};

// The previous pointer press; `at` is absent until the first one.
struct LastClick {
  std::optional<Instant> at;
  std::size_t line{0};
  std::size_t col{0};
};

// A pointer drag in progress: the press point and the movement accumulated since.
struct DragState {
  std::uint32_t active{0};
  float x{0};
  float y{0};
  float dx{0};
  float dy{0};
};

// The inputs from which the wrap map was last built.
struct WrapKey {
  bool valid{false};
  std::size_t columns{0};  // 0 when built without wrapping
  std::uint64_t revision{0};
  std::size_t lines{0};
  std::uint64_t pisos_fingerprint{0};
};

// The highlight spans last computed: one list per line, for a revision and a language. Shared
// with the highlighter's kept rows where the lines are the parser's rows; null until computed.
// Where they are not (a break the parser does not count), the spans are the editor's own lines
// carried over from those rows, kept in `carried` for the next highlight in the same language:
// unless someone else still holds them, it carries again only the lines of the rows that
// changed.
struct HighlightCache {
  std::shared_ptr<const std::vector<std::vector<quorvel_widget_text_editor_core::highlight::Span>>> spans{};
  std::uint64_t revision{0};
  quorvel_widget_text_editor_core::highlight::Language language{quorvel_widget_text_editor_core::highlight::Language::Text};
  std::shared_ptr<std::vector<std::vector<quorvel_widget_text_editor_core::highlight::Span>>> carried{};
  // The lines that end at a break other than LF or CR LF in the text `carried` was made for.
  std::vector<std::size_t> cut_lines{};
  // The text the spans were computed for, with every change told to the parser since made to it
  // in place: the next highlight reads it instead of copying the whole text out of the buffer.
  // Its gap stays at the last change, so a key moves no more of it than lies between it and the
  // one before. Nothing once a change was not told (the text set anew).
  std::optional<quorvel_widget_text_editor_core::highlight::GapText> text{};
};

// Moves a cursor off guard lines: forwards for a direction >= 0, backwards otherwise, then the
// other way when that side holds no free line. The column becomes the preferred column capped
// at the new line's length and any selection ends. Nothing happens without guard lines, on an
// empty buffer, off a guard line or when every line is guarded.
void snap_cursor_off_guard(Cursor& cursor, const Buffer& buffer,
                           const std::vector<std::size_t>& guard_lines, int direction);

// One cursor moved by visual rows of `layout` (up from the first row: the text's start; down
// from the last: its end), keeping its preferred column relative to the row start.
void mover_un_renglon(const geometria::Disposicion& layout, const Buffer& buffer,
                      Cursor& cursor, int rows, bool extend);
// One cursor to the start or end of its visual row; the ordinary Home/End on a line's first or
// last row.
void borde_de_un_renglon(const geometria::Disposicion& layout, const Buffer& buffer,
                         Cursor& cursor, bool towards_start, bool extend);

class EditorState {
 public:
  EditorState() = default;
  [[nodiscard]] static EditorState with_options(EditorOptions options);

  // ---- text and cursors
  [[nodiscard]] std::string text() const { return buffer.text(); }
  // Replaces the whole text: caret at the end without anchor, guard lines, undo history and
  // queued parser edits cleared, the cached syntax trees dropped. Extra cursors, folds, the
  // composition and the scroll stay.
  void set_text(std::string_view text);
  [[nodiscard]] bool is_empty() const { return buffer.is_empty(); }
  [[nodiscard]] std::size_t line_count() const { return buffer.len_lines(); }
  [[nodiscard]] bool has_selection() const { return cursor.has_selection(); }
  [[nodiscard]] std::optional<std::string> selected_text() const;
  void select_all();
  // Calls `f` with the primary cursor, then every extra cursor in stored order.
  template <class F>
  void for_each_cursor(F&& f) const {
    f(cursor);
    for (const Cursor& c : extra_cursors) f(c);
  }
  [[nodiscard]] std::vector<Cursor> all_cursors() const;
  void add_cursor_at(std::size_t line, std::size_t col);
  // Drops every extra cursor whose caret repeats an earlier one (the primary's first).
  void dedupe_cursors();
  [[nodiscard]] std::optional<std::string> linea_o_nada(std::size_t line) const;
  // Records an edit already applied to the buffer outside the key paths: its parser edit,
  // an undo step of its own, one revision.
  void registrar_edicion(EditDelta delta);

  // ---- keys
  [[nodiscard]] KeyOutcome apply_key_with_clipboard(const quorvel_entrada::KeyEvent& event,
                                                    Clipboard& clipboard);
  [[nodiscard]] KeyOutcome apply_key(const quorvel_entrada::KeyEvent& event);
  void insert_pair(char32_t open, char32_t close);
  // Row moves of soft wrap; false, doing nothing, while wrap is off or has no map.
  bool mover_renglones(int rows, bool extend);
  bool borde_de_renglon(bool towards_start, bool extend);

  // ---- pointer and input method
  void register_click_at(std::size_t line, std::size_t col, Instant at);
  void register_click(std::size_t line, std::size_t col);
  void set_caret_at(std::size_t line, std::size_t col);
  void extend_selection_to(std::size_t line, std::size_t col);
  void select_word_at(std::size_t line, std::size_t col);
  void select_paragraph_at(std::size_t line, std::size_t col);
  [[nodiscard]] KeyOutcome apply_ime_event(const quorvel_entrada::ImeEvent& event);

  // ---- guard lines
  void set_guard_lines(std::vector<std::size_t> lines);
  [[nodiscard]] bool is_guard_line(std::size_t line) const;
  void snap_off_guards(int direction);

  // ---- soft wrap and the row layout
  void set_ajuste(bool on);
  bool alternar_ajuste();
  // Brings the wrap map up to date for a view `width` pixels wide; a width too small to use
  // leaves it as it is.
  void preparar_ajuste(float width, const geometria::MetricasEditor& metricas);
  [[nodiscard]] geometria::Disposicion disposicion(
      const geometria::MetricasEditor& metricas) const;
  // The lines hidden by each folded header (in `plegados` order) whose region ends after it.
  [[nodiscard]] std::vector<geometria::TramoPlegado> tramos_plegados() const;

  // ---- folding
  // The foldable regions of the whole text, sorted by start line.
  [[nodiscard]] std::vector<quorvel_widget_text_editor_core::Plegable> plegables() const;
  [[nodiscard]] std::optional<quorvel_widget_text_editor_core::Plegable> plegable_en_linea(std::size_t line) const;
  [[nodiscard]] bool hay_plegable_en(std::size_t line) const;
  [[nodiscard]] bool esta_plegado(std::size_t line) const;
  // Unfolds a folded header, or folds a line that heads a region; false, changing nothing,
  // on any other line.
  bool alternar_pliegue(std::size_t line);
  // Folds every outermost region.
  void plegar_todo();
  // Unfolds every fold that hides the line (or the primary caret's line).
  void revelar(std::size_t line);
  void revelar_caret();
  // Moves the primary caret out of folded lines onto their header.
  void rescatar_caret();
  // The header lines of the blocks enclosing the line, outermost first, at most `maximum` of
  // them (the innermost).
  [[nodiscard]] std::vector<std::size_t> lineas_pegajosas(std::size_t line, std::size_t maximum) const;

  // ---- diagnostics, highlighting, replace
  void set_diagnostics(std::vector<Diagnostic> list);
  // One span list per line of the buffer (empty for plain text), cached per revision and
  // language; queued parser edits are handed to the parser first. Valid until the next call.
  // A key costs the parser's incremental parse, at most `KEY_PARSE_BUDGET` of it: past that the
  // parse is finished on the settling thread while the lines keep their last colours, moved
  // along by the edits, and the first call after it is done takes its tree and every row
  // coloured there, told the edits made since. Where the tree holds an error, a fresh parse of
  // the text runs on the settling thread once the text stands still, and the first call after it
  // is done (with no edit in between) gives the spans of that fresh parse: every row coloured
  // there. `settle_wake` is called on the settling thread when either waits. Rows a change
  // reaches far from the caret (`ROWS_ON_SCREEN`) keep their last colours on the key and are
  // coloured on the calls after it; so are the rows far from the caret of a text just set,
  // plain over their characters until then (the whole text is plain while its first parse is
  // finished off the call). While any are left, `settle_wake` is called on the caller's thread
  // after each call, so that an idle window asks again.
  [[nodiscard]] const std::vector<std::vector<quorvel_widget_text_editor_core::highlight::Span>>& highlighted_spans(
      quorvel_widget_text_editor_core::highlight::Language language) const;
  // Replaces every match in one undoable edit; the number of replacements.
  std::size_t reemplazar_todo(const quorvel_widget_text_editor_core::FindQuery& query, std::string_view replacement);
  // Replaces the next match from the caret; whether there was one.
  bool reemplazar_siguiente(const quorvel_widget_text_editor_core::FindQuery& query, std::string_view replacement);

  // ---- scrolling
  // By lines, neither wrap nor folds considered; kept within the text.
  void scroll_by(std::int32_t rows);
  void ensure_caret_visible(std::size_t visible_lines);
  void desplazar_px(const geometria::Viewport& viewport, float px);
  void asegurar_caret_visible(const geometria::Viewport& viewport);

  // ---- the pointer in pixels (text 10 px from the left, 7 px from the top)
  [[nodiscard]] Pos pos_en(const geometria::Viewport& viewport, float x, float y) const;
  void click_en(const geometria::Viewport& viewport, float x, float y);
  void click_en_at(const geometria::Viewport& viewport, float x, float y, Instant at);
  void arrastrar_a(const geometria::Viewport& viewport, float x, float y);
  // A drag over unwrapped monospace text, without a layout: (x, y) is the press point and
  // (dx, dy) this step's movement.
  void pointer_drag(const geometria::MetricasEditor& metricas, float x, float y, float dx,
                    float dy);

  // ---- parser edits
  // Whether edits are queued for an incremental parser: only once the editor has been
  // highlighted in a language other than plain text.
  [[nodiscard]] bool queues_parser_edits() const {
    return highlight_cache && highlight_cache->language != quorvel_widget_text_editor_core::highlight::Language::Text;
  }

  // ---- fields
  Buffer buffer;
  Cursor cursor;
  std::vector<Cursor> extra_cursors;
  std::vector<std::size_t> guard_lines;  // ascending, no repeats
  std::vector<Diagnostic> diagnostics;
  UndoStack undo;
  std::optional<Preedit> preedit;
  std::vector<std::size_t> plegados;  // folded header lines, ascending
  std::vector<std::size_t> pisos;     // per-line minimum visual rows of the wrap map
  EditorOptions options;
  geometria::Desplazamiento scroll;
  geometria::SharedWrapMap mapa_ajuste;  // shared read-only with layouts
  WrapKey clave_ajuste;
  bool ajuste{false};
  std::uint64_t revision{0};
  // Edits not yet handed to the incremental parser; filled by the edit paths, drained by
  // highlighting, which may run on a const editor.
  mutable std::vector<InputEdit> pending_edits;
  mutable std::optional<HighlightCache> highlight_cache;
  // The identity under which this editor's syntax trees are kept (a copy gets its own).
  quorvel_widget_text_editor_core::highlight::TreeOwner tree_owner;
  // Called on the settling thread once a fresh parse has settled spans that the next
  // `highlighted_spans` shows: an application asks for a frame here (it must not block), so an
  // idle window shows them too. Nothing when empty.
  std::function<void()> settle_wake;
  std::optional<LastClick> last_click;
  std::uint32_t click_count{0};
  DragState drag;
  // A field that hides its text: nothing is copied or cut out of it and a double click selects
  // all.
  bool masked{false};

 private:
  // While a key's changes are being made: the first character of every folded header, as an
  // offset into the text as it now stands; nothing between keys.
  std::optional<std::vector<std::size_t>> fold_starts;

  using EditOp = std::function<std::optional<EditDelta>(Buffer&, Cursor&)>;
  using MoveOp = std::function<void(Cursor&)>;

  // The multi-cursor loop: `op` at every cursor from the end of the text towards its start,
  // each change recorded for undo and the parser; cursors already passed follow the
  // characters inserted or removed before them. Returns whether anything changed (the caller
  // raises `revision`).
  bool apply_edit_all(const EditOp& op, quorvel_widget_text_editor_core::Coalesce coalesce = quorvel_widget_text_editor_core::Coalesce::No);
  bool apply_edit_all_co(std::string_view text, bool coalesce);
  // `op` on the primary cursor, then on every extra cursor; then `dedupe_cursors`.
  void apply_move_all(const MoveOp& op);

  KeyOutcome named_key(quorvel_entrada::NamedKey key, const quorvel_entrada::KeyEvent& event);
  KeyOutcome command_char(std::string_view key, const quorvel_entrada::KeyEvent& event,
                          Clipboard& clipboard);
  KeyOutcome text_path(const quorvel_entrada::KeyEvent& event);
  KeyOutcome edit_outcome(bool changed);
  KeyOutcome paste(Clipboard& clipboard);
  KeyOutcome cut(Clipboard& clipboard);
  KeyOutcome history_step(bool redo);
  KeyOutcome add_cursor_vertically(bool below);

  void drop_syntax_trees();
  // The parser's rows around the primary caret that a screen may show, for the highlighter to
  // colour at once: `ROWS_ON_SCREEN` before and after it.
  static constexpr std::size_t ROWS_ON_SCREEN = 150;
  [[nodiscard]] quorvel_widget_text_editor_core::highlight::RowWindow rows_around_caret() const;
  // Moves the folds' header starts (`fold_starts`) through a change of the text.
  void follow_folds(const EditDelta& delta);
  // After the last change of a key: puts `plegados` on the lines the header starts reached,
  // and unfolds every fold whose header no longer heads a region.
  void settle_folds();
  // Appends the parser edit of a change made at `delta.at` (when edits are queued).
  void record_parser_edit(const EditDelta& delta);
  // The one path of every change outside the multi-cursor loop: parser edit, undo step
  // without merging, revision.
  void commit_single(EditDelta delta);
};

}  // namespace quorvel_widget_text_editor::state
