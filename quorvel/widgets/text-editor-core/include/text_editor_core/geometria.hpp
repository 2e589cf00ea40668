// The editor's geometry: text positions, visual rows after wrap and folding, and pixels.
#pragma once

#include "text_editor_core/geometria/disposicion.hpp"
#include "text_editor_core/geometria/filas.hpp"
#include "text_editor_core/geometria/mapa_ajuste.hpp"
#include "text_editor_core/geometria/medidor.hpp"
#include "text_editor_core/geometria/viewport.hpp"
