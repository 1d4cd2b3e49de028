// Shadings drawn by the rasteriser against pdftoppm's anti-aliased render of the same pages: every
// shading type, extended and not, shading patterns on fills and strokes, from hand-written pages,
// reportlab and cairo (tests/tools/shading_producers.py). And a render leaves the document as it
// was: a file saved after drawing its pages is the file saved without drawing them, by the plain
// save and by the page rewrite that writes pages again from their display lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "render/render.h"
#include "render/rip.h"
#include "render/render_testutil.h"

namespace {

constexpr const char* kScript = "tools/shading_producers.py";
constexpr const char* kCache = "shading-fixtures";

struct ShadingPage {
  const char* producer;
  int page;
  const char* what;
};

// The handmade pages follow HANDMADE_PAGES of the producer script.
const ShadingPage kPages[] = {
    {"handmade-shadings", 1, "axial, ends not extended and extended, slanted, stitched function"},
    {"handmade-shadings", 2, "radial, nested circles and a focus inside, extended and not"},
    {"handmade-shadings", 3, "function-based (sampled) and a free-form triangle mesh"},
    {"handmade-shadings", 4, "lattice mesh and a free-form mesh with a Function"},
    {"handmade-shadings", 5, "Coons patches, one sharing an edge"},
    {"handmade-shadings", 6, "tensor-product patch and a radial shading in a squashed, turned space"},
    {"handmade-shadings", 7, "shading patterns with a Matrix, a filled star and a stroked curve"},
    {"reportlab-gradients", 1, "reportlab linear and radial gradients under clips"},
    {"cairo-gradients", 1, "cairo shading patterns on fills and a stroke, a gradient transform"},
};

// How a case shows in test listings (its name in CTest).
void PrintTo(const ShadingPage& p, std::ostream* out) { *out << p.producer << " page " << p.page; }

class renderShadings : public ::testing::TestWithParam<ShadingPage> {};

TEST_P(renderShadings, AgreeWithPdftoppmAt72And150Dpi) {
  const ShadingPage& p = GetParam();
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, p.producer);
  TempDir dir;
  for (int dpi : {72, 150}) {
    std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
    ToolRun r = rendertest::renderOurs(file, p.page, dpi, ours);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(rendertest::renderPopplerAA(file, p.page, dpi, peer).status, 0);
    rendertest::Agreement a = rendertest::compare(ours, peer);
    EXPECT_TRUE(a.error.empty() && a.psnr >= rendertest::kMinPsnrEffects)
        << p.what << " at " << dpi << " dpi: " << a;
  }
}

std::string caseName(const ::testing::TestParamInfo<ShadingPage>& info) {
  return textfixtures::testName(info.param.producer) + "_page" + std::to_string(info.param.page);
}

INSTANTIATE_TEST_SUITE_P(pages, renderShadings, ::testing::ValuesIn(kPages), caseName);

// ---- A render changes nothing that is saved ------------------------------------------------------

int discardRows(void*, const uint8_t*, int32_t, int32_t) { return 0; }

// The page drawn by the file run at 72 dpi, its rows thrown away.
int renderPage(ZPDoc* doc, ZPPage* page) {
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  ZPRect area = crop;
  Rip job{};
  job.doc = doc;
  job.page = page;
  job.area = &area;
  job.width = std::ceil(crop.right - crop.left);
  job.height = std::ceil(crop.top - crop.bottom);
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  job.outputMode = 1;
  job.bandBudget = 64;  // several bands: each band paints its shadings again
  job.forceBands = 1;
  job.bandSink = discardRows;
  return ripRenderFile(&job);
}

// The saved file without what every save makes anew: the page uids, the file identifier and the
// time of the save.
std::string withoutIdentifiers(const std::string& qdf) {
  std::string out, line;
  std::istringstream in(qdf);
  while (std::getline(in, line))
    if (line.find("/DVUID (") == std::string::npos && line.find("/ID [<") == std::string::npos &&
        line.find("/ModDate (") == std::string::npos)
      out += line + "\n";
  return out;
}

// The file opened, its pages' display lists read (and drawn when render is set), each page marked
// edited when rewrite is set so that its content is written again from the display list, then
// saved; the saved file as qpdf --qdf shows it.
std::string savedAfter(const std::string& in, bool render, bool rewrite, const TempDir& dir, const std::string& name) {
  ScopedGlobal global;
  ScopedZpd zpd;
  EXPECT_EQ(zpd.status, 0);
  ZPDoc* doc = zpDocOpen(in.c_str());
  EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
  if (!doc) return "";
  std::vector<ZPPage*> pages;
  for (int32_t n = 0; n < doc->pageCount; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    EXPECT_NE(page, nullptr);
    if (!page) continue;
    pages.push_back(page);
    int status = 0;
    zpPageGetVisList(page, &status);
    EXPECT_EQ(status, 0) << "page " << n + 1;
    if (render) {
      EXPECT_EQ(renderPage(doc, page), 0) << "page " << n + 1 << ": " << dvkErrorGetMessage();
    }
    if (rewrite) zpPageSetEdited(page);
  }
  std::string out = dir.file(name + ".pdf"), qdf = dir.file(name + ".qdf");
  zpSetSavePDF14(1);
  EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  for (ZPPage* page : pages) zpPageRelease(page);
  zpDocClose(doc);
  ToolRun q = run("qpdf --qdf --object-streams=disable --static-id " + ::q(out) + " " + ::q(qdf));
  EXPECT_TRUE(q.status == 0 || q.status == 3) << q.out;
  return withoutIdentifiers(readFile(qdf));
}

TEST(renderShadingsSave, DrawingPagesLeavesTheSavedAndRewrittenFileAsItWas) {
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, "handmade-shadings");
  TempDir dir;
  for (bool rewrite : {false, true}) {
    std::string plain = savedAfter(file, false, rewrite, dir, rewrite ? "rewritten" : "saved");
    std::string drawn = savedAfter(file, true, rewrite, dir, rewrite ? "rewritten-drawn" : "saved-drawn");
    ASSERT_FALSE(plain.empty());
    // The rewritten content still paints the shadings, so a leaked stripe or triangle would show.
    EXPECT_NE(plain.find(" sh"), std::string::npos);
    EXPECT_TRUE(plain == drawn) << (rewrite ? "page rewrite" : "save") << ": the file differs after drawing";
  }
}

}  // namespace
