#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpcontentstate.h"
#include "content/zppath_internal.h"
#include "content/zplayer.h"

#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppagecontent.h"
#include "content/zppath.h"
#include "content/pictures/zpplace.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zpdoc_state.h"
#include "edit/zpcharedit_clip.h"
#include "edit/zpselect.h"
#include "fonts/zpsysfonts.h"
#include "edit/zpselect_arrange.h"
#include "pdf/zpfarray.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "analysis/zptable.h"
#include "text/zptlgalley.h"
#include "text/zptext.h"
#include "text/zptlreflow.h"
#include "tool_testutil.h"
#include "content/zpdisplaylist.h"
#include "text/zppagegalleys.h"
#include "content/zpvisual_transform.h"
#include "annots/zpfield.h"

namespace {

// A document of n empty pages whose first page is parsed (an empty display list) and held.
class VisListTest : public MemDocTest {
 protected:
  TempDir dir;
  ZPPage* page = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MemDocTest::SetUp());
    makePages(1);
  }

  void TearDown() override {
    if (page) {
      page->galleys = nullptr;
      page->editCount = 0;
      zpPageRelease(page);
    }
  }

  void makePages(int n, const std::string& extra = "") {
    if (page) {
      page->editCount = 0;
      zpPageRelease(page);
      page = nullptr;
    }
    ASSERT_EQ(m.definePages(n, "/MediaBox [0 0 612 792] " + extra), 0);
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(zpPageLoadContents(page), 0);
    ASSERT_EQ(page->head->next, nullptr);
  }

  // Page 0 with the content and an image XObject Im (1 x 1 gray), parsed; layers given as extra
  // resources text.
  void parsePage(const std::string& content, const std::string& properties = "") {
    if (page) {
      page->editCount = 0;
      zpPageRelease(page);
      page = nullptr;
    }
    ZPStream* picture = m.stream("picture", "A");
    picture->dict =
        m.value("<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", ZPOBJ_DICT)
            .payload.dict;
    m.stream("content", content);
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 612 792] /Contents @content /Resources << /XObject << /Im @picture >> " +
                                   properties + " >>"),
              0);
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(zpPageLoadContents(page), 0) << dvkErrorGetMessage();
  }

  // The depth-first descriptions of the page's list, groups opening with "(" and closing with ")".
  std::string shape(ZPVisual* first = nullptr, bool top = true) {
    std::string out;
    char buffer[ZP_VISUAL_DESCRIBE_SIZE];
    for (ZPVisual* v = top ? page->head->next : first; v; v = v->next) {
      if (!out.empty()) out += " ";
      out += zpVisualDescribe(v, buffer);
      if (zpVisualIsGroup(v)) out += "(" + shape(zpGroupGetFirstChild(v), false) + ")";
    }
    return out;
  }

  ZPVisual* make(uint8_t type) {
    ZPVisual* v = zpVisualCreate(page->visPool, type, nullptr);
    EXPECT_NE(v, nullptr);
    return v;
  }

  // A path through the corners of a rectangle (left, bottom, right, top).
  ZPVisual* rectPath(uint16_t paint, float l, float b, float r, float t) {
    ZPVisual* v = make(ZPVISUAL_PATH);
    auto* path = reinterpret_cast<ZPPath*>(v);
    path->paintType = paint;
    float pts[4][2] = {{l, b}, {l, t}, {r, t}, {r, b}};
    ZPPathSeg* last = nullptr;
    for (int i = 0; i < 4; i++) {
      ZPPathSeg* s = zpPathAllocSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, pts[i], 2);
      EXPECT_NE(s, nullptr);
      if (last) last->next = s;
      else path->segments = s;
      last = s;
    }
    zpPathComputeQuad(v);
    return v;
  }

  ZPVisual* image(float l, float b, float r, float t) {
    ZPVisual* v = make(ZPVISUAL_IMAGE);
    v->bbox = ZPRect{t, l, b, r};
    return v;
  }

  // Links a chain of siblings and returns its first.
  static ZPVisual* chain(std::initializer_list<ZPVisual*> items) {
    ZPVisual* prev = nullptr;
    for (ZPVisual* v : items) {
      if (prev) zpVisualLink(prev, v);
      prev = v;
    }
    return *items.begin();
  }

  ZPVisual* group(uint8_t kind, std::initializer_list<ZPVisual*> children) {
    ZPVisual* g = zpGroupCreate(page, kind, chain(children), nullptr);
    EXPECT_NE(g, nullptr);
    return g;
  }

  void add(std::initializer_list<ZPVisual*> items) {
    for (ZPVisual* v : items) zpPageAddVisual(page, v);
  }

  // The top-level types in order.
  std::vector<int> topTypes() {
    std::vector<int> out;
    for (ZPVisual* v = page->head->next; v; v = v->next) out.push_back(v->type);
    return out;
  }

  ZPVisual* span() {
    ZPVisual* v = make(ZPVISUAL_BDC);
    zpObjSetName("Span", &v->tag);
    reinterpret_cast<ZPMarkVisual*>(v)->properties = m.value("<< /CI 7 >>", ZPOBJ_DICT);
    return v;
  }
};

TEST_F(VisListTest, EmptyMarkedContentPairsGoAndSoDoNestedOnes) {
  ZPVisual* path = rectPath(ZPPAINT_FILL, 0, 0, 10, 10);
  add({make(ZPVISUAL_BDC), make(ZPVISUAL_BDC), make(ZPVISUAL_EMC), make(ZPVISUAL_EMC), path, make(ZPVISUAL_BDC),
       make(ZPVISUAL_EMC)});
  zpPageRemoveEmptyMarks(page);
  EXPECT_EQ(topTypes(), (std::vector<int>{ZPVISUAL_PATH}));
  EXPECT_EQ(page->head->next, path);
}

TEST_F(VisListTest, AnEmptySpanWithAnMcidStaysForTheStructureThatRefersToIt) {
  ZPVisual* held = make(ZPVISUAL_BDC);
  zpObjSetName("P", &held->tag);
  reinterpret_cast<ZPMarkVisual*>(held)->properties = m.value("<< /MCID 4 >>", ZPOBJ_DICT);
  ZPVisual* end = make(ZPVISUAL_EMC);
  add({make(ZPVISUAL_BDC), held, end, make(ZPVISUAL_EMC)});
  zpPageRemoveEmptyMarks(page);
  std::vector<ZPVisual*> left;
  for (ZPVisual* v = page->head->next; v; v = v->next) left.push_back(v);
  EXPECT_EQ(left.size(), 4u) << "the span holding it is not empty either";
  EXPECT_EQ(left[1], held);
  EXPECT_EQ(left[2], end);
}

TEST_F(VisListTest, TwoChangeIdSpansLoseTheFirstSpanAndItsMatchingEnd) {
  ZPVisual* first = span();
  ZPVisual* second = span();
  ZPVisual* innerEnd = make(ZPVISUAL_EMC);
  ZPVisual* outerEnd = make(ZPVISUAL_EMC);
  ZPVisual* filled = rectPath(ZPPAINT_FILL, 0, 0, 10, 10);
  add({first, second, filled, innerEnd, outerEnd});
  zpPageRemoveEmptyMarks(page);
  std::vector<ZPVisual*> left;
  for (ZPVisual* v = page->head->next; v; v = v->next) left.push_back(v);
  EXPECT_EQ(left, (std::vector<ZPVisual*>{second, filled, innerEnd}));
}

TEST_F(VisListTest, RepeatedUnpaintedPathsLeaveOne) {
  ZPVisual* kept = rectPath(ZPPAINT_NONE, 0, 0, 5, 5);
  add({kept, rectPath(ZPPAINT_NONE, 0, 0, 5, 5), rectPath(ZPPAINT_NONE, 0, 0, 5, 5), rectPath(ZPPAINT_FILL, 0, 0, 5, 5)});
  zpPageRemoveEmptyMarks(page);
  EXPECT_EQ(topTypes(), (std::vector<int>{ZPVISUAL_PATH, ZPVISUAL_PATH}));
  EXPECT_EQ(page->head->next, kept);
  EXPECT_EQ(zpPathGetPaintType(kept->next), ZPPAINT_FILL);
}

// An image within a point of the clip's edge keeps its clip: a reader fills the image's edge pixels
// whole and the clip's in part.
TEST_F(VisListTest, GroupsOpenPastTheStacksRoomCloseWithoutReadingPastIt) {
  // A hostile page nests more clips than the open-group stack holds and never restores them.
  const int32_t opened = ZP_GROUP_STACK_SIZE + 100;
  for (int32_t i = 0; i < opened; i++) ASSERT_NE(zpPageBeginGroup(page, ZPGROUP_CLIP, nullptr), nullptr);
  EXPECT_EQ(page->run->groupTop, opened - 1);
  zpPageCloseOpenGroups(page);
  EXPECT_EQ(page->run->groupTop, -1);
  int32_t groups = 0;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) groups += zpVisualIsGroup(v) ? 1 : 0;
  EXPECT_EQ(groups, opened);
}

TEST_F(VisListTest, RectangularClipIsDissolvedOnlyWhenItCutsNothing) {
  struct Case {
    float imageRight;
    bool dissolved;
  } cases[] = {{90, true}, {99.5f, false}, {100, false}, {101, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imageRight);
    makePages(1);
    ZPVisual* img = image(10, 10, c.imageRight, 90);
    ZPVisual* clip = group(ZPGROUP_CLIP, {rectPath(ZPPAINT_CLIP, 0, 0, 100, 100), img});
    add({clip, make(ZPVISUAL_GROUP)});
    // The second visual is a clip group without children; it goes in every case.
    zpGroupSetKind(page->head->next->next, ZPGROUP_CLIP);
    zpPageRemoveEmptyClips(page);
    if (c.dissolved) {
      EXPECT_EQ(page->head->next, img);
      EXPECT_EQ(img->next, nullptr);
    } else {
      EXPECT_EQ(page->head->next, clip);
      EXPECT_EQ(clip->next, nullptr);
      EXPECT_EQ(zpGroupGetLastChild(clip), img);
    }
  }
}

TEST_F(VisListTest, NestedClipsAreJudgedFromTheInsideOut) {
  // The inner clip cuts its image and stays; it lies within the outer rectangle, so the outer one
  // dissolves around it.
  ZPVisual* innerImage = image(0, 0, 60, 60);
  ZPVisual* inner = group(ZPGROUP_CLIP, {rectPath(ZPPAINT_CLIP, 10, 10, 50, 50), innerImage});
  ZPVisual* outer = group(ZPGROUP_CLIP, {rectPath(ZPPAINT_CLIP, 0, 0, 100, 100), inner});
  add({outer});
  zpPageRemoveEmptyClips(page);
  EXPECT_EQ(page->head->next, inner);
  EXPECT_EQ(zpGroupGetLastChild(inner), innerImage);
}

TEST_F(VisListTest, TextClipsWithoutTextOutlinesAreDropped) {
  // A clip that paints nothing, an unpainted path and then only marked content: dropped, its
  // children following in order. One with nothing after the two paths goes entirely.
  ZPVisual* bdc = make(ZPVISUAL_BMC);
  ZPVisual* emc = make(ZPVISUAL_EMC);
  ZPVisual* textClip =
      group(ZPGROUP_CLIP, {rectPath(ZPPAINT_CLIP, 0, 0, 50, 50), rectPath(ZPPAINT_NONE, 0, 0, 50, 50), bdc, emc});
  ZPVisual* bare = group(ZPGROUP_CLIP, {rectPath(ZPPAINT_CLIP, 0, 0, 50, 50), rectPath(ZPPAINT_NONE, 0, 0, 50, 50)});
  ZPVisual* other = image(0, 0, 10, 10);
  ZPVisual* imageClip =
      group(ZPGROUP_CLIP, {rectPath(ZPPAINT_CLIP, 0, 0, 50, 50), rectPath(ZPPAINT_NONE, 0, 0, 50, 50), other});
  add({textClip, bare, imageClip});
  zpPageDropAllTextClips(page);
  std::vector<ZPVisual*> left;
  for (ZPVisual* v = page->head->next; v; v = v->next) left.push_back(v);
  EXPECT_EQ(left, (std::vector<ZPVisual*>{bdc, emc, imageClip}));
  EXPECT_EQ(zpPageDropTextClips(page), 0);
}

// A page of a file whose fonts are Helvetica as F1 (a standard font: its outlines come from the
// installed metric-compatible font) and a Type 3 font as T3, whose glyphs are procedures.
class TextListTest : public ContentFileTest {
 protected:
  ZPVisual* load(const std::string& content) {
    const std::string glyph = "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f";
    ZPVisual* first = loadContent(
        content, "0 0 400 400", "<< /Font << /F1 5 0 R /T3 6 0 R >> >>",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
         "/CharProcs << /a 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
         "/FirstChar 97 /LastChar 97 /Widths [1000] >>",
         "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream"});
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    return first;
  }

  std::string shape(ZPVisual* first) {
    std::string out;
    char buffer[ZP_VISUAL_DESCRIBE_SIZE];
    for (ZPVisual* v = first; v; v = v->next) {
      if (!out.empty()) out += " ";
      out += zpVisualDescribe(v, buffer);
      if (zpVisualIsGroup(v)) out += "(" + shape(zpGroupGetFirstChild(v)) + ")";
    }
    return out;
  }
};

// A clip that paints nothing followed by an unpainted path, around text: the clip goes when the
// glyphs' outlines lie inside it, though the text's box (ascent to descent) reaches past it.
TEST_F(TextListTest, TextClipsGoWhenTheGlyphOutlinesLieInside) {
  struct Case {
    const char* content;
    const char* shape;
  } cases[] = {
      // "Hello" at 12 points from (10, 10): its box reaches down to y 7.4, its outlines to the
      // baseline and x 10.8 to 36.8.
      {"q 0 10 300 290 re W n 0 10 300 290 re n BT /F1 12 Tf 10 10 Td (Hello) Tj ET Q", "Text"},
      {"q 0 10 300 290 re W n 0 10 300 290 re n /Span << >> BDC BT /F1 12 Tf 10 10 Td (Hello) Tj ET EMC Q",
       "BDC Text EMC"},
      // Cut at x 30: a quarter of the outlines' area lies outside.
      {"q 0 10 30 290 re W n 0 10 30 290 re n BT /F1 12 Tf 10 10 Td (Hello) Tj ET Q", "Clip Group(Path Path Text)"},
      // Blanks have no outline: nothing to cut.
      {"q 0 10 5 5 re W n 0 10 5 5 re n BT /F1 12 Tf 100 100 Td (   ) Tj ET Q", "Text"},
      // A Type 3 glyph's outline is not made: the clip stays.
      {"q 0 11 300 289 re W n 0 11 300 289 re n BT /T3 12 Tf 10 10 Td (a) Tj ET Q", "Clip Group(Path Path Text)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(shape(load(c.content)), c.shape);
  }

  // The bounds themselves: the union of both runs' glyphs, placed by the text's page points.
  ZPVisual* first = load("BT /F1 12 Tf 10 10 Td (Hello) Tj 0 -100 Td (l) Tj ET");
  ASSERT_EQ(shape(first), "Text Text");
  ZPRect bounds{};
  int found = 0;
  ASSERT_EQ(zpTextOutlineBounds(page, first, nullptr, &bounds, &found), 0) << dvkErrorGetMessage();
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(bounds.left, 10.8, 0.5);
  EXPECT_NEAR(bounds.right, 36.8, 0.5);
  EXPECT_NEAR(bounds.top, 18.7, 0.5);
  EXPECT_NEAR(bounds.bottom, -90, 0.5);
  // The run stops before the second text.
  ASSERT_EQ(zpTextOutlineBounds(page, first, first->next, &bounds, &found), 0);
  EXPECT_NEAR(bounds.bottom, 10, 0.5);
}

TEST_F(TextListTest, CompactionDropsDeletedCharactersAndControlMarks) {
  ZPVisual* first = load("BT /F1 12 Tf 10 300 Td (abc) Tj 0 -50 Td (de) Tj 0 -50 Td (f) Tj ET 0 0 5 5 re f");
  ASSERT_EQ(shape(first), "Text Text Text Path");
  std::vector<ZPText*> texts;
  for (ZPVisual* v = first; v; v = v->next)
    if (ZPText* t = zpVisualAsText(v)) texts.push_back(t);
  ASSERT_EQ(texts.size(), 3u);
  // "abc" loses its middle character, "de" every one; "f" becomes a control mark.
  texts[0]->chars->chars[1].code = ZPTEXT_BLANK;
  for (uint64_t i = 0; i < texts[1]->chars->count; i++) texts[1]->chars->chars[i].code = ZPTEXT_BLANK;
  ZPFont* control = zpDocCreateControlFont(doc);
  ASSERT_NE(control, nullptr);
  texts[2]->font = control;

  // An unedited page keeps its characters when its galleys go.
  EXPECT_EQ(zpPageFreeGalleys(page), 0);
  EXPECT_EQ(shape(page->head->next), "Text Text Text Path");
  zpPageSetEdited(page);
  EXPECT_EQ(zpPageFreeGalleys(page), 0);
  EXPECT_EQ(shape(page->head->next), "Text Path");
  EXPECT_EQ(page->head->next, &texts[0]->header);
  ASSERT_EQ(texts[0]->chars->count, 2u);
  EXPECT_EQ(texts[0]->chars->chars[0].code, 'a');
  EXPECT_EQ(texts[0]->chars->chars[1].code, 'c');
  EXPECT_EQ(zpPageCompactTextVisuals(page), 0);  // again: nothing more goes
  EXPECT_EQ(texts[0]->chars->count, 2u);
  // A run divided into pieces keeps every character: the pieces count their places in it.
  texts[0]->chars->chars[0].code = ZPTEXT_BLANK;
  ZPText piece{};
  texts[0]->nextPiece = &piece;
  EXPECT_EQ(zpPageCompactTextVisuals(page), 0);
  EXPECT_EQ(texts[0]->chars->count, 2u);
  texts[0]->nextPiece = nullptr;
  page->editCount = 0;
}

TEST_F(VisListTest, DominantColourKindCountsStrokesAndFillsAndBreaksTiesLow) {
  EXPECT_EQ(zpPageDominantColourKind(page), -1);
  auto painted = [&](uint16_t paint, uint8_t fillKind, uint8_t strokeKind) {
    ZPVisual* v = rectPath(paint, 0, 0, 5, 5);
    auto* path = reinterpret_cast<ZPPath*>(v);
    path->fillColour.kind = fillKind;
    path->strokeColour.kind = strokeKind;
    return v;
  };
  for (int i = 0; i < 3; i++) add({painted(ZPPAINT_FILL, ZP_CS_CAL_RGB, ZP_CS_DEVICE_GRAY)});
  for (int i = 0; i < 3; i++) add({painted(ZPPAINT_STROKE, ZP_CS_DEVICE_GRAY, ZP_CS_DEVICE_RGB)});
  EXPECT_EQ(zpPageDominantColourKind(page), ZP_CS_DEVICE_RGB);
  // A stroked and filled path counts its stroke only.
  add({group(ZPGROUP_SELECT, {painted(ZPPAINT_FILL_STROKE, ZP_CS_DEVICE_RGB, ZP_CS_CAL_RGB)})});
  EXPECT_EQ(zpPageDominantColourKind(page), ZP_CS_CAL_RGB);
  EXPECT_EQ(zpPageDominantColourKind(nullptr), -1);
}

TEST_F(VisListTest, LinkedPagesAreListedOnceEach) {
  makePages(5);
  int32_t count = -1;
  EXPECT_EQ(zpPageGetLinkedPages(page, &count), nullptr);
  EXPECT_EQ(count, 0);
  // On page 2: galleys linking to page 3 (by reference), page 0 (by number), page 2 itself (left
  // out), and page 3 again with page 4.
  ZPPage* linking = zpDocGetPage(m.doc, 2);
  ASSERT_NE(linking, nullptr);
  ZPTextGalley* list = nullptr;
  const char* links[] = {"/NextPg @p3", "/PrevPg 0", "/PrevPg 2", "/NextPg @p3 /PrevPg 4"};
  for (int i = 3; i >= 0; i--) {
    auto* g = static_cast<ZPTextGalley*>(dvkChainAlloc(linking->galleyPool, sizeof(ZPTextGalley)));
    ASSERT_NE(g, nullptr);
    memset(g, 0, sizeof(*g));
    g->group.header.type = ZPVISUAL_GROUP;
    g->group.kind = ZPGROUP_TEXT;
    g->attribs = m.value(std::string("<< ") + links[i] + " >>", ZPOBJ_DICT).payload.dict;
    g->nextGalley = list;
    list = g;
  }
  linking->galleys = list;
  int32_t* pages = zpPageGetLinkedPages(linking, &count);
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(std::vector<int32_t>(pages, pages + count), (std::vector<int32_t>{3, 0, 4}));
  free(pages);
  linking->galleys = nullptr;
  zpPageRelease(linking);
}

TEST_F(VisListTest, GalleysCountOnlyWhenTheirGroupIsInTheDisplayList) {
  // Galley records live in the page's pool like every visual of its display list.
  auto* shown = static_cast<ZPTextGalley*>(dvkChainAlloc(page->visPool, sizeof(ZPTextGalley)));
  auto* gone = static_cast<ZPTextGalley*>(dvkChainAlloc(page->visPool, sizeof(ZPTextGalley)));
  for (ZPTextGalley* g : {shown, gone}) {
    memset(g, 0, sizeof(*g));
    g->group.header.type = ZPVISUAL_GROUP;
    g->group.kind = ZPGROUP_TEXT;
  }
  shown->nextGalley = gone;
  page->galleys = shown;
  ZPVisual* holder = group(ZPGROUP_SELECT, {rectPath(ZPPAINT_FILL, 0, 0, 5, 5)});
  zpGroupAppendChild(holder, &shown->group.header);
  add({holder});
  int32_t count = 0;
  ZPTextGalley** galleys = zpPageGetGalleys(page, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(galleys[0], shown);
  free(galleys);
  shown->group.header.hidden = 1;
  galleys = zpPageGetVisibleGalleys(page, nullptr, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(galleys[0], nullptr);
  free(galleys);
  EXPECT_EQ(zpDocFindPageOfGalley(m.doc, gone), page);
  page->galleys = nullptr;
  EXPECT_EQ(zpDocFindPageOfGalley(m.doc, gone), nullptr);
}

TEST_F(VisListTest, ParsingAnExtraStreamLeavesThePagesListInPlace) {
  for (int i = 0; i < 10; i++) add({rectPath(ZPPAINT_FILL, 0, 0, 5, 5)});
  ZPVisual* first = page->head->next;
  ZPVisual* last = page->lastVisual;
  DVKChain* pool = page->visPool;
  ZPMatrix ctm = page->run->gstate.ctm;
  // Two images, the second under a scale.
  ZPStream* picture = m.stream("picture", "A");
  picture->dict = m.value("<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
                          ZPOBJ_DICT)
                      .payload.dict;
  ZPDict* xobjects = zpDictCreate(m.doc);
  ZPObj pictureRef{};
  pictureRef.kind = ZPOBJ_REF;
  pictureRef.payload.ref = m.ref("picture");
  zpDictPut(xobjects, zpNameIntern("Im"), &pictureRef);
  ZPObj xobjectsValue{};
  xobjectsValue.kind = ZPOBJ_DICT;
  xobjectsValue.payload.dict = xobjects;
  zpDictPut(page->resources, zpNameIntern("XObject"), &xobjectsValue);
  ZPStream* stream = m.stream("extra", "/Im Do q 4 0 0 4 0 0 cm /Im Do Q");
  DVKChain* other = dvkChainCreate(4096);
  ZPMatrix shift{1, 0, 0, 1, 100, 0};
  ZPVisual* made = zpPageParseStreamToVisuals(page, stream, other, &shift, nullptr);
  EXPECT_EQ(page->head->next, first);
  EXPECT_EQ(page->lastVisual, last);
  EXPECT_EQ(page->visPool, pool);
  EXPECT_EQ(page->parseContext->pool, pool);
  EXPECT_EQ(zpVisualListCount(page->head->next), 10);
  EXPECT_EQ(memcmp(&page->run->gstate.ctm, &ctm, sizeof(ctm)), 0);
  ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpVisualListCount(made), 2);
  EXPECT_TRUE(dvkChainContains(other, made));
  EXPECT_FALSE(zpPageHasVisual(page, made));
  EXPECT_NEAR(zpVisualGetBBox(made).left, 100.0f, 1e-3f);  // under the given matrix
  ASSERT_NE(made->next, nullptr);
  EXPECT_NEAR(zpVisualGetBBox(made->next).right, 104.0f, 1e-3f);
  // The page's display list must be parsed first.
  makePages(1);
  page->parsed = 0;
  EXPECT_EQ(zpPageParseStreamToVisuals(page, stream, other, &shift, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PARSING);
  EXPECT_EQ(zpPageParseStreamToVisuals(page, nullptr, other, &shift, nullptr), nullptr);
  page->parsed = 1;
  dvkChainFree(other);
}

TEST_F(VisListTest, AnExtraStreamsUnpaintedPathStaysInItsOwnPool) {
  // A stream that ends with a path it never paints, run into a pool that is freed afterwards:
  // the next run must not add its segments to that path (freed memory under ASan).
  ZPPathWork* pathWork = zpPathGetWork(page);  // the page's own record, in its own pool
  ASSERT_NE(pathWork, nullptr);
  ZPMatrix identity{1, 0, 0, 1, 0, 0};
  ZPStream* open = m.stream("open", "0 0 m 10 10 l 20 0 l");
  DVKChain* first = dvkChainCreate(4096);
  zpPageParseStreamToVisuals(page, open, first, &identity, nullptr);
  EXPECT_EQ(page->run->pathWork, pathWork);
  EXPECT_EQ(pathWork->head.next, nullptr);
  dvkChainFree(first);
  ZPStream* box = m.stream("box", "0 0 5 5 re f");
  DVKChain* second = dvkChainCreate(4096);
  ZPVisual* made = zpPageParseStreamToVisuals(page, box, second, &identity, nullptr);
  ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
  EXPECT_NEAR(zpVisualGetBBox(made).right, 5.0f, 1e-3f);
  EXPECT_EQ(page->run->pathWork, pathWork);
  dvkChainFree(second);
}

TEST_F(VisListTest, KeepOnlyMarksEverythingOutsideTheArray) {
  ZPVisual* a = image(0, 0, 5, 5);
  ZPVisual* b = image(0, 0, 5, 5);
  ZPVisual* inSelect = image(0, 0, 5, 5);
  ZPVisual* select = group(ZPGROUP_SELECT, {inSelect});
  ZPVisual* clipPath = rectPath(ZPPAINT_CLIP, 0, 0, 9, 9);
  ZPVisual* clipped = image(1, 1, 2, 2);
  ZPVisual* clip = group(ZPGROUP_CLIP, {clipPath, clipped});
  add({a, b, select, clip});
  ZPVisual* keep[] = {a, select, clipPath};
  zpVisualsKeepOnly(page->head->next, keep, 3);
  EXPECT_FALSE(zpVisualIsRemoved(a));
  EXPECT_TRUE(zpVisualIsRemoved(b));
  EXPECT_FALSE(zpVisualIsRemoved(select));
  EXPECT_FALSE(zpVisualIsRemoved(inSelect));
  EXPECT_FALSE(zpVisualIsRemoved(clipPath));
  EXPECT_FALSE(zpVisualIsRemoved(clip));
  EXPECT_TRUE(zpVisualIsRemoved(clipped));

  int32_t count = 0;
  ZPVisual** shown = zpPageGetVisObjects(page->head->next, &count);
  EXPECT_EQ(std::vector<ZPVisual*>(shown, shown + count), (std::vector<ZPVisual*>{a, select, inSelect, clip, clipPath}));
  free(shown);
  zpPageSetAllRemoved(page, 1);
  EXPECT_EQ(zpPageGetVisObjects(page->head->next, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(VisListTest, ExtractingVisualsLeavesEveryMarkAsItWas) {
  ZPVisual* a = image(0, 0, 5, 5);
  ZPVisual* b = rectPath(ZPPAINT_FILL, 0, 0, 5, 5);
  ZPVisual* c = image(0, 0, 5, 5);
  add({a, b, c});
  b->removed = 1;
  page->editCount = 3;
  // The page is written with only the visuals kept.
  ZPVisual* keep[] = {a};
  std::string part = dir.file("part.pdf");
  ASSERT_EQ(zpPageExtractVisuals(page, part.c_str(), keep, 1, 0, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(qpdfPages(part), 1);
  EXPECT_EQ(run("qpdf --check " + q(part)).status, 0);
  std::filesystem::remove(part);
  ASSERT_EQ(zpPageSaveVisualsAsPdf(m.doc, keep, 1, 0, part.c_str(), 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(qpdfPages(part), 1);
  // Keeping every visual of an edited page writes its edits.
  b->removed = 0;
  ZPVisual* all[] = {a, b, c};
  ASSERT_EQ(zpPageExtractVisuals(page, part.c_str(), all, 3, 0, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(part)).status, 0);
  // Keeping every visual of an unedited page writes the page as it is.
  page->editCount = 0;
  ASSERT_EQ(zpPageExtractVisuals(page, part.c_str(), all, 3, 0, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(qpdfPages(part), 1);
  EXPECT_EQ(run("qpdf --check " + q(part)).status, 0);
  // A path that cannot be written (its folder is a plain file) gives the writing's error.
  FILE* blocker = fopen(dir.file("blocker").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  fclose(blocker);
  EXPECT_NE(zpPageExtractVisuals(page, dir.file("blocker/part.pdf").c_str(), all, 3, 0, 0), 0);
  EXPECT_NE(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
  page->editCount = 3;
  b->removed = 1;
  for (ZPVisual** list : {keep, all}) {
    zpPageExtractVisuals(page, dir.file("again.pdf").c_str(), list, list == keep ? 1 : 3, 0, 0);
    EXPECT_EQ(a->removed, 0);
    EXPECT_EQ(b->removed, 1);
    EXPECT_EQ(c->removed, 0);
    EXPECT_EQ(page->editCount, 3u);
  }
  EXPECT_EQ(zpPageExtractVisuals(nullptr, "x.pdf", keep, 1, 0, 0), 0);
  EXPECT_EQ(zpPageSaveVisualsAsPdf(m.doc, keep, 0, 0, dir.file("none.pdf").c_str(), 0), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.pdf")));
  EXPECT_EQ(zpPageSaveVisualsAsPdf(m.doc, keep, 1, 5, dir.file("none.pdf").c_str(), 0), DVK_ERR_OUT_OF_RANGE);
}

TEST_F(VisListTest, StepsThatReadCharactersRefuseAPageWithText) {
  // Without text visuals there is nothing to read: every step answers 0.
  ZPVisual* plain = image(0, 0, 5, 5);
  add({plain});
  ZPRect bounds{1, 1, 1, 1};
  int found = 1;
  EXPECT_EQ(zpTextOutlineBounds(page, plain, nullptr, &bounds, &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(zpPageCompactTextVisuals(page), 0);
  EXPECT_EQ(zpPageSetupTextVisuals(page), 0);
  EXPECT_EQ(zpPageJoinTextRuns(page), 0);
  EXPECT_EQ(zpPageComputeTables(page), 0);
  EXPECT_EQ(zpPageFindTextGaps(page), 0);

  // Text inside a group (a Text group: text visuals themselves come with the text layer): each step
  // needs the text layer and says so.
  ZPVisual* holder = group(ZPGROUP_SELECT, {group(ZPGROUP_TEXT, {image(0, 0, 1, 1)})});
  add({holder});
  struct Step {
    const char* name;
    int (*run)(ZPPage*);
  };
  const Step steps[] = {
      {"zpPageSetupTextVisuals", zpPageSetupTextVisuals},
      {"zpPageJoinTextRuns", zpPageJoinTextRuns},
      {"zpPageComputeTables", zpPageComputeTables},
      {"zpPageFindTextGaps", zpPageFindTextGaps},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    dvkErrorClear();
    EXPECT_EQ(step.run(page), DVK_ERR_NOT_IN_VERSION);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(step.name), std::string::npos) << dvkErrorGetMessage();
  }
  // A Text group without characters has no outline, and compaction leaves what is not a text
  // visual; freeing the galleys of an edited page compacts without fault.
  EXPECT_EQ(zpTextOutlineBounds(page, plain, nullptr, &bounds, &found), 0);
  EXPECT_EQ(found, 0);
  page->editCount = 1;
  page->galleysBuilt = 1;
  EXPECT_EQ(zpPageFreeGalleys(page), 0);
  EXPECT_EQ(page->galleysBuilt, 0);
  EXPECT_EQ(shape(), "Image Select Group(Text Group(Image))");
}

TEST_F(VisListTest, SavedMarksComeBackAndClearingKeepsNone) {
  ZPVisual* a = image(0, 0, 5, 5);
  ZPVisual* b = image(0, 0, 5, 5);
  add({a, b});
  b->removed = 1;
  zpPageSaveRemovedMarks(page);
  zpPageMarkAllVisuals(page);
  EXPECT_TRUE(zpVisualIsRemoved(a));
  zpPageRestoreRemovedMarks(page);
  EXPECT_FALSE(zpVisualIsRemoved(a));
  EXPECT_TRUE(zpVisualIsRemoved(b));
  EXPECT_EQ(zpPageClearVisualMarks(page), 0);
  EXPECT_FALSE(zpVisualIsRemoved(b));
  EXPECT_EQ(zpPageClearVisualMarksOnly(page), a);
}

TEST_F(VisListTest, PointQueriesPickTheSmallestOrTopmost) {
  ZPVisual* big = image(0, 0, 100, 100);
  ZPVisual* small = image(10, 10, 20, 20);
  ZPVisual* same = image(10, 10, 20, 20);
  ZPVisual* filled = rectPath(ZPPAINT_FILL, 50, 50, 60, 60);
  add({big, small, same, filled});
  EXPECT_EQ(zpPageFindImageAt(page, 15, 15), small);
  EXPECT_EQ(zpPageFindImageAt(page, 20, 20), small);  // edges included
  EXPECT_EQ(zpPageFindImageAt(page, 50, 90), big);
  EXPECT_EQ(zpPageFindImageAt(page, 200, 200), nullptr);
  EXPECT_EQ(zpVisualListFindAt(page->head->next, ZPPoint{55, 55}), filled);
  EXPECT_EQ(zpVisualListFindAt(page->head->next, ZPPoint{61, 55}), filled);  // tolerance 1
  EXPECT_EQ(zpPageFindLockedAt(page, 55, 55), nullptr);
  filled->locked = 1;
  EXPECT_EQ(zpPageFindLockedAt(page, 55, 55), filled);
  EXPECT_EQ(zpPageHasLockedVisuals(page), 1);
  EXPECT_EQ(zpPageFindSelectableAt(page, 55, 55, 0), nullptr);  // locked
}

TEST_F(VisListTest, FormResourceStackHoldsFiftyEntries) {
  ZPDict* dict = zpDictCreate(m.doc);
  for (int i = 0; i < ZPPAGE_FORM_RESOURCE_STACK; i++) ASSERT_EQ(zpPagePushFormResources(page, dict), 0);
  EXPECT_EQ(zpPagePushFormResources(page, dict), DVK_ERR_STACK_OVERFLOW);
  EXPECT_EQ(page->run->formResourceTop, ZPPAGE_FORM_RESOURCE_STACK - 1);
  for (int i = 0; i < ZPPAGE_FORM_RESOURCE_STACK + 3; i++) zpPagePopFormResources(page);
  EXPECT_EQ(page->run->formResourceTop, -1);

  DVKChain* pool = dvkChainCreate(1024);
  DVKChain* visPool = zpPageGetVisPool(page);
  zpPageSetVisPool(page, pool);
  EXPECT_EQ(page->parseContext->pool, pool);
  zpPageSetVisPool(page, visPool);
  EXPECT_EQ(zpPageGetVisPool(page), visPool);
  dvkChainFree(pool);
  page->run->gstateDepth = 4;
  zpPageResetGStateStack(page);
  EXPECT_EQ(page->run->gstateDepth, 0);
  EXPECT_FLOAT_EQ(page->run->gstateStack[0].lineWidth, 1.0f);
  zpPageStampRenderTime(page);
  EXPECT_GT(page->renderTime, 1600000000);
}

TEST_F(VisListTest, IntBufferAddsEachValueOnce) {
  DVKBuffer* buffer = dvkBufferCreateX();
  for (int32_t v : {3, 0, 3, -1, 0}) zpIntBufferAddUnique(buffer, v);
  auto* values = reinterpret_cast<int32_t*>(dvkBufferGetData(buffer));
  EXPECT_EQ(std::vector<int32_t>(values, values + dvkBufferGetLength(buffer) / 4), (std::vector<int32_t>{3, 0, -1}));
  dvkBufferFree(buffer);
  zpIntBufferAddUnique(nullptr, 1);
}

TEST_F(VisListTest, NextPageWithFieldIdsWrapsAndReleasesTheOthers) {
  makePages(4);
  ZPDict* p1 = m.dict("p1");
  ZPObj ids = m.value("[1 2]", ZPOBJ_ARRAY);
  zpDictPut(p1, zpNameIntern("FIDArray"), &ids);
  ZPPage* third = zpDocGetPage(m.doc, 2);
  ASSERT_NE(third, nullptr);
  ZPPage* found = zpDocFindNextPageWithFIDs(third, 0);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(m.doc->pages[3], nullptr);  // looked at and given back
  found = zpDocFindNextPageWithFIDs(third, 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->index, 1);
  EXPECT_EQ(zpPageHasFIDArray(found), 1);
  zpPageClearFIDArray(found);
  EXPECT_EQ(zpPageHasFIDArray(found), 0);
  zpPageRelease(found);
  zpPageRelease(third);
  EXPECT_EQ(zpDocFindNextPageWithFIDs(nullptr, 1), nullptr);
}

TEST_F(VisListTest, PageFlagsWithoutGalleysComeFromThePageDictionary) {
  EXPECT_EQ(zpPageIsOverset(page), 0);
  ASSERT_EQ(zpPageSetOverset(page, 1), 0);
  EXPECT_EQ(zpPageIsOverset(page), 1);
  EXPECT_EQ(zpPageHasParaStyles(page), 0);
  ZPObj para = m.value("<< /P1 << /Type /Para >> >>", ZPOBJ_DICT);
  zpDictPut(page->resources, zpNameIntern("Para"), &para);
  EXPECT_EQ(zpPageHasParaStyles(page), 1);
  EXPECT_EQ(zpPageHasClippedText(page), 0);
  EXPECT_EQ(zpPageFreeGalleys(page), 0);
  EXPECT_EQ(zpPageFindGalleyAt(page, 1, 1), nullptr);
  EXPECT_EQ(zpPageFindTLineNear(page, 1, 1, 10, 0), nullptr);
  zpPageRelayoutGalleys(page);
  zpPageDeleteTextClips(page);
  zpPageAllowClippedText(page);
  ZPRect rect{100, 0, 0, 100};
  ZPRect out{1, 1, 1, 1};
  EXPECT_EQ(zpPageDeleteTextInRects(page, &rect, 1, "Delete", &out), 0);
  EXPECT_EQ(out.right, 0.0f);
  EXPECT_EQ(zpPageHasPlacedForm(page), 0);
  EXPECT_EQ(zpPageRemovePlacedForm(page, &out), 0);
}

TEST_F(VisListTest, PlacedFormIsForgottenAndUnlinked) {
  ZPVisual* inner = image(0, 0, 5, 5);
  ZPVisual* form = group(ZPGROUP_FORM, {inner});
  add({form});
  zpPageContent(page)->placedForm = form;
  EXPECT_EQ(zpPageIsInPlacedForm(page, inner), 1);
  EXPECT_EQ(zpPageIsInPlacedForm(page, page->head->next->next), 0);
  ZPRect out{};
  uint32_t edits = page->editCount;
  EXPECT_EQ(zpPageRemovePlacedForm(page, &out), 0);
  EXPECT_EQ(zpPageContent(page)->placedForm, nullptr);
  EXPECT_EQ(page->head->next, nullptr);
  EXPECT_EQ(page->editCount, edits + 1);
  page->editCount = 0;
}

TEST_F(VisListTest, FreeingGalleysCutsTheChainAtTheOtherPage) {
  makePages(2);
  ZPPage* other = zpDocGetPage(m.doc, 1);
  ASSERT_NE(other, nullptr);
  ZPTextGalley here{};
  ZPTextGalley there{};
  ZPTLine lines[3]{};
  for (ZPTextGalley* g : {&here, &there}) {
    g->group.header.type = ZPVISUAL_GROUP;
    g->group.kind = ZPGROUP_TEXT;
  }
  // A story of three lines: two in a box on this page, one in a box on the other.
  here.firstLine = &lines[0];
  there.firstLine = &lines[2];
  for (int i = 0; i < 3; i++) {
    lines[i].page = i < 2 ? page : other;
    lines[i].galley = i < 2 ? &here : &there;
    lines[i].count = 1;
    lines[i].charBuf = dvkBufferCreateX();
  }
  lines[0].next = &lines[1];
  lines[1].prev = &lines[0];
  lines[1].next = &lines[2];
  lines[2].prev = &lines[1];
  here.runaround = static_cast<float(*)[4]>(calloc(2, sizeof(float[4])));
  here.runaroundCount = 2;
  page->galleys = &here;
  page->galleysBuilt = 1;
  other->galleys = &there;

  // Trimming only cuts links into the given page.
  page->editCount = 0;
  zpPageTrimGalleyLinks(page, other);
  EXPECT_EQ(lines[1].next, nullptr);
  EXPECT_EQ(lines[2].prev, nullptr);
  EXPECT_EQ(page->editCount, 1u);  // the line took over the cut-off paragraph's attributes
  lines[1].next = &lines[2];
  lines[2].prev = &lines[1];

  EXPECT_EQ(zpPageFreeGalleys(page), 0);
  EXPECT_EQ(page->galleys, nullptr);
  EXPECT_EQ(page->galleysBuilt, 0);
  EXPECT_EQ(here.runaround, nullptr);
  EXPECT_EQ(lines[2].prev, nullptr);  // the other page's line no longer reaches into this page
  EXPECT_EQ(lines[1].next, nullptr);
  EXPECT_EQ(lines[0].count, 0);
  EXPECT_EQ(lines[0].charBuf, nullptr);
  EXPECT_EQ(lines[2].count, 1);
  other->galleys = nullptr;
  dvkBufferFree(lines[2].charBuf);
  zpPageRelease(other);
  page->editCount = 0;
}

TEST_F(VisListTest, AdoptingMovesForeignVisualsIntoThePagePool) {
  DVKChain* foreign = dvkChainCreate(4096);
  ZPVisual* own = image(0, 0, 5, 5);
  ZPVisual* stranger = zpVisualCreate(foreign, ZPVISUAL_IMAGE, nullptr);
  stranger->bbox = ZPRect{9, 1, 2, 8};
  ZPVisual* last = image(0, 0, 5, 5);
  add({own, stranger, last});
  zpPageAdoptVisuals(page);  // not edited: nothing happens
  EXPECT_EQ(own->next, stranger);
  page->editCount = 1;
  zpPageAdoptVisuals(page);
  ZPVisual* copy = own->next;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, stranger);
  EXPECT_TRUE(zpPageOwnsMemory(page, copy));
  EXPECT_EQ(copy->next, last);
  EXPECT_EQ(last->prev, copy);
  EXPECT_EQ(zpVisualGetBBox(copy).right, 8.0f);
  page->editCount = 0;
  dvkChainFree(foreign);
}

}  // namespace

TEST_F(VisListTest, ParsedRectangularClipsDissolveOnlyAroundWhatLiesInside) {
  struct Case {
    const char* content;
    const char* shape;
  } cases[] = {
      // A filled rectangle inside the clip, on its edge, and 1 point beyond it.
      {"q 0 0 100 100 re W n 10 10 50 50 re f Q", "Path"},
      {"q 0 0 100 100 re W n 10 10 90 90 re f Q", "Path"},
      {"q 0 0 100 100 re W n 10 10 91 50 re f Q", "Clip Group(Path Path)"},
      // A clipped image: its Select wrapper goes with a clip that cuts nothing.
      {"q 0 0 100 100 re W n q 80 0 0 80 10 10 cm /Im Do Q Q", "Image"},
      {"q 0 0 100 100 re W n q 91 0 0 80 10 10 cm /Im Do Q Q", "Select Group(Clip Group(Path Image))"},
      // A clip that is not a rectangle stays.
      {"q 0 0 m 100 0 l 50 100 l h W n 40 10 10 10 re f Q", "Clip Group(Path Path)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    parsePage(c.content);
    EXPECT_EQ(shape(), c.shape);
  }
}

TEST_F(VisListTest, HitTestsFollowTheOutlineOfPaths) {
  // A filled triangle, whose box holds (10, 90) while its shape does not, and a stroked corner line
  // hit near its segments only.
  parsePage("0 0 m 100 0 l 100 100 l f 200 0 m 300 0 l 300 100 l S");
  ZPVisual* triangle = page->head->next;
  ZPVisual* corner = triangle->next;
  EXPECT_EQ(zpVisualListFindAt(page->head->next, ZPPoint{90, 10}), triangle);
  EXPECT_EQ(zpVisualListFindAt(page->head->next, ZPPoint{10, 90}), nullptr);
  EXPECT_EQ(zpVisualListFindAt(page->head->next, ZPPoint{250, 0.5f}), corner);
  EXPECT_EQ(zpVisualListFindAt(page->head->next, ZPPoint{250, 50}), nullptr);
  EXPECT_EQ(zpPageFindSelectableAt(page, 90, 10, 0), triangle);
  EXPECT_EQ(zpPageFindSelectableAt(page, 10, 90, 0), nullptr);
  corner->locked = 1;
  EXPECT_EQ(zpPageFindLockedAt(page, 299.5f, 50), corner);
  EXPECT_EQ(zpPageFindLockedAt(page, 90, 10), nullptr);
  // A stroked path meets a rectangle through its segments, not its box.
  ZPRect inside{95, 205, 85, 215};  // top, left, bottom, right
  EXPECT_FALSE(zpVisualMeetsRect(corner, &inside));
  ZPRect across{60, 290, 40, 310};
  EXPECT_TRUE(zpVisualMeetsRect(corner, &across));
}

TEST_F(VisListTest, HiddenVisualsFollowTheirLayers) {
  m.define("on", "<< /Type /OCG /Name (On) >>");
  m.define("off", "<< /Type /OCG /Name (Off) >>");
  m.define("child", "<< /Type /OCG /Name (Child) /Parent @off >>");
  m.define("catalogue", "<< /OCGs [@on @off @child] /D << /OFF [@off] >> >>");
  ZPObj link{};
  zpDictPut(m.doc->catalog, zpNameIntern("OCProperties"), zpObjSetRef(m.ref("catalogue"), &link));
  parsePage("/OC /A BDC 0 0 10 10 re f EMC /OC /B BDC 0 0 10 10 re f EMC /OC /C BDC q 0 0 10 10 re W n 1 1 2 2 re f Q EMC",
            "/Properties << /A @on /B @off /C @child >>");
  std::vector<ZPVisual*> paths;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
    if (zpVisualGetType(v) == ZPVISUAL_PATH && !zpVisualIsClipPath(v)) paths.push_back(v);
  ASSERT_EQ(paths.size(), 3u) << shape();
  EXPECT_FALSE(zpVisualIsHidden(page, paths[0]));
  EXPECT_TRUE(zpVisualIsHidden(page, paths[1]));
  EXPECT_TRUE(zpVisualIsHidden(page, paths[2]));  // its parent layer is off
  // Switching a layer changes the answer at once.
  zpLayerSetState(m.dict("off"), 1);
  EXPECT_FALSE(zpVisualIsHidden(page, paths[1]));
  EXPECT_FALSE(zpVisualIsHidden(page, paths[2]));
  zpLayerSetState(m.dict("on"), 0);
  EXPECT_TRUE(zpVisualIsHidden(page, paths[0]));
  // The user's own mark hides a visual on a visible layer.
  paths[1]->hidden = 1;
  EXPECT_TRUE(zpVisualIsHidden(page, paths[1]));
  // What a group on a layer that is off holds is hidden with it.
  ZPVisual* inner = rectPath(ZPPAINT_FILL, 0, 0, 5, 5);
  ZPVisual* holder = group(ZPGROUP_SELECT, {inner});
  add({holder});
  EXPECT_FALSE(zpVisualIsHidden(page, inner));
  holder->ocMembership = m.dict("on");
  EXPECT_TRUE(zpVisualIsHidden(page, inner));
  EXPECT_TRUE(zpVisualIsHidden(page, holder));
}

TEST_F(VisListTest, DominantColourOfAParsedPageBreaksTiesLow) {
  // Fills: RGB, Gray, CMYK; strokes: RGB, CMYK. RGB and CMYK tie at 2; the lower kind wins.
  parsePage("1 0 0 rg 0 0 10 10 re f 0 0 1 RG 0 0 10 10 re S 0.5 g 0 0 5 5 re f "
            "0 0 0 1 k 0 0 5 5 re f 1 1 1 0 K 0 0 5 5 re S");
  EXPECT_EQ(zpPageDominantColourKind(page), ZP_CS_DEVICE_RGB);
}

TEST_F(VisListTest, ContentInkAndVisibleBounds) {
  // A white background, a black square, and a square cut by a rectangular clip.
  parsePage("1 g 0 0 612 792 re f 0 g 100 100 50 50 re f q 0 0 120 120 re W n 0 0 200 200 re f Q");
  ZPRect content{};
  ASSERT_EQ(zpPageGetContentBounds(page, &content), 0);
  EXPECT_FLOAT_EQ(content.top, 200);
  EXPECT_FLOAT_EQ(content.right, 200);
  EXPECT_FLOAT_EQ(content.left, 0);
  ZPRect ink{};
  EXPECT_EQ(zpPageGetInkBounds(page, &ink), 1);
  EXPECT_FLOAT_EQ(ink.top, 150);
  EXPECT_FLOAT_EQ(ink.right, 150);
  ZPRect visible{};
  ASSERT_EQ(zpPageGetVisibleBounds(page, &visible), 0);
  EXPECT_FLOAT_EQ(visible.top, 150);
  EXPECT_FLOAT_EQ(visible.right, 150);
  EXPECT_FLOAT_EQ(visible.bottom, 0);
  // Only a given rectangle: the clipped square alone meets it.
  ZPRect within{}, rect{60, 0, 0, 60};
  zpVisualListGetBoundsInRect(page, page->head->next, nullptr, &within, &rect, 0, 1);
  EXPECT_FLOAT_EQ(within.top, 120);
  // A page with nothing on it has no ink, also when its white comes through a lookup table.
  parsePage("1 g 0 0 612 792 re f /CS0 cs 1 sc 0 0 300 300 re f 0 sc 10 10 5 5 re f",
            "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>] >>");
  ASSERT_EQ(zpPageGetContentBounds(page, &content), 0);
  EXPECT_FLOAT_EQ(content.top, 15);
  EXPECT_FLOAT_EQ(content.left, 10);
  parsePage("1 g 0 0 612 792 re f");
  EXPECT_EQ(zpPageGetInkBounds(page, &ink), 0);
}

TEST_F(VisListTest, ReplacingAndDeletingVisuals) {
  ZPVisual* a = rectPath(ZPPAINT_FILL, 0, 0, 5, 5);
  ZPVisual* b = rectPath(ZPPAINT_FILL, 0, 0, 5, 5);
  ZPVisual* inner = rectPath(ZPPAINT_FILL, 0, 0, 5, 5);
  ZPVisual* g = group(ZPGROUP_SELECT, {inner});
  add({a, b, g});
  // The visual itself changes nothing.
  zpPageReplaceVisualOne(page, b, b);
  EXPECT_EQ(topTypes(), (std::vector<int>{ZPVISUAL_PATH, ZPVISUAL_PATH, ZPVISUAL_GROUP}));
  EXPECT_EQ(a->next, b);
  // In the middle of a list, and as a group's first child.
  ZPVisual* x = make(ZPVISUAL_BMC);
  ZPVisual* y = make(ZPVISUAL_EMC);
  ZPVisual* pair[2] = {x, y};
  zpPageReplaceVisual(page, b, pair, 2);
  EXPECT_EQ(a->next, x);
  EXPECT_EQ(y->next, g);
  EXPECT_EQ(g->prev, y);
  ZPVisual* z = make(ZPVISUAL_MP);
  zpPageReplaceVisualOne(page, inner, z);
  EXPECT_EQ(zpGroupGetFirstChild(g), z);
  EXPECT_EQ(zpVisualGetParent(z), g);
  EXPECT_EQ(zpPageGetLastTopVisual(page), g);

  // Deleting with undo counts an edit; the record stays in the pool.
  uint32_t edits = zpPageGetEditCount(page);
  ASSERT_EQ(zpPageDeleteVisualWithUndo(page, g), 0);
  EXPECT_EQ(page->lastVisual, y);
  EXPECT_GT(zpPageGetEditCount(page), edits);
  EXPECT_TRUE(zpPageOwnsMemory(page, g));
  ASSERT_EQ(zpPageRemoveVisualWithTextUndo(page, x), 0);
  EXPECT_EQ(a->next, y);

  // After parsing, added visuals land at top level even when the last visual is inside a group.
  ZPVisual* h = group(ZPGROUP_SELECT, {rectPath(ZPPAINT_FILL, 0, 0, 1, 1)});
  add({h});
  page->lastVisual = zpGroupGetFirstChild(h);
  ZPVisual* after = rectPath(ZPPAINT_FILL, 0, 0, 1, 1);
  zpPageAddVisual(page, after);
  EXPECT_EQ(h->next, after);
  EXPECT_EQ(zpVisualGetParent(after), nullptr);
}

TEST_F(VisListTest, FailureMarksAndCounts) {
  EXPECT_FALSE(zpPageHasFailureMark(page, 49));
  ASSERT_EQ(zpPageAddFailureMark(page, 49), 0);
  ASSERT_EQ(zpPageAddFailureMark(page, 49), 0);  // once
  EXPECT_TRUE(zpPageHasFailureMark(page, 49));
  EXPECT_FALSE(zpPageHasFailureMark(page, 72));
  // Never for a page with unsaved edits; the mark is kept for when they are saved.
  zpPageSetEdited(page);
  EXPECT_FALSE(zpPageHasFailureMark(page, 49));
  page->editCount = 0;
  EXPECT_TRUE(zpPageHasFailureMark(page, 49));
  // The marks are no part of what is written.
  ZPDictEntry* e = zpDictFind(m.doc->catalog, zpNameIntern("RenderFailures"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->value.kind, ZPOBJ_OPERATOR);

  parsePage("0 0 10 10 re f 0 0 m 5 5 l S");
  int32_t visible = -1;
  EXPECT_EQ(zpPageCountText(page, &visible), 0);
  EXPECT_EQ(visible, 0);
  int32_t count = 0;
  ZPVisual** objects = zpPageGetVisObjectArray(page, &count);
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(objects[0], page->head->next);
  free(objects);
  EXPECT_EQ(zpVisualListCount(page->lastVisual), 1);
}

TEST_F(VisListTest, GroupTransformsMoveTheirSubtreeAndStopAtWhatIsNotThere) {
  ZPVisual* square = rectPath(ZPPAINT_FILL, 0, 0, 10, 10);
  ZPVisual* picture = make(ZPVISUAL_IMAGE);
  zpVisualGetImage(picture)->matrix = ZPMatrix{10, 0, 0, 10, 20, 0};
  zpImageComputeQuad(picture);
  ZPVisual* inner = group(ZPGROUP_CLIP, {rectPath(ZPPAINT_CLIP, 0, 0, 40, 40), picture});
  ZPVisual* g = group(ZPGROUP_SELECT, {square, inner});
  add({g});
  ZPMatrix shift{1, 0, 0, 1, 5, 7};
  ASSERT_EQ(zpGroupTransform(page, g, &shift, 1), 0);
  EXPECT_FLOAT_EQ(zpVisualGetBBox(square).left, 5);
  EXPECT_FLOAT_EQ(zpVisualGetBBox(square).top, 17);
  EXPECT_FLOAT_EQ(zpVisualGetBBox(picture).left, 25);
  EXPECT_FLOAT_EQ(zpGroupGetMatrix(g)->e, 5);
  EXPECT_FLOAT_EQ(zpGroupGetMatrix(inner)->f, 7);
  EXPECT_FLOAT_EQ(zpVisualGetBBox(g).right, 45);  // the clip's box, moved
  EXPECT_FLOAT_EQ(reinterpret_cast<ZPPath*>(square)->editMatrix.e, 5);

  // An image hook replaces the built-in image transform.
  static int calls;
  calls = 0;
  ZPImageTransformHook previous = zpSetImageTransformHook([](ZPPage*, ZPVisual*, const ZPMatrix*) {
    calls++;
    return 0;
  });
  ASSERT_EQ(zpGroupTransform(page, g, &shift, 1), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(zpVisualGetBBox(picture).left, 25);
  zpSetImageTransformHook(previous);

  // A signature keeps the linear part of the last transform.
  ZPVisual* signature = group(ZPGROUP_SELECT, {rectPath(ZPPAINT_STROKE, 0, 0, 5, 5)});
  ASSERT_EQ(zpGroupMakeSignature(page, signature, "Sig1"), 0);
  EXPECT_TRUE(zpGroupIsSignature(signature));
  EXPECT_STREQ(zpGroupGetSignatureID(signature), "Sig1");
  ZPMatrix scale{2, 0, 0, 3, 4, 4};
  ASSERT_EQ(zpGroupTransform(page, signature, &scale, 1), 0);
  const ZPMatrix& kept = reinterpret_cast<ZPGroup*>(signature)->signatureMatrix;
  EXPECT_FLOAT_EQ(kept.a, 2);
  EXPECT_FLOAT_EQ(kept.d, 3);
  EXPECT_FLOAT_EQ(kept.e, 0);

  // An Arrows group moves with its line (the heads are built again by the arrow module, whose own
  // tests follow them).
  ZPVisual* arrows = group(ZPGROUP_ARROWS, {rectPath(ZPPAINT_STROKE, 0, 0, 5, 5)});
  const float arrowsLeft = zpVisualGetBBox(arrows).left;
  EXPECT_EQ(zpGroupTransform(page, arrows, &shift, 1), 0);
  EXPECT_FLOAT_EQ(zpVisualGetBBox(arrows).left, arrowsLeft + 5);

  // A text box goes to the galley transform, which moves what it holds and takes the matrix once;
  // a hook, when set, has the box in its place.
  ZPVisual* text = zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr);
  ASSERT_NE(text, nullptr);
  reinterpret_cast<ZPGroup*>(text)->kind = ZPGROUP_TEXT;
  ZPVisual* inside = rectPath(ZPPAINT_FILL, 0, 0, 5, 5);
  zpGroupSetFirstChild(text, inside);
  zpGroupComputeQuad(text, 0);
  ASSERT_EQ(zpGroupTransform(page, text, &shift, 1), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(zpVisualGetBBox(inside).left, 5);
  EXPECT_FLOAT_EQ(zpGroupGetMatrix(text)->e, 5);
  EXPECT_FLOAT_EQ(zpVisualGetBBox(text).left, 5);
  static int hookCalls;
  hookCalls = 0;
  ZPTextGroupTransformHook old = zpSetTextGroupTransformHook([](ZPPage*, ZPVisual*, const ZPMatrix*, float) {
    hookCalls++;
    return 0;
  });
  EXPECT_EQ(zpGroupTransform(page, text, &shift, 1), 0);
  zpSetTextGroupTransformHook(old);
  EXPECT_EQ(hookCalls, 1);
  EXPECT_FLOAT_EQ(zpVisualGetBBox(inside).left, 5);  // the hook moved nothing
}

TEST_F(VisListTest, MultiplyingImagesWrapsEachImageIntoAMultiplyForm) {
  ZPVisual* picture = image(0, 0, 10, 10);
  ZPVisual* other = rectPath(ZPPAINT_FILL, 0, 0, 5, 5);
  add({picture, other});
  dvkErrorClear();
  ZPVisual* first = zpVisualListMultiplyImages(page, page->head->next);
  ASSERT_NE(first, picture) << dvkErrorGetMessage();
  EXPECT_TRUE(zpVisualIsFormGroup(first));
  EXPECT_EQ(zpGroupGetFirstChild(first), picture);
  EXPECT_EQ(page->head->next, first);
  EXPECT_EQ(first->next, other);  // the path is left as it was
}

TEST_F(VisListTest, HostileContentGivesBoundedAnswers) {
  // Clips nested far past the graphics-state stack, wild and non-finite coordinates.
  std::string content;
  for (int i = 0; i < 1000; i++) content += "q 0 0 100 100 re W n ";
  content += "1e38 1e38 m -1e38 1e38 l nan 0 l h f 0 0 1e38 1e38 re f 5 5 10 10 re f ";
  for (int i = 0; i < 1000; i++) content += "Q ";
  parsePage(content);
  int32_t depth = 0;
  for (ZPVisual* v = page->head->next; v; v = zpGroupGetFirstChild(v)) depth++;
  EXPECT_LE(depth, ZP_GSTATE_STACK_SIZE + 2);
  ZPRect r{};
  EXPECT_EQ(zpPageGetContentBounds(page, &r), 0);
  EXPECT_TRUE(std::isfinite(r.top) && std::isfinite(r.right));
  EXPECT_EQ(zpPageGetVisibleBounds(page, &r), 0);
  EXPECT_TRUE(std::isfinite(r.top) && std::isfinite(r.left));
  zpPageGetInkBounds(page, &r);
  EXPECT_LE(r.top, 792);
  EXPECT_NE(zpVisualListFindAt(page->head->next, ZPPoint{10, 10}), nullptr);
  EXPECT_GE(zpPageDominantColourKind(page), ZP_CS_DEVICE_GRAY);
  EXPECT_GT(zpVisualListCountAll(page->head->next), 3);
}
