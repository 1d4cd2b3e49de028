// The Swatches dialog: the fill or the line colour picked from the colours the active document
// already uses (its swatch list), with a fill/line preview, "Restrict to text colours" and the
// number of colours.
#pragma once
#include <wx/gdicmn.h>

#include "gui/controls/styledwrappers.h"

class CFillOrLine;
class ViewHost;
class COrvaloUnekView;
class CSwatchList;
class wxCheckBox;
class wxListEvent;
class wxStaticText;

// One colour of the dialog: none, or RGB 0 to 1 as the preview shows it; a colour chosen from the
// list carries its catalogue index (the caller applies the catalogue's own colour, so that a spot
// or CMYK colour stays what it is).
struct SwatchColour {
  bool none = false;
  float rgb[3] = {0, 0, 0};
  long index = -2;       // catalogue index; -2 when not chosen from a swatch
  bool chosen = false;   // the person chose it in this dialog
};

class CSwatches : public CBCGPDialogStyled {
 public:
  explicit CSwatches(wxWindow* parent);
  // Given colours are shown as they are (the view's are not read), with the fill active.
  void SetColours(const SwatchColour& fill, const SwatchColour& line);

  const SwatchColour& GetFill() const { return m_fill; }
  const SwatchColour& GetLine() const { return m_line; }
  bool IsFillActive() const { return m_bFillActive; }
  const SwatchColour& GetActive() const { return m_bFillActive ? m_fill : m_line; }
  CSwatchList* GetList() const { return m_pList; }
  wxCheckBox* GetRestrict() const { return m_pRestrict; }
  wxString GetCountText() const;

  // What the person does (also the tests' way in): a click on the preview (client point) swaps
  // the colours on its swap icon and elsewhere switches between fill and line; a row chosen takes
  // its colour into the active one; the restriction refills the list.
  void OnPreviewClicked(const wxPoint& at);
  CFillOrLine* GetPreview() const { return m_pPreview; }
  void OnSwatchChanged(long row);
  void OnRestrictToTextColours(bool on);

 private:
  void LoadCurrentColours();
  void UpdatePreview();
  void FillList();
  void FitToColumns();
  void OnOkButton();

  ViewHost* m_pFrame = nullptr;
  COrvaloUnekView* m_pView = nullptr;
  SwatchColour m_fill, m_line;
  bool m_bFillActive = false;
  bool m_bReady = false;
  CSwatchList* m_pList = nullptr;
  CFillOrLine* m_pPreview = nullptr;
  wxStaticText* m_pCount = nullptr;
  wxCheckBox* m_pRestrict = nullptr;
};
