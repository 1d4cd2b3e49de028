// "Find Format" and "Replace Format": the character format the find and replace dialog looks for
// (font, size, fill and stroke colour) and the one a replacement applies, with what happens to
// the text after it (how far it reflows, its alignment, fitting its box, resetting letter
// spacing, and whether the style is applied at all). Both objects live as long as the find
// dialog and keep their settings between openings; the find dialog copies their results.
#pragma once
#include <cstdint>

#include <wx/string.h>

#include "gui/controls/colourvalue.h"
#include "gui/controls/styledwrappers.h"
#include "text/zptlautofit.h"

class CColourButton;
class COrvaloUnekView;
class ViewHost;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxStaticText;
struct ZPTLSelect;

class CFindRepFormatDialog : public CBCGPDialogStyled {
 public:
  // findMode: "Find Format" (the fonts of the document only, "Any" for no value); otherwise the
  // replace dialog's base ("Unchanged").
  CFindRepFormatDialog(bool findMode, wxWindow* parent, ViewHost* frame);

  // Loads the controls (from the selection when asked), runs the dialog, and on OK stores them.
  int DoModal() override;
  // The storing step of OK (also what a test's answer runs).
  bool TransferDataFromWindow() override;

  void EnableStyleControls();
  // Shows the selection's common font and size in the lists.
  void ShowSelectionFormat(ZPTLSelect* selection);
  void UpdateColourButtons();
  void PickColour(bool stroke);

  bool IsFindMode() const { return m_bFindMode; }
  const wxString& NoValueLabel() const { return m_noValue; }
  wxComboBox* FontList() const { return m_pFont; }
  wxComboBox* SizeBox() const { return m_pSize; }
  wxCheckBox* FillCheck() const { return m_pFillCheck; }
  wxCheckBox* StrokeCheck() const { return m_pStrokeCheck; }
  CColourButton* FillButton() const { return m_pFillButton; }
  CColourButton* StrokeButton() const { return m_pStrokeButton; }
  wxCheckBox* ApplyStyleCheck() const { return m_pApplyStyle; }

  // The results, kept between openings.
  wxString m_fontName;
  float m_fSize = 0;
  int m_nFill = -1, m_nStroke = -1;  // "&Fill", "Stro&ke": -1 not yet set
  ColourValue m_fill, m_stroke;
  bool m_bInitFromSelection = true;
  bool m_bColoursTaken = false;

 protected:
  // The controls of Replace Format, between the colours and the buttons.
  virtual void AddReplaceControls(wxWindow*, class wxSizer*) {}
  virtual void LoadReplaceControls() {}
  virtual void StoreReplaceControls() {}
  void Build();
  void Load();
  COrvaloUnekView* View() const;

  ViewHost* m_pHost = nullptr;
  bool m_bFindMode;
  wxString m_noValue;
  bool m_bFirstOpening = true;
  wxComboBox* m_pFont = nullptr;
  wxComboBox* m_pSize = nullptr;
  wxStaticText* m_pLabels[3] = {};
  wxCheckBox* m_pFillCheck = nullptr;
  wxCheckBox* m_pStrokeCheck = nullptr;
  CColourButton* m_pFillButton = nullptr;
  CColourButton* m_pStrokeButton = nullptr;
  wxCheckBox* m_pApplyStyle = nullptr;
};

class CRepFormatDialog : public CFindRepFormatDialog {
 public:
  CRepFormatDialog(wxWindow* parent, ViewHost* frame);

  // "&Reflow:" chose another entry: the alignment list of that choice, and "&Fit text".
  void UpdateReflowControls();
  // "&Fit text" was clicked: checking it opens the text-box fitting dialog.
  void OnFitText();

  wxChoice* ReflowList() const { return m_pReflow; }
  wxChoice* AlignList() const { return m_pAlign; }
  wxChoice* Align3List() const { return m_pAlign3; }
  wxCheckBox* FitCheck() const { return m_pFit; }
  wxCheckBox* ResetSpacingCheck() const { return m_pResetSpacing; }

  int m_nReflow = 2;  // "Containing Paragraph"
  int m_nAlign = 0;
  int m_nAlign3 = 0;
  int m_bResetSpacing = 0;
  int m_bFit = 0;
  ZPAutofitSettings m_fitting{};  // loaded from the user's settings when "&Fit text" is stored on

 protected:
  void AddReplaceControls(wxWindow* parent, wxSizer* sizer) override;
  void LoadReplaceControls() override;
  void StoreReplaceControls() override;

 private:
  wxChoice* m_pReflow = nullptr;
  wxChoice* m_pAlign = nullptr;
  wxChoice* m_pAlign3 = nullptr;
  wxCheckBox* m_pResetSpacing = nullptr;
  wxCheckBox* m_pFit = nullptr;
};
