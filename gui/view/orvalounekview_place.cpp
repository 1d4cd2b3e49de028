// Placing pages of other PDF files, inserting pages and images from files, and watermarks, from the
// view.
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "content/pictures/zpplace.h"
#include "document/zpresourcepages.h"
#include "content/zpwatermark.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/insertpagedialogs.h"
#include "gui/dialogs/watermarkdlg.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageplacerequest.h"
#include "gui/view/pageunits.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "platform/gui/refresh.h"

namespace {

enum : unsigned {
  IDS_UNABLE_TO_PLACE = 424,
  IDS_UNABLE_TO_ADD_RESOURCE = 425,
  IDS_UNABLE_TO_INSERT_PAGES = 2445,
  IDS_ADD_RESOURCE_FAILED = 2473,
  IDS_PROCESSING = 2561,
  IDS_REMOVE_WATERMARKS = 40351,
};

struct FreeText {
  void operator()(char* text) const { free(text); }
};
using Utf8Path = std::unique_ptr<char, FreeText>;

// The core's file name of a path the window gives as 16-bit text; null for none.
Utf8Path utf8Path(const char16_t* path) { return Utf8Path(path ? istrtoUTF8Alloc(path) : nullptr); }

// The page count of a PDF file, -1 when it does not open (the engine's error stays recorded).
int32_t countPages(const char* path) {
  ZPDoc* doc = path ? zpDocOpen(path) : nullptr;
  if (!doc) return -1;
  int32_t count = zpDocPageMapCount(doc);
  zpDocClose(doc);
  return count;
}

// The page count of a file whose pages go into the document; 0 when it has none or does not open
// (shown).
int32_t sourcePagesToInsert(const char* path) {
  const int32_t count = countPages(path);
  if (count > 0) return count;
  if (count == 0) DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "The file has no pages");
  ShowMessageId(IDS_UNABLE_TO_INSERT_PAGES, false, true);
  return 0;
}

}  // namespace

bool COrvaloUnekView::PlacePage(PagePlaceRequest* request) {
  if (!request || !request->doc || (!request->sourcePath && !request->sourceDoc)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "COrvaloUnekView::PlacePage");
    return false;
  }
  CViewPresetBracket preset(this);
  // The engine decides between drawing the page as a form around the target's contents and moving
  // its visuals into a display list that has unsaved edits.
  ZPPagePlacement job{};
  job.doc = request->doc;
  job.pageIndex = static_cast<uint32_t>(request->targetPage);
  job.sourcePath = request->sourcePath;
  job.sourceDoc = request->sourceDoc;
  job.sourcePage = static_cast<uint32_t>(request->sourcePage);
  job.placementRect = request->placementRect;
  job.mode = static_cast<uint8_t>(request->mode);
  job.watermark = request->watermark;
  job.behind = request->option;
  job.noEnlarge = request->value;
  job.opacity = request->opacity;
  job.placedRect = request->rect;
  if (request->targetPage < 0 || zpDocPlacePage(&job) != 0) {
    if (request->targetPage < 0) DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "No page to place on");
    ShowMessageId(IDS_UNABLE_TO_INSERT_PAGES, false, true);
    return false;
  }
  std::copy(std::begin(job.description), std::end(job.description), std::begin(request->description));
  request->rect = job.placedRect;
  request->value = job.noEnlarge;
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag();
  // The target page's picture no longer shows what it holds.
  ForgetPagePictures();
  RedrawAll();
  return true;
}

int COrvaloUnekView::PlacePageAndSelect(PagePlaceRequest* request) {
  if (!PlacePage(request)) return 0;
  if (!request->watermark) SelectObjectMode();
  return 1;
}

void COrvaloUnekView::InsertPagesFromFile(const char16_t* path) {
  ZPDoc* pdf = GetPdfDoc();
  Utf8Path file = utf8Path(path);
  if (!pdf || !file) return;
  // A file that is no PDF may be a picture: it goes in as a page of its own (the picture readers
  // say when it is none).
  int32_t sourceCount = countPages(file.get());
  const bool picture = sourceCount < 0 && dvkErrorGetCode() == DVK_ERR_UNEXPECTED_FORMAT;
  if (picture) {
    dvkErrorClear();
    sourceCount = 1;
  } else if (sourceCount <= 0) {
    sourcePagesToInsert(file.get());  // says why
    return;
  }
  // The dialog inserts on OK.
  InsertPagesDialog dialog(GetCanvas(), this, file.get(), sourceCount, picture);
  RunModalOverView(dialog);
}

void COrvaloUnekView::ReplacePagesFromFile(const char16_t* path) {
  ZPDoc* pdf = GetPdfDoc();
  Utf8Path file = utf8Path(path);
  if (!pdf || !file) return;
  const int32_t sourceCount = sourcePagesToInsert(file.get());
  if (sourceCount <= 0) return;
  ReplacePageDialog dialog(GetCanvas(), sourceCount, zpDocPageMapCount(pdf), GetCurPageNum());
  if (RunModalOverView(dialog) != IDOK) return;
  // The new pages go in after the run first, so the old ones go only when the new ones are there.
  // Counts are the page map's: the Pages tree follows it only when the document is saved.
  const int32_t from = dialog.From() - 1, to = dialog.To() - 1;
  const int32_t before = zpDocPageMapCount(pdf);
  InsertPages(pdf, file.get(), to, 0, dialog.SourceFirst() - 1, dialog.SourceFirst() - 1 + (to - from));
  if (zpDocPageMapCount(pdf) != before + (to - from + 1)) return;  // the insertion failed and said so
  std::vector<int32_t> pages;
  for (int32_t i = from; i <= to; i++) pages.push_back(i);
  // The insertion has no undo: an undo of the deletion alone would leave both pages.
  DeletePages(pages.data(), static_cast<int32_t>(pages.size()), false);
}

int COrvaloUnekView::InsertBlankPages() {
  if (!GetPdfDoc()) return IDCANCEL;
  // The dialog inserts on OK.
  InsertNewPageDialog dialog(GetCanvas(), this);
  return RunModalOverView(dialog);
}

void COrvaloUnekView::PlacePagesFromFile(const char16_t* path) {
  ZPDoc* pdf = GetPdfDoc();
  Utf8Path file = utf8Path(path);
  if (!pdf || !file) return;
  int32_t sourceCount = countPages(file.get());
  if (sourceCount < 0) {
    ShowMessageId(IDS_UNABLE_TO_PLACE, false, true);
    return;
  }
  PagePlaceRequest request{};
  request.doc = pdf;
  request.sourcePath = file.get();
  request.mode = ZPPLACE_FIT;
  request.targetPage = GetCurPageNum();
  if (sourceCount >= 2) {
    PlacePageDialog dialog(GetCanvas(), sourceCount);
    if (RunModalOverView(dialog) != IDOK) return;
    request.sourcePage = dialog.SourcePage() - 1;
  }
  PlacePageAndSelect(&request);
}

void COrvaloUnekView::AddResourcePagesFromFile(const char16_t* path) {
  Utf8Path file = utf8Path(path);
  ZPDoc* pdf = GetPdfDoc();
  if (!pdf) return;
  if (countPages(file.get()) < 0) {
    ShowMessageId(IDS_UNABLE_TO_ADD_RESOURCE, false, true);
    return;
  }
  int rc;
  {
    std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
    rc = zpDocAddResourcePages(pdf, file.get());
  }
  if (rc) {
    wxString text;
    if (!LoadString(IDS_ADD_RESOURCE_FAILED, text)) text = "Error: unable to add resource page";
    ShowMessageUtf8(text.utf8_string().c_str(), false, true);
    dvkErrorClear();
  }
  // The font lists are built again from the new resource pages' fonts.
  RefreshFontLists(nullptr, nullptr, 0);
  // A failed add has taken the old resource pages away: the document changed either way.
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
}

void COrvaloUnekView::AddWatermark() {
  ZPDoc* pdf = GetPdfDoc();
  if (!pdf) return;
  CViewPresetBracket preset(this);
  // The dialog places the watermarks itself, page by page, and stays open until a run completes.
  WatermarkDialog dialog(GetCanvas());
  dialog.SetTarget(this, this, pdf);
  RunModalOverView(dialog);
}

void COrvaloUnekView::RemoveWatermarks() {
  ZPDoc* pdf = GetPdfDoc();
  if (!pdf || AfxMessageBox(IDS_REMOVE_WATERMARKS, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
  const wxString processing = LoadString(IDS_PROCESSING);
  for (int32_t page = 0; page < zpDocPageMapCount(pdf); page++) {
    if (ViewHost* frame = ViewHost::Get())
      frame->ShowStatusText(wxString::Format("%s%d / %d", processing, page + 1, zpDocPageMapCount(pdf)));
    RemoveWatermarkOnPage(pdf, page);
  }
}

void COrvaloUnekView::RemoveWatermarkOnPage(ZPDoc* pdf, int32_t page) {
  ZPRect area{};
  int32_t removed = 0;
  if (zpDocRemoveWatermark(pdf, page, &area, &removed) != 0) {
    // The page keeps what it shows; the others go on.
    dvkTrace(__FILE__, __LINE__, "Error parsing page %d: %s\n", page + 1, dvkErrorGetMessage());
    dvkErrorClear();
    return;
  }
  if (!removed) return;
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag();
  // The pictures of the page showed the watermark.
  ForgetPagePictures();
  if (page != GetCurPageNum() || !m_pCanvas) return;
  ViewRect r = m_pLayout->ViewRectToClient(m_pLayout->PageToScreenRect(page, area));
  RefreshArea(m_pCanvas, wxRect(r.left - 6, r.top - 6, r.Width() + 12, r.Height() + 12), false);
}
