// The output driver, the galley writer and the character-format markup, on pages written here and
// analysed by the engine: what a style writes around paragraphs and runs, in which order markup
// closes and opens, hyphens at line ends, escaping, and that nothing is written without a nozzle.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvkcharformat.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkproforma.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis/dvkmacrohooks.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/dvkstory.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkdocoutput.h"
#include "export/dvkgalleywriter.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "macros/dvkschemescan.h"
#include "macros/zpmacroshooks.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Length counts the data alone; the line break before endstream is not part of it.
std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page with /F1 Helvetica and /F2 Helvetica-Bold.
std::string onePage(const std::string& content) {
  // The references rest on the order of this list: the catalogue is object 1, the page 3, its
  // contents 4 and the two fonts 5 and 6. An object put in between would shift every number after
  // it.
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R"
                  " /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
                  stream(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"});
}

// The tests' HTML export configuration with a buffer of 4096 characters.
std::string htmlExportConfig() {
  std::string config = readFile(testFile("export/html_export.cfg"));
  // The 8 is the length of the placeholder. If the configuration lacked it, find would return npos
  // and replace would throw std::out_of_range.
  config.replace(config.find("@BUFFER@"), 8, "4096");
  return config;
}

std::string utf8(const ichar* text) {
  // A null text becomes a visible word, so a comparison that fails on it shows the null instead of
  // crashing.
  if (!text) return "(null)";
  char* s = istrtoUTF8Alloc(text);
  std::string out = s ? s : "";
  free(s);
  return out;
}

// Holds one run context with one open document, and a style with its output map. SetUp opens a
// small default page; a test that needs its own content calls reopen, then sets its markup, since
// the style is made anew with the document. Text is obtained in two ways: through a memory nozzle
// between collect and written, or as the return value of page and expanded.
class OutputDriver : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  DVKOutputMap* map = nullptr;
  DVKStyle* style = nullptr;
  // Non-null exactly while a collecting nozzle of this fixture is on the run context's stack;
  // collect, written, TearDown and reopenFile rely on that to keep pushes and pops in balance.
  DVKNozzle* memory = nullptr;

  void open(const std::string& content) { openFile(onePage(content)); }
  // The document of the file's bytes, with the style and output map the tests write through.
  void openFile(const std::string& pdf) {
    const std::string path = dir.file("page.pdf");
    writeFile(path, pdf);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    map = dvkOutputMapCreate();
    style = dvkStyleCreate();
    ASSERT_TRUE(map && style);
    // The style refers to the map from here on, which is why TearDown frees the style first.
    dvkStyleSetOutputMap(style, map);
    runwaySetDoc(runway, doc);
  }
  void SetUp() override { open("BT /F1 12 Tf 20 250 Td (Words) Tj ET"); }
  // Frees in the reverse order of dependence: the nozzle leaves the stack while the run context
  // exists, the style goes before its map, the statistics before the document they are looked up
  // by, and the run context last because the document was opened in it.
  void TearDown() override {
    if (memory) runwayPopNozzle(runway);
    dvkStyleFree(style);
    dvkOutputMapFree(map);
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
  void reopen(const std::string& content) { reopenFile(onePage(content)); }
  void reopenFile(const std::string& pdf) {
    // TearDown is virtual, so in a derived fixture this runs the override as well. It leaves the
    // pointers as they were: memory is cleared below and the other four are set again by openFile.
    TearDown();
    memory = nullptr;
    openFile(pdf);
  }

  // Collects what is written from now on.
  void collect(int32_t markup = DVK_NOZZLE_MARKUP_NONE) {
    // A nozzle still collecting is dropped together with its text, so at most one nozzle of the
    // fixture is on the stack.
    if (memory) runwayPopNozzle(runway);
    memory = dvkMemNozzleCreate(runway);
    ASSERT_NE(memory, nullptr);
    // The markup is a property of the nozzle and decides which characters of document text are
    // escaped, so it is set before anything can be written.
    dvkNozzleSetMarkup(memory, markup);
    ASSERT_EQ(runwayPushNozzle(runway, memory), 0);
  }
  // Ends the collecting: the text is fetched first, because the nozzle is not used again after the
  // pop. Calling it a second time needs another collect before it.
  std::string written() {
    int64_t length = 0;
    ichar* text = dvkMemNozzleGetText(memory, &length);
    std::string out = text ? utf8(text) : "";
    free(text);
    runwayPopNozzle(runway);
    memory = nullptr;
    return out;
  }
  // The index picks the format the texts belong to; in these tests 0 answers to the bold bit, 1 to
  // italic, 7 to highlighting and 8 to the colour. Markup with a lower nesting number encloses
  // markup with a higher one.
  void markup(int32_t index, const char* start, const char* end, int32_t nesting) {
    ASSERT_EQ(dvkStyleSetCharMarkup(style, index, start, end, nesting), 0);
  }
  // The start and end texts are templates: macros in square brackets inside them are expanded when
  // the section is written.
  void section(int32_t kind, const char* start, const char* end) {
    ASSERT_EQ(dvkStyleSetSectionMarkup(runway, style, kind, start, end), 0);
  }

  // Exports the page through a configuration of that text into out; the export's result.
  int exportConfigured(const std::string& text, const std::string& out) {
    writeFile(dir.file("export.cfg"), text);
    DVKPrefs* prefs = nullptr;
    char owner[64] = {};
    int32_t version = 0;
    EXPECT_EQ(dvkPrefsLoad(&prefs, dir.file("export.cfg").c_str(), owner, &version), 0) << dvkErrorGetMessage();
    // The -1 stands for a configuration that could not be loaded, so the caller's comparison fails
    // as well as the check above.
    const int rc = prefs ? outputExportConfigured(doc, prefs, out.c_str(), 0, 0) : -1;
    dvkPrefsFree(prefs);
    return rc;
  }

  // The first page gathered and analysed (the caller frees it); NULL when it cannot be.
  DVKPage* analysed() {
    // The order matters: the page's statistics are gathered and put in order before the page is
    // fetched and analysed, so the analysis finds them ready.
    EXPECT_EQ(statsGatherPage(doc, 0), 0) << dvkErrorGetMessage();
    statsReorder(doc);
    DVKPage* p = dvkDocGetPage(doc, 0);
    if (!p) return nullptr;
    int rc = dvkPageAnalyse(p);
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    if (rc) {
      // On failure the page is freed here, since the caller gets null and has nothing left to
      // free.
      dvkPageFree(p);
      return nullptr;
    }
    return p;
  }
  // The analysed page written through the style.
  std::string expanded(DVKPage* p) {
    // The page stays the caller's. A failed expansion comes back as a text starting with "error",
    // so the mismatch in the test prints the reason; the inner test guards against building a
    // string from a null message.
    int32_t length = 0;
    ichar* text = dvkPageExpandStyle(p, style, &length);
    std::string out = text ? utf8(text) : "error: " + std::string(dvkErrorGetMessage() ? dvkErrorGetMessage() : "");
    free(text);
    return out;
  }
  // The page analysed and written through the style.
  std::string page() {
    DVKPage* p = analysed();
    if (!p) return "no page: " + std::string(dvkErrorGetMessage() ? dvkErrorGetMessage() : "");
    std::string out = expanded(p);
    dvkPageFree(p);
    return out;
  }
};

constexpr uint32_t kBold = DVK_STYLE_BOLD, kItalic = DVK_STYLE_ITALIC;

// The levels are 1 for the colour and the index 9 markup, 2 for bold and 3 for italic. Ending a
// format means closing everything nested deeper, then opening again what is still wanted.
TEST_F(OutputDriver, CharacterMarkupClosesAndOpensByNesting) {
  markup(0, "<b>", "</b>", 2);
  markup(1, "<i>", "</i>", 3);
  markup(8, "<c>", "</c>", 1);
  markup(9, "<id>", "</id>", 1);
  // One change of format: the bits and colour wanted next, and the text that closing and opening
  // together must write for it.
  struct Step {
    uint32_t bits;
    uint32_t colour;
    const char* expected;
  };
  struct Case {
    const char* name;
    int markupMode;
    std::vector<Step> steps;
    uint32_t openAfter;
  };
  // In the colour case the bits stay the same, but the colour sits at level 1 with bold and italic
  // inside it. So all four markups close from the innermost outwards and open again in the
  // opposite order.
  const Case cases[] = {
      {"a bold piece after a plain one opens bold only, a plain one closes it",
       1,
       {{0, 0, ""}, {kBold, 0, "<b>"}, {0, 0, "</b>"}},
       0},
      {"a colour change inside bold italic closes down to the colour's level and opens again",
       1,
       {{kBold | kItalic, 0xFF0000, "<id><c><b><i>"}, {kBold | kItalic, 0x00FF00, "</i></b></c></id><id><c><b><i>"}},
       kBold | kItalic},
      {"italic ends inside bold without closing it", 1, {{kBold | kItalic, 0, "<b><i>"}, {kBold, 0, "</i>"}}, kBold},
      {"bold ending inside italic closes italic above it and opens it again",
       1,
       {{kBold | kItalic, 0, "<b><i>"}, {kItalic, 0, "</i></b><i>"}},
       kItalic},
      {"with markup mode off nothing is written but the state follows",
       0,
       {{kBold | kItalic, 0xFF0000, ""}, {kBold, 0, ""}},
       kBold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The open formats are kept in the style, so without the reset a case would begin with the
    // markup the last one left open.
    dvkStyleResetFormatting(style);
    style->markupMode = c.markupMode;
    std::string all, expected;
    for (const Step& s : c.steps) {
      // A fresh nozzle for each step keeps the expected texts apart; the open formats carry over
      // from step to step through the style.
      collect();
      DVKCharFormat want{s.bits, -1, s.colour, 0, nullptr, 255, 0};
      // Closing comes first: it ends what the wanted format lacks, and opening then adds what is
      // missing from the state closing has left.
      ASSERT_EQ(charFormatClose(doc, style, &want), 0) << dvkErrorGetMessage();
      ASSERT_EQ(charFormatOpen(doc, style, &want), 0) << dvkErrorGetMessage();
      EXPECT_EQ(written(), s.expected);
    }
    EXPECT_EQ(style->openBits, c.openAfter);
  }
}

TEST_F(OutputDriver, FontBandsFollowTheBodySize) {
  // Five bands with the body text in band 3; a smaller number means larger type.
  ASSERT_EQ(dvkStyleSetFontBands(style, 5, 3), 0);
  DVKDocStats* stats = statsGet(doc);
  ASSERT_NE(stats, nullptr);
  // The sizes are set by hand, so the bands do not depend on the page. Between 10 and 20 lie bands
  // 3 to 1, with 14 in band 2; between 10 and 6 lie bands 3 to 5, with 8 in band 4. Sizes beyond
  // either end, such as 30 and 1, stay in the outermost band.
  stats->bodySize = 10;
  stats->largestSize = 20;
  stats->smallestSize = 6;
  struct Case {
    float size;
    int32_t band;
  } cases[] = {{10, 3}, {10.4f, 3}, {20, 1}, {30, 1}, {14, 2}, {6, 5}, {8, 4}, {1, 5}};
  for (const Case& c : cases) EXPECT_EQ(fontBandForSize(doc, style, c.size), c.band) << "size " << c.size;
}

TEST_F(OutputDriver, AKindWithItsResetBitClosesOpenMarkupBeforeItsEnd) {
  markup(0, "<b>", "</b>", 1);
  section(DVK_SECTION_PARA, "<p>", "</p>");
  section(DVK_SECTION_ROW, "<tr>", "</tr>");
  style->resetBits = 0x1;  // the paragraph resets, the row does not
  // Bold is opened in both passes. The paragraph's end first closes it and then writes its own
  // text; the row's end writes its text and leaves bold open.
  for (int32_t kind : {DVK_SECTION_PARA, DVK_SECTION_ROW}) {
    dvkStyleResetFormatting(style);
    collect();
    DVKCharFormat bold{kBold, -1, 0, 0, nullptr, 255, 0};
    ASSERT_EQ(charFormatOpen(doc, style, &bold), 0);
    // The last argument 0 asks for the end text of the section.
    ASSERT_EQ(outputSectionMarkup(doc, style, kind, 0), 0) << dvkErrorGetMessage();
    EXPECT_EQ(written(), kind == DVK_SECTION_PARA ? "<b></b></p>" : "<b></tr>");
  }
  // With section output off the end text is kept back.
  style->sectionOutput = 0;
  // Bold is still open from the row's pass and the paragraph has its reset bit, but with section
  // output off even the closing of bold is not written.
  collect();
  ASSERT_EQ(outputSectionMarkup(doc, style, DVK_SECTION_PARA, 0), 0);
  EXPECT_EQ(written(), "");
}

// Square brackets in document text are plain characters, so a word that looks like a macro is
// written as it stands. The ligature U+FB01 comes out as the two letters f and i.
TEST_F(OutputDriver, DocumentTextIsEscapedForTheNozzlesMarkup) {
  struct Case {
    int32_t markup;
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {DVK_NOZZLE_MARKUP_HTML, u"1 < 2 & \"3\" > [TITLE]", "1 &lt; 2 &amp; &quot;3&quot; &gt; [TITLE]"},
      {DVK_NOZZLE_MARKUP_RTF, u"{a} \\b", "\\{a\\} \\\\b"},
      {DVK_NOZZLE_MARKUP_NONE, u"<p>\uFB01", "<p>fi"},
  };
  for (const Case& c : cases) {
    collect(c.markup);
    ASSERT_EQ(outputDocumentText(doc, map, c.text), 0);
    EXPECT_EQ(written(), c.expected);
  }
  // What the character map replaces is the map's text, escaped no further.
  ASSERT_EQ(dvkOutputMapSetEntryC(map, u'&', "&amp;"), 0);
  collect(DVK_NOZZLE_MARKUP_HTML);
  ASSERT_EQ(outputDocumentText(doc, map, u"a & <b>"), 0);
  EXPECT_EQ(written(), "a &amp; &lt;b&gt;");
}

TEST_F(OutputDriver, WithoutANozzleNothingIsWrittenAnywhere) {
  char* before = getcwd(nullptr, 0);
  // Moving into the temporary directory makes a stray output file with a relative name land where
  // the test looks for it.
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  // No collect came before, so there is no nozzle; both calls still report success.
  EXPECT_EQ(outputMacroTextC(doc, style, "text"), 0);
  EXPECT_EQ(outputDocumentText(doc, map, u"text"), 0);
  EXPECT_FALSE(exists(dir.file("output.txt")));
  // The working directory belongs to the whole process, so it is put back before the temporary
  // directory goes away and other tests run.
  ASSERT_EQ(chdir(before), 0);
  free(before);
}

TEST_F(OutputDriver, APageIsWrittenInItsParagraphAndFormatMarkup) {
  reopen("BT /F1 12 Tf 20 250 Td (The first words, then ) Tj /F2 12 Tf (bold) Tj /F1 12 Tf ( and 1 < 2.) Tj ET");
  section(DVK_SECTION_PAGE, "<page>", "</page>");
  section(DVK_SECTION_GALLEY, "<g>", "</g>");
  section(DVK_SECTION_PARA, "<p>", "</p>");
  markup(0, "<b>", "</b>", 1);
  collect(DVK_NOZZLE_MARKUP_HTML);
  const std::string out = page();
  // The blank between the bold and the plain run starts the plain run in the content, but it is
  // written with the word before it. The bold markup therefore closes after the blank.
  EXPECT_EQ(out, "<page><g><p>The first words, then <b>bold </b>and 1 &lt; 2.</p></g></page>");
  // The page went into memory only: the nozzle below it got nothing.
  EXPECT_EQ(written(), "");
}

// A join test that takes "exam" + "ple" and nothing else.
int joinExample(Runway*, const ichar* last, const ichar* next) {
  // The first argument arrives without its hyphen, as "exam". Returning 1 joins the parts and
  // drops the hyphen; 0, as for "well" and "known", keeps the hyphen but still joins the lines.
  return utf8(last) == "exam" && utf8(next) == "ple" ? 1 : 0;
}

TEST_F(OutputDriver, AHyphenAtALineEndJoinsTheLinesAndGoesWhenTheTestAccepts) {
  reopen("BT /F1 12 Tf 20 250 Td (A line that breaks an exam-) Tj 0 -14 Td (ple and a well-) Tj 0 -14 Td"
         " (known word.) Tj ET");
  section(DVK_SECTION_PARA, "<p>", "</p>");
  // Empty galley and page markup leaves the paragraph's markup as the only one in the result.
  section(DVK_SECTION_GALLEY, "", "");
  section(DVK_SECTION_PAGE, "", "");
  const DVKMacroHooks join = {nullptr, joinExample, nullptr, nullptr, nullptr};
  struct Case {
    const char* name;
    const DVKMacroHooks* hooks;
    uint32_t features;
    const char* expected;
  } cases[] = {
      {"the test joins exam-ple; well-known keeps its hyphen", &join, DVK_FEATURE_DEHYPHENATION,
       "<p>A line that breaks an example and a well-known word.</p>"},
      {"without the feature the lines stay apart", &join, 0,
       "<p>A line that breaks an exam-\nple and a well-\nknown word.</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hooks are installed for the process, not for this document, so they outlast the fixture
    // unless they are replaced.
    dvkInstallMacroHooks(c.hooks);
    // Both features are cleared first and then the one of the case is added, so the outcome does
    // not depend on what the document had switched on when it was opened.
    dvkDocSetFeatures(doc, (doc->features & ~uint32_t(DVK_FEATURE_DEHYPHENATION | DVK_FEATURE_LINE_BREAKS)) | c.features,
                      doc->xfeatures);
    const std::string out = page();
    // The regular hooks are put back before the comparison, so no later test runs with the test's
    // join function.
    zpMacrosInstallHooks();
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(OutputDriver, ABlankLineBetweenParagraphsIsAForcedBreakWithParaGaps) {
  for (bool gaps : {false, true}) {
    SCOPED_TRACE(gaps ? "Para Gaps" : "no Para Gaps");
    // The baselines are at 250, 236 and 194: the usual step is 14 and the last one 42, which
    // leaves room for blank lines between the two paragraphs.
    reopen("BT /F1 12 Tf 20 250 Td (The first paragraph has two lines) Tj 0 -14 Td (of words, the second as long.) Tj"
           " 0 -42 Td (The second one comes after a gap.) Tj ET");
    section(DVK_SECTION_PARA, "<p>", "</p>");
    section(DVK_SECTION_GALLEY, "", "");
    section(DVK_SECTION_PAGE, "", "");
    ASSERT_EQ(dvkStyleSetForcedBreak(style, "<br>"), 0);
    dvkDocSetFeatures(doc, (doc->features & ~uint32_t(DVK_FEATURE_PARA_GAPS | DVK_FEATURE_LINE_BREAKS)) |
                               (gaps ? uint32_t(DVK_FEATURE_PARA_GAPS) : 0u),
                      doc->xfeatures);
    const std::string out = page();
    // The break belongs to the end of the first paragraph, before its closing markup. Just this
    // junction is searched for, so the way the two lines above it are joined does not matter here.
    EXPECT_NE(out.find(std::string("as long.") + (gaps ? "<br>" : "") + "</p><p>The second one"), std::string::npos)
        << out;
  }
}

// "Colour" takes the replacement with a capital, "colours" is another word and stays, and "grey."
// is found although a full stop follows it.
TEST_F(OutputDriver, AWordMapReplacesWholeWordsKeepingTheirCapital) {
  reopen("BT /F1 12 Tf 20 250 Td (Colour and colours, the colour < grey.) Tj ET");
  section(DVK_SECTION_PARA, "<p>", "</p>");
  section(DVK_SECTION_GALLEY, "", "");
  section(DVK_SECTION_PAGE, "", "");
  // Each line has a word, a colon and its replacement, which runs to the end of the line and may
  // hold blanks and markup characters.
  writeFile(dir.file("words.lut"), "colour:color\ngrey:gray & <b>\n");
  ASSERT_EQ(runwayLoadWordMap(runway, dir.file("words.lut").c_str()), 0) << dvkErrorGetMessage();
  collect(DVK_NOZZLE_MARKUP_HTML);
  // A replacement is the user's text, written as document text: escaped, never expanded.
  EXPECT_EQ(page(), "<p>Color and colours, the color &lt; gray &amp; &lt;b&gt;.</p>");
}

TEST_F(OutputDriver, TheWordMapIsReadOncePerRunAndAgainWhenItIsLoadedAgain) {
  reopen("BT /F1 12 Tf 20 250 Td (The colour of it.) Tj ET");
  section(DVK_SECTION_PARA, "<p>", "</p>");
  section(DVK_SECTION_GALLEY, "", "");
  section(DVK_SECTION_PAGE, "", "");
  writeFile(dir.file("a.lut"), "colour:color\n");
  writeFile(dir.file("b.lut"), "colour:hue\n");
  ASSERT_EQ(runwayLoadWordMap(runway, dir.file("a.lut").c_str()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(page(), "<p>The color of it.</p>");
  // Kept for a comparison of addresses and not looked into: an unchanged pointer after the second
  // page shows that the map was not read again.
  const void* read = runway->wordMapCache;
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(page(), "<p>The color of it.</p>");
  EXPECT_EQ(runway->wordMapCache, read);  // the second page wrote from the same reading
  // A map loaded again replaces what was read of the first.
  ASSERT_EQ(runwayLoadWordMap(runway, dir.file("b.lut").c_str()), 0) << dvkErrorGetMessage();
  // The new word is the proof here. A changed address would not be a reliable one, since a new
  // reading may be given the memory of the old.
  EXPECT_EQ(page(), "<p>The hue of it.</p>");
}

TEST_F(OutputDriver, HighlightMarksTheNextWordsThatShowACharacter) {
  reopen("BT /F1 12 Tf 20 250 Td (One ) Tj (two ) Tj (three ) Tj (four ) Tj (five) Tj ET");
  section(DVK_SECTION_GALLEY, "", "");
  section(DVK_SECTION_PAGE, "", "");
  markup(7, "<hl>", "</hl>", 1);
  struct Case {
    const char* para;
    const char* expected;
  } cases[] = {
      {"<p>[HIGHLIGHT 2]", "<p><hl>One two </hl>three four five</p>"},
      {"<p>[HIGHLIGHT]", "<p><hl>One two three four </hl>five</p>"},
      {"<p>[HIGHLIGHT 0]", "<p><hl>One two three four </hl>five</p>"},
      {"<p>", "<p>One two three four five</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.para);
    section(DVK_SECTION_PARA, c.para, "</p>");
    EXPECT_EQ(page(), c.expected);
    // The count has run down to zero, so nothing is left over that would mark words in the next
    // case.
    EXPECT_EQ(runway->highlightCount, 0);
  }
}

TEST_F(OutputDriver, TheCharacterMacrosReadTheRunBeingWritten) {
  reopen("BT /F1 12 Tf 20 250 Td (plain ) Tj /F2 12 Tf (\351t\351) Tj ET");
  section(DVK_SECTION_PARA, "", "");
  section(DVK_SECTION_GALLEY, "", "");
  section(DVK_SECTION_PAGE, "", "");
  // Code 0xE9 of the standard encoding is Oslash (U+00D8).
  markup(0, "<b u=\"[UCHARVAL]\" c=\"[CHARVAL]\" a=\"[ANGLE]\">", "</b>", 1);
  // The values come from the code E9 with which the bold run begins and ends, not from the t,
  // which would give 74. UCHARVAL writes the Unicode value, CHARVAL the code in the font, and
  // ANGLE is 0.00 for level text.
  EXPECT_EQ(page(), "plain <b u=\"d8\" c=\"e9\" a=\"0.00\">\xc3\x98t\xc3\x98</b>");
}

TEST_F(OutputDriver, AConfigurationsValuesFillTheValueTable) {
  std::string config = htmlExportConfig();
  // The 16 is the length of the title element being replaced. The second value refers to the
  // first, so it shows that macros inside a value are expanded too.
  config.replace(config.find("<title>-</title>"), 16, "<title>[VALUE who] [VALUE where]</title>");
  const std::string withValues = config + "\n[VALUES]\nwho =Ann;\nwhere =[VALUE who]'s house;\n[-- END --]\n";
  struct Case {
    const char* name;
    std::string text;
    int rc;
    const char* title;
  } cases[] = {
      {"the values are written, a value's own macros expanded", withValues, 0, "<title>Ann Ann's house</title>"},
      {"without the section the name is unknown", config, DVK_ERR_MISSING_KEY, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new document and run context, so the values read in the first case cannot
    // answer for the second, which has no such section.
    reopen("BT /F1 12 Tf 20 250 Td (Words) Tj ET");
    const std::string out = dir.file("v.html");
    EXPECT_EQ(exportConfigured(c.text, out), c.rc) << dvkErrorGetMessage();
    if (c.title) {
      EXPECT_NE(readFile(out).find(c.title), std::string::npos) << readFile(out);
    } else {
      EXPECT_NE(std::string(dvkErrorGetMessage()).find("who"), std::string::npos) << dvkErrorGetMessage();
      // Both cases use the same path, and the first one has written it. The file must be gone now,
      // so a failed export does not leave an earlier result in its place either.
      EXPECT_NE(access(out.c_str(), F_OK), 0);  // a failed export leaves no file
    }
  }
}

// A configuration's entity font rules give the galleys of a font their entity, and with it the
// entity's markup; a rule of another size, or none, leaves the galley as the analysis made it.
TEST_F(OutputDriver, EntityFontRulesGiveTheGalleysOfAFontTheirEntity) {
  std::string config = htmlExportConfig();
  struct Case {
    const char* name;
    const char* rules;
    bool headline;
  } cases[] = {
      {"a rule of the font", "Helvetica-Bol? =Headline;\n", true},
      {"a rule of the font at its size", "Helvetica-Bold =Headline 12;\n", true},
      {"a rule of another size", "Helvetica-Bold =Headline 14;\n", false},
      {"a rule of another font", "Courier* =Headline;\n", false},
      {"no rule", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reopen("BT /F1 12 Tf 20 250 Td (Plain words of the body) Tj ET BT /F2 12 Tf 20 120 Td (Set apart) Tj ET");
    std::string text = config;
    // The rules are added as a section of their own, closed by its end line, so the rest of the
    // configuration is the same in every case.
    if (c.rules) text += std::string("\n[ENTITY FONTS]\n") + c.rules + "[-- END --]\n";
    const std::string out = dir.file("e.html");
    ASSERT_EQ(exportConfigured(text, out), 0) << dvkErrorGetMessage();
    const std::string html = readFile(out);
    const size_t set = html.find("Set apart");
    ASSERT_NE(set, std::string::npos) << html;
    const size_t strong = html.rfind("<strong>", set);
    const size_t plain = html.find("Plain words");
    // The last strong start tag ahead of the text counts if it comes after the body paragraph; one
    // further up belongs to something else. When either text is not found, the comparison is
    // false.
    EXPECT_EQ(strong != std::string::npos && strong > plain, c.headline) << html;
  }
}

// The items of a zone inside the page are written together where its first item comes: with the
// first and the last of three stacked paragraphs in one zone, the middle one follows them.
TEST_F(OutputDriver, AZonesItemsAreWrittenTogetherWhereItsFirstItemComes) {
  reopen("BT /F1 12 Tf 20 250 Td (Alpha) Tj ET BT /F1 12 Tf 20 150 Td (Beta) Tj ET "
         "BT /F1 12 Tf 20 50 Td (Gamma) Tj ET");
  section(DVK_SECTION_PARA, "<p>", "</p>");
  for (const bool zoned : {false, true}) {
    SCOPED_TRACE(zoned ? "zoned" : "one zone");
    // Analysed anew for each pass, because the zone numbers set below stay in the page.
    DVKPage* p = analysed();
    ASSERT_NE(p, nullptr);
    int32_t n = 0;
    // The array is the caller's to free; the galleys in it remain the page's, so changing them
    // changes what is written later.
    DVKGalley** galleys = dvkPageGetGalleys(p, 0, &n);
    ASSERT_EQ(n, 3);
    std::sort(galleys, galleys + n, [](DVKGalley* a, DVKGalley* b) {
      // The boxes are copied and the copies normalised, so top is the larger value for the
      // comparison while the page's own boxes stay as they are.
      ZPRect ba = a->hdr.box, bb = b->hdr.box;
      dvkRectNormalise(&ba), dvkRectNormalise(&bb);
      return ba.top > bb.top;
    });
    if (zoned) {
      ZPRect box{};
      box.top = 300, box.left = 0, box.bottom = 0, box.right = 300;
      ASSERT_EQ(zoneAdd(p, &box, 7, 0), 0);
      // The highest and the lowest paragraph share the zone over the whole page and Beta stays
      // outside. Gamma is therefore pulled up behind Alpha, and Beta follows.
      galleys[0]->hdr.zone = galleys[2]->hdr.zone = 7;
    }
    free(galleys);
    const std::string out = expanded(p);
    dvkPageFree(p);
    EXPECT_EQ(out, zoned ? "<p>Alpha</p><p>Gamma</p><p>Beta</p>" : "<p>Alpha</p><p>Beta</p><p>Gamma</p>");
  }
}

// Zones of one box each inside the next, as a file's beads laid over one another make them: every
// paragraph is written once, in order, however deep they nest.
TEST_F(OutputDriver, ZonesNestedDeeperThanTheLimitWriteEveryItemOnce) {
  // The baselines run from 3950 down to 440 in steps of 90, so forty separate paragraphs fit on a
  // page 4000 high.
  constexpr int kLines = 40;
  std::string content;
  for (int i = 0; i < kLines; i++)
    content += "BT /F1 12 Tf 20 " + std::to_string(3950 - 90 * i) + " Td (Word" + std::to_string(i) + ") Tj ET ";
  reopenFile(makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 4000] /Contents 4 0 R"
                      " /Resources << /Font << /F1 5 0 R >> >> >>",
                      stream(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  section(DVK_SECTION_PARA, "<p>", "</p>");
  DVKPage* p = analysed();
  ASSERT_NE(p, nullptr);
  int32_t n = 0;
  DVKGalley** galleys = dvkPageGetGalleys(p, 0, &n);
  // Every line has to be a galley of its own, or the zones given out below would not hold one item
  // each.
  ASSERT_EQ(n, kLines);
  ZPRect box{};
  box.top = 4000, box.left = 0, box.bottom = 0, box.right = 300;
  for (int32_t i = 0; i < n; i++) {
    // All forty zones have the same box and differ in number alone, 100 to 139, so each of them
    // lies within every other.
    ASSERT_EQ(zoneAdd(p, &box, 100 + i, 0), 0);
    galleys[i]->hdr.zone = 100 + i;
  }
  free(galleys);
  const std::string out = expanded(p);
  dvkPageFree(p);
  size_t at = 0;
  for (int i = 0; i < kLines; i++) {
    const std::string word = "<p>Word" + std::to_string(i) + "</p>";
    // Searching on from the last hit checks the order. The closing tag in the search text keeps
    // Word1 from matching Word10.
    const size_t found = out.find(word, at);
    ASSERT_NE(found, std::string::npos) << word << " in " << out;
    EXPECT_EQ(out.find(word, found + 1), std::string::npos) << word;
    at = found;
  }
}

// The longer pattern wins although it was added second.
TEST(EntityFontRules, LongerPatternsComeFirstAndTheOccurrencePicksAmongThem) {
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);
  const int32_t headline = entityLookup(runway, "Headline");
  const int32_t sub = entityAdd(runway, "SubHead");
  // A size of 0 makes the rule hold for every size.
  ASSERT_EQ(entityAddFontRule(runway, headline, "Times*", 0), 0);
  ASSERT_EQ(entityAddFontRule(runway, sub, "Times-Bold*", 0), 0);
  EXPECT_EQ(findEntityForFont(runway, "Times-BoldItalic", 10, 0), sub);
  // The last argument skips that many matches: 0 gives the longest pattern, 1 the next one, and
  // past the last match the answer is the Text entity. A font that no rule matches gives -1
  // instead.
  EXPECT_EQ(findEntityForFont(runway, "Times-BoldItalic", 10, 1), headline);
  EXPECT_EQ(findEntityForFont(runway, "Times-BoldItalic", 10, 2), entityLookup(runway, "Text"));
  EXPECT_EQ(findEntityForFont(runway, "Times-Roman", 10, 0), headline);
  EXPECT_EQ(findEntityForFont(runway, "Helvetica", 10, 0), -1);
  // An entity number that does not exist is refused when the rule is added.
  EXPECT_EQ(entityAddFontRule(runway, 5000, "x", 0), DVK_ERR_OUT_OF_RANGE);
  runwayFree(runway);
}

// Display items made by hand, the boxes as (left, bottom, right, top).
struct Items {
  std::vector<DVKItemHeader*> made;
  ~Items() {
    for (DVKItemHeader* item : made) ditemFree(item);
  }
  DVKItemHeader* add(int32_t kind, float l, float b, float r, float t) {
    DVKItemHeader* item = ditemCreate(kind, nullptr);
    item->box.left = l, item->box.bottom = b, item->box.right = r, item->box.top = t;
    // A picture carries its area a second time outside the header; both are kept equal.
    if (kind == DITEM_PICTURE) reinterpret_cast<DVKImage*>(item)->region = item->box;
    made.push_back(item);
    return item;
  }
  static void link(DVKItemHeader* a, DVKItemHeader* b) {
    // Both ends of the link are set. The casts require two items made as galleys.
    reinterpret_cast<DVKGalley*>(a)->next = reinterpret_cast<DVKGalley*>(b);
    reinterpret_cast<DVKGalley*>(b)->prev = reinterpret_cast<DVKGalley*>(a);
  }
};

// A result of -1 puts the first item ahead, 1 the second, and 0 neither.
TEST(DisplayOrder, PositionsCompareTopFirstAndSideBySideLeftFirst) {
  Items it;
  struct Case {
    const char* name;
    float a[4], b[4];  // left, bottom, right, top
    int expected;
  } cases[] = {
      {"the higher top first", {10, 200, 100, 300}, {10, 50, 100, 150}, -1},
      {"tops within the tolerance: the left one first", {200, 100, 300, 205}, {10, 100, 100, 200}, 1},
      {"side by side though the tops differ: left first", {200, 100, 300, 250}, {10, 120, 100, 220}, 1},
      {"the same box: neither", {10, 10, 20, 20}, {10, 10, 20, 20}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DVKItemHeader* a = it.add(DITEM_PICTURE, c.a[0], c.a[1], c.a[2], c.a[3]);
    DVKItemHeader* b = it.add(DITEM_PICTURE, c.b[0], c.b[1], c.b[2], c.b[3]);
    EXPECT_EQ(ditemComparePosition(a, b), c.expected);
    // Swapping the items must turn the sign round; a sort that uses the comparison depends on it.
    EXPECT_EQ(ditemComparePosition(b, a), -c.expected);
  }
}

TEST(DisplayOrder, AChainTakesThePictureInTheGapBeforeItsContinuation) {
  struct Case {
    const char* name;
    float continuation[4];  // left, bottom, right, top; the head is at (50, 400, 300, 700)
    float picture[4];
    std::vector<int> order;  // 0 head, 1 continuation, 2 picture, 3 a picture further down
    bool linked;
  } cases[] = {
      {"a picture in the gap comes between and breaks the chain", {50, 50, 300, 250}, {60, 270, 290, 380}, {0, 2, 1, 3}, false},
      {"a picture half in the gap stays where it was", {50, 50, 300, 250}, {200, 270, 500, 380}, {0, 1, 2, 3}, true},
      {"a continuation beside the galley takes nothing in", {350, 400, 600, 700}, {60, 270, 290, 380}, {0, 1, 2, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Items it;
    DVKItemHeader* head = it.add(DITEM_GALLEY, 50, 400, 300, 700);
    const float* h = c.continuation;
    DVKItemHeader* next = it.add(DITEM_GALLEY, h[0], h[1], h[2], h[3]);
    Items::link(head, next);
    DVKItemHeader* picture = it.add(DITEM_PICTURE, c.picture[0], c.picture[1], c.picture[2], c.picture[3]);
    DVKItemHeader* lower = it.add(DITEM_PICTURE, 50, 0, 300, 40);
    DVKItemHeader* const named[] = {head, next, picture, lower};
    // The continuation is not in the list. The function finds it through the head's link and puts
    // it in, so three items go in and four come out.
    int32_t count = 3;
    // Allocated with malloc because the function returns the list to use from then on, with room
    // for one more entry, and that one is freed below.
    auto** list = static_cast<DVKItemHeader**>(malloc(3 * sizeof(DVKItemHeader*)));
    list[0] = head, list[1] = picture, list[2] = lower;
    list = sortBetweenGalleys(list, &count, 0);
    ASSERT_NE(list, nullptr);
    std::vector<DVKItemHeader*> expected;
    for (int n : c.order) expected.push_back(named[n]);
    EXPECT_EQ(std::vector<DVKItemHeader*>(list, list + count), expected);
    free(list);
    // A picture that comes between cuts the forward link alone; the continuation still points back
    // to the head in every case.
    EXPECT_EQ(reinterpret_cast<DVKGalley*>(head)->next == reinterpret_cast<DVKGalley*>(next), c.linked);
    EXPECT_EQ(reinterpret_cast<DVKGalley*>(next)->prev, reinterpret_cast<DVKGalley*>(head));
  }
}

// A page of form widgets (reportlab, tests/tools/form_producers.py) exports through the built-in
// HTML template and through a configuration: its display items all have writers.
TEST(FormPageExport, APageOfFormWidgetsIsWrittenWithItsText) {
  if (!have("xmllint")) GTEST_SKIP() << "xmllint missing";
  TempDir dir;
  const std::string pdf = dir.file("form.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/form_producers.py")) + " reportlab-fill " + q(pdf));
  // The script ends with 77 when the library it needs is not installed; any other non-zero status
  // is a failure.
  if (made.status == 77) GTEST_SKIP() << "reportlab missing";
  ASSERT_EQ(made.status, 0) << made.out;
  std::string config = htmlExportConfig();
  writeFile(dir.file("html.cfg"), config);
  const std::string folder = dir.file("out");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::string args;
    std::string out;
  } cases[] = {
      {"built-in template", " " + q(folder) + " --format html", folder + "/form.html"},
      {"configuration", " " + q(dir.file("c.html")) + " --config " + q(dir.file("html.cfg")), dir.file("c.html")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun e = tvtool("export " + q(pdf) + c.args);
    ASSERT_EQ(e.status, 0) << e.out;
    EXPECT_NE(readFile(c.out).find("Form"), std::string::npos) << readFile(c.out);
    ToolRun lint = run("xmllint --html --noout " + q(c.out) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.out;
  }
}

std::vector<std::string> wordsOfText(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added blank ends the last word, which would otherwise be lost. Runs of blanks give no
  // empty words.
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The words of an HTML file's body: markup taken out, numeric character references read.
std::vector<std::string> bodyWords(std::string html) {
  const size_t body = html.find("<body");
  html = body == std::string::npos ? html : html.substr(body);
  std::string text;
  for (size_t i = 0; i < html.size(); i++) {
    if (html[i] == '<') {
      const size_t close = html.find('>', i);
      // A tag that is not closed ends the text, since nothing after it can be told from markup.
      if (close == std::string::npos) break;
      i = close;
      // A tag counts as a blank, so the last word of one paragraph and the first of the next do
      // not run together.
      text += ' ';
    } else if (html.compare(i, 2, "&#") == 0 && html.find(';', i) != std::string::npos) {
      const size_t semi = html.find(';', i);
      const bool hex = html[i + 2] == 'x' || html[i + 2] == 'X';
      // For a hexadecimal reference the digits start three characters after the ampersand,
      // otherwise two, and they end before the semicolon.
      const uint32_t code = uint32_t(std::stoul(html.substr(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2)), nullptr, hex ? 16 : 10));
      // One unit holds values up to U+FFFF, the range in which the Hebrew and Arabic letters lie.
      const ichar unit[2] = {static_cast<ichar>(code), 0};
      text += utf8(unit);
      i = semi;
    } else {
      text += html[i];
    }
  }
  return wordsOfText(text);
}

// Hebrew and Arabic paragraphs with Latin words and numbers in them (LibreOffice Writer,
// tests/tools/analysis_producers.py): the export writes every word in the order it was typed,
// through a configuration and through the built-in HTML template.
TEST(RightToLeftExport, TheWordsComeInTheOrderTheyAreRead) {
  TempDir dir;
  const std::string pdf = dir.file("lo-rtl.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " lo-rtl " + q(pdf));
  if (made.status == 77) GTEST_SKIP() << "LibreOffice missing";
  ASSERT_EQ(made.status, 0) << made.out;
  std::string config = htmlExportConfig();
  writeFile(dir.file("html.cfg"), config);
  const std::string folder = dir.file("out");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // The script leaves the typed text beside the PDF. It is in reading order, not in the order the
  // glyphs stand on the line.
  const std::vector<std::string> typed = wordsOfText(readFile(dir.file("lo-rtl.txt")));
  struct Case {
    const char* name;
    std::string args;
    std::string out;
  } cases[] = {
      {"configuration", " " + q(dir.file("rtl.html")) + " --config " + q(dir.file("html.cfg")), dir.file("rtl.html")},
      {"built-in template", " " + q(folder) + " --format html", folder + "/lo-rtl.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun e = tvtool("export " + q(pdf) + c.args);
    ASSERT_EQ(e.status, 0) << e.out;
    // Whole lists are compared, so a word that is missing, doubled or out of place fails the test.
    EXPECT_EQ(bodyWords(readFile(c.out)), typed);
  }
}

// A story written through a pro-forma: each entity macro writes the unwritten display items of its
// entity, in the layout's order, once or repeatedly as its mark says.
class ProFormaOutput : public OutputDriver {
 protected:
  DVKPage* p = nullptr;
  std::vector<DVKGalley*> galleys;
  void TearDown() override {
    // The list points at items of the page, so it is emptied before the page is freed; the base
    // class then frees the document and the run context.
    runwayResetDisplayList(runway);
    if (p) dvkPageFree(p);
    OutputDriver::TearDown();
  }
  // The page analysed, its display list given to the run context, and its galleys by position.
  void story(const std::string& content) {
    // This runs TearDown on the fixture while the page pointer is still null, so there is no page
    // to free yet.
    reopen(content);
    section(DVK_SECTION_PARA, "<p>", "</p>");
    section(DVK_SECTION_GALLEY, "", "");
    ASSERT_EQ(statsGatherPage(doc, 0), 0) << dvkErrorGetMessage();
    statsReorder(doc);
    p = dvkDocGetPage(doc, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(dvkPageAnalyse(p), 0) << dvkErrorGetMessage();
    int32_t n = 0;
    DVKItemHeader** items = outputBuildDisplayList(p, &n);
    ASSERT_GT(n, 0);
    ASSERT_EQ(runwayAddDisplayItems(runway, items, n), 0);
    // The array alone is freed: the run context has its own list by now, and the items stay with
    // the page.
    free(items);
    for (int32_t i = 0; i < runway->displayCount; i++)
      if (runway->displayList[i]->kind == DITEM_GALLEY) galleys.push_back(reinterpret_cast<DVKGalley*>(runway->displayList[i]));
  }
  int32_t id(const char* name) { return runwayFindEntity(runway, name); }
  void layout(const char16_t* text) {
    // The scan reads the layout and also the markup of the entities it names, so entity markup
    // that holds macros has to be set before this.
    ASSERT_EQ(proformaSetLayout(runway, 0, text), 0);
    ASSERT_EQ(schemeScan(runway), 0) << dvkErrorGetMessage();
  }
  std::string apply() {
    collect();
    int rc = dvkDocApplyProForma(doc, 0, style);
    // Fetched before the result is looked at, so the nozzle comes off the stack after a failure
    // too.
    std::string out = written();
    return rc ? "error " + std::to_string(rc) + ": " + dvkErrorGetMessage() : out;
  }
};

constexpr const char* kThreeBlocks =
    "BT /F2 20 Tf 20 260 Td (Headline one) Tj ET BT /F1 12 Tf 20 200 Td (Body text of the story.) Tj ET"
    " BT /F2 20 Tf 20 120 Td (Headline two) Tj ET";

TEST_F(ProFormaOutput, EntitiesAreWrittenInTheLayoutsOrderOnceOrRepeatedly) {
  story(kThreeBlocks);
  ASSERT_EQ(galleys.size(), 3u);
  // BreakOut, which the analysis gives no word of these pages.
  galleys[0]->hdr.entity = id("BreakOut");
  galleys[2]->hdr.entity = id("BreakOut");
  ASSERT_EQ(entitySetMarkup(runway, id("BreakOut"), "<h>", "</h>"), 0);
  ASSERT_EQ(entitySetMarkup(runway, id("Text"), "<body>", "</body>"), 0);

  // Text (the body entity) takes whatever is left, between its texts written once.
  layout(u"[BreakOut*][Text*]");
  // The second headline is below the body on the page but comes before it here, because the first
  // macro takes both.
  const std::string all = "<h><p>Headline one</p></h><h><p>Headline two</p></h><body><p>Body text of the story.</p></body>";
  EXPECT_EQ(apply(), all);
  EXPECT_EQ(apply(), all) << "a layout written again writes the same";

  // Without a repetition mark the node writes its first item, and a second macro of the same
  // entity writes nothing further from that node.
  layout(u"[BreakOut][BreakOut]|");
  // The second headline is still unwritten, yet the second macro adds nothing; the bar shows where
  // the layout ends.
  EXPECT_EQ(apply(), "<h><p>Headline one</p></h>|");

  // An entity the grammar does not name.
  layout(u"[BreakOut*]");
  collect();
  EXPECT_EQ(outputMacroText(doc, style, u"[Byline]"), DVK_ERR_NOT_IN_SCOPE);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Entity 'Byline' not in scheme for 'Story'"), std::string::npos)
      << dvkErrorGetMessage();
  // The text is of no interest; the call takes the nozzle off the stack.
  written();
}

TEST_F(ProFormaOutput, AParagraphOrARunOfWordsOfAnotherEntityIsWrittenOnItsOwn) {
  story("BT /F1 12 Tf 20 250 Td (By ) Tj (Ann ) Tj (Lee ) Tj (the story begins here.) Tj 0 -14 Td (And it goes on.) Tj ET");
  ASSERT_EQ(galleys.size(), 1u);
  DVKLine* first = galleys[0]->paras[0];
  ASSERT_NE(first, nullptr);
  ASSERT_GE(first->wordCount, 3);
  // A word keeps its entity in one byte, so the number is narrowed. The three words are By, Ann
  // and Lee.
  for (int w = 0; w < 3; w++) first->words[w]->entity = static_cast<uint8_t>(id("Byline"));
  ASSERT_EQ(entitySetMarkup(runway, id("Byline"), "<by>", "</by>"), 0);
  layout(u"[Byline]|[Text*]");
  // The byline's words are gathered out of the text paragraph; the galley is written whole after.
  const std::string out = apply();
  // Just the part up to the bar is compared in full. The byline's words get a paragraph of their
  // own inside the entity's markup.
  EXPECT_EQ(out.substr(0, out.find('|') + 1), "<by><p>By Ann Lee </p></by>|") << out;
  EXPECT_NE(out.find("the story begins here"), std::string::npos) << out;

  // A whole paragraph of the entity inside the galley is written as one.
  ASSERT_NE(first->paragraph, nullptr);
  // The marks on the words are taken back, so that the entity of the paragraph alone decides the
  // second result.
  for (int w = 0; w < 3; w++) first->words[w]->entity = DVK_ENTITY_NONE;
  first->paragraph->hdr.entity = id("Byline");
  const std::string para = apply();
  // For a paragraph the entity's markup stands inside the paragraph's, the other way round from
  // the words above, and it covers both lines.
  EXPECT_EQ(para.substr(0, para.find('|') + 1), "<p><by>By Ann Lee the story begins here.\nAnd it goes on.</by></p>|") << para;
}

TEST_F(ProFormaOutput, APageWritesEachStoryThroughTheStoryLayout) {
  story(kThreeBlocks);
  ASSERT_EQ(galleys.size(), 3u);
  // The page is written directly here and not from the run context's list, which is emptied first.
  runwayResetDisplayList(runway);
  // A story of the body galley under the second headline; the first headline stands alone.
  galleys[2]->hdr.entity = id("Headline");
  ASSERT_EQ(entitySetMarkup(runway, id("Headline"), "<h>", "</h>"), 0);
  // A reference into the page: the story is overwritten in place, and the count set below makes it
  // the page's only one.
  DVKStory& s = p->stories[0];
  s = DVKStory{};
  s.galleys[0] = galleys[1];
  s.galleyCount = 1;
  s.headlines[0] = galleys[2];
  s.headlineCount = 1;
  p->storyCount = 1;
  section(DVK_SECTION_PAGE, "", "");
  // The headline, below the body on the page, comes first: the story went through the layout.
  layout(u"<story>[Headline*]|[Text*]</story>");
  int32_t length = 0;
  ichar* text = dvkPageExpandStyle(p, style, &length);
  const std::string out = text ? utf8(text) : std::string("error: ") + dvkErrorGetMessage();
  free(text);
  // The first headline is in no story, so it is written with plain paragraph markup and outside
  // the layout.
  EXPECT_EQ(out, "<p>Headline one</p><story><h><p>Headline two</p></h>|<p>Body text of the story.</p></story>");
  // Writing the story through the layout marks it as dissolved, seen here through the reference.
  EXPECT_EQ(s.dissolved, 1);
}

TEST_F(ProFormaOutput, TheScanRecordsTheEntitiesAnEntitysOwnTextsName) {
  story(kThreeBlocks);
  // The macro is in the entity's start text and not in the layout, so the scan has to follow the
  // Text entity into its markup to find it.
  ASSERT_EQ(entitySetMarkup(runway, id("Text"), "[Photo?]<body>", "</body>"), 0);
  layout(u"[Text*]");
  DVKSchemeNode* node = proformaGetEntities(runway, 0);
  ASSERT_NE(node, nullptr);
  // Photo comes ahead of Text because its macro stands in the text written before the entity's
  // content; the question mark makes it optional.
  EXPECT_STREQ(entityGetName(runway, node->entity), "Photo");
  EXPECT_EQ(node->kind, DVK_SCHEME_OPTIONAL);
  ASSERT_NE(node->next, nullptr);
  EXPECT_STREQ(entityGetName(runway, node->next->entity), "Text");
}

}  // namespace
