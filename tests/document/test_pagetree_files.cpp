// Damaged page trees read and saved through tvtool, judged by qpdf, pdfinfo and pdftotext; page
// labels kept on their pages through tvtool's page edits, read back from qpdf's JSON.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpoptable.h"
#include "pdf/zpserialise.h"
#include "pdf/zpxref.h"
#include "pdf/zpxref_internal.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

using Texts = std::vector<std::string>;

// Objects 1 (catalog), 2 (root Pages) and 3 (font) of every fixture.
const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Builds one page dictionary that shares font object 3, so a fixture using it must put the font
// third. Parent 0 stands for no /Parent entry at all, which the direct dictionaries inside a Kids
// array need: page(0, 5) names contents 5 0 R and no parent, while page(2, 6) points back at the
// root.
std::string page(int parent, int contents) {
  std::string parentEntry = parent ? " /Parent " + std::to_string(parent) + " 0 R" : "";
  return "<< /Type /Page" + parentEntry + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
         std::to_string(contents) + " 0 R >>";
}

// Wraps the text in a content stream whose /Length counts the operators alone, not the newline
// before endstream: for "Alpha" that is 24 bytes before the text, 5 of text and 7 after it, 36 in
// all. The text goes into a PDF literal string unescaped, so it must hold no unbalanced
// parenthesis and no backslash.
std::string content(const std::string& text) {
  std::string ops = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
  return "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
}

// The extra entries land inside the dictionary, straight after the /Pages reference, so callers
// pass them with a leading space. The root Pages node must be object 2 in a fixture that uses
// this.
std::string catalog(const std::string& extra = "") { return "<< /Type /Catalog /Pages 2 0 R" + extra + " >>"; }

// Takes the number from pdfinfo's "Pages:" line: the six characters of the key are skipped, and
// stoi passes over the padding and stops at the line's end. Without such a line the result is -1,
// which equals no expected count, so a file pdfinfo can't read fails the comparison instead of
// throwing.
int pdfinfoPages(const std::string& file) {
  ToolRun r = runStdout("pdfinfo " + q(file) + " 2>/dev/null");
  size_t at = r.out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
}

// Gives each test a directory of its own, so the in.pdf and out.pdf of one test are never seen by
// another.
class PageTreeFiles : public ::testing::Test {
 protected:
  TempDir dir;

  // A skip raised here also keeps the test's body from running, so the tests call these programs
  // without looking for them again. mutool isn't asked for here, because the one test that uses it
  // checks for it on the spot.
  void SetUp() override {
    if (!have("qpdf") || !have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
    if (!readerOperatorsRegistered()) GTEST_SKIP() << "the reader's operators are not registered yet";
  }
};

TEST_F(PageTreeFiles, DamagedTreesOpenWithEveryPageAndSaveAsACleanTree) {
  // Element i becomes object i + 1. The root at index 1 stays blank until the numbers of its two
  // kids are known.
  std::vector<std::string> deep = {catalog(), "", kFont};
  {
    // 300 nested nodes (objects 4..303) above page Alpha; page Bravo hangs from the root.
    const int levels = 300;
    // With 300 levels the nodes are objects 4 to 303, page Alpha is 304 with its contents in 305,
    // and page Bravo is 306 with its contents in 307. The pushes below must keep to that order,
    // since an object's number comes from its place in the list.
    int first = 4, alpha = first + levels, bravo = alpha + 2;
    deep[1] = "<< /Type /Pages /Kids [" + std::to_string(first) + " 0 R " + std::to_string(bravo) + " 0 R] /Count 2 >>";
    // Each node has one kid, the next node, and the last one holds the page. Node 4 (i = 0) has
    // parent 2 and kid 5; node 303 (i = 299) has parent 302 and kid 304. Count is 1 throughout
    // because one page lies below each of them.
    for (int i = 0; i < levels; i++) {
      int number = first + i;
      int kid = i < levels - 1 ? number + 1 : alpha;
      deep.push_back("<< /Type /Pages /Parent " + std::to_string(i ? number - 1 : 2) + " 0 R /Kids [" +
                     std::to_string(kid) + " 0 R] /Count 1 >>");
    }
    deep.push_back(page(first + levels - 1, alpha + 1));
    deep.push_back(content("Alpha"));
    deep.push_back(page(2, bravo + 1));
    deep.push_back(content("Bravo"));
  }
  // The size of texts is also the page count expected of the case, so a page listed twice needs
  // its text twice. In the loop case, object 5 lists the root and itself beside page Bravo; in the
  // case of missing kids, 99 is a number no object has.
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    Texts texts;
  } cases[] = {
      {"kids loop",
       {catalog(), "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>", kFont, page(2, 6),
        "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 2 0 R 5 0 R] /Count 1 >>", content("Alpha"), page(5, 8),
        content("Bravo")},
       {"Alpha", "Bravo"}},
      {"page listed twice",
       {catalog(), "<< /Type /Pages /Kids [4 0 R 5 0 R 4 0 R] /Count 3 >>", kFont, page(2, 6), page(2, 7),
        content("Alpha"), content("Bravo")},
       {"Alpha", "Bravo", "Alpha"}},
      {"direct page dictionaries",
       {catalog(), "<< /Type /Pages /Kids [" + page(0, 5) + " 4 0 R " + page(0, 7) + "] /Count 3 >>", kFont,
        page(2, 6), content("Alpha"), content("Bravo"), content("Charlie")},
       {"Alpha", "Bravo", "Charlie"}},
      {"null and missing kids",
       {catalog(), "<< /Type /Pages /Kids [4 0 R null 99 0 R 5 0 R] /Count 2 >>", kFont, page(2, 6), page(2, 7),
        content("Alpha"), content("Bravo")},
       {"Alpha", "Bravo"}},
      {"300 levels deep", deep, {"Alpha", "Bravo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = dir.file("in.pdf");
    std::string out = dir.file("out.pdf");
    std::string bytes = makePdf(c.objects);
    writeFile(in, bytes);
    int expected = static_cast<int>(c.texts.size());
    // The fixtures' Count is right, so qpdf's count is the number of pages the tree really holds.
    ASSERT_EQ(qpdfPages(in), expected);

    ToolRun info = tvtool("info " + q(in));
    ASSERT_EQ(info.status, 0) << info.out;
    // The newline belongs to the searched text: without it "pages: 2" would also be found in
    // "pages: 20".
    EXPECT_NE(info.out.find("pages: " + std::to_string(expected) + "\n"), std::string::npos) << info.out;

    ToolRun save = tvtool("save " + q(in) + " " + q(out));
    ASSERT_EQ(save.status, 0) << save.out;
    // Saving to another path must leave the damaged source byte for byte as it was.
    EXPECT_EQ(readFile(in), bytes);
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(qpdfPages(out), expected);
    EXPECT_EQ(pdfinfoPages(out), expected);
    if (have("mutool")) {
      ToolRun mutool = runStdout("mutool info " + q(out) + " 2>&1");
      EXPECT_NE(mutool.out.find("Pages: " + std::to_string(expected) + "\n"), std::string::npos) << mutool.out;
      EXPECT_EQ(mutool.out.find("error"), std::string::npos) << mutool.out;
    }
    // The counts above would still agree if pages were swapped or the wrong one repeated;
    // comparing the texts in order settles which page stands where.
    EXPECT_EQ(pdfPageTexts(out), c.texts);
  }
}

// The root claims two pages, but its kids are object 5, which the three-object file doesn't have,
// and null. Both commands must exit with 1, and the failed save must leave no output file behind.
TEST_F(PageTreeFiles, TreeWithoutReadablePagesIsAnErrorNotAnEmptyDocument) {
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({catalog(), "<< /Type /Pages /Kids [5 0 R null] /Count 2 >>", kFont}));
  ToolRun info = tvtool("info " + q(in));
  EXPECT_EQ(info.status, 1) << info.out;
  EXPECT_NE(info.out.find("none of them can be read"), std::string::npos) << info.out;
  ToolRun save = tvtool("save " + q(in) + " " + q(dir.file("out.pdf")));
  EXPECT_EQ(save.status, 1) << save.out;
  EXPECT_FALSE(exists(dir.file("out.pdf")));
}

TEST_F(PageTreeFiles, APageListedManyTimesIsThatManyPagesNumberedWithoutSearches) {
  // Every repeat becomes a page object of its own; its number must come without a search of the
  // object table, or a page listed a million times keeps every reader busy for minutes.
  const int repeats = 3000;
  std::string kids;
  for (int i = 0; i < repeats; i++) kids += "4 0 R ";
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({catalog(), "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(repeats) + " >>",
                         kFont, page(2, 5), content("Alpha")}));
  {
    // The block limits the library's set-up to the part that opens the file in this process. The
    // document is closed before the block ends, while both guards still stand; the save below then
    // runs through tvtool.
    ScopedGlobal global;
    ScopedZpd zpd;
    ASSERT_EQ(zpd.status, 0);
    uint64_t visitsBefore = zpxref::newRefEntriesVisited();
    ZPDoc* doc = zpDocOpen(in.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    // The counter runs on across documents, so only its growth during the open counts. One visited
    // entry for each of the 3000 repeats would already reach the limit.
    EXPECT_LT(zpxref::newRefEntriesVisited() - visitsBefore, static_cast<uint64_t>(repeats));
    ASSERT_EQ(doc->pageCount, repeats);
    std::set<uint32_t> refs;
    // A set drops duplicates, so it reaches 3000 entries only if no two pages share a reference.
    for (int i = 0; i < repeats; i++) refs.insert(zpDocGetPageRef(doc, i));
    EXPECT_EQ(refs.size(), static_cast<size_t>(repeats));
    zpDocClose(doc);
  }
  std::string out = dir.file("out.pdf");
  ToolRun save = tvtool("save " + q(in) + " " + q(out));
  ASSERT_EQ(save.status, 0) << save.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(qpdfPages(out), repeats);
}

// The number of repeats isn't what is refused: the test before this one opens 3000 repeats of a
// small page, while 2000 of a large one fail here. What differs is how much the copies would hold
// together.
TEST_F(PageTreeFiles, APageOfManyKeysRepeatedFarBeyondTheFileSizeIsRefused) {
  // 2000 copies of a page of 1000 keys would hold a hundred times the file's bytes.
  std::string keys;
  for (int i = 0; i < 1000; i++) keys += " /K" + std::to_string(i) + " 0";
  std::string fat = page(2, 5);
  // The dictionary ends in ">>", so inserting two characters before its end puts the keys inside
  // it. They add 7890 bytes to a page that is stored once, while each repeat costs only the six
  // bytes of "4 0 R " in Kids.
  fat.insert(fat.size() - 2, keys);
  std::string kids;
  for (int i = 0; i < 2000; i++) kids += "4 0 R ";
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({catalog(), "<< /Type /Pages /Kids [" + kids + "] /Count 2000 >>", kFont, fat, content("Alpha")}));
  ToolRun info = tvtool("info " + q(in));
  EXPECT_EQ(info.status, 1) << info.out;
  EXPECT_NE(info.out.find("error 28: The page tree repeats page 4 0"), std::string::npos) << info.out;
}

TEST_F(PageTreeFiles, PageEditsKeepTheTreeWhileOldReferencesNameDeletedObjects) {
  // A page dictionary with the font and contents given by object number.
  auto pageOf = [](int parent, int font, int contents, const std::string& extra = "") {
    // No MediaBox is written here; both fixtures below give it on the root Pages node, and the
    // pages inherit it.
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Resources << /Font << /F1 " +
           std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R" + extra + " >>";
  };
  // The open action names page 1, so deleting it leaves a reference to its number behind; the
  // tree's old number is freed by the save's rebuild.
  std::string action = dir.file("action.pdf");
  // The objects are numbered unlike the other fixtures: catalog 1, Info 2, page Alpha 3, the tree
  // 4, page Bravo 5, the font 6 and the contents 7 and 8. That's why the pages are built with
  // pageOf and not with page(), which fixes the font at object 3.
  writeFile(action, makePdf({"<< /Type /Catalog /Pages 4 0 R /OpenAction [3 0 R /XYZ null null 0] >>",
                             "<< /Producer (x) >>", pageOf(4, 6, 7),
                             "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                             pageOf(4, 6, 8), kFont, content("Alpha"), content("Bravo")},
                            "", "1 0 R", "%PDF-1.6\n", "/Info 2 0 R"));
  // A widget of page 1 whose Parent is the page tree's root.
  std::string widget = dir.file("widget.pdf");
  // The widget is object 8, listed in the Annots of page 4. Following its Parent as if it were a
  // form field leads to object 2 and from there to both pages.
  writeFile(widget, makePdf({catalog(), "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                             kFont, pageOf(2, 3, 6, " /Annots [8 0 R]"), pageOf(2, 3, 7), content("Alpha"),
                             content("Bravo"),
                             "<< /Type /Annot /Subtype /Widget /Rect [10 10 50 30] /P 4 0 R /Parent 2 0 R >>"}));
  std::string out = dir.file("out.pdf");
  struct Case {
    std::string args;
    Texts texts;
  } cases[] = {
      {"delete " + q(action) + " " + q(out) + " 1", {"Bravo"}},
      {"delete " + q(action) + " " + q(out) + " 2", {"Alpha"}},
      {"join -o " + q(out) + " " + q(action) + " " + q(action), {"Alpha", "Bravo", "Alpha", "Bravo"}},
      {"delete " + q(widget) + " " + q(out) + " 1", {"Bravo"}},
      {"delete " + q(widget) + " " + q(out) + " 2", {"Alpha"}},
      {"join -o " + q(out) + " " + q(widget) + " " + q(widget), {"Alpha", "Bravo", "Alpha", "Bravo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The cases share one output path, so the former result is removed first; otherwise a run that
    // wrote nothing could be judged by it.
    std::remove(out.c_str());
    ToolRun r = tvtool(c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(qpdfPages(out), static_cast<int>(c.texts.size()));
    EXPECT_EQ(pdfPageTexts(out), c.texts);
    // One page tree: a widget's Parent naming the source's tree brings no second one along.
    std::string qdf = runStdout("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
    // The QDF form without object streams leaves dictionaries as plain text, so tree nodes can be
    // counted by searching. A page's "/Type /Page" doesn't match, as the searched text ends in an
    // s. The joins too must come to one node, though they take in two sources.
    size_t trees = 0;
    for (size_t at = qdf.find("/Type /Pages"); at != std::string::npos; at = qdf.find("/Type /Pages", at + 1)) trees++;
    EXPECT_EQ(trees, 1u);
  }
}

TEST_F(PageTreeFiles, PagesOfATreeThatYieldsNoneAreFoundInTheFile) {
  // The root's only kid is a node that lists itself; the pages hang from it, Bravo's object first
  // in the file, as a reader repairing the file finds them.
  std::string in = dir.file("in.pdf");
  // The pages are objects 4 and 5, with contents 7 (Bravo) and 8 (Alpha). Walking down from the
  // root meets only node 6 again and again, so neither page can be reached through Kids, although
  // both name node 6 as Parent. Page 1 is therefore Bravo and page 2 Alpha.
  writeFile(in, makePdf({catalog(), "<< /Type /Pages /Kids [6 0 R] /Count 2 >>", kFont, page(6, 7), page(6, 8),
                         "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 2 >>", content("Bravo"),
                         content("Alpha")}));
  ToolRun info = tvtool("info " + q(in));
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("pages: 2\n"), std::string::npos) << info.out;
  // Asking for page 2 tests the order as well as the count: Alpha is there only if the pages were
  // taken in object order.
  ToolRun text = tvtool("text " + q(in) + " 2");
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("Alpha"), std::string::npos) << text.out;
  ToolRun render = tvtool("render " + q(in) + " 1 " + q(dir.file("p1.png")));
  EXPECT_EQ(render.status, 0) << render.out;

  std::string out = dir.file("out.pdf");
  ToolRun save = tvtool("save " + q(in) + " " + q(out));
  ASSERT_EQ(save.status, 0) << save.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(qpdfPages(out), 2);
  EXPECT_EQ(pdfPageTexts(out), (Texts{"Bravo", "Alpha"}));
}

// The file itself is sound, and the damage is done to the open document in memory. Each case thus
// opens it afresh and starts from two readable pages.
TEST_F(PageTreeFiles, ASaveThatWouldWriteNoPageTreeFails) {
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({catalog(), "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>", kFont, page(2, 6), page(2, 7),
                         content("Alpha"), content("Bravo")}));
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the
    // document it breaks as its argument.
    void (*breakTree)(ZPDoc* doc);
  } cases[] = {
      {"no Pages entry", [](ZPDoc* doc) { zpDictRemove(doc->catalog, zpNameIntern("Pages")); }},
      {"Pages names a deleted object",
       [](ZPDoc* doc) { zpXRefDeleteObj(doc, zpDictGet(doc->catalog, "Pages", ZPOBJ_DICT)->payload.dict->id); }},
      {"a tree without kids",
       [](ZPDoc* doc) { zpDictRemove(zpDictGet(doc->catalog, "Pages", ZPOBJ_DICT)->payload.dict, zpNameIntern("Kids")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPDoc* doc = zpDocOpen(in.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(doc->pageCount, 2);
    c.breakTree(doc);
    std::string out = dir.file("out.pdf");
    // The call must fail in three ways that agree: a nonzero result, the same value as the
    // recorded error code, and no file at the output path.
    int rc = zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(dvkErrorGetCode(), rc);
    EXPECT_FALSE(exists(out));
    zpDocClose(doc);
    // The expected error is cleared so that the next case doesn't start with this one's code still
    // recorded.
    dvkErrorClear();
  }
}

// The Nums array starts a range at page index 0 in lower-case roman and one at index 3 in decimal,
// which gives i, ii, iii, 1, 2. An edit can't just copy these ranges: after deleting pages 3-4 the
// labels are i, ii, 2, so the last page needs a range that starts at 2.
TEST_F(PageTreeFiles, PageEditsKeepEachPageItsLabel) {
  // Five pages labelled i, ii, iii, 1, 2 showing A..E; other.pdf: two pages labelled X-1, X-2
  // showing F and G.
  std::vector<std::string> objects = {catalog(" /PageLabels << /Nums [0 << /S /r >> 3 << /S /D >>] >>"),
                                      "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 5 >>", kFont};
  // Pages are objects 4 to 8 and their contents 9 to 13, so all five pages must be pushed before
  // the first content stream.
  for (int i = 0; i < 5; i++) objects.push_back(page(2, 9 + i));
  for (const char* t : {"A", "B", "C", "D", "E"}) objects.push_back(content(t));
  std::string in = dir.file("in.pdf");
  std::string bytes = makePdf(objects);
  writeFile(in, bytes);
  std::string other = dir.file("other.pdf");
  writeFile(other, makePdf({catalog(" /PageLabels << /Nums [0 << /S /D /P (X-) >>] >>"),
                            "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>", kFont, page(2, 6), page(2, 7),
                            content("F"), content("G")}));
  std::string plain = dir.file("plain.pdf");
  writeFile(plain, makePdf({catalog(), "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", kFont, page(2, 5),
                            content("H")}));
  std::string out = dir.file("out.pdf");
  // Texts and labels run in step, one of each for each output page. A target position names the
  // page to insert before, so 6 in a five-page file means after the last one. Page H, which has no
  // label, shows 6 when inserted there and 1 when it opens a join.
  struct Case {
    std::string args;
    Texts texts;
    Texts labels;
  } cases[] = {
      {"delete " + q(in) + " " + q(out) + " 1", {"B", "C", "D", "E"}, {"ii", "iii", "1", "2"}},
      {"delete " + q(in) + " " + q(out) + " 3-4", {"A", "B", "E"}, {"i", "ii", "2"}},
      {"move " + q(in) + " " + q(out) + " 4 1", {"D", "A", "B", "C", "E"}, {"1", "i", "ii", "iii", "2"}},
      {"move " + q(in) + " " + q(out) + " 1-2 6", {"C", "D", "E", "A", "B"}, {"iii", "1", "2", "i", "ii"}},
      // A new page shows its page number.
      {"insert-blank " + q(in) + " " + q(out) + " 2", {"A", "", "B", "C", "D", "E"}, {"i", "2", "ii", "iii", "1", "2"}},
      {"extract " + q(in) + " " + q(out) + " 2-4", {"B", "C", "D"}, {"ii", "iii", "1"}},
      {"insert " + q(in) + " " + q(out) + " 2 " + q(other), {"A", "F", "G", "B", "C", "D", "E"},
       {"i", "X-1", "X-2", "ii", "iii", "1", "2"}},
      // Pages of a file without labels show their page numbers.
      {"insert " + q(in) + " " + q(out) + " 6 " + q(plain), {"A", "B", "C", "D", "E", "H"},
       {"i", "ii", "iii", "1", "2", "6"}},
      {"join -o " + q(out) + " " + q(other) + " " + q(in), {"F", "G", "A", "B", "C", "D", "E"},
       {"X-1", "X-2", "i", "ii", "iii", "1", "2"}},
      {"join -o " + q(out) + " " + q(plain) + " " + q(other), {"H", "F", "G"}, {"1", "X-1", "X-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::remove(out.c_str());
    ToolRun r = tvtool(c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(in), bytes);
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(pdfPageTexts(out), c.texts);
    std::string expected;
    for (const std::string& label : c.labels) expected += label + "\n";
    // Labels are compared one to a line, first as read from qpdf's JSON and then as tvtool prints
    // them, so a mistake shared by tvtool's writing and reading would still show.
    EXPECT_EQ(pythonOnQpdfJson(dir, "labels", testFile("document/qpdf_labels.py"), out), expected);
    EXPECT_EQ(tvtool("labels " + q(out)).out, expected);
  }
}

}  // namespace
