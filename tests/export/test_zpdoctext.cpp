// A document's plain text: its pages' texts in page order, a blank line between them; pages that
// fail to read are skipped and counted; a bound on the length refuses a longer text whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "edit/reportlab_testutil.h"
#include "export/zpdoctext.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

class DocText : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override {
    if (doc) zpDocClose(doc);
    dvkErrorClear();
  }
  void open(const std::string& path) {
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
};

std::string streamObject(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Pages of 300 x 300 points in Helvetica (object 3), one per content.
std::string helveticaPages(const std::vector<std::string>& contents) {
  std::string kids;
  for (size_t i = 0; i < contents.size(); i++) kids += std::to_string(4 + 2 * i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  for (size_t i = 0; i < contents.size(); i++) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back(streamObject(contents[i]));
  }
  return makePdf(objects);
}

TEST_F(DocText, ThreePagesOfAnotherProducerComeInPageOrder) {
  const std::string pdf =
      reportlabtest::pdf(dir, "three.pdf",
                         "for words in ['Alpha first page', 'Beta second page', 'Gamma third page']:\n"
                         "    c.setFont('Helvetica', 14); c.drawString(72, 700, words); c.drawString(72, 680, 'line two')\n"
                         "    c.showPage()\n");
  if (pdf.empty()) GTEST_SKIP() << "reportlab is missing";
  open(pdf);
  std::u16string text;
  ZPDocTextCount counts{-1, -1};
  ASSERT_EQ(zpDocGetPlainText(doc, 0, &text, &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text, u"Alpha first page\nline two\n\nBeta second page\nline two\n\nGamma third page\nline two\n");
  EXPECT_EQ(counts.pages, 3);
  EXPECT_EQ(counts.failedPages, 0);
}

// A damaged page is left out whole (not what was read of it), a page without text adds nothing,
// and the bound counts 16-bit units of the joined text.
TEST_F(DocText, DamagedPagesAreSkippedAndTheBoundRefusesALongerText) {
  const std::string pdf = dir.file("mixed.pdf");
  writeFile(pdf, helveticaPages({"BT /F1 10 Tf 20 250 Td (one) Tj ET",
                                 "BT /F1 10 Tf 20 250 Td (half) Tj ET foo foo foo foo foo foo foo foo foo foo foo foo",
                                 "0 0 10 10 re f", "BT /F1 10 Tf 20 250 Td (\\351t\\351) Tj ET"}));
  open(pdf);
  std::u16string text;
  ZPDocTextCount counts{};
  ASSERT_EQ(zpDocGetPlainText(doc, 0, &text, &counts), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text, u"one\n\n\u00e9t\u00e9\n");
  EXPECT_EQ(counts.pages, 3);
  EXPECT_EQ(counts.failedPages, 1);
  EXPECT_EQ(dvkErrorGetCode(), 0) << "a skipped page's error stays behind";

  ASSERT_EQ(zpDocGetPlainText(doc, text.size(), &text, nullptr), 0);
  EXPECT_EQ(text.size(), 9u);
  EXPECT_EQ(zpDocGetPlainText(doc, 8, &text, &counts), DVK_ERR_LIMIT_CHECK);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}

}  // namespace
