// Pictures drawn as many image XObjects (one-row strips, or tiles stacked edge to edge), joined
// under their first image: the image queries, tvtool trace, tvtool extract-objects and the image
// drawing still see and draw every strip once, as independent readers do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpimage.h"
#include "content/zpthinimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "render/rendimage.h"
#include "render/rendpixel.h"
#include "render/riporvalo.h"
#include "render_testutil.h"
#include "rendwriter_testutil.h"
#include "runtime/diag.h"

namespace {

constexpr int kStrips = 12;
constexpr int kSamples = 24;  // samples a strip row

// The sample bytes of strip i: kRows rows of kSamples RGB samples, a colour of its own.
std::string stripSamples(int i, int rows) {
  std::string data;
  for (int r = 0; r < rows; r++)
    for (int j = 0; j < kSamples; j++) {
      data += static_cast<char>(20 * i);
      data += static_cast<char>(10 * j);
      data += static_cast<char>(r % 2 ? 200 : 100);
    }
  return data;
}

// A page of 200 x 200 drawing kStrips image XObjects of rows rows each, stacked from y = 40 in
// boxes 120 wide and height high; objects 5 and on are the images.
struct StripPage {
  std::string content, resources;
  std::vector<std::string> images;
};

StripPage stripPage(int rows, int height) {
  StripPage p;
  p.resources = "<< /XObject <<";
  for (int i = 0; i < kStrips; i++) {
    p.content += "q 120 0 0 " + std::to_string(height) + " 40 " + std::to_string(40 + height * i) + " cm /S" +
                 std::to_string(i) + " Do Q\n";
    p.resources += " /S" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
    std::string data = stripSamples(i, rows);
    p.images.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kSamples) + " /Height " +
                       std::to_string(rows) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
                       std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  p.resources += " >> >>";
  return p;
}

struct StripCase {
  const char* name;
  int rows;    // sample rows a strip
  int height;  // units a strip
};

const StripCase kCases[] = {{"one-row strips", 1, 5}, {"stacked tiles", 8, 10}};

class ImageStrips : public ContentFileTest {
 protected:
  // Loads the case's page and joins its strips; the page's top-level image visuals.
  std::vector<ZPVisual*> load(const StripCase& c) {
    StripPage p = stripPage(c.rows, c.height);
    std::vector<ZPVisual*> out;
    ZPVisual* first = loadContent(p.content, "0 0 200 200", p.resources, p.images);
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    EXPECT_EQ(CombineThinImages(page), 0) << dvkErrorGetMessage();
    for (ZPVisual* v = first ? page->head->next : nullptr; v; v = zpVisualWalkNext(v))
      if (zpVisualIsImage(v)) out.push_back(v);
    return out;
  }

  // The file the case's page is written to.
  std::string file(const StripCase& c) {
    StripPage p = stripPage(c.rows, c.height);
    std::string path = dir.file(std::string(c.name) + ".pdf");
    writeFile(path, onePagePdf(p.content, "0 0 200 200", p.resources, p.images));
    return path;
  }
};

// Every image of a list of top-level images, each followed by the strips chained under it.
std::vector<ZPVisual*> withStrips(const std::vector<ZPVisual*>& top) {
  std::vector<ZPVisual*> all;
  for (ZPVisual* v : top)
    for (ZPVisual* s = v; s && all.size() < 1000; s = zpImageGetNextStrip(s)) all.push_back(s);
  return all;
}

TEST_F(ImageStrips, TheImageArrayListsEveryJoinedStripOnce) {
  for (const StripCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPVisual*> top = load(c);
    ASSERT_GE(top.size(), 1u);
    ASSERT_LT(top.size(), static_cast<size_t>(kStrips)) << "the strips were not joined";
    std::vector<ZPVisual*> all = withStrips(top);
    ASSERT_EQ(all.size(), static_cast<size_t>(kStrips));
    EXPECT_EQ(std::set<ZPVisual*>(all.begin(), all.end()).size(), all.size());

    // Heads in list order, each followed by its strips in chain order.
    int32_t n = 0;
    ZPVisual** array = zpPageGetImageArray(page, &n, 1);
    ASSERT_EQ(n, kStrips);
    EXPECT_EQ(std::vector<ZPVisual*>(array, array + n), all);
    free(array);
    ZPVisual** xobjects = zpPageGetImageArray(page, &n, 0);
    EXPECT_EQ(n, kStrips);
    free(xobjects);
    // Every strip is an image of the page: a label numbers it, and its name is found.
    char label[64];
    zpImageMakeLabel(page, all.back(), label, sizeof label);
    EXPECT_STREQ(label, ("image1-" + std::to_string(kStrips)).c_str());
    const char* name = zpImageGetName(all.back(), 1);
    ASSERT_NE(name, nullptr);
    std::string own = name;  // the query overwrites the buffer the name is in
    EXPECT_EQ(zpPageHasImageName(page, own.c_str()), 1);
    EXPECT_EQ(zpImageIsShared(page, all.back()), 0);
  }
}

TEST_F(ImageStrips, AJoinedHeadLoadsItsOwnSamplesAndEachStripDrawsItsOwnBox) {
  // Drawn at one pixel a unit into a band of the whole page: the head and each strip by its own
  // placement, as the walk draws them; every strip box shows its own colour.
  constexpr int W = 200, H = 200;
  for (const StripCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPVisual*> all = withStrips(load(c));
    ASSERT_EQ(all.size(), static_cast<size_t>(kStrips));
    std::vector<uint8_t> band, clip;
    Rip job{};
    job.page = page;
    RendStruct* rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
    ASSERT_EQ(rendTestPageBand(rs, &job, W, H, band, clip), 0);
    for (ZPVisual* s : all) {
      ZPPoint device[4];
      float inverse[6];
      ASSERT_EQ(rendImageDeviceQuad(rs, s, device, inverse), 1);
      EXPECT_EQ(rendImageDraw(s, device, rs, inverse), 0) << dvkErrorGetMessage();
    }
    free(rs);
    for (int i = 0; i < kStrips; i++) {
      // The middle of strip i's box (page y 40 + height * (i + 0.5)), at sample column 12.
      int row = H - (40 + c.height * i + c.height / 2) - 1;
      const uint8_t* p = band.data() + (static_cast<size_t>(row) * W + 40 + 60 + 2) * 3;
      EXPECT_EQ(p[0], 20 * i) << "strip " << i;
      EXPECT_NEAR(p[1], 120, 10) << "strip " << i;
    }
  }
}

// Holds whether page loading joins the strips or not.
TEST_F(ImageStrips, TraceAndExtractionCountEveryStripAsMutoolDoes) {
  if (!have("mutool")) GTEST_SKIP() << "mutool is not installed";
  for (const StripCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string in = file(c);
    ToolRun mutool = runStdout("mutool trace " + q(in) + " 2>/dev/null");
    ASSERT_EQ(mutool.status, 0);
    ToolRun trace = tvtool("trace " + q(in));
    ASSERT_EQ(trace.status, 0) << trace.out;
    EXPECT_EQ(count(trace.out, "\nfill_image "), count(mutool.out, "<fill_image")) << trace.out;
    EXPECT_EQ(count(trace.out, "\nfill_image "), kStrips);
    // The head prints its own size and box, not the chain's.
    EXPECT_EQ(count(trace.out, "size=" + std::to_string(kSamples) + "x" + std::to_string(c.rows) + " "), kStrips)
        << trace.out;

    std::string out = dir.file(std::string(c.name) + "-images.pdf");
    ToolRun extract = tvtool("extract-objects " + q(in) + " " + q(out) + " 1 image");
    ASSERT_EQ(extract.status, 0) << extract.out;
    EXPECT_NE(extract.out.find("visuals: " + std::to_string(kStrips) + "\n"), std::string::npos) << extract.out;
    ToolRun written = runStdout("mutool trace " + q(out) + " 2>/dev/null");
    EXPECT_EQ(count(written.out, "<fill_image"), kStrips);
  }
}

TEST_F(ImageStrips, RenderedStripsMatchPdftoppm) {
  for (const StripCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string in = file(c);
    std::string ours = dir.file(std::string(c.name) + "-ours.png"), theirs = dir.file(std::string(c.name) + "-peer.png");
    ToolRun r = rendertest::renderOurs(in, 1, 72, ours);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(rendertest::renderPoppler(in, 1, 72, theirs).status, 0);
    rendertest::Agreement a = rendertest::compare(ours, theirs);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
  }
}

}  // namespace
