// The rules of find and replace in comments and bookmarks: what matches, the replacement of one
// item's text (again on its result while it still matches, and ending when the replacement holds
// what it replaces), and when "Whole words" applies.
#include <gtest/gtest.h>

#include <string>

#include "gui/text/findrepannots.h"

namespace {

struct ReplaceCase {
  const char16_t* text;
  const char16_t* find;
  const char16_t* replacement;
  FindRepTreeOptions options;
  const char16_t* expected;
  bool changed;
};

TEST(FindRepTreeRules, ReplacementsRepeatOnTheirResultAndAlwaysEnd) {
  const FindRepTreeOptions plain{};
  const ReplaceCase cases[] = {
      {u"aaa", u"a", u"b", plain, u"bbb", true},
      // The replacement holds what it replaces: one pass, not an endless one.
      {u"a", u"a", u"aa", plain, u"aa", true},
      {u"banana", u"an", u"anan", plain, u"banananana", true},
      // Matches that a replacement makes with its neighbours are replaced too.
      {u"aabb", u"ab", u"", plain, u"", true},
      {u"xaab", u"ab", u"b", plain, u"xb", true},
      // Case: by default "A" matches "a"; with Match case it does not.
      {u"Apple", u"a", u"o", plain, u"opple", true},
      {u"Apple", u"a", u"o", FindRepTreeOptions{1, 0, 0}, u"Apple", false},
      // Whole words.
      {u"cat catalog", u"cat", u"dog", FindRepTreeOptions{0, 1, 0}, u"dog catalog", true},
      {u"nothing here", u"zebra", u"x", plain, u"nothing here", false},
      {u"same", u"same", u"same", plain, u"same", false},
  };
  for (const ReplaceCase& c : cases) {
    bool changed = !c.changed;
    const std::u16string out = FindRepTreeReplace(c.text, c.find, c.replacement, c.options, &changed);
    EXPECT_EQ(out, std::u16string(c.expected)) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(changed, c.changed);
  }
}

TEST(FindRepTreeRules, MatchesNeedAFindTextAndATextAndFollowTheOptions) {
  EXPECT_TRUE(FindRepTreeMatches(u"Call me", u"me", {}));
  EXPECT_FALSE(FindRepTreeMatches(u"Call me", u"", {}));
  EXPECT_FALSE(FindRepTreeMatches(u"", u"me", {}));
  EXPECT_FALSE(FindRepTreeMatches(u"Call ME", u"me", FindRepTreeOptions{1, 0, 0}));
  EXPECT_TRUE(FindRepTreeMatches(u"Call me", u"C*l", FindRepTreeOptions{0, 0, 1}));
  EXPECT_FALSE(FindRepTreeMatches(u"Callme", u"me", FindRepTreeOptions{0, 1, 0}));
}

TEST(FindRepTreeRules, WholeWordsAppliesToOneWordOnly) {
  EXPECT_TRUE(FindRepTreeWholeWordsApply("word42", false));
  EXPECT_FALSE(FindRepTreeWholeWordsApply("two words", false));
  EXPECT_FALSE(FindRepTreeWholeWordsApply("wo*d", false));
  EXPECT_TRUE(FindRepTreeWholeWordsApply("wo*d+?", true));
}

}  // namespace
