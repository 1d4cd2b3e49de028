// Pages whose content is damaged part-way: the page run draws what was read before the damage, as
// other readers do, and hands the caller both the picture and the damage's error as a warning.
#include <gtest/gtest.h>

#include <string>

#include <zlib.h>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf_testutil.h"
#include "render/render.h"
#include "render/render_testutil.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"

namespace {

// A 100 x 100 point page of the content (its stream's filter entry, if any, in filter).
std::string pageOf(const std::string& content, const std::string& filter = "") {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << >> /Contents 4 0 R >>",
                  "<< " + filter + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream"});
}

// The first half of the deflated text: a stream cut short.
std::string deflatedHalf(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                      text.size(), 6),
            Z_OK);
  out.resize(size / 2);
  return out;
}

int collectRows(void* user, const uint8_t* rows, int32_t count, int32_t rowBytes) {
  static_cast<std::string*>(user)->append(reinterpret_cast<const char*>(rows), (size_t)count * rowBytes);
  return 0;
}

struct PageRun {
  int rc = 0;
  int32_t warning = 0;
  std::string rows;  // RGB, top first
};

// A file run of page 1 at one pixel a point, its rows collected as the tool's render collects them.
PageRun runPage(const std::string& path) {
  PageRun out;
  ZPDoc* doc = zpDocOpen(path.c_str());
  EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
  if (!doc) return out;
  ZPPage* page = zpDocGetPage(doc, 0);
  ZPRect area{};
  int32_t width = 0, height = 0;
  EXPECT_EQ(ripPageRunSize(page, 1.0, &area, &width, &height), 0);
  Rip job{};
  job.doc = doc;
  job.page = page;
  job.area = &area;
  job.width = (float)width;
  job.height = (float)height;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  job.outputMode = 1;
  job.glyphSizeLimit = 60;
  job.bandBudget = 64;
  job.bandSink = collectRows;
  job.bandSinkUser = &out.rows;
  out.rc = ripRenderFile(&job);
  out.warning = job.warning;
  zpPageRelease(page);
  zpDocClose(doc);
  return out;
}

struct DamagedCase {
  const char* name;
  std::string content;
  std::string filter;
  bool warns;  // the reader reports the damage
};

TEST(RenderDamaged, DrawsWhatComesBeforeTheDamageWithTheErrorAsAWarning) {
  const std::string drawing = "1 0 0 rg 10 10 40 40 re f 0 0 1 rg 50 50 40 40 re f\n";
  std::string flood, squares;
  for (int i = 0; i < 100000; i++) flood += "xyz ";
  for (int i = 0; i < 3000; i++)
    squares += "0." + std::to_string(i % 10) + " g " + std::to_string(i % 90) + " " + std::to_string(i * 7 % 90) +
               " 5 5 re f\n";
  const DamagedCase cases[] = {
      {"undefined operator flood", drawing + flood, "", true},
      {"deflated content cut short", deflatedHalf(drawing + squares), "/Filter /FlateDecode", false},
  };
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  for (const DamagedCase& c : cases) {
    std::string pdf = dir.file("in.pdf"), ours = dir.file("ours.ppm"), peer = dir.file("peer.png");
    writeFile(pdf, pageOf(c.content, c.filter));
    PageRun r = runPage(pdf);
    ASSERT_EQ(r.rc, 0) << c.name << ": " << dvkErrorGetMessage();
    if (c.warns) {
      EXPECT_NE(r.warning, 0) << c.name << ": the damage is not reported";
      EXPECT_EQ(r.warning, dvkErrorGetCode()) << c.name << ": the warning's message is not recorded";
      // The reader's own account, not a general one.
      EXPECT_EQ(std::string(dvkErrorGetMessage()).find("An error occured"), std::string::npos) << dvkErrorGetMessage();
    }
    ASSERT_EQ(r.rows.size(), 100u * 100 * 3) << c.name;
    writeFile(ours, "P6\n100 100\n255\n" + r.rows);
    ASSERT_EQ(rendertest::renderPoppler(pdf, 1, 72, peer).status, 0);
    rendertest::Agreement a = rendertest::compare(ours, peer);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << c.name << ": " << a;
  }
}

// A page that cannot be drawn at all still fails, with no warning.
TEST(RenderDamaged, APageBeyondTheRasteriserStillFails) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  writeFile(dir.file("in.pdf"), pageOf("0 0 1 rg 0 0 10 10 re f"));
  ZPDoc* doc = zpDocOpen(dir.file("in.pdf").c_str());
  ASSERT_NE(doc, nullptr);
  ZPPage* page = zpDocGetPage(doc, 0);
  ZPRect area{100, 0, 0, 100};
  Rip job{};
  job.doc = doc;
  job.page = page;
  job.area = &area;
  job.width = 1e9f;  // beyond any picture the rasteriser makes
  job.height = 100;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  std::string rows;
  job.bandSink = collectRows;
  job.bandSinkUser = &rows;
  EXPECT_NE(ripRenderFile(&job), 0);
  EXPECT_EQ(job.warning, 0);
  zpPageRelease(page);
  zpDocClose(doc);
}

}  // namespace
