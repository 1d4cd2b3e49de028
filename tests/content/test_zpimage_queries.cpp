// Questions asked of the image visuals of a page: arrays, names and private keys, labels, sharing,
// masks, filters and OPI names, soft masks and export masks, and visuals made outside the content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpimage.h"
#include "content_testutil.h"
#include "pdf/zpfstream.h"
#include "runtime/dvkchainbuff.h"

namespace {

std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

class ImageQueries : public ContentFileTest {
 protected:
  std::vector<ZPVisual*> images;  // the page's images, inline ones too, in order

  // A page drawing Im1 twice, Im2, an inline image, and the soft-masked Im3 and a path under the
  // ExtGState GS1.
  void SetUp() override {
    ContentFileTest::SetUp();
    std::string content =
        "q 10 0 0 10 0 0 cm /Im1 Do Q q 20 0 0 10 20 0 cm /Im2 Do Q BI /W 1 /H 1 /BPC 8 /CS /G ID a EI "
        "q 10 0 0 10 40 0 cm /Im1 Do Q q /GS1 gs q 72 0 0 72 100 100 cm /Im3 Do Q 0 0 1 1 re f Q";
    std::string file = dir.file("queries.pdf");
    writeFile(file,
              makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /XObject << /Im1 5 0 R "
                       "/Im2 6 0 R /Im3 8 0 R >> /ExtGState << /GS1 << /SMask << /S /Luminosity /G 10 0 R >> >> >> "
                       ">> /Contents 4 0 R >>",
                       stream("", content),
                       stream("/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                              "/Mask [0 10] /OPI << /2.0 << /F (C:\\\\scans\\\\photo.tif.lay) >> >>",
                              "abcd"),
                       stream("/Subtype /Image /Width 4 /Height 1 /ImageMask true /Filter [/ASCIIHexDecode] /Mask 7 0 R "
                              "/OPI << /1.3 << /F << /F (dir/x.lay.tif) >> >> >>",
                              "f0>"),
                       stream("/Subtype /Image /Width 1 /Height 1 /ImageMask true", "\x80"),
                       stream("/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 9 0 R",
                              "ABCDEFGHIJKL"),
                       stream("/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                              "\x10\x20\x30\x40"),
                       stream("/Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f")}));
    doc = zpDocOpen(file.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    int32_t count = 0;
    ZPVisual** array = zpPageGetImageArray(page, &count, 1);
    images.assign(array, array + count);
    free(array);
    ASSERT_EQ(images.size(), 5u) << dvkErrorGetMessage();
  }
};

}  // namespace

TEST_F(ImageQueries, ArraysLabelsAndSharing) {
  int32_t count = -1;
  ZPVisual** xobjects = zpPageGetImageArray(page, &count, 0);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(xobjects[2], images[3]);  // the inline image is left out
  free(xobjects);
  EXPECT_EQ(zpVisualIsInlineImage(images[2]), 1);
  EXPECT_EQ(zpImageGetObject(images[2])->kind, ZPOBJ_STREAM);

  char label[64];
  zpImageMakeLabel(page, images[3], label, sizeof label);
  EXPECT_STREQ(label, "image1-4");
  zpImageMakeLabel(page, images[0], label, sizeof label);
  EXPECT_STREQ(label, "image1-1");
  ZPVisual* path = zpVisualWalkNext(images[4]);
  ASSERT_NE(path, nullptr);
  zpImageMakeLabel(page, path, label, sizeof label);
  EXPECT_STREQ(label, "");

  EXPECT_EQ(zpImageIsShared(page, images[0]), 1);
  EXPECT_EQ(zpImageIsShared(page, images[1]), 0);
  EXPECT_EQ(zpImageIsShared(page, images[2]), 0);  // inline
}

TEST_F(ImageQueries, NamesAndPrivateKeysLiveInTheXObject) {
  EXPECT_EQ(zpImageGetName(images[0], 0), nullptr);
  EXPECT_STREQ(zpImageGetName(images[0], 1), "(Im1)");
  EXPECT_EQ(zpPageHasImageName(page, "(Im2)"), 1);

  ASSERT_EQ(zpImageSetName(images[0], "Logo"), 0);
  EXPECT_STREQ(zpImageGetName(images[3], 0), "Logo");  // the other placement of Im1
  EXPECT_EQ(zpPageHasImageName(page, "Logo"), 1);
  EXPECT_EQ(zpPageHasImageName(page, "logo"), 0);
  EXPECT_EQ(zpPageHasImageName(page, "(Im1)"), 0);

  EXPECT_EQ(zpImageGetScale(images[1]), 1);
  EXPECT_EQ(zpImageGetAlignV(images[1]), 'M');
  EXPECT_EQ(zpImageGetAlignH(images[1]), 'C');
  ASSERT_EQ(zpImageSetScale(images[1], 2), 0);
  ASSERT_EQ(zpImageSetAlignV(images[1], 'T'), 0);
  ASSERT_EQ(zpImageSetAlignH(images[1], 'R'), 0);
  EXPECT_EQ(zpImageGetScale(images[1]), 2);
  EXPECT_EQ(zpImageGetAlignV(images[1]), 'T');
  EXPECT_EQ(zpImageGetAlignH(images[1]), 'R');
  ZPObj* stored = zpDictProbe(zpImageGetDict(images[1]), "DravikAlignV");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->kind, ZPOBJ_INT);
  EXPECT_EQ(stored->payload.i, 'T');

  // An inline image has no XObject to keep them in.
  EXPECT_EQ(zpImageSetName(images[2], "x"), DVK_ERR_INVALID_IMAGE);
  EXPECT_EQ(zpImageSetScale(images[2], 2), DVK_ERR_INVALID_IMAGE);
  EXPECT_EQ(zpImageGetScale(images[2]), 1);
}

TEST_F(ImageQueries, MasksFiltersAndOPINames) {
  // A colour-key array of an 8-bit image only when asked for; a stencil-mask stream always.
  EXPECT_EQ(zpVisualGetImageMask(images[0], 0), nullptr);
  ASSERT_NE(zpVisualGetImageMask(images[0], 1), nullptr);
  EXPECT_EQ(zpVisualGetImageMask(images[0], 1)->kind, ZPOBJ_ARRAY);
  ASSERT_NE(zpVisualGetImageMask(images[1], 0), nullptr);
  EXPECT_EQ(zpVisualGetImageMask(images[1], 0)->kind, ZPOBJ_STREAM);
  EXPECT_EQ(zpImageGetSMask(images[0]), nullptr);
  EXPECT_NE(zpImageGetSMask(images[4]), nullptr);

  ASSERT_NE(zpImageGetFilter(images[1]), nullptr);
  EXPECT_STREQ(zpNameGetStr(zpImageGetFilter(images[1])), "ASCIIHexDecode");
  EXPECT_EQ(zpImageGetFilter(images[0]), nullptr);

  struct Case {
    int image;
    const char* name;
  } cases[] = {{0, "photo.tif"}, {1, "x.lay.tif"}};  // folders and a final ".lay" dropped
  for (const Case& c : cases) {
    ASSERT_NE(zpImageGetOPI(images[c.image]), nullptr) << c.name;
    char* name = zpImageGetOPIName(images[c.image]);
    ASSERT_NE(name, nullptr) << c.name;
    EXPECT_STREQ(name, c.name);
    free(name);
  }
  EXPECT_EQ(zpImageGetOPIName(images[4]), nullptr);
}

TEST_F(ImageQueries, SoftMasksCompositesAndExportMasks) {
  // The luminosity soft mask of the ExtGState in force; an image's own SMask stands in its place.
  ZPVisual* path = zpVisualWalkNext(images[4]);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(zpVisualHasLuminositySMask(path), 1);
  EXPECT_EQ(zpVisualHasLuminositySMask(images[4]), 0);
  EXPECT_EQ(zpVisualHasLuminositySMask(images[0]), 0);
  EXPECT_EQ(zpVisualListHasLuminositySMask(page->head->next), 1);

  // The image's own SMask is a grey image where the image is.
  DVKChain* pool = nullptr;
  int luminosity = -1, kind = 0, isolated = 0;
  ZPSoftMaskBackdrop backdrop{};
  ZPVisual* composite = zpImageGetSoftMaskComposite(page, images[4], &luminosity, &pool,
                                                    &zpVisualGetImage(images[4])->matrix, &kind, &isolated, &backdrop);
  ASSERT_NE(composite, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(luminosity, 0);
  ZPImage* mask = zpVisualGetImage(composite);
  EXPECT_EQ(mask->details->colourSpace.kind, ZP_CS_DEVICE_GRAY);
  EXPECT_EQ(mask->width, 2u);
  EXPECT_FLOAT_EQ(composite->bbox.right, images[4]->bbox.right);
  zpImageRecordFreePixels(doc, mask->details, 0);
  dvkChainFree(pool);

  float ppiX = 0, ppiY = 0, w = 0, h = 0;
  ASSERT_EQ(zpImageGetResolution(page, images[4], &ppiX, &ppiY, &w, &h), 0);
  EXPECT_FLOAT_EQ(w, 1);
  EXPECT_FLOAT_EQ(ppiX, 2);
  EXPECT_FLOAT_EQ(ppiY, 2);

  // An RGB image with its same-size grey mask: R, G, B, alpha per pixel.
  ZPImageDetails* details = zpVisualGetImage(images[4])->details;
  ZPExportMask out{};
  ASSERT_EQ(zpImagePrepareExportMask(page, images[4], 0, &out), 1);
  EXPECT_EQ(out.components, 4u);
  ASSERT_EQ(out.bufferLength, 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.buffer), 16), "ABC\x10" "DEF\x20" "GHI\x30" "JKL\x40");
  EXPECT_TRUE(exists(out.path));
  std::string file = out.path;
  uint8_t* data = details->data;
  zpImageReleaseExportMask(&out, details);
  EXPECT_FALSE(exists(file));
  EXPECT_EQ(details->data, data);
  // No soft mask: nothing to prepare.
  EXPECT_EQ(zpImagePrepareExportMask(page, images[0], 0, &out), 0);
}

TEST_F(ImageQueries, VisualsMadeOutsideTheContent) {
  ZPStream* im2 = zpPageFindXObject(page, "Im2");
  ASSERT_NE(im2, nullptr);
  ZPObj value{};
  ZPImage* info = zpImageInfoFromStream(page, zpObjSetStream(im2, &value));
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(info->width, 4u);
  EXPECT_EQ(info->details, zpVisualGetImage(images[1])->details);  // the cached record
  EXPECT_EQ(zpImageInfoFromStream(page, &value), info);

  // A pattern's image spans its own size.
  ZPVisual* v = zpImageCreateVisual(page, zpPageFindXObject(page, "Im3"));
  ASSERT_NE(v, nullptr) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(v->bbox.right, 2);
  EXPECT_FLOAT_EQ(v->bbox.top, 2);
  EXPECT_STREQ(zpImageGetName(v, 1), "(THE NAME)");

  // Do of an image XObject appends a placement under the current CTM and records the OPI.
  page->run->gstate.ctm = ZPMatrix{5, 0, 0, 5, 200, 200};
  ASSERT_EQ(zpDoImage(page->parseContext, zpPageFindXObject(page, "Im1"), zpNameIntern("Im1")), 0)
      << dvkErrorGetMessage();
  ZPVisual* placed = zpVisualGetLast(page->head->next);
  ASSERT_TRUE(zpVisualIsImage(placed));
  EXPECT_FLOAT_EQ(placed->bbox.left, 200);
  EXPECT_FLOAT_EQ(placed->bbox.top, 205);
  EXPECT_NE(zpImageGetOPI(placed), nullptr);
  EXPECT_EQ(zpImageIsShared(page, placed), 1);
}
