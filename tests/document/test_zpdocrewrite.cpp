// Copies of edited pages carry their edits: an extract writes the edited page's display list into
// the copy, while the source page's Contents is put back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zppath.h"
#include "document/doc_testutil.h"
#include "document/zpdocmerge.h"
#include "pdf/zpfstream.h"
#include "pdf/zpserialise.h"
#include "tool_testutil.h"

namespace {

// Edits a page of a small two-page file and compares the fills read back from the copies made of
// it. SetUp writes one red and one blue page to a temporary directory, and firstFill reopens a
// written file, so the colour checks look at what was saved and not at the document still in
// memory. One test goes through the extract and the copy into another document, and the other
// calls the rewrite and restore pair directly. Both hold their page until its edited mark is
// cleared, then release it and close the document, in that order.
class DocRewrite : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string source;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    // A skip in SetUp keeps the test body from running, so both tests need qpdf here although only
    // the first one runs it.
    if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
    ensureStopOperators();
    // Length counts the operators alone, 25 bytes for either page, and leaves out the newline
    // before endstream.
    auto page = [](const std::string& ops) {
      return "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
    };
    source = dir.file("source.pdf");
    writeFile(source, makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>",
                               "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << >> >>",
                               "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << >> >>",
                               page("1 0 0 rg 10 10 30 30 re f"), page("0 0 1 rg 50 50 20 20 re f")}));
  }

  // The fill of the first visual of page n of a file.
  static std::vector<float> firstFill(const std::string& file, int n) {
    ZPDoc* doc = zpDocOpen(file.c_str());
    EXPECT_NE(doc, nullptr);
    if (!doc) return {};
    ZPPage* page = zpDocGetPage(doc, n);
    int status = 0;
    ZPVisual* v = page ? zpPageGetVisList(page, &status) : nullptr;
    // Stays empty when the page cannot be had or its first visual is not a path, so a comparison
    // with three components fails and nothing is misread as a ZPPath.
    std::vector<float> out;
    if (v && v->type == ZPVISUAL_PATH) {
      const ZPColour& c = reinterpret_cast<ZPPath*>(v)->fillColour;
      out.assign(c.components, c.components + c.count);
    }
    if (page) zpPageRelease(page);
    zpDocClose(doc);
    return out;
  }
};

TEST_F(DocRewrite, AnExtractCarriesTheEditAndTheSourceKeepsItsContents) {
  ZPDoc* doc = zpDocOpen(source.c_str());
  ASSERT_NE(doc, nullptr);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ZPVisual* v = zpPageGetVisList(page, &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(v, nullptr);
  // Only the display list turns green. The source's content stream still says red, so green in a
  // copy must have come from the list.
  zpColourSetRGB(&reinterpret_cast<ZPPath*>(v)->fillColour, 0, 1, 0);
  zpPageSetEdited(page);
  ZPDictEntry* contents = zpDictFind(page->dict, zpNameIntern("Contents"));
  ASSERT_NE(contents, nullptr);
  ZPObj before = contents->value;

  std::string out = dir.file("extract.pdf");
  ASSERT_EQ(zpDocExtractPages(doc, out.c_str(), 0, 2, 0, 0, nullptr), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(firstFill(out, 0), (std::vector<float>{0, 1, 0})) << "the edit reached the copy";
  EXPECT_EQ(firstFill(out, 1), (std::vector<float>{0, 0, 1})) << "the unedited page as it was";
  contents = zpDictFind(page->dict, zpNameIntern("Contents"));
  ASSERT_NE(contents, nullptr);
  EXPECT_TRUE(zpObjEqual(&contents->value, &before)) << "the source page's Contents is put back";

  // A copy into another document also carries the edit.
  ZPDoc* target = zpDocCreate();
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(zpDocCopyPagesTo(doc, target, 0, 1, 0), 0) << dvkErrorGetMessage();
  std::string copied = dir.file("copied.pdf");
  ASSERT_EQ(zpSerialise(copied.c_str(), target, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(firstFill(copied, 0), (std::vector<float>{0, 1, 0}));
  zpDocClose(target);

  zpPageClearEdited(page);
  zpPageRelease(page);
  zpDocClose(doc);
}

TEST_F(DocRewrite, AnEditedPageRewrittenIntoASlotIsRestoredFromIt) {
  ZPDoc* doc = zpDocOpen(source.c_str());
  ASSERT_NE(doc, nullptr);
  ZPPage* page = zpDocGetPage(doc, 1);
  ASSERT_NE(page, nullptr);
  // Loads a display list to write out but changes nothing in it: the edited mark is enough to have
  // the page rewritten.
  ASSERT_EQ(zpPageLoadContents(page), 0);
  zpPageSetEdited(page);
  // One slot for each page of the range, holding the Contents value that the rewrite replaced. The
  // restore needs the same range and the same slots.
  ZPObj slots[2] = {};
  ZPObj before = zpDictFind(page->dict, zpNameIntern("Contents"))->value;
  ASSERT_EQ(zpDocRewriteEditedPages(doc, 0, 2, 0, slots, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(slots[0].kind, ZPOBJ_NULL) << "page 1 has no edits";
  EXPECT_TRUE(zpObjEqual(&slots[1], &before));
  ZPObj now = zpDictFind(page->dict, zpNameIntern("Contents"))->value;
  ASSERT_EQ(now.kind, ZPOBJ_REF);
  // The rewrite names another object and keeps the old reference in the slot, so the restore can
  // put that reference back.
  EXPECT_NE(now.payload.ref, before.payload.ref);
  ASSERT_EQ(zpDocRestorePageContents(doc, 0, 2, slots), 0);
  now = zpDictFind(page->dict, zpNameIntern("Contents"))->value;
  EXPECT_TRUE(zpObjEqual(&now, &before));
  zpPageClearEdited(page);
  zpPageRelease(page);
  zpDocClose(doc);
}

}  // namespace
