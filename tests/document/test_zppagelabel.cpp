// Page labels: label texts of every style, writing and deleting ranges, and files written by
// Ghostscript (pdfmark), by hand and by our own writer read as qpdf --json reports them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "doc_testutil.h"
#include "content/zpvisual.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppagelabel.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

// Null becomes a visible marker, so that a missing text and an empty one compare as different. The
// converted buffer belongs to the caller and is freed here.
std::string utf8(const ichar* text) {
  if (!text) return "<null>";
  char* s = istrtoUTF8Alloc(text);
  std::string out = s ? s : "<null>";
  free(s);
  return out;
}

// For functions that hand over an allocated text: it is freed once copied, so the pointer must not
// be used afterwards. Null is fine, as free ignores it.
std::string take(ichar* text) {
  std::string out = utf8(text);
  free(text);
  return out;
}

// Widens byte by byte without decoding UTF-8, so it suits ASCII only. The cast through unsigned
// char keeps bytes above 127 from being sign-extended.
std::u16string u(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; p++) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

// Runs label functions on a document built in memory, with the label tree placed straight into its
// catalog.
class PageLabel : public MemDocTest {
 protected:
  ZPDict* label(const std::string& text) { return m.define("label", text)->payload.dict; }
  // Labels of pages 0..n-1 of the memory document.
  std::vector<std::string> labels(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back(take(zpDocGetPageLabelStr(m.doc, i)));
    return out;
  }
  // A failed ASSERT in here leaves only this helper; the calling test still continues.
  void setLabels(const std::string& tree) {
    ZPObj v = m.value(tree, ZPOBJ_DICT);
    ASSERT_EQ(zpDictPut(m.doc->catalog, zpNameIntern("PageLabels"), &v), 0);
  }
};

// Letters repeat instead of counting in base 26: the letter is (n - 1) % 26 and the length (n - 1)
// / 26 + 1. For 28 that gives B twice. 2574 gives Z 99 times, the longest text; 100000 would need
// 3847 letters and is cut to 99 of D. Zero and negative numbers give an empty text, not null.
TEST(AlphaIndex, Letters) {
  ScopedGlobal global;
  struct {
    int32_t n;
    std::string text;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "BB"}, {52, "ZZ"}, {53, "AAA"}, {0, ""}, {-5, ""},
               {2574, std::string(99, 'Z')}, {100000, std::string(99, 'D')}};
  for (const auto& c : cases) {
    char* text = alphaIndexStr(c.n);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), c.text) << c.n;
    free(text);
  }
}

// The number shown is St, or 1 without it, plus the distance of the page from the start of its
// range. With St 1990, a range from page 10 and page 14 it is 1994, hence MCMXCIV. A dictionary
// without S shows its prefix alone.
TEST_F(PageLabel, TextOfEveryStyle) {
  struct {
    const char* dict;
    int32_t first, page;
    const char* text;
  } cases[] = {
      {"<< /S /R >>", 0, 3, "IV"},
      {"<< /S /r >>", 0, 3, "iv"},
      {"<< /S /R /St 1990 >>", 10, 14, "MCMXCIV"},
      {"<< /S /a /St 28 >>", 0, 0, "bb"},
      {"<< /S /A /St 27 >>", 2, 3, "BB"},
      {"<< /S /D /P (A-) /St 5 >>", 4, 4, "A-5"},
      {"<< /S /D /P (A-) /St 5 >>", 4, 5, "A-6"},
      {"<< /P (Cover) >>", 0, 7, "Cover"},
      {"<< >>", 0, 2, ""},
      {"<< /S /D >>", 3, 3, "1"},
      {"<< /S /D /St 0 >>", 0, 0, "0"},
      {"<< /S /D /P <feff00c400df> >>", 0, 1, "\xc3\x84\xc3\x9f" "2"},
      {"<< /S /Q >>", 0, 8, "9"},   // unknown styles are decimal
      {"<< /S 12 /P 5 /St (x) >>", 0, 1, ""},  // keys of the wrong kind are left out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    EXPECT_EQ(take(zpPageLabelGetStr(label(c.dict), c.first, c.page)), c.text);
    EXPECT_EQ(dvkErrorGetCode(), 0);
  }
  EXPECT_EQ(take(zpPageLabelGetStr(nullptr, 0, 4)), "");
  // A prefix longer than a label holds is cut at 99 characters.
  std::string longPrefix(150, 'x');
  std::string text = take(zpPageLabelGetStr(label("<< /S /D /P (" + longPrefix + ") >>"), 0, 0));
  // The prefix alone fills the 99 characters, so the page number is lost as well.
  EXPECT_EQ(text, std::string(99, 'x'));
}

// The number is added unless the label begins with digits of that same value. So 12a stays as it
// is for 12, while A-5 gets its number because it does not begin with a digit. The eleven nines
// check that a value too large for 32 bits is not mistaken for the page number.
TEST_F(PageLabel, AddPageNumber) {
  struct {
    const char* label;
    int32_t n;
    const char* text;
  } cases[] = {{"iv", 4, "iv (4)"}, {"4", 4, "4"}, {"12", 12, "12"}, {"12a", 12, "12a"},
               {"", 1, " (1)"},     {"A-5", 5, "A-5 (5)"}, {"99999999999", 3, "99999999999 (3)"}};
  for (const auto& c : cases) {
    std::u16string label = u(c.label);
    EXPECT_EQ(take(zpPageLabelAddPageNumber(label.c_str(), c.n)), c.text) << c.label;
  }
  EXPECT_EQ(zpPageLabelAddPageNumber(nullptr, 1), nullptr);
}

TEST_F(PageLabel, SetGetAndDeleteRanges) {
  std::u16string prefix = u("App-");
  // A label at page 3 of a document without labels also makes an empty range at page 0.
  ASSERT_EQ(zpDocSetPageLabel(m.doc, 3, 5, prefix.c_str(), "D"), 0);
  // Preset to values that no range has, so that the checks below show the outputs were written.
  int32_t first = -1, number = -1;
  ichar* p = nullptr;
  const char* style = nullptr;
  // The second argument counts ranges, not pages; the result is 1 while such a range exists and 0
  // past the last.
  ASSERT_EQ(zpDocGetPageLabelEntry(m.doc, 0, &first, &number, &p, &style), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(style, nullptr);
  ASSERT_EQ(zpDocGetPageLabelEntry(m.doc, 1, &first, &number, &p, &style), 1);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(number, 5);
  // The prefix is a copy that the caller must free; the style is only borrowed.
  EXPECT_EQ(take(p), "App-");
  EXPECT_STREQ(style, "D");
  EXPECT_EQ(zpDocGetPageLabelEntry(m.doc, 2, &first, &number, &p, &style), 0);
  EXPECT_EQ(labels(6), (std::vector<std::string>{"", "", "", "App-5", "App-6", "App-7"}));

  // Changing a range in place; a first number below 1 stores 1; no prefix removes P.
  ASSERT_EQ(zpDocSetPageLabel(m.doc, 3, -3, nullptr, "r"), 0);
  ASSERT_EQ(zpDocGetPageLabelEntry(m.doc, 1, &first, &number, &p, &style), 1);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(labels(5), (std::vector<std::string>{"", "", "", "i", "ii"}));
  ASSERT_EQ(zpDocSetPageLabel(m.doc, 1, 1, nullptr, "A"), 0);
  // The new range at page 1 ends where the range at page 3 begins, so only pages 1 and 2 change.
  EXPECT_EQ(labels(5), (std::vector<std::string>{"", "A", "B", "i", "ii"}));
  // The ranges stay in page order.
  ASSERT_EQ(zpDocGetPageLabelEntry(m.doc, 1, &first, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(first, 1);

  // Deleting a page that starts no range changes nothing; deleting a range merges its pages
  // into the one before.
  zpDocDeletePageLabel(m.doc, 2);
  EXPECT_EQ(labels(5), (std::vector<std::string>{"", "A", "B", "i", "ii"}));
  zpDocDeletePageLabel(m.doc, 3);
  // Page 3 now counts from the range at page 1: 1 + (3 - 1) = 3, which is C.
  EXPECT_EQ(labels(5), (std::vector<std::string>{"", "A", "B", "C", "D"}));
  EXPECT_EQ(zpDocSetPageLabel(m.doc, -1, 1, nullptr, "D"), DVK_ERR_INVALID_ARG);
  // Without a document, setting a label is a quiet success, unlike a negative page, which is an
  // error.
  EXPECT_EQ(zpDocSetPageLabel(nullptr, 0, 1, nullptr, "D"), 0);
  EXPECT_EQ(zpDocGetPageLabelEntry(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(PageLabel, TreesOfKidsAndMalformedTrees) {
  m.define("k1", "<< /Limits [0 2] /Nums [0 << /S /r >> 2 << /S /D /P (Chapter ) >>] >>");
  m.define("k2", "<< /Limits [5 5] /Nums [5 << /S /A >>] >>");
  setLabels("<< /Kids [@k1 @k2] >>");
  // Pages 3 and 4 lie between the Limits of the two kids and still take the last range before
  // them: page 4 is 1 + (4 - 2) = 3.
  EXPECT_EQ(labels(7), (std::vector<std::string>{"i", "ii", "Chapter 1", "Chapter 2", "Chapter 3", "A", "B"}));
  // Setting a label on a tree of Kids adds it to the tree, not beside it.
  ASSERT_EQ(zpDocSetPageLabel(m.doc, 3, 1, nullptr, "R"), 0);
  EXPECT_EQ(labels(7), (std::vector<std::string>{"i", "ii", "Chapter 1", "I", "II", "A", "B"}));
  ZPObj* tree = zpDictGet(m.doc->catalog, "PageLabels", ZPOBJ_DICT);
  // A Nums array on the root beside Kids would leave two sets of labels in one node.
  EXPECT_EQ(zpDictGet(tree->payload.dict, "Nums", ZPOBJ_ARRAY), nullptr);

  // Malformed trees give empty labels, never a crash.
  for (const char* bad : {"<< /Nums 5 >>", "<< /Nums [(x) << /S /D >>] >>", "<< /Nums [0 /D] >>", "<< /Kids [@self] >>",
                          "<< /Nums [0] >>", "<< /Nums [3 << /S /D >>] >>"}) {
    SCOPED_TRACE(bad);
    // A node that is its own kid needs a reference to a defined object, so it cannot go through
    // setLabels, which takes a dictionary by value. Reading it has to end in spite of the cycle.
    if (std::string(bad).find("@self") != std::string::npos) {
      m.define("self", "<< /Kids [@self] >>");
      ZPObj link{};
      zpDictPut(m.doc->catalog, zpNameIntern("PageLabels"), zpObjSetRef(m.ref("self"), &link));
    } else {
      setLabels(bad);
    }
    std::vector<std::string> got = labels(2);
    EXPECT_EQ(got[0], "");
    int32_t first = 0;
    zpDocGetPageLabelEntry(m.doc, 0, &first, nullptr, nullptr, nullptr);
    // Either outcome is accepted for a malformed tree, but a failure must leave an error code
    // behind.
    EXPECT_EQ(zpDocSetPageLabel(m.doc, 1, 1, nullptr, "D") == 0 || dvkErrorGetCode() != 0, true);
  }
}

TEST_F(PageLabel, EntriesSettingAndDeletionReachIntoATreeOfKids) {
  m.define("k1", "<< /Limits [0 2] /Nums [0 << /S /r >> 2 << /S /D /P (Chapter ) >>] >>");
  m.define("k2", "<< /Limits [5 5] /Nums [5 << /S /A /St 3 >>] >>");
  // Our trees never write Limits on the root, but files from other writers have them.
  setLabels("<< /Limits [0 5] /Kids [@k1 @k2] >>");
  int32_t first = -1, number = -1;
  const char* style = nullptr;
  // Ranges are counted across the kids: k1 holds ranges 0 and 1, so range 2 is the first of k2.
  ASSERT_EQ(zpDocGetPageLabelEntry(m.doc, 2, &first, &number, nullptr, &style), 1);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(number, 3);
  EXPECT_STREQ(style, "A");
  EXPECT_EQ(zpDocGetPageLabelEntry(m.doc, 3, &first, nullptr, nullptr, nullptr), 0);

  // A page past the root's Limits starts a range of its own; the range at 5 keeps its style.
  ASSERT_EQ(zpDocSetPageLabel(m.doc, 8, 1, nullptr, "R"), 0);
  EXPECT_EQ(labels(10), (std::vector<std::string>{"i", "ii", "Chapter 1", "Chapter 2", "Chapter 3", "C", "D", "E",
                                                   "I", "II"}));
  // With the range at page 2 gone, pages 2 to 4 continue the roman range from page 0, and the
  // range at page 5 moves up to index 1.
  zpDocDeletePageLabel(m.doc, 2);
  EXPECT_EQ(labels(5), (std::vector<std::string>{"i", "ii", "iii", "iv", "v"}));
  ASSERT_EQ(zpDocGetPageLabelEntry(m.doc, 1, &first, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(first, 5);
}

TEST_F(PageLabel, PageEditsTakeEachLabelAlongWithItsPage) {
  // Seven pages under a label tree of Kids: two unnumbered pages before the first range, prefixed
  // ranges, and a style-less prefix range.
  // Deleting a page frees its object: every case starts from pages defined afresh.
  auto setUp = [&]() {
    std::string kids;
    for (int i = 0; i < 7; i++) {
      m.define("p" + std::to_string(i), "<< /Type /Page /Parent @root >>");
      kids += " @p" + std::to_string(i);
    }
    m.define("root", "<< /Type /Pages /Kids [" + kids + "] /Count 7 >>");
    ASSERT_EQ(m.loadPages("root"), 0) << dvkErrorGetMessage();
    m.define("k1", "<< /Limits [2 4] /Nums [2 << /S /r >> 4 << /S /D /P (A-) /St 9 >>] >>");
    m.define("k2", "<< /Limits [6 6] /Nums [6 << /P (Cover) >>] >>");
    setLabels("<< /Kids [@k1 @k2] >>");
  };
  using L = std::vector<std::string>;
  setUp();
  // The two pages before the first range have no label; the tree itself has no entry for them.
  ASSERT_EQ(labels(7), (L{"", "", "i", "ii", "A-9", "A-10", "Cover"}));

  // The edits are stored as functions because each must run only after setUp has built the pages
  // again.
  struct Case {
    const char* name;
    std::function<int()> edit;
    L expected;
  } cases[] = {
      {"delete the first roman page", [&] { return zpDocDeletePage(m.doc, 2); }, {"", "", "ii", "A-9", "A-10", "Cover"}},
      {"delete the last page", [&] { return zpDocDeletePage(m.doc, 6); }, {"", "", "i", "ii", "A-9", "A-10"}},
      {"move A-10 first", [&] { return zpDocMovePages(m.doc, 5, 1, 0, 1); }, {"A-10", "", "", "i", "ii", "A-9", "Cover"}},
      {"move the romans last", [&] { return zpDocMovePages(m.doc, 2, 2, 6, 0); },
       {"", "", "A-9", "A-10", "Cover", "i", "ii"}},
      {"blank page after ii", [&] { return zpDocInsertBlankPage(m.doc, 3, 0, -1, 100.0f, 100.0f); },
       {"", "", "i", "ii", "5", "A-9", "A-10", "Cover"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUp();
    // An ASSERT that fails inside the lambda does not end the test, so the page count is checked
    // here before the edit.
    ASSERT_EQ(m.doc->pageCount, 7);
    ASSERT_EQ(c.edit(), 0) << dvkErrorGetMessage();
    // Labels stay with their pages instead of being counted anew: without the page i, the next one
    // still reads ii. The inserted page has no label to bring along and gets its plain page
    // number, index 4 + 1 = 5.
    EXPECT_EQ(labels(m.doc->pageCount), c.expected);
    // Written back as the fewest ranges of one flat Nums array.
    std::vector<ZPPageLabelOf> list;
    ASSERT_EQ(zpDocGetPageLabelList(m.doc, &list), 1);
    int32_t ranges = 0;
    while (zpDocGetPageLabelEntry(m.doc, ranges, nullptr, nullptr, nullptr, nullptr)) ranges++;
    // Counts the ranges the expected labels need: one for the first page and one more wherever
    // style, prefix or numbering does not carry on. Numbers are ignored without a style, since
    // they are not shown. Deleting the first roman page leaves ranges starting at the first blank
    // label, ii, A-9 and Cover, so 4.
    int32_t breaks = 1;
    for (size_t i = 1; i < c.expected.size(); i++) {
      const ZPPageLabelOf& x = list[i - 1];
      const ZPPageLabelOf& y = list[i];
      bool same = x.style == y.style && x.prefix == y.prefix && x.hasPrefix == y.hasPrefix &&
                  (y.style.empty() || y.number == x.number + 1);
      breaks += same ? 0 : 1;
    }
    EXPECT_EQ(ranges, breaks);
  }
  // Without labels an edit writes none.
  zpDictRemove(m.doc->catalog, zpNameIntern("PageLabels"));
  // An edit must not bring a label tree into a document that has none.
  ASSERT_EQ(zpDocDeletePage(m.doc, 0), 0);
  EXPECT_EQ(zpDictFind(m.doc->catalog, zpNameIntern("PageLabels")), nullptr);
}

TEST_F(PageLabel, AnnotationIdOfAVisual) {
  m.define("pages", "<< /Type /Pages /Kids [@pg] /Count 1 >>");
  // The number 5 and the annotation whose Rect has only two values must be passed over without
  // spoiling the search.
  m.define("pg", "<< /Type /Page /Parent @pages /MediaBox [0 0 500 500] /Annots [@far @near 5 << /Rect [1 2] >>] >>");
  m.define("far", "<< /Type /Annot /Subtype /Square /Rect [0 0 400 400] >>");
  m.define("near", "<< /Type /Annot /Subtype /Link /Rect [110 190 210 95] >>");  // corners in any order
  ASSERT_EQ(m.loadPages("pages"), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  ZPVisual visual{};
  // The far annotation encloses this box completely and comes first in Annots, yet the near one is
  // expected: neither order nor full cover decides.
  visual.bbox = ZPRect{200, 100, 100, 200};  // top, left, bottom, right
  char buffer[32];
  ASSERT_EQ(zpObjGetXRefIdStr(page, buffer, sizeof buffer, &visual.bbox), 1);
  char expected[32];
  snprintf(expected, sizeof expected, "xref:%x", m.ref("near"));
  EXPECT_STREQ(buffer, expected);
  // Cut to the buffer; nothing met: an empty text.
  char small[6];
  ASSERT_EQ(zpObjGetXRefIdStr(page, small, sizeof small, &visual.bbox), 1);
  // Six bytes hold five characters and the terminator. A shortened text still counts as found.
  EXPECT_STREQ(small, "xref:");
  // This box lies beyond 400 in both directions, so it misses both usable annotations.
  visual.bbox = ZPRect{480, 450, 460, 470};
  EXPECT_EQ(zpObjGetXRefIdStr(page, buffer, sizeof buffer, &visual.bbox), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(zpObjGetXRefIdStr(nullptr, buffer, sizeof buffer, &visual.bbox), 0);
  zpPageRelease(page);
}

// ---- Files: against qpdf --json ---------------------------------------------------------------

// The label of every page as qpdf reads the file's labels, one a line.
std::string qpdfLabels(const TempDir& dir, const std::string& file) {
  return pythonOnQpdfJson(dir, "labels", testFile("document/qpdf_labels.py"), file);
}

// Only the output is returned; a failing run shows up as text that differs from the expected
// labels.
std::string tvtoolLabels(const std::string& file) {
  return tvtool("labels " + q(file)).out;
}

// Compares our reading of label trees with that of qpdf. A skip in SetUp keeps the test body from
// running, so the tests need not check for these tools again.
class PageLabelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("qpdf") || !have("python3")) GTEST_SKIP() << "qpdf or python3 not available";
  }
  TempDir dir;
};

TEST_F(PageLabelFiles, GhostscriptPdfmarkLabels) {
  if (!have("gs")) GTEST_SKIP() << "ghostscript not available";
  std::string ps = dir.file("in.ps");
  std::ofstream out(ps);
  out << "%!PS\n"
         "[/_objdef {pl} /type /dict /OBJ pdfmark\n"
         "[{pl} << /Nums [0 << /S /r >> 3 << /S /D /P (Ch.1-) /St 7 >> 6 << /S /A /St 25 >> "
         "9 << /P (Index) >> 10 << /S /R /St 48 >>] >> /PUT pdfmark\n"
         "[{Catalog} << /PageLabels {pl} >> /PUT pdfmark\n";
  for (int i = 0; i < 12; i++) out << "/Helvetica findfont 20 scalefont setfont 72 720 moveto (p" << i << ") show showpage\n";
  // Closing flushes the buffered text; Ghostscript would otherwise read an incomplete file.
  out.close();
  std::string pdf = dir.file("gs.pdf");
  ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" + q(pdf) + " " + q(ps) +
                " >/dev/null 2>&1")
                .status,
            0);
  std::string expected = qpdfLabels(dir, pdf);
  ASSERT_NE(expected.find("Ch.1-7"), std::string::npos) << expected;  // the pdfmark took effect
  EXPECT_EQ(tvtoolLabels(pdf), expected);
  // The literal also pins down what qpdf reports, so the two readers cannot pass by sharing a
  // mistake. St 25 in letters runs Y, Z, AA.
  EXPECT_EQ(expected, "i\nii\niii\nCh.1-7\nCh.1-8\nCh.1-9\nY\nZ\nAA\nIndex\nXLVIII\nXLIX\n");
}

TEST_F(PageLabelFiles, HandMadeTreeOfKidsAndNoLabels) {
  // Six pages; labels in a two-level tree with Limits; object streams and renumbering by qpdf.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Kids [9 0 R 10 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>",
  };
  // Objects are numbered in list order, so the six pages are 3 to 8 and the two label nodes pushed
  // next become 9 and 10, as the catalog expects.
  for (int i = 0; i < 6; i++) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  objects.push_back("<< /Limits [0 1] /Nums [0 << /S /a >> 1 << /P <feff00e9> /S /D /St 3 >>] >>");
  objects.push_back("<< /Limits [4 4] /Nums [4 << /S /R /P (x-) /St 4 >>] >>");
  std::string raw = dir.file("raw.pdf");
  writeFile(raw, makePdf(objects));
  std::string pdf = dir.file("kids.pdf");
  ASSERT_EQ(run("qpdf --object-streams=generate " + q(raw) + " " + q(pdf) + " >/dev/null 2>&1").status, 0);
  std::string expected = qpdfLabels(dir, pdf);
  EXPECT_EQ(tvtoolLabels(pdf), expected);
  EXPECT_EQ(expected.substr(0, 2), "a\n");

  // A file without labels prints page numbers.
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  // Drops the two label nodes, which the new catalog no longer refers to.
  objects.resize(8);
  std::string plain = dir.file("plain.pdf");
  writeFile(plain, makePdf(objects));
  EXPECT_EQ(tvtoolLabels(plain), qpdfLabels(dir, plain));
  EXPECT_EQ(tvtoolLabels(plain), "1\n2\n3\n4\n5\n6\n");
  // Usage and failure exits.
  EXPECT_EQ(tvtool("labels >/dev/null").status, 2);
  ToolRun missing = tvtool("labels " + q(dir.file("none.pdf")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out.rfind("error ", 0), 0u) << missing.out;
}

TEST_F(PageLabelFiles, LabelsWeWriteReadAsQpdfReportsThem) {
  // This test calls the library in its own process, so it needs the library's global state set up,
  // unlike those that only run the tool.
  ScopedGlobal global;
  ScopedZpd zpd;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>",
  };
  for (int i = 0; i < 5; i++) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  std::string raw = dir.file("five.pdf");
  writeFile(raw, makePdf(objects));
  ZPDoc* doc = zpDocOpen(raw.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  std::u16string prefix = u"Anh\u00e4ng ";
  ASSERT_EQ(zpDocSetPageLabel(doc, 2, 1, prefix.c_str(), "A"), 0);
  // The call for page 2 has already made an empty range at page 0; this one fills in that range.
  ASSERT_EQ(zpDocSetPageLabel(doc, 0, 1, nullptr, "r"), 0);
  std::string saved = dir.file("saved.pdf");
  ASSERT_EQ(zpSerialise(saved.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  // The structure is checked first, so that a broken file is not taken for a label error.
  ASSERT_EQ(run("qpdf --check " + q(saved) + " >/dev/null 2>&1").status, 0);
  std::string expected = qpdfLabels(dir, saved);
  EXPECT_EQ(expected, "i\nii\nAnh\xc3\xa4ng A\nAnh\xc3\xa4ng B\nAnh\xc3\xa4ng C\n");
  EXPECT_EQ(tvtoolLabels(saved), expected);
}

}  // namespace
