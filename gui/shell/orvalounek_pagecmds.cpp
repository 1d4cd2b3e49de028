// The application's object and selection commands, each run on the active document's page view:
// inserting a picture or putting one in place of the selected image, deleting and deselecting the
// selection, the direction marks typed at the caret, and the copy with text as outlines.
#include <cstdlib>

#include <wx/filename.h>

#include "content/zpvisual.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/ichar.h"

namespace {

constexpr const char* kImageSection = "Image Dialog";
constexpr const char* kImageFormat = "Image Format";
constexpr const char* kImageFilter =
    "All Images (*.JPG;*.TIF;*.BMP;*.PNG)|*.jpg;*.jpeg;*.tif;*.tiff;*.bmp;*.png;*.JPG;*.JPEG;*.TIF;*.TIFF;*.BMP;*.PNG|"
    "JPEG (*.JPG;*.JPEG)|*.jpg;*.jpeg;*.JPG;*.JPEG|TIFF (*.TIF)|*.tif;*.tiff;*.TIF;*.TIFF|BMP (*.BMP)|*.bmp;*.BMP|"
    "PNG  (*.PNG)|*.png;*.PNG";

COrvaloUnekView* activeView() { return GetDocView(GetActiveDoc()); }

// The view of a loaded active document; null without one.
COrvaloUnekView* loadedView() {
  CMainFrame* frame = GetMainFrame();
  return frame && frame->IsActiveDocLoaded() ? activeView() : nullptr;
}

}  // namespace

int InitialImageFilter(const wxString& kept) {
  long value = 0;
  if (!kept.ToLong(&value) || value < 1 || value > 5) return 0;
  return int(value) - 1;
}

void COrvaloUnekApp::InsertImageFromFile(ZPVisual* replace) {
  COrvaloUnekView* view = activeView();
  if (!view || !wxTheApp || !wxTheApp->IsMainLoopRunning()) return;
  const wxString title = LoadStringOr(253, "Select file to insert into document");
  ViewAppState* state = GetViewAppState();
  SkipActiveViewPaints(1);
  CMvFileDialog dialog(true, wxString(), wxString(), wxFD_FILE_MUST_EXIST, kImageFilter,
                       GetMainFrame(), title, state ? state->m_strOpenFolder : wxString());
  dialog.SetFilterIndex(InitialImageFilter(GetProfileString(kImageSection, kImageFormat)));
  wxString path;
  for (;;) {
    if (dialog.DoModal() != IDOK) {
      SkipActiveViewPaints(1);
      return;
    }
    path = GetChosenPath(dialog);
    if (wxFileExists(path)) break;
    const wxString notFound = wxString::Format(
        LoadStringOr(2422, "%s\nFile not found\nPlease verify the correct file name was given"), path);
    AfxMessageBox(notFound, MB_OK | MB_ICONWARNING);
  }
  if (state) state->m_strOpenFolder = wxFileName(path).GetPath();
  view->SelectMouseMode(MOUSE_MODE_OBJECT, true);
  ichar* path16 = istrFromWxStringAlloc(path);
  // The view reports a picture it could not insert ("Unable to insert image into document.").
  if (path16) view->InsertImage(path16, replace, false, view->GetCurPageNum(), nullptr);
  free(path16);
  WriteProfileString(kImageSection, kImageFormat, wxString::Format("%d", dialog.GetFilterIndex() + 1));
}

void COrvaloUnekApp::OnInsertObject() { InsertImageFromFile(nullptr); }

void COrvaloUnekApp::OnReplaceImage() {
  COrvaloUnekView* view = activeView();
  ZPVisual* image = view ? view->GetSelectedVisual() : nullptr;
  // Only an image of the object tool's selection is replaced; without one nothing happens.
  if (!image || !zpVisualIsImage(image)) return;
  InsertImageFromFile(image);
}

void COrvaloUnekApp::OnDeleteSelection() {
  if (COrvaloUnekView* view = loadedView()) view->SelectionCommand(ID_DELETE_SELECTION);
}

void COrvaloUnekApp::OnEditSelectNone() {
  if (COrvaloUnekView* view = loadedView()) view->SelectionCommand(ID_EDIT_SELECTNONE);
}

void COrvaloUnekApp::OnInsertLtrMarker() {
  if (COrvaloUnekView* view = loadedView()) view->SelectionCommand(ID_INSERT_LTR_MARKER);
}

void COrvaloUnekApp::OnInsertRtlMarker() {
  if (COrvaloUnekView* view = loadedView()) view->SelectionCommand(ID_INSERT_RTL_MARKER);
}

void COrvaloUnekApp::OnCreateTextOutlines() {
  COrvaloUnekView* view = activeView();
  if (!view) return;
  const wxString question = LoadStringOr(
      106,
      "All text in the document will be converted to vector outlines and saved as a new PDF file.\n"
      "The open document is not changed.\n\nConvert text to outlines?");
  if (AfxMessageBox(question, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  view->CreateTextOutlines();
}
