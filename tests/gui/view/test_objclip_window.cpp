// The object clipboard in a real window under Xvfb: Edit > Copy of a picked box puts the clipboard
// file's path on the toolkit's clipboard with this instance's marker, Edit > Paste adds one more box
// (from the in-memory copy, or from the file when there is none, as in a second instance) as one
// "Paste" step that Undo takes back, Edit > Cut removes the box as one "Cut" step, Select All picks
// every object of the page, and a PNG put on the clipboard by another program is pasted as an image.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_clipboard.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/objclipboard.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "gui/view/unekselectobj.h"
#include "pdf_testutil.h"
#include "runtime/file.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_OBJCLIP_WINDOW_TEST";

class ObjClipWindow : public ObjWindowTest {
 protected:
  ObjClipWindow() : ObjWindowTest(kInner) {}
  std::string boxPage() { return pageFile("box.pdf", kBox); }
};

TEST_F(ObjClipWindow, CopyPasteCutUndoAndSelectAll) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  // Copy and Cut are enabled once something is picked (an accelerator runs only enabled commands).
  EXPECT_FALSE(view.CanCopy());
  EXPECT_FALSE(view.ObjectClipboardCommandState(ID_EDIT_CUT));
  EXPECT_TRUE(view.ObjectClipboardCommandState(ID_EDIT_SELECTALL));
  click(view, at(view, 150, 540));
  ASSERT_EQ(zpSelectCount(select), 1u);
  EXPECT_TRUE(view.CanCopy());
  EXPECT_TRUE(view.ObjectClipboardCommandState(ID_EDIT_CUT));

  // Copy: the clipboard names the engine's clipboard file, marked as this instance's.
  world->frame->OnEditCopy();
  EXPECT_TRUE(view.ObjectClipboardCommandState(ID_EDIT_PASTE));
  const std::string path = GetObjectClipboardPath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(dvkFileExists(path.c_str()));
  EXPECT_TRUE(IsClipboardOwn());
  EXPECT_TRUE(zpSelectHasCopy(select));
  EXPECT_FALSE(zpSelectCanUndo(select));

  // Paste (the in-memory copy): one more box, selected, as one "Paste" step; Undo takes it back.
  world->frame->OnEditPaste();
  EXPECT_EQ(countOf(shown.pdf, isPath), 2);
  EXPECT_EQ(zpSelectCount(select), 1u);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Paste");
  EXPECT_TRUE(shown.doc->IsModified());
  view.OnEditUndo();
  EXPECT_EQ(countOf(shown.pdf, isPath), 1);

  // Without the in-memory copy (a second instance has none) the clipboard file is pasted: its page
  // placed as a form brings the box (and the form's own clip) as one step.
  zpSelectFreeCopy(select);
  world->frame->OnEditPaste();
  EXPECT_GT(countOf(shown.pdf, isPath), 1);
  view.OnEditUndo();
  EXPECT_EQ(countOf(shown.pdf, isPath), 1);

  // A second paste of the same copy after another Copy: the in-memory copy again.
  click(view, at(view, 150, 540));
  world->frame->OnEditCopy();
  world->frame->OnEditPaste();
  EXPECT_EQ(countOf(shown.pdf, isPath), 2);

  // Select All picks both boxes; Cut removes them as one "Cut" step and keeps them to paste.
  // The application's command when there is one (the test world runs without it).
  if (COrvaloUnekApp* app = GetApp()) app->OnEditSelectAll();
  else EXPECT_TRUE(view.ObjectClipboardCommand(ID_EDIT_SELECTALL));
  EXPECT_EQ(zpSelectCount(select), 2u);
  world->frame->OnEditCut();
  EXPECT_EQ(countOf(shown.pdf, isPath), 0);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Cut");
  world->frame->OnEditPaste();
  EXPECT_EQ(countOf(shown.pdf, isPath), 2);
  view.OnEditUndo();
  view.OnEditUndo();
  EXPECT_EQ(countOf(shown.pdf, isPath), 2);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ObjClipWindow, APngOfAnotherProgramIsPastedAsAnImage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  world->frame->OnMouseSelect();
  ZPSelect* select = zpDocGetSelect(shown.pdf);

  // A 20 x 10 red PNG offered as "image/png" alone (no marker, no path).
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage picture(20, 10);
  picture.SetRGB(wxRect(0, 0, 20, 10), 255, 0, 0);
  wxMemoryOutputStream bytes;
  ASSERT_TRUE(picture.SaveFile(bytes, wxBITMAP_TYPE_PNG));
  std::vector<char> png(bytes.GetSize());
  bytes.CopyTo(png.data(), png.size());
  ASSERT_TRUE(wxTheClipboard->Open());
  auto* data = new wxCustomDataObject(wxDataFormat("image/png"));
  data->SetData(png.size(), png.data());
  wxTheClipboard->SetData(data);
  wxTheClipboard->Close();
  EXPECT_FALSE(IsClipboardOwn());
  EXPECT_TRUE(ObjectClipboardHasPasteable());

  world->frame->OnEditPaste();
  EXPECT_EQ(countOf(shown.pdf, isImage), 1);
  EXPECT_EQ(countOf(shown.pdf, isPath), 1);
  EXPECT_TRUE(zpSelectCanUndo(select));
  shown.view->OnEditUndo();
  EXPECT_EQ(countOf(shown.pdf, isImage), 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
