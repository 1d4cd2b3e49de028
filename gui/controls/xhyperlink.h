// CXHyperLink: a static text that behaves as a web link in dialogs. It shows its text in the link
// colour, underlined always or while the mouse is over it, with the hand cursor and its address as
// a tool-tip; it can size itself to its text; a click opens the address with the desktop's opener
// and shows the visited colour. Only http, https and mailto addresses are opened: a dialog's link
// never starts a program or opens a local file.
#pragma once
#include <string>

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/generic/stattextg.h>
#include <wx/gdicmn.h>

// Sent to the parent after a click when m_bNotifyParent is set; the id is the control's.
wxDECLARE_EVENT(wxEVT_XHYPERLINK_CLICKED, wxCommandEvent);

// ---- The control's rules, without a window --------------------------------------------------

// The text colour: hover while the mouse is over it, else visited once opened, else the link's.
wxColour XHyperLinkTextColour(const wxColour& link, const wxColour& visited, const wxColour& hover, bool over,
                              bool visitedState);
// Underlined with mode 1 always, with -1 while the mouse is over it, with 0 never.
bool XHyperLinkUnderlined(int mode, bool over);
// Whether the address may be opened: http, https or mailto (any case), with something after it.
bool XHyperLinkOpenable(const std::string& address);
// Where a control that fits its text goes: rect is its place now, size its new size. Vertically it
// keeps its centre (centreVertically) or its top; horizontally its centre (wxALIGN_CENTRE_HORIZONTAL
// in align), its right edge (wxALIGN_RIGHT) or its left edge.
wxRect XHyperLinkFitRect(const wxRect& rect, const wxSize& size, long align, bool centreVertically);
// Opens the address for a click: true for an empty address (nothing to open), false for one that
// may not be opened or that the opener refused; else the opener's success.
bool XHyperLinkGotoURL(const std::string& address);

// ---- The control --------------------------------------------------------------------------

class CXHyperLink : public wxGenericStaticText {
 public:
  CXHyperLink();
  // Makes the window: the address, when empty, is the text; an empty text shows the address.
  // align takes wxALIGN_CENTRE_HORIZONTAL or wxALIGN_RIGHT.
  bool Create(wxWindow* parent, wxWindowID id, const wxString& text, const wxString& url = wxString(),
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long align = 0);
  ~CXHyperLink() override;

  void SetURL(const wxString& url);
  const wxString& GetURL() const { return m_strURL; }
  // The link and hover colours (an invalid hover colour takes the desktop's highlight); the visited
  // colour becomes blue.
  void SetColours(const wxColour& link, const wxColour& hover = wxColour());
  void SetUnderline(int mode);
  void SetAutoSize(bool fit);
  void SetLinkText(const wxString& text);
  // The plain and underlined fonts from the control's font; a non-zero height (pixels) replaces its
  // height.
  void CreateLinkFonts(int height = 0);
  // Resizes the control to its text when it fits itself (see XHyperLinkFitRect).
  void PositionWindow();
  // What a click does: opens the address (with m_bGoToURLOnClick), turns visited on success, beeps
  // on failure, and tells the parent when asked. Whether the open succeeded.
  bool OnClicked();
  // The mouse entering or leaving the control.
  void SetHover(bool over);

  bool IsVisited() const { return m_bVisited; }
  bool IsHovered() const { return m_bOverControl; }
  bool IsUnderlinedNow() const { return GetFont().GetUnderlined(); }

  wxColour m_crLinkColour{0, 0, 238};
  wxColour m_crVisitedColour{85, 26, 139};
  wxColour m_crHoverColour;  // the desktop's highlight unless set
  int m_nUnderline = -1;
  bool m_bAdjustToFit = false;
  bool m_bCentreVertically = false;
  bool m_bToolTip = true;
  bool m_bGoToURLOnClick = true;
  bool m_bNotifyParent = false;

 private:
  void ApplyLook();

  wxString m_strURL;
  wxFont m_StdFont, m_UnderlineFont;
  bool m_bFontsCreated = false;
  bool m_bOverControl = false;
  bool m_bVisited = false;
  long m_nAlign = 0;
};

// A link in a dialog that opens nothing: a click only tells the parent (wxEVT_XHYPERLINK_CLICKED
// with the link's id), and the tool-tip says what it does. The text fits the link as it changes
// (SetLinkText).
CXHyperLink* CreateActionLink(wxWindow* parent, wxWindowID id, const wxString& text, const wxString& tip);
