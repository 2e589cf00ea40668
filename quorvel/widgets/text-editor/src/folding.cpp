// Folding, sticky header lines and how folds follow edits.
#include "text_editor/state.hpp"

#include <text_editor_core/plegado.hpp>

#include <rope/utf8.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor::state {
namespace {

using quorvel_widget_text_editor_core::Plegable;
using geometria::MetricasEditor;

// The layout built to rescue the caret when no view hands in its metrics.
constexpr MetricasEditor RESCUE_METRICS{.font_size = 12.0f, .line_height = 16.8f, .char_width = 7.2f, .extra = 42.0f};
constexpr std::size_t STICKY_SCAN = 2000;

}  // namespace

std::vector<Plegable> EditorState::plegables() const {
  std::vector<std::string> lines;
  lines.reserve(buffer.len_lines());
  for (std::size_t i = 0; i < buffer.len_lines(); ++i) lines.push_back(buffer.line(i));
  return quorvel_widget_text_editor_core::plegables(lines);
}

std::optional<Plegable> EditorState::plegable_en_linea(std::size_t line) const {
  return quorvel_widget_text_editor_core::plegable_desde(buffer.len_lines(), quorvel_widget_text_editor_core::lines_of(buffer), line);
}

bool EditorState::hay_plegable_en(std::size_t line) const {
  return quorvel_widget_text_editor_core::hay_plegable_en(buffer.len_lines(), quorvel_widget_text_editor_core::lines_of(buffer), line);
}

bool EditorState::esta_plegado(std::size_t line) const {
  return std::binary_search(plegados.begin(), plegados.end(), line);
}

bool EditorState::alternar_pliegue(std::size_t line) {
  if (auto at = std::lower_bound(plegados.begin(), plegados.end(), line); at != plegados.end() && *at == line) {
    plegados.erase(at);
    return true;
  }
  if (!hay_plegable_en(line)) return false;
  plegados.push_back(line);
  std::sort(plegados.begin(), plegados.end());
  rescatar_caret();
  return true;
}

void EditorState::plegar_todo() {
  std::vector<std::size_t> headers;
  std::optional<std::size_t> last_end;
  for (const Plegable& region : plegables()) {
    if (last_end && region.start <= *last_end) continue;
    headers.push_back(region.start);
    last_end = region.end;
  }
  plegados = std::move(headers);
  rescatar_caret();
}

void EditorState::revelar(std::size_t line) {
  std::erase_if(plegados, [&](std::size_t header) {
    const std::optional<Plegable> region = plegable_en_linea(header);
    return region && region->start < line && line <= region->end;
  });
}

void EditorState::revelar_caret() { revelar(cursor.caret.line); }

void EditorState::rescatar_caret() {
  const geometria::Disposicion layout = disposicion(RESCUE_METRICS);
  const auto hidden = layout.pliegue_que_oculta(cursor.caret.line);
  if (!hidden) return;
  cursor.caret = Pos{.line = hidden->desde - 1, .col = 0};
  cursor.preferred_col = 0;
  snap_cursor_off_guard(cursor, buffer, guard_lines, 0);
}

std::vector<std::size_t> EditorState::lineas_pegajosas(std::size_t line, std::size_t maximum) const {
  if (maximum == 0) return {};
  std::vector<std::size_t> chain =
      quorvel_widget_text_editor_core::cadena_de_bloques(buffer.len_lines(), quorvel_widget_text_editor_core::lines_of(buffer), line, STICKY_SCAN);
  if (chain.size() > maximum) chain.erase(chain.begin(), chain.end() - static_cast<std::ptrdiff_t>(maximum));
  return chain;
}

// Called after every change of the text, with the buffer already changed. A fold follows its
// header text: the header's first character is found in the text before the key's first change
// (rebuilt from the change itself) and held as an offset, which every change of the key moves;
// `settle_folds` gives the lines those offsets end on once the key's changes are all made. The
// offset and not the line is carried from one change to the next because a change may join the
// header text to the end of another line, whose start a later change of the same key (at another
// cursor, or of the history step being redone) may then replace without touching the header text.
// A fold whose header start a change removed is dropped.
void EditorState::follow_folds(const EditDelta& delta) {
  if (!fold_starts && plegados.empty()) return;
  const std::size_t at = std::min(delta.at, buffer.len_chars());
  const std::size_t inserted = rope::utf8::count_chars(delta.inserted);
  const std::size_t removed = rope::utf8::count_chars(delta.removed);
  if (!fold_starts) {
    Buffer before = buffer;  // O(1): the rope is shared until changed
    before.erase(at, at + inserted);
    before.insert(at, delta.removed);
    fold_starts.emplace();
    fold_starts->reserve(plegados.size());
    for (std::size_t header : plegados)
      if (header < before.len_lines()) fold_starts->push_back(before.pos_to_offset(header, 0));
  }
  std::erase_if(*fold_starts, [&](std::size_t start) { return start > at && start < at + removed; });
  for (std::size_t& start : *fold_starts)
    if (start >= at + removed && !(start == at && removed > 0)) start = start - removed + inserted;
}

// Once a key's changes are all made: the text in between (one cursor's change done, another's
// not yet) may lack a region that the finished text has again. Removing the folds whose header
// no longer heads a region means no fold ever hides lines that are not its own.
void EditorState::settle_folds() {
  if (fold_starts) {
    plegados.clear();
    for (std::size_t start : *fold_starts) plegados.push_back(buffer.char_to_line(start));
    fold_starts.reset();
    std::sort(plegados.begin(), plegados.end());
    plegados.erase(std::unique(plegados.begin(), plegados.end()), plegados.end());
  }
  std::erase_if(plegados, [&](std::size_t header) { return !hay_plegable_en(header); });
}

}  // namespace quorvel_widget_text_editor::state
