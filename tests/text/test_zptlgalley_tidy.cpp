// A box whose rectangle is fixed, by a resize or by the settings stored with it, measures its text
// against its bottom and still has the paragraph mark at its end tidied when its sentence runs on
// into the next box: the two are kept apart on the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/zpdoc_state.h"
#include "edit/zpcharedit.h"
#include "text/test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlgalley_store.h"

namespace {

class GalleyTidyTest : public TextLineTest {
 protected:
  // A box from 200 down to 100 of one line per text, 20 points apart, joining the chain after the given line.
  ZPTextGalley* box(const std::vector<std::string>& texts, ZPTLine* after = nullptr) {
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    EXPECT_NE(g, nullptr);
    g->group.kind = ZPGROUP_TEXT;
    g->vAlign = 'T';
    g->galleyId = static_cast<uint32_t>(zpDocNewGalleyId(doc));
    ZPRect r{200, 10, 100, 150};
    g->group.header.bbox = r;
    dvkRectToQuad(&g->group.header.quad, &r);
    ZPTLine* prev = after;
    float y = r.top;
    for (const std::string& t : texts) {
      prev = line(t, prev, g);
      if (!g->firstLine) g->firstLine = prev;
      prev->box = ZPRect{y, r.left, y - 20, r.right};
      prev->baseline = y - 15;
      y -= 20;
      for (int32_t i = 0; i < prev->count; i++) zpGroupAppendChild(&g->group.header, prev->chars[i]);
    }
    zpPageAddVisual(page, &g->group.header);
    g->nextGalley = page->galleys;
    page->galleys = g;
    return g;
  }
};

TEST_F(GalleyTidyTest, ABoxWithAFixedRectangleIsMeasuredAndHasItsRunOnMarkTidied) {
  zpDocSetReflowing(doc, 1);  // no undo records: the boxes are built by hand
  const ZPRect rect{210, 10, 90, 160};
  struct Case {
    const char* how;
    bool resize;  // else set up from stored settings with a quad
  } cases[] = {{"resized", true}, {"restored", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ZPTextGalley* a = box({"first,\n"});
    ZPTextGalley* b = nullptr;
    if (c.resize) {
      b = box({"then more"}, zpGroupGetEndLine(a));
      ASSERT_EQ(zpGalleySetBounds(a, &rect), 0) << dvkErrorGetMessage();
    } else {
      // Each box is set up on its own, then the chain is linked.
      const float quad[8] = {10, 210, 160, 210, 160, 90, 10, 90};
      b = box({"then more"});
      for (ZPTextGalley* g : {a, b}) {
        ASSERT_EQ(zpStyleSetQuad(zpGalleyGetAttribs(&g->group.header), quad), 0) << dvkErrorGetMessage();
        ASSERT_EQ(zpGalleySetupBox(g, &rect), 0) << dvkErrorGetMessage();
      }
      zpTLLink(zpGroupGetEndLine(a), b->firstLine);
    }
    // The chain's end is measured against its box before any tidying...
    int32_t state = 0;
    zpTLCheckBottomFit(zpGroupGetEndLine(b), &state, nullptr);
    EXPECT_NE(state, 0) << "the bottom of the box is not tested";
    // ...and the mark between "first," and "then" goes, once.
    EXPECT_EQ(zpTLGalleyTidyParaBreaks(a), 1) << dvkErrorGetMessage();
    EXPECT_EQ(text(zpGroupGetLastLine(a)), u"first,");
    EXPECT_EQ(zpTLGalleyTidyParaBreaks(a), 0);
  }
  // A box left as the page made it is not measured until it is tidied.
  ZPTextGalley* plain = box({"alone"});
  int32_t state = 0;
  EXPECT_EQ(zpTLCheckBottomFit(plain->firstLine, &state, nullptr), 0);
  EXPECT_EQ(state, 0);
}

}  // namespace
