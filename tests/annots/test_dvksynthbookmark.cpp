// Synthetic bookmark lists of an editor document: titles are tidied and too short ones dropped,
// levels become dense ranks, running heads (equal titles but for their digits, in one place on
// several pages) and repeats under their parent are left out, and the outline built from the list
// nests by rank with each item leading to its page. Font filters match tidied names without case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/runway.h"
#include "annots/dvksynthbookmark.h"
#include "annots/viewdest.h"
#include "annots/zpbookmarks.h"
#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "pdf/zpfobject.h"
#include "pdf_bytes_testutil.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

// These tests run the synthetic bookmark list through its life on a blank three-page document:
// append entries, rank their levels, turn them into the outline, free the list. The entries hang
// as a linked list from doc->synthBookmarks, which entries() reads directly, while outline() walks
// the finished bookmarks of the underlying ZPDoc. Ranking comes before the conversion, because the
// outline nests by the ranks it stores. The font filters are a separate list on the same document.
class SynthBookmarks : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    // The references count these strings from 1: the catalog is 1, the page tree 2 and the pages 3
    // to 5, so a string put in between shifts them.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"};
    for (int i = 0; i < 3; i++) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>");
    const std::string path = dir.file("three.pdf");
    writeFile(path, makePdf(objects));
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    // A failed assertion in SetUp still leads here, hence the null check. The document goes before
    // the runway it was opened on.
    if (doc) dvkDocFree(doc);
    runwayFree(runway);
  }
  // Pages count from 0. A title too short to keep also returns 0, so success does not mean that an
  // entry was added.
  void add(int32_t page, int32_t level, const char16_t* text, ZPRect box = {50, 700, 300, 720}) {
    ASSERT_EQ(dvkSynthBookmarkAppend(doc, page, level, reinterpret_cast<const ichar*>(text), &box), 0);
  }
  // The pointers lead into the live list, so they must not be used after dvkSynthBookmarkListFree.
  std::vector<DVKSynthBookmark*> entries() const {
    std::vector<DVKSynthBookmark*> out;
    for (DVKSynthBookmark* e = doc->synthBookmarks; e; e = e->next) out.push_back(e);
    return out;
  }
  static std::string title(const DVKSynthBookmark* e) {
    // A title of 79 UTF-16 units needs at most 237 bytes of UTF-8, so it fits with its terminator.
    char text[320] = {};
    istrtoUTF8(text, sizeof text, e->title);
    return text;
  }
};

// The outline as "LEVEL TITLE PAGE" lines.
std::vector<std::string> outline(ZPDoc* doc) {
  std::vector<std::string> lines;
  // The walk takes a plain function pointer, so the lambda cannot capture and gets its state
  // through the user pointer.
  struct Ctx {
    ZPDoc* doc;
    std::vector<std::string>* lines;
  } ctx{doc, &lines};
  zpBookmarkWalk(
      doc,
      [](ZPObj* item, int32_t level, void* user) {
        auto* c = static_cast<Ctx*>(user);
        char text[ZPBOOKMARK_TITLE_SIZE];
        zpBookmarkGetTitle(item, text);
        ZPViewDest dest{};
        // Page 0 in a line marks an item without a destination, since real pages are printed from
        // 1.
        int32_t page = zpDocGetViewDest(c->doc, zpObjGetDict(item), &dest) == 0 ? dest.page + 1 : 0;
        c->lines->push_back(std::to_string(level) + " " + text + " " + std::to_string(page));
        return 0;
      },
      &ctx);
  return lines;
}

}  // namespace

TEST_F(SynthBookmarks, TitlesAreTidiedAndTooShortOnesAddNothing) {
  add(0, 3, u"  Two\n lines \xE000of   text  ");
  // The literal is split because b is a hex digit and would otherwise join the escape. Without the
  // private-use character two letters remain, too few for a title.
  add(0, 3, u"A\xE000" u"b");
  std::u16string longText(100, u'x');
  add(1, 3, longText.c_str());
  const auto all = entries();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(title(all[0]), "Two lines of text");
  // 100 characters are cut to 79.
  EXPECT_EQ(title(all[1]), std::string(79, 'x'));
  EXPECT_EQ(all[1]->page, 1);
  EXPECT_GE(all[0]->targetId, 0);
  EXPECT_EQ(dvkSynthBookmarkCount(doc), 2);
  dvkSynthBookmarkListFree(doc);
  EXPECT_EQ(dvkSynthBookmarkCount(doc), 0);
  ASSERT_EQ(dvkSynthBookmarkAddStart(doc), 0);
  EXPECT_EQ(title(entries()[0]), "Start");
}

TEST_F(SynthBookmarks, RanksNestTheOutlineAndRunningHeadsAndRepeatsAreLeftOut) {
  add(0, 5, u"Annual Report 2026 page 1", {50, 770, 250, 785});
  add(0, 4, u"Introduction");
  add(0, 9, u"Scope of the work", {50, 600, 300, 615});
  add(0, 9, u"Scope of the work", {50, 500, 300, 515});  // repeated under its parent
  add(1, 5, u"Annual Report 2026 page 2", {50, 770, 251, 785});
  add(1, 4, u"Methods");
  add(1, 9, u"Samples", {50, 600, 300, 615});
  add(2, 4, u"Results");
  dvkSynthBookmarkRank(doc);
  const auto all = entries();
  std::vector<int32_t> ranks;
  for (const DVKSynthBookmark* e : all) ranks.push_back(e->rank);
  // The distinct levels 4, 5 and 9 become 1, 2 and 3. The running heads still count here, which is
  // why level 9 gets rank 3 and not 2.
  EXPECT_EQ(ranks, (std::vector<int32_t>{2, 1, 3, 3, 2, 1, 3, 1}));
  ASSERT_EQ(dvkSynthBookmarkToOutlines(doc), 0);
  // Left-out entries stay in the list and are just flagged. The two heads match although their
  // right edges differ, 250 against 251.
  EXPECT_EQ(all[0]->duplicate, 1);
  EXPECT_EQ(all[4]->duplicate, 1);
  EXPECT_EQ(all[3]->duplicate, 1);
  // With the heads gone, rank 3 follows rank 1 directly and still nests one level deep, not two.
  EXPECT_EQ(outline(doc->doc), (std::vector<std::string>{"0 Introduction 1", "1 Scope of the work 1", "0 Methods 2",
                                                          "1 Samples 2", "0 Results 3"}));
}

TEST_F(SynthBookmarks, FontFiltersMatchTidiedNamesWhateverTheirCase) {
  EXPECT_EQ(dvkFontFilterMatch(doc, "ABCDEF+Helvetica-Bold"), 1);  // no filters: every font
  // A missing name matches nothing, even while no filter is set.
  EXPECT_EQ(dvkFontFilterMatch(doc, nullptr), 0);
  ASSERT_EQ(dvkDocAddBookmarkFontName(doc, "Helvetica-Bold", 0), 0);
  EXPECT_EQ(dvkFontFilterMatch(doc, "HELVETICA-BOLD"), 1);
  EXPECT_EQ(dvkFontFilterMatch(doc, "Times-Roman"), 0);
  dvkDocFreeBookmarkFonts(doc);
  EXPECT_EQ(dvkDocGetBookmarkFonts(doc), nullptr);
  // Freeing the filters brings back the state in which a name matches without one.
  EXPECT_EQ(dvkFontFilterMatch(doc, "Times-Roman"), 1);
}
