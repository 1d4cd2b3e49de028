// tvtool save --pdfa judged from outside (tests/tools/pdfa_rules.py): the XMP by xmllint and
// exiftool, the output intent's profile by transicc, the fonts by pdffonts, the images by
// pdfimages, encryption, JavaScript, embedded files and transparency by a rule script over
// qpdf --json, and every page against its source by the PSNR of pdftoppm renders. A document that
// cannot keep a rule fails naming it and leaves no file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tool_testutil.h"

namespace {

std::string rules() { return "/usr/bin/python3 " + q(testFile("tools/pdfa_rules.py")); }

// A two-page reportlab file; extra is Python run on the canvas c before each page ends.
std::string reportlab(const TempDir& dir, const std::string& name, const std::string& title, const std::string& extra) {
  const std::string script = dir.file(name + ".py");
  const std::string out = dir.file(name + ".pdf");
  writeFile(script,
            "from reportlab.pdfgen import canvas\n"
            "c = canvas.Canvas(" + std::string("'") + out + "')\n"
            "c.setTitle('''" + title + "''')\n"
            "c.setAuthor('Ann & Bob')\n"
            "for n in range(2):\n"
            "    c.setFont('Helvetica', 14)\n"
            "    c.drawString(72, 720, 'Page %d of the PDF/A test' % (n + 1))\n"
            "    c.setFillColorRGB(0.2, 0.5, 0.8)\n"
            "    c.rect(72, 500, 200, 100, fill=1)\n"
            "    " + extra + "\n"
            "    c.showPage()\n"
            "c.save()\n");
  ToolRun r = run("/usr/bin/python3 " + q(script));
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

TEST(PdfaSave, EveryPartKeepsItsRulesAndTheTitleWithReservedCharactersReadsBack) {
  TempDir dir;
  const std::string in = reportlab(dir, "plain", "A < B & C \"q\" 'a' end", "pass");
  for (const char* mode : {"1b", "2b", "2u"}) {
    const std::string out = dir.file(std::string("out-") + mode + ".pdf");
    ToolRun s = tvtool("save " + q(in) + " " + q(out) + " --pdfa " + mode);
    ASSERT_EQ(s.status, 0) << mode << ": " << s.out;
    ToolRun c = run(rules() + " check " + q(in) + " " + q(out) + " " + mode);
    EXPECT_EQ(c.status, 0) << mode << ": " << c.out;
    EXPECT_EQ(run("exiftool -s3 -XMP:Title " + q(out)).out, "A < B & C \"q\" 'a' end\n") << mode;
  }
  // A part 1 file is a PDF 1.4 file with a classic cross-reference table.
  EXPECT_EQ(run("head -c 8 " + q(dir.file("out-1b.pdf"))).out, "%PDF-1.4");
  EXPECT_NE(run("grep -a -c '^xref' " + q(dir.file("out-1b.pdf"))).out, "0\n");
}

// A one-page file of the rule script's page maker (content, resources, page entries, objects 6...).
std::string rawPage(const TempDir& dir, const std::string& name, const std::string& content,
                    const std::string& resources, const std::string& pageKeys = "",
                    const std::string& object6 = "") {
  const std::string out = dir.file(name + ".pdf");
  ToolRun r = run(rules() + " page " + q(out) + " " + q(content) + " " + q(resources) + " " + q(pageKeys) +
                  (object6.empty() ? "" : " " + q(object6)));
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

// Part 1 knows no transparency: what a page draws with it is drawn, with what lies beneath it, into
// an opaque picture that takes its place. The file keeps the rules (no opacity, soft mask or blend
// mode left anywhere in it) and renders as its source; the text drawn before and after the
// transparent content stays text, and the content after it is still drawn over the picture.
TEST(PdfaSave, Part1DrawsTransparentContentAsOpaquePicturesAndKeepsTheRest) {
  TempDir dir;
  const std::string softMask =
      "/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency /CS /DeviceRGB >>|"
      "0.3 g 0 0 300 200 re f 1 g 40 40 80 80 re f";
  struct Case {
    const char* name;
    std::string in;
    const char* textAfter;
  } cases[] = {
      // A fill at half opacity with an opaque stroke, on both pages.
      {"fill-alpha",
       reportlab(dir, "alpha", "Alpha",
                 "c.setFillAlpha(0.5); c.rect(100, 520, 200, 100, fill=1); c.setFillAlpha(1); "
                 "c.drawString(72, 400, 'Drawn after')"),
       "Drawn after"},
      {"image-soft-mask",
       [&] {
         const std::string png = dir.file("rgba.png");
         EXPECT_EQ(run("convert -size 64x48 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel " + q(png)).status, 0);
         return reportlab(dir, "smask", "Smask",
                          "c.drawImage('" + png + "', 80, 480, 192, 144, mask='auto'); c.drawString(72, 400, 'Drawn after')");
       }(),
       "Drawn after"},
      // A blend mode on a turned page: the picture is placed turned back.
      {"blend-rotated",
       rawPage(dir, "blend", "q 1 1 0.6 rg 20 20 160 120 re f Q q /G1 gs 0.6 1 1 rg 100 60 150 100 re f Q "
                             "BT /F1 18 Tf 30 170 Td (Blend after) Tj ET",
               "/ExtGState << /G1 << /BM /Multiply >> >>", "/Rotate 90"),
       "Blend after"},
      // Opacity inside a clip: only the clipped content becomes a picture, the clip stays.
      {"alpha-in-clip",
       rawPage(dir, "clip", "BT /F1 14 Tf 20 20 Td (Under the clip) Tj ET q 10 10 150 100 re W n /G1 gs "
                            "1 0.7 0.7 rg 20 15 200 60 re f Q BT /F1 18 Tf 30 170 Td (After the clip) Tj ET",
               "/ExtGState << /G1 << /ca 0.4 >> >>"),
       "After the clip"},
      {"luminosity-mask",
       rawPage(dir, "mask", "q /G1 gs 0.5 0.8 1 rg 50 50 100 80 re f Q BT /F1 18 Tf 30 170 Td (Masked after) Tj ET",
               "/ExtGState << /G1 << /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >> >>", "", softMask),
       "Masked after"},
  };
  for (const Case& c : cases) {
    const std::string out = dir.file(std::string(c.name) + "-1b.pdf");
    ToolRun s = tvtool("save " + q(c.in) + " " + q(out) + " --pdfa 1b");
    ASSERT_EQ(s.status, 0) << c.name << ": " << s.out;
    ToolRun check = run(rules() + " check " + q(c.in) + " " + q(out) + " 1b");
    EXPECT_EQ(check.status, 0) << c.name << ": " << check.out;
    EXPECT_NE(run("pdftotext " + q(out) + " -").out.find(c.textAfter), std::string::npos) << c.name;
    EXPECT_NE(run("pdfimages -list " + q(out) + " | tail -n +3 | grep -c ' rgb '").out, "0\n") << c.name;
  }
  // Part 2 allows transparency: the same file keeps it as it is.
  const std::string two = dir.file("two.pdf");
  ASSERT_EQ(tvtool("save " + q(cases[0].in) + " " + q(two) + " --pdfa 2b").status, 0);
  EXPECT_EQ(run(rules() + " check " + q(cases[0].in) + " " + q(two) + " 2b").status, 0);
  EXPECT_NE(run("qpdf --qdf " + q(two) + " - | grep -a -c '/ca 0*[.]5'").out, "0\n");
}

// Transparency that no picture on the page can take the place of (an annotation's appearance)
// still fails a part 1 save naming the rule, and leaves no file.
TEST(PdfaSave, Part1RefusesTransparencyInAnAnnotationAppearance) {
  TempDir dir;
  const std::string in =
      rawPage(dir, "annot", "BT /F1 18 Tf 30 170 Td (Annotated) Tj ET", "",
              "/Annots [<< /Type /Annot /Subtype /Square /Rect [10 10 110 110] /F 4 /AP << /N 6 0 R >> >>]",
              "/Type /XObject /Subtype /Form /BBox [10 10 110 110] /Resources << /ExtGState << /A << /ca 0.5 >> >> >>|"
              "/A gs 1 0 0 rg 10 10 100 100 re f");
  const std::string out = dir.file("out.pdf");
  ToolRun s = tvtool("save " + q(in) + " " + q(out) + " --pdfa 1b");
  EXPECT_EQ(s.status, 1) << s.out;
  EXPECT_NE(s.out.find("PDF/A-1 does not allow transparency (page 1: constant alpha ca in an annotation's appearance)"),
            std::string::npos)
      << s.out;
  EXPECT_FALSE(exists(out));
}

// The output intent is sRGB: device CMYK colours (of text, paths and images, a CMYK JPEG's, an
// indexed image's over DeviceCMYK and an inline image's, shadings) become the RGB colours the engine draws them as, in
// every part; no CMYK operator or space is left (the rule script checks it too), and the pages
// render as their sources.
TEST(PdfaSave, DeviceCmykColoursAndImagesBecomeRgb) {
  TempDir dir;
  const std::string jpeg = dir.file("cmyk.jpg");
  ASSERT_EQ(run("/usr/bin/python3 -c \"from PIL import Image\nim = Image.new('CMYK', (64, 48))\n"
                "for y in range(48):\n  for x in range(64): im.putpixel((x, y), (x * 4, y * 5, 60, 10))\n"
                "im.save('" + jpeg + "')\"").status, 0);
  // Four palette entries over DeviceCMYK, 8 x 2 pixels.
  const std::string indexed =
      "/Type /XObject /Subtype /Image /Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceCMYK 3 "
      "<00000000 ff000000 00ff0000 0000ff33>] /Filter /ASCIIHexDecode|0001020300010203 0302010003020100>";
  struct Case {
    const char* name;
    std::string in;
  } cases[] = {
      {"path", reportlab(dir, "path", "Path", "c.setFillColorCMYK(0.1, 0.6, 0.2, 0.1); c.circle(300, 340, 40, fill=1)")},
      {"text", reportlab(dir, "text", "Text",
                         "c.setFillColorCMYK(0.7, 0.1, 0.1, 0.2); c.setStrokeColorCMYK(0, 0.5, 1, 0); "
                         "c.drawString(72, 400, 'CMYK words'); c.line(72, 390, 300, 390)")},
      {"jpeg", reportlab(dir, "jpeg", "Jpeg", "c.drawImage('" + jpeg + "', 200, 150, 128, 96)")},
      {"indexed", rawPage(dir, "indexed", "q 160 0 0 40 20 20 cm /Im0 Do Q", "/XObject << /Im0 6 0 R >>", "", indexed)},
      // An inline image in CMYK, shadings in CMYK (of sh and of a shading pattern) are drawn as RGB
      // pictures; the text after them stays text.
      {"inline", rawPage(dir, "inline", "q 100 0 0 50 20 20 cm BI /W 2 /H 1 /BPC 8 /CS /CMYK /F /AHx ID "
                                        "00000000ff000000> EI Q BT /F1 18 Tf 30 170 Td (Inline after) Tj ET", "")},
      {"sh", rawPage(dir, "sh", "/Sh0 sh BT /F1 18 Tf 30 170 Td (Shaded after) Tj ET",
                     "/Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 300 0] /Function "
                     "<< /FunctionType 2 /Domain [0 1] /C0 [0.6 0 0 0] /C1 [0 0 0.6 0] /N 1 >> >> >>")},
      {"pattern", rawPage(dir, "pattern", "q /Pattern cs /P0 scn 20 20 200 100 re f Q BT /F1 18 Tf 30 170 Td "
                                          "(Pattern after) Tj ET",
                          "/Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceCMYK "
                          "/Coords [0 0 300 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0.3 0 0 0] "
                          "/C1 [0 0 0.3 0] /N 1 >> >> >> >>")},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"1b", "2b"}) {
      const std::string out = dir.file(std::string(c.name) + "-" + mode + ".pdf");
      ToolRun s = tvtool("save " + q(c.in) + " " + q(out) + " --pdfa " + mode);
      ASSERT_EQ(s.status, 0) << c.name << " " << mode << ": " << s.out;
      ToolRun check = run(rules() + " check " + q(c.in) + " " + q(out) + " " + mode);
      EXPECT_EQ(check.status, 0) << c.name << " " << mode << ": " << check.out;
      EXPECT_EQ(run("qpdf --qdf " + q(out) + " - | grep -a -c -E ' (k|K)$|DeviceCMYK'").out, "0\n") << c.name << mode;
      EXPECT_EQ(run("pdfimages -list " + q(out) + " | grep -c cmyk").out, "0\n") << c.name << mode;
    }
  }
  EXPECT_NE(run("pdftotext " + q(dir.file("text-1b.pdf")) + " -").out.find("CMYK words"), std::string::npos);
  EXPECT_NE(run("pdftotext " + q(dir.file("sh-2b.pdf")) + " -").out.find("Shaded after"), std::string::npos);
  EXPECT_NE(run("pdftotext " + q(dir.file("pattern-1b.pdf")) + " -").out.find("Pattern after"), std::string::npos);
}

// Device CMYK the conversion cannot make RGB fails the save naming the rule and leaves no file: a
// CMYK image whose colour-key mask names CMYK values, a tiling pattern whose cell paints with k.
// The same pattern with k only in a comment and a string is no CMYK and is saved.
TEST(PdfaSave, CmykColoursThatCannotBeMadeRgbAreRefused) {
  TempDir dir;
  const std::string pattern = "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                              "/Resources << >>|";
  const std::string tiled = "q /Pattern cs /P0 scn 20 20 200 100 re f Q BT /F1 18 Tf 30 170 Td (Tiled) Tj ET";
  struct Case {
    const char* name;
    std::string in;
    const char* named;  // nullptr: saved
  } cases[] = {
      {"keyed",
       rawPage(dir, "keyed", "q 160 0 0 40 20 20 cm /Im0 Do Q", "/XObject << /Im0 6 0 R >>", "",
               "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceCMYK "
               "/Mask [0 0 0 0 0 0 0 0] /Filter /ASCIIHexDecode|00000000ff000000>"),
       "page 1: a CMYK image"},
      {"pattern", rawPage(dir, "pattern", tiled, "/Pattern << /P0 6 0 R >>", "", pattern + "0 1 0 0 k 0 0 5 5 re f"),
       "page 1: a CMYK colour in a pattern's content"},
      {"not-cmyk",
       rawPage(dir, "not-cmyk", tiled, "/Pattern << /P0 6 0 R >>", "",
               pattern + "0 1 0 rg 0 0 5 5 re f % 0 1 0 0 k\nBT (1 k K) Tj ET"),
       nullptr},
  };
  for (const Case& c : cases) {
    const std::string out = dir.file(std::string(c.name) + "-out.pdf");
    ToolRun s = tvtool("save " + q(c.in) + " " + q(out) + " --pdfa 2b");
    if (!c.named) {
      EXPECT_EQ(s.status, 0) << c.name << ": " << s.out;
      EXPECT_EQ(run(rules() + " check " + q(c.in) + " " + q(out) + " 2b").status, 0) << c.name;
      continue;
    }
    EXPECT_EQ(s.status, 1) << c.name << ": " << s.out;
    EXPECT_NE(s.out.find("device CMYK colours need a CMYK output intent"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(c.named), std::string::npos) << s.out;
    EXPECT_FALSE(exists(out)) << c.name;
  }
}

// Form fields whose appearances draw their text with fonts the file does not embed (reportlab's
// Helvetica) or paint device CMYK have them drawn again in embedded fonts and RGB colours: every
// font of the file is embedded, no CMYK is left, the fields look as they did and keep their values.
TEST(PdfaSave, FieldAppearancesWithUnembeddedFontsOrCmykColoursAreDrawnAgain) {
  TempDir dir;
  const std::string script = dir.file("form.py"), in = dir.file("form.pdf");
  writeFile(script,
            "from reportlab.pdfgen import canvas\n"
            "from reportlab.lib.colors import CMYKColor\n"
            "c = canvas.Canvas('" + in + "')\n"
            "c.setFont('Helvetica', 14)\n"
            "c.drawString(72, 720, 'Form')\n"
            "c.acroForm.textfield(name='name', x=72, y=600, width=200, height=24, value='Ann & Bob')\n"
            "c.acroForm.textfield(name='cmyk', x=72, y=500, width=200, height=24, value='Inks', "
            "borderColor=CMYKColor(0, 1, 1, 0), fillColor=CMYKColor(0.2, 0, 0, 0), textColor=CMYKColor(0, 0, 0, 1))\n"
            "c.acroForm.checkbox(name='agree', x=72, y=560, checked=True)\n"
            "c.showPage()\n"
            "c.save()\n");
  ASSERT_EQ(run("/usr/bin/python3 " + q(script)).status, 0);
  ASSERT_NE(run("pdffonts " + q(in) + " | grep -c ' no  no  no '").out, "0\n");
  ASSERT_NE(run("qpdf --qdf " + q(in) + " - | grep -a -c -E ' (k|K)$'").out, "0\n");
  for (const char* mode : {"1b", "2b"}) {
    const std::string out = dir.file(std::string("form-") + mode + ".pdf");
    ToolRun s = tvtool("save " + q(in) + " " + q(out) + " --pdfa " + mode);
    ASSERT_EQ(s.status, 0) << mode << ": " << s.out;
    ToolRun check = run(rules() + " check " + q(in) + " " + q(out) + " " + mode);
    EXPECT_EQ(check.status, 0) << mode << ": " << check.out;
    EXPECT_NE(run("qpdf --qdf " + q(out) + " - | grep -a -c '/V (Ann & Bob)'").out, "0\n") << mode;
  }
}

TEST(PdfaSave, EncryptedDocumentsAndUnknownModesAreRefused) {
  TempDir dir;
  const std::string in = reportlab(dir, "plain", "Plain", "pass");
  const std::string locked = dir.file("locked.pdf");
  ASSERT_EQ(run("qpdf --encrypt '' owner 256 -- " + q(in) + " " + q(locked)).status, 0);
  ToolRun s = tvtool("save " + q(locked) + " " + q(dir.file("a.pdf")) + " --pdfa 1b");
  EXPECT_EQ(s.status, 1) << s.out;
  EXPECT_NE(s.out.find("please remove the encryption before saving as PDF/A"), std::string::npos) << s.out;
  EXPECT_FALSE(exists(dir.file("a.pdf")));
  s = tvtool("save " + q(in) + " " + q(dir.file("b.pdf")) + " --pdfa 3x");
  EXPECT_EQ(s.status, 2) << s.out;
}

TEST(PdfaSave, ThePdfaClaimOfAnOrdinarySaveOfAConvertedFileGoes) {
  TempDir dir;
  const std::string in = reportlab(dir, "plain", "Plain", "pass");
  const std::string a = dir.file("a.pdf");
  ASSERT_EQ(tvtool("save " + q(in) + " " + q(a) + " --pdfa 2b").status, 0);
  const std::string b = dir.file("b.pdf");
  ASSERT_EQ(tvtool("save " + q(a) + " " + q(b)).status, 0);
  EXPECT_EQ(run("exiftool -s3 -XMP-pdfaid:Part " + q(b)).out, "");
  EXPECT_EQ(run("exiftool -s3 -XMP-pdfaid:Part " + q(a)).out, "2\n");
}

// JPEG 2000 images: part 1 files hold none (they are decoded and deflated); one whose data carries
// a soft mask is decoded in every part, its mask made a soft mask image in part 2 and refused as
// transparency in part 1.
TEST(PdfaSave, Jpeg2000ImagesAreDecodedAndTheirMasksNeverKeptInTheData) {
  TempDir dir;
  const std::string png = dir.file("a.png");
  ASSERT_EQ(run("/usr/bin/python3 -c \"from PIL import Image\nim = Image.new('RGBA', (64, 48))\n"
                "for y in range(48):\n  for x in range(64): im.putpixel((x, y), (x * 4, 100, y * 5, 255 if x < 40 else 60))\n"
                "im.save('" + png + "')\"").status, 0);
  ASSERT_EQ(run("opj_compress -i " + q(png) + " -o " + q(dir.file("a.jp2"))).status, 0);
  ASSERT_EQ(run("convert " + q(png) + " -alpha off " + q(dir.file("b.png")) + " && opj_compress -i " +
                q(dir.file("b.png")) + " -o " + q(dir.file("b.jp2"))).status, 0);
  const std::string masked = dir.file("masked.pdf"), plain = dir.file("plain.pdf");
  ASSERT_EQ(run(rules() + " jpx " + q(masked) + " " + q(dir.file("a.jp2")) + " 1").status, 0);
  ASSERT_EQ(run(rules() + " jpx " + q(plain) + " " + q(dir.file("b.jp2"))).status, 0);

  const std::string plain1 = dir.file("plain-1b.pdf");
  ToolRun s = tvtool("save " + q(plain) + " " + q(plain1) + " --pdfa 1b");
  ASSERT_EQ(s.status, 0) << s.out;
  EXPECT_EQ(run(rules() + " check " + q(plain) + " " + q(plain1) + " 1b").status, 0);
  EXPECT_EQ(run("pdfimages -list " + q(plain1) + " | grep -c jpx").out, "0\n");

  s = tvtool("save " + q(masked) + " " + q(dir.file("masked-1b.pdf")) + " --pdfa 1b");
  EXPECT_EQ(s.status, 1) << s.out;
  EXPECT_NE(s.out.find("PDF/A-1 does not allow transparency"), std::string::npos) << s.out;
  const std::string masked2 = dir.file("masked-2b.pdf");
  s = tvtool("save " + q(masked) + " " + q(masked2) + " --pdfa 2b");
  ASSERT_EQ(s.status, 0) << s.out;
  const std::string images = run("pdfimages -list " + q(masked2)).out;
  EXPECT_EQ(images.find("jpx"), std::string::npos) << images;
  EXPECT_NE(images.find("smask"), std::string::npos) << images;
  // Drawn by poppler as the engine draws the source (poppler takes the source's opacity channel
  // for colour).
  ASSERT_EQ(tvtool("render " + q(masked) + " 1 " + q(dir.file("ours.png")) + " --dpi 72").status, 0);
  ASSERT_EQ(run("pdftoppm -r 72 -png -singlefile " + q(masked2) + " " + q(dir.file("theirs"))).status, 0);
  ToolRun psnr = run("compare -metric PSNR " + q(dir.file("ours.png")) + " " + q(dir.file("theirs.png")) + " null:");
  EXPECT_GT(std::atof(psnr.out.c_str()), 30) << psnr.out;
}

// Over fifty files of four producers (with images, transparency, CMYK colours, forms and links),
// each saved as 1b and 2b: a conversion that succeeds keeps every PDF/A rule the tools check and
// renders as its source; one that cannot fails naming the rule and writes nothing. Of the 104
// conversions all but one pass (a JPEG 2000 image whose data carries its opacity, which readers
// draw differently, is refused for part 1); a few more refused would show a conversion lost.
TEST(PdfaCorpus, EveryConversionKeepsTheRulesOrFailsNamingOne) {
  TempDir dir;
  ToolRun r = run(rules() + " corpus " + q(taveloBinDir() + "/tvtool") + " " + q(dir.path) + " 52 --min-passed 100");
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
