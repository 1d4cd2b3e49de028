// The character-set audit of a document's fonts on files made at test time (reportlab, and PDFs
// written by hand around a DejaVu subset that fontTools makes), and the HTML font report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "fonts/zpfontaudit.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontAudit : public ::testing::Test {
 protected:
  static TempDir* dir;
  static std::string made;  // the fixture script's output when it failed

  static void SetUpTestSuite() {
    dir = new TempDir;
    if (!exists(kDejaVu) || run("/usr/bin/python3 -c 'import reportlab, fontTools'").status != 0) return;
    ToolRun r = run("/usr/bin/python3 " + q(testFile("fonts/make_audit_pdfs.py")) + " " + q(dir->path) + " " +
                    q(kDejaVu));
    if (r.status != 0) made = "fixtures failed: " + r.out;
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  ScopedGlobal global;
  ScopedZpd zpd;
  ZPDoc* doc = nullptr;
  ZPFontAudit* audits = nullptr;
  int32_t count = 0;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ASSERT_TRUE(made.empty()) << made;
    if (!exists(dir->file("doc.pdf"))) GTEST_SKIP() << "reportlab, fontTools or DejaVu Sans is not installed";
  }
  void TearDown() override {
    zpFontAuditFree(audits, count);
    if (doc) zpDocClose(doc);
  }

  // Audits fixture file against the charset fixture; the record of that name, or null.
  void audit(const char* file, int variants = 0) {
    doc = zpDocOpen(dir->file(file).c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    int error = -1;
    audits = zpDocCheckFontsCharSets(doc, &count, dir->file("charset.pdf").c_str(), nullptr, 0, variants, &error);
    EXPECT_EQ(error, 0) << dvkErrorGetMessage();
  }
  const ZPFontAudit* record(const std::string& name) const {
    for (int32_t i = 0; i < count; i++)
      if (name == audits[i].name) return &audits[i];
    return nullptr;
  }
};
TempDir* FontAudit::dir = nullptr;
std::string FontAudit::made;

std::u16string text(const ichar* t) { return t ? std::u16string(t) : std::u16string(); }

std::vector<std::string> names(const ZPFontAuditNames& list) {
  return std::vector<std::string>(list.names, list.names + list.count);
}

}  // namespace

TEST_F(FontAudit, CharacterSetIsTheFirstPagesTextWithTheNonBreakingHyphenAsAHyphen) {
  int32_t n = 0;
  ichar* list = loadCharacterSetFromPDF(dir->file("charset.pdf").c_str(), &n);
  ASSERT_NE(list, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(text(list), u"Hi f\uFB01\u0416\u2011\u4E2D");
  EXPECT_EQ(n, 8);
  free(list);

  uint8_t* flags = loadCharacterSetForFlightCheck(dir->file("charset.pdf").c_str(), &n);
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(n, 8);
  for (ichar u : std::u16string(u"Hi f\uFB01\u0416-\u4E2D")) EXPECT_EQ(flags[u], 1) << int(u);
  EXPECT_EQ(flags[0x2011], 0);
  EXPECT_EQ(flags[int('a')], 0);
  free(flags);

  EXPECT_EQ(loadCharacterSetForFlightCheck(dir->file("none.pdf").c_str(), &n), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_EQ(n, 0);
}

// The embedded DejaVu subset lacks U+0416 and U+4E2D; the installed DejaVu Sans shows U+0416, so
// only U+4E2D stays and the font is not "on disk" for the set. Helvetica (no installed font of that
// name) keeps both. U+FB01 is in neither font, but both show f and i.
TEST_F(FontAudit, MissingCharactersAreThoseNoFontOfTheNameShows) {
  audit("doc.pdf");
  ASSERT_EQ(count, 2);
  const ZPFontAudit* dejavu = record("DejaVuSans");
  const ZPFontAudit* helvetica = record("Helvetica");
  ASSERT_TRUE(dejavu && helvetica);
  EXPECT_EQ(text(dejavu->missing), u"\u4E2D");
  EXPECT_EQ(dejavu->missingCount, 1);
  EXPECT_EQ(dejavu->onDisk, 0);
  EXPECT_EQ(text(dejavu->wanted), u" -Hfi\u0416\u4E2D\uFB01");
  EXPECT_EQ(text(helvetica->missing), u"\u0416\u4E2D");
  EXPECT_EQ(helvetica->onDisk, 0);
  // Standard fonts on built-in metrics are never listed as unembedded or without ToUnicode.
  for (const ZPFontAudit* a : {dejavu, helvetica}) {
    EXPECT_EQ(a->fontCount, 1);
    EXPECT_EQ(a->unembedded.count + a->noToUnicode.count + a->manyToOne.count, 0) << a->name;
    EXPECT_EQ(a->flagged, 1);
  }
  int32_t pos = 0;
  EXPECT_EQ(zpFontAuditHasMissing(audits, count), 1);
  EXPECT_NE(zpFontAuditNextMissing(audits, count, &pos), nullptr);
  EXPECT_NE(zpFontAuditNextMissing(audits, count, &pos), nullptr);
  EXPECT_EQ(zpFontAuditNextMissing(audits, count, &pos), nullptr);
  EXPECT_EQ(pos, 0);
}

// The document's own text as the set: everything it shows, so nothing is missing; the installed
// DejaVu Sans shows it all, so the record says the font is on disk.
TEST_F(FontAudit, TheDocumentsOwnTextIsShownByItsFonts) {
  doc = zpDocOpen(dir->file("doc.pdf").c_str());
  ASSERT_NE(doc, nullptr);
  int32_t n = 0, setCount = 0;
  ichar* chars = zpDocGetTextCharacters(doc, 0, -1, &n);
  ASSERT_NE(chars, nullptr);
  EXPECT_EQ(text(chars), u"Helo findPawrs");
  uint8_t* set = zpCharacterSetFlags(chars, n, &setCount);
  free(chars);
  int error = -1;
  audits = zpDocCheckFontsWithSet(doc, &count, set, setCount, nullptr, 0, 1, &error);
  free(set);
  ASSERT_EQ(count, 2);
  const ZPFontAudit* dejavu = record("DejaVuSans");
  ASSERT_NE(dejavu, nullptr);
  EXPECT_EQ(dejavu->missingCount, 0);
  EXPECT_EQ(dejavu->missing, nullptr);
  EXPECT_EQ(dejavu->onDisk, 1);
  // DejaVu Sans comes in bold and oblique on this machine.
  EXPECT_EQ(dejavu->styleCode, 0);
  EXPECT_EQ(dejavu->hasBold, 1);
  EXPECT_EQ(dejavu->hasItalic, 1);
}

TEST_F(FontAudit, CopiesUnderTwoSubsetTagsShareOneRecord) {
  audit("grouped.pdf");
  const ZPFontAudit* dejavu = record("ABCDEF+DejaVuSans") ? record("ABCDEF+DejaVuSans") : record("DejaVuSans");
  ASSERT_NE(dejavu, nullptr);
  EXPECT_STREQ(dejavu->name, "DejaVuSans");
  EXPECT_EQ(dejavu->fontCount, 2);
  EXPECT_EQ(names(dejavu->unembedded), std::vector<std::string>{"GHIJKL+DejaVuSans"});
  EXPECT_EQ(names(dejavu->noToUnicode), (std::vector<std::string>{"ABCDEF+DejaVuSans", "GHIJKL+DejaVuSans"}));
  EXPECT_EQ(dejavu->manyToOne.count, 0);

  const ZPFontAudit* serif = record("DejaVuSerif");
  ASSERT_NE(serif, nullptr);
  EXPECT_EQ(names(serif->manyToOne), std::vector<std::string>{"DejaVuSerif"});
  EXPECT_EQ(names(serif->unembedded), std::vector<std::string>{"DejaVuSerif"});
  EXPECT_EQ(serif->noToUnicode.count, 0);
  EXPECT_EQ(count, 2);

  TempDir out;
  FILE* file = zpFontReportOpen(out.file("r.html").c_str(), "grouped.pdf");
  ASSERT_NE(file, nullptr);
  zpFontAuditWriteHTML(audits, count, file, nullptr, 0, audits, count, 0, nullptr, 0);
  ASSERT_EQ(zpFontReportClose(file), 0);
  std::string html = readFile(out.file("r.html"));
  EXPECT_NE(html.find("<H4>Font:\tDejaVuSans</H4>\n"), std::string::npos) << html;
  EXPECT_NE(html.find("This font is partially unembedded in the pdf<BR><BR>\n"), std::string::npos) << html;
  EXPECT_NE(html.find("<H4>Unembedded Fonts Missing a To-Unicode map:</H4>\nGHIJKL+DejaVuSans<BR><BR>"),
            std::string::npos)
      << html;
}

TEST_F(FontAudit, ASymbolOnlyDocumentHasNoRecord) {
  audit("symbol.pdf");
  EXPECT_EQ(audits, nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(FontAudit, OnlyTheAskedForFontsAreChecked) {
  doc = zpDocOpen(dir->file("doc.pdf").c_str());
  ASSERT_NE(doc, nullptr);
  int error = -1;
  char helvetica[] = "Helvetica", nowhere[] = "NoSuchFont";
  char* asked[] = {helvetica};
  audits = zpDocCheckFontsCharSets(doc, &count, dir->file("charset.pdf").c_str(), asked, 1, 0, &error);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(audits[0].name, "Helvetica");
  asked[0] = nowhere;
  int32_t n = -1;
  EXPECT_EQ(zpDocCheckFontsCharSets(doc, &n, dir->file("charset.pdf").c_str(), asked, 1, 0, &error), nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(n, 0);
}

// One record as the report writes it, with every part it can have.
TEST(FontAuditReport, OneRecordInFull) {
  ScopedGlobal global;
  TempDir dir;
  ZPFontAudit* audit = zpFontAuditCreate(1);
  ASSERT_NE(audit, nullptr);
  snprintf(audit->name, sizeof audit->name, "%s", "Bold<&>Face");
  audit->fontCount = 2;
  audit->missing = istrdup(u"AB\u007FCD\u4E2D");
  audit->missingCount = 6;
  audit->onDisk = 1;
  audit->badWidths = 1;
  audit->styleCode = 1;  // bold: the regular, italic and bold italic lines, in that order
  audit->hasRegular = audit->hasBoldItalic = 1;
  char* one[] = {strdup("XYZABC+Bold<&>Face")};
  audit->unembedded = ZPFontAuditNames{static_cast<char**>(malloc(sizeof one)), 1, 1};
  audit->unembedded.names[0] = one[0];
  audit->noToUnicode = ZPFontAuditNames{static_cast<char**>(malloc(sizeof one)), 1, 1};
  audit->noToUnicode.names[0] = strdup(one[0]);
  const char* spaces[] = {"DeviceRGB"};

  FILE* file = zpFontReportOpen(dir.file("r.html").c_str(), "a.pdf");
  ASSERT_NE(file, nullptr);
  zpFontAuditWriteHTML(audit, 1, file, nullptr, 0, audit, 1, 1, spaces, 1);
  EXPECT_EQ(zpFontReportClose(file), 0);
  EXPECT_EQ(readFile(dir.file("r.html")),
            "<HTML>\n<HEAD>\n<TITLE>Report For a.pdf</TITLE>\n</HEAD>\n\n<BODY>\n"
            "<H2>Flight Check Report for a.pdf<BR>\n-----------------------------</H2>\n\n"
            "<H3>Font Report<BR>-----------</H3>\n"
            "<H4>Font:\tBold&lt;&amp;&gt;Face</H4>\n"
            "Missing Chars:<TABLE BORDER=1>\n<TR ALIGN=CENTER></TR><TR ALIGN=CENTER>"
            "<TD>&lt0041&gt<BR>\"&#65;\"</TD>\n"
            "<TD>&lt0042&gt<BR>\"&#66;\"</TD>\n"
            "<TD>&lt;007F&gt;<BR>\"&#8226\"</TD>\n"
            "<TD>&lt0043&gt<BR>\"&#67;\"</TD>\n"
            "<TD>&lt0044&gt<BR>\"&#68;\"</TD>\n"
            "</TR><TR ALIGN=CENTER><TD>&lt4E2D&gt<BR>\"&#20013;\"</TD>\n"
            "</TR><BR></TABLE><BR>\n"
            "This font is partially unembedded in the pdf<BR><BR>\n"
            "This font is available on disk<BR><BR>\n"
            "There is a version of this font that could possibly have an invalid widths array<BR><BR>\n"
            "Fonts Missing To-Unicode Maps:<BR><BR>\n"
            "-XYZABC+Bold&lt;&amp;&gt;Face<BR>\n"
            "<BR>\n"
            "There is an Standard version of this font available<BR>\n"
            "There is an Bold Italic version of this font available<BR>\n"
            "<H4>Unembedded Fonts Missing a To-Unicode map:</H4>\nXYZABC+Bold&lt;&amp;&gt;Face<BR><BR>"
            "<H4>Colour Spaces in the Document:</H4>\nDeviceRGB<BR>\n"
            "</BODY>\n\n</HTML>");
  zpFontAuditFree(audit, 1);
}

TEST(FontAuditReport, ReportThatCannotBeCreatedIsAnError) {
  ScopedGlobal global;
  EXPECT_EQ(zpFontReportOpen("/nonexistent-folder/r.html", "a.pdf"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CREATE_FAILED);
}

TEST(FontAuditNames, CompareAfterTidying) {
  struct Case {
    const char* a;
    const char* b;
    int same;
  } cases[] = {{"ABCDEF+Arial-Bold", "Arial,Bold", 1}, {"Arial Bold", "ArialBold", 1},
               {"ArialMT", "Arial", 0},  // the markers are kept
               {"Arial", "Helvetica", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(zpFontNameCompare(c.a, c.b), c.same) << c.a << " / " << c.b;
    ichar* a = utf8toistrAlloc(c.a);
    ichar* b = utf8toistrAlloc(c.b);
    EXPECT_EQ(zpFontNameCompareW(a, b), c.same) << c.a << " / " << c.b;
    free(a);
    free(b);
  }
}

// The per-font check as the translation's flight check calls it: a display name, page numbers,
// and a second check of the same name and style that adds to the first record.
TEST_F(FontAudit, ChecksWithADisplayNameAndPagesGroupUnderOneRecord) {
  doc = zpDocOpen(dir->file("doc.pdf").c_str());
  ASSERT_NE(doc, nullptr);
  int32_t setCount = 0;
  uint8_t* set = loadCharacterSetForFlightCheck(dir->file("charset.pdf").c_str(), &setCount);
  ASSERT_NE(set, nullptr);
  audits = zpFontAuditCreate(2);
  const int32_t pages[] = {3, 7};
  ZPFontAuditCheck check{};
  check.fontName = "Helvetica";
  check.familyName = "Helvetica";
  check.charSet = set;
  check.charSetCount = setCount;
  check.auditCount = &count;
  check.displayName = "Body text";
  check.pages = pages;
  check.pageCount = 2;
  check.grouping = 1;
  for (int i = 0; i < 2; i++) ASSERT_EQ(doTransFlightCheck(doc, audits, &check), 0) << dvkErrorGetMessage();
  free(set);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(audits[0].name, "Body text");
  EXPECT_STREQ(audits[0].fontName, "Helvetica");
  EXPECT_EQ(audits[0].fontCount, 1);  // the candidates of the last check
  EXPECT_EQ(text(audits[0].missing), u"\u0416\u4E2D");
  EXPECT_EQ(audits[0].pageCount, 2);
  EXPECT_EQ(audits[0].pages[1], 7);
}
