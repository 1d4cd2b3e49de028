// Removing watermarks: pages with content of their own get a watermark through the engine's page
// placement, drawn by a content stream the placement adds or as a form visual of an edited page's
// display list; the removal takes it off again. Outside readers judge the saved files: qpdf --check
// accepts them, pdftotext no longer finds the watermark's text, and pdftoppm draws every page as it
// drew the file before the watermark. A page whose content cannot be read is left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "content/zppagecontent.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/pictures/zpplace.h"
#include "document/watermark_fixtures.h"
#include "content/zpwatermark.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

using watermarktest::kBrokenContent;
using watermarktest::kOwnContent;
using watermarktest::kSecondContent;

class WatermarkFiles : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string mark;

  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftotext", "pdftoppm"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    mark = dir.file("mark.pdf");
    writeFile(mark, watermarktest::markPage());
  }

  std::string file(const std::string& name, const std::vector<std::string>& contents) {
    std::string path = dir.file(name);
    writeFile(path, watermarktest::pages(contents));
    return path;
  }

  // Saves the document as name, which qpdf must find sound.
  std::string save(ZPDoc* doc, const std::string& name) {
    std::string out = dir.file(name);
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    return out;
  }

  // The watermark on the 0-based pages of the document, at half opacity.
  void place(ZPDoc* doc, const std::vector<uint32_t>& on) {
    ZPPagePlacement r{};
    r.doc = doc;
    r.sourcePath = mark.c_str();
    r.mode = ZPPLACE_FIT;
    r.watermark = 1;
    r.opacity = 0.5f;
    for (uint32_t n : on) {
      r.pageIndex = n;
      ASSERT_EQ(zpDocPlacePage(&r), 0) << n << ": " << dvkErrorGetMessage();
    }
  }

  // in with the watermark on the 0-based pages, saved as name.
  std::string watermarked(const std::string& in, const std::vector<uint32_t>& on, const std::string& name) {
    ZPDoc* doc = zpDocOpen(in.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    if (!doc) return "";
    place(doc, on);
    std::string out = save(doc, name);
    zpDocClose(doc);
    return out;
  }

  std::string text(const std::string& pdf, int page) {
    std::string n = std::to_string(page);
    return run("pdftotext -f " + n + " -l " + n + " " + q(pdf) + " -").out;
  }

  // Page n (from 1) of a is drawn as page n of b.
  void expectSamePicture(const std::string& a, const std::string& b, int n) {
    Raster before = renderPdftoppm(dir, a, n, "a");
    ASSERT_GT(before.width, 0) << a;
    EXPECT_EQ(differingShare(before, renderPdftoppm(dir, b, n, "b")), 0.0) << "page " << n;
  }
};

}  // namespace

TEST_F(WatermarkFiles, AWatermarkDrawnByTheAddedStreamGoesAndThePagesDrawAsBefore) {
  std::string original = file("original.pdf", {kOwnContent, kSecondContent});
  std::string marked = watermarked(original, {0}, "marked.pdf");
  ASSERT_NE(text(marked, 1).find("DRAFT"), std::string::npos);
  ASSERT_NE(run("qpdf --qdf --object-streams=disable " + q(marked) + " -").out.find("/DravikWatermark"),
            std::string::npos);

  ZPDoc* doc = zpDocOpen(marked.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* first = zpDocGetPage(doc, 0);
  ZPPage* second = zpDocGetPage(doc, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(zpPageHasWatermark(first), 1);
  EXPECT_EQ(zpPageHasWatermark(second), 0);

  ZPRect area{};
  int32_t removed = -1;
  ASSERT_EQ(zpPageRemoveWatermark(first, &area, &removed), 0) << dvkErrorGetMessage();
  EXPECT_EQ(removed, 1);
  // The area the watermark covered: where the mark's 200 x 100 page landed on the page.
  EXPECT_GE(area.right - area.left, 199);
  EXPECT_GE(area.top - area.bottom, 99);
  EXPECT_GE(area.left, -0.5f);
  EXPECT_LE(area.right, 300.5f);
  EXPECT_EQ(zpPageHasWatermark(first), 0);
  EXPECT_GT(zpPageGetEditCount(first), 0u);
  EXPECT_TRUE(zpDocIsModified(doc));
  // The form is no longer named in the page's resources.
  ZPDict* xobjects = zpDictProbeDict(zpPageGetResources(first), "XObject");
  EXPECT_TRUE(!xobjects || !zpDictFind(xobjects, zpNameIntern("DravikForm1")));

  // A page without a watermark is left alone.
  ASSERT_EQ(zpPageRemoveWatermark(second, &area, &removed), 0) << dvkErrorGetMessage();
  EXPECT_EQ(removed, 0);
  EXPECT_TRUE(dvkRectIsEmpty(&area));
  EXPECT_EQ(zpPageGetEditCount(second), 0u);
  zpPageRelease(first);
  zpPageRelease(second);

  std::string out = save(doc, "removed.pdf");
  zpDocClose(doc);
  EXPECT_EQ(run("pdftotext " + q(out) + " -").out.find("DRAFT"), std::string::npos);
  EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + q(out) + " -").out.find("/DravikWatermark"),
            std::string::npos);
  EXPECT_NE(text(out, 1).find("Own text"), std::string::npos);
  for (int n : {1, 2}) expectSamePicture(original, out, n);
}

TEST_F(WatermarkFiles, AWatermarkPlacedIntoAnEditedDisplayListGoesWithItsForm) {
  std::string original = file("original.pdf", {kOwnContent});
  ZPDoc* doc = zpDocOpen(original.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageLoadContents(page), 0) << dvkErrorGetMessage();
  zpPageSetEdited(page);  // the placement then goes into the display list as a form visual
  place(doc, {0});
  ASSERT_NE(zpPageContent(page)->placedForm, nullptr);
  ASSERT_TRUE(zpVisualIsWatermark(zpPageContent(page)->placedForm));
  int32_t removed = 0;
  ASSERT_EQ(zpDocRemoveWatermark(doc, 0, nullptr, &removed), 0) << dvkErrorGetMessage();
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(zpPageContent(page)->placedForm, nullptr);
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) EXPECT_FALSE(zpVisualIsWatermark(v));
  zpPageRelease(page);
  std::string out = save(doc, "removed.pdf");
  zpDocClose(doc);
  EXPECT_EQ(text(out, 1).find("DRAFT"), std::string::npos);
  expectSamePicture(original, out, 1);
}

TEST_F(WatermarkFiles, APageWhoseContentCannotBeReadIsLeftAsItWas) {
  // A damaged page without a watermark has nothing to lose and is not read.
  std::string plain = file("broken.pdf", {kBrokenContent, kSecondContent});
  // Drawing a watermark form, the damaged stream fails the page's reading alone; wrapped by the
  // streams of a placed watermark, the reader that draws the page passes it by, but a page written
  // back from what it read would lose what follows the damage.
  const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
  const std::string form = "0.5 g 10 40 180 20 re f";
  std::string single = dir.file("single.pdf");
  writeFile(single,
            makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << " + font +
                         " /XObject << /Wm 7 0 R >> >> >>",
                     watermarktest::stream(std::string("q /Wm Do Q ") + kBrokenContent),
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 6 0 R /Resources << " + font +
                         " >> >>",
                     watermarktest::stream(kSecondContent),
                     "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /DravikWatermark /DravikWatermark /Length " +
                         std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream"}));
  std::string marked = watermarked(plain, {0, 1}, "marked.pdf");
  for (const std::string& in : {plain, single, marked}) {
    SCOPED_TRACE(in);
    ZPDoc* doc = zpDocOpen(in.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    ZPRect area{};
    int32_t removed = -1;
    dvkErrorClear();
    int rc = zpDocRemoveWatermark(doc, 0, &area, &removed);
    if (in == plain) {
      EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    } else {
      EXPECT_NE(rc, 0);
      EXPECT_EQ(dvkErrorGetCode(), rc);
    }
    EXPECT_EQ(removed, 0);
    ZPPage* page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(zpPageGetEditCount(page), 0u);
    zpPageRelease(page);
    // The sound page of the same document still loses its watermark.
    ASSERT_EQ(zpDocRemoveWatermark(doc, 1, &area, &removed), 0) << dvkErrorGetMessage();
    EXPECT_EQ(removed, in == marked ? 1 : 0);
    std::string out = save(doc, "out.pdf");
    zpDocClose(doc);
    expectSamePicture(in, out, 1);
    expectSamePicture(plain, out, 2);
  }
}
