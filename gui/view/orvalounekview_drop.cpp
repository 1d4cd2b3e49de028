// Files dropped on the page view: pictures are placed on the current page (or become the pages of
// a new document in an empty window), one PDF file opens in the empty window or is offered in the
// drop-file choice, a ".rbz" file is opened by the document, several files go to the multi-file
// choice. The main frame hands its own drops to HandleDroppedFiles too.
#include <wx/dnd.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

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
      if (InsertImage(path.c_str(), nullptr, false, GetCurPageNum(), &placed) != 0 && !first)
        first = dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
    }
    // Placing shows its own failures; a placing that is not built says so once for the drop.
    if (first == DVK_ERR_NOT_IN_VERSION) ShowLastError();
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
      // Open, insert, replace or compare: the drop-file choice comes with the page dialogs.
      int status = dvkErrorNotInVersion("DropFileDialog");
      ShowLastError();
      return status;
    }
    if (!doc->OnOpenDocument(wxString::FromUTF8(path))) {
      const int status = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
      OnInitialUpdate();
      return status;
    }
    return 0;
  }
  int status = dvkErrorNotInVersion("DropFileMultiDialog");
  ShowLastError();
  return status;
}

int COrvaloUnekView::NewDocumentFromPictures(int count, const char* const* paths) {
  COrvaloUnekDoc* doc = GetDocument();
  if (!doc || count <= 0 || !paths) return fail(DVK_ERR_INVALID_ARG, "no pictures");
  if (!doc->CreateBlankDocument(594, 828, count)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  int status = 0;
  if (Pdf()) {
    for (int i = 0; i < count; i++) {
      showStatus(addingImageText(i, count));
      const std::u16string path = toU16(paths[i]);
      ZPVisual* placed = nullptr;
      if (InsertImage(path.c_str(), nullptr, false, i, &placed) != 0) {
        status = dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
        if (status == DVK_ERR_NOT_IN_VERSION) ShowLastError();
        break;
      }
    }
  }
  SetCurPage(0);
  RedrawAll();
  return status;
}
