/*
 * Routes each report to the one installed sink. emit checks an atomic flag first, then takes a
 * reference to the sink under the mutex and calls it with the mutex released. Capture is built on
 * set_sink: it installs a recording sink and puts the previous one back at the end.
 */
#include "log/log.hpp"

#include <atomic>
#include <memory>

namespace logging {
namespace {

// The sink lives behind a shared pointer so a report in flight keeps it alive while another
// thread replaces it.
std::mutex sink_mutex;
std::shared_ptr<const Sink> current_sink;
// Mirrors whether current_sink is set. It is written only under sink_mutex but read without it,
// which keeps unwanted reports cheap.
std::atomic<bool> sink_installed{false};

std::shared_ptr<const Sink> load_sink() {
  std::lock_guard lock(sink_mutex);
  return current_sink;
}

}  // namespace

std::string_view level_name(Level level) noexcept {
  switch (level) {
    case Level::Error: return "error";
    case Level::Warn: return "warn";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    case Level::Trace: return "trace";
  }
  return "unknown";
}

// The returned view points into this record and must not outlive it.
std::optional<std::string_view> Record::field(std::string_view name) const {
  for (const auto& [key, value] : fields) {
    if (key == name) return std::string_view(value);
  }
  return std::nullopt;
}

Sink set_sink(Sink sink) {
  std::shared_ptr<const Sink> next;
  if (sink) next = std::make_shared<const Sink>(std::move(sink));
  // Declared outside the locked block, so a reference to the old sink is never dropped while the
  // mutex is held.
  std::shared_ptr<const Sink> old;
  {
    std::lock_guard lock(sink_mutex);
    old = std::exchange(current_sink, next);
    sink_installed.store(next != nullptr, std::memory_order_release);
  }
  return old ? *old : Sink{};
}

bool enabled() noexcept { return sink_installed.load(std::memory_order_acquire); }

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields) {
  if (!enabled()) return;
  std::shared_ptr<const Sink> sink = load_sink();
  // The sink may have been removed since the flag was read.
  if (!sink) return;
  Record record{.level = level, .target = std::string(target), .message = std::string(message),
                .fields = {}};
  record.fields.reserve(fields.size());
  for (const Field& f : fields) record.fields.emplace_back(f.name, f.value);
  (*sink)(record);
}

Capture::Capture() : shared_(std::make_shared<Shared>()) {
  // The lambda shares ownership of the storage, so a report still in flight can finish after the
  // Capture is gone.
  previous_ = set_sink([shared = shared_](const Record& record) {
    std::lock_guard lock(shared->mutex);
    shared->records.push_back(record);
  });
}

Capture::~Capture() { set_sink(std::move(previous_)); }

std::vector<Record> Capture::records() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->records;
}

void Capture::clear() {
  std::lock_guard lock(shared_->mutex);
  shared_->records.clear();
}

}  // namespace logging
