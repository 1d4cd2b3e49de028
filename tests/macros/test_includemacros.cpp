#include <gtest/gtest.h>

#include <string>

#include "macros_testutil.h"
#include "tool_testutil.h"

namespace {

class IncludeMacrosTest : public MacroFamilyTest {
 protected:
  TempDir dir;
};

TEST_F(IncludeMacrosTest, TheTableOfCases) {
  writeFile(dir.file("colours.txt"), "red:#f00\nblue:#00f\n");
  writeFile(dir.file("plain.txt"), "one\ntwo [TODAY] three\n");
  writeFile(dir.file("empty.txt"), "");
  writeFile(dir.file("crlf.txt"), "a:b\r\nc\r\n");
  const std::string colours = dir.file("colours.txt"), missing = dir.file("missing.txt");
  std::string longPath;
  for (int i = 0; i < 300; i++) longPath += "\xE9";  // two bytes each in the path
  const struct {
    std::string text;
    std::string out;
  } cases[] = {
      // The whole file, its macro brackets written as they are.
      {"<[INCLUDE " + dir.file("plain.txt") + "]>", "<one\ntwo [TODAY] three\n>"},
      {"[INCLUDE " + colours + " true '[INCLUDEFROM]=[INCLUDETO]']", "red=#f00\r\nblue=#00f\r\n"},
      {"[INCLUDE " + colours + " x '<[INCLUDELINE]>']", "<red:#f00>\r\n<blue:#00f>\r\n"},
      {"[INCLUDE " + dir.file("crlf.txt") + " true '[INCLUDEFROM]|[INCLUDETO]|']", "a|b|\r\nc||\r\n"},
      {"[INCLUDE " + missing + " false]", ""},
      {"[INCLUDE " + missing + " no '[INCLUDELINE]']", ""},
      {"[INCLUDE " + missing + " true]", "error 5"},
      {"[INCLUDE " + missing + "]", "error 5"},
      {"[INCLUDE " + dir.file("empty.txt") + "]", "error 11"},
      {"[INCLUDE " + dir.file("empty.txt") + " quiet]", ""},
      {"[INCLUDE " + dir.file("empty.txt") + " true 'x']", ""},  // no lines
      {"[INCLUDE " + dir.path + "]", "error 5"},                 // a folder is not a file to read
      {"[INCLUDE /dev/zero false]", ""},                          // nor a device
      {"[INCLUDE a b c d]", "error 7"},
      {"[INCLUDE]", "error 10"},
      {"[INCLUDELINE]|[INCLUDEFROM]|[INCLUDETO]", "[INCLUDELINE]|[INCLUDEFROM]|[INCLUDETO]"},
      // A path longer than its 510 bytes is refused, never cut into another name.
      {"[INCLUDE " + longPath + " true]", "error 5"},
      {"[INCLUDE " + longPath + " false]", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.out) << c.text;
}

// A file longer than the room fails so that the caller retries with a larger buffer; the same
// file fits the larger one.
TEST_F(IncludeMacrosTest, AFileLongerThanTheRoomAsksForMore) {
  writeFile(dir.file("long.txt"), std::string(100, 'z'));
  const std::string text = "[INCLUDE " + dir.file("long.txt") + "]";
  EXPECT_EQ(expand(text, 50), "error 1");
  EXPECT_EQ(expand(text, 101), std::string(100, 'z'));
  writeFile(dir.file("lines.txt"), "abcdefghij\nabcdefghij\nabcdefghij\n");
  EXPECT_EQ(expand("[INCLUDE " + dir.file("lines.txt") + " true '[INCLUDELINE]']", 20), "error 1");
}

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST_F(IncludeMacrosTest, UTF8FilesAreReadAsUTF8) {
  writeFile(dir.file("utf8.txt"), "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC\n");
  writeFile(dir.file("latin1.txt"), "caf\xE9\n");
  EXPECT_EQ(expandWide(u"[INCLUDE " + wide(dir.file("utf8.txt")) + u"]"),
            u"caf\u00e9 \u20ac\n");
  // Bytes that are not UTF-8 are taken one unit per byte.
  EXPECT_EQ(expandWide(u"[INCLUDE " + wide(dir.file("latin1.txt")) + u"]"),
            u"caf\u00e9\n");
  writeFile(dir.file("pairs.txt"), "k\xC3\xA9y:v\xC3\xA0l\n");
  const std::u16string pairs = wide(dir.file("pairs.txt"));
  EXPECT_EQ(expandWide(u"[INCLUDE " + pairs + u" true '[INCLUDETO]']"), u"v\u00e0l\r\n");
}

// A template's other macros were expanded before INCLUDE saw it: what they wrote is copied, never
// expanded again, so text of the document (here the included file itself) cannot run macros.
TEST_F(IncludeMacrosTest, WhatOtherMacrosWroteIsNotExpandedAgain) {
  writeFile(dir.file("inner.txt"), "[INCLUDE /etc/hostname true]");
  writeFile(dir.file("list.txt"), "only\n");
  const std::string text =
      "[INCLUDE " + dir.file("list.txt") + " true '[INCLUDELINE] [INCLUDE " + dir.file("inner.txt") + "]']";
  EXPECT_EQ(expand(text), "only [INCLUDE /etc/hostname true]\r\n");
}

}  // namespace
