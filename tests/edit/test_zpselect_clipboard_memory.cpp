// The in-memory copy of a selection: copying keeps it (and writes the clipboard file when asked),
// pasting puts a fresh copy on a page, selects it and moves it into place or leaves the page as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zppath.h"
#include "edit/test_zpselect_fixture.h"
#include "edit/zpselect_clipboard.h"
#include "runtime/diag.h"

namespace {

const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

class MemoryPasteTest : public SelectPageTest {
 protected:
  // Pages of the given media boxes and contents sharing font F1; page holds the first of them.
  void openPages(const std::vector<std::pair<std::string, std::string>>& pages) {
    close();
    ensureStopOperators();
    std::string kids;
    for (size_t i = 0; i < pages.size(); i++) kids += std::to_string(4 + 2 * i) + " 0 R ";
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                            std::to_string(pages.size()) + " >>",
                                        kFont};
    for (size_t i = 0; i < pages.size(); i++) {
      const std::string& content = pages[i].second;
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + pages[i].first +
                        "] /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
      objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    std::string path = dir.file("pages.pdf");
    writeFile(path, makePdf(objects));
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    zpPageGetVisList(page, &status);
    ASSERT_EQ(status, 0);
  }
  // Page n loaded with its display list (the reference is given back at the end of the test).
  ZPPage* pageAt(int32_t n) {
    ZPPage* p = zpDocGetPage(doc, n);
    EXPECT_NE(p, nullptr) << dvkErrorGetMessage();
    if (!p) return nullptr;
    held_.push_back(p);
    int s = 0;
    zpPageGetVisList(p, &s);
    EXPECT_EQ(s, 0);
    return p;
  }
  void TearDown() override {
    // Closing the document does not free the copy yet.
    if (doc) zpSelectFreeCopy(sel());
    for (ZPPage* p : held_) zpPageRelease(p);
    SelectPageTest::TearDown();
  }
  static std::vector<ZPVisual*> top(ZPPage* p) {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = p->head->next; v; v = v->next) out.push_back(v);
    return out;
  }
  static void expectRect(const ZPRect& got, const ZPRect& want) {
    EXPECT_FLOAT_EQ(got.left, want.left);
    EXPECT_FLOAT_EQ(got.bottom, want.bottom);
    EXPECT_FLOAT_EQ(got.right, want.right);
    EXPECT_FLOAT_EQ(got.top, want.top);
  }
  std::vector<ZPPage*> held_;
};

const char* kSquares = "0 0 1 rg 10 60 20 20 re f 1 0 0 rg 10 10 20 20 re f";

TEST_F(MemoryPasteTest, PastingOnItsOwnPageInModeZeroPutsAFreshCopyInPlace) {
  openPages({{"0 0 100 100", kSquares}});
  ZPVisual* blue = top(page)[0];
  ASSERT_EQ(zpSelectAppend(sel(), page, blue), 0);
  ASSERT_EQ(zpSelectCopy(sel(), 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(zpSelectHasCopy(sel()));
  // Copying changed nothing on the page.
  EXPECT_EQ(page->editCount, 0u);
  EXPECT_EQ(top(page).size(), 2u);

  ZPRect target{100, 0, 0, 100}, out{};
  int mode = 0;
  ASSERT_EQ(zpSelectPaste(sel(), 0, nullptr, &target, &out, 0, &mode, nullptr), 0) << dvkErrorGetMessage();
  std::vector<ZPVisual*> list = top(page);
  ASSERT_EQ(list.size(), 3u);
  ZPVisual* pasted = list[2];
  EXPECT_NE(pasted, blue);
  expectRect(pasted->bbox, blue->bbox);
  expectRect(out, blue->bbox);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{pasted});
  EXPECT_GT(page->editCount, 0u);
  // The copy stays for another paste.
  ASSERT_EQ(zpSelectPaste(sel(), 0, nullptr, &target, &out, 0, &mode, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(top(page).size(), 4u);
}

TEST_F(MemoryPasteTest, LatestCopyIsPastedInPlaceOnAPageOfTheSameSizeAndCopyingNothingKeepsIt) {
  if (!have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "qpdf or poppler-utils are missing";
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path.c_str());
  openPages({{"0 0 100 100", "BT /F1 12 Tf 10 80 Td (Keep) Tj ET BT /F1 12 Tf 10 20 Td (Drop) Tj ET"},
             {"0 0 100 100", ""}});
  std::vector<ZPVisual*> list = top(page);
  ASSERT_EQ(list.size(), 2u);
  char path[512] = "x";
  ASSERT_EQ(zpSelectAppend(sel(), page, list[0]), 0);
  ASSERT_EQ(zpSelectCopy(sel(), 0, path, 0), 0) << dvkErrorGetMessage();
  zpSelectClear(sel());
  ASSERT_EQ(zpSelectAppend(sel(), page, list[1]), 0);
  ASSERT_EQ(zpSelectCopy(sel(), 0, path, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(std::string(path), dir.file("taveloPDF/pallexClipboard"));
  ToolRun check = run("qpdf --check " + q(path));
  EXPECT_EQ(check.status, 0) << check.out;
  std::string words = run("pdftotext " + q(path) + " -").out;
  EXPECT_NE(words.find("Drop"), std::string::npos) << words;
  EXPECT_EQ(words.find("Keep"), std::string::npos) << words;

  // Nothing selected: nothing copied, the path emptied, the last copy kept.
  zpSelectClear(sel());
  ASSERT_EQ(zpSelectCopy(sel(), 0, path, 0), 0);
  EXPECT_EQ(path[0], 0);
  ASSERT_TRUE(zpSelectHasCopy(sel()));

  // Centring on a page of the same size keeps the copy where it stood.
  ZPPage* second = pageAt(1);
  ASSERT_NE(second, nullptr);
  ZPRect target{100, 50, 50, 100}, out{};
  int mode = 1;
  ASSERT_EQ(zpSelectPaste(sel(), 1, nullptr, &target, &out, 0, &mode, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(mode, 0);
  ASSERT_EQ(top(second).size(), 1u);
  expectRect(top(second)[0]->bbox, list[1]->bbox);
  expectRect(out, list[1]->bbox);

  zpSelectFreeCopy(sel());
  EXPECT_FALSE(zpSelectHasCopy(sel()));
  EXPECT_EQ(zpSelectPaste(sel(), 1, nullptr, &target, &out, 0, &mode, nullptr), 0);
  EXPECT_EQ(top(second).size(), 1u);
}

TEST_F(MemoryPasteTest, MovedPasteLandsByTheCropBoxesOrLeavesThePageAsItWas) {
  openPages({{"0 0 100 100", kSquares}, {"50 50 250 250", ""}});
  ZPVisual* blue = top(page)[0];
  ASSERT_EQ(zpSelectAppend(sel(), page, blue), 0);
  ASSERT_EQ(zpSelectCopy(sel(), 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ZPPage* other = pageAt(1);
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* name;
    int mode;
    ZPRect target;
    ZPRect expected;
  } cases[] = {
      // The offset to the crop box's corner is kept.
      {"keep the offset", 2, ZPRect{}, ZPRect{130, 60, 110, 80}},
      // Centred in the part of the target that lies on the page.
      {"centre", 1, ZPRect{250, 150, 0, 250}, ZPRect{160, 190, 140, 210}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = top(other).size();
    ZPRect out{};
    int mode = c.mode;
    ASSERT_EQ(zpSelectPaste(sel(), 1, nullptr, &c.target, &out, 0, &mode, nullptr), 0) << dvkErrorGetMessage();
    expectRect(out, c.expected);
    ASSERT_EQ(top(other).size(), before + 1);
    expectRect(top(other).back()->bbox, c.expected);
  }
}

TEST_F(MemoryPasteTest, GuidesAreNeverPasted) {
  openPages({{"0 0 100 100", kSquares}, {"0 0 100 100", ""}});
  std::vector<ZPVisual*> list = top(page);
  reinterpret_cast<ZPPath*>(list[1])->guideFlags = ZPGUIDE_VERTICAL;
  ASSERT_EQ(zpSelectAppend(sel(), page, list[0]), 0);
  ASSERT_EQ(zpSelectAppend(sel(), page, list[1]), 0);
  ASSERT_EQ(zpSelectCopy(sel(), 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ZPPage* second = pageAt(1);
  ASSERT_NE(second, nullptr);
  int mode = 0;
  ASSERT_EQ(zpSelectPaste(sel(), 1, nullptr, nullptr, nullptr, 0, &mode, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(top(second).size(), 1u);
  EXPECT_EQ(zpVisualGetGuideFlags(top(second)[0]), 0);
  expectRect(top(second)[0]->bbox, list[0]->bbox);
}

}  // namespace
