// The control, file-name, page number, widget, paragraph and arithmetic macros expanded through
// the run context's engine over a ten-page document opened from a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/paras_testutil.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvktablemodel.h"
#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "macros/zpmacroshooks.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "testutil.h"

namespace {

// Ten pages; with labels pages 1-4 are i-iv and pages 5 on A-1, A-2, ...
std::string tenPages(bool labels) {
  std::string kids;
  for (int i = 0; i < 10; i++) kids += std::to_string(3 + i) + " 0 R ";
  std::vector<std::string> objects = {
      std::string("<< /Type /Catalog /Pages 2 0 R") +
          (labels ? " /PageLabels << /Nums [0 << /S /r >> 4 << /S /D /P (A-) >>] >>" : "") + " >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count 10 >>"};
  for (int i = 0; i < 10; i++) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>");
  return makePdf(objects);
}

// A 16-bit expansion through the run context's engine with room for maxUnits units; "error N"
// on failure.
std::u16string expandWide(Runway* runway, const char* text, int64_t maxUnits = 4096, DVKOutputMap* map = nullptr) {
  ichar* wide = utf8toistrAlloc(text);
  int64_t length = 0;
  dvkErrorClear();
  ichar* out = srepExpandAlloc(runwayGetSrep(runway), wide, map, maxUnits, &length);
  free(wide);
  if (!out) {
    std::string code = "error " + std::to_string(dvkErrorGetCode());
    return std::u16string(code.begin(), code.end());
  }
  std::u16string result(reinterpret_cast<const char16_t*>(out), static_cast<size_t>(length));
  free(out);
  return result;
}

std::string utf8(const std::u16string& text) {
  char* s = istrtoUTF8Alloc(reinterpret_cast<const ichar*>(text.c_str()));
  std::string out = s ? s : "";
  free(s);
  return out;
}

struct Case {
  const char* text;
  std::string want;
};

class ControlMacrosTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  std::string folder, path;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    folder = dir.file("reports/Übersicht");
    std::filesystem::create_directories(folder);
    open(folder + "/report.final.pdf", true);
  }
  void open(const std::string& file, bool labels) {
    if (doc) {
      runwaySetDoc(runway, nullptr);
      dvkDocFree(doc);
    }
    path = file;
    std::ofstream(path, std::ios::binary) << tenPages(labels);
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    doc->currentPage = 2;
    runwaySetDoc(runway, doc);
  }
  void TearDown() override {
    runwaySetDoc(runway, nullptr);
    dvkDocFree(doc);
    runwayFree(runway);
  }
  std::string expand(const char* text, int64_t maxUnits = 4096) { return utf8(expandWide(runway, text, maxUnits)); }
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.want) << c.text;
  }
};

TEST_F(ControlMacrosTest, RepeatAndTheFileNameMacros) {
  const std::string longName(300, 'x');
  const std::string ftrunc = "[FTRUNC '/tmp/out/" + longName + ".pdf']";
  check({
      {"[REPEAT 3 ab]|", "ababab|"},
      {"[REPEAT 0 ab]|[REPEAT -2 ab]", "|"},
      {"[REPEAT ' 2x' -]", "--"},              // leading blanks, then digits up to the first other
      {"[REPEAT 3]", "error 12"},
      {"[REPEAT]", "error 10"},
      {"[FILENAME]", "report.final"},
      {"[FILENAME 1]", "Übersicht"},
      {"[FILENAME 2]", "reports"},
      {"[FILENAME -1]", "report.final"},
      {"[FILENAME 99]", ""},
      {"[FILENAME 'C:\\a\\b\\report.pdf']", "report.final"},  // the level, not a path: 0
      {"[PATHNAME]", path},
      {"[PATHNAME x]", "error 7"},
      {"[HEAD]", folder},
      {"[TAIL]", "report.final.pdf"},
      {"[HEAD 'C:\\a\\b\\report.pdf']", "C:\\a\\b"},
      {"[TAIL 'C:\\a\\b\\report.pdf']", "report.pdf"},
      {"[TAIL /a/Ärger.txt]", "Ärger.txt"},
      {"[HEAD a b]", "error 7"},
      {"[TAIL a b]", "error 7"},
      {"[CLEAN_FILENAME 'My [[Draft]#2.pdf']", "My (Draft)_2"},
      {"[CLEAN_FILENAME '/x/a+b=c ö,1.pdf']", "a+b=c ö_1"},
      {"[CLEAN_FILENAME]", "report.final"},
      {"[CLEAN_FILENAME a b]", "error 12"},
      {"[FTRUNC /a/b/short.pdf]", "/a/b/short.pdf"},
      {"[FTRUNC a b]", "error 7"},
      {"[FTRUNC]", "error 10"},
  });
  // A name too long for the file system loses characters from its middle; the folder keeps its
  // '/' and the name its end.
  const std::string shortened = expand(ftrunc.c_str());
  EXPECT_EQ(shortened.rfind("/tmp/out/", 0), 0u) << shortened;
  EXPECT_EQ(shortened.find('\\'), std::string::npos);
  EXPECT_LT(shortened.size() - 9, 256u);
  EXPECT_EQ(shortened.substr(shortened.size() - 4), ".pdf");
}

TEST_F(ControlMacrosTest, TooLittleRoomIsReportedNotOverrun) {
  EXPECT_EQ(expand("[REPEAT 4 abc]", 13), "abcabcabcabc");
  EXPECT_EQ(expand("[REPEAT 4 abc]", 12), "error 1");  // the room must exceed the text
  EXPECT_STREQ(dvkErrorGetMessage(), "REPEAT");
  EXPECT_EQ(expand("[REPEAT 2000000000 abc]"), "error 1");
  EXPECT_EQ(expand("[PATHNAME]", static_cast<int64_t>(path.size())), "error 1");
  EXPECT_EQ(expand("[PAGENUM 0 32]"), std::string(31, '0') + "3");
  EXPECT_EQ(expand("[PAGENUM 0 32]", 30), "error 1");
  EXPECT_EQ(expand("[PAGENUM 0 100000]"), std::string(31, '0') + "3");  // widths are held at 32
  EXPECT_EQ(expand("[PAGENUM 0 -4]"), "3");
  EXPECT_EQ(expand("[PAGENUM]", 11), "error 1");
}

TEST_F(ControlMacrosTest, PageNumbersCountsAndLabels) {
  check({
      {"[PAGENUM]", "0003"},
      {"[PAGENUM 1]", "0004"},
      {"[PAGENUM 20]", "0010"},
      {"[PAGENUM -5]", "0001"},
      {"[PAGENUM 0 2]", "03"},
      {"[PAGENUM 0 1]", "3"},
      {"[PAGENUM 1 2 3]", "error 7"},
      {"[PAGECOUNT]", "10"},
      {"[PAGECOUNT 1]", "error 7"},
      {"[PAGELABEL]", "iii"},
  });
  doc->currentPage = 5;
  EXPECT_EQ(expand("[PAGELABEL]"), "A-2");
  const std::string oid = expand("[PAGEOID]");
  EXPECT_EQ(oid.size(), 19u) << oid;
  EXPECT_EQ(expand("[PAGEOID]"), oid);  // stored in the page on first use
  doc->currentPage = 4;
  EXPECT_NE(expand("[PAGEOID]"), oid);

  open(dir.file("plain.pdf"), false);
  EXPECT_EQ(expand("[PAGELABEL]|"), "|");
  doc->currentPage = -1;
  check({{"[PAGENUM]", "error 25"}, {"[PAGELABEL]", "error 25"}, {"[PAGEOID]", "error 25"}, {"[PAGECOUNT]", "10"}});
}

TEST_F(ControlMacrosTest, WithoutADocument) {
  runwaySetDoc(runway, nullptr);
  check({
      {"[FILENAME]", "error 25"},
      {"[PATHNAME]", "error 25"},
      {"[CLEAN_FILENAME]", "error 25"},
      {"[CLEAN_FILENAME /a/b.pdf]", "b"},
      {"[HEAD]|[TAIL /a/b]", "|"},  // nothing written, and no failure
      {"[PAGECOUNT]", "error 25"},
      {"[PAGENUM]", "error 25"},
      {"[REPEAT 2 x]", "xx"},
  });
}

TEST_F(ControlMacrosTest, WidgetNamesAndIsEqual) {
  check({
      {"[ISEQUAL Yes yes A B]", "A"},
      {"[ISEQUAL no yes A B]", "B"},
      {"[ISEQUAL no yes A]|", "|"},
      {"[ISEQUAL x X]|", "|"},
      {"[ISEQUAL x]", "error 10"},
      {"[WIDGETEXPORTVALUE][WIDGETINDEX][WIDGETOPTION][WIDGETKEY k]|", "|"},
      {"[WIDGETKEY]", "error 10"},
      {"[WIDGETINDEX 1]", "error 7"},
      {"[WIDGETOPTION 1]", "error 7"},
  });
  EXPECT_EQ(expand("[ISEQUAL a a abcdef]", 6), "error 1");
  EXPECT_STREQ(dvkErrorGetMessage(), "ISEQUAL buffer too small");
  // ISEQUAL's text passes through the output map; the unbuffered macros write as they are.
  DVKOutputMap* map = dvkOutputMapCreate();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(dvkOutputMapSetEntryC(map, u'<', "&lt;"), 0);
  EXPECT_EQ(utf8(expandWide(runway, "[ISEQUAL a a <b>]|[REPEAT 1 <]|[HTTP_SAFE <]", 4096, map)), "&lt;b>|<|&lt;");
  dvkOutputMapFree(map);
}

TEST_F(ControlMacrosTest, Arithmetic) {
  check({
      {"[SUB 10 --5]", "5"},  // a minus before a negative number: 5
      {"[SUB 10 -5]", "15"},
      {"[SUB 10 5]", "5"},
      {"[DIV 1 0]", "0"},
      {"[DIV 1 0.0001]", "0"},
      {"[DIV 9 2]", "4.5"},
      {"[ADD 2 x]", "error 12"},
      {"[PLUS x 2]", "error 12"},
      {"[ADD 0.5 1e1]", "10.5"},
      {"[ADD inf 1]", "error 12"},
      {"[MULT 3]", "error 10"},
      {"[MULT]", "error 10"},
      {"[MULT 1 2 3]", "error 7"},
      {"[MULT 2.5 4]", "10"},
      {"[MULT [ADD 1 2] [SUB 5 1]]", "12"},  // each name's operation, also nested
      {"[PLUS ' -2' 3]", "1"},
  });
  EXPECT_EQ(expand("[MULT 1e300 10]", 22), "error 1");  // a long result against the whole room
}

// A one-line and a three-line paragraph on the run's current page.
class ParagraphMacrosTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  Runway* runway = nullptr;
  ParaPage* pp = nullptr;
  DVKLine* single = nullptr;
  DVKLine* three = nullptr;
  void SetUp() override {
    zpMacrosInstallHooks();
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    pp = new ParaPage();
    auto a = pp->words({{u"One", 72, 100}}, 700);
    auto b = pp->words({{u"Two", 72, 100}}, 680);
    auto c = pp->words({{u"Three", 72, 100}}, 668);
    auto d = pp->words({{u"Four", 72, 100}}, 656);
    single = pp->line(a);
    three = pp->line(b);
    DVKLine* l2 = pp->line(c);
    DVKLine* l3 = pp->line(d);
    pp->galley({pp->para({single}), pp->para({three, l2, l3})});
    pp->doc->runway = runway;
    pp->doc->pages = static_cast<DVKPage**>(calloc(1, sizeof(DVKPage*)));
    pp->doc->pages[0] = pp->page;
    pp->doc->pageCount = 1;
    pp->doc->currentPage = 0;
    runwaySetDoc(runway, pp->doc);
  }
  void TearDown() override {
    runwaySetDoc(runway, nullptr);
    free(pp->doc->pages);
    pp->doc->pages = nullptr;
    delete pp;
    runwayFree(runway);
  }
  std::string expand(const char* text) { return utf8(expandWide(runway, text)); }
};

TEST_F(ParagraphMacrosTest, ChoosesByTheLinesOfTheCurrentParagraph) {
  pp->page->currentParagraph = single;
  const std::vector<Case> one = {
      {"[ISSNGLLINEPARA yes no]", "yes"}, {"[ISSNGLLINEPARA * no]|", "|"}, {"[ISSNGLLINEPARA yes]", "yes"},
      {"[ISSNGLLINEPARA a b c]", "error 7"}, {"[ISSNGLLINEPARA]", "error 10"}};
  for (const Case& c : one) EXPECT_EQ(expand(c.text), c.want) << c.text;
  pp->page->currentParagraph = three;
  const std::vector<Case> many = {
      {"[ISSNGLLINEPARA yes no]", "no"}, {"[ISSNGLLINEPARA * no]", "no"}, {"[ISSNGLLINEPARA yes]|", "|"}};
  for (const Case& c : many) EXPECT_EQ(expand(c.text), c.want) << c.text;
  pp->page->currentParagraph = nullptr;
  EXPECT_EQ(expand("[ISSNGLLINEPARA yes]"), "error 25");
  pp->doc->currentPage = -1;
  EXPECT_EQ(expand("[ISSNGLLINEPARA yes]"), "error 25");
}

TEST_F(ParagraphMacrosTest, TheCharacterPictureAndTableBeingWritten) {
  pp->page->currentParagraph = three;
  pp->page->currentGlyphName = "eacute";
  pp->page->currentUnicode = 0xE9;
  pp->page->currentCharCode = 0x8E;
  pp->page->currentAngle = 90.5f;
  const std::vector<Case> character = {
      {"[GLYPHNAME]", "eacute"}, {"[UCHARVAL]", "e9"}, {"[CHARVAL]", "8e"}, {"[ANGLE]", "90.50"},
      {"[PARACOUNT]|", "|"},  // no paragraph statistics on the page
      {"[GLYPHNAME x]", "error 7"},
      {"[LABEL]", "error 25"}};
  for (const Case& c : character) EXPECT_EQ(expand(c.text), c.want) << c.text;
  EXPECT_STREQ(dvkErrorGetMessage(), "LABEL macro out of scope, no active table");
  pp->page->currentGlyphName = nullptr;
  pp->page->currentAngle = -0.125f;
  EXPECT_EQ(expand("[GLYPHNAME]|[ANGLE]"), "|-0.12");

  // A table box not yet on the page gives the label it will be written with; a picture without
  // a labelling annotation gives nothing, and the picture goes before the table.
  DVKAnnot box{};
  snprintf(box.label, sizeof box.label, "%s", "TBL-7");
  pp->page->currentTable = tableCreate(pp->page, &box);
  ASSERT_NE(pp->page->currentTable, nullptr);
  EXPECT_EQ(expand("[LABEL]"), "TBL-7");
  DVKImage picture{};
  pp->page->currentPicture = &picture;
  EXPECT_EQ(expand("[LABEL]|"), "|");
  pp->page->currentPicture = nullptr;

  // A page index whose page object is not made yet writes nothing.
  pp->doc->pages[0] = nullptr;
  EXPECT_EQ(expand("[GLYPHNAME][UCHARVAL][ANGLE][LABEL][PARACOUNT]|"), "|");
  pp->doc->pages[0] = pp->page;
  pp->page->currentParagraph = nullptr;
  EXPECT_EQ(expand("[PARACOUNT]"), "error 25");
  pp->doc->currentPage = -1;
  for (const char* text : {"[GLYPHNAME]", "[UCHARVAL]", "[CHARVAL]", "[ANGLE]", "[LABEL]", "[PARACOUNT]"})
    EXPECT_EQ(expand(text), "error 25") << text;
}

TEST_F(ParagraphMacrosTest, HighlightSetsTheRunsCountWhileAStyleIsSet) {
  EXPECT_EQ(expand("[HIGHLIGHT 3]"), "");
  EXPECT_EQ(runway->highlightCount, 0);  // no style
  DVKStyle* style = dvkStyleCreate();
  ASSERT_NE(style, nullptr);
  runwaySetStyle(runway, style);
  const struct {
    const char* text;
    int32_t count;
  } cases[] = {{"[HIGHLIGHT]", 4}, {"[HIGHLIGHT 7]", 7}, {"[HIGHLIGHT 0]", 4}, {"[HIGHLIGHT x]", 4}, {"[HIGHLIGHT 2]", 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(expand(c.text), "") << c.text;
    EXPECT_EQ(runway->highlightCount, c.count) << c.text;
  }
  EXPECT_EQ(expand("[HIGHLIGHT 1 2]"), "error 7");
  EXPECT_EQ(runway->highlightCount, 2);
  runwaySetStyle(runway, nullptr);
  dvkStyleFree(style);
}

}  // namespace
