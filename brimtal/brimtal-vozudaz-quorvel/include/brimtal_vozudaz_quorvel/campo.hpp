// The seed field: the toolkit's single-line text field and the events it reacts to.
#pragma once

#include <text_input/state.hpp>

namespace brimtal_vozudaz_quorvel {

using quorvel_widget_text_input::TextInputEvent;
using quorvel_widget_text_input::TextInputState;
namespace evento_campo = quorvel_widget_text_input::event;

}  // namespace brimtal_vozudaz_quorvel
