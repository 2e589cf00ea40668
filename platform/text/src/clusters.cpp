#include "text/clusters.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.hpp>

#include <cstdint>
#include <memory>

namespace text {
namespace {

struct BreakIteratorDeleter {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// One iterator per thread: opening one costs more than segmenting a label.
UBreakIterator* cluster_iterator() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorDeleter> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* raw = ubrk_open(UBRK_CHARACTER, "en", nullptr, 0, &status);
    return std::unique_ptr<UBreakIterator, BreakIteratorDeleter>(U_SUCCESS(status) ? raw : nullptr);
  }();
  return it.get();
}

// The thread's iterator over `text` for the length of one call, or null when there is none
// (ICU failed, or the text is longer than its offsets reach: no label comes near).
class Segmented {
 public:
  explicit Segmented(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return;
    UBreakIterator* it = cluster_iterator();
    if (it == nullptr) return;
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&text_, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (U_SUCCESS(status)) ubrk_setUText(it, &text_, &status);
    if (U_SUCCESS(status)) it_ = it;
  }
  Segmented(const Segmented&) = delete;
  Segmented& operator=(const Segmented&) = delete;
  ~Segmented() {
    // Leave the shared iterator pointing at nothing that this call owned.
    UErrorCode status = U_ZERO_ERROR;
    if (UBreakIterator* it = cluster_iterator()) ubrk_setText(it, u"", 0, &status);
    utext_close(&text_);
  }
  [[nodiscard]] UBreakIterator* get() const { return it_; }

 private:
  UText text_ = UTEXT_INITIALIZER;
  UBreakIterator* it_ { nullptr };
};

}  // namespace

std::size_t cluster_boundary_at_or_before(std::string_view text, std::size_t at) {
  // From the start of the character that holds `at`: the iterator would take an offset inside
  // a character for that character's start and look for a boundary before it.
  at = unicode::utf8::char_start(text, at);
  if (at == text.size() || at == 0) return at;
  const Segmented segmented(text);
  UBreakIterator* it = segmented.get();
  if (it == nullptr) return at;
  const auto offset = static_cast<std::int32_t>(at);
  if (ubrk_isBoundary(it, offset)) return at;
  const std::int32_t before = ubrk_preceding(it, offset);
  // The iterator may take a stray continuation byte for a character of its own.
  return unicode::utf8::char_start(text, before == UBRK_DONE ? 0 : static_cast<std::size_t>(before));
}

void for_each_cluster(std::string_view text, const std::function<void(std::size_t, std::size_t)>& visit) {
  if (text.empty()) return;
  const Segmented segmented(text);
  UBreakIterator* it = segmented.get();
  if (it == nullptr) return;
  std::int32_t start = ubrk_first(it);
  for (std::int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it)) {
    visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
  }
}

}  // namespace text
