// Image feeds (scaling, bottom-up delivery from memory and from a stream, row steps), the row
// mirrors, the colour types of the picture writers, and the writers' refusals.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpimage.h"
#include "content/zpthinimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "render/dvkimagestream.h"
#include "render/dvkpng.h"
#include "render/imagefeed.h"
#include "render/picexport.h"
#include "render/ripthinimages.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

namespace {

ZPImage imageOf(uint32_t width, uint32_t height) {
  ZPImage image{};
  image.width = width;
  image.height = height;
  return image;
}

struct FeedDeleter {
  void operator()(ImageFeed* f) const { imageFeedFree(f); }
};
using Feed = std::unique_ptr<ImageFeed, FeedDeleter>;

std::vector<std::vector<uint8_t>> readAll(ImageFeed* feed) {
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < feed->outHeight; y++) {
    std::vector<uint8_t> row(static_cast<size_t>(feed->outRowBytes) + 4, 0xEE);
    EXPECT_EQ(imageFeedReadRow(feed, row.data()), 0) << "row " << y << ": " << dvkErrorGetMessage();
    row.resize(static_cast<size_t>(feed->outRowBytes));
    rows.push_back(row);
  }
  return rows;
}

TEST(ImageFeed, AveragingReductionTakesTheTruncatedMeanOfEachBox) {
  // 40 x 40 RGB reduced 4 times: output row y averages source rows 4y-2 .. 4y+1 (0 .. 3 first),
  // and columns likewise; each component on its own.
  const int n = 40;
  std::vector<uint8_t> data(static_cast<size_t>(n) * n * 3);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      uint8_t* p = &data[(static_cast<size_t>(y) * n + x) * 3];
      p[0] = static_cast<uint8_t>(y * 6);
      p[1] = static_cast<uint8_t>(x * 5);
      p[2] = static_cast<uint8_t>((x + y) % 2 ? 255 : 0);
    }
  ZPImage image = imageOf(n, n);
  Feed feed(imageFeedCreate(nullptr, &image, n * 3, data.data(), static_cast<int64_t>(data.size())));
  ASSERT_NE(feed, nullptr);
  ASSERT_EQ(imageFeedSetOutput(feed.get(), 10, 10, 3, 8, IMAGE_FEED_AVERAGE), 0);
  auto rows = readAll(feed.get());
  ASSERT_EQ(rows.size(), 10u);
  auto mean = [](int from, int to, int step) {  // mean of v*step over v in [from, to)
    int sum = 0;
    for (int v = from; v < to; v++) sum += v * step;
    return sum / (to - from);
  };
  EXPECT_EQ(rows[0][0], mean(0, 4, 6));
  EXPECT_EQ(rows[1][0], mean(2, 6, 6));
  EXPECT_EQ(rows[5][0], mean(18, 22, 6));
  EXPECT_EQ(rows[3][1], mean(0, 4, 5));       // output column 0: source columns 0..3
  EXPECT_EQ(rows[3][2 * 3 + 1], mean(6, 10, 5));  // column 2: 6..9
  EXPECT_EQ(rows[4][4 * 3 + 2], 127);         // a checkerboard averages to half
}

TEST(ImageFeed, OneBitReductionSetsABitWhereHalfTheBoxIsSet) {
  // 8 x 2 one-bit rows reduced by 2. The boxes are centred on each output pixel's place in the
  // source: columns 0-1, 1-2, 3-4 and 5-6, here with 0, 1, 2 and 4 of their 4 bits set.
  const uint8_t data[] = {0b00110110, 0b00001110};
  ZPImage image = imageOf(8, 2);
  Feed feed(imageFeedCreate(nullptr, &image, 1, data, sizeof data));
  ASSERT_EQ(imageFeedSetOutput(feed.get(), 4, 1, 1, 1, IMAGE_FEED_AVERAGE), 0);
  auto rows = readAll(feed.get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0] & 0xF0, 0b00110000);
}

TEST(ImageFeed, BottomUpDeliversTheLastRowFirstFromMemoryAndFromAStream) {
  const int w = 3, h = 5;
  std::string bytes;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) bytes.push_back(static_cast<char>(y * 10 + x));
  ZPImage image = imageOf(w, h);
  // From memory, with the row steps: inverted.
  {
    Feed feed(imageFeedCreate(nullptr, &image, w, reinterpret_cast<const uint8_t*>(bytes.data()), h * w));
    imageFeedSetFlags(feed.get(), IMAGE_FEED_BOTTOM_UP | IMAGE_FEED_INVERT);
    ASSERT_EQ(imageFeedSetOutput(feed.get(), w, h, 1, 8, IMAGE_FEED_AVERAGE), 0);
    auto rows = readAll(feed.get());
    EXPECT_EQ(rows[0], (std::vector<uint8_t>{255 - 40, 255 - 41, 255 - 42}));
    EXPECT_EQ(rows[4], (std::vector<uint8_t>{255, 254, 253}));
    // Past the last row: an error, not a row of stale bytes.
    std::vector<uint8_t> extra(w);
    EXPECT_NE(imageFeedReadRow(feed.get(), extra.data()), 0);
  }
  // From a stream, top first and then bottom up (rows read back through the scratch file).
  for (uint32_t flags : {0u, uint32_t{IMAGE_FEED_BOTTOM_UP}}) {
    ZPStream* stream = zpStreamCreate(nullptr, nullptr);
    ASSERT_NE(stream, nullptr);
    zpStreamSetFeed(stream, zpMemFeedCreate(zpStringCreate(nullptr, bytes.data(), bytes.size()), 1));
    zpStreamSetLength(stream, static_cast<int64_t>(bytes.size()));
    Feed feed(imageFeedCreate(stream, &image, w));
    imageFeedSetFlags(feed.get(), flags);
    ASSERT_EQ(imageFeedSetOutput(feed.get(), w, h, 1, 8, IMAGE_FEED_AVERAGE), 0);
    auto rows = readAll(feed.get());
    for (int y = 0; y < h; y++) {
      const int source = flags ? h - 1 - y : y;
      EXPECT_EQ(rows[static_cast<size_t>(y)][0], source * 10) << "flags " << flags << " row " << y;
    }
    feed.reset();
    zpStreamCloseFeeds(stream);
    zpStreamFree(stream);
  }
}

TEST(ImageFeed, NearestSamplesKeepEveryComponentAndSmallDepthsPacked) {
  // 4 x 1 RGB enlarged to 8 x 2: each pixel twice, all three components.
  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ZPImage image = imageOf(4, 1);
  Feed feed(imageFeedCreate(nullptr, &image, 12, rgb, sizeof rgb));
  ASSERT_EQ(imageFeedSetOutput(feed.get(), 8, 2, 3, 8, IMAGE_FEED_NEAREST), 0);
  auto rows = readAll(feed.get());
  EXPECT_EQ(rows[1], (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 8, 9, 7, 8, 9, 10, 11, 12, 10, 11, 12}));
  // 4-bit samples 1 2 3 4 halved: nearest columns (rounded) 0 and 2 -> 1 and 3.
  const uint8_t nibbles[] = {0x12, 0x34};
  Feed small(imageFeedCreate(nullptr, &image, 2, nibbles, sizeof nibbles));
  ASSERT_EQ(imageFeedSetOutput(small.get(), 2, 1, 1, 4, IMAGE_FEED_NEAREST), 0);
  EXPECT_EQ(readAll(small.get())[0], (std::vector<uint8_t>{0x13}));
}

TEST(ImageFeed, SamplesShorterThanTheImageReadAsZero) {
  // A file's image may hold fewer samples than its size says: the missing ones read as 0 in every
  // way of reading, never past the data.
  const uint8_t six[] = {1, 2, 3, 4, 5, 6};
  ZPImage image = imageOf(4, 4);
  struct Case { uint32_t flags; int32_t width, height; std::vector<std::vector<uint8_t>> rows; };
  const Case cases[] = {
      {0, 4, 4, {{1, 2, 3, 4}, {5, 6, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {IMAGE_FEED_BOTTOM_UP, 4, 4, {{0, 0, 0, 0}, {0, 0, 0, 0}, {5, 6, 0, 0}, {1, 2, 3, 4}}},
      {0, 2, 2, {{1, 3}, {0, 0}}},
  };
  for (const Case& c : cases) {
    Feed feed(imageFeedCreate(nullptr, &image, 4, six, sizeof six));
    imageFeedSetFlags(feed.get(), c.flags);
    ASSERT_EQ(imageFeedSetOutput(feed.get(), c.width, c.height, 1, 8, IMAGE_FEED_NEAREST), 0);
    EXPECT_EQ(readAll(feed.get()), c.rows) << "flags " << c.flags << " width " << c.width;
  }
}

TEST(ImageFeed, RowMirrors) {
  uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  imageRowMirror(rgb, 3, 3);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 9), (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
  // Ten pixels 1100000001 -> 1000000011: the padding of the last byte is not shifted in.
  uint8_t bits[] = {0b11000000, 0b01000000};
  imageRowMirrorBits(bits, 10);
  EXPECT_EQ(bits[0], 0b10000000);
  EXPECT_EQ(bits[1] & 0xC0, 0b11000000);
}

TEST(ImageFeed, ColourTypesOfSpaceNames) {
  struct Case { const char* name; int components; int type; };
  const Case cases[] = {
      {"DeviceN", 2, 0}, {"Separation", 1, 0}, {"DeviceGray", 1, 1}, {"Mask", 1, 1}, {"CalGray", 1, 1},
      {"DeviceRGB", 3, 2}, {"CalRGB", 3, 2}, {"Indexed", 1, 3}, {"DeviceCMYK", 4, 5}, {"Lab", 3, 8},
      {"ICCBased", 1, 1}, {"ICCBased", 3, 2}, {"ICCBased", 4, 5}, {"ICCBased", 2, -1}, {"Pattern", 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(imageColourTypeFromName(c.name, c.components), c.type) << c.name << c.components;
}

TEST(PictureWriters, RefuseWhatTheyCannotWrite) {
  DVKPicInfo picture{};
  picture.image = imageOf(4, 4);
  DVKPicWriteOptions options;
  // A zero output height in every writer, and a zero width in TIFF: code 19.
  EXPECT_EQ(generateBMP(&picture, "/tmp/x.bmp", nullptr, 4, 0, 72, 1, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(generateJPEG(&picture, &options, "/tmp/x.jpg", nullptr, 4, 0, 72, 1, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(generatePNG(nullptr, &picture, &options, "/tmp/x.png", nullptr, 4, 0, 72, 1, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(generateTIFF(nullptr, &picture, &options, "/tmp/x.tif", nullptr, 0, 4, 72, 1, 0), DVK_ERR_OUT_OF_RANGE);
  // No format flag.
  options.flags = 0;
  EXPECT_EQ(dvkPicWrite(nullptr, &picture, &options, "/tmp/x", 4, 4, 72), DVK_ERR_OUT_OF_RANGE);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Unknown image output format specified"), std::string::npos);
  // A render of thin strips without a page or chain.
  EXPECT_EQ(ripThinImages(nullptr, nullptr, "/tmp/x.png", 16, 4), DVK_ERR_INVALID_ARG);
}

// An inline grey image of width x rows at (x, y), one point a sample, whose samples count up from
// first (never the bytes of "EI").
std::string inlineImage(int width, int rows, int x, int y, int first) {
  std::string data;
  for (int i = 0; i < width * rows; i++) data += static_cast<char>(first + i);
  return "q " + std::to_string(width) + " 0 0 " + std::to_string(rows) + " " + std::to_string(x) + " " +
         std::to_string(y) + " cm BI /W " + std::to_string(width) + " /H " + std::to_string(rows) +
         " /BPC 8 /CS /G ID " + data + " EI Q\n";
}

// Width and height of a PNG file as the PNG reader has them; 0 x 0 when it cannot read one.
std::pair<int32_t, int32_t> pngSize(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return {0, 0};
  DVKImageStream* s = dvkPNGFileDecompress(file, nullptr);
  std::pair<int32_t, int32_t> size = s ? std::make_pair(s->width, s->height) : std::make_pair(0, 0);
  if (s) dvkPNGStreamFree(s, 1);
  else fclose(file);
  return size;
}

using ThinImages = ContentFileTest;

// Rendering a chain of strips shows the chain alone and leaves the page as it was: every visual
// keeps its own removed mark (one removed before stays removed), the joined strips stay out of the
// display list under their head, and the head keeps its joined size. A refused format deletes the
// file.
TEST_F(ThinImages, RenderTheChainAloneAndLeaveThePageAsItWas) {
  ZPVisual* first = loadContent(inlineImage(6, 2, 10, 20, 1) + inlineImage(6, 2, 10, 18, 20) +
                                inlineImage(6, 2, 10, 16, 40) + "0 0 1 rg 12 15 3 3 re f\n1 0 0 rg 50 50 5 5 re f\n");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(CombineThinImages(page), 0);
  ZPVisual* head = nullptr;
  std::vector<ZPVisual*> visuals;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) {
    visuals.push_back(v);
    if (!head && zpImageGetNextStrip(v)) head = v;
  }
  ASSERT_NE(head, nullptr);
  ZPVisual* second = zpImageGetNextStrip(head);
  ASSERT_NE(zpImageGetNextStrip(second), nullptr);
  zpVisualSetRemoved(visuals.back(), 1);
  std::vector<int> marks;
  for (ZPVisual* v : visuals) marks.push_back(zpVisualIsRemoved(v));
  const ZPRect box = head->bbox;
  const ZPImage joined = *zpVisualGetImage(head);

  int32_t width = 0, height = 0;
  ASSERT_EQ(ripThinImagesSize(head, &width, &height), 0);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(height, 6);
  const std::string png = dir.file("strips.png");
  ASSERT_EQ(ripThinImages(page, head, png.c_str(), DVK_PICTURE_PNG, 3), 0) << dvkErrorGetMessage();
  EXPECT_EQ(pngSize(png), std::make_pair(6, 6));

  std::vector<ZPVisual*> after;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) after.push_back(v);
  EXPECT_EQ(after, visuals);
  for (size_t i = 0; i < visuals.size(); i++) EXPECT_EQ(zpVisualIsRemoved(visuals[i]), marks[i]) << i;
  EXPECT_FALSE(zpVisualIsLinked(second));
  EXPECT_EQ(zpImageGetNextStrip(head), second);
  EXPECT_EQ(head->bbox.top, box.top);
  EXPECT_EQ(head->bbox.bottom, box.bottom);
  EXPECT_EQ(zpVisualGetImage(head)->height, joined.height);

  // Bi-level JPEG is refused before anything is drawn, and the file goes.
  const std::string jpg = dir.file("strips.jpg");
  writeFile(jpg, "old");
  EXPECT_EQ(ripThinImages(page, head, jpg.c_str(), DVK_PICTURE_JPEG, 1), DVK_ERR_INVALID_ARG);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Bitmap output not available for JPEG"), std::string::npos);
  EXPECT_NE(access(jpg.c_str(), F_OK), 0);
  for (size_t i = 0; i < visuals.size(); i++) EXPECT_EQ(zpVisualIsRemoved(visuals[i]), marks[i]) << i;
}

// What a progress object saw: its messages, and a cancel once a message began with cancelOn.
struct ProgressLog {
  std::vector<std::string> messages;
  std::string cancelOn;
  bool cancel = false;

  static void message(void* user, int, const char* text) {
    auto* log = static_cast<ProgressLog*>(user);
    log->messages.push_back(text);
    if (!log->cancelOn.empty() && log->messages.back().rfind(log->cancelOn, 0) == 0) log->cancel = true;
  }
  static int cancelled(void* user) { return static_cast<ProgressLog*>(user)->cancel ? 1 : 0; }
};

struct ExportLog {
  std::string folder;
  std::vector<std::string> written;

  static int name(void* user, const DVKPicInfo*, int32_t index, char* path, size_t size) {
    snprintf(path, size, "%s/p%d.png", static_cast<ExportLog*>(user)->folder.c_str(), index + 1);
    return 0;
  }
  static void done(void* user, const DVKPicInfo*, int32_t, const char* path, int32_t, int32_t, int result) {
    if (result == 0) static_cast<ExportLog*>(user)->written.push_back(path);
  }
};

using PictureExportPage = ContentFileTest;

// The pictures of a page are written in display order with "Writing image N..." and the percentage
// of rows, then an empty message; a cancel during the first picture lets it finish whole and ends
// the page with the cancel code, leaving the other pictures unwritten.
TEST_F(PictureExportPage, ProgressShowsEachPictureAndACancelStopsAfterThePictureBeingWritten) {
  ASSERT_NE(loadContent(inlineImage(4, 4, 10, 10, 1) + inlineImage(5, 3, 40, 40, 30) + inlineImage(3, 2, 70, 70, 50)),
            nullptr);
  struct Case {
    const char* cancelOn;
    int result;
    size_t written;
  } cases[] = {{"", 0, 3}, {"Writing image 1...", DVK_ERR_CANCEL, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancelOn);
    ProgressLog log;
    log.cancelOn = c.cancelOn;
    DVKProgress* progress = dvkProgressCreate(100);
    ASSERT_NE(progress, nullptr);
    dvkProgressSetCallbacks(progress, ProgressLog::message, nullptr, ProgressLog::cancelled, nullptr, &log);
    ExportLog out;
    out.folder = dir.file(std::string("out") + (*c.cancelOn ? "-cancel" : ""));
    ASSERT_EQ(mkdir(out.folder.c_str(), 0700), 0);
    DVKPicWriteOptions options;
    const DVKPicExportSink sink{ExportLog::name, ExportLog::done, &out};
    EXPECT_EQ(dvkPicExportPage(page, &options, progress, &sink), c.result) << dvkErrorGetMessage();
    dvkProgressFree(progress);
    ASSERT_EQ(out.written.size(), c.written);
    EXPECT_EQ(pngSize(out.folder + "/p1.png"), std::make_pair(4, 4));
    EXPECT_EQ(access((out.folder + "/p2.png").c_str(), F_OK) == 0, c.written > 1);
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), "Writing image 1...100%"), log.messages.end());
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back(), "");
    const bool third = std::find(log.messages.begin(), log.messages.end(), "Writing image 3...100%") != log.messages.end();
    EXPECT_EQ(third, c.written == 3);
  }
}

// The files of a folder, sorted.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Writing pictures spends the page's content work limit: once spent, the picture being written
// stops with the limit's error and leaves no file (nor its temporary one), the pictures written
// before it stay whole, and the page's later pictures are not tried. A chain of strips, rendered
// as one picture, is refused before it is drawn.
TEST_F(PictureExportPage, ASpentWorkLimitStopsTheExportAndLeavesNoPartOfAPicture) {
  // A 4 x 4 picture (a unit a row), a 64 x 4 one (5 units a row), a 3 x 2 one; then three strips
  // rendered as a 6 x 6 picture (a unit a strip and two for its pixels).
  const std::string pictures = inlineImage(4, 4, 10, 10, 1) + inlineImage(64, 4, 20, 40, 30) +
                               inlineImage(3, 2, 70, 70, 50);
  const std::string strips = inlineImage(6, 2, 10, 90, 1) + inlineImage(6, 2, 10, 88, 20) +
                             inlineImage(6, 2, 10, 86, 40);
  struct Case {
    const char* name;
    std::string content;
    int64_t budget;
    std::vector<std::string> files;
  } cases[] = {
      {"rows", pictures, 4 + 2 * 5, {"p1.png"}},
      {"all", pictures, 4 + 4 * 5 + 2, {"p1.png", "p2.png", "p3.png"}},
      {"strips", strips, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(loadContent(c.content), nullptr);
    if (c.content == strips) ASSERT_EQ(CombineThinImages(page), 0);
    ASSERT_NE(page->parseContext, nullptr);
    page->parseContext->contentBudget = c.budget;
    ExportLog out;
    out.folder = dir.file(std::string("limit-") + c.name);
    ASSERT_EQ(mkdir(out.folder.c_str(), 0700), 0);
    DVKPicWriteOptions options;
    const DVKPicExportSink sink{ExportLog::name, ExportLog::done, &out};
    const int rc = dvkPicExportPage(page, &options, nullptr, &sink);
    const bool whole = c.files.size() == 3;
    EXPECT_EQ(rc, whole ? 0 : DVK_ERR_LIMIT_CHECK);
    if (!whole) EXPECT_STREQ(dvkErrorGetMessage(), "Content work limit exceeded");
    EXPECT_EQ(filesIn(out.folder), c.files);
    EXPECT_EQ(out.written.size(), c.files.size());
    for (const std::string& f : c.files) EXPECT_NE(pngSize(out.folder + "/" + f).first, 0) << f;
  }
}

// A page of more images than the complexity limit gives no pictures, says why, and is no failure.
TEST_F(PictureExportPage, APageOfTooManyImagesGivesNoPictures) {
  std::string content;
  for (int i = 0; i <= DVK_PIC_PAGE_COMPLEXITY; i++) content += "BI /W 1 /H 1 /BPC 8 /CS /G ID a EI\n";
  ASSERT_NE(loadContent(content), nullptr);
  ProgressLog log;
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(progress, ProgressLog::message, nullptr, ProgressLog::cancelled, nullptr, &log);
  DVKPicInfo* pictures = reinterpret_cast<DVKPicInfo*>(&log);
  EXPECT_EQ(dvkPicEnumPage(page, &pictures, progress), 0);
  EXPECT_EQ(pictures, nullptr);
  EXPECT_EQ(log.messages, std::vector<std::string>{"Aborting image scan due to page complexity"});
  dvkProgressFree(progress);
}

}  // namespace
