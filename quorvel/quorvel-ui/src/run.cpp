/*
 * Assembles the real platform from the SDL window backend, the GPU presenter and the desktop
 * accessibility adapter, and ends the process with STATUS_NO_LOOP, after writing the reason, when
 * the event loop cannot be created or fails.
 */
#include "quorvel_ui/run.hpp"

#include <window/sdl.hpp>

namespace quorvel_ui {

Platform real_platform() {
  return Platform { &window::create_sdl_backend, gpu_presenter_factory(), a11y::desktop_adapter_factory() };
}

void sin_event_loop(const std::string& error) {
  quorvel_hal::aviso::escribir(
      "quorvel-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.", error);
  end_process(STATUS_NO_LOOP);
}

void event_loop_failed(const std::string& error) {
  quorvel_hal::aviso::escribir("quorvel-ui · el event loop terminó con error: {}", error);
  end_process(STATUS_NO_LOOP);
}

}  // namespace quorvel_ui
