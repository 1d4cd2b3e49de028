// tvtool outline-text on a reportlab file with a standard font that is not embedded and an
// embedded TrueType font, filled, stroked and coloured, and on one whose text clips stripes drawn
// after it: pdftotext must find no text on the converted pages, pdftoppm and mutool must draw them
// as they drew the text, and qpdf must find the file sound.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"
#include "tools/text_fixtures.h"

namespace {

const char kProducer[] = R"(
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
pdfmetrics.registerFont(TTFont('DejaVu', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
for page in (1, 2):
    c.setFont('Helvetica', 20)
    c.drawString(20, 250, 'Page %d: Quick brown fox' % page)
    c.setFont('DejaVu', 18)
    c.setFillColorRGB(0.8, 0.1, 0.1)
    c.drawString(20, 200, 'Ligne \u00e9t\u00e9 \u0141\u00f3d\u017a AVAWAY')
    t = c.beginText(20, 130)
    t.setTextRenderMode(2)
    t.setFont('Helvetica-Bold', 40)
    c.setStrokeColorRGB(0.1, 0.1, 0.7)
    c.setLineWidth(1.5)
    t.textLine('Outlined')
    c.drawText(t)
    c.setFillColorRGB(0, 0, 0)
    c.showPage()
c.save()
)";

// One page per clipping render mode: the text clips the stripes drawn after it until the state is
// restored; the frame drawn after that must stay whole.
const char kClipProducer[] = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(300, 120))
for mode in (7, 4, 5, 6):
    c.saveState()
    c.setFillColorRGB(0.2, 0.6, 0.2)
    c.setStrokeColorRGB(0.1, 0.1, 0.7)
    c.setLineWidth(1.5)
    t = c.beginText(20, 40)
    t.setTextRenderMode(mode)
    t.setFont('Helvetica-Bold', 56)
    t.textOut('CLIP ')
    t.textOut('%d' % mode)
    c.drawText(t)
    c.setFillColorRGB(0.9, 0.3, 0.1)
    for x in range(10, 260, 10):
        c.rect(x, 28, 5, 62, stroke=0, fill=1)
    c.restoreState()
    if mode == 7:
        c.rect(10, 5, 280, 10, stroke=1, fill=0)
    c.showPage()
c.save()
)";

// Averages blocks of FACTOR x FACTOR pixels: IN.png to OUT.png.
const char kShrink[] = R"(
import sys
from PIL import Image
image = Image.open(sys.argv[1])
factor = int(sys.argv[3])
image.resize((image.width // factor, image.height // factor), Image.BOX).save(sys.argv[2])
)";

class ToolOutlineText : public ::testing::Test {
 protected:
  static TempDir* dir;
  static std::string in;
  static std::string clip;

  static void SetUpTestSuite() {
    dir = new TempDir;
    in = dir->file("text.pdf");
    clip = dir->file("clip.pdf");
    writeFile(dir->file("make.py"), kProducer);
    writeFile(dir->file("clip.py"), kClipProducer);
    writeFile(dir->file("shrink.py"), kShrink);
    run(std::string(textfixtures::kPython) + " " + q(dir->file("make.py")) + " " + q(in));
    run(std::string(textfixtures::kPython) + " " + q(dir->file("clip.py")) + " " + q(clip));
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftotext", "pdftoppm", "mutool"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    if (!exists(in)) GTEST_SKIP() << "reportlab or DejaVu Sans is needed";
    // The command table gains its entry when the command joins the main line.
    if (tvtool("help outline-text").status != 0) GTEST_SKIP() << "tvtool has no outline-text command";
  }
  static std::string pageText(const std::string& file, int page) {
    std::string n = std::to_string(page);
    return runStdout("pdftotext -f " + n + " -l " + n + " " + q(file) + " -").out;
  }
  static bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f") == std::string::npos; }
  // Page of a and b drawn at 72 dpi by pdftoppm, or by mutool draw. With supersample, drawn at four
  // times that and each 4 x 4 block averaged: a 72-dpi picture in which the readers' own ways with
  // edges (glyph coverage against path anti-aliasing, glyph origins snapped to the pixel grid) have
  // evened out, while a shape a quarter point off still shows (it falls below 33 dB).
  static rendertest::Agreement agreement(const std::string& a, const std::string& b, int page, bool mutool,
                                         bool supersample = false) {
    std::string n = std::to_string(page);
    std::string dpi = supersample ? "288" : "72";
    std::string pa = dir->file("a" + n + ".png"), pb = dir->file("b" + n + ".png");
    auto draw = [&](const std::string& file, const std::string& png) {
      if (mutool) run("mutool draw -q -r " + dpi + " -o " + q(png) + " " + q(file) + " " + n);
      else run("pdftoppm -r " + dpi + " -png -singlefile -f " + n + " -l " + n + " " + q(file) + " " + q(png.substr(0, png.size() - 4)));
      if (supersample) run(std::string(textfixtures::kPython) + " " + q(dir->file("shrink.py")) + " " + q(png) + " " + q(png) + " 4");
    };
    draw(a, pa);
    draw(b, pb);
    return rendertest::compare(pa, pb);
  }
};
TempDir* ToolOutlineText::dir = nullptr;
std::string ToolOutlineText::in;
std::string ToolOutlineText::clip;

TEST_F(ToolOutlineText, ConvertedPagesHoldNoTextAndLookTheSame) {
  ASSERT_FALSE(blank(pageText(in, 1)));
  std::string out = dir->file("outlined.pdf");
  ToolRun r = tvtool("outline-text " + q(in) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("page 1: outlined "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("page 2: outlined "), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  for (int page : {1, 2}) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_TRUE(blank(pageText(out, page))) << pageText(out, page);
    // mutool draws glyphs and paths with one rasteriser: the outlines must match the text closely.
    rendertest::Agreement same = agreement(in, out, page, true);
    EXPECT_TRUE(same.error.empty() && same.psnr >= 35.0) << same;
    // pdftoppm draws text through FreeType's coverage at snapped glyph positions and paths through
    // its own path anti-aliasing, so its two pictures of the same shapes differ at every edge.
    rendertest::Agreement poppler = agreement(in, out, page, false);
    EXPECT_TRUE(poppler.error.empty() && poppler.psnr >= 30.0) << poppler;
    // With those edge differences evened out, pdftoppm's pictures agree as closely as mutool's.
    rendertest::Agreement shapes = agreement(in, out, page, false, true);
    EXPECT_TRUE(shapes.error.empty() && shapes.psnr >= 35.0) << shapes;
  }
}

TEST_F(ToolOutlineText, ClippingTextBecomesAClipThatHoldsUntilTheStateIsRestored) {
  if (!exists(clip)) GTEST_SKIP() << "reportlab is needed";
  std::string out = dir->file("clip-outlined.pdf");
  ToolRun r = tvtool("outline-text " + q(clip) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("kept"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // Pages of render modes 7, 4, 5 and 6: the stripes show through the glyphs alone, and the frame
  // after the restore is whole. mutool fills a text clip from its glyph images, whose edges differ
  // from a path clip's at 72 dpi: both readers are compared on supersampled pictures.
  for (int page : {1, 2, 3, 4}) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_TRUE(blank(pageText(out, page))) << pageText(out, page);
    for (bool mutool : {false, true}) {
      rendertest::Agreement same = agreement(clip, out, page, mutool, true);
      EXPECT_TRUE(same.error.empty() && same.psnr >= 35.0) << (mutool ? "mutool " : "pdftoppm ") << same;
    }
  }
}

TEST_F(ToolOutlineText, OnlyThePagesOfTheRangeAreConverted) {
  std::string out = dir->file("page2.pdf");
  ToolRun r = tvtool("outline-text " + q(in) + " " + q(out) + " 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("page 1:"), std::string::npos) << r.out;
  EXPECT_EQ(pageText(out, 1), pageText(in, 1));
  EXPECT_TRUE(blank(pageText(out, 2)));
}

TEST_F(ToolOutlineText, TextWhoseFontProgramCannotBeLoadedStaysAndTheCommandFails) {
  // F1's program is declared compact Type 1 but is not one; F2 is a standard font.
  std::string content = "BT /F1 12 Tf 10 80 Td (Broken) Tj ET BT /F2 12 Tf 10 40 Td (Sound) Tj ET";
  std::string broken = dir->file("broken.pdf");
  writeFile(broken, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 5 0 R"
                             " /F2 8 0 R >> >> /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Broken /FontDescriptor 6 0 R >>",
                             "<< /Type /FontDescriptor /FontName /Broken /Flags 32 /FontBBox [0 0 1000 1000]"
                             " /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 7 0 R >>",
                             "<< /Subtype /Type1C /Length 16 >>\nstream\nxxxxxxxxxxxxxxxx\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  std::string out = dir->file("broken-out.pdf");
  ToolRun r = tvtool("outline-text " + q(broken) + " " + q(out));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("page 1: error 26: "), std::string::npos) << r.out;
  ASSERT_TRUE(exists(out));
  std::string text = pageText(out, 1);
  EXPECT_NE(text.find("Broken"), std::string::npos) << text;
  EXPECT_EQ(text.find("Sound"), std::string::npos) << text;
}

// The whole document converted as the window's outline copy converts it: with no text left on
// any page the fonts go too, so pdffonts lists none; invisible text stays text, and its font stays.
TEST_F(ToolOutlineText, TheWholeDocumentLosesItsFontsOnlyWhenNoPageShowsTextAnyMore) {
  if (!have("pdffonts")) GTEST_SKIP() << "pdffonts is needed";
  const std::string out = dir->file("document.pdf");
  ToolRun r = tvtool("outline-text " + q(in) + " " + q(out) + " --document");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(runStdout("pdffonts " + q(out) + " | tail -n +3 | wc -l").out, "0\n") << run("pdffonts " + q(out)).out;
  for (int page : {1, 2}) {
    EXPECT_TRUE(blank(pageText(out, page))) << page;
    const rendertest::Agreement a = agreement(in, out, page, false, true);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << page << ": " << a;
  }
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);

  // Invisible text (render mode 3) cannot become outlines: it stays, and so does its font.
  const std::string hidden = dir->file("hidden.pdf"), hiddenOut = dir->file("hidden-out.pdf");
  const std::string content = "BT /F1 20 Tf 40 200 Td (Shown) Tj 3 Tr 0 -40 Td (Hidden) Tj ET";
  writeFile(hidden, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> "
                             ">> /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  r = tvtool("outline-text " + q(hidden) + " " + q(hiddenOut) + " --document");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(pageText(hiddenOut, 1).find("Hidden"), std::string::npos);
  EXPECT_EQ(pageText(hiddenOut, 1).find("Shown"), std::string::npos);
  EXPECT_EQ(runStdout("pdffonts " + q(hiddenOut) + " | tail -n +3 | wc -l").out, "1\n");
  EXPECT_EQ(tvtool("outline-text " + q(in) + " " + q(out) + " 1 --document").status, 2);
}

TEST_F(ToolOutlineText, ArgumentsAndMissingFilesAreRefused) {
  EXPECT_EQ(tvtool("outline-text " + q(in)).status, 2);
  EXPECT_EQ(tvtool("outline-text " + q(in) + " " + q(dir->file("x.pdf")) + " x").status, 2);
  ToolRun missing = tvtool("outline-text " + q(dir->file("none.pdf")) + " " + q(dir->file("y.pdf")));
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_FALSE(exists(dir->file("y.pdf")));
}

}  // namespace
