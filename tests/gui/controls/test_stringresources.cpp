// The UI texts in the engine's string forms: error texts, the thread's own buffers, bounded caller
// buffers, and the export's character-set numbers with the English and a translated table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/controls/stringresources.h"
#include "platform/gui/strings.h"
#include "tool_testutil.h"

TEST(StringResources, ErrorTextsOfEveryKindOfCode) {
  const std::pair<int, const char*> cases[] = {
      {31, "Operation cancelled"}, {1, "Out of memory"},          {36, "Macro parsing"},
      {0, ""},                     {37, "Undefined error: 37"},   {-1, "Undefined error: -1"},
  };
  char utf8[64];
  ichar wide[64];
  for (const auto& [code, text] : cases) {
    EXPECT_STREQ(GetErrorTextUtf8(utf8, sizeof utf8, code), text) << code;
    const std::string expected = text;
    EXPECT_EQ(std::u16string(GetErrorTextWide(wide, 64, code)), std::u16string(expected.begin(), expected.end())) << code;
  }
}

TEST(StringResources, BuffersAreTheThreadsOrBoundedOnes) {
  // Without a buffer the thread's buffer is filled, and the next call overwrites it.
  const char* first = LoadStringUtf8(2118);
  EXPECT_STREQ(first, "Operation cancelled");
  const char* second = LoadStringUtf8(2119);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "System error");
  EXPECT_STREQ(LoadStringUtf8Shifted(0), "Subject:");
  EXPECT_STREQ(LoadStringUtf8Shifted(37), "Image extraction failed: %d, %s.\n%s");
  EXPECT_EQ(std::u16string(LoadStringIstr(2118)), u"Operation cancelled");
  EXPECT_STREQ(LoadStringUtf8(4000000000u), "");

  ichar notice[200];
  EXPECT_EQ(std::u16string(LoadCopyProtectedText(notice, 200)).rfind(u"This document is copy-protected.", 0), 0u);
  // A text longer than the buffer is cut and terminated.
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_STREQ(LoadStringUtf8(small, sizeof small, 2118), "Operati");
  ichar tiny[4];
  EXPECT_EQ(std::u16string(LoadStringIstr(tiny, 4, 2118)), u"Ope");
  EXPECT_STREQ(LoadStringUtf8(nullptr, 0, 2118), "");
}

TEST(StringResources, TranslatedTextsStayWholeCharacters) {
  TempDir dir;
  SetStringFolder(wxString::FromUTF8(dir.path));
  // "Operace zrušena" with a character outside Latin-1, an emoji, and a changed encoding count.
  writeFile(dir.file("ui-csy.txt"), "2118\tOperace zru\xc5\xa1" "ena \xc4\x8c\n2119\t\xf0\x9f\x98\x80!\n2322\t40\n2165\tx\n");
  ASSERT_TRUE(SetStringLanguage("csy"));
  char utf8[64];
  EXPECT_STREQ(GetErrorTextUtf8(utf8, sizeof utf8, 31), "Operace zru\xc5\xa1" "ena \xc4\x8c");
  char cut[13];  // room for "Operace zru" and half of the next character: the half is left out
  EXPECT_STREQ(LoadStringUtf8(cut, sizeof cut, 2118), "Operace zru");
  ichar pair[3];
  EXPECT_EQ(std::u16string(LoadStringIstr(pair, 3, 2119)), u"\U0001F600");
  ichar half[2];
  EXPECT_EQ(std::u16string(LoadStringIstr(half, 2, 2119)), u"");
  EXPECT_EQ(GetLastOutputEncoding(), 39);
  EXPECT_EQ(GetDefaultOutputEncoding(), -1);  // no digits
  SetStringLanguage("eng");
  SetStringFolder(wxString());
  EXPECT_EQ(GetDefaultOutputEncoding(), -1);
  EXPECT_EQ(GetLastOutputEncoding(), 37);
}
