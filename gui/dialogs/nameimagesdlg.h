// The "Name Images" dialog (Ordering of images): the base name and scale mode with which the page
// view's image-naming mode starts; each image then picked is named BASE-N.
#pragma once
#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxChoice;
class wxTextCtrl;

class NameImagesDlg : public CBCGPDialogStyled {
 public:
  explicit NameImagesDlg(wxWindow* parent = nullptr);
  // The frame the dialog belongs to (its parent) and the view whose mode it starts.
  void SetUp(wxWindow* frame, wxWindow* parentFrame, COrvaloUnekView* view);
  // "Image" as the name, "Crop to fit" chosen, the last placement restored.
  bool OnInitDialog();
  // On OK: the placement kept, and the view's image-naming mode started with the name and scale
  // mode. IDOK or IDCANCEL.
  int DoModal() override;

  wxTextCtrl* GetNameEdit() const { return m_pName; }
  wxChoice* GetScaleChoice() const { return m_pScale; }
  wxString GetImageName() const;
  // 1 "Crop to fit", 2 "Fit inside".
  int GetScaleMode() const;

 private:
  void SavePlacement();

  wxWindow* m_pFrame = nullptr;
  COrvaloUnekView* m_pView = nullptr;
  wxTextCtrl* m_pName = nullptr;
  wxChoice* m_pScale = nullptr;
};
