// Font names: tidying with and without the PS/MT markers, families, style words.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "fonts/zpfont.h"
#include "fonts/zpfontname.h"
#include "pdf_testutil.h"
#include "runtime/ichar.h"

namespace {

class FontNames : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
};

TEST_F(FontNames, TidyingGivesNameAndFamily) {
  struct Case {
    const char* name;
    // Affects the tidied name only. "Arial-BoldMT" gives "ArialBold" with 1 and "ArialBoldMT" with
    // 0, and the family is "Arial" both times.
    int stripPsMt;
    const char* tidied;
    // The family ends where a style word begins, and Roman counts as one. That is why
    // "TimesNewRoman" has the family "TimesNew" but keeps its full tidied name.
    const char* family;
  } cases[] = {
      {"ABCDEF+ArialMT", 1, "Arial", "Arial"},
      {"Arial-BoldMT", 1, "ArialBold", "Arial"},
      {"Arial-BoldMT", 0, "ArialBoldMT", "Arial"},
      {"Calibri,Bold", 1, "CalibriBold", "Calibri"},
      {"TimesNewRoman", 1, "TimesNewRoman", "TimesNew"},
      {"TimesNewRomanPS-BoldItalicMT", 1, "TimesNewRomanBoldItalic", "TimesNew"},
      {"Helvetica-Oblique", 1, "HelveticaOblique", "Helvetica"},
      {"Arial-BoldItalicMT", 1, "ArialBoldItalic", "Arial"},
      {"ABCDEF+-,-", 1, "-,-", "-,-"},  // nothing left: the name without its prefix
      {"Foo*2", 1, "Foo", "Foo"},
      {"MSMincho+1234", 1, "MSMincho", "MSMincho"},
      {"SimSun-IdentityH", 1, "SimSun", "SimSun"},
      {"BoldArialMT", 1, "BoldArial", "Arial"},  // family later in the name: trailing MT cut
  };
  for (const Case& c : cases) {
    char out[ZPFONTNAME_SIZE];
    char family[ZPFONTNAME_SIZE];
    zpFontNameTidy(nullptr, out, c.name, family, c.stripPsMt);
    EXPECT_STREQ(out, c.tidied) << c.name;
    EXPECT_STREQ(family, c.family) << c.name;
  }
}

TEST_F(FontNames, GivenFamilyAndCachedFamily) {
  char out[ZPFONTNAME_SIZE];
  char family[ZPFONTNAME_SIZE];
  // A family passed in is used as it stands instead of being worked out from the name. The hyphen
  // and the PSMT marker still go from the tidied name.
  zpFontNameTidyX(nullptr, out, "Garamond-SemiboldPSMT", family, 1, "Garamond");
  EXPECT_STREQ(out, "GaramondSemibold");
  EXPECT_STREQ(family, "Garamond");
  // The braces zero the font, so its family cache starts empty and the first split has to fill it.
  ZPFont font{};
  char buffer[64];
  EXPECT_EQ(zpFontNameSplitStyle(&font, buffer, sizeof buffer, "Verdana-Bold"), 0);
  EXPECT_STREQ(buffer, "Verdana");
  EXPECT_STREQ(zpFontGetCachedFamily(&font), "Verdana");
  // The cache answers from then on.
  zpFontNameSplitStyle(&font, buffer, sizeof buffer, "Other-Bold");
  // The cache belongs to the font and not to the name, so a second name on the same font still
  // gives the first family.
  EXPECT_STREQ(buffer, "Verdana");
  // Buffers are never overrun.
  char tiny[4];
  // Without a font there is no cache, so the family comes from this name. Four bytes hold three
  // characters and the terminator: "Lon".
  zpFontNameSplitStyle(nullptr, tiny, sizeof tiny, "LongFamilyName-Bold");
  EXPECT_STREQ(tiny, "Lon");
}

TEST_F(FontNames, LongNamesStayInTheirBuffers) {
  // The name has no tag, separator or style word to shorten it, so the buffer size alone sets the
  // length of the results.
  std::string name(2000, 'A');
  char out[ZPFONTNAME_SIZE];
  char family[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, out, name.c_str(), family, 1);
  EXPECT_EQ(strlen(out), ZPFONTNAME_SIZE - 1u);
  EXPECT_EQ(strlen(family), ZPFONTNAME_SIZE - 1u);
  ZPFont font{};
  zpFontNameSplitStyle(&font, out, sizeof out, name.c_str());
  // The cached copy has a size of its own, ZPFONT_FAMILY_SIZE, and is cut to fit it separately
  // from the caller's buffer.
  EXPECT_EQ(strlen(font.familyName), ZPFONT_FAMILY_SIZE - 1u);
}

TEST_F(FontNames, StyleWordsAreRemovedAsWords) {
  struct Case {
    const char* name;
    const char* after;
  } cases[] = {
      {"Arial Black", "Arial "},
      {"Blackadder", "Blackadder"},  // not a word of its own
      {"FooBold", "Foo"},            // Bold and Italic count inside a name
      {"Foo-BlackMT", "Foo-MT"},     // followed by MT
  };
  // The words are arrays and not string literals because the list holds pointers to non-const
  // characters.
  ichar black[] = u"Black";
  ichar bold[] = u"Bold";
  // A null pointer ends the list, as no count is passed.
  ichar* list[] = {black, bold, nullptr};
  for (const Case& c : cases) {
    ichar* name16 = utf8toistrAlloc(c.name);
    ASSERT_NE(name16, nullptr);
    // Edits the 16-bit string in place, so each case works on its own converted copy, which is
    // freed at the end of the round.
    zpFontNameStripStyleWords(name16, list);
    char* back = istrtoUTF8Alloc(name16);
    EXPECT_STREQ(back, c.after) << c.name;
    free(back);
    free(name16);
  }
}

TEST_F(FontNames, SubFamilyOfADisplayName) {
  struct Case {
    const char* display;
    const char* family;
    const char* style;
  } cases[] = {
      {"Arial Bold Italic", "Arial", "BoldItalic"},
      {"ABCDEF+Arial", "Arial", "Regular"},
      {"Verdana", "Arial", "Regular"},
      {"Arial", "", "Regular"},
  };
  for (const Case& c : cases) {
    // Returns an allocated string that the caller frees. The style words are joined without a
    // space, and a name with nothing after the family, or without the family in it, gives
    // "Regular".
    char* style = zpFontComputeFamilyName(c.display, c.family);
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(style, c.style) << c.display;
    free(style);
  }
}

TEST_F(FontNames, IdentityHIsDropped) {
  // A writable array, because the name is shortened in place.
  char name[] = "KozMinPro-IDENTITYH-Regular";
  zpFontNameDropIdentityH(name);
  // Only the word is removed, whatever its case. The hyphens on both sides remain, hence two in a
  // row.
  EXPECT_STREQ(name, "KozMinPro--Regular");
}

// Without a list, each query has a fixed answer: null, 0, -1 for an index, or a constant string.
// Callers can show the string without checking for null first.
TEST_F(FontNames, FontListQueriesWithoutADocumentOrList) {
  EXPECT_EQ(zpDocFontListGet(nullptr), nullptr);
  EXPECT_EQ(zpDocFontListCount(nullptr), 0);
  EXPECT_STREQ(zpFontListGetTypeStr(nullptr, 0), "Error occured");
  EXPECT_STREQ(zpFontListGetFontName(nullptr, 0), "Error occured");
  EXPECT_STREQ(zpFontListGetDisplayName(nullptr, 3), "");
  EXPECT_EQ(zpFontListGetFamilyName(nullptr, 0), nullptr);
  EXPECT_EQ(zpFontListGetGlyphCount(nullptr, 0), 0);
  EXPECT_EQ(zpFontListFindFont(nullptr, 0, nullptr), -1);
  EXPECT_STREQ(zpStrOrEmpty(nullptr), "");
}

}  // namespace
