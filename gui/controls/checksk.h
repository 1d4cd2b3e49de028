// The controls that form fields on the page become while a form is filled in: CCheckSK, the box of
// a check box or radio button that draws its own frame and mark, and the partner interface through
// which every such control tells its form-field window what the user did. CCheckListCtrl is the
// styled list of the collection dialog with check boxes.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <wx/control.h>
#include <wx/gdicmn.h>

#include "gui/controls/styledwrappers.h"
#include "gui/controls/themecolours.h"

// What the form controls ask of the form-field window that owns them. The window lives on the page
// view; the controls only know it through this.
class CFieldControlPartner {
 public:
  virtual ~CFieldControlPartner() = default;
  // The pointer is over the control at that screen point: the field's tip may show.
  virtual void ShowFieldTip(const wxPoint& screen) = 0;
  // A radio button is about to be checked: the other buttons of its group are cleared.
  virtual void ClearOtherButtons() {}
  // A check box or radio button was clicked: the new state goes into the document.
  virtual void StoreCheckState() {}
  // A push button was released over the control.
  virtual void OnButtonClick() {}
  // The zoom of the page view the control is on (list items grow and shrink with it).
  virtual double FieldZoom() const { return 1.0; }
};

// ---- The check box's rules, without a window ------------------------------------------------

// Mark shapes.
enum : int { CHECKSK_TICK = 1, CHECKSK_DOT = 2, CHECKSK_CROSS = 3, CHECKSK_DIAMOND = 4, CHECKSK_SQUARE = 5,
             CHECKSK_STAR = 6 };
// The shape that a style text (the widget's ZapfDingbats caption, UTF-8) names: "4" tick, "l" dot,
// "8" cross, "u" diamond, "n" square, "H" star; any other text (null and empty too) gives the tick
// when the control toggles (a check box) and the dot otherwise.
int CheckSKShapeOf(const char* style, bool toggles);
// The square the mark is drawn in, inside the inner rectangle (the item less a pixel each side):
// size round(0.8 * min) for the tick, round(0.6 * min) otherwise, at least 1, centred with integer
// halves, moved by (1, 1) while pressed.
wxRect CheckSKMarkSquare(int shape, const wxRect& inner, bool pressed);
// The tick's closed outline in the mark square.
std::vector<wxPoint> CheckSKTickPoints(const wxRect& square);
// The star's ten points: outer radius half the square, inner 0.4 of that, every 36 degrees clockwise
// from an outer point straight above the centre.
std::vector<wxPoint> CheckSKStarPoints(const wxRect& square);
// The border pen's width: the border width truncated to a whole number.
int CheckSKPenWidth(float borderWidth);
// A colour with each channel times 0.7, rounded half away from zero (a pressed button's face).
COLORREF DarkenColour(COLORREF colour);

// What a click does to a check box or radio button: the new state, and whether the other buttons
// of the group are cleared first (a radio button being checked).
struct CheckSKClick {
  int state;
  bool clearOthers;
};
CheckSKClick CheckSKClickResult(bool toggles, int state);

// ---- The check box ---------------------------------------------------------------------------

class CCheckSK : public wxControl {
 public:
  CCheckSK() = default;
  // A visible child covering the given rectangle, empty text.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  void SetPartner(CFieldControlPartner* partner) { m_pPartner = partner; }
  // Must come before the first drawing. toggles: a check box (a click toggles); style: the widget's
  // mark character (16-bit text; null for none).
  void SetCheckStyle(bool toggles, const char16_t* style);
  void SetCheck(int state);
  int GetCheck() const { return m_nCheck; }
  // The click behaviour (Enter on the field runs it too).
  void Click();
  void SetBackgroundColour(COLORREF colour) { m_crBackground = colour; }
  void SetBorderColour(COLORREF colour) { m_crBorder = colour; }
  void SetBorderWidth(float width) { m_fBorderWidth = width; }
  void SetMarkColour(COLORREF colour) { m_crMark = colour; }

  int GetShape() const { return m_nShape; }
  bool Toggles() const { return m_bToggles; }
  bool IsHover() const { return m_bHover; }
  COLORREF GetBackgroundColourRef() const { return m_crBackground; }
  COLORREF GetBorderColourRef() const { return m_crBorder; }
  float GetBorderWidth() const { return m_fBorderWidth; }
  bool AcceptsFocus() const override { return IsEnabled(); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void EndHover();

  CFieldControlPartner* m_pPartner = nullptr;
  bool m_bHover = false;
  int m_nCheck = 0;
  bool m_bPressed = false;
  COLORREF m_crMark = 0;
  COLORREF m_crBackground = 0xFFE4DD;
  COLORREF m_crBorder = 0xFFE4DD;
  float m_fBorderWidth = 1.0f;
  bool m_bToggles = false;
  int m_nShape = CHECKSK_DOT;
};

// The collection dialog's list with check boxes: it keeps item changes to itself.
class CCheckListCtrl : public CBCGPListCtrlStyled {
 public:
  CCheckListCtrl() = default;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
};
