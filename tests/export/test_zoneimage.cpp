// The zone picture's refusals: no document, page or file, a zone without area, the types a zone
// cannot be, and the caller's settings left as they were.
#include <gtest/gtest.h>

#include <string>

#include "document/zpdocapi.h"
#include "export/dvkexportprefs.h"
#include "export/dvkzoneimage.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// The page count, zone and type are varied one at a time against otherwise valid arguments, so a
// refusal can be traced to a single cause.
TEST(ZoneImage, RefusalsWriteNothingAndTheSettingsStay) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  // Paints a blue square from 100 to 200 across and 500 to 600 up the page.
  const std::string content = "0 0 1 rg 100 500 100 100 re f";
  const std::string pdf = dir.file("square.pdf");
  writeFile(pdf, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
  ZPDoc* doc = zpDocOpen(pdf.c_str());
  ASSERT_NE(doc, nullptr);
  DVKExportPrefs prefs{};
  prefs.imageFormat = 5;
  prefs.renderRez = 0;
  prefs.renderDepth = 4;
  prefs.scaleMode = 4;
  // The first and third values of flat are both 600, which leaves it no height.
  const ZPRect zone{600, 100, 550, 200}, flat{600, 100, 600, 200};
  const std::string path = dir.file("zone.png");
  // Pages count from 0, so page 1 does not exist in this one-page document. The type is copied
  // into the settings before the call.
  struct Case {
    const char* what;
    ZPDoc* doc;
    int32_t page;
    const ZPRect* rect;
    int32_t type;
    int expected;
  } cases[] = {
      {"no document", nullptr, 0, &zone, 5, DVK_ERR_INVALID_ARG},
      {"no such page", doc, 1, &zone, 5, DVK_ERR_INVALID_ARG},
      {"no zone", doc, 0, nullptr, 5, DVK_ERR_INVALID_ARG},
      {"no area", doc, 0, &flat, 5, DVK_ERR_OUT_OF_RANGE},
      {"multi-page TIFF", doc, 0, &zone, 3, DVK_ERR_NOT_IN_VERSION},
      {"EPS", doc, 0, &zone, 6, DVK_ERR_NOT_IN_VERSION},
  };
  for (const Case& c : cases) {
    prefs.imageFormat = c.type;
    // Without this, a code left by the previous case could pass for this one's.
    dvkErrorClear();
    EXPECT_EQ(orvaloZoneImageToFile(&prefs, c.doc, c.page, c.rect, path.c_str()), c.expected) << c.what;
    EXPECT_EQ(dvkErrorGetCode(), c.expected) << c.what;
    // All cases share one path, so a file written by any of them would show up here.
    EXPECT_FALSE(exists(path)) << c.what;
  }
  EXPECT_EQ(orvaloZoneImageToFile(&prefs, doc, 0, &zone, nullptr), DVK_ERR_INVALID_ARG);
  // The clipboard's pictures are a bitmap and a PNG whatever type the settings name, which stay.
  prefs.imageFormat = 0;
  // The same object serves several calls, which shows that earlier pictures do not linger.
  DVKZoneClipboard pictures;
  ASSERT_EQ(orvaloZoneImageForClipboard(&prefs, doc, 0, &zone, true, &pictures), 0) << dvkErrorGetMessage();
  EXPECT_EQ(prefs.imageFormat, 0);
  ASSERT_GT(pictures.dib.size(), 40u);
  // The header opens with its own size, 40, low byte first.
  EXPECT_EQ(pictures.dib[0], 40);  // the bitmap's own header comes first
  ASSERT_GT(pictures.png.size(), 8u);
  // The PNG signature has its letters in bytes 1 to 3, after a non-text byte.
  EXPECT_EQ(std::string(pictures.png.begin() + 1, pictures.png.begin() + 4), "PNG");
  ASSERT_EQ(orvaloZoneImageForClipboard(&prefs, doc, 0, &zone, false, &pictures), 0);
  // Passing false leaves out the PNG and also drops the one from the call before.
  EXPECT_TRUE(pictures.png.empty());
  EXPECT_FALSE(pictures.dib.empty());
  EXPECT_EQ(orvaloZoneImageForClipboard(&prefs, doc, 0, &flat, true, &pictures), DVK_ERR_OUT_OF_RANGE);
  // A refused call empties both pictures, so a caller cannot mistake old data for new.
  EXPECT_TRUE(pictures.dib.empty() && pictures.png.empty());
  EXPECT_EQ(orvaloZoneImageForClipboard(&prefs, doc, 0, &zone, true, nullptr), DVK_ERR_INVALID_ARG);
  zpDocClose(doc);
  dvkErrorClear();
}

}  // namespace
