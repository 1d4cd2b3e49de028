// Image sample pre-loading, the Decode mapping, pixel reads, the per-document budget and the
// conversion to an output colour space, over image XObjects of a small hand-made PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "content/zpfuncs_image.h"
#include "tool_testutil.h"

namespace {

// One image as the PDF dictionary states it. visual() copies the sizes and bits from here too, but
// takes the colour space kind as its own argument, so a test can treat samples as Indexed while
// the dictionary says /DeviceRGB.
struct ImageSpec {
  std::string name;   // XObject resource name
  int width, height, bits;
  std::string colourSpace;
  std::string data;   // the stream's bytes
  std::string extra;  // further dictionary entries
};

// Values run from 0 to 255. Appending one char at a time keeps zero bytes, which a C string
// literal would end at.
std::string bytesOf(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// A one-page PDF with the given image XObjects, and image visuals set up by hand from them.
class ImageSamplesTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;
  // Entry i here and entry i of details belong together, and TearDown relies on it. Holding them
  // by unique_ptr keeps the raw pointers that visual() hands out valid when the vectors grow.
  std::vector<std::unique_ptr<ZPImageVisual>> visuals;
  std::vector<std::unique_ptr<ZPImageDetails>> details;

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  // Walks the details and not the visuals, so samples reached through two visuals are freed once,
  // even where a test points one visual at another's details.
  void TearDown() override {
    // Samples of image XObjects are the heap's; those of inline images the page pool's.
    for (size_t i = 0; i < details.size(); i++) {
      ZPImageDetails* d = details[i].get();
      // A converted copy is two heap blocks, so its data has to go before the struct that points
      // to it.
      if (d->converted) {
        free(d->converted->data);
        free(d->converted);
      }
      if (visuals[i]->header.type == ZPVISUAL_IMAGE) free(d->data);
    }
    // The page's list pointed at the test's visuals.
    if (page) {
      // Cut the list back to its head before the page is released, since the visuals after it
      // belong to the fixture.
      page->head->next = nullptr;
      page->lastVisual = page->head;
    }
    zpPageRelease(page);
    zpDocClose(doc);
  }

  // Writes the PDF and opens its first page. An object's number is its index in the vector plus
  // one, so the four fixed objects are 1 to 4 and the images start at 5. This must run before
  // visual(), which looks its stream up on the page.
  void open(const std::vector<ImageSpec>& images) {
    ensureStopOperators();
    std::string xobjects;
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject 4 0 R >> >>",
        "",
    };
    for (const ImageSpec& im : images) {
      // The number is taken before the push below: with four objects present, the first image
      // becomes "5 0 R".
      xobjects += "/" + im.name + " " + std::to_string(objects.size() + 1) + " 0 R ";
      // Length is the true byte count of the data, whatever the width, height and bits call for.
      // That is how tests make streams shorter than their image.
      objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(im.width) + " /Height " +
                        std::to_string(im.height) + " /BitsPerComponent " + std::to_string(im.bits) +
                        " /ColorSpace " + im.colourSpace + " /Length " + std::to_string(im.data.size()) + " " +
                        im.extra + " >>\nstream\n" + im.data + "\nendstream");
    }
    // Object 4 was left empty above because its entries need the image numbers, known only after
    // the loop.
    objects[3] = "<< " + xobjects + ">>";
    std::string path = dir.file("images.pdf");
    std::string pdf = makePdf(objects);
    writeFile(path, pdf);
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
  }

  // An image visual of the named XObject with the stated format.
  ZPVisual* visual(const ImageSpec& im, uint8_t kind, uint8_t type = ZPVISUAL_IMAGE) {
    ZPStream* stream = zpPageFindXObject(page, im.name.c_str());
    EXPECT_NE(stream, nullptr) << im.name;
    auto d = std::make_unique<ZPImageDetails>();
    d->bitsPerComponent = static_cast<uint8_t>(im.bits);
    d->colourSpace.kind = kind;
    // Grey and Indexed samples both have a single component per pixel.
    d->colourSpace.count = kind == ZP_CS_DEVICE_RGB ? 3 : kind == ZP_CS_DEVICE_CMYK ? 4 : 1;
    auto v = std::make_unique<ZPImageVisual>();
    v->header.type = type;
    v->header.extGStateTop = -1;
    v->object.kind = ZPOBJ_STREAM;
    v->object.payload.stream = stream;
    // An inline visual carries the stream just in its object, with xobjectStream left unset.
    if (type == ZPVISUAL_IMAGE) v->xobjectStream = stream;
    v->image.width = static_cast<uint32_t>(im.width);
    v->image.height = static_cast<uint32_t>(im.height);
    // Taken before the move below; moving the unique_ptr leaves the details at the same address.
    v->image.details = d.get();
    details.push_back(std::move(d));
    visuals.push_back(std::move(v));
    return &visuals.back()->header;
  }

  // The cast undoes the &header returned by visual(), so it holds only while header is the first
  // member of ZPImageVisual.
  static ZPImageDetails* det(ZPVisual* v) { return reinterpret_cast<ZPImageVisual*>(v)->image.details; }
  // The loaded bytes with their explicit length, so zeros survive. No data gives an empty string,
  // the same as data of length zero.
  static std::string samples(ZPVisual* v) {
    ZPImageDetails* d = det(v);
    return d->data ? std::string(reinterpret_cast<char*>(d->data), static_cast<size_t>(d->dataLength)) : "";
  }
};

}  // namespace

TEST_F(ImageSamplesTest, DecodeArraysMapTheSamplesOfEveryDepthAndSpace) {
  // Inverting every bit turns 0x0F into 0xF0 and 0xA5 into 0x5A.
  const std::string oneBit = bytesOf({0x0F, 0xA5});
  const std::string rgb = bytesOf({10, 20, 30, 200, 100, 0});
  struct Case {
    ImageSpec spec;
    uint8_t kind;
    std::string expected;
  };
  // A sample maps to min + sample * (max - min) / top, rounded and clamped. In Half, 255 gives
  // 127.5 and so 128; in Cmyk, yellow 128 under [0.5 1] gives 191.5 and so 192. In Rows, a row is
  // nine nibbles and one of padding: red nibbles 1, 4, 7 become E, B, 8 while the padding A stays.
  // A count running on across rows would hit the wrong components in row two. In Index, 0x1B holds
  // 0, 1, 2, 3 and becomes 3, 2, 1, 0, which is 0xE4.
  const std::vector<Case> cases = {
      {{"Inv", 16, 1, 1, "/DeviceGray", oneBit, "/Decode [1 0]"}, ZP_CS_DEVICE_GRAY, bytesOf({0xF0, 0x5A})},
      {{"Keep", 16, 1, 1, "/DeviceGray", oneBit, "/Decode [0 1]"}, ZP_CS_DEVICE_GRAY, oneBit},
      {{"None", 16, 1, 1, "/DeviceGray", oneBit, ""}, ZP_CS_DEVICE_GRAY, oneBit},
      {{"Mask", 16, 1, 1, "/DeviceGray", oneBit, "/Decode [1 0] /ImageMask true"}, ZP_CS_DEVICE_GRAY,
       bytesOf({0xF0, 0x5A})},
      {{"Green", 2, 1, 8, "/DeviceRGB", rgb, "/Decode [0 1 1 0 0 1]"}, ZP_CS_DEVICE_RGB,
       bytesOf({10, 255 - 20, 30, 200, 255 - 100, 0})},
      {{"Short", 2, 1, 8, "/DeviceRGB", rgb, "/Decode [0 1]"}, ZP_CS_DEVICE_RGB, rgb},  // missing pairs: [0 1]
      {{"Four", 4, 1, 4, "/DeviceGray", bytesOf({0x12, 0x34}), "/Decode [1 0]"}, ZP_CS_DEVICE_GRAY,
       bytesOf({0xED, 0xCB})},
      {{"Half", 4, 1, 8, "/DeviceGray", bytesOf({0, 100, 200, 255}), "/Decode [0 0.5]"}, ZP_CS_DEVICE_GRAY,
       bytesOf({0, 50, 100, 128})},
      // Values far outside the range clamp to its ends.
      {{"Huge", 4, 1, 8, "/DeviceGray", bytesOf({0, 100, 200, 255}), "/Decode [1000000 -1000000]"}, ZP_CS_DEVICE_GRAY,
       bytesOf({255, 255, 0, 0})},
      {{"Sixteen", 2, 1, 16, "/DeviceGray", bytesOf({0x00, 0x00, 0x12, 0x34}), "/Decode [1 0]"}, ZP_CS_DEVICE_GRAY,
       bytesOf({0xFF, 0xFF, 0xED, 0xCB})},
      {{"Cmyk", 2, 1, 8, "/DeviceCMYK", bytesOf({0, 64, 128, 255, 10, 20, 30, 40}), "/Decode [1 0 0 1 0.5 1 1 0]"},
       ZP_CS_DEVICE_CMYK, bytesOf({255, 64, 192, 0, 245, 20, 143, 215})},
      // Rows of 4-bit samples end in padding, and each row starts on its first component.
      {{"Rows", 3, 2, 4, "/DeviceRGB", bytesOf({0x12, 0x34, 0x56, 0x78, 0x9A, 0x01, 0x23, 0x45, 0x67, 0x89}),
        "/Decode [1 0 0 1 0 1]"},
       ZP_CS_DEVICE_RGB, bytesOf({0xE2, 0x3B, 0x56, 0x88, 0x9A, 0xF1, 0x2C, 0x45, 0x97, 0x89})},
      // Indexed samples map onto palette indexes.
      {{"Index", 4, 1, 2, "/DeviceRGB", bytesOf({0x1B}), "/Decode [3 0]"}, ZP_CS_INDEXED, bytesOf({0xE4})},
  };
  std::vector<ImageSpec> specs;
  for (const Case& c : cases) specs.push_back(c.spec);
  open(specs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec.name);
    ZPVisual* v = visual(c.spec, c.kind);
    // The visual is built by hand, so the ImageMask entry has to be mirrored in its details here.
    if (c.spec.extra.find("ImageMask") != std::string::npos) det(v)->stencil = 1;
    ASSERT_EQ(zpImagePreLoad(page, v, nullptr), 0) << dvkErrorGetMessage();
    EXPECT_EQ(samples(v), c.expected);
    // Loaded once: a second call neither reads nor inverts again.
    ASSERT_EQ(zpImagePreLoad(page, v, nullptr), 0);
    // Inverting twice would bring back the stream's own bytes, so the inverted cases would fail
    // here.
    EXPECT_EQ(samples(v), c.expected);
  }
}

TEST_F(ImageSamplesTest, AJPXImagesDecodeArrayIsNotRead) {
  ImageSpec jpx{"Jpx", 8, 1, 8, "/DeviceGray", "not a code stream", "/Filter /JPXDecode /Decode [1 0]"};
  open({jpx});
  ZPVisual* v = visual(jpx, ZP_CS_DEVICE_GRAY);
  // The result is left unchecked on purpose; what counts is the flag, which must stay clear
  // although [1 0] inverts samples in other images.
  zpImagePreLoad(page, v, nullptr);  // the data itself does not decode
  EXPECT_EQ(det(v)->decodeFlag, 0);
}

// The read length decides whether the height follows it: 190 of 200 bytes (95%) cuts the image to
// 19 rows, while 160 (80%) leaves the stated 20. The limit lies somewhere between these two.
TEST_F(ImageSamplesTest, ShortReadsShortenTheImageOnlyWhenNearlyComplete) {
  // 10 x 20 grey: 200 bytes stated.
  ImageSpec ninetyFive{"A", 10, 20, 8, "/DeviceGray", std::string(190, 'x'), ""};
  ImageSpec eighty{"B", 10, 20, 8, "/DeviceGray", std::string(160, 'x'), ""};
  // 19 full rows of 10 bytes and half of another.
  ImageSpec ninetyFiveAndAHalfRow{"C", 10, 20, 8, "/DeviceGray", std::string(195, 'x'), ""};
  ImageSpec empty{"D", 10, 20, 8, "/DeviceGray", "", ""};
  open({ninetyFive, eighty, ninetyFiveAndAHalfRow, empty});

  ZPVisual* a = visual(ninetyFive, ZP_CS_DEVICE_GRAY);
  ASSERT_EQ(zpImagePreLoad(page, a, nullptr), 0);
  EXPECT_EQ(det(a)->dataLength, 190);
  EXPECT_EQ(reinterpret_cast<ZPImageVisual*>(a)->image.height, 19u);

  ZPVisual* b = visual(eighty, ZP_CS_DEVICE_GRAY);
  ASSERT_EQ(zpImagePreLoad(page, b, nullptr), 0);
  EXPECT_EQ(det(b)->dataLength, 160);
  EXPECT_EQ(reinterpret_cast<ZPImageVisual*>(b)->image.height, 20u);
  // Pixels past the data are refused, not read.
  float c[4];
  // Row 15 starts at byte 150 and is the last one present. Row 16 would start at byte 160, equal
  // to the data length and so the first offset refused, although the height still says 20.
  EXPECT_EQ(zpImageGetPixel(det(b), c, 0, 15, 10), 0);
  EXPECT_EQ(zpImageGetPixel(det(b), c, 0, 16, 10), DVK_ERR_OUT_OF_RANGE);

  ZPVisual* half = visual(ninetyFiveAndAHalfRow, ZP_CS_DEVICE_GRAY);
  ASSERT_EQ(zpImagePreLoad(page, half, nullptr), 0);
  EXPECT_EQ(reinterpret_cast<ZPImageVisual*>(half)->image.height, 19u);  // complete rows only

  ZPVisual* none = visual(empty, ZP_CS_DEVICE_GRAY);
  // Nothing is asserted about the return value, just that no samples are left behind.
  zpImagePreLoad(page, none, nullptr);
  EXPECT_EQ(det(none)->data, nullptr);

  // The total counts bytes really read, not the 200 stated. The half row of the third image is
  // included, and the empty one adds nothing.
  EXPECT_EQ(zpImageGetPreloadedTotal(doc), 190 + 160 + 195);
}

// zpImageGetPixel needs just the details and a row width, so these cases use details on the stack
// without opening a document.
TEST_F(ImageSamplesTest, PixelsByDepth) {
  struct Case {
    const char* label;
    uint8_t kind, bits, count;
    std::string data;
    uint32_t x, y, width;
    std::vector<float> expected;
  };
  // Samples are scaled to 0..1, so 51 of 255 gives 0.2, but Indexed ones come back as the raw
  // index: the low nibble of 0x3C is 12. Rows start on a byte boundary, so with three 1-bit pixels
  // per row, row 1 begins at the second byte. The 2-bit sample 1 is expected as 0.33 and not 1/3,
  // which the tolerance of 1e-6 tells apart.
  const std::vector<Case> cases = {
      {"8-bit grey", ZP_CS_DEVICE_GRAY, 8, 1, bytesOf({0, 51, 255}), 1, 0, 3, {0.2f}},
      {"8-bit RGB second row", ZP_CS_DEVICE_RGB, 8, 3, bytesOf({0, 0, 0, 255, 0, 51}), 0, 1, 1, {1, 0, 0.2f}},
      {"16-bit big-endian", ZP_CS_DEVICE_GRAY, 16, 1, bytesOf({0x00, 0x00, 0xFF, 0xFF}), 1, 0, 2, {1}},
      {"1-bit", ZP_CS_DEVICE_GRAY, 1, 1, bytesOf({0x40}), 1, 0, 8, {1}},
      {"1-bit, rows padded", ZP_CS_DEVICE_GRAY, 1, 1, bytesOf({0x00, 0x80}), 0, 1, 3, {1}},
      {"2-bit", ZP_CS_DEVICE_GRAY, 2, 1, bytesOf({0x1B}), 1, 0, 4, {0.33f}},
      {"2-bit last", ZP_CS_DEVICE_GRAY, 2, 1, bytesOf({0x1B}), 3, 0, 4, {1}},
      {"4-bit grey", ZP_CS_DEVICE_GRAY, 4, 1, bytesOf({0x0F}), 1, 0, 2, {1}},
      {"4-bit RGB", ZP_CS_DEVICE_RGB, 4, 3, bytesOf({0xF0, 0x50}), 0, 0, 1, {1, 0, 5.0f / 15}},
      {"Indexed 8-bit", ZP_CS_INDEXED, 8, 1, bytesOf({7, 200}), 1, 0, 2, {200}},
      {"Indexed 4-bit", ZP_CS_INDEXED, 4, 1, bytesOf({0x3C}), 1, 0, 2, {12}},
      {"Indexed 1-bit", ZP_CS_INDEXED, 1, 1, bytesOf({0x40}), 1, 0, 8, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ZPImageDetails d{};
    d.bitsPerComponent = c.bits;
    d.colourSpace.kind = c.kind;
    d.colourSpace.count = c.count;
    // A writable copy, since the case is const and the details take a plain uint8_t pointer. It
    // has to outlive the read.
    std::string data = c.data;
    d.data = reinterpret_cast<uint8_t*>(data.data());
    d.dataLength = static_cast<int32_t>(data.size());
    float out[ZP_COLOUR_MAX_COMPONENTS] = {};
    ASSERT_EQ(zpImageGetPixel(&d, out, c.x, c.y, c.width), 0);
    // Only the components the case lists are compared.
    for (size_t i = 0; i < c.expected.size(); i++) EXPECT_NEAR(out[i], c.expected[i], 1e-6) << i;
  }
  // Outside the samples, or no samples at all.
  ZPImageDetails d{};
  d.bitsPerComponent = 8;
  d.colourSpace.kind = ZP_CS_DEVICE_GRAY;
  d.colourSpace.count = 1;
  uint8_t two[2] = {1, 2};
  d.data = two;
  d.dataLength = 2;
  float out[ZP_COLOUR_MAX_COMPONENTS];
  // Offset 2 equals the data length, so it is the first one outside; the next check reaches the
  // same offset through row 1.
  EXPECT_EQ(zpImageGetPixel(&d, out, 2, 0, 2), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpImageGetPixel(&d, out, 0, 1, 2), DVK_ERR_OUT_OF_RANGE);
  // The offset is 4,000,000,000, more than a signed 32-bit value can hold; wrapped, it would turn
  // negative and slip under a plain upper bound.
  EXPECT_EQ(zpImageGetPixel(&d, out, 0, 1000000, 4000), DVK_ERR_OUT_OF_RANGE);
  // A row offset past 63 bits is outside too, never a wrapped offset into memory.
  EXPECT_EQ(zpImageGetPixel(&d, out, 0, UINT32_MAX, UINT32_MAX), DVK_ERR_OUT_OF_RANGE);
  d.data = nullptr;
  // dataLength is still 2 here, so the null pointer has to be noticed by itself.
  EXPECT_EQ(zpImageGetPixel(&d, out, 0, 0, 2), DVK_ERR_OUT_OF_RANGE);
}

TEST_F(ImageSamplesTest, ConvertsOnceToTheOutputColourSpace) {
  ImageSpec rgb{"Rgb", 2, 1, 8, "/DeviceRGB", bytesOf({255, 0, 0, 0, 0, 0}), ""};
  ImageSpec grey{"Grey", 2, 1, 8, "/DeviceGray", bytesOf({0, 255}), ""};
  ImageSpec same{"Same", 2, 1, 8, "/DeviceRGB", bytesOf({1, 2, 3, 4, 5, 6}), ""};
  open({rgb, grey, same});
  // These two colours tell the loader which output space to convert to.
  ZPColour cmyk{};
  zpColourSetCMYK(&cmyk, 0, 0, 0, 1);
  ZPColour outRGB{};
  zpColourSetRGB(&outRGB, 0, 0, 0);

  ZPVisual* v = visual(rgb, ZP_CS_DEVICE_RGB);
  ASSERT_EQ(zpImagePreLoad(page, v, &cmyk), 0) << dvkErrorGetMessage();
  ZPImageDetails* converted = det(v)->converted;
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->colourSpace.kind, ZP_CS_DEVICE_CMYK);
  EXPECT_EQ(converted->bitsPerComponent, 8);
  // Two pixels of four components each.
  ASSERT_EQ(converted->dataLength, 8);
  // Red: no cyan, full magenta and yellow; black: full K (whatever the model puts in CMY).
  EXPECT_EQ(converted->data[0], 0);
  EXPECT_EQ(converted->data[1], 255);
  EXPECT_EQ(converted->data[2], 255);
  // Index 7 is the K of the second pixel. Its CMY at 4 to 6 is left unchecked.
  EXPECT_EQ(converted->data[7], 255);
  // Source and converted samples both count: 6 bytes of RGB and 8 of CMYK.
  EXPECT_EQ(zpImageGetPreloadedTotal(doc), 6 + 8);
  // Made once.
  EXPECT_EQ(zpImageConvertToOutputColourSpace(page, v, &outRGB), 0);
  EXPECT_EQ(det(v)->converted, converted);

  // A grey image for an RGB output stays grey.
  ZPVisual* g = visual(grey, ZP_CS_DEVICE_GRAY);
  ASSERT_EQ(zpImagePreLoad(page, g, &outRGB), 0);
  ASSERT_NE(det(g)->converted, nullptr);
  EXPECT_EQ(det(g)->converted->colourSpace.kind, ZP_CS_DEVICE_GRAY);
  // Still one byte per pixel; conversion to RGB would have made it 6.
  EXPECT_EQ(det(g)->converted->dataLength, 2);

  // Same space at 8 bits: nothing to convert. Inline images are never converted on loading.
  ZPVisual* s = visual(same, ZP_CS_DEVICE_RGB);
  ASSERT_EQ(zpImagePreLoad(page, s, &outRGB), 0);
  EXPECT_EQ(det(s)->converted, nullptr);
  // Taken just before the inline load, so the last check can show that the load added nothing.
  int64_t total = zpImageGetPreloadedTotal(doc);
  ZPVisual* in = visual(rgb, ZP_CS_DEVICE_RGB, ZPVISUAL_INLINE_IMAGE);
  ASSERT_EQ(zpImagePreLoad(page, in, &cmyk), 0);
  EXPECT_EQ(samples(in), rgb.data);
  EXPECT_EQ(det(in)->converted, nullptr);
  // Inline samples live in the page's pool, outside the budget.
  EXPECT_TRUE(zpPageOwnsMemory(page, det(in)->data));
  EXPECT_EQ(zpImageGetPreloadedTotal(doc), total);
}

TEST_F(ImageSamplesTest, ConversionLimits) {
  ImageSpec rgb{"Rgb", 2, 1, 8, "/DeviceRGB", bytesOf({255, 0, 0, 0, 0, 0}), ""};
  open({rgb});
  ZPColour cmyk{};
  zpColourSetCMYK(&cmyk, 0, 0, 0, 1);
  ZPVisual* v = visual(rgb, ZP_CS_DEVICE_RGB);
  // No output colour is given, so this loads the samples without converting them and leaves the
  // calls below to meet each limit.
  ASSERT_EQ(zpImagePreLoad(page, v, nullptr), 0);
  auto* iv = reinterpret_cast<ZPImageVisual*>(v);

  // An empty image is an error with a message, unlike the limits below, which return 0 and simply
  // leave no converted copy.
  iv->image.width = 0;
  EXPECT_EQ(zpImageConvertToOutputColourSpace(page, v, &cmyk), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(dvkErrorGetMessage(), "imageConvertToOutputColourSpace image size is zero");
  // Too many pixels: skipped silently.
  iv->image.width = 0x2001;
  iv->image.height = 0x100;
  EXPECT_EQ(zpImageConvertToOutputColourSpace(page, v, &cmyk), 0);
  EXPECT_EQ(det(v)->converted, nullptr);
  // So many that they do not fit 63 bits: skipped the same way.
  iv->image.width = UINT32_MAX;
  iv->image.height = UINT32_MAX;
  EXPECT_EQ(zpImageConvertToOutputColourSpace(page, v, &cmyk), 0);
  EXPECT_EQ(det(v)->converted, nullptr);
  // Over the budget: skipped as well.
  iv->image.width = 2;
  iv->image.height = 1;
  // With the 6 bytes already loaded the total is one below the budget, and the CMYK copy needs 8.
  zpImageAddPreloadedTotal(doc, ZP_IMAGE_BUDGET - 7);
  EXPECT_EQ(zpImageConvertToOutputColourSpace(page, v, &cmyk), 0);
  EXPECT_EQ(det(v)->converted, nullptr);
}

// Checking reserves nothing: the 100 bytes granted first do not count against the later answers.
// Inline images and stencil masks are exempt whatever they ask for.
TEST_F(ImageSamplesTest, BudgetAnswers) {
  ImageSpec a{"A", 2, 1, 8, "/DeviceGray", bytesOf({1, 2}), ""};
  open({a});
  ZPVisual* v = visual(a, ZP_CS_DEVICE_GRAY);
  ZPVisual* inl = visual(a, ZP_CS_DEVICE_GRAY, ZPVISUAL_INLINE_IMAGE);
  ZPVisual* mask = visual(a, ZP_CS_DEVICE_GRAY);
  det(mask)->stencil = 1;
  EXPECT_EQ(zpImageCheckBudget(doc, v, 100), ZP_IMAGE_BUDGET_FITS);
  // Even with nothing loaded, a request for exactly the whole budget is refused: total plus
  // request must stay below it.
  EXPECT_EQ(zpImageCheckBudget(doc, v, ZP_IMAGE_BUDGET), ZP_IMAGE_BUDGET_FULL);
  EXPECT_EQ(zpImageCheckBudget(doc, inl, ZP_IMAGE_BUDGET), ZP_IMAGE_BUDGET_EXEMPT);
  EXPECT_EQ(zpImageCheckBudget(doc, mask, 1), ZP_IMAGE_BUDGET_EXEMPT);
  zpImageAddPreloadedTotal(doc, ZP_IMAGE_BUDGET - 10);
  // The sum is the budget less 1, which fits; one byte more reaches the budget itself and is
  // refused.
  EXPECT_EQ(zpImageCheckBudget(doc, v, 9), ZP_IMAGE_BUDGET_FITS);
  EXPECT_EQ(zpImageCheckBudget(doc, v, 10), ZP_IMAGE_BUDGET_FULL);  // nothing else to free
  // The sum would be far below zero, and the total stops at 0 instead.
  zpImageAddPreloadedTotal(doc, -2 * ZP_IMAGE_BUDGET);
  EXPECT_EQ(zpImageGetPreloadedTotal(doc), 0);
}

TEST_F(ImageSamplesTest, AnImageOverTheBudgetIsLoadedAnyway) {
  // 150 MiB stated; the stream holds 100 bytes of it.
  ImageSpec huge{"Huge", 1024, 150 * 1024, 8, "/DeviceGray", std::string(100, 'z'), ""};
  open({huge});
  ZPVisual* v = visual(huge, ZP_CS_DEVICE_GRAY);
  ASSERT_EQ(zpImagePreLoad(page, v, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(det(v)->dataLength, 100);
  // 100 bytes do not fill even one row of 1024, so this is no nearly complete read and the stated
  // height stays.
  EXPECT_EQ(reinterpret_cast<ZPImageVisual*>(v)->image.height, 150u * 1024);
}

// The size is worked out from the visual, not from the dictionary. The first case needs 65536 *
// 65536 * 3 = 12,884,901,888 bytes, the second about 2 to the power 65, so a product that wrapped
// could look small enough to load.
TEST_F(ImageSamplesTest, AbsurdDimensionsAreRefused) {
  ImageSpec absurd{"X", 65536, 65536, 8, "/DeviceRGB", "abc", ""};
  open({absurd});
  // Past 32 bits of bytes, and sizes whose bytes do not even fit 64 bits.
  struct Case {
    const char* name;
    uint32_t width, height;
    uint8_t kind, bits;
  } cases[] = {
      {"past 32 bits", 65536, 65536, ZP_CS_DEVICE_RGB, 8},
      {"past 64 bits, 16-bit CMYK", 2147483647, 2147483647, ZP_CS_DEVICE_CMYK, 16},
      {"past 64 bits, 8-bit grey", UINT32_MAX, UINT32_MAX, ZP_CS_DEVICE_GRAY, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPVisual* v = visual(absurd, c.kind);
    det(v)->bitsPerComponent = c.bits;
    reinterpret_cast<ZPImageVisual*>(v)->image.width = c.width;
    reinterpret_cast<ZPImageVisual*>(v)->image.height = c.height;
    // Without this, the error code left by the previous case would satisfy the check below.
    dvkErrorClear();
    EXPECT_EQ(zpImagePreLoad(page, v, nullptr), DVK_ERR_LIMIT_CHECK);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
    EXPECT_EQ(det(v)->data, nullptr);
  }
  ZPVisual* v = visual(absurd, ZP_CS_DEVICE_RGB);
  // A null page or visual makes the call do nothing and succeed. This visual would be refused with
  // a page, so the null test comes before the size check.
  EXPECT_EQ(zpImagePreLoad(nullptr, v, nullptr), 0);
  EXPECT_EQ(zpImagePreLoad(page, nullptr, nullptr), 0);
}

TEST_F(ImageSamplesTest, ABudgetThatIsFullFreesOtherImagesButNeverForMasksOrInlineImages) {
  ImageSpec a{"A", 4, 1, 8, "/DeviceGray", bytesOf({1, 2, 3, 4}), ""};
  ImageSpec b{"B", 4, 1, 8, "/DeviceGray", bytesOf({5, 6, 7, 8}), ""};
  open({a, b});
  ZPVisual* loaded = visual(a, ZP_CS_DEVICE_GRAY);
  ZPVisual* sharing = visual(b, ZP_CS_DEVICE_GRAY);
  ZPVisual* inl = visual(b, ZP_CS_DEVICE_GRAY, ZPVISUAL_INLINE_IMAGE);
  ZPVisual* mask = visual(b, ZP_CS_DEVICE_GRAY);
  det(mask)->stencil = 1;
  ZPVisual* asking = visual(b, ZP_CS_DEVICE_GRAY);
  // The asking image shares the details of another placement; both are on the page's list.
  reinterpret_cast<ZPImageVisual*>(sharing)->image.details = det(asking);
  ASSERT_EQ(zpImagePreLoad(page, loaded, nullptr), 0);
  ASSERT_EQ(zpImagePreLoad(page, asking, nullptr), 0);
  // Room is made from images on the page's list, so the placements have to be linked in. The
  // inline image and the mask stay off it.
  page->head->next = sharing;
  zpVisualLink(sharing, loaded);
  zpVisualLink(loaded, asking);
  page->lastVisual = asking;
  // The two loads took 8 bytes, so the total is now the budget less 2.
  zpImageAddPreloadedTotal(doc, ZP_IMAGE_BUDGET - 8 - 2);  // 2 bytes left

  EXPECT_EQ(zpImageCheckBudget(doc, inl, 4), ZP_IMAGE_BUDGET_EXEMPT);
  EXPECT_EQ(zpImageCheckBudget(doc, mask, 4), ZP_IMAGE_BUDGET_EXEMPT);
  // Neither exempt answer may free anything, although 4 bytes would not have fitted.
  EXPECT_NE(det(loaded)->data, nullptr);

  // 4 bytes do not fit in the 2 left. Freeing the 4 of the loaded image brings the total to the
  // budget less 6, and then they do.
  EXPECT_EQ(zpImageCheckBudget(doc, asking, 4), ZP_IMAGE_BUDGET_FITS);
  // The pointer must be cleared as well as freed, since TearDown frees whatever is still set.
  EXPECT_EQ(det(loaded)->data, nullptr);   // freed, and taken off the total
  // The list also holds another visual with these details, so sparing just the asking visual would
  // not be enough; the details have to be compared.
  EXPECT_NE(det(asking)->data, nullptr);   // its own samples, shared, are kept
  // The 4 bytes asked for are not in the total, as the check only answers.
  EXPECT_EQ(zpImageGetPreloadedTotal(doc), ZP_IMAGE_BUDGET - 6);
  // 8 more would pass the budget by 2, and the only samples left on the list are the asking
  // image's own, which may not be freed.
  EXPECT_EQ(zpImageCheckBudget(doc, asking, 8), ZP_IMAGE_BUDGET_FULL);
}
