// Files dropped on the page view: pictures are placed on the current page (or become the pages of
// a new document in an empty window), one PDF file opens in the empty window or is offered in the
// drop-file choice, a ".rbz" file is opened by the document, several files go to the multi-file
// choice. The main frame hands its own drops to HandleDroppedFiles too.
#include <wx/dnd.h>

#include <memory>
#include <string>
#include <vector>

#include "content/pictures/zpinsertimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/dropfiledlg.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// The pages of a document made from dropped pictures, in points.
constexpr float kPicturePageWidth = 594, kPicturePageHeight = 828;
const char* const kUnableToInsertImage = "Unable to insert image into document.";

// Records the error and gives its code.
int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// The open-page request says "a dropped file is being opened" (-2) for the length of a drop, and
// "nothing pending" (-1) on every way out.
class DropOpenMark {
 public:
  DropOpenMark() : m_app(GetViewAppState()) {
    if (m_app) m_app->m_nStartPage = -2;
  }
  ~DropOpenMark() {
    if (m_app) m_app->m_nStartPage = -1;
  }
  DropOpenMark(const DropOpenMark&) = delete;
  DropOpenMark& operator=(const DropOpenMark&) = delete;

 private:
  ViewAppState* m_app;
};

void showStatus(const wxString& text) {
  if (ViewHost* frame = ViewHost::Get()) frame->ShowStatusText(text);
}

// "Adding image %d of %d..." with i + 1 and n.
wxString addingImageText(int index, int count) {
  wxString format;
  if (!LoadString(142, format) || format.empty()) format = "Adding image %d of %d...";
  return wxString::Format(format, index + 1, count);
}

std::u16string toU16(const char* utf8) {
  std::u16string text;
  if (ichar* converted = utf8toistrAlloc(utf8)) {
    text.assign(converted);
    free(converted);
  }
  return text;
}

// Ends in ".rbz": the dot compared exactly, the letters case ignored.
bool isRbzName(const std::string& path) {
  if (path.size() < 4 || path[path.size() - 4] != '.') return false;
  return wxString::FromUTF8(path.substr(path.size() - 3)).Lower() == "rbz";
}

// The canvas's drop target. It keeps the view's life token, so a drop that arrives after the view
// went (the canvas may outlive it for a moment) does nothing.
class ViewDropTarget : public wxFileDropTarget {
 public:
  explicit ViewDropTarget(std::weak_ptr<COrvaloUnekView*> view) : m_view(std::move(view)) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    auto alive = m_view.lock();
    if (!alive || !*alive) return false;
    std::vector<std::string> paths;
    for (const wxString& name : names) paths.push_back(name.utf8_string());
    return (*alive)->OnDropFiles(paths);
  }

 private:
  std::weak_ptr<COrvaloUnekView*> m_view;
};

}  // namespace

bool IsPictureFileName(const char* path) {
  if (!path) return false;
  const std::string lower = wxString::FromUTF8(path).Lower().utf8_string();
  for (const char* ext : {".jpg", ".jpeg", ".png", ".tif", ".bmp"})
    if (lower.find(ext) != std::string::npos) return true;
  return false;
}

bool AreMostlyPictures(int count, const char* const* paths) {
  if (count <= 0 || !paths) return false;
  int pictures = 0;
  for (int i = 0; i < count; i++) pictures += IsPictureFileName(paths[i]) ? 1 : 0;
  return 2 * pictures >= count;
}

void COrvaloUnekView::RegisterDropTarget() {
  wxWindow* canvas = GetCanvas();
  if (!canvas || canvas->GetDropTarget()) return;
  canvas->SetDropTarget(new ViewDropTarget(m_pAlive));
}

bool COrvaloUnekView::OnDropFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  CViewPresetBracket bracket(this);
  DropOpenMark mark;
  std::vector<const char*> pointers;
  pointers.reserve(paths.size());
  for (const std::string& path : paths) pointers.push_back(path.c_str());
  const int status = HandleDroppedFiles(int(pointers.size()), pointers.data());
  return status == 0;
}

int COrvaloUnekView::HandleDroppedFiles(int count, const char* const* paths) {
  if (count <= 0 || !paths) return fail(DVK_ERR_INVALID_ARG, "no dropped files");
  CViewPresetBracket bracket(this);
  COrvaloUnekDoc* doc = GetDocument();
  if (doc && AreMostlyPictures(count, paths)) {
    if (!Pdf()) {
      int status = NewDocumentFromPictures(count, paths);
      if (ViewHost* frame = ViewHost::Get()) {
        frame->PostCommand(ID_ZOOM_PAGEACTUAL);
        frame->PostCommand(ID_ZOOM_FITPAGE);
      }
      return status;
    }
    // Every picture is tried on a loaded document; the first failure is the answer.
    SelectObjectMode();
    int first = 0;
    for (int i = 0; i < count; i++) {
      showStatus(addingImageText(i, count));
      const std::u16string path = toU16(paths[i]);
      ZPVisual* placed = nullptr;
      // Each picture is placed as the object tool's selection; moving the next one beside it is the
      // object tool's work.
      // Placing shows its own failures.
      if (const int rc = InsertImage(path.c_str(), nullptr, false, GetCurPageNum(), &placed); rc != 0 && !first)
        first = rc;
    }
    return first;
  }
  if (count < 2) {
    const std::string path = paths[0] ? paths[0] : "";
    if (path.empty()) return fail(DVK_ERR_INVALID_ARG, "empty dropped file name");
    if (isRbzName(path)) {
      if (!doc || !doc->OnOpenDocument(wxString::FromUTF8(path))) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
      RedrawAll();
      return 0;
    }
    if (!doc) return fail(DVK_ERR_INVALID_ARG, "no document for the dropped file");
    if (Pdf()) {
      // Open (here or in a new window), insert, place or compare: the user chooses, and the
      // dialog does what was chosen. A cancelled choice does nothing and is no failure.
      DropFileDialog dialog(GetCanvas());
      dialog.SetUp(this, this, path, m_nDropFileChoice);
      if (RunModalOverView(dialog) != IDOK) return 0;
      return dialog.GetResult();
    }
    if (!doc->OnOpenDocument(wxString::FromUTF8(path))) {
      const int status = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
      OnInitialUpdate();
      return status;
    }
    return 0;
  }
  DropFileMultiDialog dialog;
  dialog.SetFiles(this, this, count, paths);
  if (RunModalOverView(dialog) != IDOK) return 0;
  return dialog.GetResult();
}

int COrvaloUnekView::NewDocumentFromPictures(int count, const char* const* paths) {
  COrvaloUnekDoc* doc = GetDocument();
  if (!doc || count <= 0 || !paths) return fail(DVK_ERR_INVALID_ARG, "no pictures");
  // The blank template gives the first page; it takes the size of the picture pages, and the
  // others are inserted after it.
  if (!doc->CreateBlankDocument(0, 0, 1)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPDoc* pdf = Pdf();
  if (!pdf) return fail(DVK_ERR_NO_SUCH_OBJECT, "no document for the pictures");
  ForgetPagePictures();
  int status = 0;
  ZPRect box{};
  box.top = kPicturePageHeight;
  box.right = kPicturePageWidth;
  if (ZPPage* first = zpDocGetPage(pdf, 0)) {
    status = zpPageSetMediaBox(first, &box);
    if (!status) status = zpPageSetCropBox(first, &box);
    zpPageRelease(first);
  } else {
    status = dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  }
  for (int i = 1; i < count && !status; i++)
    status = zpDocInsertBlankPage(pdf, i - 1, 0, 0, kPicturePageWidth, kPicturePageHeight);
  RebuildAfterPageMapChange(doc, pdf, true);
  // Picture i fits page i; the first failure ends the placing.
  int placed = 0;
  for (int i = 0; i < count && !status; i++) {
    showStatus(addingImageText(i, count));
    ZPImageInsert request{};
    request.doc = pdf;
    request.pageIndex = uint32_t(i);
    request.path = paths[i];
    request.placementRect = &box;
    request.inRect = 1;
    request.scaleMode = 2;
    request.noUndo = 1;
    status = paths[i] ? zpImageInsert(&request) : fail(DVK_ERR_INVALID_ARG, "no picture file name");
    if (!status) placed++;
  }
  ForgetPagePictures();
  if (status) {
    ShowMessageUtf8(kUnableToInsertImage, false, true);
    // Without a single picture there is no document: the window is as it was before the drop.
    if (!placed) {
      const int code = dvkErrorGetCode();
      const std::string message = dvkErrorGetMessage();
      doc->CloseContents(false);
      OnInitialUpdate();
      if (code) DVKERR(code, "%s", message.c_str());
      return code ? code : status;
    }
  }
  doc->SetModifiedFlag(true);
  SetCurPage(0);
  RedrawAll();
  return status;
}
