// The fill/line preview: a line colour and a fill colour as two overlapping squares, the active
// one in front, with a swap icon in the top-right corner. In single mode it shows one colour over
// its whole area (the colour dialog's "No Colour", "White" and "Black" buttons).
#pragma once
#include <cstdint>

#include <wx/gdicmn.h>

#include "gui/controls/oddbutton.h"
#include "gui/controls/themecolours.h"

// The two squares of a w x h control: the line square at the top left and the fill square at the
// bottom right, each two thirds of the control.
void FillOrLineSquares(const wxRect& item, wxRect* line, wxRect* fill);
// The swap icon's place: the control's top-right 10 x 10 pixels.
wxRect FillOrLineSwapRect(const wxRect& item);

class CFillOrLine : public COddButton {
 public:
  CFillOrLine(wxWindow* parent, wxWindowID id, const wxSize& size);
  // Each repaints only when the kind or the colour changed; true when it did.
  bool SetLineSwatch(int32_t kind, COLORREF colour);
  bool SetFillSwatch(int32_t kind, COLORREF colour);
  // The front square's setter (the line square's in single mode).
  bool SetActiveSwatch(int32_t kind, COLORREF colour);
  void SetActiveLine(bool line);
  bool IsLineActive() const { return m_bLineActive; }
  void SwapSwatches();
  void SetSingle() { m_bSingle = true; Refresh(false); }
  bool IsSingle() const { return m_bSingle; }
  void SetBackground(COLORREF colour) { m_background = colour; Refresh(false); }
  // Where the click being handled lies: on the swap icon, on the front square or the back one.
  bool HitSwapIcon() const { return HitSwapIconAt(GetLastClick()); }
  bool HitActiveSwatch() const { return HitActiveSwatchAt(GetLastClick()); }
  bool HitInactiveSwatch() const { return HitInactiveSwatchAt(GetLastClick()); }
  // The same for a client point (the swap icon counts first, also over a square).
  bool HitSwapIconAt(const wxPoint& at) const;
  bool HitActiveSwatchAt(const wxPoint& at) const;
  bool HitInactiveSwatchAt(const wxPoint& at) const;
  int32_t GetLineKind() const { return m_nLineKind; }
  int32_t GetFillKind() const { return m_nFillKind; }
  COLORREF GetLineColour() const { return m_lineColour; }
  COLORREF GetFillColour() const { return m_fillColour; }
  // Paints repaints asked for since the last call (a test's count of repaints).
  int TakeRepaints();

 protected:
  void DrawItem(wxDC& dc, const wxRect& rect, bool focused) override;

 private:
  void DrawSwatch(wxDC& dc, const wxRect& rect, int32_t kind, COLORREF colour, bool hollow);
  void Squares(wxRect* line, wxRect* fill) const;
  int32_t m_nLineKind = -3, m_nFillKind = -3;
  COLORREF m_lineColour = 0, m_fillColour = 0;
  bool m_bLineActive = true;
  bool m_bSingle = false;
  COLORREF m_background;
  int m_nRepaints = 0;
};
