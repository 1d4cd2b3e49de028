// The New Document dialog: the number of pages and the page size of a new, empty document (a
// standard size in portrait or landscape, or a width and height in a unit), and whether it opens in
// a new window. The choices persist in the profile section "NewDocumentDialog"; the page count
// always opens at 1.
#pragma once
#include <cstdint>

#include "platform/gui/dialog.h"

class COrvaloUnekView;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class NewDocumentDialog : public CDialog {
 public:
  explicit NewDocumentDialog(wxWindow* parent = nullptr);
  // The views of the request (the active one, or none); the built-in defaults follow the locale.
  void SetUp(COrvaloUnekView* view, COrvaloUnekView* view2);
  int DoModal() override;
  bool TransferDataFromWindow() override;

  // Read by the caller after OK: the page size in points, the page count, the window choice.
  int m_bNewWindow = 0;
  float m_fWidth = 0;
  float m_fHeight = 0;
  int32_t m_nPages = 1;

  wxTextCtrl* GetPagesEdit() const { return m_pPages; }
  wxChoice* GetSizeChoice() const { return m_pSize; }
  wxChoice* GetUnitChoice() const { return m_pUnits; }
  wxRadioButton* GetBuiltInRadio() const { return m_pBuiltIn; }
  wxRadioButton* GetCustomRadio() const { return m_pCustom; }
  wxRadioButton* GetLandscapeRadio() const { return m_pLandscape; }
  wxTextCtrl* GetWidthEdit() const { return m_pWidth; }
  wxTextCtrl* GetHeightEdit() const { return m_pHeight; }

  // The enabling and the edits as the user's clicks leave them.
  void OnBuiltIn();
  void OnCustom();
  void OnSizeChosen();
  void OnUnitChanged();

 private:
  void FillFromProfile();
  void WriteSizeEdits(double width, double height);
  // The size in points from the controls; false after saying why.
  bool ReadSize(float* width, float* height);

  COrvaloUnekView* m_pView = nullptr;
  int m_nUnit = 0;
  int m_nSizeIndex = 0;
  bool m_bPortrait = true;
  bool m_bBuiltIn = true;
  wxTextCtrl* m_pPages = nullptr;
  wxRadioButton* m_pBuiltIn = nullptr;
  wxChoice* m_pSize = nullptr;
  wxRadioButton* m_pCustom = nullptr;
  wxTextCtrl* m_pWidth = nullptr;
  wxTextCtrl* m_pHeight = nullptr;
  wxChoice* m_pUnits = nullptr;
  wxRadioButton* m_pPortrait = nullptr;
  wxRadioButton* m_pLandscape = nullptr;
  wxCheckBox* m_pNewWindow = nullptr;
};
