// A page's margin widths: read without writing, stored in the page dictionary and saved with it,
// refused when negative, and the margin box they leave inside the CropBox.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/content_testutil.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "tool_testutil.h"

namespace {

class Margins : public ContentFileTest {};

void expectRect(const ZPRect& r, float left, float bottom, float right, float top) {
  EXPECT_FLOAT_EQ(r.left, left);
  EXPECT_FLOAT_EQ(r.bottom, bottom);
  EXPECT_FLOAT_EQ(r.right, right);
  EXPECT_FLOAT_EQ(r.top, top);
}

}  // namespace

TEST_F(Margins, StoredInThePageAndSavedWithIt) {
  ASSERT_NE(loadContent("0 0 5 5 re f", "0 0 600 800"), nullptr);
  ZPRect m{1, 2, 3, 4};
  zpPageGetMargins(page, &m);
  expectRect(m, 0, 0, 0, 0);
  // Reading a page without margins leaves its dictionary as it was.
  EXPECT_EQ(zpDictProbe(page->dict, "Margins"), nullptr);

  const ZPRect widths{40, 10, 20, 30};  // top, left, bottom, right
  ASSERT_EQ(zpPageSetMargins(page, &widths), 0) << dvkErrorGetMessage();
  zpPageGetMargins(page, &m);
  expectRect(m, 10, 20, 30, 40);
  ZPRect box;
  zpPageGetMarginBox(page, &box);
  expectRect(box, 10, 20, 570, 760);

  const std::string out = dir.file("margins.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + out).status, 0);
    const ToolRun shown = run("qpdf --show-object=3 " + out);  // the page dictionary
    EXPECT_NE(shown.out.find("/Margins [ 10 20 30 40 ]"), std::string::npos) << shown.out;
  }
  close();
  doc = zpDocOpen(out.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  zpPageGetMargins(page, &m);
  expectRect(m, 10, 20, 30, 40);
}

TEST_F(Margins, RefusesNegativeWidthsAndKeepsTheBoxInsideTheCrop) {
  ASSERT_NE(loadContent("0 0 5 5 re f", "0 0 600 800"), nullptr);
  for (float bad : {-1.0f, NAN, INFINITY}) {
    const ZPRect widths{0, bad, 0, 0};
    EXPECT_EQ(zpPageSetMargins(page, &widths), DVK_ERR_INVALID_ARG);
    dvkErrorClear();
  }
  EXPECT_EQ(zpDictProbe(page->dict, "Margins"), nullptr);
  // Margins wider than the page leave the CropBox's sides; the other direction keeps its margins.
  const ZPRect wide{10, 400, 10, 300};
  ASSERT_EQ(zpPageSetMargins(page, &wide), 0);
  ZPRect box;
  zpPageGetMarginBox(page, &box);
  expectRect(box, 0, 10, 600, 790);
}
