/*
 * Drives two clipboards through their common interface: one drops what it is given, the other
 * holds the last valid text.
 */
#include "text_editor_core/clipboard.hpp"

#include <gtest/gtest.h>

namespace {

using quorvel_widget_text_editor_core::Clipboard;
using quorvel_widget_text_editor_core::MemClipboard;
using quorvel_widget_text_editor_core::NullClipboard;

TEST(Clipboard, NullHoldsNothing) {
  NullClipboard null;
  Clipboard& c = null;
  EXPECT_EQ(c.get(), std::nullopt);
  c.set("text");
  EXPECT_EQ(c.get(), std::nullopt);
}

TEST(Clipboard, MemKeepsLastTextAndReadsDoNotConsume) {
  MemClipboard mem;
  Clipboard& c = mem;
  EXPECT_EQ(c.get(), std::nullopt);
  c.set("first");
  c.set("se\u00f1al\n");
  EXPECT_EQ(c.get(), "se\u00f1al\n");
  EXPECT_EQ(c.get(), "se\u00f1al\n");
  c.set("");
  // An empty text is still a text held, unlike nullopt, which stands for none.
  EXPECT_EQ(c.get(), "");
  EXPECT_EQ(MemClipboard("start").get(), "start");
}

TEST(Clipboard, MemRefusesInvalidUtf8) {
  MemClipboard mem("kept");
  // A refused write leaves the earlier text in place; a refused starting text leaves nothing held.
  mem.set("bad\xC3");
  EXPECT_EQ(mem.get(), "kept");
  EXPECT_EQ(MemClipboard("\xFF").get(), std::nullopt);
}

}  // namespace
