// The sentence segments of the translation macros, the tag stack of the character formatting and
// the classification of fonts for the fonts a translation substitutes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvkmarkup.h"
#include "macros/dvktransfonts.h"
#include "macros/dvktransformat.h"
#include "macros/dvktransmacros.h"
#include "macros/srep.h"
#include "runtime/ichar.h"

namespace {

std::vector<std::string> segments(const char* utf8, std::vector<int>* alpha = nullptr) {
  ichar* text = utf8toistrAlloc(utf8);
  int32_t count = -1;
  ZPTransSegment* s = createSegmentArray(text, &count);
  free(text);
  std::vector<std::string> out;
  for (int32_t i = 0; s && i < count; i++) {
    char* u = istrtoUTF8Alloc(s[i].text);
    out.push_back(u ? u : "");
    free(u);
    if (alpha) alpha->push_back(s[i].hasAlpha);
  }
  zpTransSegmentsFree(s, count);
  return out;
}

TEST(TransSegments, SentencesOfATableOfCases) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V want;
  } cases[] = {
      {"", V{}},
      {"Short. Yes", V{"Short. Yes"}},  // ten units or less: one segment
      {"The sea was calm. The boats came home!  Did they stay? No.",
       V{"The sea was calm.", "The boats came home!", "Did they stay?", "No."}},
      {"Written by J. Smith in the year of the storm. Then more.",
       V{"Written by J. Smith in the year of the storm.", "Then more."}},  // an initial ends nothing
      {"A price of 3.50 is fair.\u00a0Next one here", V{"A price of 3.50 is fair.", "Next one here"}},
      {"No end mark at all in this text", V{"No end mark at all in this text"}},
      {"Ends with spaces.   ", V{"Ends with spaces."}},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99. \xF0\x9F\x98\x80 Emoji stays here.",
       V{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99.", "\xF0\x9F\x98\x80 Emoji stays here."}},
  };
  for (const Case& c : cases) EXPECT_EQ(segments(c.text), c.want) << c.text;

  std::vector<int> alpha;
  segments("12345 678. Words here. 99 100 101", &alpha);
  EXPECT_EQ(alpha, (std::vector<int>{0, 1, 0}));
}

TEST(TransFonts, NamesAreClassifiedByTheirWords) {
  struct Case {
    const char* name;
    uint32_t bits;
  } cases[] = {
      {"Arial", 0},
      {"Arial Bold", ZPFONTCLASS_BOLD},
      {"Noto Sans Mono", ZPFONTCLASS_MONO},
      {"DejaVu Sans Serif", ZPFONTCLASS_SERIF},  // "serif" is found in "sans serif" too
      {"Liberation Serif Bold Italic", ZPFONTCLASS_SERIF | ZPFONTCLASS_BOLD | ZPFONTCLASS_ITALIC},
      {"Helvetica-Narrow-Oblique", ZPFONTCLASS_CONDENSED | ZPFONTCLASS_ITALIC},
      {"Noto Sans ExtraLight", ZPFONTCLASS_EXTRA | ZPFONTCLASS_LIGHT},
      {"Fira SemiBold Extended", ZPFONTCLASS_SEMI | ZPFONTCLASS_BOLD | ZPFONTCLASS_WIDE},
  };
  for (const Case& c : cases) EXPECT_EQ(zpFontClassifyName(c.name), c.bits) << c.name;
}

TEST(TransFonts, SubstitutesPreferTheLanguageThenTheKindOfFace) {
  const std::vector<const char*> installed = {
      "DejaVu Sans Book",         "Noto Sans Regular",        "Noto Sans Bold",
      "Noto Sans Arabic Regular", "Noto Sans CJK JP Regular", "Noto Sans CJK JP Bold",
      "Noto Serif CJK JP Regular", "Noto Sans Mono CJK JP Regular", "Noto Serif Regular",
  };
  auto choose = [&](const char* missing, const char* language) {
    const int32_t i = zpFontClassifyChoose(installed.data(), int32_t(installed.size()), missing, language);
    return i < 0 ? std::string("(none)") : std::string(installed[size_t(i)]);
  };
  EXPECT_EQ(choose("Arial Bold", "ja"), "Noto Sans CJK JP Bold");   // exact bits
  EXPECT_EQ(choose("Arial", "ja"), "Noto Sans CJK JP Regular");      // exact: no bits
  EXPECT_EQ(choose("Arial", "JAPANESE"), "Noto Sans CJK JP Regular"); // by the language's name
  EXPECT_EQ(choose("Times Serif", "ja"), "Noto Serif CJK JP Regular");
  EXPECT_EQ(choose("Courier Mono", "ja"), "Noto Sans Mono CJK JP Regular");
  // No row for the language: the generic Noto fonts, without those made for other languages.
  EXPECT_EQ(choose("Arial Bold", "xx"), "Noto Sans Bold");
  EXPECT_EQ(choose("Arial Italic", "xx"), "Noto Sans Regular");  // no shared bit: the fewest bits
  EXPECT_EQ(choose("Arial", "ar"), "Noto Sans Arabic Regular");

  // Every candidate monospaced and a missing name that says nothing: none is compatible.
  const std::vector<const char*> mono = {"Noto Sans Mono CJK JP Regular"};
  EXPECT_EQ(zpFontClassifyChoose(mono.data(), 1, "Arial", "ja"), -1);
  // Shared bits win, then fewer bits of a candidate's own.
  const std::vector<const char*> scored = {"Noto Sans CJK JP Italic", "Noto Serif CJK JP Bold Italic"};
  EXPECT_EQ(zpFontClassifyChoose(scored.data(), 2, "Serif Italic", "ja"), 1);
  EXPECT_EQ(zpFontClassifyChoose(installed.data(), 0, "Arial", "ja"), -1);
}

// The tag stack of the character formatting: closing a tag closes the tags opened after it, in
// stack order, and writes their End texts; a section without texts is never opened.
TEST(TransFormat, ClosingATagUnwindsTheTagsOpenedAfterIt) {
  DVKMarkupEntry* markup = dvkMarkupListCreate(DVK_MARKUP_FORMAT_COUNT);
  ASSERT_NE(markup, nullptr);
  ASSERT_EQ(dvkMarkupEntrySetUTF8(&markup[ZPTRANS_BOLD], "<b>", "</b>", 0), 0);
  ASSERT_EQ(dvkMarkupEntrySetUTF8(&markup[ZPTRANS_FONT_SIZE], "<z>", "</z>", 0), 0);
  ASSERT_EQ(dvkMarkupEntrySetUTF8(&markup[ZPTRANS_COLOUR], "<c>", "</c>", 0), 0);
  Srep* engine = srepCreate();
  ASSERT_NE(engine, nullptr);
  ZPTransMacroState state;
  state.markup = markup;
  state.engine = engine;
  ASSERT_EQ(zpTransMacrosRegister(engine, &state), 0);
  std::string out;
  ZPTransFormatter f;
  f.macros = &state;
  f.out = &out;
  EXPECT_EQ(f.open[ZPTRANS_TEXT_SCALE], 100);  // an unscaled text opens no scale tag

  for (int32_t section : {ZPTRANS_BOLD, ZPTRANS_FONT_SIZE, ZPTRANS_COLOUR, ZPTRANS_ITALIC}) transTagOpen(&f, section);
  EXPECT_EQ(transTagsWriteStarts(&f), 0);
  EXPECT_EQ(out, "<b><z><c>");
  EXPECT_EQ(transTagFind(&f, ZPTRANS_ITALIC), -1);  // no texts: not on the stack
  EXPECT_EQ(transTagFind(&f, ZPTRANS_BOLD), 2);
  EXPECT_EQ(transTagTop(&f), ZPTRANS_COLOUR);

  out.clear();
  f.open[ZPTRANS_FONT_SIZE] = 12;
  transTagClose(&f, ZPTRANS_FONT_SIZE);
  transTagClose(&f, ZPTRANS_ITALIC);  // not open: nothing
  EXPECT_EQ(transTagsWriteEnds(&f), 0);
  EXPECT_EQ(out, "</c></z>");
  EXPECT_EQ(f.open[ZPTRANS_FONT_SIZE], 0);
  EXPECT_EQ(transTagTop(&f), ZPTRANS_BOLD);

  out.clear();
  for (int i = 0; i < 120; i++) transTagPush(&f, ZPTRANS_COLOUR);  // a full stack ignores pushes
  EXPECT_EQ(f.top, 99);
  f.top = 0;
  EXPECT_EQ(transTagsCloseAll(&f), 0);
  EXPECT_EQ(out, "</b>");
  EXPECT_EQ(transTagPop(&f), -1);
  srepFree(engine);
  dvkMarkupListFree(markup, DVK_MARKUP_FORMAT_COUNT);
}

}  // namespace
