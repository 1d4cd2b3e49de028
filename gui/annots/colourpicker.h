// The fill, line colour and line width dialog behind the frame's colour commands: two colour
// values, one active, set by sliders and edit boxes in the grey, HSB, RGB or CMYK space (one tab
// each), by the "No Colour", "White" and "Black" buttons, or back to the start by "&Reset"; and
// "Change &All...", which hands the active colour to the colour find-and-replace. The document's
// swatches are not a tab of it yet.
#pragma once
#include <cstdint>
#include <functional>

#include <wx/window.h>

#include "gui/controls/colourvalue.h"
#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxRadioButton;
class wxNotebook;
class wxSpinCtrlDouble;
class wxStaticText;
class wxTextCtrl;

// One colour as the frame applies it: none, or RGB components 0 to 1; changed when the person
// touched it.
struct PickedColour {
  bool none = false;
  float rgb[3] = {0, 0, 0};
  bool changed = false;
};

// Where a Shift-linked slider move puts the four sliders: each start position scaled by the
// anchor's move (anchorNow / anchorStart), or shifted by anchorNow when the anchor started at 0;
// rounded half up and clamped to 0..max of its slider.
void LinkedSliderPositions(int anchorStart, int anchorNow, const int starts[4], const int maxes[4], int out[4]);

// A horizontal slider whose channel shows the colour each position would give: the component
// `index` of the active value, read in the current space, replaced by the position.
class CColourSliderCtrl : public wxWindow {
 public:
  CColourSliderCtrl(wxWindow* parent, int index);
  // The picker's current space and active value; both must outlive the slider's painting.
  void SetColourSource(const int32_t* space, ColourValue* const* active);
  void SetRange(int max);
  int GetMax() const { return m_nMax; }
  void SetValue(int position);
  int GetValue() const { return m_nPos; }
  // The colour the ramp shows at a position (RGB bytes): what the tests compare.
  void RampColour(int position, uint8_t rgb[3]) const;
  // Called with each position the mouse gives, and once when the button is released.
  std::function<void(CColourSliderCtrl&)> onMoved, onReleased;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  int PositionAt(int x) const;
  int m_nIndex;
  int m_nMax = 100;
  int m_nPos = 0;
  const int32_t* m_pSpace = nullptr;
  ColourValue* const* m_ppActive = nullptr;
};

class CColourPickerLineWidth : public CBCGPDialogStyled {
 public:
  // The start colours (the selection's, or the drawing attributes'); the fill is active.
  // startOnSwatches is kept for the swatches tab that comes later.
  CColourPickerLineWidth(COrvaloUnekView* view, const ColourValue& line, const ColourValue& fill, bool startOnSwatches,
                         bool fromSelection);
  // A width of -1 is mixed and leaves the width box empty.
  void SetLineWidth(float width);
  // Shown where it was last left ("ColourPickerDialog"), and that place kept.
  int DoModal() override;
  // -1 while no width was given; changed once the person gave one.
  float GetLineWidth() const { return m_fLineWidth; }
  bool LineWidthChanged() const { return m_bWidthChanged; }
  // The colours as values (in their own spaces) and as the frame's RGB record.
  const ColourValue& GetFillValue() const { return m_value[1]; }
  const ColourValue& GetLineValue() const { return m_value[0]; }
  PickedColour GetFill() const { return Picked(true); }
  PickedColour GetLine() const { return Picked(false); }
  bool IsLineActive() const { return m_pActive == &m_value[0]; }
  // "Change &All..." closed the dialog: the active colour is to be replaced everywhere.
  bool IsChangeAll() const { return m_bChangeAll; }
  // The space whose tab is shown (COLOUR_SPACE_GREY to COLOUR_SPACE_CMYK).
  int32_t GetCurrentSpace() const { return m_nSpace; }

  // What the person does (also the tests' way in).
  void ChooseColour(bool fill, float r, float g, float b);  // RGB 0..1
  void ChooseNone(bool fill, bool none);
  void ChooseLineWidth(float width);
  void ChooseActive(bool fill);
  void ChooseSpace(int32_t space);                          // a tab
  void MoveSlider(int index, int position, bool shift);     // a slider dragged (Shift held or not)
  void ReleaseSlider();
  void TypeComponent(int index, const wxString& text);      // an edit box's text
  void OnNoColour();
  void OnWhite();
  void OnBlack();
  void OnReset();
  void SwapColours();
  // OK: false, with the message shown, when neither colour has one; "Change &All..." likewise.
  bool OnOkButton();
  void OnChangeAll();

  CColourSliderCtrl* GetSlider(int index) const { return m_pSliders[index]; }
  wxTextCtrl* GetComponentEdit(int index) const { return m_pEdits[index]; }
  wxStaticText* GetComponentLabel(int index) const { return m_pLabels[index]; }

 private:
  PickedColour Picked(bool fill) const;
  void UpdateAll();
  void Layout4Space();
  void UpdateControls();
  void SetColourFromSliders();
  void ShowPreview();
  void Touched();

  COrvaloUnekView* m_pView;
  ColourValue m_value[2];   // line, fill
  ColourValue m_saved[2];
  bool m_changed[2] = {false, false};
  ColourValue* m_pActive;
  int32_t m_nSpace = COLOUR_SPACE_RGB;
  float m_fLineWidth = -1;
  bool m_bWidthChanged = false;
  bool m_bChangeAll = false;
  bool m_bSyncing = false;
  // The Shift-linked move: the slider it started on (-1 none), its position then, all four then.
  int m_nAnchor = -1;
  int m_nAnchorStart = 0;
  int m_anchorStarts[4] = {0, 0, 0, 0};

  wxNotebook* m_pTabs = nullptr;
  CColourSliderCtrl* m_pSliders[4] = {};
  wxStaticText* m_pLabels[4] = {};
  wxTextCtrl* m_pEdits[4] = {};
  wxStaticText* m_pUnits[4] = {};
  wxWindow* m_pSwatch[2] = {};  // line, fill
  wxRadioButton* m_pActiveRadio[2] = {};
  wxSpinCtrlDouble* m_pWidth = nullptr;
};
