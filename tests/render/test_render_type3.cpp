// Type 3 text rendered by "tvtool render" against pdftoppm at 72 and 150 dpi: outline fonts from
// ghostscript (uncoloured and coloured glyph procedures) and hand-written bitmap and outline fonts,
// made at test time by tests/tools/type3_producers.py. pdftoppm draws Type 3 glyphs anti-aliased
// (as we do), so its default render is the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>

#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpserialise.h"
#include "render/render.h"
#include "render/render_testutil.h"
#include "render/rip.h"
#include "render/type3parse.h"

namespace {

struct Type3Page {
  const char* producer;
  int page;
  double minPsnr;
  const char* note;
};

void PrintTo(const Type3Page& c, std::ostream* out) { *out << c.producer << " page " << c.page; }

const Type3Page kPages[] = {
    {"ghostscript-type3", 1, rendertest::kMinPsnr, ""},
    {"ghostscript-type3", 2, rendertest::kMinPsnr, ""},
    // Bitmap glyphs (image masks) at fractional scales, upright and rotated.
    {"handwritten-type3", 1, rendertest::kMinPsnr, ""},
    {"handwritten-type3", 2, rendertest::kMinPsnr, ""},
};

class RenderType3 : public ::testing::TestWithParam<std::tuple<Type3Page, int>> {};

TEST_P(RenderType3, AgreesWithPdftoppm) {
  const auto& [c, dpi] = GetParam();
  RENDER_FIXTURE_FILE_OF(file, "tools/type3_producers.py", "type3-fixtures", c.producer);
  TempDir dir;
  std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
  ToolRun r = rendertest::renderOurs(file, c.page, dpi, ours);
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun p = rendertest::renderPopplerAA(file, c.page, dpi, peer);
  ASSERT_EQ(p.status, 0) << p.out;
  rendertest::Agreement a = rendertest::compare(ours, peer);
  EXPECT_TRUE(rendertest::meetsBounds(a, c.minPsnr)) << a << " " << c.note;
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderType3, ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(72, 150)),
                         [](const auto& info) {
                           const Type3Page& c = std::get<0>(info.param);
                           std::string name = std::string(c.producer) + "_page" + std::to_string(c.page) + "_" +
                                              std::to_string(std::get<1>(info.param)) + "dpi";
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A file run of a page at dpi (raw RGB rows, written to path); the microseconds it took in *us.
int renderRaw(ZPDoc* doc, ZPPage* page, int dpi, const std::string& path, int64_t* us) {
  ZPRect media{};
  zpPageGetMediaBox(page, &media);
  dvkRectNormalise(&media);
  const float scale = dpi / 72.0f;
  Rip job{};
  job.doc = doc;
  job.page = page;
  job.area = &media;
  job.width = std::round((media.right - media.left) * scale);
  job.height = std::round((media.top - media.bottom) * scale);
  job.bandBudget = 256;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  snprintf(job.fileName, sizeof job.fileName, "%s", path.c_str());
  auto t0 = std::chrono::steady_clock::now();
  int rc = ripRenderFile(&job);
  *us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  return rc;
}

}  // namespace

// A page of uncoloured Type 3 text drawn twice: the second render walks no glyph procedure (every
// map comes from the stored fonts) and gives the same rows; coloured glyphs are walked each time.
// Rendering leaves the document as it was: a save after it writes what a save before it wrote.
TEST(RenderType3Cache, ASecondRenderPlotsStoredMapsAndTheDocumentStaysAsItWas) {
  RENDER_FIXTURE_FILE_OF(file, "tools/type3_producers.py", "type3-fixtures", "ghostscript-type3");
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  TempDir dir;
  // The pages are read (their fonts loaded) before the first save, as a render reads them.
  ZPPage* pages[2] = {zpDocGetPage(doc, 0), zpDocGetPage(doc, 1)};
  for (ZPPage* page : pages) {
    ASSERT_NE(page, nullptr);
    int status = 0;
    zpPageGetVisList(page, &status);
    ASSERT_EQ(status, 0);
  }
  ASSERT_EQ(zpSerialise(dir.file("before.pdf").c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    ZPPage* page = pages[index];
    int64_t firstUs = 0, secondUs = 0;
    int64_t before = ripType3ProcRuns();
    ASSERT_EQ(renderRaw(doc, page, 150, dir.file("first.raw"), &firstUs), 0) << dvkErrorGetMessage();
    int64_t firstRuns = ripType3ProcRuns() - before;
    ASSERT_EQ(renderRaw(doc, page, 150, dir.file("second.raw"), &secondUs), 0) << dvkErrorGetMessage();
    int64_t secondRuns = ripType3ProcRuns() - before - firstRuns;
    EXPECT_GT(firstRuns, 0);
    if (index == 0) {
      EXPECT_EQ(secondRuns, 0);  // only uncoloured glyphs: all plotted from the stored maps
    } else {
      EXPECT_GT(secondRuns, 0);  // the coloured font's glyphs are walked at each use
      EXPECT_LT(secondRuns, firstRuns);
    }
    EXPECT_TRUE(readFile(dir.file("first.raw")) == readFile(dir.file("second.raw")));
    RecordProperty("page" + std::to_string(index + 1) + "_first_us", std::to_string(firstUs));
    RecordProperty("page" + std::to_string(index + 1) + "_second_us", std::to_string(secondUs));
  }
  ASSERT_EQ(zpSerialise(dir.file("after.pdf").c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  std::string saved = withoutSaveStamps(readFile(dir.file("before.pdf")));
  EXPECT_GT(saved.size(), 1000u);
  std::string again = withoutSaveStamps(readFile(dir.file("after.pdf")));
  size_t differ = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end()).first - saved.begin();
  EXPECT_TRUE(saved == again) << "first difference at " << differ << ": "
                              << saved.substr(differ > 60 ? differ - 60 : 0, 160) << "\n-- after --\n"
                              << again.substr(differ > 60 ? differ - 60 : 0, 160);
  for (ZPPage* page : pages) zpPageRelease(page);
  zpDocClose(doc);
}
