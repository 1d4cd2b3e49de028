// Extracting, inserting and joining pages, on files made at test time with Ghostscript, img2pdf and
// qpdf. Outside programs judge the output: qpdf --check accepts every file, qpdf's own page
// selection gives the same pages as an extract, pdftotext shows each page's text in the expected
// order, and qpdf --json counts the fonts and images written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdocmerge.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"
#include "content/pictures/zpdocjoin.h"

namespace {

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

struct Objects {
  int pages = 0;
  int fonts = 0;
  int images = 0;
};
Objects objectsOf(const std::string& file) {
  ToolRun r = run("qpdf --json --json-key=qpdf " + q(file));
  return {count(r.out, "\"/Type\": \"/Page\""), count(r.out, "\"/Type\": \"/Font\""),
          count(r.out, "\"/Subtype\": \"/Image\"")};
}

void expectValid(const std::string& file, const std::string& password = "") {
  ToolRun r = run("qpdf --check " + (password.empty() ? "" : "--password=" + password + " ") + q(file));
  EXPECT_EQ(r.status, 0) << file << ":\n" << r.out;
}

// Three pages with text; page 1 holds a link to page 2 (Dest) and one to page 3 (GoTo action);
// MediaBox and Rotate are inherited from the Pages node.
std::string linkedPdf(const std::string& catalogExtra = "") {
  auto content = [](const char* text) {
    std::string ops = std::string("BT /F1 14 Tf 20 100 Td (") + text + ") Tj ET";
    return "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
  };
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 200] /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Annots [7 0 R 8 0 R] /Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 10 0 R /Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Resources << /Font << /F1 9 0 R >> >> >>",
      content("Linked one"),
      "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] /Dest [4 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [60 0 110 50] /Border [0 0 0] /A << /S /GoTo /D [5 0 R /Fit] >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      content("Linked two"),
      content("Linked three"),
  });
}

// A one-page PDF showing text.
std::string textPdf(const std::string& text) {
  std::string ops = "BT /F1 14 Tf 20 100 Td (" + text + ") Tj ET";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// Two pages with an interactive form: a radio button under the field Group on page 1, whose
// appearance draws its mark in the form's default font ZaDb; the text field Name with a widget on
// each page; the field Other (field and widget in one) on page 2. With courier, the form's default
// appearance uses a font Cour of its default resources.
std::string formPdf(bool courier = false) {
  auto stream = [](const std::string& dict, const std::string& ops) {
    return "<< " + dict + " /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
  };
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>",
      "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 200] >>",
      std::string("<< /Fields [18 0 R 7 0 R 15 0 R] /DR << /Font << /ZaDb 9 0 R /Helv 10 0 R ") +
          (courier ? "/Cour 8 0 R >> >> /DA (/Cour 0 Tf 0 g)" : ">> >> /DA (/Helv 0 Tf 0 g)") +
          " /Q 1 /NeedAppearances true >>",
      "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /Annots [11 0 R 12 0 R] "
      "/Resources << /Font << /F1 10 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 16 0 R /Annots [14 0 R 15 0 R] "
      "/Resources << /Font << /F1 10 0 R >> >> >>",
      "<< /FT /Btn /Ff 49152 /T (Choice) /V /On /Parent 18 0 R /Kids [11 0 R] >>",
      "<< /FT /Tx /T (Name) /V (x) /Kids [12 0 R 14 0 R] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /P 4 0 R /Rect [20 20 40 40] /AS /On "
      "/AP << /N << /On 17 0 R >> >> >>",
      "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /P 4 0 R /Rect [60 20 160 40] >>",
      stream("", "BT /F1 14 Tf 20 100 Td (Form one) Tj ET"),
      "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /P 5 0 R /Rect [60 20 160 40] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Other) /P 5 0 R /Rect [60 60 160 80] >>",
      stream("", "BT /F1 14 Tf 20 100 Td (Form two) Tj ET"),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "BT /ZaDb 12 Tf 4 5 Td (l) Tj ET"),
      "<< /T (Group) /Kids [6 0 R] >>",
  });
}

// A portfolio of two PDF files (one.pdf and two.pdf) with a blank cover page.
std::string portfolioPdf() {
  auto embedded = [](const std::string& bytes) {
    return "<< /Type /EmbeddedFile /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
           "\nendstream";
  };
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> "
      "/Collection << /Type /Collection /View /D >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Names [(one.pdf) 5 0 R (two.pdf) 6 0 R] >>",
      "<< /Type /Filespec /F (one.pdf) /UF (one.pdf) /EF << /F 7 0 R >> >>",
      "<< /Type /Filespec /F (two.pdf) /UF (two.pdf) /EF << /F 8 0 R >> >>",
      embedded(textPdf("Member one")),
      embedded(textPdf("Member two")),
  });
}

class MergeFiles : public ::testing::Test {
 protected:
  TempDir dir;
  std::string a, b, c, enc;

  void SetUp() override {
    for (const char* tool : {"gs", "qpdf", "img2pdf", "pdftotext", "pdfinfo"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    a = gsFile("a.pdf", "Alpha", 5, false);
    b = gsFile("b.pdf", "Beta", 4, true);
    std::string png = dir.file("pic.png");
    ASSERT_EQ(redRectanglePng(png).status, 0);
    c = dir.file("c.pdf");
    ASSERT_EQ(run("img2pdf -o " + q(c) + " " + q(png) + " " + q(png)).status, 0);
    enc = dir.file("enc.pdf");
    ASSERT_EQ(run("qpdf --encrypt secret owner 256 -- " + q(a) + " " + q(enc)).status, 0);
  }

  // count pages of "<word> page N" in Helvetica; with an image, the same 64x64 picture on every
  // page (Ghostscript writes it once).
  std::string gsFile(const std::string& name, const std::string& word, int pages, bool image) {
    std::string path = dir.file(name);
    std::string ps = "/s 4096 string def 0 1 4095 { s exch dup 255 and put } for "
                     "<< /PageSize [400 300] >> setpagedevice /Helvetica findfont 20 scalefont setfont 1 1 " +
                     std::to_string(pages) + " { 40 200 moveto (" + word + " page ) show 3 string cvs show " +
                     (image ? "gsave 50 50 translate 100 100 scale 64 64 8 [64 0 0 64 0 0] { s } image grestore " : "") +
                     "showpage } for";
    EXPECT_EQ(ghostscriptPdf(path, ps).status, 0);
    return path;
  }

  static std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> lists) {
    std::vector<std::string> all;
    for (const auto& l : lists) all.insert(all.end(), l.begin(), l.end());
    return all;
  }
};

}  // namespace

TEST_F(MergeFiles, ExtractGivesThePagesQpdfSelects) {
  for (const char* range : {"2-4", "1-3,5", "5,1", "3", "2,2", "4-#"}) {
    SCOPED_TRACE(range);
    std::string mine = dir.file("mine.pdf");
    std::string theirs = dir.file("theirs.pdf");
    std::string theirRange = range;
    if (theirRange == "4-#") theirRange = "4-z";
    ASSERT_EQ(run("qpdf " + q(a) + " --pages " + q(a) + " " + theirRange + " -- " + q(theirs)).status, 0);
    ToolRun r = tvtool("extract " + q(a) + " " + q(mine) + " " + range);
    ASSERT_EQ(r.status, 0) << r.out;
    expectValid(mine);
    std::vector<std::string> expected = pdfPageTexts(theirs);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(pdfPageTexts(mine), expected);
    // Only the selected pages are in the file, each with the one font they share.
    Objects o = objectsOf(mine);
    EXPECT_EQ(o.pages, static_cast<int>(expected.size()));
    EXPECT_EQ(o.fonts, 1);
  }
  // From other producers, and from a file with object streams.
  std::string objstm = dir.file("objstm.pdf");
  ASSERT_EQ(run("qpdf --object-streams=generate " + q(b) + " " + q(objstm)).status, 0);
  for (const std::string& in : {c, objstm}) {
    std::string mine = dir.file("mine2.pdf");
    ToolRun r = tvtool("extract " + q(in) + " " + q(mine) + " 2");
    ASSERT_EQ(r.status, 0) << r.out;
    expectValid(mine);
    EXPECT_EQ(objectsOf(mine).pages, 1);
    EXPECT_EQ(objectsOf(mine).images, 1);
  }
  EXPECT_EQ(pdfPageTexts(dir.file("mine2.pdf")), std::vector<std::string>{"Beta page 2"});
}

TEST_F(MergeFiles, ExtractKeepsInheritedAttributesAndLinksIntoTheRange) {
  std::string linked = dir.file("linked.pdf");
  writeFile(linked, linkedPdf());
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("extract " + q(linked) + " " + q(out) + " 2,1");
  ASSERT_EQ(r.status, 0) << r.out;
  expectValid(out);
  EXPECT_EQ(pdfPageTexts(out), (std::vector<std::string>{"Linked two", "Linked one"}));
  ToolRun info = run("pdfinfo -f 1 -l 2 " + q(out));
  EXPECT_EQ(count(info.out, "rot:   90"), 2) << info.out;
  EXPECT_EQ(count(info.out, "size:  300 x 200 pts"), 2) << info.out;
  // The third page, reached only through a link, is not in the file.
  EXPECT_EQ(objectsOf(out).pages, 2);

  ScopedGlobal global;
  ScopedZpd zpd;
  ensureStopOperators();
  ZPDoc* doc = zpDocOpen(out.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPDict* page = zpDocGetPageDict(doc, 1);  // "Linked one"
  ASSERT_NE(page, nullptr);
  ZPObj* annots = zpDictGet(page, "Annots", ZPOBJ_ARRAY);
  ASSERT_NE(annots, nullptr);
  ASSERT_EQ(annots->payload.array->count, 2);
  ZPDict* toTwo = zpDocGetDict(doc, zpArrayGet(annots->payload.array, 0));
  ZPDict* toThree = zpDocGetDict(doc, zpArrayGet(annots->payload.array, 1));
  ASSERT_NE(toTwo, nullptr);
  ASSERT_NE(toThree, nullptr);
  ZPObj* dest = zpDictGet(toTwo, "Dest", ZPOBJ_ARRAY);
  ASSERT_NE(dest, nullptr);
  ASSERT_GE(dest->payload.array->count, 1);
  ZPObj* first = &dest->payload.array->items[0];
  ASSERT_EQ(first->kind, ZPOBJ_REF);
  EXPECT_EQ(first->payload.ref, zpDocGetPageRef(doc, 0));
  // The link to the page left out keeps its action, with a null page.
  ZPDict* action = zpDocGetDict(doc, zpDictProbe(toThree, "A"));
  ZPObj* lost = action ? zpDictProbe(action, "D") : nullptr;
  ASSERT_NE(lost, nullptr);
  ASSERT_EQ(lost->kind, ZPOBJ_ARRAY);
  EXPECT_EQ(lost->payload.array->items[0].kind, ZPOBJ_NULL);
  zpDocClose(doc);

  // A source with a PDF/A output intent is extracted too; of the catalog only the pages and the
  // output intents (which readers draw device colours through) follow.
  writeFile(linked, linkedPdf("/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 >>] /PageMode /UseOutlines"));
  r = tvtool("extract " + q(linked) + " " + q(out) + " 3");
  ASSERT_EQ(r.status, 0) << r.out;
  expectValid(out);
  EXPECT_EQ(pdfPageTexts(out), std::vector<std::string>{"Linked three"});
  ToolRun catalog = run("qpdf --show-object=trailer " + q(out));
  std::string root = catalog.out.substr(catalog.out.find("/Root ") + 6);
  root = root.substr(0, root.find(" R") + 2);
  catalog = run("qpdf --show-object=" + q(root.substr(0, root.find(' '))) + " " + q(out));
  EXPECT_EQ(catalog.out.find("/PageMode"), std::string::npos) << catalog.out;
  EXPECT_NE(catalog.out.find("/OutputIntents"), std::string::npos) << catalog.out;
}

TEST_F(MergeFiles, ExtractFromAnEncryptedFileIsEncryptedTheSameWay) {
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("extract " + q(enc) + " " + q(out) + " 2-3 --password secret");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --requires-password " + q(out)).status, 0);
  expectValid(out, "secret");
  ToolRun shown = run("qpdf --password=secret --show-encryption " + q(out));
  EXPECT_NE(shown.out.find("AESv3"), std::string::npos) << shown.out;
  EXPECT_EQ(pdfPageTexts(out, "secret"), (std::vector<std::string>{"Alpha page 2", "Alpha page 3"}));

  // Pages joined from an encrypted file are written in clear, like the rest of the result.
  std::string joined = dir.file("joined.pdf");
  r = tvtool("join -o " + q(joined) + " " + q(b) + " " + q(enc) + " --password secret");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(run("qpdf --requires-password " + q(joined)).status, 0);
  expectValid(joined);
  EXPECT_EQ(pdfPageTexts(joined), concat({pdfPageTexts(b), pdfPageTexts(a)}));
}

TEST_F(MergeFiles, JoinGivesEveryPageInOrder) {
  std::string out = dir.file("joined.pdf");
  ToolRun r = tvtool("join -o " + q(out) + " " + q(a) + " " + q(b) + " " + q(c));
  ASSERT_EQ(r.status, 0) << r.out;
  expectValid(out);
  EXPECT_NE(r.out.find("pages: 11"), std::string::npos) << r.out;
  EXPECT_EQ(pdfPageTexts(out), concat({pdfPageTexts(a), pdfPageTexts(b), pdfPageTexts(c)}));
  // Objects shared by the pages of one input are written once: a's font, b's font and image,
  // c's two images.
  Objects o = objectsOf(out);
  EXPECT_EQ(o.pages, 11);
  EXPECT_EQ(o.fonts, 2);
  EXPECT_EQ(o.images, 3);
}

TEST_F(MergeFiles, SharedFontsAndImagesAreWrittenOncePerOutput) {
  // A file joined twice is copied once.
  std::string out = dir.file("abb.pdf");
  ToolRun r = tvtool("join -o " + q(out) + " " + q(a) + " " + q(b) + " " + q(b));
  ASSERT_EQ(r.status, 0) << r.out;
  expectValid(out);
  EXPECT_EQ(pdfPageTexts(out), concat({pdfPageTexts(a), pdfPageTexts(b), pdfPageTexts(b)}));
  Objects o = objectsOf(out);
  EXPECT_EQ(o.pages, 13);
  EXPECT_EQ(o.fonts, 2);
  EXPECT_EQ(o.images, 1);

  // Files written by the engine name their fonts (DVUID): the same font of three such files is one
  // font in the joined file.
  std::string saved = dir.file("saved.pdf");
  ASSERT_EQ(tvtool("save " + q(b) + " " + q(saved)).status, 0);
  std::string copy = dir.file("saved-copy.pdf");
  writeFile(copy, readFile(saved));
  out = dir.file("three.pdf");
  r = tvtool("join -o " + q(out) + " " + q(saved) + " " + q(copy) + " " + q(saved));
  ASSERT_EQ(r.status, 0) << r.out;
  expectValid(out);
  EXPECT_EQ(pdfPageTexts(out), concat({pdfPageTexts(b), pdfPageTexts(b), pdfPageTexts(b)}));
  o = objectsOf(out);
  EXPECT_EQ(o.pages, 12);
  EXPECT_EQ(o.fonts, 1);
}

TEST_F(MergeFiles, JoinAddsThePagesOfEveryFileOfAPortfolio) {
  std::string portfolio = dir.file("portfolio.pdf");
  writeFile(portfolio, portfolioPdf());
  ASSERT_EQ(run("qpdf --check " + q(portfolio)).status, 0);
  std::string out = dir.file("joined.pdf");
  ToolRun r = tvtool("join -o " + q(out) + " " + q(a) + " " + q(portfolio));
  ASSERT_EQ(r.status, 0) << r.out;
  expectValid(out);
  EXPECT_EQ(pdfPageTexts(out), concat({pdfPageTexts(a), {"Member one", "Member two"}}));
  // A portfolio first: its files make the result (the cover page is not one of them).
  r = tvtool("join -o " + q(out) + " " + q(portfolio) + " " + q(c));
  ASSERT_EQ(r.status, 0) << r.out;
  expectValid(out);
  EXPECT_EQ(pdfPageTexts(out), concat({{"Member one", "Member two"}, pdfPageTexts(c)}));
  EXPECT_EQ(objectsOf(out).pages, 4);
}

TEST_F(MergeFiles, JoinOfManyPagesGoesThroughAccumulationSaves) {
  // More than 100 pages added: the result is saved to a temporary file and reopened on the way.
  std::vector<std::string> files;
  std::vector<std::string> expected;
  for (const char* word : {"One", "Two", "Three", "Four"}) {
    files.push_back(gsFile(std::string(word) + ".pdf", word, 60, false));
    std::vector<std::string> texts = pdfPageTexts(files.back());
    expected.insert(expected.end(), texts.begin(), texts.end());
  }
  std::string out = dir.file("many.pdf");
  std::string args = "join -o " + q(out);
  for (const std::string& f : files) args += " " + q(f);
  ToolRun r = tvtool(args);
  ASSERT_EQ(r.status, 0) << r.out;
  expectValid(out);
  EXPECT_EQ(pdfPageTexts(out), expected);
  EXPECT_EQ(objectsOf(out).pages, 240);
}

TEST_F(MergeFiles, InsertPutsTheOtherPagesBeforePageAt) {
  std::string two = gsFile("two.pdf", "Old", 2, false);
  std::string three = gsFile("three.pdf", "New", 3, false);
  struct Case {
    std::string at;
    std::string range;
    std::vector<std::string> expected;
  } cases[] = {
      {"2", "", {"Old page 1", "New page 1", "New page 2", "New page 3", "Old page 2"}},
      {"1", "", {"New page 1", "New page 2", "New page 3", "Old page 1", "Old page 2"}},
      {"3", "", {"Old page 1", "Old page 2", "New page 1", "New page 2", "New page 3"}},
      {"2", "3,1-2", {"Old page 1", "New page 3", "New page 1", "New page 2", "Old page 2"}},
      {"1", "2", {"New page 2", "Old page 1", "Old page 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at + " " + c.range);
    std::string out = dir.file("inserted.pdf");
    ToolRun r = tvtool("insert " + q(two) + " " + q(out) + " " + c.at + " " + q(three) + " " + c.range);
    ASSERT_EQ(r.status, 0) << r.out;
    expectValid(out);
    EXPECT_EQ(pdfPageTexts(out), c.expected);
    EXPECT_EQ(objectsOf(out).pages, static_cast<int>(c.expected.size()));
  }
}

TEST_F(MergeFiles, FailuresLeaveNoOutputAndInputsUnchanged) {
  std::string garbage = dir.file("garbage.pdf");
  writeFile(garbage, "%PDF-1.4\nthis is no PDF at all\n");
  std::string text = dir.file("text.pdf");
  writeFile(text, "plain text, not a PDF\n");
  std::string truncated = dir.file("truncated.pdf");
  writeFile(truncated, readFile(b).substr(0, 300));
  std::string before = readFile(a) + readFile(b) + readFile(enc);
  std::string out = dir.file("out.pdf");
  struct Case {
    std::string args;
    int code;  // the engine's error code, 0 for any
  } cases[] = {
      {"extract " + q(a) + " " + q(out) + " 6", 19},
      {"extract " + q(a) + " " + q(out) + " 2-9", 19},
      {"extract " + q(enc) + " " + q(out) + " 1", 29},
      {"extract " + q(enc) + " " + q(out) + " 1 --password wrong", 29},
      {"extract " + q(text) + " " + q(out) + " 1", 14},
      {"extract " + q(garbage) + " " + q(out) + " 1", 0},
      {"extract " + q(truncated) + " " + q(out) + " 1", 0},
      {"extract " + q(dir.file("missing.pdf")) + " " + q(out) + " 1", 0},
      {"insert " + q(a) + " " + q(out) + " 7 " + q(b), 19},
      {"insert " + q(a) + " " + q(out) + " 1 " + q(b) + " 5", 19},
      {"insert " + q(a) + " " + q(out) + " 1 " + q(enc), 29},
      {"insert " + q(a) + " " + q(out) + " 1 " + q(garbage), 0},
      {"join -o " + q(out) + " " + q(a) + " " + q(enc), 29},
      // A file that is neither a PDF nor a picture.
      {"join -o " + q(out) + " " + q(a) + " " + q(text), 14},
      {"join -o " + q(out) + " " + q(garbage) + " " + q(a), 0},
      {"join -o " + q(out) + " " + q(a) + " " + q(truncated), 0},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    std::string prefix = c.code ? "error " + std::to_string(c.code) + ":" : "error ";
    EXPECT_EQ(r.out.rfind(prefix, 0), 0u) << c.args << "\n" << r.out;
    EXPECT_FALSE(exists(out)) << c.args;
    ::unlink(out.c_str());
  }
  EXPECT_EQ(readFile(a) + readFile(b) + readFile(enc), before);

  for (const char* args : {"extract", "extract a b", "extract a b 0", "extract a b x-y", "insert a b 0 c",
                           "insert a b 1", "insert a b x c", "join", "join out", "join out a --bad"}) {
    ToolRun r = tvtool(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.out.find("usage: tvtool"), std::string::npos) << args;
  }
}

TEST_F(MergeFiles, CancelledInsertionLeavesThePageMapAsItWas) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ensureStopOperators();
  ZPDoc* doc = zpDocOpen(a.c_str());
  ASSERT_NE(doc, nullptr);
  std::vector<int32_t> refs(doc->pageRefs, doc->pageRefs + doc->pageCount);
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  static int messages;
  messages = 0;
  dvkProgressSetCallbacks(
      progress, [](void*, int, const char* text) { messages += *text ? 1 : 0; }, nullptr,
      [](void*) { return messages >= 3 ? 1 : 0; }, nullptr, nullptr);
  zpSetTLocalProgress(progress);
  int32_t firstNew = 0;
  EXPECT_EQ(zpDocInsertPages(doc, b.c_str(), 1, 1, &firstNew, -1, -1, 0), DVK_ERR_CANCEL);
  zpSetTLocalProgress(nullptr);
  EXPECT_EQ(doc->pageCount, 5);
  EXPECT_EQ(std::vector<int32_t>(doc->pageRefs, doc->pageRefs + doc->pageCount), refs);
  EXPECT_EQ(doc->pageTreeChanged, 0);

  // Without the cancel the same insertion goes through: pages 1, b's four, then a's 2-5.
  EXPECT_EQ(zpDocInsertPages(doc, b.c_str(), 1, 1, &firstNew, -1, -1, 0), 0);
  EXPECT_EQ(firstNew, 1);
  EXPECT_EQ(doc->pageCount, 9);
  EXPECT_EQ(doc->pageRefs[0], refs[0]);
  EXPECT_EQ(doc->pageRefs[5], refs[1]);
  // After page 0 (before = 0) is the same place.
  EXPECT_EQ(zpDocInsertPages(doc, c.c_str(), 0, 0, &firstNew, 1, 1, 0), 0);
  EXPECT_EQ(firstNew, 1);
  EXPECT_EQ(doc->pageCount, 10);
  std::string out = dir.file("api.pdf");
  zpSetSavePDF14(1);
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  dvkProgressFree(progress);
  expectValid(out);
  std::vector<std::string> texts = pdfPageTexts(out);
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[0], "Alpha page 1");
  EXPECT_EQ(texts[2], "Beta page 1");
  EXPECT_EQ(texts[6], "Alpha page 2");

  // Out of memory, with the allocation's tag.
  doc = zpDocOpen(a.c_str());
  ASSERT_NE(doc, nullptr);
  dvkErrorClear();
  dvkMallocFailAfter(1);
  EXPECT_EQ(zpDocImportPagesForExtraction(doc), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(0);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("zpDocImportPagesForExtraction"), std::string::npos)
      << dvkErrorGetMessage();
  EXPECT_EQ(doc->file.importPageRefs, nullptr);
  ASSERT_EQ(zpDocImportPagesForExtraction(doc), 0);
  EXPECT_EQ(doc->file.importPageCount, 5);
  EXPECT_EQ(static_cast<uint32_t>(doc->file.importPageRefs[4]), zpDocGetPageRef(doc, 4));
  zpDocFreeImportedPages(doc);
  zpDocClose(doc);

  // Argument errors.
  EXPECT_EQ(zpDocExtractPages(nullptr, out.c_str(), 0, 1, 0, 0, nullptr), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(zpDocInsertPages(nullptr, b.c_str(), 0, 0, nullptr, -1, -1, 0), 0);
  EXPECT_EQ(zpDocJoinFiles(nullptr, 0, nullptr, nullptr, 0), nullptr);
}

TEST_F(MergeFiles, EditedPagesAreCopiedFromTheirDisplayLists) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ensureStopOperators();
  ZPDoc* doc = zpDocOpen(a.c_str());
  ASSERT_NE(doc, nullptr);
  ZPDoc* target = zpDocCreate();
  ASSERT_NE(target, nullptr);
  // Page 2 interpreted and edited: its display list is no longer what its Contents say.
  ZPPage* page = zpDocGetPage(doc, 1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageLoadContents(page), 0) << dvkErrorGetMessage();
  zpPageSetEdited(page);
  std::string out = dir.file("edited.pdf");
  // The edited page is written from its display list on the way out.
  ASSERT_EQ(zpDocExtractPages(doc, out.c_str(), 0, 2, 0, 0, nullptr), 0) << dvkErrorGetMessage();
  expectValid(out);
  EXPECT_EQ(pdfPageTexts(out).size(), 2u);
  EXPECT_EQ(zpDocCopyPagesTo(doc, target, 1, 1, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(target->pageCount, 1);
  // Pages without such edits go as they are: an unedited page, and a new blank page, whose empty
  // display list is all there is to it.
  ASSERT_EQ(zpDocInsertBlankPage(doc, 4, 0, -1, 200.0f, 100.0f), 0);
  EXPECT_EQ(zpDocCopyPagesTo(doc, target, 0, 1, 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpDocExtractPages(doc, out.c_str(), 4, 2, 0, 0, nullptr), 0) << dvkErrorGetMessage();
  expectValid(out);
  EXPECT_EQ(pdfPageTexts(out), (std::vector<std::string>{"Alpha page 5", ""}));
  zpPageClearEdited(page);
  zpPageRelease(page);
  zpDocClose(target);
  zpDocClose(doc);
}

TEST_F(MergeFiles, CopiedPagesBringTheirFieldsAndTheFormsDefaults) {
  std::string form = dir.file("form.pdf");
  writeFile(form, formPdf());
  std::string courier = dir.file("courier.pdf");
  writeFile(courier, formPdf(true));
  const std::string drOwn = "dr: Helv=Helvetica ZaDb=ZapfDingbats\n";
  const std::string defaults = "da: /Helv 0 Tf 0 g\nq: 1\nneedappearances: True\nunlisted: 0\noffpage: 0\n";
  auto formOf = [&](const std::string& file) {
    return pythonOnQpdfJson(dir, "form", testFile("document/qpdf_form.py"), file, "--json-key=qpdf --json-key=pages");
  };
  ASSERT_EQ(formOf(form), "fields: Group(1) Name(2) Other(1)\n" + drOwn + defaults);
  // pdftotext shows the value of Name with each of its widgets, as long as the form lists it.
  const std::vector<std::string> one{"Form one\n\nx"}, two{"Form two\n\nx"};
  ASSERT_EQ(pdfPageTexts(form), concat({one, two}));
  // The fields of the copied widgets, in page order; a field keeps only its widgets that were
  // copied, a field with none is left out. A file joined with itself has every field twice, as
  // fields of their own. Joined to a form of other defaults, the fields keep the default
  // appearance they had, and their default resources are added to the form's.
  struct Case {
    std::string args;
    std::string fields;
    std::vector<std::string> text;
    std::string dr = "dr: Helv=Helvetica ZaDb=ZapfDingbats\n";
  } cases[] = {
      {"extract " + q(form) + " OUT 1", "Group(1) Name(1)", one},
      {"extract " + q(form) + " OUT 2", "Name(1) Other(1)", two},
      {"extract " + q(form) + " OUT 2,1", "Name(2) Other(1) Group(1)", concat({two, one})},
      {"join -o OUT " + q(form) + " " + q(form), "Group(1) Name(2) Other(1) Group(1) Name(2) Other(1)",
       concat({one, two, one, two})},
      {"join -o OUT " + q(a) + " " + q(form), "Group(1) Name(2) Other(1)", concat({pdfPageTexts(a), one, two})},
      {"join -o OUT " + q(form) + " " + q(courier),
       "Group(1) Name(2) Other(1) Group(1)[/Cour 0 Tf 0 g] Name(2)[/Cour 0 Tf 0 g] Other(1)[/Cour 0 Tf 0 g]",
       concat({one, two, one, two}), "dr: Cour=Courier Helv=Helvetica ZaDb=ZapfDingbats\n"},
      {"insert " + q(a) + " OUT 2 " + q(form) + " 2", "Name(1) Other(1)", concat({{"Alpha page 1"}, two,
                                                                                   {"Alpha page 2", "Alpha page 3",
                                                                                    "Alpha page 4", "Alpha page 5"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out = dir.file("out.pdf");
    std::string args = c.args;
    args.replace(args.find("OUT"), 3, q(out));
    ToolRun r = tvtool(args);
    ASSERT_EQ(r.status, 0) << r.out;
    expectValid(out);
    EXPECT_EQ(pdfPageTexts(out), c.text);
    EXPECT_EQ(formOf(out), "fields: " + c.fields + "\n" + c.dr + defaults);
  }
}

TEST_F(MergeFiles, DamagedFieldTreesAreCarriedWithoutLoops) {
  // Fields that are each other's parent, a field among its own kids, and a widget whose Parent is
  // the page-tree node.
  std::string damaged = dir.file("damaged.pdf");
  writeFile(damaged, makePdf({
                         "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
                         "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
                         "<< /Type /Page /Parent 2 0 R /Annots [6 0 R 7 0 R] >>",
                         "<< /T (A) /FT /Tx /Parent 5 0 R /Kids [6 0 R 4 0 R] >>",
                         "<< /T (B) /Parent 4 0 R /Kids [4 0 R] >>",
                         "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [10 10 50 30] >>",
                         "<< /Type /Annot /Subtype /Widget /Parent 2 0 R /P 3 0 R /Rect [10 40 50 60] >>",
                         "<< /Type /Page /Parent 2 0 R >>",
                     }));
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("extract " + q(damaged) + " " + q(out) + " 1");
  ASSERT_EQ(r.status, 0) << r.out;
  expectValid(out);
  EXPECT_EQ(pythonOnQpdfJson(dir, "form", testFile("document/qpdf_form.py"), out, "--json-key=qpdf --json-key=pages"),
            "fields: B(1)\ndr: \nda: /Helv 0 Tf 0 g\nq: -\nneedappearances: -\nunlisted: 1\noffpage: 0\n");
  EXPECT_EQ(qpdfPages(out), 1);
}
