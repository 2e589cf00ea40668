// Writing a fuzzer's seed corpus: each seed-writing program (`<library>-fuzz-seeds`, run by
// hand when a writer changes) puts what the library's own writers make under
// <corpus folder>/<fuzzer>/<seed name>.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace format_fuzz {

class Seeds {
 public:
  Seeds(int argc, char** argv) {
    if (argc != 2) {
      std::fprintf(stderr, "usage: %s <corpus folder>\n", argc > 0 ? argv[0] : "seeds");
      std::exit(2);
    }
    root_ = argv[1];
  }

  void put(std::string_view fuzzer, std::string_view name, std::span<const std::uint8_t> bytes) const {
    const std::filesystem::path dir = root_ / fuzzer;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  }
  void put(std::string_view fuzzer, std::string_view name, std::string_view text) const {
    put(fuzzer, name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // A writer's result; a writer that fails here is a fault of the seeds, so it stops them.
  template <typename E>
  void put(std::string_view fuzzer, std::string_view name, const tl::expected<std::vector<std::uint8_t>, E>& bytes) const {
    if (!bytes) {
      std::fprintf(stderr, "seeds: %.*s/%.*s could not be written\n", int(fuzzer.size()), fuzzer.data(),
                   int(name.size()), name.data());
      std::exit(1);
    }
    put(fuzzer, name, std::span<const std::uint8_t>(*bytes));
  }

 private:
  std::filesystem::path root_;
};

}  // namespace format_fuzz
