// The EPUB formats' configurations: the shipped ones load, page breaks follow the export
// preferences, a thread run opens each article with its heading, and a configuration that is not
// there gives no style.
#include <gtest/gtest.h>

#include <string>

#include "export/dvkepub.h"
#include "export/dvkexportprefs.h"
#include "runtime/diag.h"
#include "runtime/prefsread.h"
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

}  // namespace
