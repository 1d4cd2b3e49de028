// The font, colour, HTML and style-switch macros expanded through the run context's engine, over
// hand-made font statistics and an output style with formatting open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkstyle.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "testutil.h"

namespace {

struct Case {
  const char* text;
  const char* want;
};

// The expected texts come from the four font entries, two colours and three sizes set up here, so
// a change to one of them moves results in several tests. The run context only points at the
// document and the style; the fixture allocates and frees both.
class FontMacrosTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  DVKStyle* style = nullptr;
  DVKFontStat fonts[4] = {};
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    // Zeroed memory leaves unset fields null or 0. Page index 0 is what lets the SECTION, MARKUP
    // and FOOTID macros find themselves on a page; a test sets it to -1 to take the page away.
    doc = static_cast<DVKDoc*>(calloc(1, sizeof(DVKDoc)));
    doc->pageCount = 1;
    doc->currentPage = 0;
    DVKDocStats* stats = statsGet(doc);
    ASSERT_NE(stats, nullptr);
    // Body text in a serif face, a large condensed sans, a fixed-pitch face and one of no known
    // class; the entries are the test's, the statistics only point at them.
    const struct { const char* name; float size; int32_t cls; } entries[] = {
        {"TimesNewRoman,Bold", 10, DVK_FONT_CLASS_SERIF},
        {"ArialCondensed", 18, DVK_FONT_CLASS_SANS},
        {"CourierNew", 15, DVK_FONT_CLASS_MONO},
        {"Mystery", 12, 7}};
    // Entry i and family name i must get the same number, because the tests select a font by one
    // index and expect [FONTNAME index] to give it back. The assertion on the returned position
    // stops the setup if the two ever drift apart.
    for (int i = 0; i < 4; i++) {
      snprintf(fonts[i].name, sizeof fonts[i].name, "%s", entries[i].name);
      fonts[i].size = entries[i].size;
      stats->fonts[i] = &fonts[i];
      const int32_t at = statsAddFontName(doc, entries[i].name, 0);
      ASSERT_EQ(at, i);
      stats->names[at].fontClass = entries[i].cls;
    }
    stats->fontCount = 4;
    stats->bodySize = 10;
    stats->largestSize = 18;
    stats->smallestSize = 8;
    // Entry 0 is the body font, so the FONTBASE macros keep answering with Times and 10 points
    // while the current font is another one.
    stats->bodyEntry = 0;
    // The order gives the positions: 0x112233 becomes 0 and 0xff8000 becomes 1, the answer
    // [COLORINDEX] is checked against.
    statsAddColour(doc, 0x112233);
    statsAddColour(doc, 0xff8000);
    runwaySetDoc(runway, doc);
    style = dvkStyleCreate();
    ASSERT_NE(style, nullptr);
    style->currentFontIndex = 0;
    style->currentColour = 0xff8000;
    runwaySetStyle(runway, style);
  }
  // The context lets go of the style and the document before they are freed, so it never holds a
  // dangling pointer. The statistics are released through the document and therefore go before it.
  void TearDown() override {
    runwaySetStyle(runway, nullptr);
    runwaySetDoc(runway, nullptr);
    dvkStyleFree(style);
    statsFree(doc);
    free(doc);
    runwayFree(runway);
  }
  // Returns the expanded text, or "error N" when the expansion gives null, so one table can hold
  // results and failures. The error is cleared first so that N belongs to this expansion and not
  // to an earlier case.
  std::string expand(const char* text, int64_t maxUnits = 4096) {
    ichar* wide = istrFromC(text);
    int64_t length = 0;
    dvkErrorClear();
    ichar* out = srepExpandAlloc(runwayGetSrep(runway), wide, nullptr, maxUnits, &length);
    free(wide);
    if (!out) return "error " + std::to_string(dvkErrorGetCode());
    char* narrow = istrtocAlloc(out);
    std::string result = narrow;
    free(narrow);
    free(out);
    return result;
  }
  // The index is written through the fixture's own pointer, which stays valid after a test has
  // detached the style from the context. An index of -1 stands for no current font.
  void check(int32_t fontIndex, const std::vector<Case>& cases) {
    style->currentFontIndex = fontIndex;
    for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.want) << c.text << " with font " << fontIndex;
  }
};

TEST_F(FontMacrosTest, SizesInEachNotation) {
  // Font 0 has the body size, 10 points: RTF counts half points, giving 20, and the percentage is
  // 10 / 10 = 100. A number is a factor, so 0.5 gives 5.00, with two decimals.
  check(0, {
      {"[FONTSIZE]", "10"},
      {"[FONTSIZE rtf]", "20"},
      {"[FONTSIZE %]", "100"},
      {"[FONTSIZE 0.5]", "5.00"},
      {"[FONTSIZE 1.25]", "12.50"},
      {"[FONTSIZE xyz]", "error 12"},
      {"[FONTSIZE adjust xyz]", "10.00"},
      {"[FONTSIZE adjust]", "10.00"},
      {"[FONTSIZE rtf adjust]", "20"},
      {"[FONTSIZE a b c]", "error 7"},
      {"[FONTSIZE html]", "3"},  // the body size: the middle of seven HTML sizes
      {"[FONTBASESIZE rtf]", "20"},
  });
  // The percentage and the plain RTF size use the real 18 points: 18 / 10 = 180 % and 36 half
  // points. With adjust, 12.6 x 2 = 25.2 is written as 25.
  check(1, {
      {"[FONTSIZE adjust rtf]", "25"},  // a condensed 18-point face counts as 12.6 points
      {"[FONTSIZE rtf adjust]", "25"},
      {"[FONTSIZE rtf]", "36"},
      {"[FONTSIZE %]", "180"},
      {"[FONTBASESIZE]", "10"},
      {"[FONTBASESIZE adjust rtf]", "20"},
      {"[FONTSIZE adjust]", "12.60"},
      {"[FONTSIZE html]", "7"},  // the largest size
  });
  check(2, {{"[FONTSIZE %]", "150"}, {"[FONTSIZE adjust rtf]", "30"}, {"[FONTSIZE html]", "6"}});  // not condensed
  // Without a current font its size fails, but the body size is still known from the statistics.
  check(-1, {{"[FONTSIZE]", "error 25"}, {"[FONTSIZE rtf]", "error 25"}, {"[FONTBASESIZE]", "10"}});
  style->currentFontIndex = 0;
  // The result is two units long, yet a room of 20 is refused: the macro asks for a minimum room,
  // not for the length of its text.
  EXPECT_EQ(expand("[FONTSIZE]", 21), "10");
  EXPECT_EQ(expand("[FONTSIZE]", 20), "error 1");
}

TEST_F(FontMacrosTest, FamiliesAndNames) {
  // The plain family drops the style words, while FONTNAME keeps the whole name. The class of the
  // family, not its name, decides the RTF and HTML keywords.
  check(0, {
      {"[FONTFAMILY]", "Times"},
      {"[FONTFAMILY rtf]", "roman"},
      {"[FONTFAMILY html]", "serif"},
      {"[FONTFAMILY css]", "error 12"},
      {"[FONTFAMILY rtf html]", "error 12"},
      {"[HTMLFONTFAMILY]", "serif"},
      {"[FONTNAME]", "TimesNewRoman,Bold"},
      {"[FULLFONTNAME]", "TimesNewRoman,Bold"},  // no font program: the entry's name
      {"[FONTNAME index]", "0"},
      {"[FONTNAME size]", "error 24"},
      {"[FONTNAME index x]", "error 7"},
  });
  check(1, {
      {"[FONTFAMILY]", "Arial"},
      {"[FONTFAMILY rtf]", "swiss"},
      {"[FONTFAMILY html]", "sans-serif"},
      {"[FONTBASEFAMILY]", "Times"},
      {"[FONTBASEFAMILY rtf]", "roman"},
      {"[FONTBASENAME]", "TimesNewRoman,Bold"},
      {"[FONTBASENAME index]", "0"},
      {"[FULLFONTNAME index]", "1"},
  });
  check(2, {{"[FONTFAMILY rtf]", "modern"}, {"[FONTFAMILY html]", "monospace"}, {"[HTMLFONTFAMILY]", "monospace"}});
  // A family of no known class: FONTFAMILY html says serif where HTMLFONTFAMILY says sans-serif.
  check(3, {{"[FONTFAMILY rtf]", "nil"}, {"[FONTFAMILY html]", "serif"}, {"[HTMLFONTFAMILY]", "sans-serif"}});
  // With no font the plain names are empty, while the keyword forms fall back to a sans face and
  // the index is written as -1.
  check(-1, {{"[FONTFAMILY]|[FONTNAME]", "|"}, {"[FONTFAMILY rtf]", "swiss"}, {"[HTMLFONTFAMILY]", "sans-serif"},
             {"[FONTNAME index]", "-1"}});
  runwaySetStyle(runway, nullptr);
  EXPECT_EQ(expand("[FONTFAMILY]|"), "|");
  // Losing the style alone gave an empty family; losing the document as well makes every macro in
  // this list fail.
  runwaySetDoc(runway, nullptr);
  for (const char* text : {"[FONTSIZE]", "[FONTFAMILY html]", "[FONTNAME]", "[HTMLFONTFAMILY]", "[COLOR]"})
    EXPECT_EQ(expand(text), "error 25") << text;
}

TEST_F(FontMacrosTest, ColoursAndTheirPositions) {
  // In ff8000 green is 0x80 = 128, and 128 / 255 rounds to 50 %. Yellow and magenta are
  // complements of blue and green: 255 - 0 = 255, and 127 / 255 again rounds to 50 %. The argument
  // of COLORINDEX is added to the position, so 1 + 10 = 11.
  check(0, {
      {"[COLOR]", "ff8000"},
      {"[COLOUR hex]", "ff8000"},
      {"[COLOR red]", "ff"},
      {"[COLOR red dec]", "255"},
      {"[COLOR dec grn]", "128"},
      {"[COLOR grn %]", "50"},
      {"[COLOR blu hex]", "0"},
      {"[COLOR yellow dec]", "255"},
      {"[COLOR magenta %]", "50"},
      {"[COLOR black dec]", "0"},
      {"[COLOR red blu]", "error 12"},
      {"[COLOR %]", "error 12"},
      {"[COLOR pink]", "error 24"},
      {"[COLOR red dec hex %]", "error 7"},
      {"[COLORINDEX]", "1"},
      {"[COLOURINDEX 10]", "11"},
      {"[COLORINDEX 1 2]", "error 7"},
  });
  // This colour was never added to the statistics, so its position is -1, and an argument of 1
  // brings it to 0. Plain [COLOR] pads to six digits where hex does not.
  style->currentColour = 0x000080;
  check(0, {{"[COLOR]", "000080"}, {"[COLOR hex]", "80"}, {"[COLORINDEX]", "-1"}, {"[COLORINDEX 1]", "0"}});
  runwaySetStyle(runway, nullptr);
  check(0, {{"[COLORINDEX]|", "|"}, {"[COLORINDEX 5]", "5"}, {"[COLOR]", "error 3"}});
}

TEST_F(FontMacrosTest, SectionMarkupAndFootnoteSwitches) {
  style->currentColour = 0;  // nothing open
  check(0, {{"[SECTION off]", ""}, {"[MARKUP off]", ""}, {"[FOOTID]", "0"}});
  EXPECT_EQ(style->sectionOutput, 0);
  EXPECT_EQ(style->markupMode, 0);
  check(0, {{"[SECTION on x]", ""}, {"[MARKUP on]", ""}, {"[SECTION maybe]", "error 24"}, {"[MARKUP no]", "error 24"},
            {"[SECTION]", "error 10"}});
  // The refused words came after both switches were turned on, so these values also show that a
  // failing macro leaves the state alone.
  EXPECT_EQ(style->sectionOutput, 1);
  EXPECT_EQ(style->markupMode, 1);
  // Open bold markup is closed first (its end text goes to the output), so nothing is left open.
  style->openBits = 0x1;
  EXPECT_EQ(expand("[MARKUP off]"), "");
  EXPECT_EQ(style->markupMode, 0);
  EXPECT_EQ(style->openBits, 0u);
  style->markupMode = 1;
  // The two fields get different numbers so that the answer shows which one is written.
  style->currentFootnote = 3;
  style->excludedFootnote = 7;
  EXPECT_EQ(expand("[FOOTID]"), "7");
  doc->currentPage = -1;
  check(0, {{"[SECTION on]", "error 25"}, {"[MARKUP on]", "error 25"}, {"[FOOTID]", "error 25"}});
  // The page is restored before the style is taken away, otherwise error 25 would hide the error 3
  // expected next.
  doc->currentPage = 0;
  runwaySetStyle(runway, nullptr);
  check(0, {{"[SECTION on]", "error 3"}, {"[MARKUP on]", "error 3"}, {"[FOOTID]|", "|"}});
}

TEST_F(FontMacrosTest, HttpSafeEscapesForHtmlAndCutsAtTheRoom) {
  // An ampersand that already starts a reference, named or numeric, is kept; a bare one becomes
  // &amp;.
  check(0, {
      {"[HTTP_SAFE 'a<b>&amp;c\"d&e']", "a&lt;b&gt;&amp;c&quot;d&amp;e"},
      {"[HTTP_SAFE 'http://x.org/?a=1&#38;b=2']", "http://x.org/?a=1&#38;b=2"},
      {"[HTTP_SAFE \"it's\"]", "it&#39;s"},
      {"[HTTP_SAFE a b]", "error 12"},
      {"[HTTP_SAFE]", "error 12"},
  });
  EXPECT_EQ(expand("[HTTP_SAFE abcdefghijkl]", 8), "abcdefgh");
  // The six letters leave two units, too few for the four of &lt;, so the reference is dropped
  // whole.
  EXPECT_EQ(expand("[HTTP_SAFE abcdef<]", 8), "abcdef");  // never half a reference
}

}  // namespace
