// Removing watermarks from the view: the command asks first, and on Yes takes the watermark off
// every page it can read, leaving a page whose content cannot be read as it was. Outside readers
// judge the saved document.
#include <gtest/gtest.h>

#include <string>

#include "document/watermark_fixtures.h"
#include "document/zpdoc.h"
#include "content/pictures/zpplace.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/test_place_fixtures.h"
#include "pdf/zpserialise.h"
#include "platform/gui/msgbox.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

class WatermarkViewTest : public placetest::EngineTest {
 protected:
  TempDir dir;
  // The document of the pages, saved with the watermark on each of them.
  std::string marked(const std::vector<std::string>& contents) {
    std::string in = dir.file("in.pdf"), mark = dir.file("mark.pdf"), out = dir.file("marked.pdf");
    writeFile(in, watermarktest::pages(contents));
    writeFile(mark, watermarktest::markPage());
    ZPDoc* doc = zpDocOpen(in.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    if (!doc) return "";
    ZPPagePlacement r{};
    r.doc = doc;
    r.sourcePath = mark.c_str();
    r.mode = ZPPLACE_FIT;
    r.watermark = 1;
    for (r.pageIndex = 0; r.pageIndex < contents.size(); r.pageIndex++) EXPECT_EQ(zpDocPlacePage(&r), 0);
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    zpDocClose(doc);
    return out;
  }
  std::string text(const std::string& pdf, int page) {
    std::string n = std::to_string(page);
    return run("pdftotext -f " + n + " -l " + n + " " + q(pdf) + " -").out;
  }
};

}  // namespace

TEST_F(WatermarkViewTest, RemovingAsksFirstAndTakesTheWatermarkOffEveryPageThatCanBeRead) {
  for (const char* tool : {"pdftotext", "pdftoppm", "qpdf"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  std::string in = marked({watermarktest::kOwnContent, watermarktest::kBrokenContent, watermarktest::kSecondContent});
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView view;
  view.AttachPdf(doc, "", "");
  ASSERT_EQ(view.SetCurPage(0), 1);
  // The Remove command is enabled by a watermark on the current page.
  EXPECT_TRUE(view.CurPageHasWatermark());

  answer = IDNO;
  view.RemoveWatermarks();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Remove watermarks from all pages?");
  EXPECT_FALSE(zpDocIsModified(doc));

  answer = IDYES;
  view.RemoveWatermarks();
  EXPECT_EQ(messages.size(), 2u);  // the question again, and nothing else
  EXPECT_TRUE(zpDocIsModified(doc));
  EXPECT_FALSE(view.CurPageHasWatermark());
  std::string out = dir.file("out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  view.AttachPdf(nullptr, "", "");
  zpDocClose(doc);
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  for (int page : {1, 2, 3})
    EXPECT_EQ(text(out, page).find("DRAFT") != std::string::npos, page == 2) << page << ": " << text(out, page);
  EXPECT_EQ(differingShare(renderPdftoppm(dir, in, 2, "before"), renderPdftoppm(dir, out, 2, "after")), 0.0);
}
