#include <gtest/gtest.h>

#include <string>

#include "document/doc_testutil.h"
#include "document/zpdocapi.h"
#include "macros/dvkdocinfomacros.h"
#include "macros_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

class DocInfoMacrosTest : public PageMacroTest {
 protected:
  ScopedZpd zpd;
  MemDoc m;
  void SetUp() override {
    PageMacroTest::SetUp();
    pp->doc->doc = m.doc;
    ZPDict* info = zpDocGetInfoDict(m.doc)->payload.dict;
    zpDictSetIString(info, "Title", u"Caf\u00e9 news");
    zpDictSetString(info, "Author", "A. Writer");
    zpDictSetString(info, "CreationDate", "D:20240315120000Z");
    zpDictSetString(info, "Keywords", "");
    zpDictSetString(info, "Producer", "not a date");
    ZPObj number{};
    number.kind = ZPOBJ_INT;
    zpDictPut(info, zpNameIntern("Pages"), &number);
  }
  void TearDown() override {
    pp->doc->doc = nullptr;
    PageMacroTest::TearDown();
  }
};

TEST_F(DocInfoMacrosTest, EntriesOfTheInfoDictionary) {
  const struct {
    std::string text;
    std::string out;
  } cases[] = {
      {"[AUTHOR]", "A. Writer"},
      {"[AUTHOR %Y]", "A. Writer"},        // an argument only formats dates
      {"[CREATED %Y-%m-%d]", "2024-03-15"},
      {"[CREATED '%Y %%']", "2024 %"},
      {"<[MODIFIED]>", "<>"},              // missing
      {"<[MODIFIED %Y]>", "<>"},
      {"<[SUBJECT]>", "<>"},
      {"<[KEYWORDS]>", "<>"},
      {"[KEY Author]", "A. Writer"},
      {"<[KEY Foo]>", "<>"},
      {"<[KEY Pages]>", "<>"},             // not a string
      {"[KEY]", "error 10"},
      {"[KEY a b]", "error 10"},
      {"[AUTHOR]", "A. Writer"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.out) << c.text;
  // TITLE decodes the UTF-16 string; KEY writes its bytes (zero bytes left out).
  EXPECT_EQ(expandWide(u"[TITLE]"), u"Caf\u00e9 news");
  EXPECT_EQ(expandWide(u"[KEY Title]"), u"\u00fe\u00ffCaf\u00e9 news");
  EXPECT_NE(expand("[CREATED]").find("2024"), std::string::npos) << expand("[CREATED]");
  EXPECT_EQ(expand("[AUTHOR]", 5), "error 1");
  EXPECT_EQ(expand("[KEY Author]", 5), "error 1");
  char raw[6];
  EXPECT_EQ(docInfoGetRaw(m.doc, "Author", raw, sizeof raw), 5);
  EXPECT_STREQ(raw, "A. Wr");
  EXPECT_EQ(docInfoGetRaw(m.doc, "Nothing", raw, sizeof raw), -1);
  noDocument();
  for (const char* text : {"[TITLE]", "[CREATED %Y]", "[KEY Title]", "[KEY]"}) EXPECT_EQ(expand(text), "error 25") << text;
  EXPECT_STREQ(dvkErrorGetMessage(), "KEY macro out of Scope, no Active document");
}

}  // namespace

namespace {

// The families reach a real document through the engine's own expansion of tvtool.
TEST(DocInfoMacrosTool, ExpandWritesTheInfoOfARealFile) {
  TempDir dir;
  const std::string in = dir.path + "/in.pdf";
  ASSERT_EQ(ghostscriptPdf(in, "[ /Title (Quarterly report) /Author (Ann Lee) /DOCINFO pdfmark "
                               "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Hello) show showpage")
                .status,
            0);
  ToolRun run = tvtool("expand " + q(in) + " " + q("[TITLE]|[AUTHOR]|[KEY Author]|[PAGEPOSX]") + " --page 1");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Quarterly report|Ann Lee|Ann Lee|0.00"), std::string::npos) << run.out;
  run = tvtool("expand " + q(in) + " " + q("[POSX]"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("POSX"), std::string::npos) << run.out;
}

}  // namespace
