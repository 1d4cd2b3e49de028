// The Resize Pages dialog: all pages or a run of them get a standard paper size in portrait or
// landscape, or a width and height in percent of each page or in a length unit, with the aspect
// ratio locked or free; optionally the content is scaled with the page. OK resizes through the view
// as one undo step. The choices persist in the profile section "ResizePageDialog".
#pragma once
#include <cstdint>

#include "gui/dialogs/pagedialogs.h"

class COrvaloUnekView;
class CButtonST;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
struct ZPDoc;

class ResizePageDialog : public PageRangeDialog {
 public:
  // The first opening shows 100 percent of each page, locked: OK without a change changes nothing.
  ResizePageDialog(wxWindow* parent, COrvaloUnekView* view, ZPDoc* pdf);
  int DoModal() override;

  // After a good reading: the unit (UNIT_* of gui/view/pageunits.h), the size in it, the content
  // choice.
  int Unit() const { return m_nUnit; }
  float Width() const { return m_fWidth; }
  float Height() const { return m_fHeight; }
  bool ScaleContent() const { return m_bContents; }
  bool IsLocked() const { return m_bConstrain; }
  // What the view answered for the last OK (0 when it resized); why the last reading failed.
  int GetResult() const { return m_result; }
  const wxString& GetFieldError() const { return m_error; }

  wxRadioButton* GetStandardRadio() const { return m_pStandard; }
  wxRadioButton* GetCustomRadio() const { return m_pCustom; }
  wxChoice* GetSizeChoice() const { return m_pSize; }
  wxRadioButton* GetLandscapeRadio() const { return m_pLandscape; }
  wxTextCtrl* GetWidthEdit() const { return m_pWidth; }
  wxTextCtrl* GetHeightEdit() const { return m_pHeight; }
  wxChoice* GetUnitChoice() const { return m_pUnits; }
  wxCheckBox* GetContentsCheck() const { return m_pContents; }

  // What the user's clicks and typing do.
  void OnStandard();
  void OnCustom();
  void OnSizeChosen();
  void OnUnitChanged();
  void OnLock();
  void OnWidthChanged();
  void OnHeightChanged();
  void OnSizeEditLeft(wxTextCtrl* edit);
  // Writes the edits: which 0 both, 1 the height only, 2 the width only; -1 writes an empty edit.
  void SetSizeEdits(float width, float height, int which);

 protected:
  bool ReadFields() override;
  void Apply() override;

 private:
  // The edits as numbers (empty -1); false after saying why unless test is off.
  bool ReadSizeEdits(float* width, float* height, bool test);
  void ShowLock();
  void FillFromProfile();

  ZPDoc* m_pdf;
  int m_nUnit = 0;
  bool m_bConstrain = true;
  bool m_bLastEditedHeight = false;
  bool m_bInitialising = false;
  bool m_bSettingText = false;
  bool m_bContents = true;
  float m_fWidth = 100;
  float m_fHeight = 100;
  int m_result = 0;
  wxString m_error;
  wxRadioButton* m_pStandard = nullptr;
  wxRadioButton* m_pCustom = nullptr;
  wxChoice* m_pSize = nullptr;
  wxRadioButton* m_pPortrait = nullptr;
  wxRadioButton* m_pLandscape = nullptr;
  wxTextCtrl* m_pWidth = nullptr;
  wxTextCtrl* m_pHeight = nullptr;
  CButtonST* m_pLock = nullptr;
  wxChoice* m_pUnits = nullptr;
  wxCheckBox* m_pContents = nullptr;
};
