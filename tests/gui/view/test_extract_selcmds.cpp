// The page view's extraction names and reports, and the rules of Delete Selection, Deselect All
// and the direction marks, without a display.
#include <gtest/gtest.h>

#include "gui/controls/resource.h"
#include "gui/view/orvalounekview_extract.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/orvalounekview_selcmds.h"

namespace {

TEST(ExtractNames, ProposalsNameThePagesFromOne) {
  EXPECT_EQ(ExtractPagesProposal("report", 2, 3), "report-003-005.pdf");
  EXPECT_EQ(ExtractPagesProposal("report", 6, 1), "report-007.pdf");
  EXPECT_EQ(ExtractPagesProposal("report", 0, 0), "report-resource.pdf");
  EXPECT_EQ(ExtractedPagePath("/tmp/x", "report", 0), "/tmp/x/report-001.pdf");
  EXPECT_EQ(ExtractedPagePath("/tmp/x/", "report", 1233), "/tmp/x/report-1234.pdf");
  EXPECT_EQ(TextOutlinesProposal("report"), "outlines from report.pdf");
  const struct {
    const char* chosen;
    const char* path;
  } outlines[] = {{"copy", "copy.pdf"}, {"copy.PDF", "copy.PDF"}, {"copy.pdf", "copy.pdf"}, {"a.pdf.bak", "a.pdf.bak"}};
  for (const auto& c : outlines) EXPECT_EQ(TextOutlinesPath(c.chosen), c.path) << c.chosen;
}

TEST(ExtractNames, FolderAndBaseOfADocumentPath) {
  const struct {
    const char* path;
    const char* folder;
    const char* base;
  } cases[] = {{"/home/a/report.pdf", "/home/a", "report"}, {"/report.pdf", "/", "report"},
               {"report.v2.pdf", ".", "report.v2"},          {"/home/a/.hidden", "/home/a", ".hidden"},
               {"", ".", "document"}};
  for (const auto& c : cases) {
    std::string folder, base;
    DocumentFolderAndBase(c.path, &folder, &base);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(base, c.base) << c.path;
  }
}

// Only the pages written are counted; the failed ones are said apart.
TEST(ExtractNames, TheReportCountsOnlyThePagesWritten) {
  EXPECT_EQ(ExtractedPagesReport(5, 0), "Extracted 5 pages");
  const wxString partly = ExtractedPagesReport(3, 2);
  EXPECT_TRUE(partly.StartsWith("Extracted 3 pages")) << partly;
  EXPECT_NE(partly.Find("2 could not be extracted"), wxNOT_FOUND) << partly;
}

TEST(SelectionCommands, RulesFollowTheModeTheSelectionAndThePermission) {
  const unsigned del = ID_DELETE_SELECTION, none = ID_EDIT_SELECTNONE, ltr = ID_INSERT_LTR_MARKER,
                 rtl = ID_INSERT_RTL_MARKER;
  const struct {
    SelectionCommandFacts facts;
    bool deleteOn, noneOn, markOn;
  } cases[] = {
      // mode, objects selected, text edited, text selected, may modify, link chain chosen
      {{MOUSE_MODE_OBJECT, true, false, false, true}, true, true, false},
      {{MOUSE_MODE_ROTATE, true, false, false, true}, true, true, false},
      {{MOUSE_MODE_OBJECT, true, false, false, false}, false, true, false},  // locked document
      {{MOUSE_MODE_OBJECT, false, false, false, true}, false, false, false},
      {{MOUSE_MODE_HAND, true, false, false, true}, false, false, false},    // a selection left in another mode
      {{MOUSE_MODE_TEXT_EDIT, false, true, true, true}, true, true, true},
      {{MOUSE_MODE_TEXT_EDIT, false, true, false, true}, false, false, true},  // a caret alone
      {{MOUSE_MODE_TEXT_EDIT, false, true, false, false}, false, false, false},
      {{MOUSE_MODE_TEXT_EDIT, false, false, true, true}, false, false, false},  // no block edited
      // a chain chosen with the Link text tool is deselected, never deleted; none in another mode
      {{MOUSE_MODE_LINK_TEXT, false, false, false, true, true}, false, true, false},
      {{MOUSE_MODE_LINK_TEXT, false, false, false, true, false}, false, false, false},
      {{MOUSE_MODE_HAND, false, false, false, true, true}, false, false, false},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    const auto& c = cases[i];
    EXPECT_EQ(SelectionCommandRule(del, c.facts), c.deleteOn) << i;
    EXPECT_EQ(SelectionCommandRule(none, c.facts), c.noneOn) << i;
    EXPECT_EQ(SelectionCommandRule(ltr, c.facts), c.markOn) << i;
    EXPECT_EQ(SelectionCommandRule(rtl, c.facts), c.markOn) << i;
    EXPECT_FALSE(SelectionCommandRule(ID_EDIT_SELECTALL, c.facts)) << i;
  }
  EXPECT_EQ(DirectionMarkOf(ltr), 0x200Eu);
  EXPECT_EQ(DirectionMarkOf(rtl), 0x200Fu);
  EXPECT_EQ(DirectionMarkOf(del), 0u);
}

}  // namespace
