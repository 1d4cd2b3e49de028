// Text to outlines: painted text becomes closed glyph paths with the text's paint, standing where
// the text stood; text that outlines cannot stand for stays text, and a text whose font program
// cannot be loaded is never lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/zpglyphoutline.h"
#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/ftface_testutil.h"
#include "runtime/dvkchainbuff.h"
#include "text/zpconverttexttooutline.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "content/zpdisplaylist.h"

using namespace ftfacetest;

namespace {

class TextToOutlinesTest : public ContentFileTest {
 protected:
  // Loads the content over an embedded DejaVu Sans; false (the test skips) without the font.
  bool loadDejaVu(const std::string& content) {
    if (!exists(kDejaVu)) return false;
    ZPVisual* first = loadContent(content, "0 0 600 800", kResources, trueTypeFont(readFile(kDejaVu)));
    EXPECT_NE(first, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(status, 0);
    return first != nullptr;
  }
  ZPVisual* first() { return zpPageGetVisList(page, &status); }
  std::vector<ZPVisual*> ofType(uint8_t type) {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = first(); v; v = zpVisualWalkNext(v))
      if (v->type == type) out.push_back(v);
    return out;
  }
  static std::vector<int> kinds(ZPVisual* path) {
    std::vector<int> out;
    for (ZPPathSeg* s = reinterpret_cast<ZPPath*>(path)->segments; s; s = s->next) out.push_back(zpPathSegKind(s));
    return out;
  }
  static std::vector<float> values(ZPVisual* path) {
    std::vector<float> out;
    for (ZPPathSeg* s = reinterpret_cast<ZPPath*>(path)->segments; s; s = s->next)
      out.insert(out.end(), zpPathSegValues(s), zpPathSegValues(s) + zpPathSegCount(s));
    return out;
  }
  static int moves(ZPVisual* path) {
    int n = 0;
    for (int k : kinds(path)) n += k == ZPSEG_MOVE;
    return n;
  }
  static uint16_t paintOf(ZPVisual* path) { return reinterpret_cast<ZPPath*>(path)->paintType; }
  // Every subpath ends with a close element: before each move but the first, and at the end.
  static bool closedSubpaths(ZPVisual* path) {
    std::vector<int> k = kinds(path);
    if (k.empty() || k.back() != ZPSEG_CLOSE) return false;
    for (size_t i = 1; i < k.size(); i++)
      if (k[i] == ZPSEG_MOVE && k[i - 1] != ZPSEG_CLOSE) return false;
    return true;
  }
};

TEST_F(TextToOutlinesTest, FilledTextBecomesClosedGlyphPathsWithItsPaintInGlyphOrder) {
  if (!loadDejaVu("BT /F1 24 Tf 1 0 0 rg 100 700 Td (E H) Tj ET")) GTEST_SKIP() << kDejaVu << " is missing";
  ZPText* text = firstText(first());
  ASSERT_NE(text, nullptr);
  const ZPColour fill = text->fillColour;
  // What each glyph's outline is before the conversion: its points must be those of the paths.
  ZPVisual* e = nullptr;
  ZPVisual* h = nullptr;
  ASSERT_EQ(zpTextGetGlyphPath(&text->header, 0, doc->file.pool, &e), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpTextGetGlyphPath(&text->header, 2, doc->file.pool, &h), 0) << dvkErrorGetMessage();

  ZPOutlineCounts counts{};
  ASSERT_EQ(zpPageConvertTextToOutlines(page, &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(counts.converted, 1);
  EXPECT_EQ(counts.kept, 0);
  EXPECT_TRUE(ofType(ZPVISUAL_TEXT).empty());
  // The space draws nothing: two glyphs, two paths, E before H.
  std::vector<ZPVisual*> paths = ofType(ZPVISUAL_PATH);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(values(paths[0]), values(e));
  EXPECT_EQ(values(paths[1]), values(h));
  for (ZPVisual* p : paths) {
    auto* path = reinterpret_cast<ZPPath*>(p);
    EXPECT_EQ(path->paintType, ZPPAINT_FILL);
    EXPECT_EQ(path->fillColour.kind, fill.kind);
    EXPECT_EQ(path->fillColour.components[0], fill.components[0]);
    EXPECT_TRUE(closedSubpaths(p));
    EXPECT_GT(p->bbox.right, p->bbox.left);
  }
  EXPECT_LT(paths[0]->bbox.right, paths[1]->bbox.left);
  // The page is edited and writes paths where the text was.
  std::string content = written(first());
  EXPECT_EQ(content.find("Tj"), std::string::npos) << content;
  EXPECT_EQ(content.find("BT"), std::string::npos) << content;
  EXPECT_GE(count(content, "\nh\n"), 2) << content;
}

TEST_F(TextToOutlinesTest, RenderModesGiveTheirPaintAndClipAndTextThatOutlinesCannotReplaceStays) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  struct Case {
    int mode;
    uint16_t paint;  // 0: no painted glyph
    bool clip;       // one clip path of the glyphs follows
    bool clippedAway = false;
  };
  // "E" has one contour: a clip path holds one subpath per glyph.
  for (const Case& c : std::vector<Case>{{0, ZPPAINT_FILL, false},
                                         {1, ZPPAINT_STROKE, false},
                                         {2, ZPPAINT_FILL_STROKE, false},
                                         {3, 0, false},
                                         {4, ZPPAINT_FILL, true},
                                         {5, ZPPAINT_STROKE, true},
                                         {6, ZPPAINT_FILL_STROKE, true},
                                         {0, 0, false, true}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.clippedAway ? " clipped away" : ""));
    ASSERT_TRUE(loadDejaVu("BT /F1 24 Tf 0 0 1 RG 2.5 w 1 j " + std::to_string(c.mode) +
                           " Tr 100 700 Td (EE) Tj ET 0 0 m 10 10 l S"));
    if (c.clippedAway) firstText(first())->flags |= ZPTEXT_CLIPPED;
    ZPOutlineCounts counts{};
    ASSERT_EQ(zpPageConvertTextToOutlines(page, &counts), 0) << dvkErrorGetMessage();
    std::vector<ZPVisual*> paths = ofType(ZPVISUAL_PATH);
    if (!c.paint && !c.clip) {
      EXPECT_EQ(counts.kept, 1);
      EXPECT_EQ(ofType(ZPVISUAL_TEXT).size(), 1u);
      EXPECT_EQ(paths.size(), 1u);  // the line alone
      continue;
    }
    EXPECT_EQ(counts.converted, 1);
    EXPECT_TRUE(ofType(ZPVISUAL_TEXT).empty());
    // The glyphs' paths, then the clip, then the line: in the order the text drew and clipped.
    ASSERT_EQ(paths.size(), 3u + (c.clip ? 1 : 0));
    for (int i = 0; i < 2; i++) {
      auto* glyph = reinterpret_cast<ZPPath*>(paths[i]);
      EXPECT_EQ(glyph->paintType, c.paint);
      EXPECT_FLOAT_EQ(glyph->lineWidth, 2.5f);
      EXPECT_EQ(glyph->lineJoin, 1);
      EXPECT_EQ(glyph->strokeColour.components[2], 1.0f);
    }
    if (c.clip) {
      EXPECT_EQ(paintOf(paths[2]), ZPPAINT_CLIP);
      // The union of both glyphs' outlines, closed.
      std::vector<float> both = values(paths[0]);
      std::vector<float> second = values(paths[1]);
      both.insert(both.end(), second.begin(), second.end());
      EXPECT_EQ(values(paths[2]), both);
      EXPECT_EQ(moves(paths[2]), 2);
      EXPECT_TRUE(closedSubpaths(paths[2]));
    }
  }
}

TEST_F(TextToOutlinesTest, ClippingTextObjectBecomesOneClipPathHeadingAClipGroup) {
  // Two strings of one text object clip to their union; the rectangle is drawn through them.
  if (!loadDejaVu("q BT /F1 24 Tf 7 Tr 100 700 Td (E) Tj (H) Tj ET 0 0 1 rg 90 690 100 40 re f Q "
                  "0 0 m 10 10 l S"))
    GTEST_SKIP() << kDejaVu << " is missing";
  ZPVisual* group = first();
  ASSERT_TRUE(zpGroupIsTextClip(group));
  ZPOutlineCounts counts{};
  ASSERT_EQ(zpPageConvertTextToOutlines(page, &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(counts.converted, 2);
  EXPECT_TRUE(ofType(ZPVISUAL_TEXT).empty());
  ASSERT_EQ(first(), group);
  EXPECT_TRUE(zpGroupIsClip(group));
  ZPVisual* clip = zpGroupGetFirstChild(group);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(paintOf(clip), ZPPAINT_CLIP);
  EXPECT_EQ(moves(clip), 2);  // E and H, one contour each
  ASSERT_NE(clip->next, nullptr);
  EXPECT_EQ(paintOf(clip->next), ZPPAINT_FILL);  // the rectangle, still inside the clip
  EXPECT_EQ(clip->next->next, nullptr);
  ASSERT_NE(group->next, nullptr);
  EXPECT_EQ(paintOf(group->next), ZPPAINT_STROKE);  // the line after the state was restored
  std::string content = written(first());
  EXPECT_EQ(content.find("BT"), std::string::npos) << content;
  EXPECT_NE(content.find("W\nn"), std::string::npos) << content;
  EXPECT_LT(content.find(" q"), content.find("W\nn")) << content;
}

TEST_F(TextToOutlinesTest, FakeBoldTextIsOutlinedWithItsCopiesBesideIt) {
  if (!loadDejaVu("BT /F1 25 Tf 100 700 Td (E) Tj ET")) GTEST_SKIP() << kDejaVu << " is missing";
  ZPText* text = firstText(first());
  ASSERT_NE(text, nullptr);
  zpTextSetFakeBold(&text->header, 1);
  ZPOutlineCounts counts{};
  ASSERT_EQ(zpPageConvertTextToOutlines(page, &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(counts.converted, 1);
  EXPECT_TRUE(ofType(ZPVISUAL_TEXT).empty());
  std::vector<ZPVisual*> paths = ofType(ZPVISUAL_PATH);
  ASSERT_EQ(paths.size(), 3u);
  // The glyph, then its copies half a point (a fiftieth of 25) right and left along the baseline.
  std::vector<float> glyph = values(paths[0]);
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    std::vector<float> copy = values(paths[i]);
    ASSERT_EQ(copy.size(), glyph.size());
    const float dx = i == 1 ? 0.5f : -0.5f;
    for (size_t k = 0; k < glyph.size(); k += 2) {
      EXPECT_NEAR(copy[k], glyph[k] + dx, 1e-3);
      EXPECT_NEAR(copy[k + 1], glyph[k + 1], 1e-3);
    }
    EXPECT_EQ(paintOf(paths[i]), ZPPAINT_FILL);
  }
}

TEST_F(TextToOutlinesTest, TextInAType3FontStaysText) {
  std::string glyph = "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f";
  std::vector<std::string> font = {
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
      " /CharProcs << /A 6 0 R >> /Encoding << /Type /Encoding /Differences [65 /A] >> /FirstChar 65"
      " /LastChar 65 /Widths [1000] >>",
      stream("", glyph)};
  ASSERT_NE(loadContent("BT /F1 12 Tf 10 10 Td (A) Tj ET", "0 0 100 100", kResources, font), nullptr);
  ZPOutlineCounts counts{};
  ASSERT_EQ(zpPageConvertTextToOutlines(page, &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(counts.kept, 1);
  EXPECT_EQ(ofType(ZPVISUAL_TEXT).size(), 1u);
}

TEST_F(TextToOutlinesTest, TextWhoseFontProgramCannotBeLoadedStaysAndTheConversionFails) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  // F2's program is declared compact Type 1 but is not one: nothing can draw its outlines.
  std::vector<std::string> objects = trueTypeFont(readFile(kDejaVu));
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Broken /FirstChar 65 /LastChar 65 /Widths [600]"
                    " /FontDescriptor 9 0 R >>");
  objects.push_back("<< /Type /FontDescriptor /FontName /Broken /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0"
                    " /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 10 0 R >>");
  objects.push_back(stream("/Subtype /Type1C", std::string(64, 'x')));
  ASSERT_NE(loadContent("BT /F2 12 Tf 10 700 Td (A) Tj ET BT /F1 12 Tf 10 600 Td (E) Tj ET", "0 0 600 800",
                        "<< /Font << /F1 5 0 R /F2 8 0 R >> >>", objects),
            nullptr);
  ASSERT_EQ(ofType(ZPVISUAL_TEXT).size(), 2u);
  ZPOutlineCounts counts{};
  EXPECT_EQ(zpPageConvertTextToOutlines(page, &counts), DVK_ERR_NOT_AVAILABLE);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Broken"), std::string::npos) << dvkErrorGetMessage();
  // The broken font's text is still there; the good text after it was converted.
  std::vector<ZPVisual*> texts = ofType(ZPVISUAL_TEXT);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(zpVisualAsText(texts[0])->chars->chars[0].code, 'A');
  EXPECT_EQ(counts.converted, 1);
  EXPECT_EQ(ofType(ZPVISUAL_PATH).size(), 1u);
}

TEST_F(TextToOutlinesTest, TextInsideGroupsBecomesPathsInTheSamePlace) {
  if (!loadDejaVu("BT /F1 24 Tf 100 700 Td (EH) Tj ET 0 0 m 10 10 l S")) GTEST_SKIP() << kDejaVu << " is missing";
  ZPVisual* text = &firstText(first())->header;
  ZPVisual* line = text->next;
  ASSERT_NE(line, nullptr);
  // The word inside a Select group inside another, after the line.
  ZPVisual* outer = zpVisualCreate(zpPageGetVisPool(page), ZPVISUAL_GROUP, nullptr);
  ZPVisual* inner = zpVisualCreate(zpPageGetVisPool(page), ZPVISUAL_GROUP, nullptr);
  ASSERT_TRUE(outer && inner);
  zpGroupSetKind(outer, ZPGROUP_SELECT);
  zpGroupSetKind(inner, ZPGROUP_SELECT);
  zpPageUnlinkVisual(page, text);
  zpPageInsertVisualAfter(page, line, outer);
  zpGroupInsertFirstChild(outer, inner);
  zpGroupInsertFirstChild(inner, text);
  ZPOutlineCounts counts{};
  ASSERT_EQ(zpVisualsToOutlines(page, first(), &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(counts.converted, 1);
  EXPECT_EQ(line->next, outer);
  EXPECT_EQ(zpGroupGetFirstChild(outer), inner);
  ZPVisual* e = zpGroupGetFirstChild(inner);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->next, nullptr);
  EXPECT_EQ(e->type, ZPVISUAL_PATH);
  EXPECT_EQ(e->next->type, ZPVISUAL_PATH);
  EXPECT_EQ(e->next->next, nullptr);
  EXPECT_EQ(zpVisualGetParent(e->next), inner);
}

TEST_F(TextToOutlinesTest, TextInATextBoxBecomesPathsWhereTheBoxStood) {
  if (!loadDejaVu("BT /F1 24 Tf 100 700 Td (EH) Tj ET 0 0 m 10 10 l S")) GTEST_SKIP() << kDejaVu << " is missing";
  ZPVisual* text = &firstText(first())->header;
  ZPVisual* line = text->next;
  ZPVisual* box = zpVisualCreate(zpPageGetVisPool(page), ZPVISUAL_TEXT_GALLEY, nullptr);
  ASSERT_NE(box, nullptr);
  zpGroupSetKind(box, ZPGROUP_TEXT);  // a text box record, empty of lines
  ASSERT_TRUE(zpVisualIsTextGroup(box));
  zpPageUnlinkVisual(page, text);
  zpPageInsertVisualAfter(page, line, box);
  zpGroupInsertFirstChild(box, text);
  ZPOutlineCounts counts{};
  ASSERT_EQ(zpPageConvertTextToOutlines(page, &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(counts.converted, 1);
  EXPECT_TRUE(ofType(ZPVISUAL_TEXT).empty());
  // The box is gone from the list and from layout; its glyphs follow the line at the top level.
  EXPECT_TRUE(zpGalleyIsRemoved(reinterpret_cast<ZPTextGalley*>(box)));
  ASSERT_NE(line->next, nullptr);
  ASSERT_NE(line->next->next, nullptr);
  EXPECT_EQ(line->next->type, ZPVISUAL_PATH);
  EXPECT_EQ(line->next->next->type, ZPVISUAL_PATH);
  EXPECT_EQ(line->next->next->next, nullptr);
  EXPECT_EQ(zpVisualGetParent(line->next->next), nullptr);
  EXPECT_LT(line->next->bbox.right, line->next->next->bbox.left);
}

TEST_F(TextToOutlinesTest, CloseSubpathsClosesEachOpenSubpathOnce) {
  ASSERT_NE(loadContent("0 0 m 10 0 l 10 10 l 20 20 m 30 20 l h 40 40 m 50 40 l S"), nullptr);
  std::vector<ZPVisual*> paths = ofType(ZPVISUAL_PATH);
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(zpPathCloseSubpaths(page, paths[0]), 0);
  EXPECT_EQ(kinds(paths[0]), (std::vector<int>{ZPSEG_MOVE, ZPSEG_LINE, ZPSEG_LINE, ZPSEG_CLOSE, ZPSEG_MOVE, ZPSEG_LINE,
                                               ZPSEG_CLOSE, ZPSEG_MOVE, ZPSEG_LINE, ZPSEG_CLOSE}));
  EXPECT_EQ(zpPathCloseSubpaths(page, nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(TextToOutlinesTest, DocumentEntryConvertsEveryPageAndRefusesNoDocument) {
  EXPECT_EQ(zpDocCreateTextOutlines(nullptr), DVK_ERR_INVALID_ARG);
  EXPECT_STREQ(dvkErrorGetMessage(), "Invalid arguments to function zpDocCreateTextOutlines");
  if (!loadDejaVu("BT /F1 24 Tf 100 700 Td (E) Tj ET")) GTEST_SKIP() << kDejaVu << " is missing";
  ASSERT_EQ(zpDocCreateTextOutlines(doc), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(ofType(ZPVISUAL_TEXT).empty());
  EXPECT_EQ(ofType(ZPVISUAL_PATH).size(), 1u);
}

}  // namespace
