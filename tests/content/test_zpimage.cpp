/*
 * Checks how image dictionaries become image records and how paths are built from points. An image
 * stream is made from dictionary text, placed on a new visual under the current CTM, and the
 * resulting record is inspected. Placements of one stream share their details through an entry
 * cached in the stream's dictionary, and unlinking the visual drops that entry along with the
 * pixels. The path tests build paths from point lists or single segments and look at the page
 * state this leaves behind. A small JPEG 2000 file encoded on the spot shows what is read from the
 * image data itself.
 */
#include <gtest/gtest.h>
#include <openjpeg.h>
#include <cstdlib>
#include <cstring>
#include "content/zpcontentstate.h"
#include "content/zpimage.h"
#include "content_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "content/zpfuncs_image.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/dvkmalloc.h"

namespace {

// A lossless JP2 file of one 8-bit grey component, w x h, read back as bytes.
std::string encodeJP2(const TempDir& dir, int w, int h) {
  // Steps of 1 mean no subsampling, so the component has exactly w by h samples.
  opj_image_cmptparm_t parm{};
  parm.dx = parm.dy = 1;
  parm.w = static_cast<OPJ_UINT32>(w);
  parm.h = static_cast<OPJ_UINT32>(h);
  parm.prec = 8;
  opj_image_t* image = opj_image_create(1, &parm, OPJ_CLRSPC_GRAY);
  // opj_image_create leaves the image's own extent unset; with the origin at 0, the far corner
  // equals the size.
  image->x1 = static_cast<OPJ_UINT32>(w);
  image->y1 = static_cast<OPJ_UINT32>(h);
  for (int i = 0; i < w * h; i++) image->comps[0].data[i] = i % 256;
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  // Two resolutions halve the image once. The library's default of six would halve it five times,
  // too often for an image only 6 samples high.
  cp.numresolution = 2;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  opj_setup_encoder(codec, &cp, image);
  std::string path = dir.file("img.jp2");
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  // Destroying the stream closes the file, so this has to come before the file is opened again for
  // reading.
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  std::string bytes;
  // If encoding failed the file isn't opened and the result is an empty string, which the caller
  // has to test for.
  if (FILE* f = ok ? fopen(path.c_str(), "rb") : nullptr) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
  }
  return bytes;
}

// The helpers report through a status value instead of asserting success, so the same path serves
// dictionaries that must be refused.
class ImageTest : public PageTest {
 protected:
  // The stream has a dictionary but no data; a test that needs the samples read must attach a
  // feed, a length and filters itself before placing it.
  ZPStream* imageStream(const std::string& dictText) {
    ZPStream* s = zpStreamCreate(doc, doc->file.pool);
    s->dict = value(dictText, ZPOBJ_DICT).payload.dict;
    return s;
  }
  // An image XObject placed under the page's current CTM.
  ZPVisual* place(ZPStream* s, int* status) {
    // The visual isn't linked into the page's list here; a test that wants to unlink it later has
    // to append it first.
    ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, nullptr);
    EXPECT_NE(v, nullptr);
    reinterpret_cast<ZPImageVisual*>(v)->xobjectStream = s;
    *status = zpImageInitFromDict(page->parseContext, v, s, zpNameIntern("Im1"));
    return v;
  }
  void TearDown() override {
    PageTest::TearDown();
  }
};

}  // namespace

TEST_F(ImageTest, RealSizesPastTheRangeAreHeldAtTheLargest) {
  // 4294967295.0 is read as the float 2^32, one past what a size holds.
  for (const char* width : {"4294967295.0", "1e12"}) {
    ZPStream* s = imageStream(std::string("<< /Subtype /Image /Width ") + width +
                              " /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>");
    int status = -1;
    ZPVisual* v = place(s, &status);
    ASSERT_EQ(status, 0) << width << ": " << dvkErrorGetMessage();
    ASSERT_NE(zpVisualGetImage(v), nullptr);
    // Both widths exceed what 32 bits can hold, and converting such a float straight to an
    // unsigned integer is undefined in C++, so the size has to be capped first.
    EXPECT_EQ(zpVisualGetImage(v)->width, UINT32_MAX) << width;
  }
}

TEST_F(ImageTest, AnXObjectSetsUpItsRecordAndPlacementsShareIt) {
  ZPStream* s = imageStream("<< /Subtype /Image /Width 10.2 /Height 5 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>");
  // An image fills the unit square, so this matrix puts it at x from 10 to 10 + 100 = 110 and y
  // from 20 to 20 + 50 = 70.
  page->run->gstate.ctm = ZPMatrix{100, 0, 0, 50, 10, 20};
  // Starting from -1 means a status that was never written can't pass for success.
  int status = -1;
  ZPVisual* v = place(s, &status);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ZPImage* image = zpVisualGetImage(v);
  ASSERT_NE(image, nullptr);
  // A fractional size is rounded up: 10.2 gives 11.
  EXPECT_EQ(image->width, 11u);
  EXPECT_EQ(image->height, 5u);
  ASSERT_NE(image->details, nullptr);
  EXPECT_EQ(image->details->bitsPerComponent, 8);
  EXPECT_EQ(image->details->colourSpace.kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(image->details->colourSpace.count, 3);
  // Without a /Decode array the first entry holds -1, which no test should confuse with a decode
  // value that was read.
  EXPECT_EQ(image->details->decode[0], -1.0f);
  EXPECT_EQ(zpVisualGetType(v), ZPVISUAL_IMAGE);
  EXPECT_FLOAT_EQ(v->bbox.left, 10);
  EXPECT_FLOAT_EQ(v->bbox.bottom, 20);
  EXPECT_FLOAT_EQ(v->bbox.right, 110);
  EXPECT_FLOAT_EQ(v->bbox.top, 70);
  EXPECT_FLOAT_EQ(v->quad.pt[1].y, 70);  // top-left
  // This entry in the stream's dictionary is the cache that lets the next placement reuse the
  // details.
  EXPECT_NE(zpDictFind(s->dict, zpNameFind("PicInfo")), nullptr);
  EXPECT_EQ(zpImageGetDict(v), s->dict);
  EXPECT_EQ(zpImageGetBitsPerComponent(v), 8);

  // A second placement shares the details and takes the CTM of its own moment.
  page->run->gstate.ctm = ZPMatrix{1, 0, 0, 1, 0, 0};
  // Details are shared by pointer, but position and size belong to the placement: under the
  // identity the right edge is 1, while the width is still 11.
  ZPVisual* w = place(s, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(zpVisualGetImage(w)->details, image->details);
  EXPECT_FLOAT_EQ(w->bbox.right, 1);
  EXPECT_EQ(zpVisualGetImage(w)->width, 11u);
}

TEST_F(ImageTest, DecodeMasksAndMissingSizes) {
  int status = -1;
  // The short keys and names of inline images are understood as well: W, H, BPC, CS, G and D.
  ZPVisual* gray = place(imageStream("<< /W 4 /H 4 /BPC 1 /CS /G /D [1 0] >>"), &status);
  ASSERT_EQ(status, 0);
  const ZPImageDetails* d = zpVisualGetImage(gray)->details;
  EXPECT_EQ(d->decodeFlag, 1);
  EXPECT_EQ(d->decode[0], 1.0f);
  EXPECT_EQ(d->decode[1], 0.0f);
  EXPECT_EQ(zpVisualGetImage(gray)->width, 4u);

  // Decode is read for every colour space, a pair per component.
  ZPVisual* rgb = place(imageStream("<< /Width 4 /Height 4 /ColorSpace /DeviceRGB /Decode [1 0 1 0 0.5 0] >>"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(zpVisualGetImage(rgb)->details->decodeFlag, 1);
  EXPECT_EQ(zpVisualGetImage(rgb)->details->decode[0], 1.0f);
  EXPECT_EQ(zpVisualGetImage(rgb)->details->decode[4], 0.5f);
  EXPECT_EQ(zpVisualGetImage(rgb)->details->decode[5], 0.0f);
  // The dictionary names no bit depth, and the record then holds 1.
  EXPECT_EQ(zpVisualGetImage(rgb)->details->bitsPerComponent, 1);

  // The fill colour must be set before placing, because a stencil mask copies it at that moment.
  // Pure red is packed as 0xFF0000, with red in the highest byte.
  zpColourSetRGB(&page->run->gstate.fillColour, 1, 0, 0);
  ZPVisual* stencil = place(imageStream("<< /Width 8 /Height 2 /ImageMask true /ColorSpace /DeviceRGB >>"), &status);
  ASSERT_EQ(status, 0);
  const ZPImage* mask = zpVisualGetImage(stencil);
  EXPECT_EQ(mask->details->stencil, 1);
  // For a mask the given /DeviceRGB is ignored and gray is recorded.
  EXPECT_EQ(mask->details->colourSpace.kind, ZP_CS_DEVICE_GRAY);
  EXPECT_EQ(mask->fillRGB, 0xFF0000u);
  EXPECT_EQ(mask->fillColour.kind, ZP_CS_DEVICE_RGB);

  // An array under /Mask is kept as a colour key; no colour space is needed for the placement to
  // succeed.
  ZPVisual* keyed = place(imageStream("<< /Width 2 /Height 2 /BitsPerComponent 8 /Mask [0 10] >>"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(zpVisualGetImage(keyed)->details->colourKeyMask, nullptr);

  place(imageStream("<< /Height 4 >>"), &status);
  EXPECT_EQ(status, DVK_ERR_MISSING_KEY);
  place(imageStream("<< /Width 4 /Height 4 /ColorSpace /Nowhere >>"), &status);
  EXPECT_EQ(status, DVK_ERR_DOES_NOT_EXIST);
  place(imageStream("<< /Width 4 /Height 4 /Decode [/x 1] >>"), &status);
  EXPECT_EQ(status, DVK_ERR_NO_SUCH_OBJECT);
  ZPVisual* path = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  // The dictionary is empty too, yet the error isn't the one for a missing key: the type of the
  // visual is checked first.
  EXPECT_EQ(zpImageInitFromDict(page->parseContext, path, imageStream("<< >>"), nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(ImageTest, FreeingPixelsTakesThemOffTheDocumentTotal) {
  int status = -1;
  ZPStream* s = imageStream("<< /Width 10 /Height 10 /BitsPerComponent 8 >>");
  ZPVisual* v = append(place(s, &status));
  ASSERT_EQ(status, 0);
  ZPImageDetails* d = zpVisualGetImage(v)->details;
  // The buffers come from the library's allocator because the library releases them when the image
  // is unlinked.
  d->data = static_cast<uint8_t*>(dvkMalloc(100, "test"));
  d->dataLength = 100;
  auto* converted = static_cast<ZPImageDetails*>(dvkCalloc(sizeof(ZPImageDetails), "test"));
  converted->data = static_cast<uint8_t*>(dvkMalloc(300, "test"));
  converted->dataLength = 300;
  d->converted = converted;
  // Filling in the fields by hand doesn't count them, so the total is raised here by 100 + 300 =
  // 400; freeing both buffers must then bring it back to exactly 0.
  zpImageAddPreloadedTotal(doc, 400);

  // Unlinking the image releases its pixels, and removes the stream's cache entry.
  ZPVisual* group = append(zpGroupCreate(page, ZPGROUP_SELECT, nullptr, nullptr));
  zpPageUnlinkVisual(page, group);
  zpPageUnlinkVisual(page, v);
  EXPECT_EQ(d->data, nullptr);
  EXPECT_EQ(d->dataLength, 0);
  EXPECT_EQ(d->converted, nullptr);
  EXPECT_EQ(zpImageGetPreloadedTotal(doc), 0);
  EXPECT_EQ(zpDictFind(s->dict, zpNameFind("PicInfo")), nullptr);

  // An inline image keeps its own samples; only the converted copy goes.
  ZPVisual* inl = zpVisualCreate(page->visPool, ZPVISUAL_INLINE_IMAGE, nullptr);
  // The samples and the details live on the test's own stack, so an attempt to free them would be
  // an error in itself.
  uint8_t samples[4] = {};
  ZPImageDetails inlineDetails{};
  inlineDetails.data = samples;
  inlineDetails.dataLength = 4;
  reinterpret_cast<ZPImageVisual*>(inl)->image.details = &inlineDetails;
  zpVisualListFreePixels(doc, inl);
  EXPECT_EQ(inlineDetails.data, samples);
  zpImageFreePixels(doc, nullptr);
}

TEST_F(PageTest, PathsFromPointsAndRectangleTests) {
  // The last point repeats the first, so the path is closed by coordinates alone: one move and
  // four lines make five segments, and it still counts as a rectangle.
  ZPPoint box[5] = {{10, 10}, {110, 10}, {110, 60}, {10, 60}, {10, 10}};
  ZPVisual* clip = zpPathCreateFromPoints(page, 0, box, 5, ZPPAINT_CLIP, 0, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(zpVisualIsClipPath(clip));
  EXPECT_TRUE(zpPathIsRectangle(clip));
  EXPECT_EQ(zpPathSegmentCount(clip), 5);
  EXPECT_EQ(zpPathFirstSegmentKind(clip), ZPSEG_MOVE);
  EXPECT_FLOAT_EQ(clip->bbox.right, 110);
  EXPECT_FLOAT_EQ(clip->bbox.top, 60);
  // A clip path made this way takes effect at once, as the current state's clip and as the page's
  // last visual.
  EXPECT_EQ(page->run->gstate.clip, clip);
  EXPECT_EQ(page->lastVisual, clip);

  ZPPoint four[4] = {{0, 0}, {0, 5}, {8, 5}, {8, 0}};
  // Here the four points don't return to the start; the close flag supplies the fourth side.
  ZPVisual* closed = zpPathCreateFromPoints(page, 0, four, 4, ZPPAINT_FILL, 1, 0);
  ASSERT_NE(closed, nullptr);
  EXPECT_TRUE(zpPathIsRectangle(closed));
  EXPECT_TRUE(zpPathIsFilled(closed));
  EXPECT_FALSE(zpPathIsStroked(closed, 1));

  // Four equal sides aren't enough: the sides have to run along the axes.
  ZPPoint diamond[4] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
  EXPECT_FALSE(zpPathIsRectangle(zpPathCreateFromPoints(page, 0, diamond, 4, ZPPAINT_FILL, 1, 0)));

  // A detached path stays out of the display list and belongs to its caller.
  ZPVisual* detached = zpPathCreateFromPoints(page, 1, four, 4, ZPPAINT_STROKE, 1, 0);
  ASSERT_NE(detached, nullptr);
  EXPECT_FALSE(zpPageOwnsMemory(page, detached));
  EXPECT_NE(page->lastVisual, detached);
  free(detached);

  // A clip of a move, a line and a close is refused with 87, and an empty clip adds nothing.
  ZPPoint line[2] = {{0, 0}, {10, 10}};
  EXPECT_EQ(zpPathCreateFromPoints(page, 0, line, 2, ZPPAINT_CLIP, 1, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 87);
  // The refusal is also noted in the state, beside the error code.
  EXPECT_EQ(page->run->gstate.lineClip, 1);
  // One point gives a lone move, which encloses nothing; the result is null and the state
  // remembers the empty clip. No points at all is an error of its own, checked next.
  ZPPoint dot[1] = {{0, 0}};
  EXPECT_EQ(zpPathCreateFromPoints(page, 0, dot, 1, ZPPAINT_CLIP, 0, 0), nullptr);
  EXPECT_EQ(page->run->gstate.emptyClipPending, 1);
  EXPECT_EQ(zpPathCreateFromPoints(page, 0, dot, 0, ZPPAINT_FILL, 0, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISSING_ARGS);

  // Widths are kept as they are, however wide: a saved page draws what it drew.
  page->run->gstate.lineWidth = 5000;
  ZPVisual* wide = zpPathCreateFromPoints(page, 0, four, 4, ZPPAINT_STROKE, 1, 0);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(wide)->effectiveWidth, 5000);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(wide)->lineWidth, 5000);

  // Two moves in a row collapse into the second.
  const float m1[2] = {10, 10}, m2[2] = {20, 20}, l[2] = {30, 30};
  ASSERT_EQ(zpPathAddSegment(page, ZPSEG_MOVE, m1, 2), 0);
  ASSERT_EQ(zpPathAddSegment(page, ZPSEG_MOVE, m2, 2), 0);
  ASSERT_EQ(zpPathAddSegment(page, ZPSEG_LINE, l, 2), 0);
  ZPVisual* stroke = nullptr;
  page->run->gstate.lineWidth = 1;
  ASSERT_EQ(zpPathPaint(page, 0, ZPPAINT_STROKE, &stroke), 0);
  ASSERT_NE(stroke, nullptr);
  // Three segments were added but two remain, and the path starts at 20, not 10.
  EXPECT_EQ(zpPathSegmentCount(stroke), 2);
  EXPECT_EQ(zpPathSegValues(reinterpret_cast<ZPPath*>(stroke)->segments)[0], 20);
  // The output still points at the path painted before, so the null found afterwards shows that it
  // is cleared even without a page.
  EXPECT_EQ(zpPathPaint(nullptr, 0, ZPPAINT_FILL, &stroke), 0);
  EXPECT_EQ(stroke, nullptr);
}

TEST_F(PageTest, OutlineModeReadsFillsAsStrokes) {
  ZPVisual* f = path(ZPPAINT_FILL);
  // The setting takes no page, so it would reach into later tests; the old value is kept and put
  // back below.
  int32_t before = zpSetShowOutlines(1);
  EXPECT_EQ(zpPathGetPaintType(f), ZPPAINT_STROKE);
  ZPColour fill{}, stroke{};
  zpPathGetColours(f, &fill, &stroke, 0);
  EXPECT_EQ(fill.kind, ZP_CS_DEVICE_RGB);
  EXPECT_FLOAT_EQ(fill.components[2], 0.95f);
  // The stroke output may be null. With the last argument 1, useMark tells the modes apart: -1
  // while outlines are shown, -3 once they are off.
  zpPathGetColours(f, &fill, nullptr, 1);
  EXPECT_EQ(fill.useMark, -1);
  zpSetShowOutlines(before);
  zpPathGetColours(f, &fill, nullptr, 1);
  EXPECT_EQ(fill.useMark, -3);
}

TEST_F(ImageTest, JPEG2000DataCompletesTheRecord) {
  TempDir dir;
  std::string jp2 = encodeJP2(dir, 12, 6);
  ASSERT_FALSE(jp2.empty());
  ZPStream* s = imageStream("<< /Width 12 /Height 6 /Filter /JPXDecode /ColorSpace /DeviceGray >>");
  // Feed, length and filter must all be in place before the image is placed, since setting up the
  // record reads the code stream.
  s->feed = zpMemFeedCreate(zpStringCreate(nullptr, jp2.data(), jp2.size()), 1);
  zpStreamSetLength(s, static_cast<int64_t>(jp2.size()));
  ZPObj filter = value("/JPXDecode", ZPOBJ_NAME);
  ASSERT_EQ(zpStreamPushFilters(s, &filter), 0);
  int status = -1;
  ZPVisual* v = place(s, &status);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  const ZPImage* image = zpVisualGetImage(v);
  EXPECT_EQ(image->gridWidth, 12u);
  EXPECT_EQ(image->gridHeight, 6u);
  EXPECT_EQ(image->width, 12u);
  // The dictionary gives no bit depth, so the precision of 8 and the single channel can only come
  // from the encoded data.
  EXPECT_EQ(image->details->codeStreamPrecision, 8);
  EXPECT_EQ(image->details->codeStreamChannels, 1);
  zpStreamCloseFeeds(s);
}
