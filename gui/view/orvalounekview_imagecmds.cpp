// The picture commands of the object selection: properties, extraction to picture files and the
// image's tag, each over the images the object tool holds.
#include "gui/view/orvalounekview_imagecmds.h"

#include <cstdlib>
#include <cstring>

#include <wx/filename.h>
#include <wx/utils.h>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "export/dvkimageattribs.h"
#include "export/dvkimageextract.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/imageattributesdlg.h"
#include "gui/dialogs/unekpicprops.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

constexpr unsigned kTitleOneImage = 249;     // "Enter filename for extracted image"
constexpr unsigned kTitleImages = 250;       // "Enter filename prefix for extracted images"
constexpr unsigned kPictureFilter = 321;     // PNG, JPEG, TIFF and BMP
constexpr unsigned kUnableToExtract = 2564;  // "Unable To Extract Image from Document\n"
// Section and key hold the filter index as text, from 1; ExtractImages reads them before its
// dialog and writes them after the images.
constexpr const char* kSection = "Image Dialog";
constexpr const char* kFormatKey = "Image Format";

// The tool's selection when it is of the view's document.
UnekSelectObj* selectionTool(const COrvaloUnekView& view) {
  // A tool that still holds objects of another document counts as no selection, so callers need no
  // document check of their own.
  UnekSelectObj* tool = view.FindSelectObj();
  return tool && GetViewPdfDoc(&view) && tool->GetPdf() == GetViewPdfDoc(&view) && tool->GetSelectedCount() > 0 ? tool : nullptr;
}

// The selected visuals with groups expanded, images only (patternImages: also the image a pattern
// path fills with); an empty list without a selection.
struct SelectedImages {
  // The array belongs to this holder and is released with free; the visuals it points to are not
  // released here.
  ZPVisual** visuals = nullptr;
  int32_t count = 0;
  SelectedImages(const COrvaloUnekView& view, int patternImages) {
    if (UnekSelectObj* tool = selectionTool(view))
      visuals = zpSelectGetExpandedVisArray(tool->GetSelection(), patternImages, &count);
    // Keeps count at 0 whenever there is no array, so callers test count alone before they read
    // visuals[0].
    if (!visuals) count = 0;
  }
  ~SelectedImages() { free(visuals); }
  SelectedImages(const SelectedImages&) = delete;
  SelectedImages& operator=(const SelectedImages&) = delete;
};

// The page record of the selection, else of the current page (released by the holder).
struct HeldPage {
  ZPPage* page = nullptr;
  int32_t index = -1;
  // The index stays set even when no page record could be had, so callers test page, not index.
  explicit HeldPage(const COrvaloUnekView& view) {
    const UnekSelectObj* tool = selectionTool(view);
    index = tool ? tool->GetSelectionPage() : view.GetCurPageNum();
    page = GetViewPdfDoc(&view) && index >= 0 ? zpDocGetPage(GetViewPdfDoc(&view), index) : nullptr;
  }
  ~HeldPage() {
    if (page) zpPageRelease(page);
  }
  // A copy would release the same page record twice.
  HeldPage(const HeldPage&) = delete;
  HeldPage& operator=(const HeldPage&) = delete;
};

// A string table's file filter ("DESC|PATTERNS|...||", patterns separated by "; ") as the
// toolkit's chooser takes it.
wxString chooserFilter(wxString filter) {
  while (filter.EndsWith("|")) filter.RemoveLast();
  // Applies to the description as well: "JPEG (*.JPG; *.JPEG)|*.jpg; *.jpeg||" ends as "JPEG
  // (*.JPG;*.JPEG)|*.jpg;*.jpeg".
  filter.Replace("; ", ";");
  return filter;
}

// "/a/report.pdf" gives "report"; a view without a document gives an empty name.
wxString documentBaseName(const COrvaloUnekView& view) {
  const COrvaloUnekDoc* doc = view.GetDocument();
  const std::string path = doc ? doc->GetPathName() : std::string();
  return wxFileName(wxString::FromUTF8(path)).GetName();
}

}  // namespace

bool ImageCommandState(const COrvaloUnekView& view, unsigned id) {
  if (id != ID_EXTRACTIMAGES && id != ID_IMAGE_ATTRIBUTES_CMD) return false;
  if (view.GetMouseMode() != MOUSE_MODE_OBJECT) return false;
  // Either permission is enough; the command is off only when both are missing.
  if (!view.HasPermission(VIEW_PERM_COPY) && !view.HasPermission(VIEW_PERM_FILL_FORMS)) return false;
  UnekSelectObj* tool = selectionTool(view);
  // The 1 or 0 matches what ExtractSelectedImages and OpenImageAttributes pass to SelectedImages,
  // so a selection whose only image is a pattern fill enables extraction but not attributes.
  return tool && zpSelectHasImage(tool->GetSelection(), id == ID_EXTRACTIMAGES ? 1 : 0) != 0;
}

int ExtractFilterFromProfile(const wxString& kept) {
  // Compares the exact text, so "3" gives TIFF while "03" or "5" falls through to PNG.
  for (int filter = EXTRACT_FILTER_PNG; filter <= EXTRACT_FILTER_BMP; filter++)
    if (kept == wxString::Format("%d", filter)) return filter;
  return EXTRACT_FILTER_PNG;
}

wxString ExtractImagesProposal(const wxString& base, const wxString& imageName, int32_t count, int32_t page) {
  if (count == 1) return "image from " + base + "-" + imageName;
  // The page comes in from 0: base "report" and page 4 give "image from report-5". The image name
  // plays no part here.
  return wxString::Format("image from %s-%d", base, int(page + 1));
}

// With "pic", index 2 of 5 and the JPEG filter, the name becomes "pic 2" and then "pic 2.jpg";
// numbering starts at 0. An unknown filter keeps the PNG suffix and code set at the top.
wxString ExtractImagePath(const wxString& chosen, int32_t index, int32_t count, int filter, int* format) {
  const char* suffix = ".png";
  int code = DVK_EXTRACT_PNG;
  switch (filter) {
    case EXTRACT_FILTER_JPEG: suffix = ".jpg", code = DVK_EXTRACT_JPEG; break;
    case EXTRACT_FILTER_TIFF: suffix = ".tif", code = DVK_EXTRACT_TIFF; break;
    case EXTRACT_FILTER_BMP: suffix = ".bmp", code = EXTRACT_FORMAT_BMP; break;
    default: break;
  }
  if (format) *format = code;
  const wxString name = count == 1 ? chosen : wxString::Format("%s %d", chosen, int(index));
  const std::string bytes = name.utf8_string();
  char* text = static_cast<char*>(dvkMalloc(bytes.size() + 1, "ExtractImagePath"));
  if (!text) {
    dvkErrorClear();
    return name;
  }
  std::memcpy(text, bytes.c_str(), bytes.size() + 1);
  // The result replaces text, and it is this returned pointer that is freed below.
  text = addSuffixToImageName(text, suffix);
  const wxString out = wxString::FromUTF8(text);
  free(text);
  return out;
}

void ShowImageProps(COrvaloUnekView& view) {
  CViewPresetBracket preset(&view);
  if (view.GetMouseMode() != MOUSE_MODE_OBJECT) return;
  SelectedImages images(view, 1);
  HeldPage held(view);
  if (!images.count || !held.page) return;
  // Declared after both holders, so the dialog is destroyed first and its page and image array
  // outlast it.
  UnekPicProps dialog(held.page, images.visuals[0], view.GetCanvas());
  RunModalOverView(dialog);
}

void ExtractSelectedImages(COrvaloUnekView& view) {
  SelectedImages images(view, 1);
  if (images.count) ExtractImages(view, images.visuals, images.count);
}

// The images must lie on the page HeldPage picks: the selection's, or the current one without a
// selection. Returns 0 as well when the dialog is cancelled or no page can be had.
int ExtractImages(COrvaloUnekView& view, ZPVisual** images, int32_t count) {
  CViewPresetBracket preset(&view);
  HeldPage held(view);
  if (!images || count <= 0 || !held.page) return 0;
  const int32_t pageIndex = held.index;
  wxString imageName;
  if (count == 1) {
    const char* own = zpImageGetName(images[0], 0);
    char label[64] = "";
    // Only an image without a name of its own gets a made label; label starts empty, so the
    // proposal always has a valid string to use.
    if (!own) zpImageMakeLabel(held.page, images[0], label, sizeof label);
    imageName = wxString::FromUTF8(own ? own : label);
  }
  const COrvaloUnekDoc* doc = view.GetDocument();
  const wxString folder = doc ? wxFileName(wxString::FromUTF8(doc->GetPathName())).GetPath() : wxString();
  wxString filters = chooserFilter(LoadString(kPictureFilter));
  // The order must follow the EXTRACT_FILTER_ values, since the chosen position alone decides
  // suffix and format.
  if (filters.empty()) filters = "PNG (*.PNG)|*.png|JPEG (*.JPG; *.JPEG)|*.jpg;*.jpeg|TIFF (*.TIF)|*.tif|BMP (*.BMP)|*.bmp";
  CMvFileDialog chooser(false, wxString(), ExtractImagesProposal(documentBaseName(view), imageName, count, pageIndex),
                        wxFD_OVERWRITE_PROMPT, filters, view.GetCanvas(),
                        LoadString(count == 1 ? kTitleOneImage : kTitleImages), folder);
  // The chooser counts from 0 and the kept value from 1: "3" selects entry 2, TIFF. The + 1 after
  // the dialog reverses this.
  chooser.SetFilterIndex(ExtractFilterFromProfile(GetProfileString(kSection, kFormatKey)) - 1);
  SkipActiveViewPaints(1);
  // Cancelling leaves before the profile is written, so the kept picture type stays as it was.
  if (chooser.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return 0;
  }
  const wxString chosen = GetChosenPath(chooser);
  const int filter = chooser.GetFilterIndex() + 1;
  int written = 0;
  {
    wxBusyCursor wait;
    for (int32_t i = 0; i < count; i++) {
      int format = DVK_EXTRACT_PNG;
      const std::string path = ExtractImagePath(chosen, i, count, filter, &format).utf8_string();
      const int rc = dvkImageExtractVisual(held.page, images[i], path.c_str(), format);
      if (rc != 0) {
        // One failed image does not end the run: each failure shows its own message, the error is
        // cleared for the next image, and the failed index is left as a gap in the numbering.
        ShowMessageId(kUnableToExtract, false, true);
        dvkErrorClear();
        continue;
      }
      written++;
    }
  }
  // Kept even when no image could be written, since it records the user's choice, not the result.
  WriteProfileString(kSection, kFormatKey, wxString::Format("%d", filter));
  return written;
}

void OpenImageAttributes(COrvaloUnekView& view) {
  SelectedImages images(view, 0);
  if (images.count) view.ShowImageAttributes(images.visuals[0]);
}

void COrvaloUnekView::ShowImageAttributes(ZPVisual* image) {
  CViewPresetBracket preset(this);
  // Checks the visual itself, because this method can be called with one that did not pass through
  // the image-only filter of SelectedImages.
  if (!image || !zpVisualIsImage(image) || !Pdf()) return;
  ImageAttributesDialog dialog(GetCanvas());
  dialog.SetUp(this, Pdf(), image);
  RunModalOverView(dialog);
}
