// Reading a translated translation XML file as the import reads it, and the translation
// configuration the program installs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "edit/zpcharedit_type.h"
#include "export/zptransflight.h"
#include "export/zptransxml.h"
#include "fonts/zpreplacedict.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"
#include "text/test_zptline_fixture.h"
#include "text/zptlchars.h"
#include "text/zptlreflow.h"
#include "text/zptlstyle.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Checks the XML a document's text travels in for translation: reading translated paragraphs,
// exporting a page, and auditing the fonts a translation needs. The reading tests pass strings
// through read, which turns the reader's array into values that can be compared whole. The list
// and flight tests put text into a galley on the fixture's page and reflow it, then work through a
// ZPTransContext, which lives from zpTranslateBegin to zpTranslateEnd. The flight test exports
// before it checks, because its paragraphs refer to the ids found in that export.
struct Para {
  int32_t id, level;
  std::string text;
  // Lets whole vectors of paragraphs be compared with one EXPECT_EQ.
  bool operator==(const Para&) const = default;
};

// A null array from the reader means failure, and only then is the error code reported; clearing
// the error first makes sure that code belongs to this call. The texts are copied before the array
// is freed, so the result outlives it.
std::vector<Para> read(const std::string& xml, int* code = nullptr) {
  int32_t count = -1;
  dvkErrorClear();
  ZPTransPara* paras = zpTransReadParas(xml.data(), int64_t(xml.size()), &count);
  if (code) *code = paras ? 0 : dvkErrorGetCode();
  std::vector<Para> out;
  for (int32_t i = 0; paras && i < count; i++) out.push_back({paras[i].id, paras[i].listLevel, paras[i].text});
  zpTransParasFree(paras, count);
  return out;
}

struct TransXmlTest : ::testing::Test {
  ScopedGlobal global;
};

TEST_F(TransXmlTest, ParagraphsAreReadAsTheImportReadsThem) {
  // The input mixes what is kept with what is dropped. Element and attribute names of paragraphs
  // may be in either case, but STORY must be in capitals. A list item counts as a paragraph, with
  // the number of lists around it as its level: item 5 sits in one UL, item 6 in two. BR reads as
  // a carriage return and TAB as a tab. A paragraph with no id, or one that is not a number, is
  // left out.
  const std::string xml =
      "text before the first tag <?xml version='1.0' encoding='UTF-8'?><DOC><STORY galley_ids='1' pagenum='1'>\n"
      "<p id='3' align='left'>The sea. <b>Bold</b> &amp; more</p>\n"
      "<P ID='4'>Caf\xC3\xA9 &#x1f600; \xF0\x9F\x90\x9F<BR/>next<TAB/>cell</P>\n"
      "<UL><LI id='5'>item</LI><ul><li id='6'>deeper</li></ul></UL>\n"
      "<p id='x'>no number</p><p>no id</p><q id='7'>not a paragraph</q>\n"
      "</STORY><story><p id='8'>lower-case story names are not stories</p></story>"
      "<STORY><p id='9'>second story</p></STORY></DOC>";
  const std::vector<Para> want = {
      {3, 0, "The sea. Bold & more"},
      {4, 0, "Caf\xC3\xA9 \xF0\x9F\x98\x80 \xF0\x9F\x90\x9F\rnext\tcell"},  // the emoji stay whole UTF-8
      {5, 1, "item"},
      {6, 2, "deeper"},
      {9, 0, "second story"},
  };
  EXPECT_EQ(read(xml), want);
}

TEST_F(TransXmlTest, MalformedFilesGiveError12) {
  // Three ways to be malformed: a paragraph still open at the end, a STORY closed by the wrong
  // tag, and text with no element at all.
  for (const char* xml : {"<DOC><STORY><p id='1'>open", "<DOC><STORY></DOC>", "no markup at all"}) {
    int code = 0;
    read(xml, &code);
    EXPECT_EQ(code, DVK_ERR_SYNTAX) << xml;
    EXPECT_NE(std::string(dvkErrorGetMessage()).find("XML Parse Error"), std::string::npos);
  }
  // Entities that would expand without end stay bounded.
  std::string bomb = "<!DOCTYPE d [<!ENTITY a 'aaaaaaaaaa'>";
  for (char c = 'b'; c <= 'k'; c++) bomb += std::string("<!ENTITY ") + c + " '&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";'>";
  bomb += "]><DOC><STORY><p id='1'>&k;</p></STORY></DOC>";
  std::vector<Para> paras = read(bomb);
  // Two outcomes pass: the reader may refuse the file and give no paragraph, or return the one
  // paragraph with its text under the limit.
  ASSERT_LE(paras.size(), 1u);
  if (!paras.empty()) EXPECT_LT(paras[0].text.size(), size_t(64) << 20);
}

TEST_F(TransXmlTest, LoadingDropsControlCharactersButTabs) {
  TempDir dir;
  std::string raw = "<DOC>\r\n<STORY>\t<p id='1'>a";
  // Added on its own because in a literal the b that follows would be taken as part of the hex
  // escape.
  raw += '\x01';
  raw += "b</p>\n</STORY></DOC>\n";
  writeFile(dir.file("t.xml"), raw);
  int64_t length = 0;
  char* text = loadTranslationXMLFile(dir.file("t.xml").c_str(), &length);
  ASSERT_NE(text, nullptr);
  // Line breaks count as control characters here, so the CR LF and LF are gone along with the 01
  // byte; the tab stays.
  EXPECT_STREQ(text, "<DOC><STORY>\t<p id='1'>ab</p></STORY></DOC>");
  EXPECT_EQ(length, int64_t(strlen(text)));
  free(text);
  EXPECT_EQ(loadTranslationXMLFile(dir.file("none.xml").c_str(), &length), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
}

TEST_F(TransXmlTest, TheInstalledConfigurationMakesParagraphLines) {
  DVKPrefs* config = nullptr;
  const std::string path = taveloSourceDataDir() + "/autotransXML.cfg";
  ASSERT_EQ(dvkPrefsLoad(&config, path.c_str(), nullptr, nullptr), 0) << dvkErrorGetMessage();
  char* para = dvkPrefsGetString(config, "PARA MARKUP", "Start");
  ASSERT_NE(para, nullptr);
  // The marker [FID] is where the paragraph's number goes: an export with this same configuration
  // writes <p id='2'. The reader drops paragraphs without a numeric id, so a start without it
  // would lose the translation.
  EXPECT_EQ(std::string(para).rfind("<p id='[FID]'", 0), 0u) << para;
  free(para);
  char* end = dvkPrefsGetString(config, "PARA MARKUP", "End");
  ASSERT_NE(end, nullptr);
  // The newline puts each exported paragraph on a line of its own.
  EXPECT_STREQ(end, "</p>\n");
  free(end);
  for (const char* section : {"DOC MARKUP", "STORY MARKUP", "CHAR MAP"})
    EXPECT_GT(dvkPrefsCountEntries(config, section), 0) << section;
  dvkPrefsFree(config);
}

}  // namespace

// List levels: the export opens a bullet list for each level a paragraph goes deeper, writes the
// paragraph as a list item, and closes the lists when the level falls and at the story's end.
namespace {

struct TransListTest : TextLineTest {
  // Exports to the same list.xml each time, replacing the previous result. The range 0 to 0 takes
  // in page 0, so both of its ends are included. The file is read only once zpTranslateEnd has
  // finished with the context. If no context can be made, the failure is recorded and an empty
  // string returned.
  std::string exportPage(const std::string& configPath) {
    const std::string xml = dir.file("list.xml");
    ZPTransContext* c = zpTranslateBegin(doc, xml.c_str(), configPath.c_str());
    EXPECT_NE(c, nullptr) << dvkErrorGetMessage();
    if (!c) return "";
    zpTransSetPageRange(c, 0, 0);
    EXPECT_EQ(zpTranslateExport(c), 0) << dvkErrorGetMessage();
    zpTranslateEnd(c);
    return readFile(xml);
  }
};

TEST_F(TransListTest, ListLevelsOpenAndCloseBulletLists) {
  ZPRect rect{280, 20, 20, 280};  // top, left, bottom, right
  ZPTLine* first = zpPageAddTextGalley(page, &rect, font, 10, 0);
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  const std::u16string text = u"Intro words\nFirst item\nDeeper item\nBack out\nClosing words";
  // The insertion returns the number of UTF-16 units it took, so a partial insertion fails here.
  ASSERT_EQ(zpTLInsertString(first, 0, reinterpret_cast<const ichar*>(text.c_str()), font, 10, nullptr, nullptr),
            int32_t(text.size()))
      << dvkErrorGetMessage();
  page->galleysBuilt = 1;
  ASSERT_EQ(zpTLReflow(first, 0, nullptr), 0) << dvkErrorGetMessage();
  // The paragraphs' first lines, in order, and the level each is given.
  std::vector<ZPTLine*> paragraphs;
  // Walks the lines and notes where each paragraph starts. A paragraph that wraps over several
  // lines is counted once, at its first; the last one may end without a paragraph mark, so the end
  // of the chain closes it as well.
  for (ZPTLine* l = zpTLGetFirstLine(first), *start = l; l; l = l->next)
    if (zpTLEndsWithParaMark(l) || !l->next) {
      paragraphs.push_back(start);
      start = l->next;
    }
  ASSERT_EQ(paragraphs.size(), 5u);
  const int levels[] = {0, 1, 2, 1, 0};
  // Paragraphs of level 0 are left without the attribute, so the export also has to cope with its
  // absence.
  for (size_t i = 0; i < paragraphs.size(); i++)
    if (levels[i]) ASSERT_EQ(zpTLSetParaRealAttr(paragraphs[i], "ListLevel", float(levels[i])), 0) << dvkErrorGetMessage();

  const std::string xml = exportPage(taveloSourceDataDir() + "/autotransXML.cfg");
  // Picks out just the list tags and the paragraph starts. Group 1 is the tag's name, with its
  // slash when it closes, and group 4 the digit of a paragraph's list attribute; the id is matched
  // only to get past it.
  std::regex element(R"re(<(/?UL|p)[ >]( ?id='\d+')?( list='(\d)')?)re");
  std::string shape;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it)
    shape += (*it)[1].str() + ((*it)[4].matched ? (*it)[4].str() : "") + " ";
  // For levels 0, 1, 2, 1, 0, each rise opens a list before its paragraph and each fall closes one
  // before the next. The digit after p is the level, which paragraphs outside a list do not carry.
  EXPECT_EQ(shape, "p UL p1 UL p2 /UL p1 /UL p ") << xml;
  EXPECT_NE(xml.find(">Deeper item</span></p>"), std::string::npos) << xml;
  TempDir lint;
  writeFile(lint.file("l.xml"), xml);
  EXPECT_EQ(run("xmllint --noout " + q(lint.file("l.xml"))).status, 0);

  // A story that ends inside a list closes every list it opened.
  ASSERT_EQ(zpTLSetParaRealAttr(paragraphs[4], "ListLevel", 2), 0);
  const std::string open = exportPage(taveloSourceDataDir() + "/autotransXML.cfg");
  const size_t story = open.find("</STORY>");
  ASSERT_NE(story, std::string::npos);
  // The last paragraph now goes from level 1 to 2, so two lists are open when the story ends. Each
  // "</UL>" with its newline is 6 characters, which makes the 12 compared.
  EXPECT_EQ(open.substr(story - 12, 12), "</UL>\n</UL>\n") << open;
}

}  // namespace

// The flight check: one audit per font, bold and italic the translation will be drawn in; a font
// the document replaced is checked as its replacement, and one replaced by "(ignore)" not at all.
namespace {

TEST_F(TransListTest, FlightCheckAuditsEachFontOfTheTranslation) {
  ZPRect rect{280, 20, 20, 280};
  ZPTLine* first = zpPageAddTextGalley(page, &rect, font, 10, 0);
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  const std::u16string text = u"First words\nSecond words";
  ASSERT_EQ(zpTLInsertString(first, 0, reinterpret_cast<const ichar*>(text.c_str()), font, 10, nullptr, nullptr),
            int32_t(text.size()));
  page->galleysBuilt = 1;
  ASSERT_EQ(zpTLReflow(first, 0, nullptr), 0) << dvkErrorGetMessage();
  // The checks below use ids 1 and 2, so the test stops here if the export did not number a second
  // paragraph.
  ASSERT_NE(exportPage(taveloSourceDataDir() + "/autotransXML.cfg").find("<p id='2'"), std::string::npos);

  const std::string xml = dir.file("translated.xml");
  // Writes the paragraphs as a translated file and runs the check on it, with no export path since
  // nothing is exported. Each audit becomes one string of name, bold and missing characters, such
  // as "Nowhere Sans b0 [qz]"; a null missing list shows as empty brackets. The audits are freed
  // before the context ends.
  auto check = [&](const std::string& paragraphs) {
    writeFile(xml, "<DOC><STORY>" + paragraphs + "</STORY></DOC>");
    ZPTransContext* c = zpTranslateBegin(doc, nullptr, (taveloSourceDataDir() + "/autotransXML.cfg").c_str());
    EXPECT_NE(c, nullptr);
    std::vector<std::string> out;
    if (!c) return out;
    zpTransSetPage(c, page);
    zpTransSetImportPath(c, xml.c_str());
    ZPFontAudit* audits = nullptr;
    int32_t count = 0;
    EXPECT_EQ(zpTransFlightCheck(c, &audits, &count), 0) << dvkErrorGetMessage();
    for (int32_t i = 0; i < count; i++) {
      char* missing = audits[i].missing ? istrtoUTF8Alloc(audits[i].missing) : nullptr;
      out.push_back(std::string(audits[i].fontName[0] ? audits[i].fontName : audits[i].name) + " b" +
                    std::to_string(audits[i].bold) + " [" + (missing ? missing : "") + "]");
      free(missing);
    }
    if (audits) zpFontAuditFree(audits, count);
    zpTranslateEnd(c);
    return out;
  };
  using V = std::vector<std::string>;
  // One font: one audit, each character once; a non-breaking hyphen is checked as '-'.
  EXPECT_EQ(check("<p id='1'>abba \xE2\x80\x91 cd</p><p id='2'>dc <strong>ab</strong></p>"), (V{"TestFont b0 []"}));
  // A family the markup names is a font of its own; the characters it lacks are missing.
  EXPECT_EQ(check("<p id='1'>ab <span style='font-family: Nowhere Sans;'>zq</span></p><p id='99'>none</p>"),
            (V{"TestFont b0 []", "Nowhere Sans b0 [qz]"}));
  // Replaced by "(ignore)": not checked. Replaced by the paragraph's font: checked as that font.
  ASSERT_EQ(zpReplaceDictAdd(doc, "Nowhere Sans", "TestFont", nullptr), 0) << dvkErrorGetMessage();
  // The same markup as before, but "Nowhere Sans" now stands for TestFont, so its letters join
  // that font's audit and nothing is missing.
  EXPECT_EQ(check("<p id='1'>ab <span style='font-family: Nowhere Sans;'>zq</span></p>"), (V{"TestFont b0 []"}));
  ASSERT_EQ(zpReplaceDictAdd(doc, "TestFont", "(ignore)", nullptr), 0) << dvkErrorGetMessage();
  // Replacements add up in the document, so this one must come last: with TestFont ignored,
  // neither paragraph is audited, not even the one holding a Japanese character.
  EXPECT_EQ(check("<p id='1'>ab</p><p id='2'>\xE6\x97\xA5</p>"), V{});
}

}  // namespace
