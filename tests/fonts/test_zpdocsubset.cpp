// Document font subsetting: tvtool subset-fonts judged by pdffonts, qpdf, pdftotext, pdftoppm and
// fontTools on a file whose TrueType fonts are embedded whole; which fonts and pages the engine
// takes; and the Widths completion of fonts on built-in metrics.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpdocsubset.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "runtime/diag.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/dvkbuffer.h"
#include "testutil.h"
#include "tool_testutil.h"
#include "tt_testutil.h"
#include "fonts/zpdocfonts.h"

namespace {

// The page count goes to the generator script and also bounds the page loops. It must stay below
// ten: pdftoppm pads page numbers to the width of the last one, so a count of 10 would give
// a-01.ppm, while the test below asks for a-1.ppm.
constexpr int kPages = 3;

// The suite shares one generated input and one tool run, since both start external processes. The
// tests treat the two files as read-only: they open or render them, and whatever the engine
// changes in memory is not saved back.
class DocSubset : public ::testing::Test {
 protected:
  static TempDir* dir;
  static std::string in, out;
  static ToolRun subset;

  static void SetUpTestSuite() {
    dir = new TempDir;
    in = dir->file("whole.pdf");
    out = dir->file("subset.pdf");
    ToolRun made = run("/usr/bin/python3 " + q(testFile("fonts/make_subset_pdf.py")) + " " + q(in) + " " +
                       std::to_string(kPages));
    // A fatal failure here leaves the setup before the tool runs, so the output file is not made
    // and the stored run keeps its default value.
    ASSERT_EQ(made.status, 0) << made.out;
    // The result is kept and not asserted here. The test that reads the output asserts the status
    // itself, while the test that needs just the input can still run when the tool fails.
    subset = tvtool("subset-fonts " + q(in) + " " + q(out));
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
};
TempDir* DocSubset::dir = nullptr;
std::string DocSubset::in;
std::string DocSubset::out;
ToolRun DocSubset::subset;

// The document's engine, opened on a file for one test.
struct OpenDoc {
  // Declaration order matters. The global state and the library scope are built before the
  // constructor body opens the document, and they are destroyed after the destructor body has
  // closed it.
  ScopedGlobal global;
  ScopedZpd zpd;
  ZPDoc* doc = nullptr;
  explicit OpenDoc(const std::string& path) { doc = zpDocOpen(path.c_str()); }
  ~OpenDoc() {
    if (doc) zpDocClose(doc);
  }
  // Counts by walking the document's linked font list and testing the flag on each record. The
  // document must be open, since the list head is read without a check; the tests assert that
  // before they call this.
  int subsetCount() const {
    int n = 0;
    for (ZPFont* f = zpDocFonts(doc)->fonts; f; f = f->next) n += f->subsetFlag != 0;
    return n;
  }
};

}  // namespace

// Runs several independent readers over the tool's output. The font listing shows the flags, the
// text and pixel comparisons show that codes still select the same characters and outlines, and
// the size check shows that glyphs were really dropped.
TEST_F(DocSubset, EveryFontIsEmbeddedAndSubsetAndTheReadersSeeTheSamePages) {
  ASSERT_EQ(subset.status, 0) << subset.out;
  EXPECT_NE(subset.out.find("subset: 3 fonts"), std::string::npos) << subset.out;

  ToolRun fonts = runStdout("pdffonts " + q(out));
  ASSERT_EQ(fonts.status, 0);
  std::istringstream lines(fonts.out);
  std::string line;
  // The first two lines of pdffonts output are the column titles and a row of dashes, so they are
  // read and dropped before the font rows are counted.
  std::getline(lines, line);
  std::getline(lines, line);
  int listed = 0;
  // name, type, encoding, then "emb sub uni" all yes or uni no.
  const std::regex embeddedSubset(R"(^[A-Z]{6}\+\S+ .* yes +yes +(yes|no) )");
  while (std::getline(lines, line)) {
    ++listed;
    bool ok = std::regex_search(line, embeddedSubset);
    EXPECT_TRUE(ok) << line;
  }
  // Without the count an empty listing would pass, because the loop body with its expectations
  // would not run at all.
  EXPECT_EQ(listed, 3);

  EXPECT_EQ(runStdout("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(runStdout("pdftotext " + q(in) + " -").out, runStdout("pdftotext " + q(out) + " -").out);
  // At 72 dots per inch one pixel is one point. Input and output are rendered with the same
  // settings, so equal files mean equal drawing.
  ASSERT_EQ(run("pdftoppm -r 72 " + q(in) + " " + q(dir->file("a"))).status, 0);
  ASSERT_EQ(run("pdftoppm -r 72 " + q(out) + " " + q(dir->file("b"))).status, 0);
  for (int page = 1; page <= kPages; ++page) {
    std::string a = readFile(dir->file("a-" + std::to_string(page) + ".ppm"));
    // An empty first image has to stop the test here, because two empty strings would compare
    // equal on the next line.
    ASSERT_FALSE(a.empty());
    // The comparison is wrapped in a boolean so that a failure prints the page number and not two
    // complete binary images.
    EXPECT_TRUE(a == readFile(dir->file("b-" + std::to_string(page) + ".ppm"))) << "page " << page;
  }

  // Each subset program reads in fontTools without a warning, checksums and directory in order.
  ToolRun programs = run("/usr/bin/python3 " + q(testFile("fonts/check_subset_fonts.py")) + " " + q(out));
  ASSERT_EQ(programs.status, 0) << programs.out;
  std::istringstream report(programs.out);
  int checked = 0;
  while (std::getline(report, line)) {
    ++checked;
    // The length test comes first because size() - 3 is unsigned and would wrap around on a
    // shorter line. Being greater than 3, it also demands some text before the final " ok".
    EXPECT_TRUE(line.size() > 3 && line.compare(line.size() - 3, 3, " ok") == 0) << line;
  }
  EXPECT_EQ(checked, 3);
  // The subset file must be smaller than a tenth of the original: for an input of 1,000,000 bytes
  // the output has to stay under 100,000.
  EXPECT_LT(readFile(out).size() * 10, readFile(in).size());
}

// The last argument of the collecting and subsetting calls selects the scope: 0 considers edited
// pages and 1 the whole document. The test runs the empty case first, while no font has been
// subset yet, and then the full one.
TEST_F(DocSubset, OnlyEditedPagesCountUnlessTheWholeDocumentIsAsked) {
  OpenDoc open(in);
  ASSERT_NE(open.doc, nullptr);
  // No page has edits: nothing is taken.
  int32_t count = -1;
  // The count starts at -1, so reading 0 afterwards proves that the call stored a result even
  // though it returned no requests.
  EXPECT_EQ(zpDocCollectSubsetFonts(open.doc, &count, 0), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(zpDocSubsetFonts(open.doc, 0), 0);
  EXPECT_EQ(open.subsetCount(), 0);

  // The whole document: one request per font, flagged on every page that shows it.
  ZPSubSetFontData* requests = zpDocCollectSubsetFonts(open.doc, &count, 1);
  ASSERT_NE(requests, nullptr);
  ASSERT_EQ(count, 3);
  // The first record repeats the length of the array. The call that frees the requests below
  // receives the pointer and no count.
  EXPECT_EQ(requests[0].requestCount, 3);
  // The second collecting step works on the requests made by the first one, so the order of the
  // two calls is fixed. Page flags and code counts are checked after both have run.
  ASSERT_EQ(zpDocCollectSubsetValues(open.doc, count, requests, 1), 0);
  for (int32_t r = 0; r < count; ++r) {
    // Page flags are indexed from 0, unlike the rendered image names above, which start at 1.
    for (int page = 0; page < kPages; ++page) EXPECT_EQ(requests[r].pages[page], 1u);
    EXPECT_GT(requests[r].codeCount, 5);
    EXPECT_EQ(requests[r].codeCount, requests[r].valueCount);  // raw codes in whole-document mode
  }
  zpSubSetFontDataFree(requests);

  // This call receives no requests, so it does its own collecting; the ones gathered above served
  // inspection and are already freed.
  EXPECT_EQ(zpDocSubsetFonts(open.doc, 1), 0);
  EXPECT_EQ(open.subsetCount(), 3);
  // A font is subset once: a second run leaves the subset programs alone.
  ZPDict* descriptor = zpDictProbeDict(zpDocFonts(open.doc)->fonts->dict, "FontDescriptor");
  // The object pointer itself is remembered. Finding the same pointer after the second run shows
  // that the entry was not replaced, which a comparison of the stream contents would not tell
  // apart from an equal rewrite.
  ZPObj* before = descriptor ? zpDictProbe(descriptor, "FontFile2") : nullptr;
  EXPECT_EQ(zpDocSubsetFonts(open.doc, 1), 0);
  if (before) {
    EXPECT_EQ(zpDictProbe(descriptor, "FontFile2"), before);
  }
}

TEST(DocSubsetWidths, AFontOnBuiltInMetricsGetsAllTwoHundredFiftySixWidths) {
  TempDir dir;
  std::string path = dir.file("helvetica.pdf");
  // The position in the list gives the object number: the page is the third string, and Kids
  // refers to it as 3 0 R. The font has no descriptor and its Widths is null, so the metrics have
  // to come from the engine.
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> >> "
                           "/Contents 4 0 R >>",
                           "<< /Length 34 >>\nstream\nBT /F1 12 Tf 10 10 Td (AB) Tj ET\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Widths null >>"}));
  OpenDoc open(path);
  ASSERT_NE(open.doc, nullptr);
  ZPPage* page = zpDocGetPage(open.doc, 0);
  ASSERT_NE(page, nullptr);
  // The contents are loaded before the font list is searched, because the font has to be known to
  // the document first.
  ASSERT_EQ(zpPageLoadContents(page), 0);
  // The subsetting call below passes 0 and so looks at edited pages. Without this mark the page
  // would not count and the font would keep its null Widths.
  zpPageSetEdited(page);
  ZPFont* font = zpDocFonts(open.doc)->fonts;
  while (font && !(font->kind & ZPFONT_KIND_BUILTIN)) font = font->next;
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(zpDocSubsetFonts(open.doc, 0), 0);
  ZPObj* widths = zpDictProbe(font->dict, "Widths");
  ASSERT_NE(widths, nullptr);
  ASSERT_EQ(widths->kind, ZPOBJ_ARRAY);
  ZPArray* array = widths->payload.array;
  // FirstChar 0 and LastChar 255 give 255 - 0 + 1 = 256 items, so an index into this array is the
  // character code itself. The next two lines rely on that.
  ASSERT_EQ(zpArrayGetCount(array), 256);
  EXPECT_EQ(zpArrayGet(array, 'A')->payload.i, 667);  // Helvetica's A
  // Code 1 is a control code without a Helvetica glyph, so its slot is filled with the font's
  // missing width.
  EXPECT_EQ(zpArrayGet(array, 1)->payload.i, font->missingWidth);
  EXPECT_EQ(zpDictProbe(font->dict, "FirstChar")->payload.i, 0);
  EXPECT_EQ(zpDictProbe(font->dict, "LastChar")->payload.i, 255);
  // The page goes back before the local OpenDoc is destroyed at the end of the scope and closes
  // the document.
  zpPageRelease(page);
}

namespace {

// A page with three TrueType fonts of one small program ("A" and "B"): One is also drawn by a
// square annotation's appearance; Two and Three share one program stream.
std::string sharedFontsPdf() {
  using namespace tttest;
  // Each glyph is a triangle with its left corner at x. Different offsets give the glyphs
  // different outlines, so a mix-up of glyphs would show in the rendering.
  auto box = [](int x) { return simpleGlyph({{{x, 0, true}, {x + 400, 0, true}, {x + 400, 600, true}}}); };
  // The cmap segment runs from 65 to 66 with delta 1 - 65 = -64, so A maps to glyph 1 and B to
  // glyph 2. The first box is glyph 0, the .notdef glyph.
  std::string program = fontOf({box(0), box(50), box(100)}, cmap({{3, 1, format4({{65, 66, 1 - 65, 0}})}}));
  // The length is computed from the data, which lets the binary font program contain zero bytes;
  // std::string carries them along.
  auto stream = [](const std::string& extra, const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " " + extra + " >>\nstream\n" + data + "\nendstream";
  };
  auto font = [](const char* name, int descriptor) {
    return std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + name +
           " /FirstChar 65 /LastChar 66 /Widths [500 500] /Encoding /WinAnsiEncoding /FontDescriptor " +
           std::to_string(descriptor) + " 0 R >>";
  };
  auto descriptor = [](const char* name, int file) {
    return std::string("<< /Type /FontDescriptor /FontName /") + name +
           " /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
           "/StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>";
  };
  // Two shows just A and Three just B, although they share a program. The two subsets therefore
  // need different glyphs, and neither may spoil the stream for the other.
  std::string content = "BT /F1 40 Tf 10 10 Td (AB) Tj /F2 40 Tf (A) Tj /F3 40 Tf (B) Tj ET";
  // Object numbers follow the list order: 5 to 7 are the fonts, 8 the program of One, 9 the
  // annotation, 10 to 12 the descriptors, 13 the appearance and 14 the shared program. Inserting
  // an object in the middle shifts the references after it.
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R /F2 6 0 R "
                  "/F3 7 0 R >> >> /Contents 4 0 R /Annots [9 0 R] >>",
                  stream("", content),
                  font("One", 10), font("Two", 11), font("Three", 12),
                  stream("/Length1 " + std::to_string(program.size()), program),
                  "<< /Type /Annot /Subtype /Square /Rect [200 0 300 100] /AP << /N 13 0 R >> >>",
                  descriptor("One", 8), descriptor("Two", 14), descriptor("Three", 14),
                  stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 5 0 R >> >>",
                         "BT /F1 30 Tf 5 5 Td (B) Tj ET"),
                  stream("/Length1 " + std::to_string(program.size()), program)});
}

}  // namespace

TEST(DocSubsetShared, FontsOfAppearancesStayWholeAndASharedProgramServesBothSubsets) {
  TempDir dir;
  std::string in = dir.file("shared.pdf"), out = dir.file("out.pdf");
  writeFile(in, sharedFontsPdf());
  {
    // The inner scope closes the document before the tool opens the same file. The requests are
    // freed inside it, while the document is still open.
    OpenDoc open(in);
    ASSERT_NE(open.doc, nullptr);
    int32_t count = 0;
    ZPSubSetFontData* requests = zpDocCollectSubsetFonts(open.doc, &count, 1);
    EXPECT_EQ(count, 2);  // Two and Three; One is drawn by the annotation too
    for (int32_t r = 0; r < count; ++r) {
      char name[64] = {0};
      zpFontGetName(requests[r].font, name, sizeof name);
      EXPECT_STRNE(name, "One");
    }
    zpSubSetFontDataFree(requests);
  }
  ToolRun subset = tvtool("subset-fonts " + q(in) + " " + q(out));
  ASSERT_EQ(subset.status, 0) << subset.out;
  EXPECT_NE(subset.out.find("subset: 2 fonts"), std::string::npos) << subset.out;
  EXPECT_EQ(runStdout("qpdf --check " + q(out)).status, 0);
  std::string fonts = runStdout("pdffonts " + q(out)).out;
  // One keeps its plain name and reports embedded yes, subset no. The other two must carry a
  // six-letter tag and say yes in both columns.
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\nOne +TrueType .* yes +no )"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\n[A-Z]{6}\+Two .* yes +yes )"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\n[A-Z]{6}\+Three .* yes +yes )"))) << fonts;
  ASSERT_EQ(run("pdftoppm -r 72 " + q(in) + " " + q(dir.file("a"))).status, 0);
  ASSERT_EQ(run("pdftoppm -r 72 " + q(out) + " " + q(dir.file("b"))).status, 0);
  EXPECT_TRUE(readFile(dir.file("a-1.ppm")) == readFile(dir.file("b-1.ppm")));
}

namespace {

// A page showing "AB" in one TrueType font Sym (FirstChar 65, LastChar 68, Widths that the program
// does not have) over a program of .notdef and five boxes. symbolic: Flags 4 and a (3,0) and a (1,0) subtable
// (codes A to D; E's glyph only under 0xF045); otherwise Flags 32 and a (3,1) subtable for A to E.
std::string oneFontPdf(bool symbolic) {
  using namespace tttest;
  auto box = [](int x) { return simpleGlyph({{{x, 0, true}, {x + 400, 0, true}, {x + 400, 600, true}}}); };
  std::vector<uint8_t> mac(256, 0);
  // Codes A to D receive glyphs 1 to 4. E stays 0 in this byte table, so glyph 5 can be reached
  // through the (3,0) subtable alone.
  for (int c = 'A'; c <= 'D'; ++c) mac[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A' + 1);
  // In the (3,0) subtable the delta 1 - 0xF041 takes 0xF041 to glyph 1 and 0xF045 to glyph 5. The
  // other variant does the same for the plain codes 65 to 69.
  std::string table = symbolic ? cmap({{1, 0, format0(mac)}, {3, 0, format4({{0xF041, 0xF045, 1 - 0xF041, 0}})}})
                               : cmap({{3, 1, format4({{65, 69, 1 - 65, 0}})}});
  std::string program = fontOf({box(0), box(10), box(20), box(30), box(40), box(50)}, table);
  std::string content = "BT /F1 40 Tf 10 10 Td (AB) Tj ET";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R >> >> "
                  "/Contents 4 0 R >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /TrueType /BaseFont /Sym /FirstChar 65 /LastChar 68 /Widths [1 1 1 1] "
                  "/FontDescriptor 6 0 R >>",
                  std::string("<< /Type /FontDescriptor /FontName /Sym /Flags ") + (symbolic ? "4" : "32") +
                      " /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 "
                      "/FontFile2 7 0 R >>",
                  "<< /Length " + std::to_string(program.size()) + " /Length1 " + std::to_string(program.size()) +
                      " >>\nstream\n" + program + "\nendstream"});
}

// The document's font named name after loading page 1.
ZPFont* pageFont(ZPDoc* doc, const char* name) {
  // Loading the page brings its fonts into the document's list. The page can be released before
  // the search because the record is reached through that list. A name that is not found gives
  // null.
  ZPPage* page = zpDocGetPage(doc, 0);
  if (!page) return nullptr;
  zpPageLoadContents(page);
  zpPageRelease(page);
  for (ZPFont* f = zpDocFonts(doc)->fonts; f; f = f->next) {
    char have[64] = {0};
    zpFontGetName(f, have, sizeof have);
    if (strcmp(have, name) == 0) return f;
  }
  return nullptr;
}

// The cmap subtables (platform, encoding, format) of a program.
std::vector<std::array<int, 3>> cmapSubtables(const ZPTTProgram* p) {
  std::vector<std::array<int, 3>> out;
  uint32_t n = 0;
  const uint8_t* t = p ? zpTTProgramTable(p, "cmap", &n) : nullptr;
  // A cmap table starts with a 4-byte header whose second half is the subtable count, followed by
  // 8-byte records. Record i ends at byte 12 + 8 * i, so the condition stops at a record that
  // would run past the table. A missing table gives an empty list.
  for (uint32_t i = 0; t && n >= 4 && i < zpTTGetUShort(t + 2) && 12 + 8 * i <= n; ++i) {
    const uint8_t* r = t + 4 + 8 * i;
    uint32_t at = zpTTGetULong(r + 4);
    // The format is the first 16-bit value at the record's offset. An offset outside the table is
    // reported as -1, so it cannot match an expected format.
    out.push_back({zpTTGetUShort(r), zpTTGetUShort(r + 2), at + 2 <= n ? zpTTGetUShort(t + at) : -1});
  }
  return out;
}

}  // namespace

// The one-font document open, with a returnOnly request for its font.
class DocSubsetReturnOnly : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<OpenDoc> open;
  ZPFont* old = nullptr;
  ZPSubSetFontData* request = nullptr;

  // The assertions in here leave just this method, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop the test too.
  void load(bool symbolic) {
    std::string in = dir.file("font.pdf");
    writeFile(in, oneFontPdf(symbolic));
    open = std::make_unique<OpenDoc>(in);
    ASSERT_NE(open->doc, nullptr);
    old = pageFont(open->doc, "Sym");
    ASSERT_NE(old, nullptr);
    request = zpSubSetFontDataCreate(1, open->doc->pageCount);
    ASSERT_NE(request, nullptr);
    request->font = old;
    // With this flag the result is delivered in the request's newFont field, which subset() hands
    // on.
    request->returnOnly = 1;
  }
  // The new font the request gets (NULL with a test failure).
  ZPFont* subset() {
    int rc = zpFontSubset(open->doc, request, 1, 0);
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    return rc ? nullptr : request->newFont;
  }
  // The destructor body runs before the members are destroyed, so the request is freed while the
  // document behind its font pointer is still open.
  ~DocSubsetReturnOnly() override { zpSubSetFontDataFree(request); }
};

TEST_F(DocSubsetReturnOnly, ASymbolicFontIsRebuiltWithOneByteCmapAsANewFontAndThePagesKeepTheOld) {
  ASSERT_NO_FATAL_FAILURE(load(true));
  ZPObj* oldProgram = zpDictProbe(zpDictProbeDict(old->dict, "FontDescriptor"), "FontFile2");
  request->allGlyphs = 1;
  request->reembedSymbolic = 1;
  ZPFont* made = subset();
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, old);

  // Every glyph a byte code reaches (A to D through (1,0), E through (3,0) only) under one (1,0)
  // format 0 subtable, with the outlines of the old program.
  const ZPTTProgram* p = zpRawFontGetTTProgram(zpFontGetRawFont(made, nullptr));
  ASSERT_NE(p, nullptr);
  // The five boxes and .notdef are all kept, and the loop below expects the same glyph numbers
  // from the old and the new program, so the glyph order is unchanged too.
  EXPECT_EQ(p->numGlyphs, 6);
  EXPECT_EQ(cmapSubtables(p), (std::vector<std::array<int, 3>>{{1, 0, 0}}));
  const ZPTTProgram* before = zpRawFontGetTTProgram(zpFontGetRawFont(old, nullptr));
  for (int code = 'A'; code <= 'E'; ++code)
    EXPECT_EQ(zpTTGlyphOfCode(p, made, code), zpTTGlyphOfCode(before, old, code)) << static_cast<char>(code);

  // The program's widths, the old range, a fresh subset tag; the old font and its program stay.
  ZPObj* widths = zpDictProbe(made->dict, "Widths");
  ASSERT_TRUE(widths && widths->kind == ZPOBJ_ARRAY);
  // The old range 65 to 68 gives four widths. E has a glyph in the new program but lies beyond
  // LastChar, so it gets no item.
  ASSERT_EQ(zpArrayGetCount(widths->payload.array), 4);
  // The file said 1 for each code. The new array holds 510, 520, 530 and 540, the widths of glyphs
  // 1 to 4 in the program.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(zpArrayGet(widths->payload.array, i)->payload.i, 510 + 10 * i);
  char name[64] = {0};
  zpFontGetName(made, name, sizeof name);
  EXPECT_TRUE(std::regex_match(std::string(name), std::regex("[A-Z]{6}\\+Sym"))) << name;
  EXPECT_EQ(zpDictProbe(zpDictProbeDict(old->dict, "FontDescriptor"), "FontFile2"), oldProgram);
  // Here the old font is flagged as subset although its program stays. A request that lists codes,
  // as in the next test, leaves the flag at 0.
  EXPECT_NE(old->subsetFlag, 0);
}

TEST_F(DocSubsetReturnOnly, ARequestWithCodesGetsANewFontOfThoseGlyphsOnly) {
  ASSERT_NO_FATAL_FAILURE(load(false));
  request->codes = dvkBufferCreateX();
  // Codes are stored as 16-bit values in memory order, two bytes each. The count set below is in
  // codes, so it is 2 for these 4 bytes.
  for (uint16_t code : {uint16_t{'A'}, uint16_t{'B'}}) dvkBufferAppend(request->codes, &code, sizeof code);
  request->codeCount = 2;
  ZPFont* made = subset();
  ASSERT_NE(made, nullptr);
  const ZPTTProgram* p = zpRawFontGetTTProgram(zpFontGetRawFont(made, nullptr));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->numGlyphs, 3);  // .notdef, A, B
  EXPECT_GT(zpTTGlyphOfCode(p, made, 'A'), 0);
  EXPECT_GT(zpTTGlyphOfCode(p, made, 'B'), 0);
  // C had glyph 3 in the old program and was not requested, so it now maps to glyph 0.
  EXPECT_EQ(zpTTGlyphOfCode(p, made, 'C'), 0);
  EXPECT_NE(zpDictProbe(made->dict, "DravikFont"), nullptr);
  EXPECT_EQ(old->subsetFlag, 0);  // the page still shows the old font
}
