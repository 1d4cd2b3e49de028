/*
 * Checks the macros that write RTF tables, choose a text by paragraph alignment and switch the
 * case of the output. The table tests fill the document's statistics and compare the whole RTF
 * text. The alignment test builds paragraphs in a galley of known width, and the case test reads
 * the effect from the output map, because the macro itself writes nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/dvkstats.h"
#include "export/dvkcasemacro.h"
#include "export/dvkexportmacros.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "macros/dvkrtfmacros.h"
#include "macros_testutil.h"

namespace {

class RtfMacrosTest : public PageMacroTest {
 protected:
  // Writes the entry straight into the statistics, so name and class arrive exactly as given. The
  // position in the array becomes the font number N of \fN.
  void family(const char* name, int32_t fontClass) {
    DVKDocStats* stats = statsGet(pp->doc);
    const int32_t i = stats->nameCount++;
    snprintf(stats->names[i].name, sizeof stats->names[i].name, "%s", name);
    stats->names[i].fontClass = fontClass;
  }
};

TEST_F(RtfMacrosTest, FontAndColourTables) {
  EXPECT_EQ(expand("[RTFFONTTABLE]"), "{\\fonttbl\n}\n");
  // The lone semicolon is RTF's automatic colour, entry 0, so the document's own colours count
  // from 1.
  EXPECT_EQ(expand("[RTFCOLORTABLE]"), "{\\colortbl;}\n");
  family("Arial", DVK_FONT_CLASS_SANS);
  family("TimesNewRoman", DVK_FONT_CLASS_SERIF);
  statsAddColour(pp->doc, 0x000000);
  // White is expected in the table as 230, 230, 230, while the other two colours keep their
  // values, such as 0x1e90ff = 30, 144, 255.
  statsAddColour(pp->doc, 0xffffff);
  statsAddColour(pp->doc, 0x1e90ff);
  const struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"[RTFFONTTABLE]", "{\\fonttbl\n{\\f0\\fswiss\\fcharset0 Arial;}\n{\\f1\\froman\\fcharset0 Times New Roman;}\n}\n"},
      {"[RTFFONTTABLE 238]", "{\\fonttbl\n{\\f0\\fswiss\\fcharset238 Arial;}\n{\\f1\\froman\\fcharset238 Times New Roman;}\n}\n"},
      {"[RTFFONTTABLE 161.7]", "{\\fonttbl\n{\\f0\\fswiss\\fcharset161 Arial;}\n{\\f1\\froman\\fcharset161 Times New Roman;}\n}\n"},
      {"[RTFFONTTABLE x]", "error 12"},
      {"[RTFFONTTABLE 1 2]", "error 7"},
      {"[RTFCOLORTABLE]", "{\\colortbl;\\red0\\green0\\blue0;\\red230\\green230\\blue230;\\red30\\green144\\blue255;}\n"},
      {"[RTFCOLORTABLE x]", "error 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.out) << c.text;
  // The opening line takes 10 units and Arial's entry 30 more, so the rooms of 11 and 40 run out
  // at different places. For the colours, the opening and black fill exactly 30.
  EXPECT_EQ(expand("[RTFFONTTABLE]", 11), "error 1");
  EXPECT_EQ(expand("[RTFFONTTABLE]", 40), "error 1");
  EXPECT_EQ(expand("[RTFCOLORTABLE]", 30), "error 1");
  noDocument();
  EXPECT_EQ(expand("[RTFFONTTABLE]"), "error 25");
  EXPECT_EQ(expand("[RTFCOLORTABLE]"), "error 25");
}

// A family name cannot close the table or start a control word: RTF's own characters are
// escaped, other characters written as Unicode escapes.
TEST_F(RtfMacrosTest, FamilyNamesAreEscaped) {
  family("Evil}{\\par", 0);
  // These bytes are valid UTF-8 and become one Unicode escape, followed by a space before the
  // capital S. The single byte E9 of the next name is not valid UTF-8 and is written as a hex
  // escape.
  family("Caf\xC3\xA9Sans", DVK_FONT_CLASS_MONO);
  family("Latin\xE9", 0);
  // The style after the comma is cut off, but a hyphen stays part of the name.
  family("Bold-Face,Italic", 0);
  EXPECT_EQ(expand("[RTFFONTTABLE]"),
            "{\\fonttbl\n{\\f0\\fnil\\fcharset0 Evil\\}\\{\\\\par;}\n{\\f1\\fmodern\\fcharset0 Caf\\u233? Sans;}\n"
            "{\\f2\\fnil\\fcharset0 Latin\\'e9;}\n{\\f3\\fnil\\fcharset0 Bold-Face;}\n}\n");
}

TEST_F(RtfMacrosTest, AlignChoosesByTheParagraph) {
  EXPECT_EQ(expand("<[ALIGN a b c d]>"), "<>");  // no paragraph being written
  // Lines (left, right) of a paragraph in a galley from 72 to 472.
  auto paragraph = [&](std::vector<std::pair<float, float>> spans) {
    std::vector<std::vector<int64_t>> words;
    float bottom = 700;
    for (auto [left, right] : spans) words.push_back(pp->words({{u"word", left, right}}, bottom -= 12));
    std::vector<DVKLine*> lines;
    for (auto& w : words) lines.push_back(pp->line(w));
    DVKGalley* galley = pp->galley({pp->para(lines)});
    galley->hdr.box = ZPRect{720, 72, 500, 472};
    pp->page->currentParagraph = lines[0];
  };
  const char* all = "<[ALIGN left centre right justify]>";
  // The position of an argument gives its meaning: left, centre, right, justify. A paragraph whose
  // position was not supplied writes nothing.
  paragraph({{172, 372}, {222, 322}});
  // The free space is equal on both sides of each line, 100 and 100, then 150 and 150.
  EXPECT_EQ(expand(all), "<centre>");
  EXPECT_EQ(expand("<[ALIGN left]>"), "<>");  // no argument for centred
  paragraph({{72, 472}, {72, 472}, {72, 200}});
  // The first two lines reach both edges; the short last line does not count against justified
  // text.
  EXPECT_EQ(expand(all), "<justify>");
  EXPECT_EQ(expand("<[ALIGN left centre right]>"), "<>");
  paragraph({{72, 472}, {72, 400}, {72, 300}});  // ragged right
  EXPECT_EQ(expand(all), "<left>");
  EXPECT_EQ(expand("<[ALIGN left]>"), "<left>");
  EXPECT_EQ(expand("[ALIGN]"), "error 10");
  EXPECT_EQ(expand("[ALIGN longer-than-room]", 5), "error 1");
  noPage();
  EXPECT_EQ(expand("<[ALIGN a]>"), "<>");
}

TEST_F(RtfMacrosTest, ChCaseSwitchesTheStylesOutputMap) {
  ASSERT_EQ(exportRegisterMacros(runway), 0);
  EXPECT_EQ(expand("[CHCASE upper]"), "error 3");
  // A lacking style and a lacking output map share code 3, so the messages tell the two cases
  // apart.
  EXPECT_STREQ(dvkErrorGetMessage(), "No active style for CHCASE");
  DVKStyle* style = dvkStyleCreate();
  ASSERT_NE(style, nullptr);
  runwaySetStyle(runway, style);
  EXPECT_EQ(expand("[CHCASE upper]"), "error 3");
  EXPECT_STREQ(dvkErrorGetMessage(), "No active output map for CHCASE");
  DVKOutputMap* map = dvkOutputMapCreate();
  dvkStyleSetOutputMap(style, map);
  auto mapped = [&](const char16_t* text) {
    ichar out[64];
    const int64_t n = dvkOutputMapApply(map, out, out + 64, text);
    return n < 0 ? std::u16string(u"error") : std::u16string(out, static_cast<size_t>(n));
  };
  const struct {
    const char* text;
    const char* out;
    const char16_t* maps;
  } cases[] = {
      {"<[CHCASE upper]>", "<>", u"HELLO WORLD"}, {"[CHCASE lower]", "", u"hello world"},
      {"[CHCASE title]", "", u"Hello World"},     {"[CHCASE off]", "", u"hEllo world"},
      {"[CHCASE Upper]", "error 24", u"hEllo world"}, {"[CHCASE]", "error 7", u"hEllo world"},
      {"[CHCASE upper lower]", "error 7", u"hEllo world"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expand(c.text), c.out) << c.text;
    // The reset clears what the map carries from text already mapped but keeps the chosen mode.
    // The refused cases come after off and must still map the text unchanged, which shows that an
    // error does not alter the mode.
    dvkOutputMapResetCase(map);
    EXPECT_EQ(mapped(u"hEllo world"), c.maps) << c.text;
  }
  // The context drops the style before the map and the style are freed.
  runwaySetStyle(runway, nullptr);
  dvkOutputMapFree(map);
  dvkStyleFree(style);
}

}  // namespace
