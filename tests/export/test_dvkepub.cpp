// The EPUB formats' configurations: the shipped ones load, page breaks follow the export
// preferences, a thread run opens each article with its heading, and a configuration that is not
// there gives no style.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkepub.h"
#include "export/dvkexportprefs.h"
#include "runtime/diag.h"
#include "runtime/prefsread.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

std::u16string value(const DVKPrefs* prefs, const char* section, const char* key) {
  const ichar* v = dvkPrefsGetValue(prefs, section, key);
  return v ? v : u"";
}

TEST(EpubStyle, SeparatorsFollowTheExportPreferences) {
  ScopedGlobal global;
  for (const int format : {DVK_EPUB_FORMAT, DVK_EPUB_CSS_FORMAT}) {
    SCOPED_TRACE(format);
    DVKPrefs* plain = orvaloStyleEpub(format, nullptr);
    ASSERT_NE(plain, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(value(plain, "PAGE", "End"), u"</div>\n<hr />\n");
    EXPECT_EQ(value(plain, "THREAD", "Start"), u"");
    // Only the CSS format names a style sheet.
    EXPECT_EQ(value(plain, "CSS STYLE", "Path").empty(), format == DVK_EPUB_FORMAT);
    dvkPrefsFree(plain);
    DVKExportPrefs prefs{};
    prefs.pageBreaks = 0;
    DVKPrefs* threads = orvaloStyleEpub(format, nullptr, &prefs, 1);
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(value(threads, "PAGE", "End"), u"</div>\n");
    EXPECT_EQ(value(threads, "THREAD", "Start"),
              u"<hr />\n<h3><a id=\"article_[THREAD_ID]\">Article [THREAD_ID]: [THREAD]</a></h3>\n");
    EXPECT_EQ(value(threads, "THREAD", "End"), u"\n");
    dvkPrefsFree(threads);
  }
  TempDir dir;
  EXPECT_EQ(orvaloStyleEpub(DVK_EPUB_FORMAT, dir.file("none.cfg").c_str()), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
}

TEST(EpubStyle, IdentifiersAreRandomVersion4Uuids) {
  const std::string a = epubNewIdentifier(), b = epubNewIdentifier();
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 45u);
  EXPECT_EQ(a.substr(0, 9), "urn:uuid:");
  EXPECT_EQ(a[23], '4');
}

// A book exported by article threads lists its threads by their titles, each pointing at the
// anchor of its heading; a thread without a title is "Article N".
TEST(EpubStyle, ThreadBooksListTheirArticles) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string pdf = dir.file("threads.pdf");
  ASSERT_EQ(ghostscriptPdf(pdf, "/Times-Roman findfont 12 scalefont setfont 72 700 moveto (Text) show "
                                "[/Title (The first & only) /Rect [72 600 300 720] /Page 1 /ARTICLE pdfmark "
                                "[/Title (Second one) /Rect [72 300 300 400] /Page 1 /ARTICLE pdfmark showpage")
                .status,
            0);
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);
  DVKDoc* doc = dvkDocOpen(runway, pdf.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  std::vector<DVKEpubNavEntry> entries;
  const int32_t threads[] = {1, 0};
  ASSERT_EQ(orvaloEpubThreadNavEntries(doc, 2, threads, &entries), 0) << dvkErrorGetMessage();
  ASSERT_EQ(entries.size(), 2u);
  // Ghostscript orders the Threads array as it likes; the entries follow the list given.
  EXPECT_EQ(entries[0].anchor, "article_02");
  EXPECT_EQ(entries[1].anchor, "article_01");
  EXPECT_NE(entries[0].title, entries[1].title);
  for (const auto& e : entries) EXPECT_TRUE(e.title == "Second one" || e.title == "The first & only") << e.title;
  const int32_t missing[] = {5};
  EXPECT_EQ(orvaloEpubThreadNavEntries(doc, 1, missing, &entries), DVK_ERR_OUT_OF_RANGE);
  const std::string ncx = dir.file("toc.ncx");
  ASSERT_EQ(orvaloEpubThreadNavEntries(doc, 2, threads, &entries), 0);
  ASSERT_EQ(orvaloWriteEpubNavigation(ncx.c_str(), "urn:uuid:x", "T", entries, 0, 0), 0);
  const std::string text = readFile(ncx);
  EXPECT_NE(text.find("<text>The first &amp; only</text>"), std::string::npos) << text;
  EXPECT_NE(text.find("<content src=\"content.html#article_02\"/>"), std::string::npos) << text;
  EXPECT_EQ(orvaloWriteEpubNavigation(dir.file("no/toc.ncx").c_str(), "u", "T", entries, 0, 0), DVK_ERR_OPEN_FAILED);
  statsFree(doc);
  dvkDocFree(doc);
  runwayFree(runway);
}

}  // namespace
