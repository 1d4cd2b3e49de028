// One line of text with a little HTML, drawn into a rectangle: <B> <I> <U> <S> <BIG> <SMALL> <SUB>
// <SUP>, <FONT COLOR= BGCOLOR= FACE= SIZE=>, character entities and links (<A HREF=...>). The tree
// with HTML items keeps one drawing record per item; each draw reads its colours and start style
// from it and leaves there where the link and the text ended.
//
// The interpretation of the mark-up is a plain function (XHtmlLayout) that hands each run to a
// callback, so its rules are reached without a display; CXHtmlDraw::Draw measures and paints the
// runs through a device context.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "gui/controls/themecolours.h"

// Text format flags of a run (the tree draws single line, vertically centred, no prefix).
enum : unsigned {
  DT_VCENTER = 0x4,
  DT_SINGLELINE = 0x20,
  DT_NOPREFIX = 0x800,
  DT_END_ELLIPSIS = 0x8000,
};

// -1 in a colour field: the system colour of its role (window text, window) or, for the text
// background, none.
constexpr COLORREF XHTML_DEFAULT_COLOUR = CLR_INVALID;

struct XHTMLDRAWPARAMS {
  COLORREF crText = XHTML_DEFAULT_COLOUR;
  COLORREF crAnchorText = RGB(0, 0, 255);
  COLORREF crBackground = XHTML_DEFAULT_COLOUR;
  COLORREF crTextBackground = XHTML_DEFAULT_COLOUR;
  // The picture found under rcDraw at the first transparent draw; every later transparent draw
  // starts from it, so text is never drawn over earlier text.
  wxBitmap cacheBitmap;
  int bIgnoreColourTag = 0;
  int bTransparent = 0;
  int nBold = 0, nItalic = 0, nUnderline = 0, nStrikeOut = 0;
  int bEndEllipsis = 0;
  int bUseLogFont = 0;
  int bLinkDone = 0;        // out: a link was closed
  int bLinkUnderlined = 0;  // out: a link was drawn underlined
  unsigned uFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  wxString pszAnchor;  // out: the address of the last link drawn
  int nRightX = 0;     // out: where the drawn text ended (device x)
  wxFont lfFont;       // the base font when bUseLogFont
  wxRect rcDraw;
  wxRect rcAnchor;  // out: the link's extent, x to GetRight() + 1 where it ended
};

// Releases the record's cached background and link address.
void FreeDrawParams(XHTMLDRAWPARAMS& params);

// One stretch of text in one style, as the mark-up leaves it.
struct XHtmlRun {
  wxString text;  // entities already replaced
  int bold = 0, italic = 0, underline = 0, strikeOut = 0, subscript = 0, superscript = 0;
  COLORREF colour = 0;      // resolved text colour
  COLORREF background = 0;  // resolved run background
  wxString face;            // empty: the base font's
  int heightChange = 0;     // added to the base font's character height in pixels
};

// The character entities, in the order they are replaced.
struct XHtmlEntity {
  const char* name;
  char16_t character;
};
extern const XHtmlEntity kXHtmlEntities[24];

class CXHtmlDraw {
 public:
  // Text beyond this many characters is not drawn.
  static constexpr size_t kMaxText = 1000;

  // Draws text into params.rcDraw of dc and fills the record's outputs; 0. Nothing is drawn for an
  // empty text, an empty rectangle, a context whose window is hidden, or while another draw runs.
  int Draw(wxDC& dc, const wxString& text, XHTMLDRAWPARAMS& params, bool underlineLinks);

  // The visible characters of a marked-up text: entities replaced, every '<' to the next '>'
  // removed (a '<' without one dropped alone). With a destination, at most size - 1 characters
  // are written and it is terminated; the length of the whole plain text is returned either way.
  static size_t GetPlainText(const wxString& text, char16_t* destination, size_t size);
  static wxString GetPlainText(const wxString& text);
};

// Interprets text with the start state of params, textColour and background being the resolved
// defaults (crText, crBackground): fills rcAnchor, pszAnchor, bLinkDone and bLinkUnderlined and
// calls drawRun for each run at x (relative to rcDraw's left); drawRun answers the run's width.
// Answers the x where the text ended. The text is cut to CXHtmlDraw::kMaxText characters.
int XHtmlLayout(const wxString& text, XHTMLDRAWPARAMS& params, bool underlineLinks, COLORREF textColour,
                COLORREF background, const std::function<int(const XHtmlRun& run, int x)>& drawRun);

// A colour written as a name, "#RRGGBB" or "R,G,B".
class CXNamedColors {
 public:
  explicit CXNamedColors(const wxString& text);
  // The colour; a system colour is resolved through the current theme colours.
  COLORREF GetRGB() const;
  // The raw value: a system colour has the top bit set and its index in the low bits.
  COLORREF GetValue() const { return m_colour; }

 private:
  COLORREF m_colour = 0;
};

// The hand cursor shown over links, and the opening of a link's address.
class CXHtmlDrawLink {
 public:
  // An application command for an "APP:name" address: the window receives the command event id
  // with the entry's parameter in its int and the caller's in its extra long.
  struct AppCommand {
    wxWeakRef<wxWindow> window;  // an entry whose window has gone is passed over
    int id;
    long parameter;
    const char* name;
  };
  // The system registers no commands; owners may.
  std::vector<AppCommand> m_commands;

  // Opens address: an "APP:" command from the table, otherwise a web or mail address through the
  // desktop's opener. False for an empty address, an unknown command, or an address that is not
  // opened (another scheme, or a failing opener).
  bool GotoURL(const wxString& address, long parameter);
  // Sets the hand cursor on window; true when it was set.
  bool SetLinkCursor(wxWindow* window);
};
