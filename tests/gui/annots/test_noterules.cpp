// The rules of the note window and of Note Properties, without a display: the window's layout and
// what a press lands on, its title, how a resize ends, the line ends of its text, the icons and
// their tint, and what OK changes.
#include <gtest/gtest.h>

#include <string>

#include "gui/annots/commentpropsdlg.h"
#include "gui/annots/notepopup.h"

namespace {

// For a window of 200 x 150 the title takes the top 16 rows, and the text keeps a border of 1
// pixel at each side: 200 - 2 = 198 wide, and 150 - 16 - 16 = 118 high between the title and a
// bottom strip of 16. The grip fills the right end of that strip, from x = 200 - 17 = 183 and y =
// 150 - 16 = 134, just where the text ends.
TEST(NoteWindowRules, LayoutAndPressesLandWhereTheWindowDrawsThem) {
  const NoteWndLayout l = NoteWndLayoutFor(200, 150);
  EXPECT_EQ(l.title, wxRect(0, 0, 200, 16));
  EXPECT_EQ(l.close, wxRect(0, 0, 16, 16));
  EXPECT_EQ(l.text, wxRect(1, 16, 198, 118));
  EXPECT_EQ(l.grip, wxRect(183, 134, 17, 16));
  // The close box lies inside the title's rectangle, so it has to be tried first: x = 15 is its
  // last column and x = 16 already belongs to the title. The text and the bottom strip left of the
  // grip (x = 182, one pixel short of it) count as no part.
  const struct {
    wxPoint at;
    NoteWndPart part;
  } presses[] = {
      {{5, 5}, NOTEWND_PART_CLOSE},   {{15, 15}, NOTEWND_PART_CLOSE}, {{16, 5}, NOTEWND_PART_TITLE},
      {{199, 0}, NOTEWND_PART_TITLE}, {{190, 140}, NOTEWND_PART_GRIP}, {{100, 80}, NOTEWND_PART_NONE},
      {{182, 140}, NOTEWND_PART_NONE},
  };
  for (const auto& p : presses) EXPECT_EQ(NoteWndHitPart(l, p.at), p.part) << p.at.x << "," << p.at.y;
}

// The quotes go together with the subject, while the colon and the gap before the date stay.
TEST(NoteWindowRules, TheTitleLeavesOutAnEmptySubject) {
  EXPECT_EQ(NoteWndTitleText(u"Ada", u"Check", u"1/2/26 10:00"), "Ada: 'Check'         1/2/26 10:00");
  EXPECT_EQ(NoteWndTitleText(u"Ada", u"", u"1/2/26 10:00"), "Ada:              1/2/26 10:00");
}

// The anchor is the fixed corner, and each axis is worked out by itself. From 100, a corner at 90
// is only 10 away, so the side is raised to 65 and the rectangle starts at 100 - 65 = 35; it grows
// away from the anchor, which stays its right or bottom edge.
TEST(NoteWindowRules, AResizeKeepsSixtyFivePixelsAndFlipsPastTheAnchor) {
  const wxPoint anchor(100, 100);
  const struct {
    wxPoint corner;
    bool newPopup, dragged;
    wxRect want;
  } cases[] = {
      {{300, 250}, false, true, {100, 100, 200, 150}},  // follows the corner
      {{120, 110}, false, true, {100, 100, 65, 65}},    // stops at 65 x 65
      {{20, 30}, false, true, {20, 30, 80, 70}},        // past the top-left: flipped
      {{90, 95}, false, true, {35, 35, 65, 65}},        // flipped, still 65 before the anchor
      {{300, 50}, false, true, {100, 35, 200, 65}},     // flipped one way only
      {{100, 100}, true, false, {100, 100, 200, 200}},  // a new note placed with a click
  };
  for (const auto& c : cases)
    EXPECT_EQ(NoteWndResizedRect(anchor, c.corner, c.newPopup, c.dragged), c.want) << c.corner.x << "," << c.corner.y;
}

// A CR LF pair is one line end and must be matched before its single characters, or "\r\n" would
// give two returns. A lone CR stays as it is.
TEST(NoteWindowRules, LineEndsBecomeCarriageReturns) {
  EXPECT_EQ(NoteWndNormaliseLineEnds(u"a\r\nb\nc\rd"), u"a\rb\rc\rd");
  EXPECT_EQ(NoteWndNormaliseLineEnds(u"\r\n\r\n"), u"\r\r");
  EXPECT_EQ(NoteWndNormaliseLineEnds(u""), u"");
}

// Null and empty text are accepted like a malformed date. For the valid PDF date only a non-empty
// result is asked for, so the test does not tie down how it is written.
TEST(NoteWindowRules, ADateThatDoesNotConvertShowsNothing) {
  EXPECT_TRUE(NoteWndDateText("not a date").empty());
  EXPECT_TRUE(NoteWndDateText("").empty());
  EXPECT_TRUE(NoteWndDateText(nullptr).empty());
  EXPECT_FALSE(NoteWndDateText("D:20260102103000Z").empty());
}

// Unlike NoteIconIndex, which gives unknown names the note's icon size, this lookup answers -1 for
// a name outside its list, for other letter case and for null. The list's indices run from 0 to 6,
// so 7 has no name.
TEST(NoteDialogRules, IconsAreFoundByTheirExactName) {
  EXPECT_EQ(NoteDialogIconIndex("Comment"), 0);
  EXPECT_EQ(NoteDialogIconIndex("Paragraph"), 6);
  EXPECT_EQ(NoteDialogIconIndex("Circle"), -1);
  EXPECT_EQ(NoteDialogIconIndex("comment"), -1);
  EXPECT_EQ(NoteDialogIconIndex(nullptr), -1);
  EXPECT_STREQ(NoteDialogIconName(3), "Key");
  EXPECT_EQ(NoteDialogIconName(7), nullptr);
}

TEST(NoteDialogRules, TintingRecoloursOnlyThePureYellow) {
  for (int i = 0; i < NOTEDLG_ICON_COUNT; i++) {
    const wxImage icon = NoteDialogIconImage(i);
    ASSERT_TRUE(icon.IsOk());
    const float red[3] = {1, 0, 0.5f};
    const wxImage tinted = NoteDialogTintIcon(icon, red);
    // "black" counts every pixel that is not pure yellow, whatever its colour.
    int yellow = 0, black = 0;
    for (int y = 0; y < icon.GetHeight(); y++)
      for (int x = 0; x < icon.GetWidth(); x++) {
        // The test reads the untinted icon, since the tinted copy no longer shows which pixels
        // were yellow.
        const bool wasYellow = icon.GetRed(x, y) == 255 && icon.GetGreen(x, y) == 255 && icon.GetBlue(x, y) == 0;
        if (wasYellow) {
          yellow++;
          EXPECT_EQ(tinted.GetRed(x, y), 255);
          EXPECT_EQ(tinted.GetGreen(x, y), 0);
          EXPECT_EQ(tinted.GetBlue(x, y), 127);  // 0.5 x 255, truncated
        } else {
          black++;
          EXPECT_TRUE(tinted.GetRed(x, y) == icon.GetRed(x, y) && tinted.GetGreen(x, y) == icon.GetGreen(x, y) &&
                      tinted.GetBlue(x, y) == icon.GetBlue(x, y))
              << i;
        }
      }
    // Both counts must be above zero, or one of the branches above would have checked nothing.
    EXPECT_GT(yellow, 0) << i;
    EXPECT_GT(black, 0) << i;
  }
}

TEST(NoteDialogRules, OkChangesWhatTheDialogChanged) {
  // The starting values are a dialog in which nothing differs; the colours keep their defaults,
  // which the "nothing" row shows to be equal.
  NoteDialogValues same;
  same.initialIcon = same.chosenIcon = 5;
  same.subject = same.title = u"Sub";
  same.author = same.chosenAuthor = u"Ada";
  const struct {
    const char* what;
    void (*change)(NoteDialogValues&);
    bool icon, colour, texts, stamp;
  } cases[] = {
      {"nothing", [](NoteDialogValues&) {}, false, false, false, false},
      {"icon", [](NoteDialogValues& v) { v.chosenIcon = 0; }, true, false, false, true},
      {"no icon chosen for a name not in the list",
       [](NoteDialogValues& v) { v.initialIcon = v.chosenIcon = -1; }, false, false, false, false},
      {"colour only", [](NoteDialogValues& v) { v.currentColour[0] = 1; }, false, true, false, true},
      {"colour of a dialog without one",
       [](NoteDialogValues& v) {
         // Without a colour the difference in currentColour is ignored, although the same value
         // counts in the row before.
         v.hasColour = false;
         v.currentColour[0] = 1;
       },
       false, false, false, false},
      {"title", [](NoteDialogValues& v) { v.title = u"New"; }, false, false, true, true},
      {"author", [](NoteDialogValues& v) { v.chosenAuthor = u"Grace"; }, false, false, true, true},
  };
  // Each row changes its own copy, so no change carries over to the next. The date is stamped
  // exactly in the rows where an icon, a colour or a text is set.
  for (const auto& c : cases) {
    NoteDialogValues v = same;
    c.change(v);
    const NoteDialogPlan plan = NoteDialogPlanFor(v);
    EXPECT_EQ(plan.setIcon, c.icon) << c.what;
    EXPECT_EQ(plan.setColour, c.colour) << c.what;
    EXPECT_EQ(plan.setTexts, c.texts) << c.what;
    EXPECT_EQ(plan.stampDate, c.stamp) << c.what;
  }
}

}  // namespace
