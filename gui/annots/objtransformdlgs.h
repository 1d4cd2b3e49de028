// The small modal dialogs on the object selection of the page view: opacity, rotate and scale.
// Each acts on the view's selection when it ends with OK (one undo step); Cancel changes nothing.
// The rotate and scale dialogs' Copy transforms a copy of the selection instead, the copy and the
// transformation one undo step ("copy and rotate").
#pragma once
#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxCheckBox;
class wxRadioButton;
class wxSlider;
class wxTextCtrl;

// ---- Rules (pure)

// A number typed into a dialog's edit: the whole text, blanks round it allowed, read as a decimal
// real without regard to the locale. False for an empty text or anything else ("12abc", "iv").
bool ParseDialogNumber(const wxString& text, double* value);
// The opacity percentage of the edit's text: its leading decimal digits, capped at 100 (0 without
// digits).
int OpacityPercentOfText(const wxString& text);
// The angle of the rotate dialog: radio 1 clockwise 90 (-90), 2 anticlockwise 90 (90), 3 180;
// 0 reads the angle text (false when it is no number).
bool RotateDialogAngle(int radio, const wxString& text, double* degrees);
// The factors (1 = 100 %) of the scale dialog: the uniform text for both, or the horizontal and
// vertical texts. False, naming the text at fault in *bad (0 uniform, 1 horizontal, 2 vertical),
// when one is no number or not above 0 (a zero factor would flatten the objects to nothing).
bool ScaleDialogFactors(bool uniform, const wxString& both, const wxString& horizontal, const wxString& vertical,
                        double* sx, double* sy, int* bad);

// The text shown (and the error 19 "Not a number" recorded) when an edit holds no usable number.
extern const char* const kInsertNumberMessage;

// Dialog 4130 "Opacity".
class COpacityDialog : public CBCGPDialogStyled {
 public:
  explicit COpacityDialog(wxWindow* parent);
  // The view acted on and the frame; the value starts as the selection's opacity.
  void SetContext(COrvaloUnekView* view, wxWindow* frame);
  int DoModal() override;
  int GetValue() const { return m_nValue; }
  wxTextCtrl* GetEdit() const { return m_pEdit; }
  wxSlider* GetSlider() const { return m_pSlider; }

 private:
  void OnEditChanged();
  void OnSliderMoved();
  bool Apply();
  COrvaloUnekView* m_pView = nullptr;
  wxWindow* m_pFrame = nullptr;
  int m_nValue = 100;
  wxTextCtrl* m_pEdit = nullptr;
  wxSlider* m_pSlider = nullptr;
  bool m_bEnded = false;
  bool m_bSyncing = false;
};

// Dialog 4091 "Rotate".
class CRotateObjectDialog : public CBCGPDialogStyled {
 public:
  explicit CRotateObjectDialog(wxWindow* parent);
  void SetContext(COrvaloUnekView* view, wxWindow* frame);
  int DoModal() override;
  wxTextCtrl* GetAngleEdit() const { return m_pAngle; }
  // 0 none, 1 clockwise 90, 2 anticlockwise 90, 3 180.
  void CheckRadio(int which);
  int GetCheckedRadio() const;
  // The Copy button's work (a test presses it through here).
  void OnCopy();

 private:
  bool Apply();
  COrvaloUnekView* m_pView = nullptr;
  wxWindow* m_pFrame = nullptr;
  wxTextCtrl* m_pAngle = nullptr;
  wxRadioButton* m_pRadio[3] = {nullptr, nullptr, nullptr};
  // The checked button (0 none): kept here, since a lone radio button of the toolkit may not show
  // "none checked".
  int m_nRadio = 0;
  bool m_bEnded = false;
};

// Dialog 4090 "Scale".
class CScaleObjectDialog : public CBCGPDialogStyled {
 public:
  explicit CScaleObjectDialog(wxWindow* parent);
  void SetContext(COrvaloUnekView* view, wxWindow* frame);
  int DoModal() override;
  void OnUniform();
  void OnNonUniform();
  void OnCopy();
  wxTextCtrl* GetUniformEdit() const { return m_pUniform; }
  wxTextCtrl* GetHorizontalEdit() const { return m_pHorizontal; }
  wxTextCtrl* GetVerticalEdit() const { return m_pVertical; }
  wxRadioButton* GetNonUniformRadio() const { return m_pNonUniformRadio; }
  wxCheckBox* GetScaleLineWidth() const { return m_pLineWidth; }

 private:
  bool Apply();
  COrvaloUnekView* m_pView = nullptr;
  wxWindow* m_pFrame = nullptr;
  wxRadioButton* m_pUniformRadio = nullptr;
  wxRadioButton* m_pNonUniformRadio = nullptr;
  wxTextCtrl* m_pUniform = nullptr;
  wxTextCtrl* m_pHorizontal = nullptr;
  wxTextCtrl* m_pVertical = nullptr;
  wxWindow* m_pLabels[6] = {};  // "Scale:", "%", "Horizontal:", "%", "Vertical:", "%"
  wxCheckBox* m_pLineWidth = nullptr;
  bool m_bUniform = true;
  bool m_bEnded = false;
};
