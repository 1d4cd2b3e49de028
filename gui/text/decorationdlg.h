// The underline and strike-through options of the text selected in the in-place editor: the
// line's weight, its offset from the baseline and its colour, each set or automatic. The dialog
// edits the selection's common decoration record (the aspects that differ among the characters
// stay marked mixed and are not written) and applies it on OK as one undo step.
#pragma once
#include <string>

#include "gui/controls/styledwrappers.h"
#include "text/zptldecorate.h"

class COrvaloUnekView;
class CTextEditor;
class wxButton;
class wxCheckBox;
class CColourButton;
class wxTextCtrl;
struct ZPTLSelect;

// ---- Rules

// A three-state box: clear, checked or indeterminate (the aspect differs in the selection).
enum DecorationBoxState { kBoxClear = 0, kBoxChecked = 1, kBoxMixed = 2 };

// What the controls show for a slot of a common record and the selection's common size.
struct DecorationShown {
  int enable = kBoxClear, autoWeight = kBoxClear, autoOffset = kBoxClear, sameColour = kBoxClear;
  std::string weight, offset;  // "%0.2f", empty when the value differs in the selection
};
DecorationShown DescribeDecoration(const ZPTextDecoration& record, int slot, float size);

// Which controls are enabled: all six when Enable is checked or mixed; then the weight field not
// while its Auto box is checked, the offset field likewise, and Choose not while the colour
// follows the text.
struct DecorationEnabling {
  bool boxes = false, weight = false, offset = false, choose = false;
};
DecorationEnabling DecorationControlsEnabled(int enable, int autoWeight, int autoOffset, int sameColour);

// A click never leaves a box indeterminate: it comes out clear instead.
int ClickedBoxState(int stateAfterClick);

// The undo label of the dialog's change: "Underline Options", "Strikethrough Options", or
// "Decoration Options" for another kind.
std::u16string DecorationUndoLabel(int kind);

// ---- Dialog

class CDecorationDlg : public CBCGPDialogStyled {
 public:
  // kind 0 underline, 1 strike-through.
  CDecorationDlg(COrvaloUnekView* view, int kind);
  ~CDecorationDlg() override;
  int DoModal() override;

  // The buttons and boxes (also for tests).
  void OnOK();
  void OnCancel();
  // A click on a box: its new state is taken into the record and the controls enabled anew.
  void OnBoxClicked(wxCheckBox* box);
  // The colour picked with Choose (red, green and blue bytes) becomes the slot's colour.
  void SetPickedColour(unsigned char r, unsigned char g, unsigned char b);

  // The record (null without a selection or word): the frame keeps a copy after OK.
  const ZPTextDecoration* Record() const { return m_pRecord; }
  int Kind() const { return m_kind; }
  wxTextCtrl* WeightField() const { return m_pWeight; }
  wxTextCtrl* OffsetField() const { return m_pOffset; }
  wxCheckBox* EnableBox() const { return m_pEnable; }
  wxCheckBox* AutoWeightBox() const { return m_pAutoWeight; }
  wxCheckBox* AutoOffsetBox() const { return m_pAutoOffset; }
  wxCheckBox* SameColourBox() const { return m_pSameColour; }
  wxButton* ChooseButton() const { return m_pChoose; }
  CColourButton* ColourButton() const { return m_pColour; }

 private:
  void ShowRecord();
  void EnableControls();
  void OnChoose();
  void Finish(int code);

  COrvaloUnekView* m_pView;
  CTextEditor* m_pEditor = nullptr;
  int m_kind;
  ZPTextDecoration* m_pRecord = nullptr;  // owned (dvkMalloc)
  ZPTLSelect* m_pSel = nullptr;           // owned copy of the text it works on
  float m_size = -1;                      // the selection's common font size
  wxCheckBox* m_pEnable = nullptr;
  wxTextCtrl* m_pWeight = nullptr;
  wxCheckBox* m_pAutoWeight = nullptr;
  wxTextCtrl* m_pOffset = nullptr;
  wxCheckBox* m_pAutoOffset = nullptr;
  CColourButton* m_pColour = nullptr;
  wxButton* m_pChoose = nullptr;
  wxCheckBox* m_pSameColour = nullptr;
};
