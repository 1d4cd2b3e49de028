// Text that runs out of a box of a linked chain moves on into the next box: lines that reach below
// their box, not only lines the layout marked clipped; a box whose lines all fit gives nothing, and
// the chain's last box has nowhere to give to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/zpdoc_state.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/test_zptline_fixture.h"
#include "text/zptlflowoverset.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zpdoclayout.h"

namespace {

// Boxes built by hand: one line per text, 20 points apart from the top; the box's frame reaches
// down to bottom (below its last line when bottom is 0), and it joins the chain after the line.
class FlowOversetTest : public TextLineTest {
 protected:
  ZPTextGalley* box(const std::vector<std::string>& texts, float top, float bottom, ZPTLine* after = nullptr) {
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    EXPECT_NE(g, nullptr);
    g->group.kind = ZPGROUP_TEXT;
    g->vAlign = 'T';
    g->galleyId = static_cast<uint32_t>(zpDocNewGalleyId(doc));
    ZPTLine* prev = after;
    float y = top;
    for (const std::string& t : texts) {
      prev = line(t, prev, g);
      if (!g->firstLine) g->firstLine = prev;
      prev->box = ZPRect{y, 0, y - 20, 100};
      prev->baseline = y - 15;
      y -= 20;
      for (int32_t i = 0; i < prev->count; i++) zpGroupAppendChild(&g->group.header, prev->chars[i]);
    }
    ZPRect bounds{top, 0, bottom != 0 ? bottom : y, 100};
    ZPQuad quad;
    dvkRectToQuad(&quad, &bounds);
    zpGalleySetQuad(g, &quad);
    zpPageAddVisual(page, &g->group.header);
    g->nextGalley = page->galleys;
    page->galleys = g;
    return g;
  }
  static std::u16string boxText(ZPTextGalley* g) {
    std::u16string out;
    for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next) out += (l == g->firstLine ? u"" : u"|") + text(l);
    return out;
  }
};

TEST_F(FlowOversetTest, LinesBelowTheBoxMoveOnIntoTheNextBox) {
  // The first box is one line high (200 to 180) and holds three.
  ZPTextGalley* a = box({"ab", "cd", "ef"}, 200, 180);
  ZPTextGalley* b = box({"gh\n"}, 100, 0, zpGroupGetEndLine(a));
  EXPECT_EQ(zpGalleyHasOverflow(a), 1);
  EXPECT_EQ(zpGalleyHasOverflow(b), 0);
  int32_t moved = -1;
  ASSERT_EQ(zpTLFlowOversetText(b->firstLine, &moved), 0) << dvkErrorGetMessage();
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(boxText(a), u"ab");
  EXPECT_EQ(text(b->firstLine).substr(0, 4), u"cdef");
  EXPECT_EQ(zpGalleyHasOverflow(a), 0);
}

TEST_F(FlowOversetTest, BoxesThatHoldTheirTextAndTheLastBoxGiveNothing) {
  ZPTextGalley* a = box({"ab", "cd"}, 200, 0);
  ZPTextGalley* b = box({"ef", "gh", "ij"}, 100, 80, zpGroupGetEndLine(a));
  EXPECT_EQ(zpGalleyHasOverflow(a), 0);
  EXPECT_EQ(zpGalleyHasOverflow(b), 1);  // overflowing, but the chain ends with it
  int32_t moved = -1;
  ASSERT_EQ(zpTLFlowOversetText(a->firstLine, &moved), 0) << dvkErrorGetMessage();
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(boxText(a), u"ab|cd");
  EXPECT_EQ(boxText(b), u"ef|gh|ij");
  EXPECT_EQ(zpTLFlowOversetText(nullptr, &moved), 0);
  EXPECT_EQ(moved, 0);
}

}  // namespace
