// The object tool's Link of two picked text blocks in a real window under Xvfb, on a file whose
// boxes tvtool made at test time: the upper box holds more text than fits, so the link lets it run
// on into the lower box. Ctrl+Z (the view's Undo) cuts the link again, after a Link alone and after
// Merge Vertically (which links before it joins): the saved file shows every word where the
// original file shows it, and neither box names the other as its neighbour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textboxfile_testutil.h"
#include "gui/view/unekselectobj.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;
using textboxfile::word;

constexpr const char* kInner = "TAVELO_LINKGROUPS_WINDOW_TEST";

class LinkGroupsWindow : public ObjWindowTest {
 protected:
  LinkGroupsWindow() : ObjWindowTest(kInner) {}

  // The upper box holds two of its three lines; the lower one has room.
  std::string twoBoxes() {
    return textboxfile::make(dir, "two.pdf",
                             "new-text-box 1 72 700 260 740 --font LiberationSerif --size 12\n"
                             "type Upper words fill this small box and run over its bottom edge into more lines here.\n"
                             "new-text-box 1 72 400 260 600 --font LiberationSerif --size 12\n"
                             "type Lower stays\n");
  }

  // The saved file as qpdf writes it out plainly.
  std::string plain(const std::string& pdf) {
    const std::string out = pdf + ".qdf";
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(out)).status, 0);
    return runStdout("cat " + q(out)).out;
  }
  // Whether a stored box of the saved file names a neighbour in a flow.
  bool savedLinks(const std::string& pdf) { return std::regex_search(plain(pdf), std::regex(R"(/(Next|Prev)ID\s)")); }
  // The stored boxes of the saved file (a dict's keys may wrap onto the next line).
  int savedBoxes(const std::string& pdf) {
    const std::string text = plain(pdf);
    const std::regex marker(R"(/Type\s+/Galley)");
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), marker), std::sregex_iterator()));
  }

  // Every word of both boxes stands where the original file has it.
  static void expectWordsInPlace(const std::string& pdf, const std::string& original) {
    for (const char* w : {"Upper", "edge", "lines", "here.", "Lower", "stays"}) {
      SCOPED_TRACE(w);
      EXPECT_NEAR(word(pdf, w).yMin, word(original, w).yMin, 0.5);
      EXPECT_NEAR(word(pdf, w).xMin, word(original, w).xMin, 0.5);
    }
  }

  // The file shown in the Object tool, both boxes picked with a band.
  void pickBoth(doctest::OpenedFile& opened) {
    ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
    int asked = -1;
    ASSERT_NO_FATAL_FAILURE(showPreparedInObjectTool(*world->frame, opened, &asked));
    band(*opened.view, at(*opened.view, 60, 760), at(*opened.view, 280, 380));
    ASSERT_EQ(opened.view->GetSelectedObjectCount(), 2);
  }
};

TEST_F(LinkGroupsWindow, UndoOfALinkPutsEachBlocksTextBackInItsPlace) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  ASSERT_FALSE(file.empty());
  ASSERT_FALSE(savedLinks(file));
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(pickBoth(opened));
  COrvaloUnekView& view = *opened.view;
  UnekSelectObj* tool = view.GetSelectObj();
  ASSERT_NE(tool, nullptr);
  // Linked, the upper one first.
  ZPTLine* chain = tool->LinkSelectedBlocks();
  ASSERT_NE(chain, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLCountBoxes(chain), 1);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(opened.pdf)), "Link Text");
  const std::string linked = textboxfile::save(dir, opened, "linked.pdf");
  EXPECT_TRUE(savedLinks(linked));
  // The overflow runs on into the lower box, above its own text.
  EXPECT_LT(word(linked, "lines").yMin, word(linked, "Lower").yMin);
  EXPECT_GT(word(linked, "Lower").yMin, word(file, "Lower").yMin + 5);

  view.OnEditUndo();
  const std::string undone = textboxfile::save(dir, opened, "undone.pdf");
  EXPECT_FALSE(savedLinks(undone));
  expectWordsInPlace(undone, file);
  EXPECT_EQ(run("qpdf --check " + q(undone)).status, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// Merge Vertically links the picked blocks before it joins them: one undo gives back both blocks,
// apart.
TEST_F(LinkGroupsWindow, UndoOfAMergeGivesBackBothBlocksApart) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  ASSERT_FALSE(file.empty());
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(pickBoth(opened));
  world->frame->OnJoinGalleys();
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(opened.pdf)), "Join Text Blocks");
  EXPECT_EQ(savedBoxes(textboxfile::save(dir, opened, "merged.pdf")), 1);

  opened.view->OnEditUndo();
  const std::string undone = textboxfile::save(dir, opened, "unmerged.pdf");
  EXPECT_EQ(savedBoxes(undone), 2);
  EXPECT_FALSE(savedLinks(undone));
  expectWordsInPlace(undone, file);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
