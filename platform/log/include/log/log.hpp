// The structured logging facade.
//
// A report is a level, a target (the reporting component, such as "pyrn_config"), a fixed
// message and named text fields. Libraries report through `emit` or the level helpers; the
// program decides where reports go by installing one sink. No sink is installed by default, so
// a report made before (or without) `set_sink` costs one atomic load and goes nowhere.
//
// Thread safety: every function may be called from any thread. The sink may be called from
// several threads at once and must guard its own state; `Capture` does.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace logging {

enum class Level : std::uint8_t { Error, Warn, Info, Debug, Trace };

[[nodiscard]] std::string_view level_name(Level level) noexcept;

// One named field as passed to `emit`; the texts are copied only when a sink is installed.
struct Field {
  std::string_view name;
  std::string_view value;
};

// A report as a sink receives it; it owns its texts.
struct Record {
  Level level{Level::Info};
  std::string target;
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of the first field called `name`, if any.
  [[nodiscard]] std::optional<std::string_view> field(std::string_view name) const;
};

using Sink = std::function<void(const Record&)>;

// Installs `sink` (an empty function removes it) and returns the previous one.
Sink set_sink(Sink sink);

// Whether a sink is installed: lets a caller skip building costly field texts.
[[nodiscard]] bool enabled() noexcept;

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields = {});

inline void error(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  emit(Level::Error, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields = {}) {
  emit(Level::Warn, target, message, fields);
}
inline void info(std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields = {}) {
  emit(Level::Info, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  emit(Level::Debug, target, message, fields);
}

// A sink for tests: while alive it receives every report and keeps it; on destruction the
// sink that was installed before comes back. Captures nest but must end in reverse order.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // A copy of the reports received so far, in arrival order.
  [[nodiscard]] std::vector<Record> records() const;
  void clear();

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::vector<Record> records;
  };
  std::shared_ptr<Shared> shared_;
  Sink previous_;
};

}  // namespace logging
