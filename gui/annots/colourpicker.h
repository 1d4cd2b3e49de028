// The fill, line colour and line width dialog behind the frame's colour commands. This version
// offers, for the fill and for the line, an RGB colour or "No Colour", and the line width; the
// colour-space tabs, the document's swatches and the find-colour choice are not in it yet.
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxCheckBox;
class wxColourPickerCtrl;
class wxSpinCtrlDouble;

// One colour of the dialog: none, or RGB components 0 to 1; changed when the person touched it.
struct PickedColour {
  bool none = false;
  float rgb[3] = {0, 0, 0};
  bool changed = false;
};

class CColourPickerLineWidth : public CBCGPDialogStyled {
 public:
  // The start colours (the selection's, or the drawing attributes'); a line width of -1 is mixed
  // and leaves the width box empty. startOnSwatches is kept for the swatches page that comes later.
  CColourPickerLineWidth(COrvaloUnekView* view, const PickedColour& line, const PickedColour& fill,
                         bool startOnSwatches, bool fromSelection);
  void SetLineWidth(float width);
  // -1 while no width was given; changed once the person gave one.
  float GetLineWidth() const { return m_fLineWidth; }
  bool LineWidthChanged() const { return m_bWidthChanged; }
  const PickedColour& GetFill() const { return m_fill; }
  const PickedColour& GetLine() const { return m_line; }
  // What the person does (also the tests' way in): a colour chosen, "No Colour" checked, a width.
  void ChooseColour(bool fill, float r, float g, float b);
  void ChooseNone(bool fill, bool none);
  void ChooseLineWidth(float width);

 private:
  void ShowColour(bool fill);
  COrvaloUnekView* m_pView;
  PickedColour m_fill, m_line;
  float m_fLineWidth = -1;
  bool m_bWidthChanged = false;
  bool m_bSyncing = false;
  wxColourPickerCtrl* m_pPicker[2] = {nullptr, nullptr};  // fill, line
  wxCheckBox* m_pNone[2] = {nullptr, nullptr};
  wxSpinCtrlDouble* m_pWidth = nullptr;
};
