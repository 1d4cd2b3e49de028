// Whether a page reads right to left, decided from the letters of its text on small hand-written
// pages whose font maps its codes to Hebrew letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "analysis/dvkrtl.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/runway.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A one-page file: /F1 draws Latin letters; /F2 (not embedded) draws the same codes, which its
// ToUnicode map turns into Hebrew letters (a..z to alef..tsadi).
std::string page(const std::string& content) {
  // The range maps code 61 to 05D0 and counts up from there, so "c" (63) becomes 05D2. Only
  // lowercase letters are covered, so Hebrew samples must be written in them.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Hebrew def "
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "1 beginbfrange <61> <7A> <05D0> endbfrange endcmap CMapName currentdict /CMap defineresource pop end end";
  // The position in the list gives the object number used by the references: 4 is the content, 5
  // and 6 the fonts, 7 the map. Both stream lengths are computed from the strings, so the samples
  // can be of any length.
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /DrawnHebrew /ToUnicode 7 0 R >>",
      "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream",
  };
  return makePdf(objects);
}

}  // namespace

TEST(RtlPage, PageReadsRightToLeftWhenMostOfItsLettersDo) {
  struct Case {
    const char* what;
    std::string content;
    int rightToLeft;
  };
  // The mixed samples are clear majorities: 20 Hebrew letters against the 3 of "Dan", then 18
  // Latin against 3 Hebrew. In the digits case 2 Hebrew letters stand against six digits, so
  // counting digits as Latin would turn the answer to 0. A page without letters reads left to
  // right.
  const Case cases[] = {
      {"Latin only", "BT /F1 12 Tf 20 350 Td (Quick brown fox) Tj ET", 0},
      {"Hebrew only", "BT /F2 12 Tf 20 350 Td (abcd efg hij) Tj ET", 1},
      {"Hebrew with Latin names and a number",
       "BT /F2 12 Tf 20 350 Td (abcdef ghij) Tj ET BT /F1 12 Tf 20 330 Td (Dan 2024) Tj ET "
       "BT /F2 12 Tf 20 310 Td (klmnop qrst) Tj ET",
       1},
      {"Latin quoting a Hebrew word", "BT /F1 12 Tf 20 350 Td (The word) Tj ET BT /F2 12 Tf 20 330 Td (abc) Tj ET "
       "BT /F1 12 Tf 20 310 Td (means father) Tj ET",
       0},
      {"digits do not decide", "BT /F2 12 Tf 20 350 Td (ab) Tj ET BT /F1 12 Tf 20 330 Td (123456) Tj ET", 1},
      {"no text", "0 0 10 10 re f", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case opens its file in a fresh environment, so nothing carries over from the page
    // before.
    ScopedGlobal global;
    ScopedZpd zpd;
    TempDir dir;
    std::string path = dir.file("page.pdf");
    writeFile(path, page(c.content));
    Runway* runway = runwayCreate(nullptr);
    DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr);
    DVKPage* p = dvkDocGetPage(doc, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(hebrewPageIsRightToLeft(p), c.rightToLeft);
    // Released in the reverse order of creation: the page came from the document, and the document
    // was opened on the runway.
    dvkPageFree(p);
    dvkDocFree(doc);
    runwayFree(runway);
  }
  // A null page is accepted and gives 0, the same answer as a page without text.
  EXPECT_EQ(hebrewPageIsRightToLeft(nullptr), 0);
}
