/*
 * Gives fatal reports and uncaught exceptions the same ending: write the message, flush the
 * streams, leave with STATUS_FATAL. The exit is std::_Exit, which runs no static destructors or
 * atexit handlers, so buffered output has to be flushed beforehand.
 */
#include "quorvel_ui/fatal_hook.hpp"

#include "quorvel_ui/app.hpp"

#include <fatal/fatal.hpp>
#include <quorvel_hal/aviso.hpp>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <iostream>
#include <string>
#include <typeinfo>

namespace quorvel_ui {
namespace {

// The hook that was in place before on_fatal, or null, in which case on_fatal writes the text
// itself.
std::atomic<fatal::Hook> g_previous { nullptr };

void flush_streams() noexcept {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

void on_fatal(std::string_view text) {
  if (fatal::Hook previous = g_previous.load()) {
    previous(text);
  } else {
    quorvel_hal::aviso::write_line(text);
  }
  flush_streams();
  std::_Exit(STATUS_FATAL);
}

// The report of an exception nobody caught, in the form the C++ runtime prints it.
[[noreturn]] void on_terminate() noexcept {
  std::string report = "terminate called without an active exception";
  if (std::exception_ptr current = std::current_exception()) {
    int status = 0;
    std::type_info* type = abi::__cxa_current_exception_type();
    std::string name = type != nullptr ? type->name() : "unknown";
    if (type != nullptr) {
      // The demangled name is allocated with malloc, hence the free; on failure the mangled name
      // stays.
      if (char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status)) {
        name = demangled;
        std::free(demangled);
      }
    }
    report = "terminate called after throwing an instance of '" + name + "'";
    // Rethrowing is how what() is reached; a type not derived from std::exception just adds no
    // second line.
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      report += "\n  what():  ";
      report += e.what();
    } catch (...) {
    }
  }
  quorvel_hal::aviso::write_line(report);
  flush_streams();
  std::_Exit(STATUS_FATAL);
}

}  // namespace

void install_fatal_hook() {
  fatal::Hook previous = fatal::set_hook(&on_fatal);
  // A repeated install gets on_fatal itself back; storing it would make the hook call itself
  // without end.
  if (previous != &on_fatal) g_previous.store(previous);
  std::set_terminate(&on_terminate);
}

void end_process(int status) noexcept {
  flush_streams();
  std::_Exit(status);
}

namespace detail {
void spawn_failed() noexcept { fatal::fail("failed to spawn thread"); }
}  // namespace detail

}  // namespace quorvel_ui
