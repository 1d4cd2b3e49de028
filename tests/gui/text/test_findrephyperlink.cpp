// The rules of the hyperlink find dialog, the search range and the field tag dialog, without a
// display: when "Whole words" is offered, what the buttons allow, which pages a scope searches
// (and the engine's crossed parity flags behind "Even pages only"), the range summary and its
// check, the proposed field name, and the field's list items and stored names.
#include <gtest/gtest.h>

#include <string>

#include "edit/dvkfind.h"
#include "gui/text/findrepformat.h"
#include "gui/text/findrephyperlinkdlg.h"
#include "gui/text/searchrange.h"
#include "gui/text/textattribsdlg.h"

// The signs *, + and ? pass when wildcards are on, but a dot or a space is refused even then.
// Empty text is allowed, so the box is not blocked before something is typed.
TEST(LinkFindRules, WholeWordsIsOfferedForLettersDigitsAndWithWildcardsTheirSigns) {
  const struct {
    const char* text;
    bool wildcards, allowed;
  } cases[] = {
      {"example", false, true}, {"p12", false, true}, {"a.b", false, false}, {"a.b", true, false},
      {"a*b", false, false},    {"a*b", true, true},  {"a+b?", true, true},  {"", false, true},
      {"a b", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WholeWordsAllowed(wxString::FromUTF8(c.text), c.wildcards), c.allowed) << c.text << c.wildcards;
}

TEST(LinkFindRules, ButtonsFollowTheTextTheLayoutAndTheWorkMode) {
  const struct {
    bool text, replaceLayout, editing;
    // The values are in the order findNext, findAll, showResults, replace, replaceAll.
    LinkButtonStates want;
  } cases[] = {
      {false, false, true, {false, false, false, true, false}},
      {true, false, false, {true, true, true, false, false}},
      {true, false, true, {true, true, true, true, false}},
      {false, true, true, {false, false, false, false, false}},
      {true, true, true, {true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    // The two find buttons and the results button follow the text alone. Replace depends on the
    // layout: in the find layout it needs editing but no text, as the first row shows, while in
    // the replace layout it is off without text. Replace All is on in just the last row, where
    // text, replace layout and editing come together.
    const LinkButtonStates s = LinkButtonsEnabled(c.text, c.replaceLayout, c.editing);
    EXPECT_EQ(s.findNext, c.want.findNext);
    EXPECT_EQ(s.findAll, c.want.findAll);
    EXPECT_EQ(s.showResults, c.want.showResults);
    EXPECT_EQ(s.replace, c.want.replace) << c.text << c.replaceLayout << c.editing;
    EXPECT_EQ(s.replaceAll, c.want.replaceAll);
  }
}

TEST(LinkFindRules, EachScopeSearchesItsPages) {
  const struct {
    int32_t scope;
    const char *from, *to;
    int runMode;
    // The zero-based page that holds the selection or story, or -1 when there is none.
    int32_t scopePage;
    bool valid, range;
    // first and last bound the search when range is true; start is the page to begin from when it
    // is false.
    int32_t first, last, start;
  } cases[] = {
      {SEARCH_PAGE, "", "", 0, -1, true, true, 3, 3, 0},
      {SEARCH_PAGE_RANGE, "2", "5", 1, -1, true, true, 1, 4, 0},
      {SEARCH_PAGE_RANGE, "0", "40", 1, -1, true, true, 0, 5, 0},  // held to the document
      {SEARCH_DOCUMENT, "", "", 0, -1, true, false, 0, 0, 3},      // from the current page round
      {SEARCH_DOCUMENT, "", "", 2, -1, true, true, 0, 5, 0},       // a whole-document run
      {SEARCH_SELECTION, "", "", 0, 4, true, true, 4, 4, 0},
      {SEARCH_SELECTION, "", "", 0, -1, false, false, 0, 0, 0},
      {SEARCH_STORY, "", "", 0, -1, false, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Each call uses a document of 6 pages with index 3 as the current page. Typed pages are
    // one-based, so "2" to "5" becomes 1 to 4, and "0" to "40" becomes -1 to 39 before it is held
    // to 0 to 5. A whole-document search has no range and starts at 3 in run mode 0, but covers 0
    // to 5 in run mode 2.
    const LinkSearchPages p = LinkSearchPagesFor(c.scope, c.from, c.to, 6, 3, c.runMode, c.scopePage);
    EXPECT_EQ(p.valid, c.valid) << c.scope;
    // A refused scope must bring a message for the user; its page numbers are not checked.
    if (!c.valid) {
      ASSERT_NE(p.message, nullptr);
      continue;
    }
    EXPECT_EQ(p.range, c.range) << c.scope << c.runMode;
    EXPECT_EQ(p.first, c.first) << c.scope;
    EXPECT_EQ(p.last, c.last) << c.scope;
    EXPECT_EQ(p.start, c.start) << c.scope;
  }
  EXPECT_STREQ(LinkSearchPagesFor(SEARCH_SELECTION, "", "", 6, 0, 0, -1).message,
               "Cannot search within a Selection. No text selected.");
  EXPECT_STREQ(LinkSearchPagesFor(SEARCH_STORY, "", "", 6, 0, 0, -1).message,
               "Cannot search within a story. Story not currently selected.");
}

TEST(LinkFindRules, EvenPagesOnlySetsTheEnginesFlagForOddIndexes) {
  DVKFind find{};
  // Page numbers start at 1 but the engine's indexes start at 0, so the even pages 2 and 4 are
  // indexes 1 and 3. That is why RESTRICT_EVEN sets oddOnly.
  SetLinkPageRestriction(&find, RESTRICT_EVEN);
  EXPECT_EQ(find.evenOnly, 0);
  EXPECT_EQ(find.oddOnly, 1);
  // The same struct is used again on purpose: each call has to clear the flag the previous one
  // set, or both would end up on.
  SetLinkPageRestriction(&find, RESTRICT_ODD);
  EXPECT_EQ(find.evenOnly, 1);
  EXPECT_EQ(find.oddOnly, 0);
  SetLinkPageRestriction(&find, RESTRICT_NONE);
  EXPECT_EQ(find.evenOnly + find.oddOnly, 0);
}

TEST(SearchRangeRules, SummaryAndPageRangeCheck) {
  const struct {
    int32_t scope, restriction;
    const char* want;
  } summaries[] = {
      {SEARCH_SELECTION, RESTRICT_EVEN, "Search selected text only"},
      {SEARCH_STORY, RESTRICT_NONE, "Search current story only"},
      {SEARCH_PAGE, RESTRICT_ODD, "Search current page only"},
      {SEARCH_DOCUMENT, RESTRICT_NONE, "Search all pages in current document"},
      {SEARCH_DOCUMENT, RESTRICT_EVEN, "Search all pages in current document even pages only"},
      {SEARCH_PORTFOLIO, RESTRICT_ODD, "Search all pages in all documents in portfolio odd pages only"},
      {SEARCH_PAGE_RANGE, RESTRICT_NONE, "Search pages 2 - 5"},
  };
  // Even or odd is added for the document and portfolio scopes, but left out for selection, story
  // and current page. The page numbers appear as the text that was passed in.
  for (const auto& c : summaries) EXPECT_EQ(SearchRangeSummary(c.scope, c.restriction, "2", "5"), c.want);
  // Scope 7 gets the current-page text, and the even restriction is left out as it is for that
  // scope.
  EXPECT_EQ(SearchRangeSummary(7, RESTRICT_EVEN, "", ""), "Search current page only");

  const struct {
    const char *first, *last;
    bool valid;
  } ranges[] = {{"1", "6", true}, {"3", "3", true}, {"0", "2", false}, {"4", "2", false},
                {"2", "7", false}, {"", "", false}, {"x", "3", false}};
  // Both limits are included, so "1" to "6" passes in a document of 6 pages and "2" to "7" does
  // not. Unlike LinkSearchPagesFor, which moves a "0" to the first page, this check refuses it.
  for (const auto& r : ranges) EXPECT_EQ(SearchRangeValid(SEARCH_PAGE_RANGE, r.first, r.last, 6), r.valid) << r.first << r.last;
  EXPECT_TRUE(SearchRangeValid(SEARCH_DOCUMENT, "9", "1", 6));  // only a page range is checked
}

TEST(FieldTagRules, ProposedNameLeavesOutSoftHyphensCutsAndStrips) {
  const struct {
    std::u16string selected, want;
  } cases[] = {
      {u"  Name  ", u"Name"},
      {u"Cus\u00ADtomer", u"Customer"},
      {u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", u"abcdefghijklmnopqrstuvwxy"},
      {u"first twenty-two chars   tail", u"first twenty-two chars"},  // cut at 25, then stripped
      {u"   ", u""},
  };
  // In the fourth row the first 25 characters are 22 of text and 3 spaces, so the cut has to come
  // before the strip; the other way round those spaces would stay at the end of the name.
  for (const auto& c : cases) EXPECT_EQ(ProposedFieldName(c.selected), c.want);
}

TEST(FieldTagRules, ListItemsAndStoredNames) {
  EXPECT_EQ(ReflowItemOfName("Text"), 0);
  EXPECT_EQ(ReflowItemOfName("Line"), 1);
  EXPECT_EQ(ReflowItemOfName("Para"), 2);
  // A field without a stored reflow name counts as Para, not as the first item of the list.
  EXPECT_EQ(ReflowItemOfName(nullptr), 2);
  EXPECT_EQ(CaseItemOfName("Upper"), 1);
  EXPECT_EQ(CaseItemOfName("Lower"), 2);
  EXPECT_EQ(CaseItemOfName("Odd"), 0);
  EXPECT_EQ(ControlItemOfName("DeletePara"), 1);
  EXPECT_EQ(ControlItemOfName(nullptr), 0);
  // The second argument is the item to use when there is no name; a stored name wins over it.
  EXPECT_EQ(FieldTypeItemOfName("Single", 1), 0);
  EXPECT_EQ(FieldTypeItemOfName(nullptr, 0), 0);
  EXPECT_EQ(FieldTypeItemOfName(nullptr, 1), 1);
  // Going from item to name and back must return the same item, so a change to one of the two
  // mappings needs the matching change in the other.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(ReflowItemOfName(ReflowNameOfItem(i)), i);
    EXPECT_EQ(CaseItemOfName(CaseNameOfItem(i)), i);
  }
  // An item number outside the list still gives a valid name to store.
  EXPECT_STREQ(ControlNameOfItem(5), "None");
  EXPECT_STREQ(FieldTypeNameOfItem(5), "Multiple");

  // The lists show a code by the reflow; OK stores the code of the list shown.
  const struct {
    int reflow, code, item;
  } shown[] = {{1, 0, 0}, {1, 'L', 1}, {1, 'C', 2}, {1, 'R', 3}, {1, 'F', 4}, {1, 'X', 0},
               {0, 'L', 0}, {0, 'C', 1}, {0, 'R', 2}, {0, 'F', 0}, {0, 0, 0}};
  // The same code sits at different places in the two lists: 'C' is item 2 for reflow 1 and item 1
  // for reflow 0, whose list has no Auto in front. A code the list lacks, such as 'F' for reflow
  // 0, selects item 0.
  for (const auto& s : shown) EXPECT_EQ(AlignItemOfCode(s.reflow, s.code), s.item) << s.reflow << " " << s.code;
  // The arguments are the reflow, the item of the five-item list and the item of the three-item
  // list. Reflow 1 reads the second and reflow 0 the third, so (0, 4, 2) gives 'R' and the 4 has
  // no effect.
  EXPECT_EQ(AlignCodeOfItems(1, 4, 0), 'F');
  EXPECT_EQ(AlignCodeOfItems(1, 0, 2), 0);
  EXPECT_EQ(AlignCodeOfItems(0, 4, 2), 'R');
  EXPECT_EQ(AlignCodeOfItems(0, 0, 7), 'L');
  // A field that reflows its paragraph stores Auto whatever the lists show.
  EXPECT_EQ(AlignCodeOfItems(2, 3, 2), 0);
  EXPECT_STREQ(AlignNameOfCode(AlignCodeOfItems(2, 3, 2)), "Auto");
  EXPECT_STREQ(AlignNameOfCode('C'), "Center");
  EXPECT_STREQ(AlignNameOfCode('F'), "Justify");

  // New Text Only shows the three-item list, Containing Line the five-item one, Containing
  // Paragraph neither enabled.
  EXPECT_TRUE(AlignListsFor(0).textShown && AlignListsFor(0).textEnabled && !AlignListsFor(0).lineShown);
  EXPECT_TRUE(AlignListsFor(1).lineShown && AlignListsFor(1).lineEnabled && !AlignListsFor(1).textShown);
  // Only the enabled flags are checked here, so either list may stay visible.
  EXPECT_FALSE(AlignListsFor(2).lineEnabled || AlignListsFor(2).textEnabled);
}

TEST(FieldTagRules, LetterSpacingStart) {
  const struct {
    bool field;
    int fieldValue;
    bool selection, commonKnown;
    float common;
    bool meanKnown;
    float mean;
    int value;
    bool set;
  } cases[] = {
      {true, 120, true, true, 0, true, 0, 120, true},
      {true, 0, true, true, 300, true, 300, 0, false},  // the field's value wins
      {false, 0, true, true, 80, true, 80, 80, true},
      {false, 0, true, true, 30, true, 30, 30, false},   // 50 or less: Reset
      {false, 0, true, false, 0, true, 75.5f, 75, true},  // not common: the mean
      {false, 0, true, true, 0, true, 60, 60, true},     // common 0: the mean
      {false, 0, false, true, 300, true, 300, 0, false},
  };
  for (const auto& c : cases) {
    // A field's own value comes first, even when it is 0. Otherwise a selection's common value is
    // used if it is known and not 0, and then the mean, whose fraction is dropped: 75.5 gives 75.
    // Without a field or a selection the result is 0, although a common value of 300 is passed.
    const LetterSpacingStart s =
        LetterSpacingStartFor(c.field, c.fieldValue, c.selection, c.commonKnown, c.common, c.meanKnown, c.mean);
    EXPECT_EQ(s.value, c.value);
    // The value is returned even when it does not count as set: 30 comes back as 30 with set
    // false.
    EXPECT_EQ(s.set, c.set);
  }
}
