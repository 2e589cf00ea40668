// The editor's geometry: text positions, visual rows after soft wrap and folding, and pixels.
// Its code lives in the editing core beside the buffer it measures (the core's own tests cover
// it there); the editor and its views name it as the editor's own module.
#pragma once

#include <text_editor_core/geometria.hpp>

namespace quorvel_widget_text_editor {

namespace geometria = quorvel_widget_text_editor_core::geometria;

}  // namespace quorvel_widget_text_editor
