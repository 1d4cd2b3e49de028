// Transparency groups: the compositing arithmetic, and small pages whose pixels show whether a
// group was composited as one piece, onto the right backdrop, under the right mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "pdf/zpserialise.h"
#include "pdf_testutil.h"
#include "render/render.h"
#include "render/rip.h"
#include "render/render_testutil.h"
#include "render/rendpixel.h"
#include "render/riptransparencygroup.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

struct CompositeCase {
  const char* name;
  float s[3];
  float as;
  float b[3];
  float ab;
  int code;
  float out[3];
  float alpha;
};

// The PDF compositing formula: a source over an empty backdrop is the source whatever the blend
// mode; over an opaque one the blend function is mixed in by the source's alpha.
TEST(RipCompositeOver, FollowsTheCompositingFormula) {
  const std::vector<CompositeCase> cases = {
      {"normal_half_over_opaque", {1, 0, 0}, 0.5f, {0, 0, 1}, 1, ZP_BLEND_NORMAL, {0.5f, 0, 0.5f}, 1},
      {"multiply_over_empty_is_source", {0.2f, 0.4f, 0.6f}, 1, {0, 0, 0}, 0, ZP_BLEND_MULTIPLY, {0.2f, 0.4f, 0.6f}, 1},
      {"multiply_over_opaque", {0.5f, 0.5f, 1}, 1, {0.5f, 1, 1}, 1, ZP_BLEND_MULTIPLY, {0.25f, 0.5f, 1}, 1},
      {"half_source_over_half_backdrop", {1, 1, 1}, 0.5f, {0, 0, 0}, 0.5f, ZP_BLEND_NORMAL, {2 / 3.0f, 2 / 3.0f, 2 / 3.0f}, 0.75f},
      {"screen_partly_empty_backdrop", {0.5f, 0.5f, 0.5f}, 1, {0.5f, 0.5f, 0.5f}, 0.5f, ZP_BLEND_SCREEN,
       {0.625f, 0.625f, 0.625f}, 1},
      {"nothing_over_nothing", {1, 1, 1}, 0, {0.3f, 0.3f, 0.3f}, 0, ZP_BLEND_NORMAL, {0.3f, 0.3f, 0.3f}, 0},
  };
  for (const CompositeCase& c : cases) {
    float out[3], alpha = -1;
    ripCompositeOver(c.s, c.as, c.b, c.ab, 3, c.code, out, &alpha);
    EXPECT_NEAR(alpha, c.alpha, 1e-5) << c.name;
    for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], c.out[i], 1e-5) << c.name << " channel " << i;
  }
}

// The non-separable modes of the PDF standard (SetLum, ClipColor, SetSat), not a byte HSV rule:
// Luminosity keeps the backdrop's hue and saturation and takes the source's luminosity.
TEST(RendBlendRGB, NonSeparableModesFollowThePdfFormulas) {
  struct Case {
    const char* name;
    int code;
    float s[3];
    float b[3];
    float out[3];
  };
  // Lum(0.2, 0.4, 0.8) = 0.06 + 0.236 + 0.088 = 0.384; Lum(0.5, 0.5, 0.5) = 0.5.
  const std::vector<Case> cases = {
      {"luminosity_of_grey_source", ZP_BLEND_LUMINOSITY, {0.5f, 0.5f, 0.5f}, {0.2f, 0.4f, 0.8f},
       {0.316f, 0.516f, 0.916f}},
      {"color_onto_grey_backdrop", ZP_BLEND_COLOR, {0.2f, 0.4f, 0.8f}, {0.5f, 0.5f, 0.5f}, {0.316f, 0.516f, 0.916f}},
      {"saturation_of_grey_source_greys_the_backdrop", ZP_BLEND_SATURATION, {0.5f, 0.5f, 0.5f}, {0.2f, 0.4f, 0.8f},
       {0.384f, 0.384f, 0.384f}},
      {"hue_onto_grey_backdrop_stays_grey", ZP_BLEND_HUE, {0.2f, 0.4f, 0.8f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
      // SetLum pushes a colour past 1: ClipColor brings it back keeping the luminosity.
      {"luminosity_clips_into_range", ZP_BLEND_LUMINOSITY, {1, 1, 1}, {1, 0, 0}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    float out[3];
    rendBlendRGB(c.s, c.b, 1.0f, c.code, out);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], c.out[i], 2e-3) << c.name << " channel " << i;
  }
}

// One page of 100 x 100 points with the given content and extra objects (numbered from 4).
std::string onePage(const std::string& content, const std::string& resources, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources " + resources + " /Contents " +
          std::to_string(4 + extra.size()) + " 0 R >>"};
  for (const std::string& e : extra) objects.push_back(e);
  objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  return makePdf(objects);
}

std::string formObject(const std::string& group, const std::string& resources, const std::string& content) {
  return "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100]" + (group.empty() ? "" : " /Group " + group) +
         " /Resources << " + resources + " >> /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
         "\nendstream";
}

// The RGB of pixel (x, y) of our render at 72 dpi (one pixel a point, y from the top).
std::vector<int> pixelOf(const std::string& pdf, int x, int y) {
  TempDir dir;
  std::string file = dir.file("page.pdf"), png = dir.file("page.png");
  writeFile(file, pdf);
  ToolRun r = rendertest::renderOurs(file, 1, 72, png);
  EXPECT_EQ(r.status, 0) << r.out;
  std::istringstream in(rendertest::pixelAt(png, x, y));
  std::vector<int> rgb(3, -1);
  in >> rgb[0] >> rgb[1] >> rgb[2];
  return rgb;
}

void expectNear(const std::vector<int>& got, std::vector<int> want, const char* what, int tolerance = 3) {
  ASSERT_EQ(got.size(), 3u) << what;
  for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

// A half-transparent rectangle with a wide stroke: where fill and stroke overlap the page shows one
// layer at half opacity, not two.
TEST(RipTransparencyGroups, StrokeWithOpacityCompositesOnceWithItsFill) {
  std::string pdf = onePage("/H gs 1 0 0 rg 0 0 1 RG 20 w 30 30 40 40 re B",
                            "<< /ExtGState << /H << /ca 0.5 /CA 0.5 >> >> >>");
  expectNear(pixelOf(pdf, 30, 70), {128, 128, 255}, "stroke over fill");  // on the rectangle's edge
  expectNear(pixelOf(pdf, 50, 50), {255, 128, 128}, "fill alone");
  expectNear(pixelOf(pdf, 5, 5), {255, 255, 255}, "page");
}

// A form with opacity 0.5 whose two opaque squares overlap: the group is composited as one piece,
// so the overlap shows the upper square at half opacity over the page, not the two mixed.
TEST(RipTransparencyGroups, GroupOpacityAppliesToTheGroupAsAWhole) {
  std::string form = formObject("<< /S /Transparency >>", "",
                                "1 0 0 rg 10 10 50 50 re f 0 0 1 rg 40 40 50 50 re f");
  std::string pdf = onePage("/H gs /F Do", "<< /ExtGState << /H << /ca 0.5 >> >> /XObject << /F 4 0 R >> >>", {form});
  expectNear(pixelOf(pdf, 50, 50), {128, 128, 255}, "overlap");
  expectNear(pixelOf(pdf, 20, 80), {255, 128, 128}, "lower square alone");
  expectNear(pixelOf(pdf, 95, 95), {255, 255, 255}, "page");
}

// Multiply children over a yellow page: in an isolated group the first child multiplies with
// nothing, in a non-isolated group with the page; a knockout group's second child replaces the
// first where they overlap.
TEST(RipTransparencyGroups, IsolationAndKnockoutDecideTheBackdrop) {
  const std::string children = "/M gs 0 1 1 rg 10 10 50 50 re f 1 0 1 rg 40 40 50 50 re f";
  struct Case {
    const char* name;
    const char* group;
    std::vector<int> lower;    // at (20, 80): the first child alone
    std::vector<int> overlap;  // at (50, 50)
  };
  // Page yellow (255, 255, 0). Cyan (0, 255, 255) and magenta (255, 0, 255).
  const std::vector<Case> cases = {
      {"non_isolated", "<< /S /Transparency >>", {0, 255, 0}, {0, 0, 0}},
      {"isolated", "<< /S /Transparency /I true >>", {0, 255, 255}, {0, 0, 255}},
      {"knockout", "<< /S /Transparency /K true >>", {0, 255, 0}, {255, 0, 0}},
      {"isolated_knockout", "<< /S /Transparency /I true /K true >>", {0, 255, 255}, {255, 0, 255}},
  };
  for (const Case& c : cases) {
    std::string form = formObject(c.group, "/ExtGState << /M << /BM /Multiply >> >>", children);
    std::string pdf = onePage("1 1 0 rg 0 0 100 100 re f /F Do", "<< /XObject << /F 4 0 R >> >>", {form});
    expectNear(pixelOf(pdf, 20, 80), c.lower, c.name);
    expectNear(pixelOf(pdf, 50, 50), c.overlap, c.name);
  }
}

// Soft masks: a luminosity mask of a grey half (black left, white right), with a BC of white the
// part outside the mask group's BBox shows the object; an alpha mask passes the mask's opacity.
TEST(RipTransparencyGroups, SoftMasksScaleTheObjectByTheMask) {
  std::string maskGroup = formObject("<< /S /Transparency /CS /DeviceGray >>", "", "0 g 0 0 50 100 re f 1 g 50 0 50 100 re f");
  std::string pdf = onePage("/S gs 0 0 1 rg 0 0 100 100 re f",
                            "<< /ExtGState << /S << /SMask << /S /Luminosity /G 4 0 R >> >> >> >>", {maskGroup});
  expectNear(pixelOf(pdf, 25, 50), {255, 255, 255}, "black mask");
  expectNear(pixelOf(pdf, 75, 50), {0, 0, 255}, "white mask");

  std::string small = "<< /Type /XObject /Subtype /Form /BBox [0 0 50 100] /Group << /S /Transparency /CS /DeviceGray >> "
                      "/Length 20 >>\nstream\n0 g 0 0 50 100 re f\nendstream";
  pdf = onePage("/S gs 0 0 1 rg 0 0 100 100 re f",
                "<< /ExtGState << /S << /SMask << /S /Luminosity /G 4 0 R /BC [1] >> >> >> >>", {small});
  expectNear(pixelOf(pdf, 25, 50), {255, 255, 255}, "inside the BBox, black");
  expectNear(pixelOf(pdf, 75, 50), {0, 0, 255}, "outside the BBox, the white backdrop");

  std::string alphaGroup = formObject("<< /S /Transparency >>", "/ExtGState << /Q << /ca 0.5 >> >>",
                                      "/Q gs 0 0 0 rg 0 0 100 100 re f");
  pdf = onePage("/S gs 0 0 1 rg 0 0 100 100 re f",
                "<< /ExtGState << /S << /SMask << /S /Alpha /G 4 0 R >> >> >> >>", {alphaGroup});
  expectNear(pixelOf(pdf, 50, 50), {128, 128, 255}, "alpha mask of one half");
}

// Hostile groups: forms that draw themselves through their own soft mask, and a mask group that is
// no stream, end with a drawn page or an error, never a crash or a hang.
TEST(RipTransparencyGroups, HostileMasksAndGroupsEndCleanly) {
  std::string selfMasked = formObject("<< /S /Transparency >>", "/ExtGState << /S << /SMask << /S /Luminosity /G 4 0 R >> >> >> /XObject << /F 4 0 R >>",
                                      "/S gs 0 0 1 rg 0 0 100 100 re f /F Do");
  for (const std::string& pdf :
       {onePage("/S gs /F Do", "<< /ExtGState << /S << /SMask << /S /Luminosity /G 4 0 R >> >> >> /XObject << /F 4 0 R >> >>",
                {selfMasked}),
        onePage("/S gs 0 0 1 rg 0 0 100 100 re f", "<< /ExtGState << /S << /SMask << /S /Alpha /G 7 >> >> >> >>"),
        onePage("/S gs 0 0 1 rg 0 0 100 100 re f",
                "<< /ExtGState << /S << /SMask << /S /Luminosity /G 4 0 R /BC [1 2 3 4 5] >> >> >> >>",
                {formObject("<< /S /Transparency /CS /DeviceGray >>", "", "1 g 0 0 100 100 re f")})}) {
    TempDir dir;
    std::string file = dir.file("page.pdf"), png = dir.file("page.png");
    writeFile(file, pdf);
    ToolRun r = rendertest::renderOurs(file, 1, 72, png);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.out;
    if (r.status == 1) {
      EXPECT_NE(r.out.find("error "), std::string::npos) << r.out;
    }
  }
}

// The raw rows of a one-page document rendered for a colour device, or empty with a failure.
std::string rawRows(const std::string& pdf, int device) {
  TempDir dir;
  writeFile(dir.file("in.pdf"), pdf);
  ScopedGlobal global;
  ScopedZpd zpd;
  EXPECT_EQ(zpd.status, 0);
  ZPDoc* doc = zpDocOpen(dir.file("in.pdf").c_str());
  EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
  if (!doc) return "";
  ZPPage* page = zpDocGetPage(doc, 0);
  std::string rows;
  if (page) {
    ZPRect area{100, 0, 0, 100};
    Rip job{};
    job.doc = doc;
    job.page = page;
    job.area = &area;
    job.width = 100;
    job.height = 100;
    job.bandBudget = 8;  // bands of a few rows: groups are cut at band edges
    job.forceBands = 1;
    job.outputFormat = RIP_FORMAT_RAW;
    job.colourDevice = static_cast<uint32_t>(device);
    snprintf(job.fileName, sizeof job.fileName, "%s", dir.file("page.raw").c_str());
    int rc = ripRenderFile(&job);
    EXPECT_EQ(rc, 0) << "device " << device << ": " << dvkErrorGetMessage();
    if (rc == 0) rows = readFile(dir.file("page.raw"));
    zpPageRelease(page);
  }
  zpDocClose(doc);
  return rows;
}

// On every colour device a form at half opacity whose squares overlap gives the same pixels as
// the squares' visible parts painted side by side at half opacity, in bands of a few rows.
TEST(RipTransparencyGroups, GroupOpacityIsTheSameOnEveryDeviceAndInBands) {
  std::string form = formObject("<< /S /Transparency >>", "",
                                "1 0 0 rg 10 10 50 50 re f 0 0 1 rg 40 40 50 50 re f");
  std::string grouped =
      onePage("/H gs /F Do", "<< /ExtGState << /H << /ca 0.5 >> >> /XObject << /F 4 0 R >> >>", {form});
  std::string flat = onePage("/H gs 1 0 0 rg 10 10 50 30 re f 10 40 30 20 re f 0 0 1 rg 40 40 50 50 re f",
                             "<< /ExtGState << /H << /ca 0.5 >> >> >>");
  for (int device : {RIP_DEVICE_RGB, RIP_DEVICE_BGRA, RIP_DEVICE_RGBA, RIP_DEVICE_GREY, RIP_DEVICE_CMYK}) {
    std::string a = rawRows(grouped, device), b = rawRows(flat, device);
    ASSERT_EQ(a.size(), b.size()) << "device " << device;
    ASSERT_FALSE(a.empty()) << "device " << device;
    int worst = 0;
    for (size_t i = 0; i < a.size(); i++)
      worst = std::max(worst, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    EXPECT_LE(worst, 1) << "device " << device;
  }
}

// Rendering pages with groups, soft masks (their groups run into chains of their own) and an image
// with an SMask leaves the display lists as they were, and a save writes the same file as before.
TEST(RipTransparencyGroups, RenderingLeavesTheDocumentAsItWas) {
  RENDER_FIXTURE_FILE_OF(file, "tools/transparency_producers.py", "transparency-fixtures", "hand-written");
  TempDir dir;
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  const int pageCount = 3;
  std::vector<ZPPage*> pages;
  for (int i = 0; i < pageCount; i++) {
    pages.push_back(zpDocGetPage(doc, i));
    ASSERT_NE(pages.back(), nullptr);
  }
  auto listed = [&] {
    std::ostringstream out;
    for (ZPPage* page : pages) {
      int status = 0;
      for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
        out << int(v->type) << " " << v->bbox.top << " " << v->bbox.left << " " << v->bbox.bottom << " "
            << v->bbox.right << " " << zpVisualIsRemoved(v) << "\n";
      out << "status " << status << " edits " << page->editCount << "\n";
    }
    return out.str();
  };
  std::string before = listed();
  ASSERT_EQ(zpSerialise(dir.file("before.pdf").c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  for (ZPPage* page : pages) {
    ZPRect area{300, 0, 0, 408};
    Rip job{};
    job.doc = doc;
    job.page = page;
    job.area = &area;
    job.width = 408;
    job.height = 300;
    job.bandBudget = 64;  // several bands: groups are cut at band edges
    job.outputFormat = RIP_FORMAT_RAW;
    job.colourDevice = RIP_DEVICE_RGB;
    snprintf(job.fileName, sizeof job.fileName, "%s", dir.file("page.raw").c_str());
    ASSERT_EQ(ripRenderFile(&job), 0) << dvkErrorGetMessage();
  }
  EXPECT_EQ(listed(), before);
  ASSERT_EQ(zpSerialise(dir.file("after.pdf").c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  std::string saved = withoutSaveStamps(readFile(dir.file("before.pdf")));
  std::string again = withoutSaveStamps(readFile(dir.file("after.pdf")));
  EXPECT_GT(saved.size(), 1000u);
  size_t differ = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end()).first - saved.begin();
  EXPECT_TRUE(saved == again) << "first difference at " << differ << ": "
                              << saved.substr(differ > 60 ? differ - 60 : 0, 160) << "\n-- after --\n"
                              << again.substr(differ > 60 ? differ - 60 : 0, 160);
  for (ZPPage* page : pages) zpPageRelease(page);
  zpDocClose(doc);
}

}  // namespace
