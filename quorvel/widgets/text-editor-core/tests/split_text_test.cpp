#include "text_editor_core/highlight/split_text.hpp"

#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/lines.hpp"

#include "bounded_parse.hpp"
#include "settle.hpp"
#include "syntax_tree.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor_core::highlight;

// Every way of reading a text in two pieces gives what reading it whole does: bytes, searches,
// stretches (those over the gap still valid after more are taken) and the pieces a reader takes
// one after another.
TEST(SplitText, ReadsAsTheWholeTextWhereverTheGapLies) {
  const std::string whole = "fn a() {\n  \"é\"\n}\n\nx";
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string_view all(whole);
    const SplitText text(all.substr(0, cut), all.substr(cut));
    ASSERT_EQ(text.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(text[i], whole[i]);
    for (std::size_t from = 0; from <= whole.size() + 1; ++from) ASSERT_EQ(text.find('\n', from), all.find('\n', from));
    std::vector<std::pair<std::string_view, std::string>> taken;
    for (std::size_t from = 0; from <= whole.size(); from += 3)
      for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{5}, SplitText::npos})
        taken.emplace_back(text.substr(from, n), std::string(all.substr(from, n)));
    for (const auto& [view, expected] : taken) ASSERT_EQ(view, expected);
    ASSERT_EQ(text.whole(), whole);
    std::string read;
    for (std::string_view piece = text.piece_at(0); !piece.empty(); piece = text.piece_at(read.size())) read += piece;
    ASSERT_EQ(read, whole);
    ASSERT_NE(text.piece_at(whole.size()).data(), nullptr);
  }
}

// The LFs found eight bytes at a time, and the plain lines filled in place from them, are the
// whole text's wherever the gap lies: lines longer and shorter than eight bytes, CR LF, a lone
// CR, characters of several bytes, an empty last line; a list filled before, for another text,
// is filled again to the new one's lines.
TEST(SplitText, TheLinesFoundAndFilledPlainAreTheWholeTextsWhereverTheGapLies) {
  const std::string whole = "fn a() {\r\n  \"\u00e9\" // a comment of more than eight bytes\n}\n\n\rx\U0001F600\n";
  std::vector<std::size_t> lfs;
  for (std::size_t at = whole.find('\n'); at != std::string::npos; at = whole.find('\n', at + 1)) lfs.push_back(at);
  Lines expected;
  for (const std::string_view line : iterate_lines(whole))
    expected.push_back({Span{.start = 0, .end = char_count(line), .kind = TokenKind::Plain}});
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string_view all(whole);
    const SplitText text(all.substr(0, cut), all.substr(cut));
    std::vector<std::size_t> found;
    text.each('\n', [&](std::size_t at) { found.push_back(at); });
    ASSERT_EQ(found, lfs);
    Lines filled = plain_lines("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n");
    fill_plain_lines(text, filled);
    ASSERT_EQ(filled, expected);
    Lines fewer = plain_lines("a");
    fill_plain_lines(text, fewer);
    ASSERT_EQ(fewer, expected);
  }
}

// A gap buffer under random edits (at its ends, far from the last edit and next to it, keys and
// pastes longer than its gap, characters of several bytes) holds what a string edited alike holds;
// an edit reaching past the end changes nothing.
TEST(GapText, HoldsWhatAStringEditedAlikeHolds) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::string model = "let x = 1;\nlet y = \"é\";\n";
    GapText text(model);
    const std::vector<std::string> pieces{"x", "\n", "é", "😀", std::string(5000, 'a'), ""};
    for (int step = 0; step < 400; ++step) {
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, model.size())(rng);
      std::size_t removed = std::uniform_int_distribution<std::size_t>(0, 3)(rng);
      if (step % 97 == 0) removed = model.size() - at + 1;  // past the end
      const std::string& inserted = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
      const bool fits = removed <= model.size() - at;
      ASSERT_EQ(text.replace(at, removed, inserted), fits);
      if (fits) model.replace(at, removed, inserted);
      if (model.size() > 40'000) {
        ASSERT_TRUE(text.replace(0, model.size() - 100, ""));
        model.erase(0, model.size() - 100);
      }
      ASSERT_EQ(text.size(), model.size());
      ASSERT_EQ(text.pieces().whole(), model);
    }
  }
}

// The parser reads the two pieces as the text they make, whatever the gap cuts: a name, a line
// break, a character of two, three or four bytes.
TEST(SplitText, AParseOfThePiecesIsAParseOfTheWholeText) {
  const std::string whole =
      "fn main() {\n    let s = \"é€😀\"; // ü\n    let café = s.len();\n    let 中文 = 1;\n    let 𝔸 = 2;\n}\n";
  TSParser* parser = pooled_parser(Language::Rust);
  ASSERT_NE(parser, nullptr);
  const TreePtr expected = parse_bounded(parser, nullptr, whole).tree;
  ASSERT_NE(expected, nullptr);
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string_view all(whole);
    const TreePtr tree = parse_bounded(parser, nullptr, SplitText(all.substr(0, cut), all.substr(cut))).tree;
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(settle::differences(tree.get(), expected.get()).empty());
    EXPECT_EQ(ts_node_end_byte(ts_tree_root_node(tree.get())), ts_node_end_byte(ts_tree_root_node(expected.get())));
  }
}

}  // namespace
