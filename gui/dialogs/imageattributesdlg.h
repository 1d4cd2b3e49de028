// "Tag (for dynamic image replacement)": an image's name and how a replacement picture is to fit
// its box (scale mode, vertical and horizontal alignment), kept as private keys of the image;
// "&Remove" takes the tag off again.
#pragma once
#include <cstdint>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxButton;
class wxChoice;
class wxTextCtrl;
struct ZPDoc;
struct ZPPage;
struct ZPVisual;

// The list entries of stored values and back: scale mode 1 "Crop to Fit" (0), 2 "Fit inside" (1);
// 'T' "Top", 'M' "Middle", 'B' "Bottom"; 'L' "Left", 'C' "Center", 'R' "Right". A value that is none
// of them shows the middle entry (Crop to Fit for the scale mode).
int ImageScaleEntry(int32_t scale);
int ImageAlignVEntry(int32_t align);
int ImageAlignHEntry(int32_t align);
int32_t ImageScaleOfEntry(int entry);
int32_t ImageAlignVOfEntry(int entry);
int32_t ImageAlignHOfEntry(int entry);
// The name the dialog proposes: the image's own, else "image<page>-<place>" of the page.
wxString ImageTagProposal(ZPPage* page, ZPVisual* image);
// Stores the tag; the first step that fails stops, with its error recorded (the steps before stay
// stored). 0 or the error code.
int StoreImageTag(ZPVisual* image, const wxString& name, int32_t scale, int32_t alignV, int32_t alignH);

// The name and fit-mode part of the set-up.
class ImgAttribsDialog : public CBCGPDialogStyled {
 public:
  void SetUp(COrvaloUnekView* view, ZPDoc* doc, ZPVisual* image);

 protected:
  COrvaloUnekView* m_pView = nullptr;
  ZPDoc* m_pDoc = nullptr;
  ZPVisual* m_pImage = nullptr;
  unsigned m_nTemplate = 4053;
};

class ImageAttributesDialog : public ImgAttribsDialog {
 public:
  explicit ImageAttributesDialog(wxWindow* parent = nullptr);
  bool OnInitDialog();
  int DoModal() override;
  // OK: the tag stored and the document modified (true); a failed store is said and the dialog
  // stays open (false).
  bool OnOK();
  // "&Remove": the tag and the image's attributes removed; the dialog ends with Cancel.
  void OnRemove();

  wxTextCtrl* GetNameEdit() const { return m_pName; }
  wxChoice* GetScaleChoice() const { return m_pScale; }
  wxChoice* GetAlignVChoice() const { return m_pAlignV; }
  wxChoice* GetAlignHChoice() const { return m_pAlignH; }
  wxButton* GetRemoveButton() const { return m_pRemove; }

 private:
  void Finish(int answer);
  wxTextCtrl* m_pName = nullptr;
  wxChoice* m_pScale = nullptr;
  wxChoice* m_pAlignV = nullptr;
  wxChoice* m_pAlignH = nullptr;
  wxButton* m_pRemove = nullptr;
};
