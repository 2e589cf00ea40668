// A small message type for the view tests: a variant of a plain value, an owned string and a
// value that counts how often it is copied.
#pragma once

#include <string>
#include <variant>

namespace test_msg {

struct Tap {
  int n { 0 };
  bool operator==(const Tap&) const = default;
};

struct Named {
  std::string s;
  bool operator==(const Named&) const = default;
};

struct Counted {
  static inline int copies = 0;
  int id { 0 };
  explicit Counted(int i) : id(i) {}
  Counted(const Counted& o) : id(o.id) { ++copies; }
  Counted(Counted&&) noexcept = default;
  Counted& operator=(const Counted& o) {
    id = o.id;
    ++copies;
    return *this;
  }
  Counted& operator=(Counted&&) noexcept = default;
  bool operator==(const Counted& o) const { return id == o.id; }
};

using Msg = std::variant<Tap, Named, Counted>;

}  // namespace test_msg
