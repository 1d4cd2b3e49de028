// Highlights made from marked lines: one annotation with a quadrilateral for each line, saved so
// that qpdf accepts the file and other readers find the quadrilaterals in their place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "annot_testutil.h"
#include "popup_testutil.h"
#include "annots/zpannot.h"
#include "annots/zphighlight.h"
#include "content/zpcolour.h"
#include "pdf/zpserialise.h"

namespace {

using Highlight = AnnotPageTest;

ZPQuad line(float left, float bottom, float right, float top) {
  return ZPQuad{{{left, bottom}, {left, top}, {right, top}, {right, bottom}}};
}

TEST_F(Highlight, ThreeLinesGiveOneAnnotationWithThreeQuadrilateralsThatSurviveASave) {
  open("", {});
  const ZPQuad lines[3] = {line(20, 250, 200, 262), line(20, 236, 180, 248), line(20, 222, 90, 234)};
  ZPColour green{};
  zpColourSetRGB(&green, 0, 1, 0);
  ZPAnnot* annot = zpPageAddHighlight(page, lines, 3, nullptr, &green, 0.5f);
  ASSERT_NE(annot, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(annot->kind, ZPANNOT_HIGHLIGHT);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_NEAR(annot->rect.left, 20, 0.01);
  EXPECT_NEAR(annot->rect.top, 262, 0.01);
  EXPECT_NEAR(annot->rect.bottom, 222, 0.01);
  EXPECT_NEAR(annot->rect.right, 200, 0.01);

  const std::string out = dir.file("highlight.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  close();
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  }
  // Read back: the quadrilaterals in order, each line's corners in place.
  doc = zpDocOpen(out.c_str());
  ASSERT_NE(doc, nullptr);
  page = zpDocGetPage(doc, 0);
  ASSERT_EQ(records().size(), 1u);
  ZPQuad read[4];
  ASSERT_EQ(zpAnnotGetQuadPoints(records()[0]->dict, read, 4), 3);
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 4; k++) {
      EXPECT_NEAR(read[i].pt[k].x, lines[i].pt[k].x, 0.01) << i << " " << k;
      EXPECT_NEAR(read[i].pt[k].y, lines[i].pt[k].y, 0.01) << i << " " << k;
    }
  EXPECT_NEAR(records()[0]->colour[1], 1, 0.01);
  EXPECT_NEAR(records()[0]->colour[0], 0, 0.01);
}

// The note: a Popup beside the highlight that names it as Parent, and that the highlight names as
// its Popup, both in Annots; qpdf accepts the file and mutool follows both references.
TEST_F(Highlight, ItsNoteIsAPopupThatReadersFollowBothWays) {
  open("", {});
  const ZPQuad lines[1] = {line(20, 250, 120, 262)};
  ZPRect bounds{};
  dvkQuadBounds(&bounds, &lines[0]);
  const ZPRect popup = zpHighlightPopupRect(bounds);
  EXPECT_FLOAT_EQ(popup.left, 30);
  EXPECT_FLOAT_EQ(popup.top, 252);
  EXPECT_FLOAT_EQ(popup.right, 230);
  EXPECT_FLOAT_EQ(popup.bottom, 52);
  ZPAnnot* annot = zpPageAddHighlight(page, lines, 1, nullptr, nullptr, 1, &popup);
  ASSERT_NE(annot, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(annot->popupDict, nullptr);
  EXPECT_EQ(zpPageGetAnnotCount(page), 2);

  const std::string out = dir.file("note.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  close();
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  }
  if (have("mutool")) {
    // The highlight names the popup and the popup the highlight; the page's Annots holds both.
    const HighlightPopupLinks links = mutoolHighlightPopup(out);
    ASSERT_FALSE(links.highlight.empty());
    ASSERT_FALSE(links.popup.empty());
    EXPECT_TRUE(links.highlightNamesPopup) << links.highlight;
    EXPECT_TRUE(links.popupNamesHighlight) << links.popup;
    const std::string pageLine = run("mutool show " + q(out) + " grep").out;
    const std::string hl = links.highlight.substr(0, links.highlight.find(' '));
    const std::string pp = links.popup.substr(0, links.popup.find(' '));
    const size_t at = pageLine.find("/Annots[");
    ASSERT_NE(at, std::string::npos);
    const std::string list = pageLine.substr(at, pageLine.find(']', at) - at);
    EXPECT_NE(list.find(hl + " "), std::string::npos) << list;
    EXPECT_NE(list.find(pp + " "), std::string::npos) << list;
  }
  doc = zpDocOpen(out.c_str());
  ASSERT_NE(doc, nullptr);
  page = zpDocGetPage(doc, 0);
  ASSERT_EQ(zpPageGetAnnotCount(page), 2);
  for (ZPAnnot* a : records()) {
    if (a->kind != ZPANNOT_HIGHLIGHT) continue;
    EXPECT_EQ(zpAnnotHasPopup(a), 1);
    ZPRect read{};
    ASSERT_EQ(zpAnnotGetRect(a->popupDict, &read), 0);
    dvkRectNormalise(&read);
    EXPECT_NEAR(read.left, 30, 0.01);
    EXPECT_NEAR(read.bottom, 52, 0.01);
  }
}

TEST_F(Highlight, NoQuadrilateralsOrCornersThatAreNotNumbersMakeNothing) {
  open("", {});
  EXPECT_EQ(zpPageAddHighlight(page, nullptr, 0, nullptr, nullptr, 1), nullptr);
  const ZPQuad bad[1] = {line(0, 0, NAN, 10)};
  EXPECT_EQ(zpPageAddHighlight(page, bad, 1, nullptr, nullptr, 1), nullptr);
  const ZPQuad good[1] = {line(0, 0, 10, 10)};
  const ZPRect empty{5, 5, 5, 5};
  EXPECT_EQ(zpPageAddHighlight(page, good, 1, nullptr, nullptr, 1, &empty), nullptr);
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(zpPageGetAnnotCount(page), 0);
}

}  // namespace
