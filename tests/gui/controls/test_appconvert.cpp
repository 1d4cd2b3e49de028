// The application's conversions: UTF-8 and back, code pages with their terminator, and the
// existence test of files and folders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/controls/appconvert.h"
#include "tool_testutil.h"

TEST(AppConvert, Utf8RoundTripsEveryPlane) {
  const std::u16string text = u"Gr\u00fc\u00dfe \U0001F600 42";
  const std::string utf8 = Utf16ToUtf8String(text);
  EXPECT_EQ(utf8, "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80 42");
  EXPECT_EQ(Utf8ToUtf16String(utf8), text);
  EXPECT_TRUE(Utf16ToUtf8String(u"").empty());
  EXPECT_TRUE(Utf8ToUtf16String("").empty());
}

TEST(AppConvert, CodePagesConvertTheWholeTextOrNothing) {
  char out[16];
  // "é" in 1252 is one byte; the terminator is written and counted.
  EXPECT_EQ(WideToMultiByte(1252, u"ab\u00e9", out, sizeof out), 4);
  EXPECT_EQ(std::string(out), "ab\xe9");
  ichar back[16];
  EXPECT_EQ(MultiByteToWide(1252, "ab\xe9", back, 16), 4);
  EXPECT_EQ(std::u16string(back), u"ab\u00e9");
  // A character the code page has no form for, a buffer too small, an unknown code page: 0.
  EXPECT_EQ(WideToMultiByte(1252, u"\u4e2d", out, sizeof out), 0);
  EXPECT_EQ(WideToMultiByte(1252, u"abcdef", out, 3), 0);
  EXPECT_EQ(WideToMultiByte(4242, u"a", out, sizeof out), 0);
  EXPECT_EQ(WideToMultiByte(65001, u"\u00e9", out, sizeof out), 3);
}

TEST(AppConvert, FilesAndFoldersExist) {
  TempDir dir;
  const std::string file = dir.file("a.txt");
  writeFile(file, "x");
  EXPECT_TRUE(CheckFileExists(wxString::FromUTF8(file)));
  EXPECT_TRUE(CheckFileExists(wxString::FromUTF8(dir.path)));
  EXPECT_FALSE(CheckFileExists(wxString::FromUTF8(dir.file("none"))));
  EXPECT_FALSE(CheckFileExists(wxString()));
}
