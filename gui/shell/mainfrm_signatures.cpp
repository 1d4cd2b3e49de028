// The hand-written signature images of the frame: the list read from the signatures folder, the
// current image, Edit > Signature (define, delete, insert), and the placement an inserted image
// keeps after it was turned or scaled on the page.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <wx/menu.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect_transform.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/features/ui/deletesignaturesdlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/popupmenus.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/appfolders.h"
#include "platform/gui/dialog.h"
#include "runtime/diag.h"
#include "runtime/file.h"

namespace {

std::string signaturesFolder() {
  char folder[APP_PATH_SIZE] = "";
  GetAppFolder(APP_FOLDER_SIGNATURES, folder);
  return folder;
}

}  // namespace

const std::vector<SignatureImage>& CMainFrame::GetSignatureImages() {
  if (!m_bSignaturesLoaded) {
    m_signatures = LoadSignatureImages(signaturesFolder());
    m_bSignaturesLoaded = true;
  }
  return m_signatures;
}

void CMainFrame::RefreshSignatureList() {
  m_signatures = LoadSignatureImages(signaturesFolder());
  m_bSignaturesLoaded = true;
  // The current index named an image of the old list.
  if (m_nSelectedSignature >= int(m_signatures.size())) m_nSelectedSignature = -1;
  FillSignatureMenu();
}

bool CMainFrame::SelectSignature() {
  m_currentSignature = SignatureImage{};
  if (m_nSelectedSignature < 0) return true;
  const std::vector<SignatureImage>& images = GetSignatureImages();
  if (m_nSelectedSignature >= int(images.size())) return false;
  const SignatureImage& image = images[size_t(m_nSelectedSignature)];
  const std::string path = SignatureImagePdfPath(signaturesFolder(), image.name);
  if (!dvkFileExists(path.c_str())) return false;
  m_currentSignature = image;
  m_currentSignature.name = path;
  return true;
}

void CMainFrame::ReadSignatureImages() {
  m_signatures = LoadSignatureImages(signaturesFolder());
  m_bSignaturesLoaded = true;
  if (m_nSelectedSignature >= int(m_signatures.size())) m_nSelectedSignature = -1;
}

void CMainFrame::AppendSignatureMenu(wxMenu* edit) {
  if (!edit) return;
  m_pSignatureMenu = new wxMenu;
  edit->AppendSeparator();
  edit->AppendSubMenu(m_pSignatureMenu, "Si&gnature");
  FillSignatureMenu();
  // The images as the folder holds them whenever the Edit menu opens.
  Bind(wxEVT_MENU_OPEN, [this, edit](wxMenuEvent& event) {
    event.Skip();
    if (event.GetMenu() == edit) PreparePopupMenu(*this, edit, false);
  });
}

void CMainFrame::FillSignatureMenu() {
  if (!m_pSignatureMenu) return;
  while (m_pSignatureMenu->GetMenuItemCount() > 0)
    m_pSignatureMenu->Destroy(m_pSignatureMenu->FindItemByPosition(0));
  m_pSignatureMenu->Append(CommandToWxId(ID_CREATESIGNATURE), "&Define...");
  m_pSignatureMenu->Append(CommandToWxId(ID_SIGNATURE_DELETE), "D&elete...");
  m_pSignatureMenu->AppendSeparator();
  m_pSignatureMenu->Append(CommandToWxId(IDSIGNATURE_MIN), "No Signatures Defined");
  std::vector<std::string> names;
  for (const SignatureImage& image : GetSignatureImages()) names.push_back(image.name);
  FillSignaturePopup(m_pSignatureMenu, names);
}

void CMainFrame::OnCreateSignature() {
  COrvaloUnekView* view = GetFrameView(this);
  if (!view) return;
  view->StartCreateSignature();
  SelectSignature();
}

void CMainFrame::OnDeleteSignature() {
  CDeleteSignaturesDialog dialog(this);
  dialog.DoModal();
  // The current index may name an image that is gone.
  if (m_nSelectedSignature >= int(GetSignatureImages().size())) m_nSelectedSignature = -1;
  SelectSignature();
}

void CMainFrame::OnInsertSignature(unsigned id) {
  COrvaloUnekView* view = GetFrameView(this);
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf || id < IDSIGNATURE_MIN) return;
  SetSignatureIndex(int(id - IDSIGNATURE_MIN));
  if (!SelectSignature() || m_currentSignature.name.empty()) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", "The signature's file is missing from the signatures folder");
    ShowLastError();
    dvkErrorClear();
    return;
  }
  view->SelectObjectMode();
  // The page takes a copy, which goes when the document closes: the image may be replaced or
  // deleted meanwhile.
  char temp[512] = "";
  if (dvkTmpName(temp, sizeof temp) != 0 || dvkCopyFile(m_currentSignature.name.c_str(), temp, nullptr) != 0 ||
      zpDocAddTempFile(pdf, temp) != 0) {
    if (temp[0]) dvkUnlink(temp);
    ShowLastError();
    dvkErrorClear();
    return;
  }
  if (view->InsertSignature(temp, m_currentSignature.label.c_str(), m_currentSignature.matrix) != 0) {
    ShowLastError();
    dvkErrorClear();
  }
}

void CMainFrame::SaveSignaturePlacement(ZPSelect* select) {
  COrvaloUnekView* view = GetFrameView(this);
  ZPPage* page = view ? view->GetCurPage() : nullptr;
  if (!page || !select || m_currentSignature.name.empty()) return;
  ZPMatrix taken{};
  if (!zpSelectTakeSignatureMatrix(page, select, &taken, m_currentSignature.label.c_str())) return;
  // Where it stands on the page is not kept: the next one goes where the window then looks.
  taken.e = taken.f = 0;
  if (zpMatrixIsIdentity(&taken)) return;
  const float transform[6] = {taken.a, taken.b, taken.c, taken.d, 0, 0};
  float product[6];
  ComposeSignaturePlacement(m_currentSignature.matrix, transform, product);
  std::vector<SignatureImage>& images = m_signatures;
  const std::string& label = m_currentSignature.label;
  if (std::none_of(images.begin(), images.end(), [&](const SignatureImage& i) { return i.label == label; }) ||
      m_nSelectedSignature < 0 || m_nSelectedSignature >= int(images.size()))
    return;
  std::copy(product, product + 6, m_currentSignature.matrix);
  std::copy(product, product + 6, images[size_t(m_nSelectedSignature)].matrix);
  // The current image's own text file, even when another image has the same label. When it
  // cannot be written the placement lives until the program ends.
  const std::string pdfPath = m_currentSignature.name;
  const std::string textPath = pdfPath.substr(0, pdfPath.size() - 4) + ".txt";
  WriteSignatureImageFile(textPath, SignaturePlacementText(m_currentSignature.label, product));
}
