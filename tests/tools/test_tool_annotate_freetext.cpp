// tvtool annotate ... FreeText and tvtool annot-edit text:STRING: a FreeText created with its text
// laid out as its appearance, and the text of a FreeText replaced (ours, and a typewriter note as
// other producers write it, with rich text). Judged by qpdf (also saved under a decimal-comma
// locale), pdftotext and tvtool text (the typed text), pdftoppm (ink inside the rectangle; the
// page without annotations drawn exactly as before) and mutool (the Rect as written).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

// A 300 x 300 page with a line of text and a grey square; extra objects from 6 on, and Annots.
std::string pagePdf(const std::string& annots = "", const std::vector<std::string>& extra = {}) {
  const std::string content = "0.6 g 10 10 20 20 re f BT /F1 12 Tf 0 g 20 270 Td (Body text of the page) Tj ET";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R" +
          (annots.empty() ? std::string() : " /Annots " + annots) + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return makePdf(objects);
}

// A typewriter note as other producers write it: rich text, an intent, Helv through the form's
// resources, and a DS.
std::string typewriterPdf() {
  const std::string ap = "/Tx BMC BT /Helv 10 Tf 0 0 1 rg 2 40 Td (Old typed words) Tj ET EMC";
  return pagePdf("[6 0 R]", {"<< /Type /Annot /Subtype /FreeText /Rect [50 150 250 210] /F 4 /Contents (Old typed "
                             "words) /DA (/Helv 10 Tf 0 0 1 rg) /DS (font: Helvetica 10pt; color:#0000FF) /RC "
                             "(<body><p>Old typed words</p></body>) /IT /FreeTextTypeWriter /AP << /N 7 0 R >> >>",
                             "<< /Type /XObject /Subtype /Form /BBox [0 0 200 60] /Resources << /Font << /Helv 5 0 "
                             "R >> >> /Length " +
                                 std::to_string(ap.size()) + " >>\nstream\n" + ap + "\nendstream"});
}

// Pixels darker than mid grey inside and outside the rectangle (page units at 72 dpi, y up).
std::pair<int, int> ink(const Raster& r, int left, int bottom, int right, int top) {
  int inside = 0, outside = 0;
  for (int y = 0; y < r.height; y++)
    for (int x = 0; x < r.width; x++) {
      const size_t at = (static_cast<size_t>(y) * r.width + x) * r.channels;
      int sum = 0;
      for (int c = 0; c < r.channels; c++) sum += static_cast<uint8_t>(r.samples[at + c]);
      if (sum >= 128 * r.channels) continue;
      const int py = r.height - 1 - y;
      (x >= left && x < right && py >= bottom && py < top ? inside : outside)++;
    }
  return {inside, outside};
}

// Page 1 drawn without annotations.
Raster pageAlone(const TempDir& dir, const std::string& pdf, const std::string& name) {
  const std::string base = dir.file(name);
  run("pdftoppm -q -r 72 -hide-annotations -singlefile " + q(pdf) + " " + q(base));
  return readPnm(base + ".ppm");
}

std::string mutoolEntry(const std::string& pdf, const std::string& path) {
  return run("mutool show " + q(pdf) + " " + q(path)).out;
}

bool tools() { return have("qpdf") && have("pdftoppm") && have("pdftotext") && have("mutool"); }

class FreeTextTool : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    if (!tools()) GTEST_SKIP() << "qpdf, poppler-utils or mupdf-tools is not installed";
  }
  // The checks every saved FreeText passes: a sound file whose text is the typed text, drawn inside
  // the rectangle over a page that is drawn as in the original.
  void expectSavedText(const std::string& original, const std::string& out, const std::string& typed,
                       const std::string& gone, int left, int bottom, int right, int top) {
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0) << run("qpdf --check " + q(out)).out;
    const std::string poppler = run("pdftotext -raw " + q(out) + " -").out;
    EXPECT_NE(poppler.find(typed), std::string::npos) << poppler;
    EXPECT_NE(poppler.find("Body text of the page"), std::string::npos) << poppler;
    ToolRun ours = tvtool("text " + q(out));
    EXPECT_NE(ours.out.find(typed), std::string::npos) << ours.out;
    if (!gone.empty()) {
      EXPECT_EQ(poppler.find(gone), std::string::npos) << poppler;
      EXPECT_EQ(ours.out.find(gone), std::string::npos) << ours.out;
    }
    Raster before = renderPdftoppm(dir, original, 1, "before");
    Raster after = renderPdftoppm(dir, out, 1, "after");
    auto [inBefore, outBefore] = ink(before, left, bottom, right, top);
    auto [inAfter, outAfter] = ink(after, left, bottom, right, top);
    EXPECT_GT(inAfter, 20) << "the text is drawn inside the rectangle";
    EXPECT_EQ(outAfter, outBefore) << "nothing is drawn outside it";
    (void)inBefore;
    EXPECT_EQ(differingShare(pageAlone(dir, original, "alone-before"), pageAlone(dir, out, "alone-after")), 0.0);
  }
};

TEST_F(FreeTextTool, CreatedWithItsTextAsAppearanceUnderEitherLocale) {
  const std::string in = dir.file("in.pdf");
  writeFile(in, pagePdf());
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    const std::string out = dir.file(std::string("free-") + locale + ".pdf");
    ToolRun r = run(std::string("LC_ALL=") + locale + " " + taveloBinDir() + "/tvtool annotate " + q(in) + " " +
                    q(out) + " 1 FreeText 50,60,250,120 --contents 'Typed note text' --colour 0.5,0,0.25");
    ASSERT_EQ(r.status, 0) << r.out;
    expectSavedText(in, out, "Typed note text", "", 50, 60, 250, 120);
    const std::string annot = mutoolEntry(out, "pages/1/Annots/1");
    EXPECT_NE(annot.find("/Rect [ 50 60 250 120 ]"), std::string::npos) << annot;
    EXPECT_NE(annot.find("/DA (/Helvetica 12 Tf 0.5 0 0.25 rg)"), std::string::npos) << annot;
    EXPECT_NE(annot.find("/Contents (Typed note text)"), std::string::npos) << annot;
    EXPECT_NE(annot.find("/DS (font: "), std::string::npos) << annot;
    EXPECT_NE(annot.find("color:#800040"), std::string::npos) << annot;
  }
}

TEST_F(FreeTextTool, TextReplacedInOurOwnAndInAProducersNote) {
  const std::string plain = dir.file("plain.pdf");
  writeFile(plain, pagePdf());
  const std::string ours = dir.file("ours.pdf");
  ASSERT_EQ(tvtool("annotate " + q(plain) + " " + q(ours) + " 1 FreeText 50,150,250,210 --contents 'First words'").status,
            0);
  const std::string producers = dir.file("producers.pdf");
  writeFile(producers, typewriterPdf());
  struct Row {
    std::string name, in, old;
  } rows[] = {{"ours", ours, "First words"}, {"producers", producers, "Old typed words"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string out = dir.file(row.name + "-edited.pdf");
    ToolRun r = run("LC_ALL=de_DE.UTF-8 " + taveloBinDir() + "/tvtool annot-edit " + q(row.in) + " " + q(out) +
                    " 1 1 'text:Replaced text that is long enough to wrap onto a second line'");
    ASSERT_EQ(r.status, 0) << r.out;
    expectSavedText(row.in, out, "Replaced text that is long enough", row.old, 50, 150, 250, 210);
    const std::string annot = mutoolEntry(out, "pages/1/Annots/1");
    EXPECT_NE(annot.find("/Contents (Replaced text that is long enough to wrap onto a second line)"),
              std::string::npos)
        << annot;
    EXPECT_EQ(annot.find("/RC"), std::string::npos) << annot;
    EXPECT_EQ(annot.find("/IT"), std::string::npos) << annot;
    EXPECT_NE(annot.find("/Rect [ 50 150 250 210 ]"), std::string::npos) << annot;
  }
  // An existing DS stays as it was.
  EXPECT_NE(mutoolEntry(dir.file("producers-edited.pdf"), "pages/1/Annots/1").find(
                "/DS (font: Helvetica 10pt; color:#0000FF)"),
            std::string::npos);
}

TEST_F(FreeTextTool, NoteWithOnlyADefaultAppearanceGetsOne) {
  const std::string in = dir.file("da-only.pdf");
  writeFile(in, pagePdf("[6 0 R]", {"<< /Type /Annot /Subtype /FreeText /Rect [50 60 250 120] /F 4 /DA (/Helvetica "
                                    "9.7 Tf 0 g) >>"}));
  const std::string out = dir.file("da-only-edited.pdf");
  ToolRun r = tvtool("annot-edit " + q(in) + " " + q(out) + " 1 1 'text:From the DA'");
  ASSERT_EQ(r.status, 0) << r.out;
  expectSavedText(in, out, "From the DA", "", 50, 60, 250, 120);
  // Size 9.7 is laid out as 9.
  const std::string stream = run("mutool show -b " + q(out) + " pages/1/Annots/1/AP/N").out;
  EXPECT_NE(stream.find("9 0 0 9 "), std::string::npos) << stream;
}

TEST_F(FreeTextTool, UsageErrors) {
  const std::string in = dir.file("in.pdf");
  writeFile(in, pagePdf("[6 0 R]", {"<< /Type /Annot /Subtype /Square /Rect [50 60 250 120] /C [1 0 0] >>"}));
  const std::string out = dir.file("out.pdf");
  EXPECT_EQ(tvtool("annotate " + q(in) + " " + q(out) + " 1 FreeText 50,60,250,120").status, 2);
  EXPECT_EQ(tvtool("annotate " + q(in) + " " + q(out) + " 3 FreeText 50,60,250,120 --contents x").status, 2);
  EXPECT_EQ(tvtool("annot-edit " + q(in) + " " + q(out) + " 1 1 text:words").status, 2);
  EXPECT_FALSE(exists(out));
}

}  // namespace
