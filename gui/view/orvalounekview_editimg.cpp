// The view's images handed to an outside picture editor and taken back when their files change.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkpage.h"
#include "content/pictures/zpimage_edit.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "export/dvkresample.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "platform/gui/dialog.h"
#include "platform/process.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/file.h"

namespace {

constexpr unsigned kUnableToEditImages = 681;
constexpr unsigned kReloadEditedImage = 682;

// Starts program with the picture file as its one argument. 0, or the error recorded.
int StartEditor(const std::string& program, const char* path) {
  // A path starting with '-' would be read as an option.
  const std::string argument = path[0] == '-' ? std::string("./") + path : std::string(path);
  const char* argv[] = {program.c_str(), argument.c_str(), nullptr};
  int error = 0;
  if (platformStartProcess(argv, &error) >= 0) return 0;
  DVKERR(DVK_ERR_OPEN_FAILED, "Unable to start %s: %s", program.c_str(), strerror(error));
  return DVK_ERR_OPEN_FAILED;
}

}  // namespace

bool COrvaloUnekView::CanEditSelectedImages() const {
  if (!GetCurPage() || !HasPermission(VIEW_PERM_MODIFY) || m_nMouseMode != MOUSE_MODE_OBJECT) return false;
  const UnekSelectObj* tool = FindSelectObj();
  return tool && tool->GetPdf() == Pdf() && tool->GetSelectedCount() > 0 &&
         zpSelectHasImage(tool->GetSelection(), 0) != 0;
}

void COrvaloUnekView::EditImagesExternally(int chooseProgram) {
  CViewPresetBracket preset(this);
  if (!CanEditSelectedImages()) return;
  UnekSelectObj* tool = FindSelectObj();
  COrvaloUnekDoc* doc = GetDocument();
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  DVKPage* page = editor ? dvkDocGetPage(editor, GetCurPageNum()) : nullptr;
  int32_t selected = 0, count = 0;
  ZPVisual** visuals = page ? zpSelectGetExpandedVisArray(tool->GetSelection(), 0, &selected) : nullptr;
  DVKBuffer* records = visuals ? zpImagesExportForEdit(page, visuals, selected, &count) : nullptr;
  free(visuals);
  auto done = [&] {
    dvkBufferFree(records);
    if (page) dvkPageRelease(page);
  };
  if (!records || count <= 0) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_INVALID_IMAGE, "%s", "No image could be written for editing");
    ShowMessageId(kUnableToEditImages, false, true);
    return done();
  }
  // The desktop's program for the file's type, or one the user picks.
  std::string program = "xdg-open";
  if (chooseProgram) {
    CMvFileDialog chooser(true, wxString(), wxString(), wxFD_FILE_MUST_EXIST, "*", GetCanvas(),
                          "Choose the program to edit the image with", "/usr/bin");
    if (chooser.DoModal() != IDOK) return done();
    program = GetChosenPath(chooser).utf8_string();
  }
  const auto* entries = reinterpret_cast<const ZPImageEditEntry*>(dvkBufferGetData(records));
  for (int32_t i = 0; i < count; i++) {
    if (StartEditor(program, entries[i].path) != 0) {
      ShowMessageId(kUnableToEditImages, false, true);
      break;
    }
  }
  done();
}

void COrvaloUnekView::ReloadEditedImages() {
  CViewPresetBracket preset(this);
  // The question is modal: idle passes under it must not ask again.
  if (m_bReloadingImages) return;
  // An operation under way holds the document; the idle pass after it looks.
  if (DocWorkUnderWay()) return;
  ZPPage* page = GetCurPage();
  COrvaloUnekDoc* doc = GetDocument();
  if (!Pdf() || !page || !doc) return;
  m_bReloadingImages = true;
  // The question lets other work run: the page is held, and the list read again after it.
  zpPageAddRef(page);
  int32_t count = 0;
  zpPageGetEditedImages(page, &count);
  for (int32_t i = 0; i < count; i++) {
    ZPImageEditEntry* record = zpPageGetEditedImages(page, &count) + i;
    int64_t time = 0;
    // A file that is gone or cannot be read is left alone.
    if (dvkFileModTime(record->path, &time) != 0 || time <= record->modTime) {
      dvkErrorClear();
      continue;
    }
    record->modTime = time;
    if (!ShowMessageId(kReloadEditedImage, true)) break;
    ZPImageEditEntry* entries = zpPageGetEditedImages(page, &count);
    if (i >= count) break;
    record = entries + i;
    int inPlace = 0;
    ZPRect changed{};
    if (zpImageTakeBackEdited(page, record, &inPlace, &changed) != 0) {
      ShowMessageId(2366, false, true);  // "Unable to insert image into document."
      continue;
    }
    // The page is drawn again whole (the image may have changed its size); that lets go of the
    // view's current page record, which is taken again at once.
    const bool current = GetCurPage() == page;
    RedrawEditedPages();
    SetCurPage(GetCurPageNum());
    if (current && GetCurPage() == page) {
      if (UnekSelectObj* tool = GetSelectObj()) tool->SelectVisual(record->visual);
      SelectObjectMode();
    }
    record->takenBack = 1;
    doc->SetModifiedFlag(true);
  }
  zpPageRelease(page);
  m_bReloadingImages = false;
}
