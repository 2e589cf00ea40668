#include "rope/rope.hpp"

#include "rope/utf8.hpp"
#include "tree.hpp"

#include <algorithm>
#include <array>

namespace rope {
namespace {

// Deep enough for any tree: an AVL tree of height 90 would need more nodes than memory holds.
constexpr std::size_t MAX_DEPTH = 96;

struct Path {
  std::array<const Node*, MAX_DEPTH> nodes{};
  std::array<bool, MAX_DEPTH> went_left{};
  std::size_t depth{0};
};

// Rebuilds the path above a replaced leaf. The leaf count and so every height stay as they
// were, so no rotation is needed.
NodePtr rebuild(const Path& path, NodePtr leaf) {
  NodePtr n = std::move(leaf);
  for (std::size_t i = path.depth; i-- > 0;) {
    const Node* p = path.nodes[i];
    n = path.went_left[i] ? make_inner(std::move(n), p->right) : make_inner(p->left, std::move(n));
  }
  return n;
}

// The position of a line's start: characters and bytes before it, and the leaf it was found in
// with its byte there (no leaf for the text's start and end).
struct Start {
  std::size_t chars{0};
  std::size_t bytes{0};
  const Node* leaf{nullptr};
  std::size_t at{0};
};

Start line_start(const NodePtr& root, std::size_t line) {
  if (!root || line == 0) return {};
  if (line > root->sum.breaks) return {.chars = root->sum.chars, .bytes = root->sum.bytes};
  Start s;
  const Node* n = root.get();
  while (!n->is_leaf()) {
    const Summary& l = n->left->sum;
    std::size_t before = l.breaks - (straddles(l, n->right->sum) ? 1 : 0);
    if (line <= before) {
      n = n->left.get();
    } else {
      line -= before;
      s.chars += l.chars;
      s.bytes += l.bytes;
      n = n->right.get();
    }
  }
  std::size_t at = after_break(n->text, line);
  s.chars += utf8::count_chars(std::string_view(n->text).substr(0, at));
  s.bytes += at;
  s.leaf = n;
  s.at = at;
  return s;
}

// The leaf holding a character offset (below the tree's length), what comes before that leaf,
// and the offset inside it.
struct Found {
  const Node* leaf{nullptr};
  std::size_t index{0};
  std::size_t bytes_before{0};
  std::size_t lines_before{0};
  std::size_t feeds_before{0};
};

Found find_char(const Node* n, std::size_t char_idx) {
  Found f;
  while (!n->is_leaf()) {
    const Summary& l = n->left->sum;
    if (char_idx < l.chars) {
      n = n->left.get();
    } else {
      // A CR ending the left part and the LF starting the right part are one break, counted
      // on the right once the LF has been passed.
      f.lines_before += l.breaks - (straddles(l, n->right->sum) ? 1 : 0);
      f.bytes_before += l.bytes;
      f.feeds_before += l.feeds;
      char_idx -= l.chars;
      n = n->right.get();
    }
  }
  f.leaf = n;
  f.index = char_idx;
  return f;
}

void append_range(const Node* n, std::size_t start, std::size_t end, std::string& out) {
  if (start >= end) return;
  if (n->is_leaf()) {
    std::size_t b0 = utf8::byte_of_char(n->text, start);
    std::size_t b1 = end >= n->sum.chars ? n->text.size() : utf8::byte_of_char(n->text, end);
    out.append(n->text, b0, b1 - b0);
    return;
  }
  std::size_t lc = n->left->sum.chars;
  if (start < lc) append_range(n->left.get(), start, std::min(end, lc), out);
  if (end > lc) append_range(n->right.get(), start > lc ? start - lc : 0, end - lc, out);
}

// Appends to `out` the lines that breaks other than LF or CR LF end in the subtree `n`, which
// `lines_before` lines precede; `followed_by_lf` says the text after it starts with LF.
void lines_besides_lf(const Node* n, std::size_t lines_before, bool followed_by_lf, std::vector<std::size_t>& out) {
  while (breaks_besides_lf(n->sum, followed_by_lf) != 0) {
    if (n->is_leaf()) {
      each_break_besides_lf(n->text, followed_by_lf, [&](std::size_t before) { out.push_back(lines_before + before); });
      return;
    }
    const Summary& l = n->left->sum;
    const bool pair = straddles(l, n->right->sum);
    lines_besides_lf(n->left.get(), lines_before, pair, out);
    lines_before += l.breaks - (pair ? 1 : 0);
    n = n->right.get();
  }
}

}  // namespace

std::string_view message(Error error) noexcept {
  switch (error) {
    case Error::InvalidUtf8:
      return "text is not valid UTF-8";
    case Error::OutOfRange:
      return "position is outside the text";
  }
  return "unknown rope error";
}

tl::expected<Rope, Error> Rope::from_utf8(std::string_view text) {
  if (!utf8::is_valid(text)) return tl::unexpected(Error::InvalidUtf8);
  return Rope(build(text));
}

std::size_t Rope::len_bytes() const noexcept { return summary(root_).bytes; }
std::size_t Rope::len_chars() const noexcept { return summary(root_).chars; }
std::size_t Rope::len_breaks() const noexcept { return summary(root_).breaks; }
std::size_t Rope::len_feeds() const noexcept { return summary(root_).feeds; }

std::size_t Rope::char_to_byte(std::size_t char_idx) const noexcept {
  if (!root_) return 0;
  if (char_idx >= root_->sum.chars) return root_->sum.bytes;
  Found f = find_char(root_.get(), char_idx);
  return f.bytes_before + utf8::byte_of_char(f.leaf->text, f.index);
}

std::size_t Rope::char_to_line(std::size_t char_idx) const noexcept {
  if (!root_) return 0;
  if (char_idx >= root_->sum.chars) return root_->sum.breaks;
  Found f = find_char(root_.get(), char_idx);
  return f.lines_before + breaks_before(f.leaf->text, utf8::byte_of_char(f.leaf->text, f.index));
}

std::size_t Rope::line_to_char(std::size_t line_idx) const noexcept {
  return line_start(root_, line_idx).chars;
}

Rope::LineSpan Rope::line_span(std::size_t line_idx) const noexcept {
  const std::size_t chars = len_chars();
  if (line_idx >= len_lines()) return {.start = chars, .len = 0};
  const std::size_t start = line_start(root_, line_idx).chars;
  if (line_idx + 1 == len_lines()) return {.start = start, .len = chars - start};
  const Start next = line_start(root_, line_idx + 1);
  // The break's last character is the one before the next line; it and the one before are a
  // CR LF pair, read off the leaf unless the pair may reach into the leaf before.
  std::size_t end = next.chars - 1;
  bool pair = false;
  if (next.leaf != nullptr && next.at >= 2) {
    const std::string_view t = next.leaf->text;
    pair = t[next.at - 1] == '\n' && t[next.at - 2] == '\r';
  } else {
    pair = end > start && char_at(end) == U'\n' && char_at(end - 1) == U'\r';
  }
  if (pair && end > start) --end;
  return {.start = start, .len = end - start};
}

std::size_t Rope::line_to_byte(std::size_t line_idx) const noexcept {
  return line_start(root_, line_idx).bytes;
}

std::size_t Rope::char_to_feeds(std::size_t char_idx) const noexcept {
  if (!root_) return 0;
  if (char_idx >= root_->sum.chars) return root_->sum.feeds;
  Found f = find_char(root_.get(), char_idx);
  const std::string_view head = std::string_view(f.leaf->text).substr(0, utf8::byte_of_char(f.leaf->text, f.index));
  return f.feeds_before + static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
}

std::size_t Rope::feed_to_byte(std::size_t feed_idx) const noexcept {
  if (!root_ || feed_idx == 0) return 0;
  if (feed_idx > root_->sum.feeds) return root_->sum.bytes;
  std::size_t bytes = 0;
  const Node* n = root_.get();
  while (!n->is_leaf()) {
    const Summary& l = n->left->sum;
    if (feed_idx <= l.feeds) {
      n = n->left.get();
    } else {
      feed_idx -= l.feeds;
      bytes += l.bytes;
      n = n->right.get();
    }
  }
  const std::string_view chunk = n->text;
  std::size_t at = 0;
  for (; feed_idx > 0; --feed_idx) at = chunk.find('\n', at) + 1;
  return bytes + at;
}

std::vector<std::size_t> Rope::lines_ending_besides_lf() const {
  std::vector<std::size_t> out;
  if (root_) lines_besides_lf(root_.get(), 0, false, out);
  return out;
}

std::optional<char32_t> Rope::char_at(std::size_t char_idx) const noexcept {
  if (!root_ || char_idx >= root_->sum.chars) return std::nullopt;
  Found f = find_char(root_.get(), char_idx);
  return utf8::decode_at(f.leaf->text, utf8::byte_of_char(f.leaf->text, f.index));
}

std::string Rope::slice(std::size_t start, std::size_t end) const {
  std::string out;
  if (!root_) return out;
  end = std::min(end, root_->sum.chars);
  if (start >= end) return out;
  append_range(root_.get(), start, end, out);
  return out;
}

std::string Rope::line(std::size_t line_idx) const {
  if (line_idx >= len_lines()) return {};
  return slice(line_to_char(line_idx), line_to_char(line_idx + 1));
}

std::string Rope::text() const {
  std::string out;
  out.reserve(len_bytes());
  append_text(out);
  return out;
}

void Rope::append_text(std::string& out) const {
  if (root_) append_range(root_.get(), 0, root_->sum.chars, out);
}

tl::expected<void, Error> Rope::insert(std::size_t char_idx, std::string_view text) {
  if (char_idx > len_chars()) return tl::unexpected(Error::OutOfRange);
  if (!utf8::is_valid(text)) return tl::unexpected(Error::InvalidUtf8);
  if (text.empty()) return {};
  if (!root_) {
    root_ = build(text);
    return {};
  }
  // Short text usually fits into the leaf that holds the offset: replace that leaf alone.
  if (text.size() <= MAX_CHUNK_BYTES) {
    Path path;
    std::size_t at = char_idx;
    const Node* n = root_.get();
    while (!n->is_leaf() && path.depth < MAX_DEPTH) {
      std::size_t lc = n->left->sum.chars;
      bool left = at <= lc;
      path.nodes[path.depth] = n;
      path.went_left[path.depth++] = left;
      if (left) {
        n = n->left.get();
      } else {
        at -= lc;
        n = n->right.get();
      }
    }
    if (n->is_leaf() && n->sum.bytes + text.size() <= MAX_CHUNK_BYTES) {
      std::string chunk = n->text;
      chunk.insert(utf8::byte_of_char(chunk, at), text);
      root_ = rebuild(path, make_leaf(std::move(chunk)));
      return {};
    }
  }
  auto [a, b] = split(root_, char_idx);
  root_ = join(join(std::move(a), build(text)), std::move(b));
  return {};
}

tl::expected<void, Error> Rope::remove(std::size_t start, std::size_t end) {
  if (start > end || end > len_chars()) return tl::unexpected(Error::OutOfRange);
  if (start == end) return {};
  const std::size_t whole_start = start, whole_end = end;
  // A range inside one leaf that leaves enough of it behind only replaces that leaf.
  Path path;
  const Node* n = root_.get();
  while (!n->is_leaf() && path.depth < MAX_DEPTH) {
    std::size_t lc = n->left->sum.chars;
    if (end <= lc) {
      path.nodes[path.depth] = n;
      path.went_left[path.depth++] = true;
      n = n->left.get();
    } else if (start >= lc) {
      path.nodes[path.depth] = n;
      path.went_left[path.depth++] = false;
      start -= lc;
      end -= lc;
      n = n->right.get();
    } else {
      break;
    }
  }
  if (n->is_leaf()) {
    std::size_t b0 = utf8::byte_of_char(n->text, start);
    std::size_t b1 = utf8::byte_of_char(n->text, end);
    if (n->sum.bytes - (b1 - b0) >= MAX_CHUNK_BYTES / 8) {
      std::string chunk = n->text;
      chunk.erase(b0, b1 - b0);
      root_ = rebuild(path, make_leaf(std::move(chunk)));
      return {};
    }
  }
  auto [a, rest] = split(root_, whole_start);
  auto [gone, b] = split(rest, whole_end - whole_start);
  root_ = join(std::move(a), std::move(b));
  return {};
}

}  // namespace rope
