// Transparent content and CMYK shadings of a page drawn into opaque pictures for a PDF/A save: the
// picture takes the place of what it shows, and the display list is whole again after the draw.
#include <gtest/gtest.h>

#include <string>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/save/zppdfaflatten.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"

namespace {

class PdfaFlatten : public MemDocTest {};

// The list as letters: P path, C clipping path, I image, [ ] a group around its children. Every
// link is checked on the way: each visual's successor points back to it.
std::string shape(ZPVisual* first) {
  std::string out;
  for (ZPVisual* v = first; v; v = v->next) {
    if (v->next) EXPECT_EQ(v->next->prev, v);
    if (zpVisualIsGroup(v)) {
      ZPVisual* child = zpGroupGetFirstChild(v);
      if (child) EXPECT_EQ(child->prev, v);
      out += "[" + shape(child) + "]";
    } else if (v->type == ZPVISUAL_IMAGE) {
      out += "I";
    } else if (v->type == ZPVISUAL_PATH) {
      out += zpVisualIsClipOnlyPath(v) ? "C" : "P";
    } else {
      out += "?";
    }
  }
  return out;
}

bool holdsAlphaBelowOne(ZPDict* gs) {
  float alpha = 1;
  ZPObj* ca = gs ? zpDictProbe(gs, "ca") : nullptr;
  return ca && zpObjGetFiniteNumber(ca, &alpha) && alpha < 1;
}

TEST_F(PdfaFlatten, TouchingTransparentPathsBecomeOnePictureAndTheRestStays) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 200 100] /Contents @c "
                             "/Resources << /ExtGState << /H << /ca 0.5 >> /O << /ca 1 >> >> >>"),
            0);
  // An opaque square, then inside a clip two touching squares at half opacity, one apart from them
  // at full opacity again (cut by the clip), and an opaque square after the clip.
  m.stream("c", "0 0 1 rg 0 0 50 50 re f q 10 10 130 80 re W n /H gs 1 0 0 rg 20 20 40 40 re f 60 20 40 40 re f "
                "/O gs 0 1 0 rg 120 20 40 40 re f Q 0 0 0 rg 180 80 10 10 re f");
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ASSERT_EQ(shape(zpPageGetVisList(page, &status)), "P[CPPP]P");
  ZPPdfaFlattenCounts counts{};
  ASSERT_EQ(zpPDFAFlattenPage(page, 300, true, &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(counts.pictures, 1);
  EXPECT_EQ(counts.transparentLeft, 0);
  ZPVisual* first = zpPageGetVisList(page, &status);
  EXPECT_EQ(shape(first), "P[CIP]P");
  // The picture covers both squares and a point more, on whole pixels at 300 dpi, opaque.
  ZPVisual* clip = first->next;
  ZPVisual* picture = zpGroupGetFirstChild(clip)->next;
  ASSERT_EQ(picture->type, ZPVISUAL_IMAGE);
  const ZPRect box = picture->bbox;
  EXPECT_NEAR(box.left, 19, 0.25);
  EXPECT_NEAR(box.right, 101, 0.25);
  EXPECT_NEAR(box.bottom, 19, 0.25);
  EXPECT_NEAR(box.top, 61, 0.25);
  EXPECT_EQ(picture->extGStateTop, -1);
  ZPDict* image = zpImageGetDict(picture);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(zpObjGetInt(zpDictProbe(image, "Width")), 342);  // 82 points at 300 dpi, whole pixels
  EXPECT_EQ(zpDictProbe(image, "SMask"), nullptr);
  // The square that stays is drawn under states without the half opacity, which the page's
  // resources no longer hold either.
  ZPVisual* kept = picture->next;
  for (int16_t i = 0; i <= kept->extGStateTop; i++) EXPECT_FALSE(holdsAlphaBelowOne(kept->extGStateStack[i])) << i;
  ZPDict* states = zpDictProbeDict(zpPageGetResources(page), "ExtGState");
  ASSERT_NE(states, nullptr);
  EXPECT_FALSE(holdsAlphaBelowOne(zpDictProbeDict(states, "H")));
  EXPECT_NE(zpDictProbeDict(states, "O"), nullptr);
}

// Part 2 keeps its transparency; a shading in device CMYK becomes a picture in every part.
TEST_F(PdfaFlatten, WithoutTheTransparencyRuleOnlyCmykShadingsArePictures) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 200 100] /Contents @c /Resources << /ExtGState << /H << /ca 0.5 >> >> "
                             "/Shading << /S << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 200 0] "
                             "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 0 1 0] /N 1 >> >> >> >>"),
            0);
  m.stream("c", "q 0 0 100 100 re W n /S sh Q q /H gs 1 0 0 rg 120 20 40 40 re f Q");
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ASSERT_EQ(shape(zpPageGetVisList(page, &status)), "[CP]P");
  ZPPdfaFlattenCounts counts{};
  ASSERT_EQ(zpPDFAFlattenPage(page, 300, false, &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(counts.pictures, 1);
  EXPECT_EQ(counts.shadingsLeft, 0);
  EXPECT_EQ(shape(zpPageGetVisList(page, &status)), "[CI]P");
  ZPDict* states = zpDictProbeDict(zpPageGetResources(page), "ExtGState");
  EXPECT_TRUE(holdsAlphaBelowOne(states ? zpDictProbeDict(states, "H") : nullptr));
  ZPDict* shadings = zpDictProbeDict(zpPageGetResources(page), "Shading");
  EXPECT_TRUE(!shadings || !zpDictProbe(shadings, "S"));
}

}  // namespace
