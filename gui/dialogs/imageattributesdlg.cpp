/*
 * Shows and edits the tag of one image in a small form, and turns the form's list entries into the
 * values stored with the image and back. SetUp hands over the view, the document and the image.
 * DoModal then fills the controls through OnInitDialog before it runs the dialog. OK goes through
 * OnOK to StoreImageTag and closes only when that succeeds, while Remove deletes the keys and
 * closes with the Cancel answer. Both mark the view's document as modified, and Finish ends the
 * dialog in each case.
 */
#include "gui/dialogs/imageattributesdlg.h"

#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "content/zpimage.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"

namespace {

constexpr unsigned kUnableToUpdate = 2559;  // "Unable to update image attributes"
constexpr const char* kPositionName = "ImageAttributesDialog";
constexpr size_t kNameLimit = 100;

}  // namespace

int ImageScaleEntry(int32_t scale) { return scale == 2 ? 1 : 0; }
// Anything other than 'T' or 'B' shows as Middle, and ImageAlignVOfEntry turns that entry into
// 'M'. A stray stored value is therefore replaced by 'M' once the user presses OK, even if the
// list was not touched.
int ImageAlignVEntry(int32_t align) { return align == 'T' ? 0 : align == 'B' ? 2 : 1; }
int ImageAlignHEntry(int32_t align) { return align == 'L' ? 0 : align == 'R' ? 2 : 1; }
int32_t ImageScaleOfEntry(int entry) { return entry == 1 ? 2 : 1; }
int32_t ImageAlignVOfEntry(int entry) { return entry == 0 ? 'T' : entry == 2 ? 'B' : 'M'; }
int32_t ImageAlignHOfEntry(int entry) { return entry == 0 ? 'L' : entry == 2 ? 'R' : 'C'; }

wxString ImageTagProposal(ZPPage* page, ZPVisual* image) {
  if (const char* own = zpImageGetName(image, 0)) return wxString::FromUTF8(own);
  char label[64] = "";
  // The label starts as an empty text, so a call that writes nothing leads to an empty proposal
  // rather than to stray bytes.
  zpImageMakeLabel(page, image, label, sizeof label);
  return wxString::FromUTF8(label);
}

int StoreImageTag(ZPVisual* image, const wxString& name, int32_t scale, int32_t alignV, int32_t alignH) {
  // At most 100 characters, cut at a character.
  const std::string text = name.Left(kNameLimit).utf8_string();
  if (int rc = zpImageSetName(image, text.c_str())) return rc;
  if (int rc = zpImageSetScale(image, scale)) return rc;
  if (int rc = zpImageSetAlignH(image, alignH)) return rc;
  return zpImageSetAlignV(image, alignV);
}

void ImgAttribsDialog::SetUp(COrvaloUnekView* view, ZPDoc* doc, ZPVisual* image) {
  m_pView = view;
  m_pDoc = doc;
  m_pImage = image;
}

ImageAttributesDialog::ImageAttributesDialog(wxWindow* parent) {
  Create(parent, wxID_ANY, "Tag (for dynamic image replacement)");
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, gap, gap);
  auto row = [&](const char* label, wxWindow* control) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
  };
  m_pName = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(200), -1));
  // This limits only what is typed; StoreImageTag cuts again for names that reach it by another
  // way.
  m_pName->SetMaxLength(kNameLimit);
  row("&Image Name:", m_pName);
  const wxString fits[] = {"Crop to Fit", "Fit inside"};
  m_pScale = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, fits);
  row("&Fit Mode:", m_pScale);
  const wxString vertical[] = {"Top", "Middle", "Bottom"};
  m_pAlignV = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, vertical);
  row("&Vertical alignment:", m_pAlignV);
  const wxString horizontal[] = {"Left", "Center", "Right"};
  m_pAlignH = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, horizontal);
  row("&Horizontal alignment:", m_pAlignH);
  column->Add(grid, 0, wxALL | wxEXPAND, 2 * gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  m_pRemove = new wxButton(this, wxID_ANY, "&Remove");
  // Help (topic "Properties6") has no help file to open: it stays hidden.
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  help->Hide();
  ok->SetDefault();
  for (wxButton* button : {ok, cancel, m_pRemove, help}) buttons->Add(button, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 2 * gap);
  SetSizerAndFit(column);
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (OnOK()) Finish(wxID_OK);
  });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); });
  m_pRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
  ApplyVisualManagerStyle();
}

bool ImageAttributesDialog::OnInitDialog() {
  // Remove depends on a stored name, not on the text in the name box, which also shows a proposal
  // for an image that has no tag yet.
  m_pRemove->Enable(m_pImage && zpImageGetName(m_pImage, 0) != nullptr);
  if (m_pView) m_pView->HideTip();
  FixComboBoxCodePage(this);
  ZPPage* page = m_pView ? m_pView->GetCurPage() : nullptr;
  m_pName->ChangeValue(m_pImage ? ImageTagProposal(page, m_pImage) : wxString());
  m_pScale->SetSelection(ImageScaleEntry(m_pImage ? zpImageGetScale(m_pImage) : ZP_IMAGE_SCALE_DEFAULT));
  m_pAlignH->SetSelection(ImageAlignHEntry(m_pImage ? zpImageGetAlignH(m_pImage) : ZP_IMAGE_ALIGN_H_DEFAULT));
  m_pAlignV->SetSelection(ImageAlignVEntry(m_pImage ? zpImageGetAlignV(m_pImage) : ZP_IMAGE_ALIGN_V_DEFAULT));
  return true;
}

int ImageAttributesDialog::DoModal() {
  // The constructor knows no image, so the controls get their values here. SetUp has to come
  // before this call, or the form shows the defaults and an empty name.
  OnInitDialog();
  return ImgAttribsDialog::DoModal();
}

bool ImageAttributesDialog::OnOK() {
  if (StoreImageTag(m_pImage, m_pName->GetValue(), ImageScaleOfEntry(m_pScale->GetSelection()),
                    ImageAlignVOfEntry(m_pAlignV->GetSelection()), ImageAlignHOfEntry(m_pAlignH->GetSelection())) != 0) {
    ShowMessageId(kUnableToUpdate);
    dvkErrorClear();
    return false;
  }
  // The position is saved here for OK and in Finish for Cancel, so each way out saves it once. A
  // failed store has returned before this line.
  SaveWindowPosition(kPositionName, this);
  if (COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr) doc->SetModifiedFlag();
  return true;
}

void ImageAttributesDialog::OnRemove() {
  // An error from clearing the attributes is dropped, and the tag's keys are removed all the same.
  if (m_pImage) {
    // The product's own attributes of the image, when it defines any, and the tag's keys.
    if (m_pView && m_pView->ClearImageAttributes(m_pImage) != 0) dvkErrorClear();
    if (ZPDict* dict = zpImageGetDict(m_pImage))
      for (const char* key : {"DravikName", "DravikScale", "DravikAlignV", "DravikAlignH"})
        zpDictRemove(dict, zpNameIntern(key));
    if (COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr) doc->SetModifiedFlag();
  }
  // The answer is Cancel although the document may have changed, so a caller cannot take Cancel to
  // mean that nothing happened.
  Finish(wxID_CANCEL);
}

void ImageAttributesDialog::Finish(int answer) {
  if (answer == wxID_CANCEL) SaveWindowPosition(kPositionName, this);
  // EndModal may only be called inside a modal loop; without one the answer is just recorded as
  // the return code.
  if (IsModal()) EndModal(answer);
  else SetReturnCode(answer);
}
