#include "gui/view/objclipboard.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "content/pictures/zpinsertimage.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_clipboard.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/file.h"

const char* const kObjectClipboardFormat = "VADADOROVI";

namespace {

constexpr unsigned kStringPaste = 390;          // "Paste"
constexpr unsigned kStringPasteError = 433;     // "Error during paste"
constexpr unsigned kStringImageFailed = 2366;   // "Unable to insert image into document."
constexpr unsigned kStringCopyFailed = 2382;    // "Unable to copy selection, "
constexpr unsigned kStringPasteFailed = 2383;   // "Unable to paste selection, "
constexpr unsigned kStringCut = 2392;           // "Cut"
constexpr const char* kPngFormat = "image/png";

std::u16string text16(unsigned id) {
  const wxString text = LoadString(id);
  std::u16string out;
  for (wxUniChar c : text) out.push_back(char16_t(c.GetValue()));
  return out;
}

bool emptyRect(const ZPRect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

ZPRect grownBy(ZPRect r, float by) {
  dvkRectNormalise(&r);
  return ZPRect{r.top + by, r.left - by, r.bottom - by, r.right + by};
}

bool writeBytes(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

// A new registered temporary file with the suffix; empty when none could be made.
std::string newTempFile(const char* suffix) {
  char path[1024];
  return platTempFileCreate(suffix, path, sizeof path, nullptr) == 0 ? std::string(path) : std::string();
}

void removeTemp(const std::string& path) {
  if (path.empty()) return;
  dvkUnlink(path.c_str());
  platTempFileForget(path.c_str());
}

}  // namespace

// ---- The toolkit's clipboard ---------------------------------------------------------------------

bool PutObjectClipboardPath(const std::string& path) {
  if (!wxTheClipboard || !wxTheClipboard->Open()) return false;
  auto* both = new wxDataObjectComposite;
  auto* file = new wxCustomDataObject(wxDataFormat(kObjectClipboardFormat));
  file->SetData(path.size() + 1, path.c_str());
  both->Add(file, true);
  both->Add(NewClipboardOwnMarker());
  // One offer for both formats: a second SetData would replace the first.
  const bool ok = wxTheClipboard->SetData(both);
  wxTheClipboard->Close();
  ForgetObjectClipboardAnswer();
  return ok;
}

std::string GetObjectClipboardPath() {
  if (!wxTheClipboard || !wxTheClipboard->Open()) return std::string();
  std::string path;
  const wxDataFormat format(kObjectClipboardFormat);
  if (wxTheClipboard->IsSupported(format)) {
    wxCustomDataObject data(format);
    if (wxTheClipboard->GetData(data) && data.GetSize() > 0) {
      const char* bytes = static_cast<const char*>(data.GetData());
      // Another program's data: the path ends at the first zero or at the block's end.
      path.assign(bytes, strnlen(bytes, data.GetSize()));
    }
  }
  wxTheClipboard->Close();
  return path;
}

bool PasteableAnswer::Get(Clock::time_point now, const std::function<bool()>& ask) {
  // A clock that went backwards (it should not) counts as expired too.
  if (m_known && now >= m_at && now - m_at < kLifetime) return m_answer;
  m_answer = ask();
  m_known = true;
  m_at = now;
  return m_answer;
}

namespace {

// The clipboard is the display's, one for the whole process: so is the answer kept about it.
PasteableAnswer& keptAnswer() {
  static PasteableAnswer answer;
  return answer;
}

bool askPasteable() {
  // Asked from within a wait for the clipboard's owner (see askClipboardText): not again.
  if (!wxTheClipboard || wxTheClipboard->IsOpened()) return false;
  const std::string path = GetObjectClipboardPath();
  if (!path.empty() && dvkFileExists(path.c_str())) return true;
  if (!wxTheClipboard || !wxTheClipboard->Open()) return false;
  const bool picture = wxTheClipboard->IsSupported(wxDataFormat(kPngFormat)) ||
                       wxTheClipboard->IsSupported(wxDataFormat(wxDF_BITMAP));
  wxTheClipboard->Close();
  return picture;
}

}  // namespace

bool ObjectClipboardHasPasteable() { return keptAnswer().Get(PasteableAnswer::Clock::now(), askPasteable); }

void ForgetObjectClipboardAnswer() { keptAnswer().Forget(); }

int ObjectClipboardPictureToPng(std::string* pngPath) {
  if (!pngPath || !wxTheClipboard || !wxTheClipboard->Open()) return 0;
  pngPath->clear();
  int result = 0;
  const wxDataFormat png(kPngFormat);
  if (wxTheClipboard->IsSupported(png)) {
    // PNG bytes are written as they came: the engine reads them like any picture file.
    wxCustomDataObject data(png);
    if (wxTheClipboard->GetData(data) && data.GetSize() > 0) {
      *pngPath = newTempFile(".png");
      result = !pngPath->empty() && writeBytes(*pngPath, data.GetData(), data.GetSize()) ? 1 : -1;
    }
  }
  if (result == 0 && wxTheClipboard->IsSupported(wxDataFormat(wxDF_BITMAP))) {
    wxBitmapDataObject data;
    if (wxTheClipboard->GetData(data) && data.GetBitmap().IsOk()) {
      const wxImage image = data.GetBitmap().ConvertToImage();
      if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
      *pngPath = newTempFile(".png");
      result = !pngPath->empty() && image.IsOk() && image.SaveFile(wxString::FromUTF8(pngPath->c_str()),
                                                                       wxBITMAP_TYPE_PNG)
                   ? 1
                   : -1;
    }
  }
  wxTheClipboard->Close();
  if (result != 1) {
    removeTemp(*pngPath);
    pngPath->clear();
  }
  return result;
}

// ---- The tool --------------------------------------------------------------------------------------

void UnekSelectObj::Copy(int option, int32_t onPage) {
  if (!select) return;
  if (onPage < 0) onPage = GetSelectionPage();
  char path[512] = {0};
  if (zpSelectCopy(select, onPage, path, option) != 0) ShowMessageId(kStringCopyFailed, false, true);
  if (path[0] && dvkFileExists(path)) PutObjectClipboardPath(path);
}

int UnekSelectObj::Cut(int option, int32_t onPage) {
  if (!select || !View()) return 0;
  const int32_t p = onPage < 0 ? GetSelectionPage() : onPage;
  if (p < 0) return 0;
  Copy(option, p);
  ZPRect removed{0, 0, 0, 0};
  const std::u16string label = text16(kStringCut);
  if (zpSelectDeleteIChar(select, p, label.c_str(), &removed) != 0) {
    dvkErrorClear();
    RebuildSelectRect();
    return 0;
  }
  if (emptyRect(removed)) return 0;
  const DVKQuadSpace space = SpaceOf(p);
  dvkQuadSpaceMapRect(&space, &removed);
  dvkRectNormalise(&removed);
  EditDone(p, removed, ZPRect{0, 0, 0, 0}, 2);
  ResetSelection();
  return 1;
}

int UnekSelectObj::CanPaste() { return zpSelectHasCopy(select) || ObjectClipboardHasPasteable() ? 1 : 0; }

void UnekSelectObj::FreeCopy() { zpSelectFreeCopy(select); }

std::string UnekSelectObj::GetClipboardFilePath() { return GetObjectClipboardPath(); }

void UnekSelectObj::Paste(int centre, int32_t onPage) {
  if (!View() || !select) return;
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  int32_t target = onPage < 0 ? View()->GetCurPageNum() : onPage;
  if (target < 0) return;
  // The visible area in view coordinates, narrowed on both sides by the page's left offset.
  wxWindow* canvas = View()->GetCanvas();
  const wxSize size = canvas ? canvas->GetClientSize() : wxSize(0, 0);
  ViewRect visible = layout.ClientRectToView(ViewRect{0, 0, size.x, size.y});
  float left = 0, top = 0;
  layout.GetPageOrigin(target, &left, &top);
  if (left > 0 && int32_t(left) * 2 < visible.Width()) {
    visible.left += int32_t(left);
    visible.right -= int32_t(left);
  }
  if (centre) {
    const int32_t middle = layout.PageAtPoint(
        ViewPoint{(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2});
    if (middle >= 0) target = middle;
  }
  wxBusyCursor busy;
  ZPRect v{0, 0, 0, 0};
  layout.ScreenToPageRectOn(target, visible, &v);
  const DVKQuadSpace space = SpaceOf(target);
  dvkQuadSpaceRotateRect(&space, &v);
  dvkRectNormalise(&v);

  RebuildSelectRect();
  const std::u16string label = text16(kStringPaste);
  const bool grouped =
      zpSelectUndoStatus(zpSelectUndoBeginMarkIChar(select, label.c_str(), View()->GetMouseMode())) == 0;
  zpSelectClear(select);
  ZPRect out{0, 0, 0, 0};
  int mode = centre ? 1 : 2;
  int rc = 0;
  if (IsClipboardOwn() && zpSelectHasCopy(select)) {
    // This instance copied last: its in-memory copy is the freshest (the file is not read).
    rc = zpSelectPaste(select, target, nullptr, &v, &out, 0, &mode, nullptr);
    if (rc) ShowMessageId(kStringPasteFailed, false, true);
  } else {
    rc = PasteIntoPage(target, v, &out, &mode);
    if (rc) ShowMessageId(kStringPasteError, false, true);
  }
  hasSelection = zpSelectCount(select) != 0;
  SetPage(hasSelection ? zpSelectGetPageNum(select) : target);
  // An empty group is dropped by the engine when it is closed.
  if (grouped && zpSelectUndoEndMark(select) != 0) dvkErrorClear();
  if (!rc && !emptyRect(out)) {
    ZPRect shown = out;
    const DVKQuadSpace shownSpace = SpaceOf(GetPage());
    dvkQuadSpaceMapRect(&shownSpace, &shown);
    dvkRectNormalise(&shown);
    View()->SyncLayersPane();
    EditDone(GetPage(), shown, ZPRect{0, 0, 0, 0}, 2);
    // Kept in place (not centred): its place is shown.
    if (mode == 0) View()->GetLayout().EnsureRectVisible(layout.PageToScreenRect(GetPage(), grownBy(shown, 2)));
  }
  Refresh();
  RebuildSelectRect();
}

int UnekSelectObj::PasteIntoPage(int32_t onPage, const ZPRect& place, ZPRect* out, int* mode) {
  const std::string path = GetClipboardFilePath();
  if (path.empty() || !dvkFileExists(path.c_str())) {
    // Not ours: a picture of another program becomes an image object.
    std::string png;
    const int picture = ObjectClipboardPictureToPng(&png);
    if (picture < 0) {
      ShowMessageId(kStringImageFailed, false, true);
      return 0;  // handled: the message said so
    }
    if (picture > 0) {
      ZPPage* record = zpDocGetLoadedPage(m_pdf, onPage);
      ZPRect crop{0, 0, 0, 0};
      if (record) zpPageGetCropBox(record, &crop);
      ZPRect area = place;
      dvkRectNormalise(&area);
      dvkRectNormalise(&crop);
      ZPRect within{0, 0, 0, 0};
      if (!emptyRect(crop) && !dvkRectIntersect(&within, &area, &crop)) area = crop;
      else if (!emptyRect(within)) area = within;
      ZPRect changed{0, 0, 0, 0};
      ZPImageInsert request{};
      request.doc = m_pdf;
      request.pageIndex = uint32_t(onPage);
      request.path = png.c_str();
      request.placementRect = &area;
      request.changedArea = &changed;
      request.inRect = 1;
      request.scaleMode = 2;
      const int rc = zpImageInsert(&request);
      removeTemp(png);
      if (rc) {
        ShowMessageId(kStringImageFailed, false, true);
        return 0;
      }
      if (request.result)
        if (ZPPage* edited = zpDocGetLoadedPage(m_pdf, onPage))
          if (zpSelectAddVisual(select, edited, request.result) != 0) dvkErrorClear();
      if (out) *out = changed;
      if (mode) *mode = 1;
      return 0;
    }
    // Without a file the in-memory copy is pasted (the engine has nothing without one).
    if (zpSelectPaste(select, onPage, nullptr, &place, out, 0, mode, nullptr) != 0) return dvkErrorCodeOr(1);
    return 0;
  }
  // The clipboard file is a whole page: placed at its own size over the crop box, its objects keep
  // their places.
  ZPRect crop{0, 0, 0, 0};
  if (ZPPage* record = zpDocGetLoadedPage(m_pdf, onPage)) zpPageGetCropBox(record, &crop);
  dvkRectNormalise(&crop);
  if (mode) *mode = 0;
  if (zpSelectPaste(select, onPage, path.c_str(), emptyRect(crop) ? &place : &crop, out, 0, nullptr, nullptr) != 0)
    return dvkErrorCodeOr(1);
  return 0;
}

// ---- The view's commands ---------------------------------------------------------------------------

namespace {

// The modes in which the Edit commands reach the object tool.
bool clipboardMode(int mode) { return mode == MOUSE_MODE_OBJECT || mode == MOUSE_MODE_ROTATE; }

}  // namespace

bool COrvaloUnekView::CanCopy() const {
  // A form mode copies the selected widget's field; a note's pop-up window with the keyboard its
  // text.
  if (IsWidgetSelected() || NoteTextClipboardCommandState(ID_EDIT_COPY)) return true;
  UnekSelectObj* tool = FindSelectObj();
  if (!clipboardMode(m_nMouseMode) || !tool || tool->GetPdf() != Pdf() || tool->GetSelectedCount() == 0) return false;
  if (!HasPermission(VIEW_PERM_COPY) && !HasPermission(VIEW_PERM_FILL_FORMS)) return false;
  // A ruler guide is not copied; a numbering mode takes the selection for itself.
  return zpSelectGetGuideFlags(tool->GetSelection()) == 0 && !IsImageTagMode() && !IsTextTagMode();
}

bool COrvaloUnekView::ObjectClipboardCommandState(unsigned id) const {
  // The form modes: the annotation layer's copied field.
  if (m_nMouseMode >= 24 && m_nMouseMode <= MOUSE_MODE_SHAPE_LAST && Pdf()) {
    if (id == ID_EDIT_CUT) return IsWidgetSelected() && HasPermission(VIEW_PERM_MODIFY);
    if (id == ID_EDIT_PASTE) return HasCopiedFormField() && HasPermission(VIEW_PERM_MODIFY);
    return false;
  }
  // The tool itself is made when a command first needs it.
  if (!clipboardMode(m_nMouseMode) || !Pdf()) return false;
  switch (id) {
    case ID_EDIT_CUT: return CanCopy() && HasPermission(VIEW_PERM_MODIFY);
    // As the tool's CanPaste: what another instance or program offers counts.
    case ID_EDIT_PASTE:
      return HasPermission(VIEW_PERM_MODIFY) && (zpSelectHasCopy(zpDocGetSelect(Pdf())) || ObjectClipboardHasPasteable());
    case ID_EDIT_SELECTALL: return true;
    default: return false;
  }
}

bool COrvaloUnekView::ObjectClipboardCommand(int id) {
  if (FieldClipboardCommand(id)) return true;
  if (!clipboardMode(m_nMouseMode)) return false;
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return false;
  switch (id) {
    case ID_EDIT_COPY: tool->Copy(0, -1); return true;
    case ID_EDIT_CUT: tool->Cut(0, -1); return true;
    case ID_EDIT_PASTE: tool->Paste(1, -1); return true;
    case ID_EDIT_SELECTALL: tool->SelectAll(); return true;
    default: return false;
  }
}
