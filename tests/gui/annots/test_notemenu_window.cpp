// A note's menu in a real window under Xvfb, reached as a user reaches it: xdotool right-clicks the
// note on the canvas of the Hand tool and picks an item with the keyboard. "Properties..." opens the
// note's properties dialog, Escape leaves the note and the document as they were, and a strikeout
// (which has neither a note window nor properties) offers only "Delete", which deletes it.
#include <gtest/gtest.h>

#include <string>

#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/commentpropsdlg.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "document/zppage.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_NOTEMENU_WINDOW_TEST";

// One page of 400 x 400 points: a sticky note with its pop-up, and a strikeout without one.
std::string notesFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Text /Rect [100 200 140 240] /T (Ann) /Contents (Hello) /C [1 1 0] "
      "/Popup 5 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [150 150 350 290] /Parent 4 0 R >>",
      "<< /Type /Annot /Subtype /StrikeOut /Rect [100 100 200 120] /C [1 0 0] "
      "/QuadPoints [100 120 200 120 100 100 200 100] >>",
  });
}

class NoteMenuWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 700)); }

  // The layer's note of the kind (ZPANNOT_*), null when none.
  static CAnnotNote* noteOfKind(CAnnotMaster* layer, uint8_t kind) {
    for (CAnnotMovableRect* o = layer->GetFirstObject(); o; o = o->m_pNext)
      if (o->m_nObjType == ANNOT_OBJ_NOTE && o->m_nKind == kind) return static_cast<CAnnotNote*>(o);
    return nullptr;
  }

  // Right-clicks the middle of the object on the screen, then types keys (xdotool names) into the
  // menu, while the events are pumped here; true once xdotool has done it all.
  bool rightClickAndType(COrvaloUnekView& view, CAnnotMovableRect* object, const std::string& keys) {
    const ViewRect r = view.GetLayout().ViewRectToClient(object->ViewRectOf());
    const wxSize client = view.GetCanvas()->GetClientSize();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    if (x < 0 || y < 0 || x >= client.x || y >= client.y) {
      ADD_FAILURE() << "the object lies at " << x << ", " << y << ", outside the canvas";
      return false;
    }
    const wxPoint at = view.GetCanvas()->ClientToScreen(wxPoint(x, y));
    const std::string done = dir.file("xdo-done-" + std::to_string(++runs_));
    // In the background: the menu it opens runs in this process's event loop.
    run("(xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.3 click 3 sleep 1 key " +
        keys + " sleep 0.3; touch " + q(done) + ") >/dev/null 2>&1 &");
    const bool finished = PumpUntil([&] { return exists(done); }, 30);
    PumpUntil([] { return false; }, 0.5);
    return finished;
  }

 private:
  int runs_ = 0;
};

TEST_F(NoteMenuWindow, PropertiesOpensTheDialogEscapeChangesNothingAStrikeoutOffersOnlyDelete) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("xdotool")) GTEST_SKIP() << "xdotool is needed";
  const std::string path = dir.file("notes.pdf");
  writeFile(path, notesFile());
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  ASSERT_NE(layer, nullptr);
  view.SelectMouseMode(MOUSE_MODE_HAND, false);
  view.GoToPage(0, 1);
  ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
  // The whole page in the window, once the window has settled.
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FIT_PAGE), 0);
  ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
  CAnnotNote* sticky = noteOfKind(layer, ZPANNOT_TEXT);
  ASSERT_NE(sticky, nullptr);
  ASSERT_TRUE(sticky->HasPopup());

  // "Open Note", then "Properties...": the note's properties dialog, cancelled.
  int asked = 0, noteDialogs = 0;
  world->dialog = [&](CDialog& d) {
    asked++;
    noteDialogs += dynamic_cast<NoteDialog*>(&d) != nullptr;
    return int(IDCANCEL);
  };
  ASSERT_TRUE(rightClickAndType(view, sticky, "Down Down Return"));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(noteDialogs, 1);
  EXPECT_EQ(sticky->GetNoteWnd(), nullptr);  // the note window was not opened
  EXPECT_FALSE(file.doc->IsModified());

  // Escape: no dialog, no window, the note and the page as they were.
  asked = 0;
  ZPPage* page = zpDocGetPage(file.pdf, 0);
  const int32_t annots = zpPageGetAnnotCount(page);
  ASSERT_TRUE(rightClickAndType(view, sticky, "Escape"));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(sticky->GetNoteWnd(), nullptr);
  EXPECT_EQ(noteOfKind(layer, ZPANNOT_TEXT), sticky);
  EXPECT_EQ(zpPageGetAnnotCount(page), annots);
  EXPECT_FALSE(file.doc->IsModified());

  // The strikeout's first item is "Delete" (no "Open Note", no "Properties..."): it goes, with undo.
  CAnnotNote* strike = noteOfKind(layer, ZPANNOT_STRIKEOUT);
  ASSERT_NE(strike, nullptr);
  ASSERT_TRUE(rightClickAndType(view, strike, "Down Return"));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(noteOfKind(layer, ZPANNOT_STRIKEOUT), nullptr);
  EXPECT_TRUE(layer->IsRemoved(strike));
  EXPECT_TRUE(file.doc->IsModified());
  zpPageRelease(page);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
