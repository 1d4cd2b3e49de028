// The rules of the result lists without a display: which columns stay hidden while a divider is
// dragged, what the "Location" column is left, the counter and button texts, the text the lists
// show, and which findings of a problem report are listed and fixed.
#include <gtest/gtest.h>

#include <vector>

#include "text/zpflightcheck.h"
#include "gui/text/findresults.h"
#include "gui/text/flightcheckresults.h"

TEST(ResultsColumns, HiddenColumnsStayHiddenByList) {
  const struct {
    int column;
    bool problemList, manyFiles, held;
  } cases[] = {
      {RESULTS_COL_PATH, false, false, true},        {RESULTS_COL_PATH, true, true, true},
      {RESULTS_COL_OCCURRENCE, false, false, true},  {RESULTS_COL_OCCURRENCE, true, false, false},
      {RESULTS_COL_FILENAME, false, false, true},    {RESULTS_COL_FILENAME, false, true, false},
      {RESULTS_COL_LOCATION, false, false, false},   {RESULTS_COL_PAGE, true, false, false},
      {RESULTS_COL_MEMBER, false, false, false},     {RESULTS_COL_LINK, false, true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResultsColumnHeldHidden(c.column, c.problemList, c.manyFiles), c.held)
        << c.column << " " << c.problemList << " " << c.manyFiles;
  // Only the problem list shows its second column from the start.
  EXPECT_EQ(ResultsColumnStartWidth(RESULTS_COL_OCCURRENCE, false), 0);
  EXPECT_EQ(ResultsColumnStartWidth(RESULTS_COL_OCCURRENCE, true), 150);
}

TEST(ResultsColumns, LocationTakesWhatTheOtherColumnsLeave) {
  int widths[RESULTS_COL_COUNT] = {0, 0, 0, 276, 50, 100, 0};
  EXPECT_EQ(ResultsLocationWidth(500, 4, widths), 500 - 8 - 150);
  // A wider window widens only the location; the file name column, once shown, takes its share.
  EXPECT_EQ(ResultsLocationWidth(700, 4, widths), 700 - 8 - 150);
  widths[RESULTS_COL_FILENAME] = 100;
  EXPECT_EQ(ResultsLocationWidth(700, 4, widths), 700 - 8 - 250);
  // The location width itself and the link column do not count; a narrow list leaves nothing.
  widths[RESULTS_COL_LOCATION] = 900;
  widths[RESULTS_COL_LINK] = 40;
  EXPECT_EQ(ResultsLocationWidth(700, 4, widths), 700 - 8 - 250);
  EXPECT_EQ(ResultsLocationWidth(100, 4, widths), 0);
}

TEST(ResultsTexts, CounterButtonAndListText) {
  EXPECT_EQ(FindResultsCounterText(0, false), "&Matches Found:0");
  EXPECT_EQ(FindResultsCounterText(3, false), "&Matches Found:3");
  EXPECT_EQ(FindResultsCounterText(3, true), "&Matches Found:3");
  EXPECT_EQ(FindResultsCounterText(0, true), "No Matches Found");
  EXPECT_EQ(ShowResultsButtonLabel(true), "Hide &Results");
  EXPECT_EQ(ShowResultsButtonLabel(false), "Show &Results");
  EXPECT_EQ(NormaliseResultText(wxString::FromUTF8("\xEF\xAC\x81nd \xE2\x80\x9Cthe\xE2\x80\x9D o\xEF\xAC\x80 it\xE2\x80\x99s\t!")),
            "find \"the\" off it's!");
  // The first six words of a box, whatever spaces lie between them.
  EXPECT_EQ(FlightCheckTextStart("One two  three four\tfive six seven eight"), "One two  three fourfive six");
  EXPECT_EQ(FlightCheckTextStart("Short text"), "Short text");
  EXPECT_EQ(FlightCheckTextStart(""), "");
}

TEST(FlightCheckRules, FiltersListFindingsInTheirOrder) {
  std::vector<ZPFlightCheckItem> items(5);
  const int32_t kinds[] = {ZPFLIGHT_OVERSET, ZPFLIGHT_AUTOFIT, ZPFLIGHT_NOT_CMYK, ZPFLIGHT_OVERSET, 9};
  for (size_t i = 0; i < items.size(); i++) items[i].kind = kinds[i];
  ZPFlightCheck check{};
  check.items = items.data();
  check.itemCount = int32_t(items.size());
  FlightCheckFilters filters;
  // The colour check starts off, the others on; a kind outside the table is never listed.
  EXPECT_EQ(FlightCheckListedItems(&check, filters), (std::vector<int32_t>{0, 1, 3}));
  filters.shown[ZPFLIGHT_OVERSET] = false;
  EXPECT_EQ(FlightCheckListedItems(&check, filters), (std::vector<int32_t>{1}));
  filters.shown[ZPFLIGHT_OVERSET] = true;
  filters.shown[ZPFLIGHT_NOT_CMYK] = true;
  EXPECT_EQ(FlightCheckListedItems(&check, filters), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_FALSE(FlightCheckKindShown(filters, -1));
  EXPECT_FALSE(FlightCheckKindShown(filters, ZPFLIGHT_KIND_COUNT));
  EXPECT_TRUE(FlightCheckListedItems(nullptr, filters).empty());
}

TEST(FlightCheckRules, AutoFixNeedsAnEditedOversetBoxAndStartsItAtTheTop) {
  EXPECT_TRUE(AutoFixEnabled(ZPFLIGHT_OVERSET, true));
  EXPECT_FALSE(AutoFixEnabled(ZPFLIGHT_OVERSET, false));
  EXPECT_FALSE(AutoFixEnabled(ZPFLIGHT_AUTOFIT, true));
  EXPECT_FALSE(AutoFixEnabled(-1, true));
  for (uint8_t code : {uint8_t('A'), uint8_t('F'), uint8_t('f')}) EXPECT_EQ(AutoFixAlignment(code), 'T') << code;
  for (uint8_t code : {uint8_t('T'), uint8_t('M'), uint8_t('B')}) EXPECT_EQ(AutoFixAlignment(code), code) << code;
}
