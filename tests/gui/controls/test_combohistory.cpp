// The dialogs' combo-box histories: their profile sections and the stored value's form.
#include <gtest/gtest.h>

#include <vector>

#include "gui/controls/combohistory.h"

TEST(ComboHistory, SectionsByDialog) {
  struct Case {
    int dialog;
    const char* section;
  } cases[] = {{4034, "Find Replace"}, {4108, "Find Replace File"}, {4834, "DigitalSig"}, {0, "Watermark dialog"},
               {4035, "Watermark dialog"}};
  for (const Case& c : cases) EXPECT_STREQ(ComboHistorySection(c.dialog), c.section) << c.dialog;
}

TEST(ComboHistory, EveryItemEndsInANewlineAndEmptyPiecesVanish) {
  EXPECT_EQ(ComboHistoryValue({"abc", "de"}), "abc\nde\n");
  EXPECT_EQ(ComboHistoryValue({}), "");
  EXPECT_EQ(ComboHistoryItems("abc\n\nde"), (std::vector<wxString>{"abc", "de"}));
  EXPECT_EQ(ComboHistoryItems("abc\nde\n"), (std::vector<wxString>{"abc", "de"}));
  // The form written before every item ended in a newline reads the same.
  EXPECT_EQ(ComboHistoryItems("abc\nde"), (std::vector<wxString>{"abc", "de"}));
  EXPECT_TRUE(ComboHistoryItems("").empty());
}
