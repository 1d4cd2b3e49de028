/*
 * Checks how a document's opening view is read from its catalog and written back to it. PDF text
 * is put into the catalog, a loader copies it into the document's view state, and the getters are
 * compared with the expected page, fit, zoom and mode. The setter test runs the other way and
 * looks at which names are left in the catalog afterwards. Tests share one in-memory document per
 * run, so a later step starts from the state that an earlier one left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "doc_testutil.h"
#include "document/zpdoc_view.h"
#include "document/zpdoc_state.h"

namespace {

class ViewTest : public MemDocTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function; this wrapper also stops
    // here, before m is used half prepared.
    ASSERT_NO_FATAL_FAILURE(MemDocTest::SetUp());
    ASSERT_EQ(m.definePages(3), 0);
  }

  void catalogPut(const char* key, const std::string& text, int kind) {
    ZPObj value = m.value(text, kind);
    zpDictPut(m.doc->catalog, zpNameIntern(key), &value);
  }

  std::string catalogName(const char* key) {
    ZPDictEntry* entry = zpDictFind(m.doc->catalog, zpNameIntern(key));
    return entry && entry->value.kind == ZPOBJ_NAME ? zpNameGetStr(entry->value.payload.name) : "<none>";
  }
};

TEST_F(ViewTest, OpenActionsAreReadIntoTheOpenView) {
  struct Case {
    std::string action;
    int kind;
    int32_t page, fit;
    float zoom;
  };
  // Rows expecting 0, 0 and 1.0 are actions that give no view, yet the load still succeeds. The
  // document is reused, so the URI row, coming after a view of page 1, also shows that the old
  // view is dropped.
  const Case cases[] = {
      {"[@p2 /FitH 700]", ZPOBJ_ARRAY, 2, ZPVIEW_FITH, 1.0f},
      {"[@p1 /XYZ 0 0 1.5]", ZPOBJ_ARRAY, 1, ZPVIEW_XYZ, 1.5f},
      {"[@p1 /Fit]", ZPOBJ_ARRAY, 1, ZPVIEW_FIT, 1.0f},
      {"<< /S /URI /URI (http://example.com) >>", ZPOBJ_DICT, 0, 0, 1.0f},
      {"<< /Type /Action /S /GoTo /D [@p2 /FitBH 10] >>", ZPOBJ_DICT, 2, ZPVIEW_FITBH, 1.0f},
      {"<< /Type /Annot /S /GoTo /D [@p2 /Fit] >>", ZPOBJ_DICT, 0, 0, 1.0f},
      {"[@other /Fit]", ZPOBJ_ARRAY, 0, 0, 1.0f},  // not a page of the document
      {"[@p1 /Nonsense]", ZPOBJ_ARRAY, 0, 0, 1.0f},
  };
  m.define("other", "<< /Type /Page >>");
  for (const Case& c : cases) {
    catalogPut("OpenAction", c.action, c.kind);
    ASSERT_EQ(zpDocLoadViewSettings(m.doc), 0) << c.action;
    // These start values match no row, so a getter that leaves an output untouched fails the
    // checks.
    int32_t page = -1, fit = -1, mode = -1;
    float zoom = 0;
    zpDocGetOpenView(m.doc, &page, &fit, &zoom, &mode);
    EXPECT_EQ(page, c.page) << c.action;
    EXPECT_EQ(fit, c.fit) << c.action;
    EXPECT_FLOAT_EQ(zoom, c.zoom) << c.action;
    EXPECT_EQ(mode, 0);
  }
  // A GoTo action without S is an error.
  catalogPut("OpenAction", "<< /D [@p1 /Fit] >>", ZPOBJ_DICT);
  EXPECT_EQ(zpDocLoadOpenAction(m.doc), DVK_ERR_MISSING_KEY);
}

TEST_F(ViewTest, PageModeToolbarAndTwoPageLayout) {
  catalogPut("PageMode", "/UseThumbs", ZPOBJ_NAME);
  catalogPut("PageLayout", "/TwoPageRight", ZPOBJ_NAME);
  catalogPut("ViewerPreferences", "<< /HideToolbar true >>", ZPOBJ_DICT);
  ASSERT_EQ(zpDocLoadViewSettings(m.doc), 0);
  EXPECT_EQ(zpDocGetPageMode(m.doc), 2);
  EXPECT_EQ(zpDocView(m.doc)->hideToolbar, 1);
  EXPECT_EQ(zpDocGetPageLayout(m.doc), 6);
  EXPECT_EQ(zpDocGetOpenViewRecord(m.doc), nullptr);

  catalogPut("OpenAction", "[@p1 /Fit]", ZPOBJ_ARRAY);
  catalogPut("PageMode", "/UseAttachments", ZPOBJ_NAME);
  // The first load left 6 here; clearing it shows that the second load does not store the layout
  // again.
  zpDocView(m.doc)->pageLayout = 0;
  ASSERT_EQ(zpDocLoadViewSettings(m.doc), 0);
  // With an open action present, the two-page layout takes the place of the action's own /Fit.
  EXPECT_EQ(zpDocGetOpenViewRecord(m.doc)->fitKind, ZPVIEW_TWO_PAGE);
  EXPECT_EQ(zpDocGetPageLayout(m.doc), 0);
  EXPECT_EQ(zpDocGetPageMode(m.doc), 0);  // attachments are answered from the catalog
  int32_t mode = 0;
  zpDocGetOpenView(m.doc, nullptr, nullptr, nullptr, &mode);
  EXPECT_EQ(mode, 3);
}

TEST_F(ViewTest, SettingTheOpenViewWritesOnlyChanges) {
  catalogPut("PageLayout", "/TwoColumnLeft", ZPOBJ_NAME);
  ASSERT_EQ(zpDocSetOpenView(m.doc, 1, ZPVIEW_FIT, 1.0f, 1), 0);
  EXPECT_TRUE(zpDocIsModified(m.doc));
  // A single-page fit removes the old PageLayout entry instead of leaving it beside the new view.
  EXPECT_EQ(catalogName("PageLayout"), "<none>");
  EXPECT_EQ(catalogName("PageMode"), "UseOutlines");
  int32_t page = -1, fit = -1, mode = -1;
  zpDocGetOpenView(m.doc, &page, &fit, nullptr, &mode);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(fit, ZPVIEW_FIT);
  EXPECT_EQ(mode, 1);

  // The flag is cleared so that the repeated call, with the same four values, can be seen to leave
  // it alone.
  zpDocChanges(m.doc)->modified = 0;
  EXPECT_EQ(zpDocSetOpenView(m.doc, 1, ZPVIEW_FIT, 1.0f, 1), DVK_ERR_CANCEL);
  EXPECT_FALSE(zpDocIsModified(m.doc));

  ASSERT_EQ(zpDocSetOpenView(m.doc, 2, ZPVIEW_XYZ, 2.0f, 0), 0);
  EXPECT_EQ(catalogName("PageMode"), "<none>");
  float zoom = 0;
  zpDocGetOpenView(m.doc, &page, &fit, &zoom, nullptr);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(fit, ZPVIEW_XYZ);
  EXPECT_FLOAT_EQ(zoom, 2.0f);
  EXPECT_EQ(zpDocSetOpenView(m.doc, 2, ZPVIEW_XYZ, 2.0f, 0), DVK_ERR_CANCEL);

  ASSERT_EQ(zpDocSetOpenView(m.doc, 0, ZPVIEW_TWO_PAGE, 1.0f, 0), 0);
  EXPECT_EQ(catalogName("PageLayout"), "TwoPageLeft");
  EXPECT_EQ(zpDocGetOpenViewRecord(m.doc)->fitKind, ZPVIEW_TWO_PAGE);

  EXPECT_EQ(zpDocSetOpenView(m.doc, 9, ZPVIEW_FIT, 1.0f, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpDocSetOpenView(nullptr, 0, ZPVIEW_FIT, 1.0f, 0), DVK_ERR_CANCEL);
}

}  // namespace
