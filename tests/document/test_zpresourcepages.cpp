// Resource pages: the two forms the private dictionary lists them in, malformed lists, adding the
// pages of a font file, removing them with what only they use, and extracting them. qpdf and
// pdftotext judge the files written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/zpprivdict.h"
#include "document/zpresourcepages.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// Length counts the operators alone, not the line break before endstream. The text is shown in
// /F1, so a page using this stream must name its font F1.
std::string content(const std::string& text) {
  std::string ops = "BT /F1 14 Tf 20 100 Td (" + text + ") Tj ET";
  return "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
}

// Two pages in Helvetica (object 7). pallex is the private dictionary's text; objects 8 and up
// are extra: 8 and 9 pages in Courier-Oblique (10), 9 also in Helvetica.
std::string mainPdf(const std::string& pallex = "") {
  // The page tree lists just 3 and 4; pages 8 and 9 can be reached through the pallex text alone.
  // Having no parent to inherit from, they carry a MediaBox of their own. Their contents are
  // objects 11 and 12.
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R " + (pallex.empty() ? "" : "/Pallex " + pallex) + " >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 200] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
      content("Main one"),
      content("Main two"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Page /MediaBox [0 0 300 200] /Contents 11 0 R /Resources << /Font << /F1 10 0 R >> >> >>",
      "<< /Type /Page /MediaBox [0 0 300 200] /Contents 12 0 R "
      "/Resources << /Font << /F1 10 0 R /F2 7 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Oblique >>",
      content("Hidden one"),
      content("Hidden two"),
  });
}

// Three pages, each in a font of its own; the third has a form widget.
std::string fontsPdf() {
  // The fonts are objects 9, 10 and 12, with the widget as 11 between them. Three different font
  // names let a test see in the bytes of a saved file which pages were copied.
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 200] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Resources << /Font << /F1 10 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources << /Font << /F1 12 0 R >> >> /Annots [11 0 R] >>",
      content("Font one"),
      content("Font two"),
      content("Font three"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-BoldItalic >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Field) /Rect [0 0 10 10] /P 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
  });
}

// Gives each test a fresh directory and the helpers to write a PDF, save a document and have qpdf
// judge the result.
class ResourcePages : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;

  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftotext"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(readerOperatorsRegistered());
  }

  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = dir.file(name);
    writeFile(path, bytes);
    return path;
  }

  static void expectValid(const std::string& path) {
    // qpdf ends with a nonzero status for warnings as well as errors, so a file it merely had to
    // repair fails here too.
    ToolRun r = run("qpdf --check " + q(path));
    EXPECT_EQ(r.status, 0) << r.out;
  }
  // stoi reads the leading number and ignores the line break after it. If qpdf prints something
  // else, it throws and the test fails.
  static int pagesOf(const std::string& path) { return std::stoi(run("qpdf --show-npages " + q(path)).out); }

  static int save(ZPDoc* doc, const std::string& path) { return zpSerialise(path.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0); }
};

TEST_F(ResourcePages, TheListedFormsLoadAndMalformedListsGiveNone) {
  // count is how many pages load, has is what zpDocHasResourcePages reports, and the two can
  // differ. A list with count 0 is present but gives no pages. A count of 40 on two items gives 2.
  // One bad item drops the whole list: [8 0 R 77 0 R] gives 0 pages, not 1. NumResPages next to a
  // single reference also gives none.
  struct Case {
    const char* what;
    std::string pallex;
    int32_t count;
    int has;
  } cases[] = {
      {"single form", "<< /ResourcePage 8 0 R >>", 1, 1},
      {"list form", "<< /ResourcePage [8 0 R 9 0 R] /NumResPages 2 >>", 2, 1},
      {"list with count 0", "<< /ResourcePage [8 0 R 9 0 R] /NumResPages 0 >>", 0, 1},
      {"list shorter than its count", "<< /ResourcePage [8 0 R 9 0 R] /NumResPages 40 >>", 2, 1},
      {"count larger than a one-item list", "<< /ResourcePage [8 0 R] /NumResPages 2 >>", 1, 1},
      {"single form given a count", "<< /ResourcePage 8 0 R /NumResPages 1 >>", 0, 1},
      {"wrong kind", "<< /ResourcePage 42 /NumResPages 1 >>", 0, 0},
      {"count of the wrong kind", "<< /ResourcePage [8 0 R] /NumResPages /Two >>", 0, 1},
      {"dangling reference", "<< /ResourcePage [8 0 R 77 0 R] /NumResPages 2 >>", 0, 1},
      {"item not a dictionary", "<< /ResourcePage [8 0 R 11 0 R 5] /NumResPages 3 >>", 0, 1},
      {"dangling single form", "<< /ResourcePage 77 0 R >>", 0, 0},
      {"none", "<< >>", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZPDoc* doc = zpDocOpen(file("in.pdf", mainPdf(c.pallex)).c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    // Both start at -1 so that the call has to write them; a malformed list must report no error,
    // just no pages.
    int32_t count = -1;
    int error = -1;
    ZPPage** pages = zpDocGetResourcePages(doc, &count, &error);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(pages != nullptr, c.count > 0);
    EXPECT_EQ(zpDocHasResourcePages(doc), c.has);
    // Loading resource pages must not make the document longer.
    EXPECT_EQ(doc->pageCount, 2);
    // Object 8 is in the file in every case and belongs to each list that loads, so it counts as a
    // resource page exactly when pages were loaded.
    ZPDict* hidden = zpDocGetObj(doc, zpRefPack(8, 0))->payload.dict;
    EXPECT_EQ(zpDocIsResourcePageDict(doc, hidden), c.count > 0);
    EXPECT_EQ(zpDocIsResourcePageDict(doc, zpDocGetPageDict(doc, 0)), 0);
    // Loaded once: the same records again.
    EXPECT_EQ(zpDocGetResourcePages(doc, nullptr, nullptr), pages);
    // The next case writes in.pdf again, so this document is closed first.
    zpDocClose(doc);
  }
}

TEST_F(ResourcePages, AddingAThreePageFileListsThreeHiddenPages) {
  std::string fonts = file("fonts.pdf", fontsPdf());
  std::string out = dir.file("added.pdf");
  {
    // The document starts with one resource page so that the test can tell replacing from
    // appending: 3 pages must follow, not 4.
    ZPDoc* doc = zpDocOpen(file("main.pdf", mainPdf("<< /ResourcePage 8 0 R >>")).c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(zpDocAddResourcePages(doc, fonts.c_str()), 0) << dvkErrorGetMessage();
    int32_t count = 0;
    ZPPage** pages = zpDocGetResourcePages(doc, &count, nullptr);
    ASSERT_EQ(count, 3);
    ZPDict* priv = zpDocGetPrivateDict(doc);
    ZPObj* number = zpDictProbe(priv, "NumResPages");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(zpObjGetInt64(number), 3);
    ZPObj* list = zpDictProbe(priv, "ResourcePage");
    ASSERT_TRUE(list && list->kind == ZPOBJ_ARRAY);
    ASSERT_EQ(list->payload.array->count, 3);
    // The list must hold references, not copies of the pages, in the same order as the loaded
    // records, since each reference is compared with the id of the page at the same index.
    for (int32_t i = 0; i < 3; i++) {
      ASSERT_EQ(list->payload.array->items[i].kind, ZPOBJ_REF);
      EXPECT_EQ(list->payload.array->items[i].payload.ref, pages[i]->dict->id);
    }
    // The added pages stay out of the page tree; qpdf confirms this below by counting 2 pages in
    // the saved file.
    EXPECT_EQ(doc->pageCount, 2);
    EXPECT_TRUE(zpDocIsModified(doc));
    ASSERT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
    zpDocClose(doc);
  }
  expectValid(out);
  EXPECT_EQ(pagesOf(out), 2);
  std::string bytes = readFile(out);
  // A search of the raw bytes finds a font name just when its dictionary is written uncompressed.
  // Finding these three also gives weight to the search for the old font coming up empty.
  for (const char* font : {"Times-BoldItalic", "Symbol", "ZapfDingbats"}) EXPECT_NE(bytes.find(font), std::string::npos) << font;
  // The old single resource page went; the widget of the copied page was not carried along.
  EXPECT_EQ(bytes.find("Courier-Oblique"), std::string::npos);
  EXPECT_EQ(bytes.find("/Widget"), std::string::npos);

  // The pages come back when the file is read again, and survive a save that leaves out what the
  // document does not use.
  ZPDoc* again = zpDocOpen(out.c_str());
  ASSERT_NE(again, nullptr);
  int32_t count = 0;
  EXPECT_NE(zpDocGetResourcePages(again, &count, nullptr), nullptr);
  EXPECT_EQ(count, 3);
  // The setter returns the former value, which is put back after the save because the setting
  // outlives this document.
  uint8_t optimise = zpSetOptimise(1);
  std::string resaved = dir.file("resaved.pdf");
  EXPECT_EQ(save(again, resaved), 0);
  zpSetOptimise(optimise);
  zpDocClose(again);
  // These pages hang on the private dictionary alone, so pruning must follow its references too,
  // or the font would be lost.
  EXPECT_NE(readFile(resaved).find("ZapfDingbats"), std::string::npos);
}

TEST_F(ResourcePages, AFailedAddLeavesNoResourcePages) {
  ZPDoc* doc = zpDocOpen(file("main.pdf", mainPdf("<< /ResourcePage 8 0 R >>")).c_str());
  ASSERT_NE(doc, nullptr);
  EXPECT_NE(zpDocAddResourcePages(doc, dir.file("missing.pdf").c_str()), 0);
  // The old page is dropped as well: the document had one resource page before the call and has
  // none after the failure.
  EXPECT_EQ(zpDocHasResourcePages(doc), 0);
  EXPECT_EQ(zpDocGetResourcePages(doc, nullptr, nullptr), nullptr);
  zpDocClose(doc);

  EXPECT_EQ(zpDocAddResourcePages(nullptr, "x.pdf"), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Invalid source document");
}

TEST_F(ResourcePages, RemovalWritesNoneOfTheirObjectsButKeepsSharedOnes) {
  // Page 9 shares Helvetica with the shown pages; Courier-Oblique and the hidden contents are the
  // resource pages' own. A plain save (no pruning) must still leave those out.
  ZPDoc* doc = zpDocOpen(file("main.pdf", mainPdf("<< /ResourcePage [8 0 R 9 0 R] /NumResPages 2 >>")).c_str());
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(zpDocRemoveResourcePages(doc), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocHasResourcePages(doc), 0);
  EXPECT_EQ(zpDocGetResourcePages(doc, nullptr, nullptr), nullptr);
  std::string out = dir.file("removed.pdf");
  uint8_t optimise = zpSetOptimise(0);
  ASSERT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
  zpSetOptimise(optimise);
  zpDocClose(doc);
  expectValid(out);
  EXPECT_EQ(pagesOf(out), 2);
  std::string bytes = readFile(out);
  EXPECT_EQ(bytes.find("Courier-Oblique"), std::string::npos);
  EXPECT_EQ(bytes.find("Hidden"), std::string::npos);
  EXPECT_EQ(bytes.find("ResourcePage"), std::string::npos);
  // "NumResPages" does not contain "ResourcePage", so the key needs a search of its own.
  EXPECT_EQ(bytes.find("NumResPages"), std::string::npos);
  // Hidden page 9 uses Helvetica too, but the shown pages still need it, so removal must not take
  // it away.
  EXPECT_NE(bytes.find("Helvetica"), std::string::npos);
  // pdftotext ends each page with a form feed, so this text checks the number of pages and their
  // order as well as the words.
  EXPECT_EQ(run("pdftotext " + q(out) + " -").out, "Main one\n\n\fMain two\n\n\f");
}

TEST_F(ResourcePages, ExtractionWritesThePagesInOrder) {
  std::string out = dir.file("extracted.pdf");
  // Page 9 is listed before 8, so "Hidden two" must come out first: the order is that of the list,
  // not of the object numbers.
  ZPDoc* doc = zpDocOpen(file("main.pdf", mainPdf("<< /ResourcePage [9 0 R 8 0 R] /NumResPages 2 >>")).c_str());
  ASSERT_NE(doc, nullptr);
  // Set to 1 to show that extraction leaves this global setting as it found it; the value from
  // before the test is put back afterwards.
  int32_t pallex = zpSetAddPallexInfo(1);
  ASSERT_EQ(zpDocExtractResourcePages(doc, out.c_str(), 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpGetAddPallexInfo(), 1);
  zpSetAddPallexInfo(pallex);
  EXPECT_EQ(zpDocExtractResourcePages(doc, nullptr, 0), DVK_ERR_TYPE_CHECK);
  // The message carries the name of zpDocExtractPages, not of the function called here.
  EXPECT_STREQ(dvkErrorGetMessage(), "zpDocExtractPages");
  // Extraction writes a file of its own and leaves the page count of the source alone.
  EXPECT_EQ(doc->pageCount, 2);
  zpDocClose(doc);
  expectValid(out);
  EXPECT_EQ(pagesOf(out), 2);
  EXPECT_EQ(run("pdftotext " + q(out) + " -").out, "Hidden two\n\n\fHidden one\n\n\f");

  // Objects 8 and 9 are in this file too, but nothing lists them, so they are not resource pages.
  ZPDoc* plain = zpDocOpen(file("plain.pdf", mainPdf()).c_str());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(zpDocExtractResourcePages(plain, dir.file("none.pdf").c_str(), 0), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "No resource page in document");
  // The refusal comes before any output is created, so no empty file is left behind.
  EXPECT_FALSE(exists(dir.file("none.pdf")));
  zpDocClose(plain);
}

}  // namespace
