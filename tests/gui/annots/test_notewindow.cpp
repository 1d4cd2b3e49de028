// A highlight's note in a real window under Xvfb: its note window opens beside the highlight with
// the marked text, shows the note's colour, takes typing into the annotation with the date stamped
// at once, closes by its close box only when the press ends inside it, takes a text set from
// outside, and its properties (the shape comments' dialog) recolour it and give it another author.
#include <gtest/gtest.h>

#include <wx/bmpcbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/commentpropsdlg.h"
#include "gui/annots/noteshapedlg.h"
#include "gui/annots/notepopup.h"
#include "gui/controls/appprefs.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/editedblock_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_bytes_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_NOTE_WINDOW_TEST";

class NoteWindow : public editedblock::EditedBlockWindow {
 protected:
  NoteWindow() : EditedBlockWindow(kInner) {}

  // The highlight of the word at index of the top box, and its note object.
  CAnnotNote* highlight(doctest::OpenedFile& opened, int32_t index) {
    SetProfileUserName("Ada Lovelace");
    CTextEditor* editor = editTopBox(opened, index);
    if (!editor) return nullptr;
    opened.view->BuildPageAnnotations(0);
    opened.view->AddHighlight();
    int32_t count = 0;
    CAnnotNote** notes = opened.view->GetTextSelectionHasHighlights(&count);
    CAnnotNote* note = count == 1 ? notes[0] : nullptr;
    free(notes);
    return note;
  }

  // The window as it paints itself, at a client point.
  static wxColour pixel(CNoteWnd* window, int x, int y) {
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
      wxMemoryDC dc(bitmap);
      window->Paint(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }

  static void mouse(wxWindow* window, wxEventType type, wxPoint at) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
  }
};

TEST_F(NoteWindow, TheHighlightsNoteOpensTakesTypingAndClosesByItsBox) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  CAnnotNote* note = highlight(opened, 8);  // "beta"
  ASSERT_NE(note, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  EXPECT_TRUE(note->HasPopup());
  EXPECT_EQ(note->GetNoteWnd(), nullptr);  // made when first shown

  view.ShowSelectionHighlightNotes();
  CNoteWnd* window = note->GetNoteWnd();
  ASSERT_NE(window, nullptr);
  PumpUntil([&] { return window->IsShownOnScreen(); }, 5);
  EXPECT_TRUE(window->IsShown());
  // A 200 x 200 note whose top-left corner is 10 points right of and below the highlight's.
  EXPECT_EQ(window->GetSize(), wxSize(200, 200));
  const wxRect popup = note->PopupClientRect();
  EXPECT_EQ(window->GetPosition(), popup.GetPosition());
  EXPECT_EQ(window->GetText().substr(0, 4), u"beta");
  PumpUntil([] { return false; }, 0.3);
  // The title bar in the note's colour (yellow), the body white.
  const wxColour title = pixel(window, 190, 3), body = pixel(window, 100, 190);
  EXPECT_EQ(title, wxColour(255, 255, 0)) << title.GetAsString().utf8_string();
  EXPECT_EQ(body, wxColour(255, 255, 255)) << body.GetAsString().utf8_string();

  // Typing: the date is stamped at once and the contents reach the annotation.
  EXPECT_TRUE(note->GetDate().empty());
  window->GetEdit()->SetInsertionPointEnd();
  window->GetEdit()->WriteText("!");
  EXPECT_FALSE(note->GetDate().empty());
  EXPECT_FALSE(note->GetModDate().empty());
  ASSERT_NE(note->GetAnnot(), nullptr);
  const std::u16string written = note->GetAnnot()->contents ? note->GetAnnot()->contents : u"";
  EXPECT_EQ(written.back(), u'!');

  // The text with the keyboard: the keys of text edited in place, Cut, Copy and Paste go to it;
  // losing it brings back the keys that were there before, even when they were not the normal ones.
  ::SetAcceleratorTable(1003);
  wxFocusEvent gained(wxEVT_SET_FOCUS), lost(wxEVT_KILL_FOCUS);
  window->OnEditSetFocus(gained);
  EXPECT_EQ(world->frame->GetAccelTableId(), 1002);
  EXPECT_EQ(view.GetAnnotMaster()->GetActiveField(), window);
  window->OnEditKillFocus(lost);
  EXPECT_EQ(world->frame->GetAccelTableId(), 1003);
  EXPECT_EQ(view.GetAnnotMaster()->GetActiveField(), nullptr);
  ::SetAcceleratorTable(1001);

  // The close box: a press that ends outside it leaves the note open, one inside closes it.
  mouse(window, wxEVT_LEFT_DOWN, {5, 5});
  EXPECT_TRUE(window->IsClosePressed());
  mouse(window, wxEVT_LEFT_UP, {100, 100});
  EXPECT_FALSE(window->IsClosePressed());
  EXPECT_TRUE(window->IsShown());
  mouse(window, wxEVT_LEFT_DOWN, {5, 5});
  mouse(window, wxEVT_LEFT_UP, {6, 6});
  EXPECT_FALSE(window->IsShown());

  // A double click on the highlight opens it again; a text set from outside shows at once.
  ZPDict* dict = note->m_pDict;
  const ViewRect r = note->ViewRectOf();
  ASSERT_TRUE(view.GetAnnotMaster()->OnLButtonDblClk(MOUSE_MODE_HAND, ViewPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  EXPECT_TRUE(window->IsShown());
  EXPECT_EQ(view.SetAnnotNoteText(u"first\rsecond", dict, false), 1);
  EXPECT_EQ(window->GetText(), u"first\rsecond");
  EXPECT_EQ(std::u16string(note->GetAnnot()->contents), u"first\rsecond");

  // The saved file has the typed text and the pop-up.
  const std::string saved = saveAs(opened.pdf, "note.pdf");
  ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(NoteWindow, TheGripResizesNoSmallerThanSixtyFiveAndTheTitleBarMovesTheNote) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  CAnnotNote* note = highlight(opened, 8);
  ASSERT_NE(note, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(note->ShowNoteWindow());
  CNoteWnd* window = note->GetNoteWnd();
  PumpUntil([&] { return window->IsShownOnScreen(); }, 5);
  const wxPoint start = window->GetPosition();
  const ZPRect before = note->m_rcPopup;

  // The grip, dragged up and left past 65 pixels: the window stops at 65 x 65.
  mouse(window, wxEVT_LEFT_DOWN, {190, 190});
  EXPECT_TRUE(window->IsDragging());
  mouse(window, wxEVT_MOTION, {100, 100});
  EXPECT_EQ(window->GetSize(), wxSize(110, 110));
  mouse(window, wxEVT_MOTION, {20, 20});
  EXPECT_EQ(window->GetSize(), wxSize(65, 65));
  mouse(window, wxEVT_LEFT_UP, {20, 20});
  EXPECT_FALSE(window->IsDragging());
  EXPECT_EQ(window->GetPosition(), start);
  // The new size is the pop-up's, in the annotation too; the date is stamped.
  EXPECT_LT(note->m_rcPopup.right - note->m_rcPopup.left, before.right - before.left);
  EXPECT_NEAR(note->m_rcPopup.top, before.top, 1);
  ZPRect stored{};
  ASSERT_EQ(zpAnnotGetRect(note->GetAnnot()->popupDict, &stored), 0);
  dvkRectNormalise(&stored);
  EXPECT_NEAR(stored.right, note->m_rcPopup.right, 0.01);
  EXPECT_FALSE(note->GetDate().empty());

  // The title bar moves the window, keeping its size, and the pop-up with it.
  const ZPRect sized = note->m_rcPopup;
  mouse(window, wxEVT_LEFT_DOWN, {40, 8});
  EXPECT_TRUE(window->IsDragging());
  mouse(window, wxEVT_MOTION, {90, 58});
  EXPECT_EQ(window->GetPosition(), start + wxPoint(50, 50)) << "after the move";
  mouse(window, wxEVT_LEFT_UP, {90, 58});
  EXPECT_EQ(window->GetPosition(), start + wxPoint(50, 50));
  EXPECT_EQ(window->GetSize(), wxSize(65, 65));
  EXPECT_GT(note->m_rcPopup.left, sized.left);
  EXPECT_LT(note->m_rcPopup.top, sized.top);
  EXPECT_NEAR(note->m_rcPopup.right - note->m_rcPopup.left, sized.right - sized.left, 1);
  // A press and release without a move changes nothing.
  const ZPRect moved = note->m_rcPopup;
  mouse(window, wxEVT_LEFT_DOWN, {40, 8});
  mouse(window, wxEVT_LEFT_UP, {40, 8});
  EXPECT_FLOAT_EQ(note->m_rcPopup.left, moved.left);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(NoteWindow, HighlightPropertiesRecolourItAndGiveItAnotherAuthor) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  CAnnotNote* note = highlight(opened, 8);
  ASSERT_NE(note, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  ASSERT_TRUE(note->ShowNoteWindow());
  int shown = 0;
  wxString author;
  world->dialog = [&](CDialog& d) {
    auto* dialog = dynamic_cast<NoteShapeDialog*>(&d);
    if (!dialog) return int(IDCANCEL);
    shown++;
    EXPECT_EQ(dialog->GetTitle(), "Highlight Properties");
    author = dialog->GetAuthorEdit()->GetValue();
    // A highlight has no title to change; its colour is its fill.
    EXPECT_FALSE(dialog->GetTitleEdit()->IsEnabled());
    EXPECT_TRUE(dialog->GetFilledBox()->GetValue());
    const float red[3] = {1, 0, 0};
    dialog->SetCurrentFill(red);
    dialog->GetAuthorEdit()->SetValue("Checked");
    return int(IDOK);
  };
  view.EditSelectionHighlights();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(author, "Ada Lovelace");
  EXPECT_EQ(note->GetAuthor(), u"Checked");
  float rgb[3];
  note->GetColour(rgb);
  EXPECT_FLOAT_EQ(rgb[0], 1);
  EXPECT_FLOAT_EQ(rgb[1], 0);
  EXPECT_FALSE(note->GetDate().empty());  // the pop-up stamped the date
  // Cancel changes nothing.
  world->dialog = [&](CDialog& d) {
    if (auto* dialog = dynamic_cast<NoteShapeDialog*>(&d)) dialog->GetAuthorEdit()->SetValue("Not this");
    return int(IDCANCEL);
  };
  EXPECT_EQ(view.OpenAnnotNote(note->m_pDict), 1);
  EXPECT_EQ(note->GetAuthor(), u"Checked");

  const std::string saved = saveAs(opened.pdf, "props.pdf");
  ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  }
  if (have("mutool")) {
    const std::string objects = run("mutool show " + q(saved) + " grep").out;
    const size_t at = objects.find("/Subtype/Highlight");
    ASSERT_NE(at, std::string::npos) << objects;
    const std::string line = objects.substr(objects.rfind('\n', at) + 1, objects.find('\n', at) - objects.rfind('\n', at));
    EXPECT_NE(line.find("/C[1 0 0]"), std::string::npos) << line;
    EXPECT_NE(line.find("/T(Checked)"), std::string::npos) << line;
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(NoteWindow, NotePropertiesOfAStickyNoteKeepAnIconNotInTheListAndSetAChosenOne) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = dir.file("sticky.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R] >>",
                           "<< /Type /Annot /Subtype /Text /Rect [20 350 40 370] /Name /Circle /T (Ann) "
                           "/Subj (Sub) /C [1 1 0] /Contents (Hello) >>"}));
  doctest::OpenedFile opened(file, true);
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  view.BuildPageAnnotations(0);
  ZPPage* page = zpDocGetPage(opened.pdf, 0);
  ZPDict* dict = zpPageGetAnnot(page, 0);
  zpPageRelease(page);
  CAnnotNote* note = view.FindAnnotNote(dict);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->GetIconName(), "Circle");

  // Only the colour: the note is recoloured, its icon and texts stay.
  int selected = 0;
  bool enabled = false;
  world->dialog = [&](CDialog& d) {
    auto* dialog = dynamic_cast<NoteDialog*>(&d);
    if (!dialog) return int(IDCANCEL);
    selected = dialog->GetIconList()->GetSelection();
    enabled = dialog->GetIconList()->IsEnabled();
    const float blue[3] = {0, 0, 1};
    dialog->SetCurrentColour(blue);
    // The colour button's face shows the colour chosen.
    EXPECT_NE(dialog->GetColourButton(), nullptr);
    if (dialog->GetColourButton()) {
      EXPECT_EQ(dialog->GetColourButton()->GetColour(), RGB(0, 0, 255));
      EXPECT_FALSE(dialog->GetColourButton()->IsNoColour());
    }
    // The list shows the icons again, tinted, with the selection as it was.
    EXPECT_EQ(dialog->GetIconList()->GetCount(), unsigned(NOTEDLG_ICON_COUNT));
    EXPECT_EQ(dialog->GetIconList()->GetSelection(), selected);
    return int(IDOK);
  };
  EXPECT_EQ(view.OpenAnnotNote(dict), 1);
  EXPECT_EQ(selected, wxNOT_FOUND);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(note->GetIconName(), "Circle");
  EXPECT_EQ(note->GetSubject(), u"Sub");
  float rgb[3];
  note->GetColour(rgb);
  EXPECT_FLOAT_EQ(rgb[2], 1);
  EXPECT_FLOAT_EQ(rgb[0], 0);
  EXPECT_FLOAT_EQ(view.GetAnnotMaster()->GetNoteColour()[2], 1);

  // An icon chosen: the note takes it, and so will the next sticky note.
  world->dialog = [&](CDialog& d) {
    if (auto* dialog = dynamic_cast<NoteDialog*>(&d)) dialog->GetIconList()->SetSelection(1);
    return int(IDOK);
  };
  EXPECT_EQ(view.OpenAnnotNote(dict), 1);
  EXPECT_EQ(note->GetIconName(), "Help");
  EXPECT_EQ(view.GetAnnotMaster()->GetLastIconName(), "Help");
  const std::string saved = saveAs(opened.pdf, "sticky-saved.pdf");
  ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  }
  if (have("mutool")) {
    const std::string objects = run("mutool show " + q(saved) + " grep").out;
    EXPECT_NE(objects.find("/Name/Help"), std::string::npos) << objects;
    EXPECT_NE(objects.find("/C[0 0 1]"), std::string::npos) << objects;
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
