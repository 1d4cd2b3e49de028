// The colour dialog: a line and a fill colour, one active, set by sliders and edit boxes in the
// grey, HSB, RGB or CMYK space (one tab each), from the document's own colours (the "Swatches"
// tab), by the "No Colour", "White" and "Black" buttons, or back to the start by "&Reset". Its
// line-width variant, behind the frame's colour commands, adds the width and "Change &All...",
// which hands the active colour to the colour find-and-replace.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <wx/window.h>

#include "gui/controls/colourvalue.h"
#include "gui/controls/styledwrappers.h"

class CFillOrLine;
class wxBoxSizer;
class CNumSpinCtrl;
class COrvaloUnekView;
class CSwatchList;
class wxCheckBox;
class CTabCtrlEx;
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
// The slider position a key gives, as a track bar's keys do: Left and Down one step back, Right
// and Up one step on, Page Down and Page Up a fifth of the range (at least one), Home 0, End max;
// -1 for any other key.
int ColourSliderKeyPosition(int key, int position, int max);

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
  void OnKey(wxKeyEvent& event);
  int PositionAt(int x) const;
  int m_nIndex;
  int m_nMax = 100;
  int m_nPos = 0;
  const int32_t* m_pSpace = nullptr;
  ColourValue* const* m_ppActive = nullptr;
};

// The colour dialog. It edits copies of the caller's two values and writes them back only when it
// ends with OK, so that Cancel leaves the caller's colours as they were.
class CColourPicker : public CBCGPDialogStyled {
 public:
  static constexpr int kTemplate = 4048, kTemplateLineWidth = 4075;
  // fromSelection: the selection's colours (or the drawing attributes') replace the given ones.
  CColourPicker(COrvaloUnekView* view, wxWindow* parent, ColourValue* line, ColourValue* fill, bool startOnSwatches,
                bool lineActive, bool fromSelection, bool swatchesAllowed, int templateId = kTemplate);
  // OK writes the colours into the caller's values; without a parent the dialog keeps its place
  // ("ColourPickerDialog").
  int DoModal() override;

  void SetLineWidth(float width);
  // -1 while no width was given (mixed); changed once the person gave one.
  float GetLineWidth() const { return m_fLineWidth; }
  bool LineWidthChanged() const { return m_bWidthChanged; }
  // The colours being edited, in their own spaces, and as the frame's RGB record.
  const ColourValue& GetFillValue() const { return m_value[1]; }
  const ColourValue& GetLineValue() const { return m_value[0]; }
  PickedColour GetFill() const { return Picked(true); }
  PickedColour GetLine() const { return Picked(false); }
  bool IsLineActive() const { return m_pActive == &m_value[0]; }
  // The colour was last set from a swatch row, and that row's catalogue index.
  bool IsFromSwatch(bool fill) const { return m_bFromSwatch[fill ? 1 : 0]; }
  int GetSwatchEntry(bool fill) const { return m_nSwatchEntry[fill ? 1 : 0]; }
  // "Change &All..." closed the dialog: the active colour is to be replaced everywhere.
  bool IsChangeAll() const { return m_bChangeAll; }
  // The space whose tab is shown (COLOUR_SPACE_GREY to COLOUR_SPACE_CMYK; RGB on the swatches).
  int32_t GetCurrentSpace() const { return m_nSpace; }
  bool IsSwatchMode() const { return m_bSwatchMode; }
  const std::string& GetFillSpaceName() const { return m_fillName; }
  const std::string& GetLineSpaceName() const { return m_lineName; }

  // What the person does (also the tests' way in).
  void ChooseColour(bool fill, float r, float g, float b);  // RGB 0..1
  void ChooseNone(bool fill, bool none);
  void ChooseActive(bool fill);
  void ChooseSpace(int32_t space);                          // a tab (4: "Swatches")
  void MoveSlider(int index, int position, bool shift);     // a slider dragged (Shift held or not)
  void ReleaseSlider();
  void TypeComponent(int index, const wxString& text);      // an edit box's text
  void OnNoColour();
  void OnWhite();
  void OnBlack();
  void OnReset();
  void SwapColours();
  // A click on the preview at a client point: the swap icon swaps, the back square becomes active.
  void OnPreviewClicked(const wxPoint& at);
  // A swatch row chosen, and "Restrict to text colours".
  void OnSwatchChanged(long row);
  void OnRestrictToTextColours(bool on);
  // OK: false, with the message shown, when neither colour has one.
  virtual bool OnOkButton();

  CColourSliderCtrl* GetSlider(int index) const { return m_pSliders[index]; }
  wxTextCtrl* GetComponentEdit(int index) const { return m_pEdits[index]; }
  wxStaticText* GetComponentLabel(int index) const { return m_pLabels[index]; }
  CFillOrLine* GetPreview() const { return m_pPreview; }
  CSwatchList* GetSwatchList() const { return m_pList; }
  CTabCtrlEx* GetTabs() const { return m_pTabs; }

 protected:
  // The line-width variant's own row and buttons go here, before the dialog's buttons.
  wxBoxSizer* ExtraRows() const { return m_pExtra; }
  wxBoxSizer* ButtonRow() const { return m_pButtons; }
  // Start colours of a dialog that has no caller's values to edit.
  void SetStartColours(const ColourValue& line, const ColourValue& fill);
  void Touched();
  void Refit();
  bool m_bChangeAll = false;
  float m_fLineWidth = -1;
  bool m_bWidthChanged = false;
  std::string m_fillName = "None", m_lineName = "None";

 private:
  PickedColour Picked(bool fill) const;
  void UpdateAll();
  void OnColourSpaceChanged();
  void UpdateControls();
  void SetColourFromSliders();
  void RedrawSliders();
  void ShowPreview();
  void FillSwatchList();
  void SelectTab(int tab);
  void FixedColour(int32_t kind, float grey);

  COrvaloUnekView* m_pView;
  wxWindow* m_pParent;
  ColourValue* m_pCaller[2];  // line, fill: written on OK
  ColourValue m_value[2];     // line, fill: what the dialog edits
  ColourValue m_saved[2];
  bool m_changed[2] = {false, false};
  bool m_bFromSwatch[2] = {false, false};
  int m_nSwatchEntry[2] = {-1, -1};
  ColourValue* m_pActive;
  int32_t m_nSpace = COLOUR_SPACE_RGB;
  bool m_bSwatchesAllowed;
  bool m_bSwatchMode = false;
  bool m_bOpenOnSwatches = false;
  bool m_bListLoaded = false;
  bool m_bFilling = false;
  bool m_bRestrictText = false;
  bool m_bSyncing = false;
  // The Shift-linked move: the slider it started on (-1 none), its position then, all four then.
  int m_nAnchor = -1;
  int m_nAnchorStart = 0;
  int m_anchorStarts[4] = {0, 0, 0, 0};

  CTabCtrlEx* m_pTabs = nullptr;
  CColourSliderCtrl* m_pSliders[4] = {};
  wxStaticText* m_pLabels[4] = {};
  wxTextCtrl* m_pEdits[4] = {};
  wxStaticText* m_pUnits[4] = {};
  CFillOrLine* m_pPreview = nullptr;
  CFillOrLine* m_pFixed[3] = {};  // "No Colour", "White", "Black"
  CSwatchList* m_pList = nullptr;
  wxCheckBox* m_pRestrict = nullptr;
  wxBoxSizer* m_pExtra = nullptr;
  wxBoxSizer* m_pButtons = nullptr;
};

// The line-width variant: fill active, swatches allowed, no parent (it keeps its own place), with
// the line width box and "Change &All...".
class CColourPickerLineWidth : public CColourPicker {
 public:
  CColourPickerLineWidth(COrvaloUnekView* view, ColourValue* line, ColourValue* fill, bool startOnSwatches,
                         bool fromSelection);
  // Over colours the dialog keeps itself (nothing of the caller's to write back).
  CColourPickerLineWidth(COrvaloUnekView* view, const ColourValue& line, const ColourValue& fill, bool startOnSwatches,
                         bool fromSelection);
  void SetLineWidth(float width);
  // A width typed into the box (or given by the spin arrows).
  void OnLineWidthChanged(const wxString& text);
  void ChooseLineWidth(float width);
  void OnChangeAll();
  wxTextCtrl* GetWidthEdit() const { return m_pWidthEdit; }
  CNumSpinCtrl* GetWidthSpin() const { return m_pWidthSpin; }
  wxStaticText* GetSpaceNames() const { return m_pSpaceNames; }

 private:
  void Build();
  bool m_bInitialising = true;
  wxTextCtrl* m_pWidthEdit = nullptr;
  CNumSpinCtrl* m_pWidthSpin = nullptr;
  wxStaticText* m_pSpaceNames = nullptr;
};
