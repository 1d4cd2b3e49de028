// The pop-up window of a note on the page: a child of the page view with a title bar in the note's
// colour (author, subject, date), a close box, the note's text and a size grip. The note object
// (CAnnotNote) owns it, shows and places it; the window writes every edit of its text back to the
// annotation and stamps the note's modification date. Its title bar moves it and its grip resizes
// it; both follow the mouse live (nothing is drawn outside the paint handler).
//
// The rules (layout, the title text, where a press lands, how a resize ends, line ends of the
// text) are plain functions below, which tests reach without a display.
#pragma once
#include <cstdint>
#include <string>

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

class CAnnotNote;
class wxDC;
class wxTextCtrl;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;
class wxFocusEvent;
class wxCommandEvent;

// Control ids of the window and of its text.
enum : int { NOTEWND_ID = 1293, NOTEWND_TEXT_ID = 1066 };
// The smallest size a resize leaves, and the size of a new note placed with a click.
enum : int { NOTEWND_MIN_SIZE = 65, NOTEWND_NEW_SIZE = 200 };

// Client rectangles of a window width x height: the title bar (top 16 rows), the close box at its
// left, the body (from row 15), the text child and the size grip at the bottom-right corner.
struct NoteWndLayout {
  wxRect title, close, body, text, grip;
};
NoteWndLayout NoteWndLayoutFor(int width, int height);

enum NoteWndPart { NOTEWND_PART_NONE, NOTEWND_PART_CLOSE, NOTEWND_PART_TITLE, NOTEWND_PART_GRIP };
// What a press at a client point of the window lands on: the close box before the title bar.
NoteWndPart NoteWndHitPart(const NoteWndLayout& layout, const wxPoint& point);

// The title bar's text: "author: 'subject'         date", or "author:              date" without a
// subject.
wxString NoteWndTitleText(const std::u16string& author, const std::u16string& subject, const std::u16string& date);

// The window's rectangle after a resize from its top-left corner (anchor) to the dragged corner.
// Each direction follows the corner: right of (below) the anchor the far edge is the corner, at
// least NOTEWND_MIN_SIZE from the anchor; left of (above) it the rectangle flips, the near edge
// being the corner, at least NOTEWND_MIN_SIZE before the anchor. A new note placed without a drag
// is NOTEWND_NEW_SIZE square at the anchor.
wxRect NoteWndResizedRect(const wxPoint& anchor, const wxPoint& corner, bool newPopup, bool dragged);

// The note's text as annotations keep it: CR LF and LF become CR.
std::u16string NoteWndNormaliseLineEnds(const std::u16string& text);
// The text shown for a PDF date: the user's short date and time joined by a space, the PDF date
// itself when either is empty; empty when the date does not convert to a calendar time.
wxString NoteWndDateText(const char* pdfDate);

class CNoteWnd : public wxWindow {
 public:
  explicit CNoteWnd(CAnnotNote* note);
  ~CNoteWnd() override;
  CNoteWnd(const CNoteWnd&) = delete;
  CNoteWnd& operator=(const CNoteWnd&) = delete;

  // Makes the window (hidden) as a child of parent at the client rectangle, with its text child
  // holding the note's contents.
  bool Create(wxWindow* parent, const wxRect& rect);

  // A new copy of the text, line ends as CR; empty without the text child.
  std::u16string GetText() const;
  // Sets the text (null empties it) without counting as the user's edit.
  void SetText(const char16_t* text);
  void Cut();
  void Copy();
  void Paste();
  // Stamps the note with the current local time: its modification date and the date shown.
  void UpdateModDate();
  // A press in the view that placed a new note goes on as the resize of its pop-up (client point
  // of the view).
  void BeginSizeDrag(const wxPoint& viewClientPoint);
  // Ends a move or resize: the window's new place becomes the note's pop-up rectangle.
  void FinishDrag(bool dragged);

  // The note lets go of its window: the window forgets it and goes once the event being handled
  // (perhaps its own menu's Delete) is over.
  void DetachAndDestroy();

  wxTextCtrl* GetEdit() const { return m_pEdit; }
  CAnnotNote* GetNote() const { return m_pNote; }
  bool IsClosePressed() const { return m_bClosePressed; }
  bool IsDragging() const { return m_bDragging; }

  // Draws the window as its paint handler does (tests draw it into a bitmap).
  void Paint(wxDC& dc);

  // Event handlers, reachable by tests.
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnLButtonDown(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnLButtonUp(wxMouseEvent& event);
  void OnRButtonDown(wxMouseEvent& event);
  void OnEditSetFocus(wxFocusEvent& event);
  void OnEditKillFocus(wxFocusEvent& event);
  void OnEditChange(wxCommandEvent& event);
  // The context menu's commands: 1 Close Note, 2 Delete, 3 Properties...
  void RunMenuCommand(int command);

 private:
  CAnnotNote* m_pNote;
  wxTextCtrl* m_pEdit = nullptr;
  bool m_bClosePressed = false;
  bool m_bSettingText = false;
  int m_nPrevAccel = 0;
  // Drag state: resize (else move), the pop-up of a new note being sized, the mouse and window
  // where the drag began (the parent's client coordinates), and whether the mouse moved.
  bool m_bDragging = false;
  bool m_bResize = false;
  bool m_bCreating = false;
  bool m_bNewPopup = false;
  bool m_bMoved = false;
  wxPoint m_dragStart;
  wxRect m_startRect;
};
