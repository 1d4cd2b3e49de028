// Hand-written signature images made by the view: from a picture or PDF file the user chooses, or
// from the objects selected on the page, kept in the signatures folder; and an image placed on the
// current page as a signature group.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <wx/filename.h>
#include <wx/utils.h>

#include "content/pictures/zpinsertimage.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect_transform.h"
#include "gui/annots/signaturedlg.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/features/ui/signaturenamedlg.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/signatureimages.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "platform/appfolders.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

enum : unsigned {
  kTitle = 251,            // "Select file to use as the signature"
  kFilter = 316,           // the open dialog's file types
  kUnableToDefine = 478,   // "Unable to define signature"
  kUnableToExtract = 1004, // "Unable To Extract Signature from Document\n"
  kFileNotFound = 2422,    // "%s\nFile not found\nPlease verify the correct file name was given"
};
const char* const kFormatSection = "Signature Dialog";
const char* const kFormatKey = "Signature Format";
const char* const kImageSection = "DigitalSig";
const char* const kImageKey = "SignatureImage";

wxString text(unsigned id, const char* fallback) { return LoadStringOr(id, fallback); }

// The signatures folder, made when missing; empty when there is none to be had.
std::string signaturesFolder() {
  char folder[APP_PATH_SIZE] = "";
  if (!GetAppFolder(APP_FOLDER_SIGNATURES, folder) || !folder[0]) return std::string();
  if (dvkMakePath(folder) != 0) {
    dvkErrorClear();
    return std::string();
  }
  return folder;
}

// The ModDate of the PDF at path, by which a placed image is known; empty when the file does not
// open or has none.
std::string modDateOf(const std::string& path) {
  ZPDoc* doc = zpDocOpen(path.c_str());
  if (!doc) {
    dvkErrorClear();
    return std::string();
  }
  std::string date;
  if (ichar* value = zpDocGetInfoString(doc, "ModDate")) {
    if (char* utf8 = istrtoUTF8Alloc(value)) {
      date = utf8;
      free(utf8);
    }
    free(value);
  }
  zpDocClose(doc);
  dvkErrorClear();
  return date;
}

// The name dialog over the active view; the accepted name, or empty when it was closed.
std::string askName(wxWindow* parent, const std::string& proposed) {
  CSignatureNameDlg dialog(parent, proposed);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return std::string();
  }
  return dialog.m_szName;
}

}  // namespace

void COrvaloUnekView::StartCreateSignature() {
  UnekSelectObj* tool = FindSelectObj();
  if (tool && tool->GetSelectedCount() > 0) {
    SignatureDialog dialog(this, GetCanvas());
    SkipActiveViewPaints(1);
    if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
    return;
  }
  CreateSignature();
}

void COrvaloUnekView::CreateSignature() {
  CViewPresetBracket preset(this);
  wxString filter = text(kFilter, "All Types (*.JPG;*.TIF;*.BMP;*.PNG;*.PDF)|*.png; *.bmp; *.tif; *.jpg; *.pdf|JPEG "
                                  "(*.JPG)|*.jpg|TIFF (*.TIF)|*.tif|BMP (*.BMP)|*.bmp|PNG  (*.PNG)|*.png|PDF  "
                                  "(*.PDF)|*.pdf||");
  while (filter.EndsWith("|")) filter.RemoveLast();
  filter.Replace("; ", ";");
  ViewAppState* app = GetViewAppState();
  wxString folder = app ? app->m_strOpenFolder : wxString();
  wxString name;
  const long stored = std::atol(GetProfileString(kFormatSection, kFormatKey).utf8_str());
  wxString chosen;
  int filterIndex = 0;
  for (;;) {
    CMvFileDialog chooser(true, wxString(), name, wxFD_FILE_MUST_EXIST, filter, GetCanvas(),
                          text(kTitle, "Select file to use as the signature"), folder);
    if (stored >= 0 && stored <= 5) chooser.SetFilterIndex(int(stored));
    if (chooser.DoModal() != IDOK) return;
    chosen = GetChosenPath(chooser);
    filterIndex = chooser.GetFilterIndex();
    if (wxFileName::FileExists(chosen)) break;
    wxString message = text(kFileNotFound, "%s\nFile not found\nPlease verify the correct file name was given");
    message.Replace("%s", chosen, false);
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    folder = wxFileName(chosen).GetPath();
    name = wxFileName(chosen).GetFullName();
  }
  const std::string path(chosen.utf8_str());
  if (app) app->m_strOpenFolder = wxFileName(chosen).GetPath();
  const std::string signatures = signaturesFolder();
  if (signatures.empty()) {
    ShowMessageUtf8(text(kUnableToDefine, "Unable to define signature").utf8_str(), false, true);
    return;
  }
  // Closing the name dialog makes nothing: the user did not say under which name.
  const std::string chosenName = askName(GetCanvas(), ProposedSignatureImageName(path));
  if (chosenName.empty()) return;
  const std::string pdf = SignatureImagePdfPath(signatures, chosenName);
  {
    wxBusyCursor wait;
    if (IsPictureFileName(path.c_str())) {
      const std::u16string picture16 = IstrFromWxString(chosen);
      const std::u16string pdf16 = IstrFromWxString(wxString::FromUTF8(pdf));
      CreateSignatureDocument(picture16.c_str(), pdf16.c_str());  // says why it failed
    } else if (dvkCopyFile(path.c_str(), pdf.c_str(), nullptr) != 0) {
      ShowMessageUtf8(text(kUnableToDefine, "Unable to define signature").utf8_str(), false, true);
      dvkErrorClear();
    }
    // Written after a failed conversion too: empty when the PDF does not open.
    WriteSignatureImageFile(SignatureImageTextPath(signatures, chosenName), NewSignatureImageText(modDateOf(pdf)));
  }
  WriteProfileString(kFormatSection, kFormatKey, wxString::Format("%d", filterIndex));
  if (ViewHost* host = ViewHost::Get()) host->RefreshSignatureList();
  WriteProfileString(kImageSection, kImageKey, wxString::FromUTF8(chosenName));
}

void COrvaloUnekView::CreateSignatureFromSelection() {
  CViewPresetBracket preset(this);
  UnekSelectObj* tool = FindSelectObj();
  if (!tool) return;
  const std::string signatures = signaturesFolder();
  if (signatures.empty()) {
    ShowMessageUtf8(text(kUnableToExtract, "Unable To Extract Signature from Document\n").utf8_str(), false, true);
    return;
  }
  const std::string chosenName = askName(GetCanvas(), "signature");
  if (chosenName.empty()) return;
  const std::string pdf = SignatureImagePdfPath(signatures, chosenName);
  int rc = 0;
  {
    wxBusyCursor wait;
    rc = tool->ExtractToFile(pdf.c_str());
  }
  if (rc != 0) {
    ShowMessageUtf8(text(kUnableToExtract, "Unable To Extract Signature from Document\n").utf8_str(), false, true);
    dvkErrorClear();
    return;
  }
  WriteSignatureImageFile(SignatureImageTextPath(signatures, chosenName), NewSignatureImageText(modDateOf(pdf)));
  if (ViewHost* host = ViewHost::Get()) host->RefreshSignatureList();
}

int COrvaloUnekView::CreateSignatureDocument(const char16_t* picturePath, const char16_t* outputPath) {
  wxBusyCursor wait;
  char* picture = picturePath ? istrtoUTF8Alloc(picturePath) : nullptr;
  char* output = outputPath ? istrtoUTF8Alloc(outputPath) : nullptr;
  char templatePath[APP_PATH_SIZE] = "";
  GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, templatePath);
  int rc = 0;
  if (!picture || !output || !templatePath[0]) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "COrvaloUnekView::CreateSignatureDocument");
    rc = DVK_ERR_INVALID_ARG;
  } else {
    rc = zpImageFileToPDF(picture, templatePath, output);
  }
  free(picture);
  free(output);
  if (rc != 0) {
    ShowMessageUtf8(text(kUnableToDefine, "Unable to define signature").utf8_str(), false, true);
    dvkErrorClear();
  }
  return rc;
}

int COrvaloUnekView::InsertSignature(const char* pdfPath, const char* label, const float matrix[6]) {
  ZPDoc* pdf = GetPdfDoc();
  const int32_t page = GetCurPageNum();
  if (!pdf || page < 0 || !pdfPath || !label) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "There is no page to put the signature on");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  CViewPresetBracket preset(this);
  wxBusyCursor wait;
  // Where it goes: what the window shows of the page, in the page's own orientation.
  ZPRect visible{0, 0, 0, 0};
  bool shown = false;
  if (m_pCanvas && m_pLayout) {
    const wxSize size = m_pCanvas->GetClientSize();
    const ViewRect client{0, 0, size.GetWidth(), size.GetHeight()};
    shown = m_pLayout->ScreenToPageRectOn(page, m_pLayout->ClientRectToView(client), &visible) == 0;
    if (shown) {
      DVKQuadSpace space{};
      if (LayoutPageSource* pages = m_pLayout->GetPageSource())
        if (pages->GetViewRotation(page, &space) != 0) space = DVKQuadSpace{};
      dvkQuadSpaceRotateRect(&space, &visible);
    }
  }
  if (!shown) {
    if (ZPPage* record = zpDocGetPage(pdf, page)) {
      zpPageGetCropBox(record, &visible);
      zpPageRelease(record);
    }
  }
  dvkRectNormalise(&visible);
  ZPMatrix placement{matrix[0], matrix[1], matrix[2], matrix[3], 0, 0};
  // A damaged text file (its missing numbers read as 0) would flatten the image to nothing: it is
  // placed as it is instead.
  if (std::fabs(placement.a * placement.d - placement.b * placement.c) < 1e-6f) placement = ZPMatrix{1, 0, 0, 1, 0, 0};
  ZPVisual* group = nullptr;
  ZPRect placed{0, 0, 0, 0};
  const int rc = zpPageInsertSignature(pdf, page, pdfPath, label, &placement, &visible, &group, &placed);
  if (rc != 0) return rc;
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag();
  const ZPRect grown{placed.top + 2, placed.left - 2, placed.bottom - 2, placed.right + 2};
  RedrawEditedArea(page, grown);
  if (UnekSelectObj* tool = GetSelectObj()) tool->SelectVisual(group);
  return 0;
}
