// The compact colour dialog of the find-colour, find-format, decoration and header/footer dialogs:
// a plain RGB colour dialog (basic colours, the current and the new colour, red, green and blue
// boxes) with a three-state "No Fill" or "No Outline" check box and, for line colours, a line
// width row.
#pragma once
#include <cstdint>

#include "gui/controls/colourvalue.h"
#include "gui/controls/styledwrappers.h"
#include "gui/controls/themecolours.h"

class CNumSpinCtrl;
class wxCheckBox;
class wxPanel;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

// What every message that reaches the dialog settles: a colour picked since it was last looked at
// clears the check box; the check box sets the kind (unchecked components, checked no colour,
// indeterminate leaves it).
enum : int { TOVEKS_BOX_HIDDEN = -1, TOVEKS_BOX_UNCHECKED = 0, TOVEKS_BOX_CHECKED = 1, TOVEKS_BOX_UNDETERMINED = 2 };
struct ToveksState {
  int32_t kind = COLOUR_KIND_COMPONENTS;
  COLORREF initial = 0, newColour = 0, lastSeen = 0;
  int box = TOVEKS_BOX_HIDDEN;
};
void ToveksPickerSettle(ToveksState& state);
// The check box a kind starts with (unchecked and disabled when the box is disabled).
int ToveksInitialBox(int32_t kind, bool boxDisabled);

class ToveksPicker : public CBCGPDialogStyled {
 public:
  // Line mode on a colour, kind components.
  ToveksPicker(COLORREF initial, wxWindow* parent);
  // A fill or line colour value, read in RGB: its kind is the dialog's, its components (truncated)
  // the current and new colour.
  ToveksPicker(bool fillMode, const ColourValue& value, wxWindow* parent);
  // Adds the check box and the width row (unless plain) and sets the caption; DoModal runs it.
  void OnInitDialog();
  int DoModal() override;
  // An RGB value with the dialog's kind and the new colour.
  void GetColourValue(ColourValue* out) const;
  COLORREF GetNewColour() const { return m_state.newColour; }
  int32_t GetKind() const { return m_state.kind; }
  float GetLineWidth() const { return m_fLineWidth; }

  // What the person does (also the tests' way in); each settles the state as a message would.
  void PickColour(COLORREF colour);
  void SetBoxState(int state);
  void TypeLineWidth(const wxString& text);
  wxCheckBox* GetNoColourBox() const { return m_pBox; }
  wxTextCtrl* GetWidthEdit() const { return m_pWidth; }

  bool m_bPlain = false;         // set by a caller after construction: no check box, no width row
  bool m_bBoxDisabled = false;   // the check box shown unchecked and disabled
  float m_fLineWidth = -1;       // shown when 0 or more

 private:
  void Build(COLORREF initial);
  void Settle();
  void ShowNew();

  bool m_bFill = false;
  bool m_bInitialised = false;
  ToveksState m_state;
  wxPanel* m_pCurrent = nullptr;
  wxPanel* m_pNew = nullptr;
  wxSpinCtrl* m_pRGB[3] = {};
  wxCheckBox* m_pBox = nullptr;
  wxTextCtrl* m_pWidth = nullptr;
  CNumSpinCtrl* m_pSpin = nullptr;
};
