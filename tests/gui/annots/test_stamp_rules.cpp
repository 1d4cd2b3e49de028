// The stamps' rules without a display: the table of standard stamps and their display names, how
// the stamp dialog's title follows the stamp chosen and what its OK changes, and the user stamps
// read from their folder.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/stat.h>

#include "gui/annots/standardstamps.h"
#include "gui/annots/stampdlg.h"
#include "gui/controls/appprefs.h"
#include "pdf_testutil.h"
#include "pdf/zpsettings.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

TEST(StampRules, TheTableListsTheTwentyThreeStandardStampsInTheMenusOrder) {
  EXPECT_STREQ(StandardStampName(0), "Approved");
  EXPECT_STREQ(StandardStampName(5), "Draft");
  EXPECT_STREQ(StandardStampName(21), "Accepted");
  EXPECT_STREQ(StandardStampName(22), "Rejected");
  EXPECT_EQ(StandardStampName(-1), nullptr);
  EXPECT_EQ(StandardStampName(STANDARD_STAMP_COUNT), nullptr);
  std::set<std::string> names;
  for (int i = 0; i < STANDARD_STAMP_COUNT; i++) {
    names.insert(StandardStampName(i));
    EXPECT_EQ(StandardStampIndex(StandardStampName(i)), i);
    ASSERT_NE(StandardStampLabel(i), nullptr);
    const wxImage picture = StandardStampPicture(i);
    EXPECT_TRUE(picture.IsOk());
  }
  EXPECT_EQ(names.size(), size_t(STANDARD_STAMP_COUNT));
  EXPECT_STREQ(StandardStampLabel(1), "As is");
  // Names are compared exactly: a prefixed or a lower-case name is no standard stamp of the list.
  for (const char* other : {"SBApproved", "approved", "", "Confidential "}) EXPECT_EQ(StandardStampIndex(other), -1);
  EXPECT_EQ(StandardStampIndex(nullptr), -1);
  EXPECT_FALSE(StandardStampPicture(23).IsOk());
}

TEST(StampRules, AStampsSubjectIsItsDisplayName) {
  const struct {
    const char* name;
    const char* shown;
  } rows[] = {{"AsIs", "As Is"},           {"ForComment", "For Comment"},     {"SignHere", "Sign Here"},
              {"InitialHere", "Initial Here"}, {"NotForPublicRelease", "Not For Public Release"},
              {"Approved", "Approved"},    {"MyCompanyStamp", "MyCompanyStamp"}};
  for (const auto& r : rows) EXPECT_EQ(StampDisplayName(r.name), r.shown);
  EXPECT_EQ(StampDisplayName(nullptr), "");
}

TEST(StampRules, TheTitleFollowsTheStampUntilTheUserTypesOne) {
  const struct {
    int last, chosen;
    std::u16string title, want;
  } rows[] = {
      {0, 5, u"Approved", u"Draft"},            // the title was the stamp's: it follows
      {0, 5, u"Checked by QA", u"Checked by QA"},  // typed by the user: it stays
      {-1, 5, u"Anything", u"Draft"},           // no stamp before: the new one's
      {19, 20, u"Sign Here", u"Witness"},       // the display name counts as the stamp's name
      {19, 20, u"SignHere", u"Witness"},
      {5, 1, u"Draft", u"As Is"},               // the new title is the display name
      {5, -1, u"Draft", u"Draft"},              // nothing chosen
  };
  for (const auto& r : rows)
    EXPECT_EQ(StampTitleAfterChoice(r.last, r.chosen, r.title), r.want) << r.last << " to " << r.chosen;
}

TEST(StampRules, OkChangesTheStampTheOpacityAndTheTextsThatChanged) {
  StampDialogValues v;
  v.openIndex = 0;
  v.chosenIndex = 0;
  v.subject = v.title = u"Approved";
  v.author = v.chosenAuthor = u"Ada";
  StampDialogPlan p = StampDialogPlanFor(v);
  EXPECT_FALSE(p.setStamp || p.setOpacity || p.setTexts || p.refreshPopup);

  v.chosenIndex = 5;
  p = StampDialogPlanFor(v);
  EXPECT_TRUE(p.setStamp && p.refreshPopup);
  EXPECT_FALSE(p.setTexts);

  v.title = u"Draft";
  p = StampDialogPlanFor(v);
  EXPECT_TRUE(p.setStamp && p.setTexts);
  EXPECT_FALSE(p.refreshPopup);

  // Only the opacity: written, and the pop-up refreshed without touching subject and author.
  StampDialogValues o;
  o.openIndex = o.chosenIndex = 3;
  o.opacity = 40;
  p = StampDialogPlanFor(o);
  EXPECT_TRUE(p.setOpacity && p.refreshPopup);
  EXPECT_FALSE(p.setStamp || p.setTexts);

  // A stamp whose name is not standard, with nothing chosen, keeps its name.
  StampDialogValues u;
  EXPECT_FALSE(StampDialogPlanFor(u).setStamp);
}

// The user stamp folder of the preferences, for one test.
struct StampFolderPreference {
  AppPrefs* prefs = GetAppPrefs();
  char* kept = prefs->stampsFolder;
  std::string folder;
  explicit StampFolderPreference(const std::string& path) : folder(path) { prefs->stampsFolder = folder.data(); }
  ~StampFolderPreference() { prefs->stampsFolder = kept; }
};

TEST(StampRules, TheUserStampsAreThePdfFilesOfTheirFolderInNameOrder) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  const std::string folder = dir.file("stamps");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const char* name : {"b.pdf", "A.PDF", "notes.txt", ".pdf"}) writeFile(folder + "/" + name, "%PDF-1.4\n");
  ASSERT_EQ(mkdir((folder + "/c.pdf").c_str(), 0700), 0);  // a folder, not a stamp
  {
    StampFolderPreference preference(folder);
    EXPECT_EQ(LoadUserStamps(), 1);
    ASSERT_EQ(UserStampCount(), 2);
    EXPECT_EQ(UserStampName(0), "A");
    EXPECT_EQ(UserStampName(1), "b");
    EXPECT_EQ(UserStampName(2), "");
    EXPECT_EQ(UserStampIndex("b"), 1);
    EXPECT_EQ(UserStampIndex("c"), -1);
    EXPECT_STREQ(zpGetUserStampFolder(), folder.c_str());
  }
  {
    // An empty folder setting: no list, and nothing searched.
    StampFolderPreference preference("");
    EXPECT_EQ(LoadUserStamps(), 0);
    EXPECT_EQ(UserStampCount(), 0);
  }
  {
    StampFolderPreference preference(dir.file("missing"));
    EXPECT_EQ(LoadUserStamps(), 0);
    EXPECT_EQ(UserStampCount(), 0);
  }
}

}  // namespace
