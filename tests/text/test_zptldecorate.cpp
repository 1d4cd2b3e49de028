// Decoration records of characters: their values, their written form and how it reads back, the
// recognition of ruled lines under and through text on pages made elsewhere, and the temporary
// lines drawn from the records when the page is written again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zppath.h"
#include "content/zptextvisual.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "raster_testutil.h"
#include "runtime/dvkbuffer.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"
#include "text/zptldecorate_lines.h"
#include "text/zptline.h"

namespace {

// ---- Records -------------------------------------------------------------------------------------

TEST(TextDecoration, DefaultLinesFollowTheFontSize) {
  ZPTextDecoration d;
  zpTDInit(&d);
  int isAuto = 0;
  EXPECT_NEAR(zpTDGetWidth(&d, 0, 20, &isAuto), 0.986, 1e-4);
  EXPECT_EQ(isAuto, 1);
  EXPECT_NEAR(zpTDGetOffset(&d, 0, 20, &isAuto), -1.514, 1e-4);
  EXPECT_NEAR(zpTDGetOffset(&d, 1, 20, nullptr), 6.667, 1e-3);
  // Fixed values hold once their automatic flag is off.
  zpTDSetOffset(&d, 1, 4);
  zpTDSetOffsetAuto(&d, 1, 0);
  EXPECT_EQ(zpTDGetOffset(&d, 1, 20, &isAuto), 4);
  EXPECT_EQ(isAuto, 0);
  // A slot out of range, or no record, reads as off and black; setters leave it alone.
  for (int slot : {-1, 2}) {
    zpTDSetOn(&d, slot, 1);
    EXPECT_EQ(zpTDIsOn(&d, slot), 0);
    EXPECT_EQ(zpTDGetWidth(&d, slot, 20, nullptr), 0);
  }
  ZPColour c;
  zpTDGetColour(nullptr, 0, &c);
  EXPECT_EQ(c.kind, ZP_CS_DEVICE_GRAY);
  EXPECT_EQ(c.components[0], 0);
}

TEST(TextDecoration, EqualityIgnoresLineTextUidAndExtensions) {
  ZPTextDecoration a, b;
  zpTDInit(&a);
  zpTDInit(&b);
  zpTDSetOn(&a, 1, 1);
  zpTDSetOn(&b, 1, 1);
  zpTDSetLineText(&a, u"no");
  snprintf(b.slot[1].uid, sizeof b.slot[1].uid, "abcdefghi");
  b.slot[1].extAfter = 5;
  EXPECT_TRUE(zpTDEqual(&a, &b));
  // Fixed widths within 0.0005 are one width; further apart they differ.
  struct Case {
    float other;
    bool equal;
  } cases[] = {{1.0f, true}, {1.0004f, true}, {1.001f, false}};
  for (const Case& c : cases) {
    zpTDSetWidthAuto(&a, 1, 0);
    zpTDSetWidthAuto(&b, 1, 0);
    zpTDSetWidth(&a, 1, 1.0f);
    zpTDSetWidth(&b, 1, c.other);
    EXPECT_EQ(zpTDEqual(&a, &b), c.equal) << c.other;
  }
  // Records whose slots are all off draw nothing alike, whatever else they hold; no record is
  // equal only to no record.
  zpTDClearOn(&a);
  zpTDClearOn(&b);
  zpTDSetOffsetAuto(&b, 0, 0);
  EXPECT_TRUE(zpTDEqual(&a, &b));
  EXPECT_FALSE(zpTDEqual(&a, nullptr));
  EXPECT_TRUE(zpTDEqual(nullptr, nullptr));
  // Setters clear the mixed bit of their own aspect only.
  a.slot[0].mixed = 0xff;
  zpTDSetWidth(&a, 0, 2);
  zpTDSetColourAuto(&a, 0, 1);
  EXPECT_EQ(a.slot[0].mixed, 0xff & ~(ZPTD_MIXED_WIDTH | ZPTD_MIXED_COLOUR_AUTO));
  EXPECT_FALSE(zpTDIsUniform(&a, 0, ZPTD_MIXED_ON));
  EXPECT_TRUE(zpTDIsUniform(&a, 0, ZPTD_MIXED_WIDTH));
}

TEST(TextDecoration, LineTextKeepsAtMost39UnitsAndScaleTakesTheMatrix) {
  ZPTextDecoration d;
  zpTDInit(&d);
  std::u16string longText(60, u'x');
  zpTDSetLineText(&d, longText.c_str());
  EXPECT_EQ(std::u16string(d.slot[1].lineText), std::u16string(39, u'x'));
  zpTDSetLineText(&d, nullptr);
  EXPECT_EQ(d.slot[1].lineText[0], 0);

  d.slot[0].widthAuto = 0;
  d.slot[0].width = 1;
  d.slot[0].offset = -2;  // automatic: unchanged
  d.slot[0].extBefore = 3;
  const ZPMatrix m{2, 0, 0, -3, 7, 7};  // sy is taken as its size
  zpTDScale(&d, &m);
  EXPECT_FLOAT_EQ(d.slot[0].width, 3);
  EXPECT_FLOAT_EQ(d.slot[0].offset, -2);
  EXPECT_FLOAT_EQ(d.slot[0].extBefore, 6);
}

// ---- Pages -----------------------------------------------------------------------------------------

const char* kHelvetica =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
    " /ExtGState << /G0 << /ca 0 /CA 0 >> >> >>";

class DecorationPageTest : public ContentFileTest {
 protected:
  std::vector<ZPVisual*> chars;
  ZPTLine* line = nullptr;

  void TearDown() override {
    if (page) zpPageRemoveTempDecorations(page);
    if (line) zpTLClearGalleyLines(line);
    ContentFileTest::TearDown();
  }

  // Loads the content and puts its characters, one visual each, into one line.
  void load(const std::string& content) {
    forget();
    ZPVisual* first = loadContent(content, "0 0 200 150", kHelvetica);
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    ASSERT_NE(first, nullptr);
    ASSERT_NO_FATAL_FAILURE(adopt());
  }

  // The same for the first page of a PDF file.
  void open(const std::string& file) {
    forget();
    close();
    doc = zpDocOpen(file.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    ASSERT_NE(zpPageGetVisList(page, &status), nullptr);
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    ASSERT_NO_FATAL_FAILURE(adopt());
  }

  void forget() {
    chars.clear();
    if (page) zpPageRemoveTempDecorations(page);
    if (line) zpTLClearGalleyLines(line);
    line = nullptr;
  }

  void adopt() {
    std::vector<ZPVisual*> runs;
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
      if (zpVisualAsText(v)) runs.push_back(v);
    for (ZPVisual* v : runs) ASSERT_GE(zpPageSplitTextVisual(page, v, nullptr), 0) << dvkErrorGetMessage();
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
      if (zpVisualAsText(v)) chars.push_back(v);
    line = zpTLCreate(page);
    ASSERT_NE(line, nullptr);
    for (ZPVisual* c : chars) ASSERT_EQ(zpTLPutCharPtr(line, line->count, c), 0);
  }

  int paths() {
    int n = 0;
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) n += v->type == ZPVISUAL_PATH;
    return n;
  }

  // Which characters have the slot on, as a string of 0 and 1.
  std::string onMap(int slot) {
    std::string s;
    for (ZPVisual* c : chars) s += zpTDIsOn(zpTextGetDecoration(c), slot) ? '1' : '0';
    return s;
  }
};

// "Hello world" at 12 points from x 50 on the baseline y 100: Helvetica puts "Hello" from 50 to
// 77.34 and "world" from 80.68 to 109.35.
const std::string kText = "BT /F1 12 Tf 50 100 Td (Hello world) Tj ET\n";

// Ruled lines under, through and behind the text are taken over by the characters they cover and
// leave the page; a rule that starts too far before its word, or lies elsewhere, stays a rule.
TEST_F(DecorationPageTest, RuledLinesBecomeTheDecorationOfTheTextTheyCover) {
  uint8_t detect = zpSetDetectUnderlines(1);
  // Two words apart without a space between them: "Hello" from 50 and "world" from 90 to 118.67.
  const std::string apart = "BT /F1 12 Tf 50 100 Td (Hello) Tj ET BT /F1 12 Tf 90 100 Td (world) Tj ET\n";
  struct Case {
    const char* name;
    std::string content;
    const char* under;
    const char* strike;
    int pathsLeft;
  } cases[] = {
      {"filled rule under the first word", "48.5 97.5 29.5 0.6 re f\n" + kText, "11111000000", "00000000000", 0},
      {"stroked rule under both words", "0.8 w 50 98 m 110 98 l S\n" + kText, "11111111111", "00000000000", 0},
      {"rule through the second word", kText + "1 w 80.7 104 m 109.4 104 l S\n", "00000000000", "00000011111", 0},
      {"rule 3 before a word", "87 97.5 32 0.6 re f\n" + apart, "0000011111", "0000000000", 0},
      {"rule 6 before a word", "84 97.5 35 0.6 re f\n" + apart, "0000000000", "0000000000", 1},
      {"rule far below the text", "50 80 60 0.6 re f\n" + kText, "00000000000", "00000000000", 1},
      {"box behind the first word (second pass)", "1 1 0 rg 49 96 29 14 re f\n" + kText, "11111000000",
       "00000000000", 0},
      {"curved stroke under the text", "50 98 m 70 90 90 106 110 98 c S\n" + kText, "00000000000", "00000000000",
       1},
      {"rule beside text turned a quarter", "102.2 20 0.6 27.3 re f\nBT /F1 12 Tf 0 1 -1 0 100 20 Tm (Hello) Tj ET\n",
       "11111", "00000", 0},
      {"invisible rule", "/G0 gs 50 98 60 0.6 re f\n" + kText, "00000000000", "00000000000", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(load(c.content));
    ASSERT_EQ(zpTLDetectDecorations(line), 0) << dvkErrorGetMessage();
    EXPECT_EQ(onMap(0), c.under);
    EXPECT_EQ(onMap(1), c.strike);
    EXPECT_EQ(paths(), c.pathsLeft);
  }
  zpSetDetectUnderlines(detect);
}

TEST_F(DecorationPageTest, ATakenRuleKeepsItsGeometryAndColour) {
  uint8_t detect = zpSetDetectUnderlines(1);
  ASSERT_NO_FATAL_FAILURE(load("q 1 0 0 rg 48.5 97 31.5 0.6 re f Q\n" + kText));
  ASSERT_EQ(zpTLDetectDecorations(line), 0) << dvkErrorGetMessage();
  const ZPTextDecoration* d = zpTextGetDecoration(chars[0]);
  ASSERT_NE(d, nullptr);
  const ZPTDSlot& s = d->slot[0];
  EXPECT_NEAR(s.width, 0.6, 1e-3);
  EXPECT_NEAR(s.offset, -2.7, 1e-3);
  EXPECT_EQ(s.offsetAuto, 0) << "12 x -0.0757 is -0.91";
  EXPECT_EQ(s.widthAuto, 1) << "12 x 0.0493 is within 0.1 of 0.6";
  EXPECT_NEAR(s.extBefore, 1.5, 1e-3);
  EXPECT_EQ(s.colourAuto, 0) << "red under black text";
  EXPECT_EQ(s.colour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(s.trailBlank, 1) << "the rule ran under the space after the word";
  EXPECT_EQ(onMap(0), "11111100000");
  zpSetDetectUnderlines(detect);
}

// Stored points: each DvkTDD point sets both slots of the characters up to the next one (a slot
// it does not name turns off), a DvkTDA point gives its path's colour to the slots of its uid, and
// all the points and that path leave the page.
TEST_F(DecorationPageTest, StoredPointsAreAppliedAndRemoved) {
  uint8_t detect = zpSetDetectUnderlines(0);
  ASSERT_NO_FATAL_FAILURE(load(
      "/DvkTDD << /TDUnder << /w 2 /o -3 >> >> DP BT /F1 12 Tf 50 100 Td (ab) Tj ET\n"
      "/DvkTDD << /TDStrike << /uid /abcdefghi /l (x\\(y) >> >> DP BT /F1 12 Tf 50 80 Td (c) Tj ET\n"
      "/DvkTDA << /uid /abcdefghi >> DP 0 0 1 RG 50 84 m 60 84 l S\n"));
  ASSERT_EQ(zpTLDetectDecorations(line), 0) << dvkErrorGetMessage();
  EXPECT_EQ(onMap(0), "110");
  EXPECT_EQ(onMap(1), "001");
  const ZPTextDecoration* ab = zpTextGetDecoration(chars[1]);
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(ab->slot[0].width, 2);
  EXPECT_EQ(ab->slot[0].offset, -3);
  EXPECT_EQ(ab->slot[0].widthAuto, 0);
  const ZPTDSlot& strike = zpTextGetDecoration(chars[2])->slot[1];
  EXPECT_EQ(std::u16string(strike.lineText), u"x(y");
  EXPECT_EQ(strike.colourAuto, 0);
  EXPECT_EQ(strike.colour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(strike.colour.components[2], 1);
  EXPECT_EQ(paths(), 0);
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) EXPECT_NE(v->type, ZPVISUAL_DP);

  // Values of the wrong kind are left out; a uid that is no plain name is kept only as far as it
  // fits and never written back as a name.
  ASSERT_NO_FATAL_FAILURE(load("/DvkTDD << /TDUnder 5 /TDStrike << /o (x) /w /N /uid /a#28b#20cdefghijklmnop /l 7 >> >>"
                               " DP BT /F1 12 Tf 50 100 Td (a) Tj ET\n"));
  ASSERT_EQ(zpPageReadDecorationMarks(page), 0) << dvkErrorGetMessage();
  const ZPTextDecoration* d = zpTextGetDecoration(chars[0]);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->slot[0].on, 0);
  EXPECT_EQ(d->slot[1].on, 1);
  EXPECT_EQ(d->slot[1].offsetAuto, 1);
  EXPECT_EQ(d->slot[1].widthAuto, 1);
  EXPECT_EQ(d->slot[1].lineText[0], 0);
  EXPECT_STREQ(d->slot[1].uid, "a(b cdefg");
  char* written = zpTDToStr(chars[0], 1);
  ASSERT_NE(written, nullptr);
  EXPECT_STREQ(written, "");
  free(written);
  zpSetDetectUnderlines(detect);
}

// The written form of a slot: fixed values, the uid of a fixed colour and the line text. A line
// text holding characters that end or break a PDF string is escaped: the written point is a valid
// content stream that reads back to the same text.
TEST_F(DecorationPageTest, TheWrittenFormIsValidContentAndReadsBack) {
  const std::u16string texts[] = {u"a(b", u"c)d\\", u"))((\\", u"\u00e9t\u00e9 \u4e2d"};
  for (const std::u16string& text : texts) {
    ASSERT_NO_FATAL_FAILURE(load(kText));
    ZPVisual* c = chars[0];
    ASSERT_EQ(zpTextSetDecoration(page, c, 1, 1), 0);
    ZPTextDecoration* d = zpTextGetDecoration(c);
    EXPECT_EQ(zpTDIsOn(d, 0), 0) << "turning the strike-through on leaves the underline off";
    zpTDSetLineText(d, text.c_str());
    zpTDSetWidthAuto(d, 1, 0);
    zpTDSetWidth(d, 1, 1.5f);
    zpTDSetColourAuto(d, 1, 0);
    char* entries = zpTDToStr(c, 1);
    ASSERT_NE(entries, nullptr);
    const std::string written = entries;
    free(entries);
    EXPECT_NE(written.find("/w 1.5 "), std::string::npos) << written;
    EXPECT_NE(written.find("/uid /"), std::string::npos) << written;
    EXPECT_EQ(written.find("/o "), std::string::npos) << written;

    const std::string content = "/DvkTDD << /TDStrike << " + written + " >> >> DP\n" + kText;
    const std::string file = dir.file("mark.pdf");
    writeFile(file, onePagePdf(content, "0 0 200 150", kHelvetica));
    ToolRun check = run("qpdf --check " + q(file));
    EXPECT_EQ(check.status, 0) << written << "\n" << check.out;
    ASSERT_NO_FATAL_FAILURE(load(content));
    ASSERT_EQ(zpPageReadDecorationMarks(page), 0) << dvkErrorGetMessage();
    const ZPTextDecoration* back = zpTextGetDecoration(chars[0]);
    ASSERT_NE(back, nullptr) << written;
    EXPECT_EQ(std::u16string(back->slot[1].lineText), text);
    EXPECT_EQ(back->slot[1].width, 1.5f);
  }
}

// Whether every dark pixel of a has a dark pixel of b within one pixel.
bool darkWithinOnePixel(const Raster& a, const Raster& b) {
  if (!a.width || a.width != b.width || a.height != b.height || a.channels != b.channels) return false;
  auto dark = [](const Raster& r, int x, int y) {
    if (x < 0 || y < 0 || x >= r.width || y >= r.height) return false;
    size_t at = (size_t(y) * r.width + x) * r.channels;
    int sum = 0;
    for (int c = 0; c < r.channels; c++) sum += uint8_t(r.samples[at + c]);
    return sum < 128 * r.channels;
  };
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      if (!dark(a, x, y)) continue;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; dy++)
        for (int dx = -1; dx <= 1 && !found; dx++) found = dark(b, x + dx, y + dy);
      if (!found) return false;
    }
  return true;
}

// Underlined and struck-through text taken over on reading is drawn again when the page is
// written: the written page looks as the original within a pixel, and without the temporary lines
// it would not.
TEST_F(DecorationPageTest, RecognisedLinesAreRedrawnWhenThePageIsWritten) {
  uint8_t detect = zpSetDetectUnderlines(1);
  ASSERT_NO_FATAL_FAILURE(load("0.8 w 50 97.5 m 77.3 97.5 l S\n" + kText + "1 w 80.7 104 m 109.4 104 l S\n"));
  const std::string original = contentFile();
  const Raster was = renderPdftoppm(dir, original, 1, "was");
  ASSERT_GT(was.width, 0);
  ASSERT_EQ(zpTLDetectDecorations(line), 0) << dvkErrorGetMessage();
  ASSERT_EQ(paths(), 0);
  ASSERT_EQ(onMap(0), "11111000000");
  ASSERT_EQ(onMap(1), "00000011111");

  // The writer draws the lines itself, also when they were made before it ran, and only once.
  struct Case {
    const char* name;
    bool lines;
  } cases[] = {{"lines made before the save", true}, {"lines made by the save", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = zpVisualListCountAll(page->head->next);
    if (c.lines) {
      ASSERT_EQ(zpPageAddTempDecorations(page, page->head->next, nullptr), 0) << dvkErrorGetMessage();
      EXPECT_EQ(paths(), 2);
    }
    const std::string out = dir.file(std::string(c.lines ? "with" : "without") + ".pdf");
    zpPageSetEdited(page);
    ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    zpPageRemoveTempDecorations(page);
    EXPECT_EQ(zpVisualListCountAll(page->head->next), before) << "the temporary lines are gone again";
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    const Raster now = renderPdftoppm(dir, out, 1, c.lines ? "with" : "without");
    const bool same = darkWithinOnePixel(was, now) && darkWithinOnePixel(now, was);
    EXPECT_TRUE(same);
  }
  // The saved file opened again: its lines are taken over by the same characters.
  ASSERT_NO_FATAL_FAILURE(open(dir.file("without.pdf")));
  ASSERT_EQ(zpTLDetectDecorations(line), 0) << dvkErrorGetMessage();
  EXPECT_EQ(onMap(0), "11111000000");
  EXPECT_EQ(onMap(1), "00000011111");
  EXPECT_EQ(paths(), 0);
  zpSetDetectUnderlines(detect);
}

// With the editor's layout data on, the written page marks where decorations begin and end and which
// paths are their lines: opened again, the characters take their decorations back from the marks,
// the lines leave the page, and the next save draws them once more, where they were.
TEST_F(DecorationPageTest, MarksCarryTheDecorationsThroughASaveAndReopen) {
  uint8_t detect = zpSetDetectUnderlines(1);
  uint8_t pallex = zpSetAddPallexInfo(1);
  ASSERT_NO_FATAL_FAILURE(load("0.8 w 50 97.5 m 77.3 97.5 l S\n" + kText + "1 w 80.7 104 m 109.4 104 l S\n"));
  const Raster was = renderPdftoppm(dir, contentFile(), 1, "was");
  ASSERT_EQ(zpTLDetectDecorations(line), 0) << dvkErrorGetMessage();
  ASSERT_EQ(onMap(0), "11111000000");
  ASSERT_EQ(onMap(1), "00000011111");
  // A line text only the marks keep: ruled lines read again could not give it back.
  for (size_t i = 6; i < chars.size(); i++) zpTDSetLineText(zpTextGetDecoration(chars[i]), u"ok");
  std::string previous = dir.file("first.pdf");
  zpPageSetEdited(page);
  ASSERT_EQ(zpSerialise(previous.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  const std::string content = run("qpdf --qdf --object-streams=disable " + q(previous) + " -").out;
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = content.find(what); at != std::string::npos; at = content.find(what, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("/DvkTDD << /TDUnder"), 1) << content;
  EXPECT_EQ(count("/DvkTDD << /TDStrike"), 1) << content;
  EXPECT_EQ(count("/DvkTDD << >> DP"), 1) << "the space between the words ends the underline\n" << content;
  EXPECT_EQ(count("/DvkTDA << /uid /"), 2) << content;
  for (const char* name : {"second.pdf", "third.pdf"}) {
    SCOPED_TRACE(name);
    ToolRun check = run("qpdf --check " + q(previous));
    EXPECT_EQ(check.status, 0) << check.out;
    const Raster now = renderPdftoppm(dir, previous, 1, name);
    EXPECT_TRUE(darkWithinOnePixel(was, now) && darkWithinOnePixel(now, was));
    ASSERT_NO_FATAL_FAILURE(open(previous));
    ASSERT_EQ(zpTLDetectDecorations(line), 0) << dvkErrorGetMessage();
    EXPECT_EQ(onMap(0), "11111000000");
    EXPECT_EQ(onMap(1), "00000011111");
    EXPECT_EQ(std::u16string(zpTextGetDecoration(chars[8])->slot[1].lineText), u"ok");
    EXPECT_EQ(paths(), 0);
    previous = dir.file(name);
    zpPageSetEdited(page);
    ASSERT_EQ(zpSerialise(previous.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  }
  zpSetAddPallexInfo(pallex);
  zpSetDetectUnderlines(detect);
}

// A run breaks where the baseline moves and draws nothing once a character is clipped away;
// characters without a record draw nothing.
TEST_F(DecorationPageTest, TemporaryLinesFollowTheRuns) {
  ASSERT_NO_FATAL_FAILURE(load("BT /F1 12 Tf 50 100 Td (ab) Tj 0 -20 Td (cd) Tj (e) Tj ET\n"));
  EXPECT_EQ(zpPageAddTempDecorations(page, page->head->next, nullptr), 0);
  EXPECT_EQ(paths(), 0);
  zpPageRemoveTempDecorations(page);
  for (ZPVisual* c : chars) ASSERT_EQ(zpTextSetDecoration(page, c, 0, 1), 0);
  ASSERT_EQ(zpPageAddTempDecorations(page, page->head->next, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(paths(), 2) << "one line per baseline";
  EXPECT_EQ(zpPageAddTempDecorations(page, page->head->next, nullptr), 0);
  EXPECT_EQ(paths(), 2) << "a page has its lines once";
  zpPageRemoveTempDecorations(page);
  EXPECT_EQ(paths(), 0);
  zpTextSetClipped(nullptr, chars[1], 1);
  ASSERT_EQ(zpPageAddTempDecorations(page, page->head->next, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(paths(), 0) << "the clipped character stops the run and all after it";
  zpPageRemoveTempDecorations(page);
  zpTextSetClipped(nullptr, chars[1], 0);

  // The underline is drawn beneath its text, the strike-through over it. A line too thin for text
  // shows none of its line text.
  ASSERT_NO_FATAL_FAILURE(load("BT /F1 12 Tf 50 100 Td (ab) Tj ET\n"));
  for (int slot : {0, 1})
    for (ZPVisual* c : chars) ASSERT_EQ(zpTextSetDecoration(page, c, slot, 1), 0);
  ASSERT_EQ(zpPageAddTempDecorations(page, page->head->next, nullptr), 0) << dvkErrorGetMessage();
  std::string order;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_PATH || v->type == ZPVISUAL_TEXT) order += v->type == ZPVISUAL_PATH ? 'P' : 'T';
  EXPECT_EQ(order, "PTTP");
  zpPageRemoveTempDecorations(page);
  zpTDSetLineText(zpTextGetDecoration(chars[0]), u"ok");
  EXPECT_EQ(zpPageAddTempDecorations(page, page->head->next, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(paths(), 2);
  EXPECT_EQ(zpVisualListCountAll(page->head->next), 4) << "two lines, no label";
  zpPageRemoveTempDecorations(page);
  EXPECT_EQ(paths(), 0);
}

// The text along a strike-through line: in a band wide enough it is repeated, a space between
// copies, while one more copy fits, centred on the line, white on a dark line. Saved, it is text
// of the page that a reader finds, whatever characters it holds.
TEST_F(DecorationPageTest, AStrikeThroughLineShowsItsTextAlongIt) {
  // "Hello world": a line from 50 to 109.35, 12 wide with its 0.5 margins.
  struct Case {
    const char* name;
    std::u16string text;
  } cases[] = {{"two letters", u"ab"}, {"a text that ends a PDF string", u"a(b)\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(load(kText));
    for (ZPVisual* v : chars) {
      ASSERT_EQ(zpTextSetDecoration(page, v, 1, 1), 0);
      ZPTextDecoration* d = zpTextGetDecoration(v);
      zpTDSetLineText(d, c.text.c_str());
      zpTDSetWidthAuto(d, 1, 0);
      zpTDSetWidth(d, 1, 12);
      zpTDSetColourAuto(d, 1, 0);
      ZPColour dark;
      zpColourSetRGB(&dark, 0, 0, 0.3f);
      zpTDSetColour(d, 1, &dark);
    }
    ASSERT_EQ(zpPageAddTempDecorations(page, page->head->next, nullptr), 0) << dvkErrorGetMessage();
    ZPText* label = nullptr;
    ZPVisual* path = nullptr;
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) {
      if (v->type == ZPVISUAL_PATH) path = v;
      if (zpVisualAsText(v) && std::find(chars.begin(), chars.end(), v) == chars.end()) label = zpVisualAsText(v);
    }
    ASSERT_NE(label, nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->next, &label->header) << "the label follows its line";
    std::u16string shown;
    for (uint64_t i = 0; label->chars && i < label->chars->count; i++) shown += char16_t(label->chars->chars[i].unicode);
    // Copies separated by spaces, as many as fit in the band's length.
    std::u16string expected = c.text;
    while (expected.size() + 1 + c.text.size() <= shown.size()) expected += u" " + c.text;
    EXPECT_EQ(shown, expected);
    EXPECT_GE(shown.size(), 2 * c.text.size() + 1) << "the band holds more than one copy";
    const ZPRect box = zpVisualGetBBox(&label->header);
    EXPECT_GE(box.left, 50 - 0.01);
    EXPECT_LE(box.right, 109.4);
    EXPECT_NEAR((box.left + box.right) / 2, (50 + 109.35) / 2, 0.5) << "centred along the line";
    EXPECT_EQ(label->fillColour.kind, ZP_CS_DEVICE_GRAY);
    EXPECT_EQ(label->fillColour.components[0], 1) << "white on a dark line";

    const std::string out = dir.file("label.pdf");
    zpPageSetEdited(page);
    ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    zpPageRemoveTempDecorations(page);
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    ToolRun text = run("pdftotext " + q(out) + " -");
    std::string utf8;
    for (char16_t u : c.text) utf8 += char(u);
    EXPECT_NE(text.out.find(utf8), std::string::npos) << text.out;
  }
}

}  // namespace

// Characters on one baseline are underlined by one segment from the first one's start to the last
// one's end, also where kerned pairs overlap: a polyline of each character's segment, stepping back
// at every overlap, shows lighter than the rule the page drew.
TEST_F(DecorationPageTest, AnUnderlineOnOneBaselineIsOneSegment) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"touching characters", "BT /F1 12 Tf 50 100 Td (Hello world) Tj ET\n"},
      {"kerned pairs overlap", "BT /F1 12 Tf 50 100 Td [(A) 80 (V) 80 (A) 120 (W)] TJ ET\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(load(c.content));
    for (ZPVisual* ch : chars) ASSERT_EQ(zpTextSetDecoration(page, ch, 0, 1), 0);
    ASSERT_EQ(zpPageAddTempDecorations(page, page->head->next, nullptr), 0) << dvkErrorGetMessage();
    ASSERT_EQ(paths(), 1);
    ZPVisual* path = nullptr;
    for (ZPVisual* v = page->head->next; v && !path; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_PATH) path = v;
    ZPPoint p0{}, p1{};
    ASSERT_EQ(zpPathGetLineEnds(path, &p0, &p1), 1) << "drawn as more than one segment";
    const ZPText* first = zpVisualAsText(chars.front());
    const ZPText* last = zpVisualAsText(chars.back());
    EXPECT_NEAR(p0.x, zpCharGetStart(&first->chars->chars[0]).x, 1e-3);
    EXPECT_NEAR(p1.x, zpCharGetEnd(&last->chars->chars[last->chars->count - 1]).x, 1e-3);
    EXPECT_FLOAT_EQ(p0.y, p1.y);
    zpPageRemoveTempDecorations(page);
  }
}
