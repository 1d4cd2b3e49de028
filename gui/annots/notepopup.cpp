// The pop-up window of a note: its layout and title, the drags that move and resize it, its text
// written back to the annotation, and its context menu.
#include "gui/annots/notepopup.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "runtime/pdfdate.h"

namespace {

// Runs a note's pop-up window: plain functions work out its rectangles, title, resize result and
// text form, and the window class feeds them from its events. Painting, hit testing and the text
// child take their geometry from the same layout function, so what is drawn and what reacts agree.
// A press starts a drag, motion moves or sizes the live window, and the release stores the new
// rectangle in the note, stamps the date and updates the annotation. Typing takes the same
// stamp-then-update path. The window reaches the note and its master through m_pNote, which is
// null once the note has let go.
constexpr int kTitleHeight = 16;
constexpr int kGripWidth = 17, kGripHeight = 16;
// The keys while a note's text has the keyboard: those of text edited in place.
constexpr int kTextAccelerators = 1002;
constexpr unsigned kStringCloseNote = 3781, kStringDelete = 366, kStringProperties = 3783;

// Yellow stands in when there is no note. Components are clamped to 0..1 before scaling, so the
// cast cannot overflow a byte, and the fraction is cut off: 0.5 gives 127.
wxColour noteColour(const CAnnotNote* note) {
  float rgb[3] = {1, 1, 0};
  if (note) note->GetColour(rgb);
  auto byte = [](float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255); };
  return wxColour(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

// Only the pointer is passed on, so the string's length is lost and its terminator marks the end.
wxString fromU16(const std::u16string& text) {
  return wxStringFromIstr(reinterpret_cast<const ichar*>(text.c_str()));
}

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------------

NoteWndLayout NoteWndLayoutFor(int width, int height) {
  NoteWndLayout l;
  l.title = wxRect(0, 0, width, kTitleHeight);
  l.close = wxRect(0, 0, 16, 16);
  // The body starts one row inside the title bar, so its top border is drawn on the bar's last
  // row. The max calls keep sizes from going negative while a new pop-up is still 1 x 1.
  l.body = wxRect(0, kTitleHeight - 1, width, std::max(0, height - (kTitleHeight - 1)));
  // The text stops 16 rows above the bottom to leave the grip free. In a 200 x 200 window it
  // covers rows 16 to 183 and the grip starts at (183, 184).
  l.text = wxRect(1, kTitleHeight, std::max(0, width - 2), std::max(0, height - 32));
  l.grip = wxRect(width - kGripWidth, height - kGripHeight, kGripWidth, kGripHeight);
  return l;
}

NoteWndPart NoteWndHitPart(const NoteWndLayout& layout, const wxPoint& point) {
  if (layout.close.Contains(point)) return NOTEWND_PART_CLOSE;
  if (layout.title.Contains(point)) return NOTEWND_PART_TITLE;
  if (layout.grip.Contains(point)) return NOTEWND_PART_GRIP;
  return NOTEWND_PART_NONE;
}

wxString NoteWndTitleText(const std::u16string& author, const std::u16string& subject, const std::u16string& date) {
  if (!subject.empty())
    return wxString::Format("%s: '%s'         %s", fromU16(author), fromU16(subject), fromU16(date));
  return wxString::Format("%s:              %s", fromU16(author), fromU16(date));
}

wxRect NoteWndResizedRect(const wxPoint& anchor, const wxPoint& corner, bool newPopup, bool dragged) {
  // The corner is ignored here, so the caller may pass any point.
  if (newPopup && !dragged) return wxRect(anchor.x, anchor.y, NOTEWND_NEW_SIZE, NOTEWND_NEW_SIZE);
  // One direction: the near and far edges.
  auto edges = [](int anchorAt, int cornerAt, int* from, int* to) {
    // With the anchor at 100, a corner at 130 gives 100..165, because the far edge is held 65
    // away. A corner at 80 flips the span to 35..100, and the anchor becomes the far edge.
    if (cornerAt >= anchorAt) {
      *from = anchorAt;
      *to = std::max(cornerAt, anchorAt + NOTEWND_MIN_SIZE);
    } else {
      *from = std::min(cornerAt, anchorAt - NOTEWND_MIN_SIZE);
      *to = anchorAt;
    }
  };
  int left, right, top, bottom;
  edges(anchor.x, corner.x, &left, &right);
  edges(anchor.y, corner.y, &top, &bottom);
  return wxRect(left, top, right - left, bottom - top);
}

// Lone CRs pass through, so "a\r\nb\nc" becomes "a\rb\rc". The result holds no LF, and running it
// through again changes nothing.
std::u16string NoteWndNormaliseLineEnds(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // the LF follows as CR
    out.push_back(text[i] == u'\n' ? u'\r' : text[i]);
  }
  return out;
}

wxString NoteWndDateText(const char* pdfDate) {
  if (!pdfDate || !*pdfDate) return wxString();
  const time_t when = dvkPdfDateToTime(pdfDate);
  // Both -1 and 0 count as no date, so the title shows an empty date rather than the start of
  // 1970.
  if (when == time_t(-1) || when == 0) return wxString();
  wxString date, time;
  FormatLocaleDate(date, int64_t(when));
  FormatLocaleTime(time, int64_t(when));
  if (date.empty() || time.empty()) return wxString::FromUTF8(pdfDate);
  return date + " " + time;
}

// ---- The window -------------------------------------------------------------------------------------

CNoteWnd::CNoteWnd(CAnnotNote* note) : m_pNote(note) {}

CNoteWnd::~CNoteWnd() {
  // The master must not keep a pointer to a destroyed window. The note is read here, so it has to
  // be alive still, or have called DetachAndDestroy first, which leaves m_pNote null.
  CAnnotMaster* layer = m_pNote ? m_pNote->m_pMaster : nullptr;
  if (layer && layer->GetActiveField() == this) layer->SetActiveField(nullptr);
}

bool CNoteWnd::Create(wxWindow* parent, const wxRect& rect) {
  if (!wxWindow::Create(parent, NOTEWND_ID, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxCLIP_CHILDREN))
    return false;
  Hide();
  m_bCreating = false;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  const NoteWndLayout l = NoteWndLayoutFor(rect.GetWidth(), rect.GetHeight());
  m_pEdit = new wxTextCtrl(this, NOTEWND_TEXT_ID, wxString(), l.text.GetPosition(), l.text.GetSize(),
                           wxTE_MULTILINE | wxVSCROLL | wxBORDER_NONE);
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  SetFont(font);
  m_pEdit->SetFont(font);
  // The text is filled in before the edit handlers are bound further down, so loading the contents
  // cannot be taken for typing.
  if (m_pNote) {
    const std::u16string contents = NoteWndNormaliseLineEnds(m_pNote->GetContents());
    SetText(contents.c_str());
  }
  Bind(wxEVT_PAINT, &CNoteWnd::OnPaint, this);
  Bind(wxEVT_SIZE, &CNoteWnd::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &CNoteWnd::OnLButtonDown, this);
  Bind(wxEVT_MOTION, &CNoteWnd::OnMouseMove, this);
  Bind(wxEVT_LEFT_UP, &CNoteWnd::OnLButtonUp, this);
  Bind(wxEVT_RIGHT_DOWN, &CNoteWnd::OnRButtonDown, this);
  // wxWidgets requires a window that captures the mouse to handle losing it. Clearing both flags
  // makes a later motion or release do nothing.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_bDragging = false;
    m_bClosePressed = false;
    Refresh();
  });
  m_pEdit->Bind(wxEVT_SET_FOCUS, &CNoteWnd::OnEditSetFocus, this);
  m_pEdit->Bind(wxEVT_KILL_FOCUS, &CNoteWnd::OnEditKillFocus, this);
  m_pEdit->Bind(wxEVT_TEXT, &CNoteWnd::OnEditChange, this);
  return true;
}

std::u16string CNoteWnd::GetText() const {
  if (!m_pEdit) return std::u16string();
  // The returned buffer belongs to this method and is released with free once copied; a null
  // buffer gives an empty text.
  ichar* text = istrFromWxStringAlloc(m_pEdit->GetValue());
  std::u16string out = text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
  free(text);
  return NoteWndNormaliseLineEnds(out);
}

void CNoteWnd::SetText(const char16_t* text) {
  if (!m_pEdit) return;
  // The control's own line ends are LF; the note keeps CR.
  std::u16string shown = text ? std::u16string(text) : std::u16string();
  // Going to CR first turns a CR LF pair into one break. Replacing CR by LF directly would show it
  // as two.
  shown = NoteWndNormaliseLineEnds(shown);
  std::replace(shown.begin(), shown.end(), u'\r', u'\n');
  // OnEditChange returns at once while this flag is set, so filling the control neither stamps a
  // new date nor updates the annotation.
  m_bSettingText = true;
  m_pEdit->ChangeValue(fromU16(shown));
  m_bSettingText = false;
}

void CNoteWnd::DetachAndDestroy() {
  // This has to come before m_pNote is cleared, because the master is reached through the note.
  // The destructor then finds no note and leaves the master alone.
  if (m_pNote && m_pNote->m_pMaster && m_pNote->m_pMaster->GetActiveField() == this)
    m_pNote->m_pMaster->SetActiveField(nullptr);
  m_pNote = nullptr;
  if (HasCapture()) ReleaseMouse();
  Hide();
  // Deferred destruction lets handlers of this window that are still on the call stack return
  // before the object goes.
  if (wxTheApp) wxTheApp->ScheduleForDestruction(this);
  else Destroy();
}

void CNoteWnd::Cut() {
  if (m_pEdit) m_pEdit->Cut();
}
void CNoteWnd::Copy() {
  if (m_pEdit) m_pEdit->Copy();
}
void CNoteWnd::Paste() {
  if (m_pEdit) m_pEdit->Paste();
}

// The raw PDF date goes to the modification date and its localised form to the title bar.
// UpdateAnnot is not called here; FinishDrag and OnEditChange call it right after.
void CNoteWnd::UpdateModDate() {
  if (!m_pNote) return;
  const char* now = dvkPdfDateNow();
  if (!now || !*now) return;
  m_pNote->SetModDate(now);
  const wxString shown = NoteWndDateText(now);
  // Without a displayable form the title keeps the date it showed before, though the modification
  // date is already set.
  if (shown.empty()) return;
  ichar* text = istrFromWxStringAlloc(shown);
  m_pNote->SetDateText(text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string());
  free(text);
  Refresh();
  Update();
}

void CNoteWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Paint(dc);
}

void CNoteWnd::Paint(wxDC& dc) {
  const wxSize size = GetClientSize();
  const NoteWndLayout l = NoteWndLayoutFor(size.x, size.y);
  const wxColour colour = noteColour(m_pNote);
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(colour));
  // The background style leaves erasing to the paint handler, so the whole client area is filled
  // first and the parts are drawn over it.
  dc.DrawRectangle(0, 0, size.x, size.y);
  if (m_pNote) {
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    dc.SetTextBackground(colour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    // The clipper lives only to the end of this block. A long title is cut at the bar, and the
    // body and boxes below are drawn unclipped.
    wxDCClipper clip(dc, l.title);
    dc.DrawText(NoteWndTitleText(m_pNote->GetAuthor(), m_pNote->GetSubject(), m_pNote->GetDate()), 17, 1);
  }
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(l.body);
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  // A pressed close box is drawn inverted: white lines on black instead of black on the button
  // face.
  const wxPen frame = m_bClosePressed ? *wxWHITE_PEN : *wxBLACK_PEN;
  dc.SetPen(frame);
  dc.SetBrush(m_bClosePressed ? *wxBLACK_BRUSH : wxBrush(face));
  dc.DrawRectangle(l.close);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(3, 7, 10, 3);
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(face));
  dc.DrawRectangle(l.grip);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(l.grip.x, l.grip.y, l.grip.width / 2 + 1, l.grip.height / 2 + 1);
}

void CNoteWnd::OnSize(wxSizeEvent& event) {
  if (m_pEdit) {
    const NoteWndLayout l = NoteWndLayoutFor(event.GetSize().x, event.GetSize().y);
    m_pEdit->SetSize(l.text);
    m_pEdit->Refresh();
  }
  Refresh();
}

void CNoteWnd::OnLButtonDown(wxMouseEvent& event) {
  const wxSize size = GetClientSize();
  const NoteWndPart part = NoteWndHitPart(NoteWndLayoutFor(size.x, size.y), event.GetPosition());
  if (part == NOTEWND_PART_CLOSE) {
    // The press only arms the box; OnLButtonUp decides whether the window closes.
    m_bClosePressed = true;
    Refresh();
    if (!HasCapture()) CaptureMouse();
    return;
  }
  if (part == NOTEWND_PART_NONE) return;
  m_bResize = part == NOTEWND_PART_GRIP;
  m_bNewPopup = false;
  m_bDragging = true;
  m_bMoved = false;
  // The start is kept in screen coordinates because the window moves under the mouse during the
  // drag. Client coordinates would shift along with it.
  m_dragStart = ClientToScreen(event.GetPosition());
  m_startRect = GetRect();
  if (!HasCapture()) CaptureMouse();
}

void CNoteWnd::OnMouseMove(wxMouseEvent& event) {
  if (!m_bDragging) return;
  const wxPoint delta = ClientToScreen(event.GetPosition()) - m_dragStart;
  // Motion events without movement do not turn a click into a drag. Once the mouse has moved,
  // returning to the start still counts, so the window can go back to its old place.
  if (delta == wxPoint(0, 0) && !m_bMoved) return;
  m_bMoved = true;
  if (m_bResize) {
    // GetBottomRight is the last pixel inside, while the resize rule wants the edge past it. A
    // window at 100, 200 wide, ends at pixel 299, and adding one gives 300 and the width 200
    // again.
    const wxPoint corner = m_startRect.GetBottomRight() + wxPoint(1, 1) + delta;
    SetSize(NoteWndResizedRect(m_startRect.GetTopLeft(), corner, m_bNewPopup, true));
  } else {
    Move(m_startRect.GetTopLeft() + delta);
  }
}

void CNoteWnd::OnLButtonUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  if (m_bClosePressed) {
    m_bClosePressed = false;
    Refresh();
    const wxSize size = GetClientSize();
    // Releasing outside the box cancels the close. Closing only hides the window, which stays
    // alive with its text.
    if (NoteWndHitPart(NoteWndLayoutFor(size.x, size.y), event.GetPosition()) == NOTEWND_PART_CLOSE) Hide();
    return;
  }
  if (!m_bDragging) return;
  FinishDrag(m_bMoved);
  m_bDragging = false;
}

void CNoteWnd::BeginSizeDrag(const wxPoint& viewClientPoint) {
  m_bResize = true;
  m_bCreating = true;
  m_bNewPopup = true;
  m_bDragging = true;
  m_bMoved = false;
  // The 1 x 1 window fixes the anchor at the pressed point; OnMouseMove grows it from there.
  SetSize(wxRect(viewClientPoint, wxSize(1, 1)));
  m_startRect = GetRect();
  m_dragStart = GetParent() ? GetParent()->ClientToScreen(viewClientPoint) : viewClientPoint;
  Show();
  // The press landed in the parent, so without the capture the following motion and release would
  // not reach this window.
  if (!HasCapture()) CaptureMouse();
}

void CNoteWnd::FinishDrag(bool dragged) {
  // A plain click on the title bar or grip of an existing note ends here and leaves its date
  // alone.
  if (!dragged && !m_bNewPopup) return;
  if (m_bNewPopup && !dragged) SetSize(NoteWndResizedRect(m_startRect.GetTopLeft(), wxPoint(), true, false));
  // The new place first: a paint that the date's redraw lets through puts the window where the
  // pop-up is.
  if (m_pNote) m_pNote->SetPopupFromClientRect(GetRect());
  UpdateModDate();
  if (m_pNote && m_pNote->UpdateAnnot()) ShowLastError();
  Refresh();
  if (m_bCreating) {
    if (GetParent()) GetParent()->RefreshRect(GetRect().Inflate(30), true);
    m_bCreating = false;
    // The keyboard goes to the text, so typing can begin as soon as the new pop-up is placed.
    if (m_pEdit) m_pEdit->SetFocus();
  }
  m_bNewPopup = false;
}

void CNoteWnd::OnRButtonDown(wxMouseEvent& event) {
  enum { kClose = 1, kDelete = 2, kProperties = 3 };
  wxMenu menu;
  menu.Append(kClose, LoadString(kStringCloseNote));
  menu.Append(kDelete, LoadString(kStringDelete));
  menu.AppendSeparator();
  menu.Append(kProperties, LoadString(kStringProperties));
  // A dismissed menu returns wxID_NONE, which matches no case in RunMenuCommand. The enum values
  // above must stay equal to the case numbers there.
  RunMenuCommand(GetPopupMenuSelectionFromUser(menu, event.GetPosition()));
}

void CNoteWnd::RunMenuCommand(int command) {
  if (!m_pNote) return;
  switch (command) {
    case 1:
      Hide();
      break;
    case 2:
      // The note's deletion destroys this window: nothing of it is used after.
      if (m_pNote->Delete(false)) ShowLastError();
      break;
    case 3:
      m_pNote->ShowProperties();
      break;
    default:
      break;
  }
}

void CNoteWnd::OnEditSetFocus(wxFocusEvent& event) {
  event.Skip();
  // The table in force before is remembered for OnEditKillFocus to put back; 0 means there is
  // nothing to restore.
  if (ViewHost* host = ViewHost::Get()) m_nPrevAccel = host->SetAcceleratorTable(kTextAccelerators);
  if (m_pNote && m_pNote->m_pMaster) m_pNote->m_pMaster->SetActiveField(this);
}

void CNoteWnd::OnEditKillFocus(wxFocusEvent& event) {
  event.Skip();
  if (m_nPrevAccel)
    if (ViewHost* host = ViewHost::Get()) host->SetAcceleratorTable(m_nPrevAccel);
  m_nPrevAccel = 0;
  // Another field may have become the active one already, and then it must not be cleared.
  if (m_pNote && m_pNote->m_pMaster && m_pNote->m_pMaster->GetActiveField() == this)
    m_pNote->m_pMaster->SetActiveField(nullptr);
}

void CNoteWnd::OnEditChange(wxCommandEvent&) {
  if (m_bSettingText || !m_pNote) return;
  // The date is stamped first so that the update below runs with the new one.
  UpdateModDate();
  if (m_pNote->UpdateAnnot()) ShowLastError();
}
