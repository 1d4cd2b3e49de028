// The text operators: a content stream with fonts in its resources becomes text visuals whose glyph
// positions are checked against values computed by hand.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "content/content_testutil.h"
#include "content/text/zptextops.h"
#include "content/zpcontentstate.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "fonts/zpfont.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "text/zptext.h"

namespace {

// A simple font of a few widths: codes first..last, every width 0 but the ones given.
std::string widthsFont(const std::string& subtype, int first, int last, const std::vector<std::pair<int, int>>& widths,
                       const std::string& extra = "") {
  std::string array;
  for (int code = first; code <= last; code++) {
    int w = 0;
    for (auto [c, width] : widths)
      if (c == code) w = width;
    array += std::to_string(w) + " ";
  }
  return "<< /Type /Font /Subtype /" + subtype + " /BaseFont /TestFont /FirstChar " + std::to_string(first) +
         " /LastChar " + std::to_string(last) + " /Widths [" + array +
         "] /FontDescriptor << /Type /FontDescriptor /FontName /TestFont /Flags 32 /FontBBox [0 -250 1000 750]"
         " /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 >> " +
         extra + ">>";
}

// Codes 32 (250), 65 'A' (500) and 66 'B' (250).
const std::string kLatin = widthsFont("TrueType", 32, 66, {{32, 250}, {65, 500}, {66, 250}});

const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// A Type 0 font over Identity-H: CIDs 1 and 2 are 500 and 600 wide, the rest 1000.
std::string identityFont(const std::string& encoding = "Identity-H", const std::string& cidExtra = "") {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /TestCID /Encoding /" + encoding +
         " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TestCID"
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
         " /FontDescriptor << /Type /FontDescriptor /FontName /TestCID /Flags 4 /FontBBox [0 -120 1000 880]"
         " /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>"
         " /W [1 [500 600]] /DW 1000 " +
         cidExtra + ">>] >>";
}

std::string resources(const std::string& fonts) { return "<< /Font << " + fonts + " >> >>"; }

class TextOperators : public ContentFileTest {
 protected:
  // The page's text visuals in display-list order (groups descended).
  std::vector<ZPText*> texts(ZPVisual* first) {
    std::vector<ZPText*> out;
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
      if (ZPText* t = zpVisualAsText(v)) out.push_back(t);
    return out;
  }

  std::vector<ZPText*> show(const std::string& content, const std::string& fonts) {
    ZPVisual* first = loadContent(content, "0 0 300 300", resources(fonts));
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    return texts(first);
  }

  static std::vector<int> codes(const ZPText* t) {
    std::vector<int> out;
    for (uint64_t i = 0; t && t->chars && i < t->chars->count; i++) out.push_back(t->chars->chars[i].code);
    return out;
  }
};

constexpr float kTol = 0.01f;

void expectPoint(ZPPoint p, float x, float y, const char* what) {
  EXPECT_NEAR(p.x, x, kTol) << what;
  EXPECT_NEAR(p.y, y, kTol) << what;
}

}  // namespace

TEST_F(TextOperators, GlyphsOfAFontWithWidthsFollowTheTextMatrix) {
  auto runs = show("BT /F1 10 Tf 1 0 0 1 100 200 Tm (AB) Tj ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 1u);
  ZPText* t = runs[0];
  ASSERT_EQ(codes(t), (std::vector<int>{65, 66}));
  expectPoint(zpCharGetStart(&t->chars->chars[0]), 100, 200, "A start");
  expectPoint(zpCharGetEnd(&t->chars->chars[0]), 105, 200, "A end");
  expectPoint(zpCharGetStart(&t->chars->chars[1]), 105, 200, "B start");
  expectPoint(zpCharGetEnd(&t->chars->chars[1]), 107.5f, 200, "B end");
  // The quad runs from the font's bottom (-250) to one em up.
  EXPECT_NEAR(t->header.bbox.left, 100, kTol);
  EXPECT_NEAR(t->header.bbox.right, 107.5f, kTol);
  EXPECT_NEAR(t->header.bbox.bottom, 197.5f, kTol);
  EXPECT_NEAR(t->header.bbox.top, 210, kTol);
  EXPECT_EQ(t->fontSize, 10);
  EXPECT_NEAR(t->effectiveFontSize, 10, kTol);
  EXPECT_NEAR(t->matrix.a, 10, kTol);
  EXPECT_NEAR(t->matrix.e, 100, kTol);
  // The characters were moved into the page's pool.
  EXPECT_TRUE(zpPageOwnsMemory(page, t->chars));
  // The glyph origin moved on to the run's end: a second string continues there.
  EXPECT_NEAR(page->run->gstate.textRenderingMatrix.e, 107.5f, kTol);
}

TEST_F(TextOperators, StandardFontWithoutWidthsTakesTheStandardMetrics) {
  // Helvetica: A 667, V 667, space 278.
  auto runs = show("BT /F1 12 Tf 50 60 Td (A V) Tj ET", "/F1 " + kHelvetica);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(codes(runs[0]), (std::vector<int>{65, 32, 86}));
  const ZPChar* c = runs[0]->chars->chars;
  expectPoint(zpCharGetStart(&c[0]), 50, 60, "A");
  expectPoint(zpCharGetStart(&c[1]), 50 + 12 * 0.667f, 60, "space");
  expectPoint(zpCharGetStart(&c[2]), 50 + 12 * (0.667f + 0.278f), 60, "V");
  expectPoint(zpCharGetEnd(&c[2]), 50 + 12 * (0.667f + 0.278f + 0.667f), 60, "V end");
}

TEST_F(TextOperators, SpacingScalingAndRiseMoveTheGlyphs) {
  // Tfs 10, Tz 50: Trm = [5 0 0 10 100 200]; Tc 1 after every glyph, Tw 2 after the space, each
  // scaled by Tz: advances (5 + 1)·0.5 = 3, (2.5 + 1 + 2)·0.5 = 2.75.
  auto runs = show("BT /F1 10 Tf 100 200 Td 1 Tc 2 Tw 50 Tz (A A) Tj ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 1u);
  const ZPChar* c = runs[0]->chars->chars;
  ASSERT_EQ(runs[0]->chars->count, 3u);
  expectPoint(zpCharGetStart(&c[0]), 100, 200, "A");
  expectPoint(zpCharGetEnd(&c[0]), 102.5f, 200, "A end");
  expectPoint(zpCharGetStart(&c[1]), 103, 200, "space");
  expectPoint(zpCharGetStart(&c[2]), 105.75f, 200, "second A");
  EXPECT_NEAR(page->run->gstate.textRenderingMatrix.e, 108.75f, kTol);
  EXPECT_EQ(runs[0]->wordSpacing, 2);
  EXPECT_EQ(runs[0]->charSpacing, 1);
  EXPECT_EQ(runs[0]->horizontalScale, 50);

  // A rise lifts the baseline at once; a later Ts keeps the advanced x, Td returns to the line.
  runs = show("BT /F1 10 Tf 100 200 Td 3 Ts (A) Tj -3 Ts (B) Tj 0 0 Td (A) Tj ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 3u);
  expectPoint(zpCharGetStart(&runs[0]->chars->chars[0]), 100, 203, "risen A");
  expectPoint(zpCharGetStart(&runs[1]->chars->chars[0]), 105, 197, "lowered B after A");
  expectPoint(zpCharGetStart(&runs[2]->chars->chars[0]), 100, 197, "A back at the line start");
  EXPECT_EQ(runs[0]->rise, 3);
}

TEST_F(TextOperators, LeadingAndLineOperators) {
  // TL stores the negated leading; T*, ' and " step down by it; TD sets it.
  auto runs = show("BT /F1 10 Tf 14 TL 20 100 Td (A) Tj T* (A) Tj (B) ' 0 -20 TD 1 2 (A) \" ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 4u);
  expectPoint(zpCharGetStart(&runs[0]->chars->chars[0]), 20, 100, "first line");
  expectPoint(zpCharGetStart(&runs[1]->chars->chars[0]), 20, 86, "T*");
  expectPoint(zpCharGetStart(&runs[2]->chars->chars[0]), 20, 72, "'");
  // TD moved to 52 and set the leading to -20; " steps down 20 more and sets Tw 1, Tc 2.
  expectPoint(zpCharGetStart(&runs[3]->chars->chars[0]), 20, 32, "\"");
  EXPECT_EQ(runs[3]->charSpacing, 2);
  EXPECT_EQ(runs[3]->wordSpacing, 1);
  EXPECT_EQ(page->run->gstate.leading, -20);
}

TEST_F(TextOperators, KerningNumbersJoinOrSplitTheStringsOfTJ) {
  struct Case {
    const char* array;
    size_t visuals;
    float bStart;  // x of B
  };
  const Case cases[] = {
      {"[(A) -20 (B)]", 1, 105.2f},  // small kerning: one visual of two codes
      {"[(A) 250 (B)]", 2, 102.5f},  // beyond -38..195: two visuals
      {"[(A) 30 (B)]", 2, 104.7f},   // one code before a positive number: two visuals
      {"[(AA) 30 (B)]", 1, 109.7f},  // two codes: joined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.array);
    auto runs = show(std::string("BT /F1 10 Tf 100 200 Td ") + c.array + " TJ ET", "/F1 " + kLatin);
    ASSERT_EQ(runs.size(), c.visuals);
    const ZPText* last = runs.back();
    expectPoint(zpCharGetStart(&last->chars->chars[last->chars->count - 1]), c.bStart, 200, "B");
    for (ZPText* t : runs) EXPECT_TRUE(zpPageOwnsMemory(page, t->chars));
  }
  // A joined run's box covers both strings.
  auto runs = show("BT /F1 10 Tf 100 200 Td [(A) -20 (B)] TJ ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0]->header.bbox.right, 107.7f, kTol);
}

TEST_F(TextOperators, TJDropsATrailingSpaceThatTheKerningTakesBack) {
  // The space is 250 wide: a number of 250 after "word " takes it back, so the strings would touch;
  // a number of 300 is beyond -38..195 and keeps them apart.
  auto runs = show("BT /F1 10 Tf 100 200 Td [(A ) -20 (B)] TJ ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(codes(runs[0]), (std::vector<int>{65, 32, 66}));
  runs = show("BT /F1 10 Tf 100 200 Td [(A ) 300 (B)] TJ ET", "/F1 " + kLatin);
  EXPECT_EQ(runs.size(), 2u);
  // A flat text matrix shows nothing.
  runs = show("BT /F1 10 Tf 0 0 0 1 5 5 Tm [(A) -20 (B)] TJ ET", "/F1 " + kLatin);
  EXPECT_TRUE(runs.empty());
}

TEST_F(TextOperators, IdentityHType0FontReadsTwoByteCodesWithCIDWidths) {
  auto runs = show("BT /F1 10 Tf 1 Tw 100 200 Td <000100020020> Tj ET", "/F1 " + identityFont());
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(codes(runs[0]), (std::vector<int>{1, 2, 32}));
  const ZPChar* c = runs[0]->chars->chars;
  expectPoint(zpCharGetStart(&c[1]), 105, 200, "CID 2");
  expectPoint(zpCharGetStart(&c[2]), 111, 200, "CID 32");
  // Two-byte codes take no word spacing, even code 32 (DW 1000).
  EXPECT_EQ(runs[0]->wordSpacing, 0);
  EXPECT_NEAR(page->run->gstate.textRenderingMatrix.e, 121, kTol);
}

TEST_F(TextOperators, VerticalCIDFontStepsOneEmDown) {
  auto runs = show("BT /F1 10 Tf 100 200 Td <00010002> Tj ET",
                   "/F1 " + identityFont("Identity-V", "/DW2 [880 -1000]"));
  ASSERT_EQ(runs.size(), 1u);
  const ZPChar* c = runs[0]->chars->chars;
  ASSERT_EQ(runs[0]->chars->count, 2u);
  // Each glyph is centred on the pen and hangs 0.88 em below it; the pen steps 10 down per glyph.
  EXPECT_NEAR(zpCharGetStart(&c[0]).y, 200 - 8.8f, kTol);
  EXPECT_NEAR(zpCharGetStart(&c[1]).y, 190 - 8.8f, kTol);
  EXPECT_NEAR(zpCharGetStart(&c[0]).x, 100 - 2.5f, kTol);
  EXPECT_NEAR(zpCharGetStart(&c[1]).x, 100 - 3.0f, kTol);
  EXPECT_NEAR(page->run->gstate.textRenderingMatrix.f, 180, kTol);
}

TEST_F(TextOperators, RenderModesAndTextClips) {
  auto runs = show("BT /F1 10 Tf 2 Tr (A) Tj 7 Tr (A) Tj 4 Tr (B) Tj ET BT 7 Tr (A) Tj ET BT (C) Tj ET",
                   "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0]->renderMode, 2);
  EXPECT_EQ(runs[1]->renderMode, 7);
  // The runs of one text object share its clip-text number whatever Tr does inside it, so their
  // clipping characters make one clip; each text object has a number of its own, also when the
  // mode carries over from the object before.
  EXPECT_EQ(runs[0]->clipText, runs[1]->clipText);
  EXPECT_EQ(runs[1]->clipText, runs[2]->clipText);
  EXPECT_NE(runs[2]->clipText, runs[3]->clipText);
  EXPECT_NE(runs[3]->clipText, runs[4]->clipText);
  EXPECT_EQ(runs[4]->renderMode, 7);
  // The first clipping run opens a group that holds the text clip.
  ZPVisual* parent = zpVisualGetParent(&runs[1]->header);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(zpGroupGetKind(parent), ZPGROUP_SELECT);
  EXPECT_EQ(zpGroupGetFirstChild(parent), &runs[1]->header);
}

TEST_F(TextOperators, WideLetterSpacingLeavesWordGapMarkers) {
  // Tc 0.4 at size 1 is 400 thousandths, wider than the 250 space: a marker after A only (never
  // beside the space).
  auto runs = show("BT /F1 1 Tf 0.4 Tc (AB A) Tj ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(codes(runs[0]), (std::vector<int>{65, ZPTEXT_BREAK_MARKER, 66, 32, 65}));
  EXPECT_TRUE(zpCharIsUnset(&runs[0]->chars->chars[1]));
  // The double-quote operator and invisible text never get markers.
  runs = show("BT /F1 1 Tf 0 0.4 (AB) \" 3 Tr 0.4 Tc (AB) Tj ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(codes(runs[0]), (std::vector<int>{65, 66}));
  EXPECT_EQ(codes(runs[1]), (std::vector<int>{65, 66}));
  // Whichever way a run's characters were made (in the pool at once, copied there after the
  // markers, grown by a TJ), the page's pool holds them when the operator is done: none is left on
  // the heap for nobody to free.
  runs = show("BT /F1 1 Tf (AB) Tj 0.4 Tc (AB) ' 0 Tc [(A) -10 (B)] TJ (C) Tj ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 4u);
  for (ZPText* t : runs) EXPECT_TRUE(t->chars && zpPageOwnsMemory(page, t->chars)) << codes(t).size();
}

TEST_F(TextOperators, TextVisualsTakeThePaintAndPendingMarkedContent) {
  auto runs = show("BT /F1 10 Tf 1 0 0 rg 0 0 1 RG 3 w /Span << /ActualText (x) >> BDC (A) Tj EMC ET",
                   "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 1u);
  ZPText* t = runs[0];
  EXPECT_EQ(t->fillColour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(t->fillColour.components[0], 1);
  EXPECT_EQ(t->strokeColour.components[2], 1);
  EXPECT_EQ(t->lineWidth, 3);
  EXPECT_NE(t->header.tag.kind, ZPOBJ_NULL);  // the Span properties
  ASSERT_NE(t->font, nullptr);
  EXPECT_STREQ(zpNameGetStr(t->font->resourceName), "F1");
}

TEST_F(TextOperators, ZeroSizeAndMissingFontsFallBack) {
  // 0 Tf is size 1; a font missing from the resources selects Helvetica and the content goes on.
  auto runs = show("BT /F1 0 Tf (A) Tj /Nope 10 Tf (A) Tj ET", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]->fontSize, 1);
  ASSERT_NE(runs[1]->font, nullptr);
  char name[64] = {0};
  zpFontGetName(runs[1]->font, name, sizeof name);
  EXPECT_STREQ(name, "Helvetica");
  // Helvetica's A is 667 wide at size 10.
  EXPECT_NEAR(zpCharGetEnd(&runs[1]->chars->chars[0]).x - zpCharGetStart(&runs[1]->chars->chars[0]).x, 6.67f,
              kTol);
}

TEST_F(TextOperators, BadOperandsAreRecordedAndNeverCrash) {
  // Each line is a content stream of its own: the page still loads, the stream goes on after the
  // bad operator, and every position stays finite.
  const char* contents[] = {
      "BT /F1 1e38 Tf 1e38 Tc 1e38 Tw 1e38 Tz 1e38 TL 1e38 Ts (AB) Tj T* (A) ' ET",
      "BT /F1 10 Tf 1e38 1e38 1e38 1e38 1e38 1e38 Tm [(A) 1e38 (B) -1e38 (A)] TJ ET",
      "BT Tf Tj TJ Tr \" Tc Tw Tz TL Ts Td TD Tm (A) Tj ET",
      "BT /F1 (x) Tf 10 /F1 Tf /F1 10 Tf (A) Tz /A Tc (A) Tr 1.5 Tr 5 Tj 5 TJ 1 2 3 \" ET",
      "BT /F1 10 Tf [(A) /x << >> [ (B) ] 12 (C)] TJ 0 d0 1 2 3 4 5 6 d1 ET",
      "(A) Tj /F1 10 Tf ET ET ET (B) Tj",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    auto runs = show(content, "/F1 " + kLatin);
    for (ZPText* t : runs) {
      for (uint64_t i = 0; i < t->chars->count; i++) {
        ZPPoint s = zpCharGetStart(&t->chars->chars[i]);
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
      }
      EXPECT_TRUE(std::isfinite(t->header.bbox.left) && std::isfinite(t->header.bbox.top));
    }
  }
}

TEST_F(TextOperators, OperandErrorsGiveTheirCodes) {
  loadContent("", "0 0 300 300", resources("/F1 " + kLatin));
  ZPParseContext* ctx = page->parseContext;
  struct Case {
    const char* content;
    int code;
  };
  const Case cases[] = {
      {"(x) Tc", DVK_ERR_TYPE_CHECK},  {"/x Tr", DVK_ERR_TYPE_CHECK},  {"5 Tj", DVK_ERR_TYPE_CHECK},
      {"5 TJ", DVK_ERR_TYPE_CHECK},    {"/F1 (x) Tf", DVK_ERR_TYPE_CHECK}, {"5 10 Tf", DVK_ERR_TYPE_CHECK},
      {"1 2 5 \"", DVK_ERR_TYPE_CHECK}, {"Tc", DVK_ERR_STACK_UNDERFLOW},  {"1 Td", DVK_ERR_STACK_UNDERFLOW},
      {"Tj", 0},                        {"Tf", 0},                        {"TJ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    zpParseContextClear(ctx);
    dvkErrorClear();
    EXPECT_EQ(execText(ctx, c.content), c.code);
  }
}

TEST_F(TextOperators, RunsSplitIntoCharactersInTheirPlaceAndCopyWithTheirOwnCodes) {
  auto runs = show("BT /F1 10 Tf 100 200 Td (AB) Tj ET 0 0 5 5 re f", "/F1 " + kLatin);
  ASSERT_EQ(runs.size(), 1u);
  ZPVisual* run = &runs[0]->header;
  ZPVisual* after = run->next;
  ASSERT_NE(after, nullptr);

  ZPVisual* copy = zpVisualCopy(page, page->visPool, run, 1, 0);
  ASSERT_NE(copy, nullptr);
  ZPText* c = zpVisualAsText(copy);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->chars, runs[0]->chars);
  c->chars->chars[0].code = 66;
  EXPECT_EQ(runs[0]->chars->chars[0].code, 65);

  DVKBuffer* made = dvkBufferCreateX();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(zpPageSplitTextVisual(page, run, made), 2);
  EXPECT_EQ(dvkBufferGetLength(made), 2 * sizeof(void*));
  auto chars = texts(page->head->next);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(codes(chars[0]), std::vector<int>{65});
  EXPECT_EQ(codes(chars[1]), std::vector<int>{66});
  EXPECT_NEAR(zpCharGetStart(&chars[1]->chars->chars[0]).x, 105, kTol);
  EXPECT_EQ(chars[1]->header.next, after);
  dvkBufferFree(made);
  EXPECT_EQ(zpPageSplitTextVisual(page, after, nullptr), -1);  // not a text visual
}

// A page of many one-letter runs: each run's characters move into the page's pool once the run is
// shown, and asking whether they are there already costs a few block visits however many blocks
// the pool has grown to, so the page is read in time linear in its runs.
TEST_F(TextOperators, ManyRunsEachCostAFewPoolBlockVisits) {
  constexpr int kRuns = 40000;
  std::string content = "BT /F1 1 Tf\n";
  for (int i = 0; i < kRuns; i++) content += "0.01 0 Td (A) Tj\n";
  content += "ET";
  uint64_t before = dvkChainBlockVisits();
  auto runs = show(content, "/F1 " + kLatin);
  uint64_t visits = dvkChainBlockVisits() - before;
  ASSERT_EQ(runs.size(), static_cast<size_t>(kRuns));
  int blocks = 0;
  for (DVKChain* b = page->visPool; b; b = b->next) blocks++;
  // A few look-ups a run, each a search of the pool's blocks or a walk of a few, never one
  // look-up walking every block of a page this size.
  EXPECT_LT(visits, static_cast<uint64_t>(kRuns) * 16) << blocks << " blocks";
  double x = 0;  // the line matrix sums its moves in double precision, as readers do
  for (int i = 0; i < kRuns; i++) {
    x += double(0.01f);
    if (i % 9999 != 0) continue;
    SCOPED_TRACE(i);
    EXPECT_TRUE(zpPageOwnsMemory(page, runs[i]->chars));
    EXPECT_EQ(codes(runs[i]), std::vector<int>{65});
    expectPoint(zpCharGetStart(&runs[i]->chars->chars[0]), float(x), 0, "glyph origin");
  }
}
