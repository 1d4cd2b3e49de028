// Text drawn by the rasteriser: characters as FreeType glyph images from the stored-font cache in
// every render mode, clipping text, placement to a quarter pixel, and the cache's limits. Pages are
// judged against pdftoppm's render of the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "fonts/zpstoredfont.h"
#include "pdf_testutil.h"
#include "render/render_testutil.h"
#include "render/render.h"
#include "render/ripglyph.h"
#include "render/rip.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A one-page file whose content stream is content, with Helvetica as /F1 and Times-Roman as /F2. The
// default size is whole pixels at 72 and 150 dpi.
std::string textPage(const std::string& content, float width = 216, float height = 120) {
  char box[96];
  snprintf(box, sizeof box, "[0 0 %g %g]", width, height);
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box +
                      " /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"});
}

struct Rendered {
  rendertest::Agreement agreement;
  std::string failure;  // why there is no agreement to judge
};

// Our render and pdftoppm's of page 1 at dpi, compared.
Rendered renderAndCompare(const TempDir& dir, const std::string& name, const std::string& pdf, int dpi,
                          int64_t bandBudget = 0) {
  Rendered out;
  std::string file = dir.file(name + ".pdf");
  writeFile(file, pdf);
  std::string ours = dir.file(name + "-ours.png"), peer = dir.file(name + "-peer.png");
  ToolRun r = rendertest::renderOurs(file, 1, dpi, ours, bandBudget);
  if (r.status != 0) {
    out.failure = "tvtool render: " + r.out;
    return out;
  }
  ToolRun p = rendertest::renderPoppler(file, 1, dpi, peer);
  if (p.status != 0) {
    out.failure = "pdftoppm: " + p.out;
    return out;
  }
  out.agreement = rendertest::compare(ours, peer);
  return out;
}

const char* kParagraph =
    "BT /F1 11 Tf 10 100 Td 13 TL (The quick brown fox jumps over the lazy dog.) Tj "
    "T* (PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS 0123456789) Tj "
    "/F2 9.5 Tf T* (Sphinx of black quartz, judge my vow; fjord & waltz?) Tj "
    "/F1 7 Tf T* [(Kerned) -300 (runs) 120 (and) -50 (small) -200 (sizes)] TJ "
    "/F2 18 Tf 0.2 0 0 rg T* (Large red Qg) Tj ET";

TEST(RipText, ParagraphsAgreeWithPopplerAtScreenAndPrintResolutions) {
  TempDir dir;
  for (int dpi : {72, 150}) {
    Rendered r = renderAndCompare(dir, "para" + std::to_string(dpi), textPage(kParagraph), dpi);
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    EXPECT_TRUE(rendertest::meetsBounds(r.agreement)) << dpi << " dpi: " << r.agreement;
  }
}

TEST(RipText, RenderModesAgreeWithPoppler) {
  struct Case {
    const char* name;
    const char* content;
    double minPsnr = rendertest::kMinPsnr;
    double minWithin = rendertest::kMinWithin;
  } cases[] = {
      {"fill", "BT /F2 48 Tf 10 30 Td (Rag) Tj ET"},
      // Glyph outlines are stroked with whole pixels, the reader's strokes are anti-aliased: each
      // edge pixel costs up to full contrast, so the share within 32 levels judges them, a little
      // below a page's.
      {"stroke", "BT 1 Tr 1.5 w 0 0 1 RG /F2 48 Tf 10 30 Td (Rag) Tj ET", 20.0, 0.96},
      {"fillstroke", "BT 2 Tr 2 w 1 0 0 RG 0 0.6 0 rg /F2 48 Tf 10 30 Td (Rag) Tj ET", 20.0, 0.96},
      {"invisible", "BT 3 Tr /F2 48 Tf 10 30 Td (Rag) Tj ET 0 0 1 rg 150 10 20 20 re f"},
      // Clipping text: only the parts of the rectangle inside the glyphs are painted. The clip's
      // edges are not anti-aliased, and each edge pixel the two rules decide otherwise costs full
      // contrast: the share of pixels within 32 levels is what judges the clip.
      {"clip", "q BT 7 Tr /F1 60 Tf 10 30 Td (HW) Tj ET 1 0 0 rg 0 0 200 120 re f Q 0 0 1 rg 150 10 20 20 re f",
       20.0},
      // Rotated and skewed glyphs.
      {"rotated", "BT /F1 20 Tf 0.866 0.5 -0.5 0.866 60 20 Tm (Turned) Tj 1 0 0.4 1 20 80 Tm (Slanted) Tj ET"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    Rendered r = renderAndCompare(dir, c.name, textPage(c.content), 72);
    ASSERT_TRUE(r.failure.empty()) << c.name << ": " << r.failure;
    EXPECT_TRUE(rendertest::meetsBounds(r.agreement, c.minPsnr, c.minWithin)) << c.name << ": " << r.agreement;
  }
}

TEST(RipText, GlyphsNamedOnlyByTheProgramsOwnEncodingAreDrawn) {
  // LaTeX draws picture lines and circles with glyphs of fonts whose built-in encoding names no
  // standard glyph (a44, a64 ...).
  if (!have("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
  TempDir dir;
  writeFile(dir.file("pic.tex"),
            "\\documentclass{article}\\pagestyle{empty}\\begin{document}\\setlength{\\unitlength}{1pt}"
            "\\begin{picture}(200,120)\\put(20,20){\\line(3,1){150}}\\put(100,60){\\circle*{12}}"
            "\\put(100,60){\\circle{30}}\\put(30,100){\\vector(1,-1){40}}\\end{picture}\\end{document}\n");
  ToolRun tex = run("cd " + q(dir.path) + " && pdflatex -interaction=batchmode -no-shell-escape pic.tex");
  ASSERT_EQ(tex.status, 0) << tex.out;
  std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
  ToolRun r = rendertest::renderOurs(dir.file("pic.pdf"), 1, 72, ours);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(rendertest::renderPoppler(dir.file("pic.pdf"), 1, 72, peer).status, 0);
  rendertest::Agreement a = rendertest::compare(ours, peer);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

TEST(RipText, GlyphsAcrossBandEdgesGiveTheSinglePictureOfOneBand) {
  TempDir dir;
  std::string file = dir.file("bands.pdf");
  writeFile(file, textPage(kParagraph));
  // Rows of 450 pixels of three bytes: a band of seven rows, so that most glyphs cross bands.
  rendertest::expectBandsGiveOnePicture(file, 150, 450 * 3 * 7);
}

TEST(RipText, HostileTextStateDrawsNothingAndFinishes) {
  // Sizes and matrices that no glyph image can be made for: nothing is drawn, the page still renders.
  const char* contents[] = {
      "BT /F1 1e30 Tf 10 10 Td (Huge) Tj ET",
      "BT /F1 0.00001 Tf 10 10 Td (Tiny) Tj ET",
      "BT /F1 12 Tf 1e20 0 0 1e20 0 0 Tm (Far) Tj ET",
      "BT /F1 12 Tf 0 0 0 0 10 10 Tm (Flat) Tj ET",
      "BT /F1 12 Tf 10 10 Td 1e38 Tc (Spread out) Tj ET",
  };
  TempDir dir;
  int i = 0;
  for (const char* content : contents) {
    std::string file = dir.file("hostile" + std::to_string(i) + ".pdf"), out = dir.file("h" + std::to_string(i) + ".png");
    i++;
    writeFile(file, textPage(content));
    ToolRun r = rendertest::renderOurs(file, 1, 72, out);
    EXPECT_EQ(r.status, 0) << content << ": " << r.out;
    EXPECT_EQ(rendertest::pngSize(out), (std::pair<uint32_t, uint32_t>{216, 120})) << content;
  }
}

TEST(RipText, Type3CharactersPaintTheirProcedures) {
  const std::string content = "BT /F1 20 Tf 10 10 Td (AB) Tj ET";
  std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Resources << /Font << /F1 5 0 R >> "
                             ">> /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                 "\nendstream",
                             "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                             "/CharProcs << /A 6 0 R >> /Encoding << /Differences [65 /A /A] >> /FirstChar 65 "
                             "/LastChar 66 /Widths [1000 1000] /Resources << >> >>",
                             "<< /Length 26 >>\nstream\n1000 0 d0 0 0 800 800 re f\nendstream"});
  TempDir dir;
  std::string file = dir.file("t3.pdf"), out = dir.file("t3.png");
  writeFile(file, pdf);
  ToolRun r = rendertest::renderOurs(file, 1, 72, out);
  ASSERT_EQ(r.status, 0) << r.out;
  // Each character is a 16-point square from its origin (10, 10), then (30, 10); the gap between
  // them stays white.
  EXPECT_EQ(rendertest::pixelAt(out, 18, 32), "0 0 0");
  EXPECT_EQ(rendertest::pixelAt(out, 38, 32), "0 0 0");
  EXPECT_EQ(rendertest::pixelAt(out, 28, 32), "255 255 255");
  EXPECT_EQ(rendertest::pixelAt(out, 18, 20), "255 255 255");
}

// ---- Glyph image kinds ------------------------------------------------------------------------

class RipTextDoc : public MemDocTest {};

// The raw RGB rows of a file run of page 1 (60 x 30 points at one pixel a point).
std::string rawTextRun(ZPDoc* doc, const std::string& path, int subpixel, int outputMode) {
  ZPRect area{30, 0, 0, 60};
  Rip job{};
  job.doc = doc;
  job.page = zpDocGetPage(doc, 0);
  job.area = &area;
  job.width = 60;
  job.height = 30;
  job.bandBudget = 64;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  job.subpixelText = subpixel;
  job.outputMode = outputMode;
  snprintf(job.fileName, sizeof job.fileName, "%s", path.c_str());
  EXPECT_EQ(ripRenderFile(&job), 0) << dvkErrorGetMessage();
  return readFile(path);
}

// Pixels whose three samples differ (colour fringes) and pixels with any ink.
std::pair<int, int> fringesAndInk(const std::string& rows) {
  int fringes = 0, ink = 0;
  for (size_t i = 0; i + 2 < rows.size(); i += 3) {
    uint8_t r = rows[i], g = rows[i + 1], b = rows[i + 2];
    if (r != g || g != b) fringes++;
    if (r < 255 || g < 255 || b < 255) ink++;
  }
  return {fringes, ink};
}

TEST_F(RipTextDoc, SubpixelGlyphsOnlyWhereTheRunAsksAndNotForOutput) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 60 30] /Contents @c /Resources << /Font << /F1 << /Type /Font "
                             "/Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
            0);
  m.stream("c", "BT /F1 14 Tf 3 10 Td (Wave) Tj ET");
  TempDir dir;
  auto grey = fringesAndInk(rawTextRun(m.doc, dir.file("grey.raw"), 0, 0));
  auto lcd = fringesAndInk(rawTextRun(m.doc, dir.file("lcd.raw"), 1, 0));
  auto output = fringesAndInk(rawTextRun(m.doc, dir.file("output.raw"), 1, 1));
  EXPECT_GT(grey.second, 50);
  EXPECT_EQ(grey.first, 0);          // black grey-level text has grey edges only
  EXPECT_GT(lcd.first, lcd.second / 4);  // subpixel text has coloured edges
  EXPECT_EQ(output.first, 0);        // output runs never use subpixel glyphs
  EXPECT_NEAR(lcd.second, grey.second, grey.second / 3);
}

// ---- The cache ------------------------------------------------------------------------------------

TEST(RipGlyphCache, OriginsSnapToQuarterPixels) {
  struct Case {
    ZPPoint origin;
    RipGlyphSnap snap;
  } cases[] = {
      {{10.0f, 20.0f}, {10, 20, 0, 0}},   {{10.3f, 20.6f}, {10, 21, 1, 0}},
      {{10.99f, -0.1f}, {10, 0, 3, 0}},   {{-3.375f, 4.0004f}, {-4, 4, 2, 0}},
  };
  for (const Case& c : cases) {
    RipGlyphSnap s;
    ASSERT_EQ(ripGlyphSnapOrigin(c.origin, &s), 0);
    EXPECT_EQ(s.x, c.snap.x) << c.origin.x;
    EXPECT_EQ(s.y, c.snap.y) << c.origin.y;
    EXPECT_EQ(s.phaseX, c.snap.phaseX) << c.origin.x;
    EXPECT_EQ(s.phaseY, c.snap.phaseY) << c.origin.y;
  }
  ScopedGlobal global;
  RipGlyphSnap s;
  EXPECT_EQ(ripGlyphSnapOrigin(ZPPoint{NAN, 0}, &s), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(ripGlyphSnapOrigin(ZPPoint{0, 3e9f}, &s), DVK_ERR_OUT_OF_RANGE);
}

TEST(RipGlyphCache, StoredFontsAreSharedByTextStateAndTrimmedOldestUnusedFirst) {
  ZPStoredFonts head{};
  ZPStoredFontRequest a{}, b{}, c{};
  a.font = reinterpret_cast<ZPFont*>(0x10);
  a.matrix1[0] = a.matrix1[3] = 12;
  a.size = 12;
  b = a;
  b.matrix1[3] = 12.5f;  // another matrix: another stored font
  c = a;
  c.kind = 1;            // another kind of image
  ZPStoredFont* sa = ripStoredFontFor(&head, &a, nullptr);
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(ripStoredFontFor(&head, &a, sa), sa);
  ZPStoredFont* sb = ripStoredFontFor(&head, &b, sa);
  ZPStoredFont* sc = ripStoredFontFor(&head, &c, sb);
  ASSERT_NE(sb, nullptr);
  ASSERT_NE(sc, nullptr);
  EXPECT_NE(sb, sa);
  EXPECT_NE(sc, sa);
  // The use count moved along: only the last one is in use.
  EXPECT_EQ(sa->useCount, 0);
  EXPECT_EQ(sb->useCount, 0);
  EXPECT_EQ(sc->useCount, 1);
  // Asking again finds the same record.
  ZPStoredFont* again = ripStoredFontFor(&head, &a, sc);
  EXPECT_EQ(again, sa);
  EXPECT_EQ(sc->useCount, 0);

  // Below the limits nothing goes.
  EXPECT_EQ(ripTrimStoredFonts(&head, sa), 0);
  // Over the byte limit: the oldest stored font that is neither kept nor in use goes first (b is
  // older than c), and trimming stops once the cache is back under seven eighths of the limit.
  ZPStoredGlyph g{};
  g.pixels = malloc(16);
  g.bytes = RIP_STORED_BYTE_LIMIT;
  g.code = g.glyphId = 65;
  int32_t slot = -1;
  ASSERT_EQ(zpStoredFontAddGlyph(&head, sb, &g, nullptr, &slot), 0);
  g.pixels = malloc(16);
  g.bytes = 1;
  g.code = g.glyphId = 66;
  ASSERT_EQ(zpStoredFontAddGlyph(&head, sc, &g, nullptr, &slot), 0);
  sb->stamp = 1;
  sc->stamp = 2;
  sa->useCount = 1;
  EXPECT_EQ(ripTrimStoredFonts(&head, nullptr), 1);
  int left = 0;
  bool bLeft = false;
  for (ZPStoredFont* sf = head.head; sf; sf = sf->next) left++, bLeft = bLeft || sf == sb;
  EXPECT_EQ(left, 2);
  EXPECT_FALSE(bLeft);
  EXPECT_EQ(head.byteTotal, 1);
  EXPECT_EQ(head.tail->next, nullptr);
  for (ZPStoredFont* sf = head.head; sf;) {
    ZPStoredFont* next = sf->next;
    zpStoredFontEmpty(&head, sf);
    free(sf);
    sf = next;
  }
}

}  // namespace
