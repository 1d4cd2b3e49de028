// A box whose rectangle is fixed, by a resize or by the settings stored with it, measures its text
// against its bottom and still has the paragraph mark at its end tidied when its sentence runs on
// into the next box: the two are kept apart on the box.
#include <gtest/gtest.h>

#include "document/zpdoc_state.h"
#include "text/test_zptlgalley_fixture.h"
#include "text/zptlchars.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlgalley_store.h"

namespace {

class GalleyTidyTest : public GalleyBoxTest {};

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
