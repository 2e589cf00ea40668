#include "json_text.hpp"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <set>

namespace pyrn_config::detail {
namespace {

std::string at_position(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("line {} column {}", line, offset - line_start);
}

// Builds the tree as nlohmann's own DOM parser does, with the extra checks described in the
// header. Returning false from any callback stops the parse.
class TreeBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit TreeBuilder(std::string_view text) : text_(text) {}

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return place(Json(value)); }
  bool number_float(number_float_t value, const string_t& /*raw*/) {
    if (!std::isfinite(value)) return fail("number out of range", std::nullopt);
    return place(Json(value));
  }
  bool string(string_t& value) { return place(Json(std::move(value))); }
  bool binary(binary_t& /*value*/) { return fail("unexpected binary value", std::nullopt); }

  bool start_object(std::size_t /*elements*/) { return open(Json::object()); }
  bool start_array(std::size_t /*elements*/) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    auto& object = open_.back()->get_ref<Json::object_t&>();
    if (!seen_keys_.back().insert(name).second) {
      result_.duplicates.by_object[&object].push_back(name);
    }
    slot_ = &object[name];
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*token*/,
                   const nlohmann::detail::exception& ex) {
    // The token is file content and is never quoted.
    if (complete_) return fail("trailing characters", position);
    if (ex.id == 406) return fail("number out of range", position);  // overflow, e.g. 1e400
    if (position >= text_.size()) return fail("EOF while parsing a value", position);
    return fail("syntax error", position);
  }

  [[nodiscard]] tl::expected<ParsedText, JsonError> finish(bool parsed) && {
    if (error_) return tl::unexpected(std::move(*error_));
    if (!parsed || !complete_) {
      return tl::unexpected(JsonError{
          .message = fmt::format("EOF while parsing a value at {}", at_position(text_, text_.size())),
          .path = {}});
    }
    return std::move(result_);
  }

 private:
  // nlohmann reports a position only to parse_error; the other refusals go without one.
  bool fail(std::string_view what, std::optional<std::size_t> position) {
    if (!error_) {
      error_ = JsonError{
          .message = position ? fmt::format("{} at {}", what, at_position(text_, *position))
                              : std::string(what),
          .path = {}};
    }
    return false;
  }

  Json* put(Json&& value) {
    if (open_.empty()) {
      result_.value = std::move(value);
      return &result_.value;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool place(Json&& value) {
    put(std::move(value));
    if (open_.empty()) complete_ = true;
    return true;
  }

  bool open(Json&& container) {
    if (static_cast<int>(open_.size()) >= MAX_DEPTH) {
      return fail(fmt::format("nesting deeper than {} levels", MAX_DEPTH), std::nullopt);
    }
    const bool is_object = container.is_object();
    open_.push_back(put(std::move(container)));
    if (is_object) seen_keys_.emplace_back();
    return true;
  }

  bool close() {
    if (open_.back()->is_object()) seen_keys_.pop_back();
    open_.pop_back();
    if (open_.empty()) complete_ = true;
    return true;
  }

  std::string_view text_;
  ParsedText result_;
  std::vector<Json*> open_;  // the containers being filled, innermost last
  std::vector<std::set<std::string>> seen_keys_;  // one per open object
  Json* slot_{nullptr};      // the member that the next value of an object fills
  bool complete_{false};
  std::optional<JsonError> error_;
};

}  // namespace

const std::vector<std::string>* DuplicateKeys::find(const Json::object_t& object) const {
  auto it = by_object.find(&object);
  return it == by_object.end() ? nullptr : &it->second;
}

tl::expected<ParsedText, JsonError> parse_text(std::string_view text) {
  // nlohmann skips a leading byte-order mark; settings files must not carry one.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return tl::unexpected(JsonError{.message = "byte-order mark at line 1 column 1", .path = {}});
  }
  // The lexer takes a NUL byte for the end of the input and would accept "1\0garbage" as 1;
  // JSON has no place for one, inside strings or out.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return tl::unexpected(JsonError{.message = fmt::format("syntax error at {}", at_position(text, nul)), .path = {}});
  }
  TreeBuilder builder(text);
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder,
                                      Json::input_format_t::json, /*strict=*/true,
                                      /*ignore_comments=*/false);
  return std::move(builder).finish(parsed);
}

}  // namespace pyrn_config::detail
