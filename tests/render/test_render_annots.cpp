// Annotations and form fields drawn from their appearance streams over the page, on pages made at
// test time by tests/tools/annot_producers.py: tvtool render against pdftoppm, the hiding flags
// and optional content, the state of a check box, the annotation's opacity.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "render/render_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kScript = "tools/annot_producers.py";
constexpr const char* kCache = "annot-fixtures";
// The hand-written pages are 400 points square and the form 300: whole pixels at this resolution,
// so that edges fall where pdftoppm puts them.
constexpr int kDpi = 144;

enum HandPage { kShown = 1, kHidden = 2, kBare = 3, kOpacity = 4, kTurned = 5, kPicture = 6 };

// Our render of a page of file into dir.
std::string ours(TempDir& dir, const std::string& file, int page) {
  std::string out = dir.file("ours" + std::to_string(page) + ".png");
  ToolRun r = rendertest::renderOurs(file, page, kDpi, out);
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

rendertest::Agreement withPdftoppm(TempDir& dir, const std::string& file, int page) {
  std::string peer = dir.file("peer" + std::to_string(page) + ".png");
  ToolRun r = rendertest::renderPoppler(file, page, kDpi, peer);
  EXPECT_EQ(r.status, 0) << r.out;
  return rendertest::compare(ours(dir, file, page), peer);
}

// A pixel of a page at a point of the page (points from its lower-left corner).
std::pair<int, int> pixelOf(double x, double y) {
  const double scale = kDpi / 72.0;
  return {static_cast<int>(x * scale), static_cast<int>((400 - y) * scale)};
}

bool near(const rendertest::Rgb& a, const rendertest::Rgb& b, int tolerance = 6) {
  for (int i = 0; i < 3; i++)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

TEST(AnnotRender, AppearancesAreDrawnAsPdftoppmDrawsThem) {
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, "hand-written");
  TempDir dir;
  rendertest::Agreement a = withPdftoppm(dir, file, kShown);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;

  // Where each appearance puts its colour: the Square's fill (its 100 x 50 BBox stretched over a
  // 200 x 50 Rect), the Ink stroke, the Highlight multiplied over the page, the turned appearance
  // (its Matrix turns the lower teal band to the right-hand half), and the check box in its On
  // state. Without the appearances the page shows its background at each.
  struct Spot {
    const char* what;
    double x, y;
    rendertest::Rgb colour;
  };
  const std::vector<Spot> spots = {
      {"square fill near its right end", 222, 345, {0, 102, 230}},
      {"square border stretched", 210, 325, {204, 0, 0}},
      {"highlight over the page", 190, 290, {235, 235, 0}},
      {"turned appearance, right half", 150, 120, {0, 128, 128}},
      {"turned appearance, left half", 130, 120, {230, 128, 0}},
      {"check box in its On state", 210, 130, {0, 128, 0}},
  };
  std::vector<std::pair<int, int>> points;
  for (const Spot& s : spots) points.push_back(pixelOf(s.x, s.y));
  std::vector<rendertest::Rgb> got = rendertest::pixelsAt(dir.file("ours1.png"), points);
  ASSERT_EQ(got.size(), spots.size());
  for (size_t i = 0; i < spots.size(); i++)
    EXPECT_TRUE(near(got[i], spots[i].colour)) << spots[i].what << ": " << rendertest::show(got[i]);
}

// On a page turned by Rotate, appearances turn with it, but a Text note stays upright about its
// rectangle's upper-left corner as readers keep it.
TEST(AnnotRender, AppearancesTurnWithThePage) {
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, "hand-written");
  TempDir dir;
  rendertest::Agreement a = withPdftoppm(dir, file, kTurned);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

// Hidden, NoView and an optional content group that is off each keep an annotation (and a
// widget) off the page: the page is drawn as the same page without annotations.
TEST(AnnotRender, HiddenNoViewAndLayersOffDrawNothing) {
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, "hand-written");
  TempDir dir;
  rendertest::Agreement same = rendertest::compare(ours(dir, file, kHidden), ours(dir, file, kBare));
  ASSERT_TRUE(same.error.empty()) << same;
  EXPECT_TRUE(std::isinf(same.psnr)) << same;
}

// CA applies to the whole appearance, as the PDF standard says: the magenta square is half over
// the page's background.
TEST(AnnotRender, AnnotationOpacityBlendsTheAppearance) {
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, "hand-written");
  TempDir dir;
  auto [x, y] = pixelOf(60, 130);
  std::vector<rendertest::Rgb> got = rendertest::pixelsAt(ours(dir, file, kOpacity), {{x, y}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(near(got[0], {207, 117, 198}, 3)) << rendertest::show(got[0]);
}

// A fill through a colour space that the resources name by an indirect object (/CS0 16 0 R): a
// Pattern space (a tiling of red and blue 5-point stripes, as an array and as a name) and an RGB
// array, in a Square's appearance and in the page's own content. The fill is drawn as pdftoppm
// draws it, inside the appearance's black border, over the page's grey.
TEST(AnnotRender, FillsThroughIndirectColourSpacesAreDrawn) {
  struct Case {
    const char* space;  // object 16
    const char* fill;   // what sets the fill colour
    bool inAnnotation;  // else in the page's content
  };
  const Case cases[] = {
      {"[/Pattern]", "/CS0 cs /P0 scn", true},  {"/Pattern", "/CS0 cs /P0 scn", true},
      {"[/DeviceRGB]", "/CS0 cs 0 0.6 0 scn", true}, {"[/Pattern]", "/CS0 cs /P0 scn", false},
      {"[/DeviceRGB]", "/CS0 cs 0 0.6 0 scn", false},
  };
  auto stream = [](const std::string& keys, const std::string& data) {
    return "<< " + keys + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.space) + (c.inAnnotation ? " in an appearance" : " on the page"));
    const std::string resources = "<< /ColorSpace << /CS0 16 0 R >> /Pattern << /P0 7 0 R >> >>";
    const std::string drawing = std::string("q ") + c.fill + " 5 5 90 90 re f Q 0 0 0 RG 2 w 1 1 98 98 re S";
    std::string content = "0.9 g 0 0 200 200 re f";
    if (!c.inAnnotation) content += " q 1 0 0 1 50 50 cm " + drawing + " Q";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R" +
            (c.inAnnotation ? std::string(" /Annots [5 0 R]") : " /Resources " + resources) + " >>",
        stream("", content),
        "<< /Type /Annot /Subtype /Square /Rect [50 50 150 150] /F 4 /C [0 0 0] /AP << /N 6 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + resources, drawing),
        stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
               "/Resources << >>",
               "0.9 0 0 rg 0 0 5 10 re f 0 0 0.9 rg 5 0 5 10 re f")};
    while (objects.size() < 15) objects.push_back("null");
    objects.push_back(c.space);
    TempDir dir;
    std::string file = dir.file("page.pdf");
    writeFile(file, makePdf(objects));
    rendertest::Agreement a = withPdftoppm(dir, file, 1);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
    // Pattern space is the form's for the appearance and the page's for the page: the stripes fall
    // at the same places either way.
    bool pattern = std::string(c.fill).find("/P0") != std::string::npos;
    auto spot = [](double x, double y) {
      const double scale = kDpi / 72.0;
      return std::pair<int, int>{static_cast<int>(x * scale), static_cast<int>((200 - y) * scale)};
    };
    std::vector<rendertest::Rgb> got = rendertest::pixelsAt(dir.file("ours1.png"), {spot(62.5, 100), spot(67.5, 100)});
    ASSERT_EQ(got.size(), 2u);
    rendertest::Rgb first = pattern ? rendertest::Rgb{230, 0, 0} : rendertest::Rgb{0, 153, 0};
    rendertest::Rgb second = pattern ? rendertest::Rgb{0, 0, 230} : rendertest::Rgb{0, 153, 0};
    EXPECT_TRUE(near(got[0], first)) << rendertest::show(got[0]);
    EXPECT_TRUE(near(got[1], second)) << rendertest::show(got[1]);
  }
}

// A Stamp whose appearance draws an image: the picture is drawn over its rectangle, whole and in
// bands alike, and the samples the drawing decoded are let go with it (the sanitizer build's
// LeakSanitizer fails the run otherwise).
TEST(AnnotRender, AStampsPictureIsDrawnAndLetGo) {
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, "hand-written");
  TempDir dir;
  const std::string whole = ours(dir, file, kPicture);
  auto [x, y] = pixelOf(160, 120);
  std::vector<rendertest::Rgb> got = rendertest::pixelsAt(whole, {{x, y}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(near(got[0], {0, 0, 200})) << rendertest::show(got[0]);
  // Bands of 64 rows: the stamp's picture is drawn by several of them.
  const std::string banded = dir.file("banded.png");
  ToolRun r = rendertest::renderOurs(file, kPicture, kDpi, banded, int64_t{800} * 4 * 64);
  ASSERT_EQ(r.status, 0) << r.out;
  rendertest::Agreement same = rendertest::compare(whole, banded);
  ASSERT_TRUE(same.error.empty()) << same;
  EXPECT_TRUE(std::isinf(same.psnr)) << same;
}

// A filled form: text field, ticked check box, radio group, choice, each from its widget's
// appearance (the check box and radio buttons from the state AS names).
TEST(AnnotRender, FormFieldsAreDrawnFromTheirWidgets) {
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, "reportlab-form");
  TempDir dir;
  rendertest::Agreement a = withPdftoppm(dir, file, 1);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

}  // namespace
