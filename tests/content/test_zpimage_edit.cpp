// A picture edited outside taken back: of the image's pixel size it becomes the data of the image's
// own XObject (same object, same visual, same placement, its own entries kept, every placement
// showing it); of another size, or for an inline image, nothing changes in place and the picture is
// inserted in the image's place instead, the record then naming the new image.
#include <gtest/gtest.h>

#include <string>

#include "content/content_testutil.h"
#include "content/pictures/zpimage_edit.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

class ImageTakeBack : public ContentFileTest {
 protected:
  ZPVisual* first = nullptr;   // the XObject drawn at (10, 10)
  ZPVisual* second = nullptr;  // the same XObject drawn at (60, 10)
  ZPVisual* inlined = nullptr;

  void SetUp() override {
    ContentFileTest::SetUp();
    if (!have("convert") || !have("pdfimages") || !have("pdftoppm")) GTEST_SKIP() << "needs imagemagick, poppler-utils";
    // A 4 x 2 grey image (mid grey) named by the editor, drawn twice, and an inline image.
    const std::string image =
        "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray "
        "/DravikName /logo /Filter /ASCIIHexDecode /Length 17 >>\nstream\n8080808080808080>\nendstream";
    const std::string content =
        "q 40 0 0 20 10 10 cm /Im Do Q q 40 0 0 20 60 10 cm /Im Do Q "
        "q 20 0 0 20 10 60 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q";
    ASSERT_NE(loadContent(content, "0 0 100 100", "<< /XObject << /Im 5 0 R >> >>", {image}), nullptr);
    int32_t n = 0;
    ZPVisual** images = zpPageGetImageArray(page, &n, 1);
    ASSERT_EQ(n, 3);
    first = images[0];
    second = images[1];
    inlined = images[2];
    free(images);
  }
  std::string picture(const std::string& name, const std::string& size, const std::string& colour) {
    const std::string path = dir.file(name);
    EXPECT_EQ(run("convert -size " + size + " xc:'" + colour + "' " + q(path)).status, 0);
    return path;
  }
  ZPImageEditEntry recordOf(ZPVisual* v, const std::string& path) {
    ZPImageEditEntry r{};
    r.visual = v;
    snprintf(r.path, sizeof r.path, "%s", path.c_str());
    return r;
  }
  std::string saved() {
    const std::string out = dir.file("out.pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return out;
  }
  // The colour drawn at (x, y) from the lower left at 72 dpi, as "R,G,B".
  std::string colourAt(const std::string& pdf, int x, int y) {
    return run("cd " + q(dir.path) + " && pdftoppm -r 72 -singlefile " + q(pdf) + " drawn && convert drawn.ppm -flip -crop 1x1+" +
               std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- | tail -1 | sed 's/.*(\\([0-9,]*\\)).*/\\1/'")
        .out;
  }
};

TEST_F(ImageTakeBack, APictureOfTheSameSizeBecomesTheXObjectsDataForEveryPlacement) {
  ZPDict* dict = zpImageGetDict(first);
  const uint32_t id = zpDictGetID(dict);
  const ZPRect box = first->bbox;
  for (const char* name : {"blue.png", "red.jpg"}) {
    SCOPED_TRACE(name);
    const std::string path = picture(name, "4x2", name[0] == 'b' ? "#0000ff" : "#ff0000");
    ZPImageEditEntry record = recordOf(first, path);
    ASSERT_EQ(zpImageReplaceFromFile(page, path.c_str(), first, &record), 0) << dvkErrorGetMessage();
    // The same object, dictionary and visual in the same place; the image keeps its name.
    EXPECT_EQ(zpImageGetDict(first), dict);
    EXPECT_EQ(zpDictGetID(dict), id);
    EXPECT_EQ(first->bbox.left, box.left);
    EXPECT_EQ(first->bbox.top, box.top);
    EXPECT_STREQ(zpImageGetName(first, 0), "logo");
    EXPECT_EQ(zpVisualGetImage(first)->details->colourSpace.count, 3);
    EXPECT_EQ(zpVisualGetImage(second)->details->colourSpace.count, 3);
    EXPECT_GT(zpPageGetEditCount(page), 0u);
  }
  const std::string out = saved();
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null").status, 0);
  // One image object, drawn twice, DCT data now; both placements red, the inline image as it was.
  EXPECT_EQ(run("pdfimages -list " + q(out) + " | tail -n +3 | awk '{print $3, $4, $5, $6, $9, $11}'").out,
            "image 4 2 rgb jpeg 5\nimage 4 2 rgb jpeg 5\nimage 1 1 gray image [inline]\n");
  EXPECT_EQ(colourAt(out, 30, 20), "254,0,0\n");
  EXPECT_EQ(colourAt(out, 80, 20), "254,0,0\n");
  EXPECT_EQ(colourAt(out, 20, 70), "128,128,128\n");
}

TEST_F(ImageTakeBack, WhatCannotGoInPlaceChangesNothingAndIsInsertedInTheImagesPlace) {
  const std::string wide = picture("wide.png", "5x2", "#0000ff");
  ZPImageEditEntry record = recordOf(first, wide);
  const uint32_t edits = zpPageGetEditCount(page);
  EXPECT_EQ(zpImageReplaceFromFile(page, wide.c_str(), first, &record), DVK_ERR_MISMATCH);
  EXPECT_EQ(zpVisualGetImage(first)->width, 4u);
  EXPECT_EQ(zpVisualGetImage(first)->details->colourSpace.count, 1);
  EXPECT_EQ(zpPageGetEditCount(page), edits);
  // Not the record's image, or an image without an XObject.
  ZPImageEditEntry other = recordOf(second, wide);
  EXPECT_EQ(zpImageReplaceFromFile(page, wide.c_str(), first, &other), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpImageReplaceFromFile(page, wide.c_str(), inlined, nullptr), DVK_ERR_INVALID_ARG);

  int inPlace = -1;
  ASSERT_EQ(zpImageTakeBackEdited(page, &record, &inPlace, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(inPlace, 0);
  ASSERT_NE(record.visual, first);
  EXPECT_EQ(zpVisualGetImage(record.visual)->width, 5u);
  // Taken back again from the same file: the record finds the image that shows it now.
  ASSERT_EQ(zpImageTakeBackEdited(page, &record, &inPlace, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(inPlace, 1);
  const std::string out = saved();
  EXPECT_EQ(colourAt(out, 30, 20), "0,0,255\n");
  EXPECT_EQ(colourAt(out, 80, 20), "128,128,128\n");

  // A file that is no picture changes nothing.
  const std::string text = dir.file("notes.txt");
  writeFile(text, "not a picture");
  ZPImageEditEntry broken = recordOf(second, text);
  EXPECT_NE(zpImageTakeBackEdited(page, &broken, &inPlace, nullptr), 0);
  EXPECT_EQ(broken.visual, second);
  EXPECT_EQ(zpVisualGetImage(second)->details->colourSpace.count, 1);
}

}  // namespace
