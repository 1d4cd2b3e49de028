// Scanning a page for export: whether it holds text, the finest image resolution and the colour
// format its text and images need.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zppage.h"
#include "fonts/dvkcharmap.h"
#include "export/dvkoutput.h"
#include "export/dvkstyle.h"
#include "analysis/runway.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"
#include "text/zppagegalleys.h"

namespace {

// The dictionary's /Length counts the bytes of data alone, so the newline put before endstream is
// not part of it. The extra entries follow the number directly and must therefore begin with a
// space: stream("abc", " /Type /XObject") gives "<< /Length 3 /Type /XObject >>".
std::string stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// One page with /F1 Helvetica and /Im1, a 100 x 100 one-bit grey image.
std::string onePage(const std::string& content) {
  // Each image row is padded to whole bytes: 100 one-bit pixels need 13 bytes, so 100 rows take
  // 1300.
  std::string bits(100 * 13, '\x55');
  // References such as 4 0 R follow the order of this list, counted from one: catalog, page tree,
  // page, content, font, image. An object added in the middle shifts the numbers after it.
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R"
                  " /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
                  stream(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  stream(bits, " /Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace /DeviceGray"
                               " /BitsPerComponent 1")});
}

}  // namespace

// The scan returns 0 for a page with text and 1 for one without, so an image alone still gives 1.
// Every row builds its own file and opens it afresh, which keeps one row's state out of the next.
TEST(PageScan, TextResolutionAndColourFormat) {
  struct Case {
    const char* name;
    std::string content;
    int result, resolution, format;
  };
  // No colour is set here, so that a row can put its own operator in front. The closing newline
  // keeps ET apart from whatever a row appends.
  const std::string text = "BT /F1 12 Tf 20 250 Td (Words) Tj ET\n";
  std::string many;
  // Eleven separate text objects, one more than the ten allowed, with baselines from 20 to 220 so
  // that all lie on the page.
  for (int i = 0; i < 11; i++) many += "BT /F1 12 Tf 20 " + std::to_string(20 + 20 * i) + " Td (Line) Tj ET\n";
  // The cm matrix sets the image's size in points, and the resolution is pixels * 72 / points: 100
  // pixels over 50 points give 144, over 100 points 72. The last row sets no colour, and PDF's
  // initial fill is black in DeviceGray, hence the grey format.
  const Case cases[] = {
      {"an empty page", "", 1, 0, 4},
      {"grey text", "0.5 g " + text, 0, 0, 3},
      {"RGB text", "1 0 0 rg " + text, 0, 0, 4},
      {"CMYK text", "0 1 0 0 k " + text, 0, 0, 5},
      {"a one-bit image placed at 144 dpi", "q 50 0 0 50 10 10 cm /Im1 Do Q", 1, 144, 1},
      {"the image beside grey text", "0 g " + text + "q 100 0 0 100 10 10 cm /Im1 Do Q", 0, 72, 3},
      {"more than ten runs of text hide the resolution", many + "q 100 0 0 100 10 10 cm /Im1 Do Q", 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGlobal global;
    ScopedZpd zpd;
    TempDir dir;
    const std::string path = dir.file("scan.pdf");
    writeFile(path, onePage(c.content));
    Runway* runway = runwayCreate(nullptr);
    DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    DVKPage* page = dvkDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    // Both start at -1, a value no row expects, so an output that the scan leaves unwritten cannot
    // pass for a result of 0.
    int32_t resolution = -1, format = -1;
    EXPECT_EQ(dvkPageScanContent(page, &resolution, &format), c.result) << dvkErrorGetMessage();
    EXPECT_EQ(resolution, c.resolution);
    EXPECT_EQ(format, c.format);
    dvkPageFree(page);
    dvkDocFree(doc);
    runwayFree(runway);
  }
}

// The page's characters in real fonts, and those that show (not invisible, not clip-only).
TEST(PageScan, CharactersAreCountedWithThoseThatShow) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string path = dir.file("count.pdf");
  // The Tr mode stays in force until the next one: "Seen" is filled, "hid" is invisible (3) and
  // "clip" only adds to the clipping path (7). That makes 4 + 3 + 4 = 11 characters, of which 4
  // show.
  writeFile(path, onePage("BT /F1 12 Tf 20 250 Td (Seen) Tj 3 Tr (hid) Tj 7 Tr (clip) Tj ET"));
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  DVKPage* page = dvkDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
  int32_t visible = -1;
  EXPECT_EQ(zpPageCountText(page->corePage, &visible), 11);
  EXPECT_EQ(visible, 4);
  dvkPageFree(page);
  dvkDocFree(doc);
  runwayFree(runway);
}

// Macro text expanded for one page: the output map applies, and the run context gets its style back
// and no current document or page afterwards.
TEST(PageScan, MacroTextIsExpandedForThePageAndTheRunContextRestored) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string path = dir.file("macros.pdf");
  writeFile(path, onePage(""));
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  DVKPage* page = dvkDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
  // A style of the test's own is set first, so that putting it back can be told from merely
  // clearing the run context's style.
  DVKStyle* before = dvkStyleCreate();
  runwaySetStyle(runway, before);
  DVKStyle* style = dvkStyleCreate();
  DVKOutputMap* map = dvkOutputMapCreate();
  ASSERT_EQ(dvkOutputMapSetEntry(map, u'<', u"&lt;"), 0);
  dvkStyleSetOutputMap(style, map);
  int32_t length = 0;
  // The template's own text as it is, the macro's output through the style's map.
  ichar* out = dvkPageExpandMacrosC(page, style, "a<b[TODAY <]", &length);
  ASSERT_NE(out, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(std::u16string(out), u"a<b&lt;");
  // Three units of literal text plus the four of "&lt;"; the terminator is not counted.
  EXPECT_EQ(length, 7);
  // The expanded text belongs to the caller and is released with free.
  free(out);
  EXPECT_EQ(doc->currentPage, -1);
  EXPECT_EQ(runwayGetStyle(runway), before);
  EXPECT_EQ(runwayGetDoc(runway), nullptr);
  EXPECT_EQ(dvkPageExpandMacrosC(page, style, nullptr, &length), nullptr);
  // The run context still points at this style, so it is detached before the style is freed. The
  // map goes after the style that refers to it.
  runwaySetStyle(runway, nullptr);
  dvkStyleFree(style);
  dvkStyleFree(before);
  dvkOutputMapFree(map);
  dvkPageFree(page);
  dvkDocFree(doc);
  runwayFree(runway);
}
