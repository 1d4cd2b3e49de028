// Text written back as content operators: hand-written pages are read, their text visuals written
// by the text writer, and the written content read again; codes, glyph positions, render modes and
// colours must come back as they were, and independent readers must read the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zppagestream.h"
#include "content/write/zptexttofile.h"
#include "content_testutil.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"

namespace {

struct Glyph {
  int code;
  float x, y;
  int mode;
  uint8_t fillKind;
  float fill0;
};

const char* kResources =
    "<< /Font << "
    "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
    "/F2 << /Type /Font /Subtype /TrueType /BaseFont /LiberationSerif /FirstChar 65 /LastChar 70 "
    "/Widths [722 667 667 722 611 556] /Encoding /WinAnsiEncoding >> "
    "/F3 << /Type /Font /Subtype /Type0 /BaseFont /SomeCID /Encoding /Identity-H /DescendantFonts [<< /Type /Font "
    "/Subtype /CIDFontType2 /BaseFont /SomeCID /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
    "/Supplement 0 >> /DW 1000 /W [1 [500 600] 300 [450]] >>] >> "
    "/F4 << /Type /Font /Subtype /Type0 /BaseFont /SomeCID /Encoding /Identity-V /DescendantFonts [<< /Type /Font "
    "/Subtype /CIDFontType2 /BaseFont /SomeCID /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
    "/Supplement 0 >> /DW 1000 /W2 [1 [-900 500 880]] >>] >> "
    ">> >>";

class TextWriteTest : public ContentFileTest {
 protected:
  // Every laid-out glyph of the page's text visuals in list order.
  std::vector<Glyph> glyphs(ZPVisual* first) {
    std::vector<Glyph> out;
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
      ZPText* t = zpVisualAsText(v);
      if (!t || !t->chars) continue;
      for (uint64_t i = 0; i < t->chars->count; i++) {
        const ZPChar& c = t->chars->chars[i];
        if (zpCharIsUnset(&c)) continue;
        ZPPoint p = zpCharGetStart(&c);
        out.push_back({c.code, p.x, p.y, t->renderMode & ZPTEXT_RENDER_MODE_MASK, t->fillColour.kind,
                       t->fillColour.components[0]});
      }
    }
    return out;
  }

  // The page's visuals written by the text writer (other visuals are not part of these pages).
  std::string writeText(ZPVisual* first, int* rc) {
    zpContentStateInitGState(page);
    page->run->gstateDepth = 0;
    page->run->currentCharId = 0;
    std::string path = dir.file("written.txt");
    FILE* file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (!file) return "";
    *rc = 0;
    for (ZPVisual* v = first; v && *rc == 0;) {
      if (v->type != ZPVISUAL_TEXT) {
        v = zpVisualWalkNext(v);
        continue;
      }
      ZPVisual* cont = nullptr;
      *rc = zpTextWrite(page, v, file, &page->run->gstate, nullptr, &cont);
      EXPECT_NE(cont, nullptr);
      v = cont ? zpVisualWalkNext(cont) : nullptr;
    }
    fclose(file);
    return readFile(path);
  }

  // Reads content, writes its text and reads that again: both glyph lists and the written text.
  // With a shift, every run is moved that far up, off its line, before it is written (and read in
  // the first list where it was moved to).
  void roundTrip(const std::string& content, std::vector<Glyph>* before, std::vector<Glyph>* after,
                 std::string* written, float shift = 0) {
    ZPVisual* first = loadContent(content, "0 0 200 200", kResources);
    ASSERT_NE(first, nullptr) << content;
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    for (ZPVisual* v = first; shift != 0 && v; v = zpVisualWalkNext(v)) {
      ZPText* t = zpVisualAsText(v);
      if (!t || !t->chars) continue;
      t->matrix.f += shift;
      for (uint64_t i = 0; i < t->chars->count; i++) {
        ZPChar& c = t->chars->chars[i];
        if (zpCharIsUnset(&c)) continue;
        zpCharSetStart(&c, ZPPoint{zpCharGetStart(&c).x, zpCharGetStart(&c).y + shift});
        zpCharSetEnd(&c, ZPPoint{zpCharGetEnd(&c).x, zpCharGetEnd(&c).y + shift});
      }
    }
    *before = glyphs(first);
    int rc = -1;
    *written = writeText(first, &rc);
    ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
    ZPVisual* again = loadContent(*written, "0 0 200 200", kResources);
    ASSERT_NE(again, nullptr) << *written;
    ASSERT_EQ(status, 0) << dvkErrorGetMessage() << "\n" << *written;
    *after = glyphs(again);
  }
};

// Codes and glyph positions survive for each font kind, spacing operator and matrix.
TEST_F(TextWriteTest, CodesAndPositionsSurviveTheRoundTrip) {
  const char* cases[] = {
      "BT /F1 12 Tf 10 20 Td (Hello) Tj ET",
      "BT /F1 12 Tf 10 50 Td [(A) 120 (V) -50 (AW) 1000 (x)] TJ ET",
      "BT /F1 10 Tf 2 Tc 5 Tw 80 Tz 3 Ts 14 TL 10 80 Td (a b c) Tj T* (next line) Tj ET",
      "BT /F2 9 Tf 1 0 0.2 1 30 40 Tm (ABCDEF) Tj ET",
      "BT /F3 20 Tf 5 5 Td <00010002012c> Tj ET",
      "BT /F1 12 Tf 0 1 -1 0 50 10 Tm (Up) Tj ET",
      "2 0 0 2 0 0 cm BT /F1 6 Tf 5 5 Td (Scaled) Tj /F2 4 Tf (ABC) Tj ET",
      "BT /F1 12 Tf 10 10 Td (one) Tj ET BT /F1 12 Tf 10 30 Td (two) Tj ET",
      "BT /F4 10 Tf 100 150 Td [<00010002> 200 <00030001>] TJ ET",
      // Moves of every kind, and a TJ that moves before its first string.
      "BT /F1 10 Tf 14 TL 10 80 Td (a) Tj T* (b) Tj 5 -12 TD (c) Tj (d) ' 1 2 (e) \" ET",
      "BT /F1 10 Tf 1 0 0 1 150 50 Tm [3000 (Shifted) -200 (on)] TJ 0 -12 Td (next) Tj ET",
  };
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    std::vector<Glyph> before, after;
    std::string written;
    ASSERT_NO_FATAL_FAILURE(roundTrip(content, &before, &after, &written));
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size()) << written;
    for (size_t i = 0; i < before.size(); i++) {
      EXPECT_EQ(after[i].code, before[i].code) << i << "\n" << written;
      EXPECT_NEAR(after[i].x, before[i].x, 0.01) << i << "\n" << written;
      EXPECT_NEAR(after[i].y, before[i].y, 0.01) << i << "\n" << written;
    }
  }
}

// A word in one font, size and colour is one string of one TJ; kerning becomes numbers; the
// multi-byte font's codes are written as two-byte hexadecimal strings. A run where it was read is
// placed by the file's own moves at its own size; a moved one by a matrix that holds the size.
TEST_F(TextWriteTest, RunsAreJoinedIntoOneTJWithNumbersOnlyWhereGlyphsMoved) {
  std::vector<Glyph> before, after;
  std::string written;
  ASSERT_NO_FATAL_FAILURE(roundTrip("BT /F1 12 Tf 10 20 Td (Hello) Tj ET", &before, &after, &written));
  EXPECT_NE(written.find("[(Hello)] TJ"), std::string::npos) << written;
  EXPECT_NE(written.find("/F1 12 Tf"), std::string::npos) << written;
  EXPECT_NE(written.find("\n10 20 Td"), std::string::npos) << written;
  EXPECT_EQ(written.find("Tm"), std::string::npos) << written;
  EXPECT_EQ(written.find("BT"), written.rfind("BT")) << written;
  ASSERT_NO_FATAL_FAILURE(roundTrip("BT /F1 12 Tf 10 20 Td (Hello) Tj ET", &before, &after, &written, 5));
  EXPECT_NE(written.find("/F1 1 Tf"), std::string::npos) << written;
  EXPECT_NE(written.find("12 0 0 12 10 25 Tm"), std::string::npos) << written;
  EXPECT_EQ(written.find("Td"), std::string::npos) << written;

  ASSERT_NO_FATAL_FAILURE(roundTrip("BT /F1 10 Tf 10 20 Td [(A) 120 (V)] TJ ET", &before, &after, &written));
  EXPECT_NE(written.find("[(A)120(V)] TJ"), std::string::npos) << written;

  ASSERT_NO_FATAL_FAILURE(roundTrip("BT /F3 20 Tf 5 5 Td <00010002> Tj ET", &before, &after, &written));
  EXPECT_NE(written.find("[<00010002>] TJ"), std::string::npos) << written;
}

// Glyphs spread evenly by character spacing keep one string: the common gap becomes Tc, the
// file's own where the run was read, in the size-1 font's units where it moved.
TEST_F(TextWriteTest, AnEvenSpreadIsWrittenAsCharacterSpacing) {
  std::vector<Glyph> before, after;
  std::string written;
  for (float shift : {0.0f, 5.0f}) {
    ASSERT_NO_FATAL_FAILURE(
        roundTrip("BT /F1 10 Tf 0.2 Tc 10 20 Td (spread) Tj ET", &before, &after, &written, shift));
    EXPECT_NE(written.find(shift == 0 ? "\n0.2 Tc" : "\n0.02 Tc"), std::string::npos) << written;
    EXPECT_NE(written.find("[(spread)] TJ"), std::string::npos) << written;
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
      EXPECT_NEAR(after[i].x, before[i].x, 0.01) << i;
      EXPECT_NEAR(after[i].y, before[i].y, 0.01) << i;
    }
  }
}

// Thousands of one-letter runs along one baseline are joined into a few TJs. The joined codes grow
// in place, so they are copied a few times in all rather than once for every run joined, and every
// glyph comes back where it was.
TEST_F(TextWriteTest, ManyRunsJoinedIntoOneTJAreCopiedAFewTimes) {
  constexpr int kRuns = 20000;
  std::string content = "BT /F1 1 Tf\n";
  for (int i = 0; i < kRuns; i++) content += "0.01 0 Td (a) Tj\n";
  content += "ET";
  std::vector<Glyph> before, after;
  std::string written;
  uint64_t copied = zpCharArrayEntriesCopied();
  ASSERT_NO_FATAL_FAILURE(roundTrip(content, &before, &after, &written));
  copied = zpCharArrayEntriesCopied() - copied;
  EXPECT_LT(copied, 8u * kRuns) << "entries copied";
  // A few TJs, each short enough for a reader's operand stack.
  EXPECT_LE(count(written, "TJ"), 4) << written.substr(0, 2000);
  for (size_t open = written.find('['); open != std::string::npos; open = written.find('[', open + 1)) {
    size_t close = written.find("] TJ", open);
    ASSERT_NE(close, std::string::npos);
    EXPECT_LE(count(written.substr(open, close - open), "("), 10000);
  }
  ASSERT_EQ(before.size(), static_cast<size_t>(kRuns));
  ASSERT_EQ(after.size(), before.size());
  // The read positions drift in single precision over thousands of 0.01 steps; the spacing written
  // for them is their common one, so a glyph may come back a step or so from where it was read.
  float worst = 0;
  for (size_t i = 0; i < before.size(); i++) {
    ASSERT_EQ(after[i].code, 'a') << i;
    worst = std::max({worst, std::fabs(after[i].x - before[i].x), std::fabs(after[i].y - before[i].y)});
  }
  EXPECT_LT(worst, 0.05f);
}

// Render modes and fill and stroke colours come back; a clip-only run is closed before the text
// that follows it.
TEST_F(TextWriteTest, RenderModesAndColoursSurvive) {
  std::vector<Glyph> before, after;
  std::string written;
  ASSERT_NO_FATAL_FAILURE(roundTrip("BT 1 0 0 rg 0 0 1 RG 2 Tr /F1 12 Tf 10 10 Td (X) Tj 0 Tr 0.5 g (Y) Tj ET",
                                    &before, &after, &written));
  ASSERT_EQ(after.size(), 2u) << written;
  EXPECT_EQ(after[0].mode, 2);
  EXPECT_EQ(after[0].fillKind, ZP_CS_DEVICE_RGB);
  EXPECT_FLOAT_EQ(after[0].fill0, 1.0f);
  EXPECT_EQ(after[1].mode, 0);
  EXPECT_EQ(after[1].fillKind, ZP_CS_DEVICE_GRAY);
  EXPECT_NEAR(after[1].fill0, 0.5f, 1e-4);
  EXPECT_NE(written.find("2 Tr"), std::string::npos) << written;

  ASSERT_NO_FATAL_FAILURE(roundTrip("BT 7 Tr /F1 12 Tf 10 10 Td (C) Tj 0 Tr (D) Tj ET", &before, &after, &written));
  ASSERT_EQ(after.size(), 2u) << written;
  EXPECT_EQ(after[0].mode, 7);
  EXPECT_EQ(after[1].mode, 0);
  // The clip takes effect at ET, so the painted text after it starts a block of its own.
  size_t clipEnd = written.find("ET");
  EXPECT_LT(clipEnd, written.find("[(D)] TJ")) << written;
}

// Text typed as Unicode values is written with the font's codes; markers that draw nothing are not
// written.
TEST_F(TextWriteTest, UnicodeTextIsWrittenWithTheFontsCodes) {
  ZPVisual* first = loadContent("BT /F1 12 Tf 10 10 Td (a-b) Tj ET", "0 0 200 200", kResources);
  ASSERT_NE(first, nullptr);
  ZPText* t = nullptr;
  for (ZPVisual* v = first; v && !t; v = zpVisualWalkNext(v)) t = zpVisualAsText(v);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->chars->count, 3u);
  t->flags |= ZPTEXT_UNICODE;
  t->chars->chars[1].code = 0x2014;  // an em dash: code 0x97 of WinAnsiEncoding
  int rc = -1;
  std::string written = writeText(first, &rc);
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  EXPECT_NE(written.find("(a\\227b)"), std::string::npos) << written;

  // A character the font lacks is left out with the error recorded; the rest of the run is written
  // where it stood.
  t->chars->chars[1].code = 0x4E00;
  dvkErrorClear();
  written = writeText(first, &rc);
  EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "character U+4E00 not in font");
  EXPECT_EQ(written.find("\\227"), std::string::npos) << written;
  EXPECT_NE(written.find("(a)"), std::string::npos) << written;
  EXPECT_NE(written.find("(b)"), std::string::npos) << written;
}

// A run whose matrix holds no real number writes nothing rather than text no reader can parse.
TEST_F(TextWriteTest, ARunPlacedByNonFiniteNumbersWritesNothing) {
  // A path follows the run: the write ends at it rather than taking it for more text.
  ZPVisual* first = loadContent("BT /F1 12 Tf 10 10 Td (ab) Tj ET 0 0 m 5 5 l S", "0 0 200 200", kResources);
  ASSERT_NE(first, nullptr);
  int texts = 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (ZPText* t = zpVisualAsText(v)) {
      t->matrix.e = std::nanf("");
      texts++;
    }
  ASSERT_GT(texts, 0);
  int rc = -1;
  std::string written = writeText(first, &rc);
  EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
  EXPECT_EQ(written.find("nan"), std::string::npos) << written;
  EXPECT_EQ(written.find("TJ"), std::string::npos) << written;
}

// Independent readers agree: pdftotext reads the same text from a page whose content is the
// written text.
TEST_F(TextWriteTest, PdftotextReadsTheSameText) {
  if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  const std::string content =
      "BT /F1 12 Tf 20 150 Td (Kerning) Tj 0 -20 Td [(W) 80 (ave) -300 (To)] TJ /F2 14 Tf 0 -20 Td (BADCAFE) Tj "
      "ET 2 0 0 2 0 0 cm BT /F1 5 Tf 10 20 Td 1 Tc (spaced out) Tj ET";
  std::vector<Glyph> before, after;
  std::string written;
  ASSERT_NO_FATAL_FAILURE(roundTrip(content, &before, &after, &written));
  auto pdfOf = [&](const std::string& stream, const std::string& name) {
    std::string path = dir.file(name);
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources ") +
                                 kResources + " /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                                 "\nendstream"}));
    return path;
  };
  std::vector<std::string> old = pdfPageTexts(pdfOf(content, "old.pdf"));
  std::vector<std::string> now = pdfPageTexts(pdfOf(written, "new.pdf"));
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(now, old) << written;
  EXPECT_NE(old[0].find("Kerning"), std::string::npos);
}

// A page made by Ghostscript (embedded subset fonts, its own kerning and spacing) saved after its
// content was written again from the display list: qpdf accepts the file and pdftotext and
// pdftoppm read the same page.
TEST_F(TextWriteTest, AGhostscriptPageSavedFromItsDisplayListReadsTheSame) {
  if (!have("gs") || !have("pdftotext") || !have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "tools missing";
  std::string original = dir.file("gs.pdf");
  ASSERT_EQ(ghostscriptPdf(original, "<< /PageSize [300 200] >> setpagedevice "
                                     "/Times-Roman 14 selectfont 20 160 moveto (Written back, word for word.) show "
                                     "/Helvetica-Bold 11 selectfont 20 130 moveto 2 0 (Spaced letters) ashow "
                                     "/Courier 9 selectfont 20 100 moveto 6 0 32 (mono spaced words) widthshow "
                                     "gsave 250 20 translate 90 rotate /Times-Italic 12 selectfont 0 0 moveto "
                                     "(Turned) show grestore 0 0 1 setrgbcolor /Helvetica 20 selectfont 20 50 moveto "
                                     "(Blue AVWA) show showpage")
                .status,
            0);
  close();
  doc = zpDocOpen(original.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(zpPageGetVisList(page, &status), nullptr);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  zpPageSetEdited(page);
  std::string saved = dir.file("saved.pdf");
  ASSERT_EQ(zpSerialise(saved.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(saved));
  EXPECT_EQ(check.status, 0) << check.out;
  // The content was written again: its strings are shown by the writer's TJ arrays (Ghostscript
  // writes Tj).
  ToolRun content = run("qpdf --qdf --object-streams=disable " + q(saved) + " - | grep -a -c '\\] TJ'");
  EXPECT_NE(content.out.substr(0, 1), "0") << content.out;
  std::vector<std::string> before = pdfPageTexts(original), after = pdfPageTexts(saved);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_NE(before[0].find("word for word"), std::string::npos);
  EXPECT_EQ(after, before);
  ASSERT_EQ(run("pdftoppm -r 72 -singlefile " + q(original) + " " + q(dir.file("a"))).status, 0);
  ASSERT_EQ(run("pdftoppm -r 72 -singlefile " + q(saved) + " " + q(dir.file("b"))).status, 0);
  std::string a = readFile(dir.file("a.ppm")), b = readFile(dir.file("b.ppm"));
  ASSERT_EQ(a.size(), b.size());
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); i += 3)
    if (a.compare(i, 3, b, i, 3) != 0) differing++;
  EXPECT_LE(differing, a.size() / 3 / 200) << "at most 0.5% of the pixels differ";
}

// The code length of each font kind, and the PDF/A split of large numbers.
class TextWriteCodes : public DocTest {};

TEST_F(TextWriteCodes, StringsUseTheFontsCodeLengthAndNumbersSplitInPdfaMode) {
  ZPFont simple{};
  ZPChar glyphs[2]{};
  glyphs[0].code = 0x41;
  glyphs[1].code = 0x142;
  ZPString* s = zpCharStringToZPString(&simple, glyphs, 1, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->bytes, s->length), "A");
  EXPECT_EQ(s->hex, 0);
  free(s);
  s = zpCharStringToZPString(&simple, glyphs, 2, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->bytes, s->length), std::string("A\x01\x42", 3));
  EXPECT_EQ(s->hex, 1);
  free(s);

  ZPArray* array = zpArrayCreate(doc, 4);
  ASSERT_NE(array, nullptr);
  int32_t base = zpArrayGetCount(array);
  uint8_t old = zpSetSavePDFA(1);
  EXPECT_EQ(zpTJArrayAppendNumber(array, -40000), 0);
  zpSetSavePDFA(old);
  ASSERT_EQ(zpArrayGetCount(array), base + 2);
  EXPECT_FLOAT_EQ(zpArrayGet(array, base)->payload.f, -32767.0f);
  EXPECT_FLOAT_EQ(zpArrayGet(array, base + 1)->payload.f, -7233.0f);
}

}  // namespace
