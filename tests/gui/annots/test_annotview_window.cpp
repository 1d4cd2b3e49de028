// The comments pane in the program's main frame under Xvfb, on a hand-written file: the frame's
// Comments command fills and shows it; choosing an item selects the note on the page; find and
// replace in comments replaces "a" by "aa" in every comment once and ends; deleting a comment from
// the pane takes it off the page with an undo step that brings it back; a free-text comment's text
// set from the pane or by Replace All is laid out in its appearance (what pdftotext reads); an
// item's text edited in place (F2, Enter) becomes its annotation's contents, Esc drops the edit.
#include <gtest/gtest.h>

#include <string>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotview.h"
#include "gui/annots/commentfiles_testutil.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/text/findrepannots.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>

namespace {

constexpr const char* kInner = "TAVELO_ANNOTVIEW_WINDOW_TEST";

// One page: a sticky note with its pop-up, a square and a link.
std::string commentsFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] >>",
      "<< /Type /Annot /Subtype /Text /Rect [100 300 120 320] /T (Ann) /Contents (a banana) /C [1 1 0] "
      "/Popup 5 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [150 250 350 390] /Parent 4 0 R >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 100 200 160] /T (Bob) /Contents (square area) /C [0 0 1] >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 20 120 40] /A << /S /URI /URI (https://a.example/) >> >>",
  });
}

std::string contentsOf(ZPDict* dict) {
  ichar* text = zpAnnotGetContents(dict);
  char* utf8 = text ? istrtoUTF8Alloc(text) : nullptr;
  std::string out = utf8 ? utf8 : "(none)";
  free(utf8);
  free(text);
  return out;
}

class AnnotViewWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 750)); }
};

TEST_F(AnnotViewWindow, ListsSelectsReplacesOnceAndDeletesWithUndo) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("comments.pdf");
  writeFile(path, commentsFile());
  doctest::OpenedAndShown shown(path);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.file.view;
  CMainFrame* frame = world->frame;
  ASSERT_EQ(frame->ActiveView(), &view);
  CAnnotMaster* layer = view.GetAnnotMaster();
  ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0); }, 30));
  ZPPage* page = zpDocGetPage(shown.file.pdf, 0);
  ZPDict* note = zpPageGetAnnot(page, 0);
  ZPDict* square = zpPageGetAnnot(page, 2);

  // The Comments command fills the pane and shows it: the link and the pop-up are not listed.
  CAnnotView* pane = frame->GetAnnotListPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(frame->RunCommand(ID_VIEW_ANNOTATIONS));
  ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->IsFilled(); }, 10));
  EXPECT_EQ(AnnotListItemsOf(*pane->GetTree(), note).size(), 3u);
  EXPECT_EQ(AnnotListItemsOf(*pane->GetTree(), square).size(), 3u);
  EXPECT_EQ(AnnotListItemsOf(*pane->GetTree(), zpPageGetAnnot(page, 3)).size(), 0u);

  // Choosing the square's item selects the square on the page.
  pane->GetTree()->SelectNode(AnnotListItemsOf(*pane->GetTree(), square)[0], true);
  ASSERT_TRUE(PumpUntil([&] { return layer->GetSelectedDict() == square; }, 10));
  // The layer's selection tells the pane: the note's item is selected again in the list.
  pane->SelectDict(note);
  EXPECT_EQ(pane->GetTree()->GetSelectedNode(), AnnotListItemsOf(*pane->GetTree(), note)[0]);

  // Replace All of "a" by "aa": every comment changes once, though listed three times, and the
  // run ends.
  CFindRepAnnotDlg* dialog = frame->GetFindRepAnnotDlg(true);
  ASSERT_NE(dialog, nullptr);
  frame->RunCommand(ID_FIND_REP_ANNOTS);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_TRUE(dialog->IsReplaceLayout());
  dialog->FindCombo()->SetValue("a");
  dialog->ReplaceCombo()->SetValue("aa");
  world->messages.clear();
  dialog->OnReplaceAll();
  EXPECT_EQ(dialog->GetCount(), 2);
  EXPECT_EQ(contentsOf(note), "aa baanaanaa");
  EXPECT_EQ(contentsOf(square), "squaare aareaa");
  ASSERT_FALSE(world->messages.empty());
  EXPECT_EQ(world->messages.back(), "Replaced 2 occurrences in annotations\n");
  EXPECT_TRUE(shown.file.doc->IsModified());
  // The list shows the new texts.
  EXPECT_EQ(AnnotListItemsOf(*pane->GetTree(), square)[0]->csLabel.utf8_string(), "squaare aareaa");

  // Find Next goes from match to match and ends with the starting point.
  dialog->FindCombo()->SetValue("zzz");
  world->messages.clear();
  dialog->FindNext();
  ASSERT_FALSE(world->messages.empty());
  EXPECT_EQ(world->messages.back(), "The specified text was not found.");

  // Deleting the square from the pane takes it off the page and out of all three groups; Undo
  // puts it back.
  const int32_t before = zpPageGetAnnotCount(page);
  pane->SelectItem(AnnotListItemsOf(*pane->GetTree(), square)[1]);
  pane->OnDeleteComment();
  EXPECT_EQ(zpPageGetAnnotCount(page), before - 1);
  EXPECT_LT(zpPageGetAnnotIndex(page, square), 0);
  EXPECT_TRUE(AnnotListItemsOf(*pane->GetTree(), square).empty());
  // Its type group and author group, now empty, went with it.
  int groups = 0;
  for (const CTreeNode* n = pane->GetTree()->GetFirstChild(pane->GetTree()->GetRootNode()); n;
       n = pane->GetTree()->GetNextNode(n))
    if (!AnnotListIsItem(n) && !n->pChild) groups++;
  EXPECT_EQ(groups, 0);
  ASSERT_TRUE(frame->RunCommand(ID_EDIT_UNDO));
  PumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(zpPageGetAnnotCount(page), before);
  EXPECT_GE(zpPageGetAnnotIndex(page, square), 0);
  zpPageRelease(page);
}

TEST_F(AnnotViewWindow, ACommentWithoutALiveNoteIsDeletedThroughTheEngine) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("comments.pdf");
  writeFile(path, commentsFile());
  doctest::OpenedAndShown shown(path);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.file.view;
  CMainFrame* frame = world->frame;
  CAnnotView* pane = frame->GetAnnotListPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(frame->RunCommand(ID_VIEW_ANNOTATIONS));
  ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->IsFilled(); }, 10));
  ZPPage* page = zpDocGetPage(shown.file.pdf, 0);
  ZPDict* note = zpPageGetAnnot(page, 0);
  const int32_t before = zpPageGetAnnotCount(page);
  // The layer holds no object of the note: the engine takes it off the page, with its pop-up.
  view.ClearAnnotationLayer();
  ASSERT_EQ(view.GetAnnotMaster()->FindByDict(note), nullptr);
  pane->SelectItem(AnnotListItemsOf(*pane->GetTree(), note)[2]);
  pane->OnDeleteComment();
  EXPECT_EQ(zpPageGetAnnotCount(page), before - 2);
  EXPECT_LT(zpPageGetAnnotIndex(page, note), 0);
  EXPECT_TRUE(AnnotListItemsOf(*pane->GetTree(), note).empty());
  EXPECT_TRUE(shown.file.doc->IsModified());
  EXPECT_TRUE(world->messages.empty());
  zpPageRelease(page);
}

// A free-text comment draws its words with its appearance: its text from the pane, through its
// note or (its page not shown) through the engine, is laid out there, and Replace All counts it.
TEST_F(AnnotViewWindow, AFreeTextCommentsTextFromThePaneIsLaidOutInItsAppearance) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  const std::string path = dir.file("freetext.pdf");
  std::string log;
  ASSERT_TRUE(makeCommentedPage(dir, {{"FreeText 60,200,340,260 --contents 'Hello there'"}}, path, &log)) << log;
  doctest::OpenedAndShown shown(path);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.file.view;
  CMainFrame* frame = world->frame;
  CAnnotView* pane = frame->GetAnnotListPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(frame->RunCommand(ID_VIEW_ANNOTATIONS));
  ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->IsFilled() && view.GetAnnotMaster()->IsPageBuilt(0); }, 30));
  ZPPage* page = zpDocGetPage(shown.file.pdf, 0);
  ZPDict* freeText = zpPageGetAnnot(page, 0);
  ASSERT_NE(view.GetAnnotMaster()->FindByDict(freeText), nullptr);
  auto drawnText = [&](const std::string& name) {
    const std::string out = dir.file(name + ".pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), shown.file.pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return run("pdftotext " + q(out) + " -").out;
  };

  // Through the live note.
  world->messages.clear();
  ASSERT_EQ(pane->SetAnnotContents(freeText, "Goodbye now"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(contentsOf(freeText), "Goodbye now");
  EXPECT_NE(drawnText("live").find("Goodbye now"), std::string::npos);
  EXPECT_EQ(AnnotListItemsOf(*pane->GetTree(), freeText)[0]->csLabel.utf8_string(), "Goodbye now");

  // Replace All with no live note: the engine lays the text out, and the comment is counted.
  view.ClearAnnotationLayer();
  ASSERT_EQ(view.GetAnnotMaster()->FindByDict(freeText), nullptr);
  CFindRepAnnotDlg* dialog = frame->GetFindRepAnnotDlg(true);
  ASSERT_NE(dialog, nullptr);
  frame->RunCommand(ID_FIND_REP_ANNOTS);
  dialog->FindCombo()->SetValue("now");
  dialog->ReplaceCombo()->SetValue("then");
  world->messages.clear();
  dialog->OnReplaceAll();
  EXPECT_EQ(dialog->GetCount(), 1);
  EXPECT_EQ(contentsOf(freeText), "Goodbye then");
  const std::string text = drawnText("engine");
  EXPECT_NE(text.find("Goodbye then"), std::string::npos) << text;
  EXPECT_EQ(text.find("Goodbye now"), std::string::npos) << text;
  ASSERT_FALSE(world->messages.empty());
  EXPECT_EQ(world->messages.back(), "Replaced 1 occurrences in annotations\n");
  zpPageRelease(page);
}

TEST_F(AnnotViewWindow, AnItemsTextEditedInPlaceBecomesTheContents) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("comments.pdf");
  writeFile(path, commentsFile());
  doctest::OpenedAndShown shown(path);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  CMainFrame* frame = world->frame;
  CAnnotView* pane = frame->GetAnnotListPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(frame->RunCommand(ID_VIEW_ANNOTATIONS));
  ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->IsFilled(); }, 10));
  ZPPage* page = zpDocGetPage(shown.file.pdf, 0);
  ZPDict* square = zpPageGetAnnot(page, 2);
  CStaticTreeCtrl* tree = pane->GetTree();
  auto key = [](wxWindow* to, int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetEventObject(to);
    to->GetEventHandler()->ProcessEvent(event);
  };
  // A group's text is not the pane's to edit.
  EXPECT_FALSE(tree->BeginLabelEdit(tree->GetFirstChild(tree->GetRootNode())));
  EXPECT_EQ(tree->GetLabelEditor(), nullptr);

  // F2 on the square's item opens the editor on its contents; Esc drops the edit.
  pane->SelectItem(AnnotListItemsOf(*tree, square)[0]);
  key(tree, WXK_F2);
  ASSERT_NE(tree->GetLabelEditor(), nullptr);
  EXPECT_EQ(tree->GetLabelEditor()->GetValue(), "square area");
  tree->GetLabelEditor()->ChangeValue("dropped");
  key(tree->GetLabelEditor(), WXK_ESCAPE);
  EXPECT_EQ(tree->GetLabelEditor(), nullptr);
  PumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(contentsOf(square), "square area");

  // Enter ends the edit: the text is the annotation's contents and every item of it shows it.
  key(tree, WXK_F2);
  ASSERT_NE(tree->GetLabelEditor(), nullptr);
  tree->GetLabelEditor()->ChangeValue("edited in place");
  key(tree->GetLabelEditor(), WXK_RETURN);
  EXPECT_EQ(tree->GetLabelEditor(), nullptr);
  EXPECT_EQ(contentsOf(square), "edited in place");
  for (CTreeNode* item : AnnotListItemsOf(*tree, square))
    EXPECT_NE(item->csLabel.utf8_string().find("edited in place"), std::string::npos) << item->csLabel.utf8_string();
  EXPECT_TRUE(shown.file.doc->IsModified());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  zpPageRelease(page);
}

}  // namespace
