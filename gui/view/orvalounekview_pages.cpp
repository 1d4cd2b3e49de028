// Page operations of the view: deleting, inserting, moving, rotating and cropping pages, and the
// view's Undo command.
//
// The text editor, the object tool, the link hit windows, the crop tool and the thumbnail pane come
// with their own subsystems: until then there is no selection to clear, no hit window to move and
// no pane to keep in step, and the operations do only the document's and the view's part.
#include "gui/annots/annotmaster.h"
#include "content/zpvisual.h"
#include "fonts/zpfontlist.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "gui/features/ui/thumbnailpane.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdocmerge.h"
#include "content/pictures/zpdocjoin.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/messagebox.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/pagerenderthread.h"
#include "gui/view/viewhost.h"
#include "gui/features/ui/thumbnailpane.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "content/zpdisplaylist.h"

namespace {

constexpr int kSnapshotRetryMs = 50;

// The wait cursor while the engine works; only an application on its own thread has one to show.
class PageOpWaitCursor {
 public:
  PageOpWaitCursor() {
    if (dynamic_cast<wxApp*>(wxApp::GetInstance()) && wxIsMainThread()) busy_ = std::make_unique<wxBusyCursor>();
  }

 private:
  std::unique_ptr<wxBusyCursor> busy_;
};

void showPageStatus(const wxString& text) {
  if (ViewHost* frame = ViewHost::Get()) frame->ShowStatusText(text);
}

// The operation's failure text with the last core error message in its place holder, shown with the
// error appended. The message is put in as text, never used as a format: a translated table or an
// engine message holding '%' cannot reach printf.
void showPageOpFailure(unsigned id) {
  std::string text = LoadString(id).utf8_string();
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, dvkErrorGetMessage());
  ShowMessageUtf8(text.c_str(), false, true);
}

}  // namespace

void COrvaloUnekView::ForgetPagePictures() {
  ReleaseLoadedPages();
  m_visiblePages.clear();
  m_lastPictures.clear();
  m_areaPictures.clear();
  ForgetEditedAreas();
  m_failedPages.clear();
  m_reported72.clear();
  m_nPreferredPage = -1;
  m_bFullyDrawn = false;
  // The operations call this before or after they change the document; the snapshot is written
  // once the operation under way has ended, so that it holds the change. Until then there is no
  // renderer: no picture of a page as it was can come in. A view whose last snapshot failed tries
  // again with the next change.
  if (!m_pRenderer && !m_bSnapshotPending && !m_nSnapshotError) return;
  m_pRenderer.reset();
  if (m_bSnapshotPending || !wxTheApp) return;
  m_bSnapshotPending = true;
  std::weak_ptr<COrvaloUnekView*> alive = m_pAlive;
  wxTheApp->CallAfter([alive] {
    std::shared_ptr<COrvaloUnekView*> view = alive.lock();
    if (view && *view) (*view)->RenderFromSnapshot();
  });
}

void COrvaloUnekView::RenderFromSnapshot() {
  if (!m_bSnapshotPending) return;  // another document came meanwhile
  // Posted before an operation whose progress window let it run: written once the operation has
  // ended. A timer, as a call posted again would run again in the same round of events.
  if (DocWorkUnderWay()) {
    if (!m_pSnapshotTimer) {
      m_pSnapshotTimer = std::make_unique<wxTimer>();
      m_pSnapshotTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RenderFromSnapshot(); });
    }
    m_pSnapshotTimer->StartOnce(kSnapshotRetryMs);
    return;
  }
  m_bSnapshotPending = false;
  ZPDoc* pdf = Pdf();
  if (m_pRenderer || m_bClosing || !pdf || m_path.empty()) return;
  m_nSnapshotError = m_snapshot.Write(pdf);
  if (m_nSnapshotError == 0) StartRenderer();
  // The paint asks the new renderer for the pages on the screen (without one, shows them undrawn).
  RedrawAll();
}

namespace {

// The frame's thumbnail pane when it shows doc's pages.
ThumbnailPane* thumbnailsOf(COrvaloUnekDoc* doc) {
  ThumbnailPane* pane = FindThumbnailPane();
  return pane && doc && pane->GetDocument() == doc ? pane : nullptr;
}

}  // namespace

void COrvaloUnekView::RebuildAfterPageMapChange(COrvaloUnekDoc* doc, ZPDoc* pdf, bool release) {
  if (release) doc->ReleaseEditorDoc(false);
  if (doc->CreateEditorDoc(pdf) == 0) {
    if (DVKDoc* editor = doc->GetEditorDoc()) {
      dvkDocOwnZPDoc(editor);
      dvkDocSetPath(editor, zpDocGetPath(pdf));
    }
  } else {
    ShowLastError();
  }
  // The page map's count: the Pages tree follows the map only when the document is saved.
  doc->SetPageCount(pdf->pageCount > 0 ? pdf->pageCount : 0);
  CalcPageLayout();
}

void COrvaloUnekView::DeletePages(const int32_t* pages, int32_t count, bool recordUndo) {
  if (!pages || count <= 0) return;
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return;
  // A document without pages can be neither shown nor saved: the last page stays.
  if (count >= pdf->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "A document must keep at least one page");
    showPageOpFailure(2443);
    return;
  }
  const int32_t cur = GetCurPageNum();
  int32_t target = 0;  // 1-based page to show afterwards, 0 to stay
  int32_t deleted = 0;
  {
    PageOpWaitCursor wait;
    for (int32_t i = 0; i < count; i++)
      if (zpDocUnlinkPageGalleys(pdf, pages[i]) != 0) dvkErrorClear();  // the deletion reports a bad index
    ForgetPagePictures();
    doc->ReleaseEditorDoc(false);
    // One undo step for the whole deletion; undo brings the pages back as they were.
    ZPSelect* select = zpDocGetSelect(pdf);
    const bool grouped = recordUndo && zpSelectUndoBegin(select, zpGStrTr("Delete Pages")) == 0;
    if (recordUndo && !grouped) dvkErrorClear();
    // From the last entry to the first, so that the earlier indexes stay valid.
    for (int32_t i = count - 1; i >= 0; i--) {
      const int32_t d = pages[i];
      showPageStatus(wxString::Format("deleting page %d", d + 1));
      if ((grouped ? zpSelectDeletePage(select, d) : zpDocDeletePage(pdf, d)) != 0) {
        showPageOpFailure(2443);
        break;
      }
      deleted++;
      if (cur == d) target = d + 1;  // the page that moves into the deleted place
      else if (cur == d + 1) target = cur;
      else if (cur > d + 1) target = target == 0 ? cur : target - 1;
    }
    if (grouped) zpSelectUndoEndMark(select);
    RebuildAfterPageMapChange(doc, pdf, false);
  }
  // The deletion went from the last entry: the last `deleted` entries are gone.
  if (ThumbnailPane* thumbnails = thumbnailsOf(doc); thumbnails && deleted > 0)
    thumbnails->DeletePageRecords(std::vector<int32_t>(pages + (count - deleted), pages + count));
  const int32_t n = doc->GetPageCount();
  if (target != 0 && n > 0) GoToPageNum(target > n ? n : target);
  else if (n > 0) GoToPage(GetCurPageNum() < n ? GetCurPageNum() : n - 1, 1);
  showPageStatus("");
  RedrawAll();
  if (deleted > 0) doc->SetModifiedFlag(true);
}

void COrvaloUnekView::InsertPages(ZPDoc* target, const char* path, int32_t position, int before, int32_t first,
                                  int32_t last) {
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = target ? target : (doc ? doc->GetPdfDoc() : nullptr);
  if (!doc || !pdf) return;
  const int32_t cur = GetCurPageNum();
  const int32_t oldCount = pdf->pageCount;
  int32_t firstNew = -1;
  int rc;
  {
    PageOpWaitCursor wait;
    ForgetPagePictures();
    rc = zpDocInsertPages(pdf, path, position, before, &firstNew, first, last, 0);
    if (rc != 0 && rc != DVK_ERR_CANCEL) showPageOpFailure(2445);
  }
  RebuildAfterPageMapChange(doc, pdf, true);
  // The new pages are pictured from the file they came from.
  if (ThumbnailPane* thumbnails = thumbnailsOf(doc); thumbnails && rc == 0 && firstNew >= 0 && pdf->pageCount > oldCount)
    thumbnails->InsertPageRecords(path ? path : "", firstNew, pdf->pageCount - oldCount, first < 0 ? 0 : first);
  // Inserted at the current page: the first inserted page is shown; elsewhere the view stays.
  if (rc == 0 && before && position == cur && firstNew >= 0) GoToPageNum(position + 1);
  else if (rc == 0 && !before && position + 1 == cur) GoToPageNum(cur + 1);
  else if (cur >= 0) GoToPage(cur < doc->GetPageCount() ? cur : doc->GetPageCount() - 1, 1);
  for (int32_t i = oldCount; i < doc->GetPageCount(); i++) RefreshFontLists(nullptr, nullptr, 0);
  RedrawAll();
  if (rc == 0) doc->SetModifiedFlag(true);
}

void COrvaloUnekView::InsertImagePage(ZPDoc* target, const char* path, int32_t position, int before) {
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = target ? target : (doc ? doc->GetPdfDoc() : nullptr);
  if (!doc || !pdf || !path) return;
  const int32_t cur = GetCurPageNum();
  int32_t index = -1;
  int rc;
  {
    PageOpWaitCursor wait;
    ForgetPagePictures();
    rc = zpDocInsertImagePage(pdf, path, position, before, &index);
    if (rc != 0) showPageOpFailure(2445);
  }
  RebuildAfterPageMapChange(doc, pdf, true);
  // A page made of a picture has no PDF file to be pictured from until the document is saved.
  if (ThumbnailPane* thumbnails = thumbnailsOf(doc); thumbnails && rc == 0 && index >= 0)
    thumbnails->InsertPageRecords(std::string(), index, 1, 0);
  // The new page is shown; after a failure the view stays.
  if (rc == 0 && index >= 0) GoToPageNum(index + 1);
  else if (cur >= 0) GoToPage(cur < doc->GetPageCount() ? cur : doc->GetPageCount() - 1, 1);
  RedrawAll();
  if (rc == 0) doc->SetModifiedFlag(true);
}

void COrvaloUnekView::InsertBlankPage(ZPDoc* target, int32_t position, int before, int /*noLoad*/, float width,
                                      float height) {
  // noLoad spares loading the new page for the text editor's frame marks; there is no editor yet.
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = target ? target : (doc ? doc->GetPdfDoc() : nullptr);
  if (!doc || !pdf) return;
  const int32_t cur = GetCurPageNum();
  int rc;
  {
    PageOpWaitCursor wait;
    ForgetPagePictures();
    rc = zpDocInsertBlankPage(pdf, position, before, cur < 0 ? 0 : cur, width, height);
    if (rc != 0) showPageOpFailure(2445);
  }
  RebuildAfterPageMapChange(doc, pdf, true);
  // A blank page has nothing to be pictured from.
  if (ThumbnailPane* thumbnails = thumbnailsOf(doc); thumbnails && rc == 0)
    thumbnails->InsertPageRecords(std::string(), before ? position : position + 1, 1, 0);
  if (cur >= 0) GoToPage(cur < doc->GetPageCount() ? cur : doc->GetPageCount() - 1, 1);
  RedrawAll();
  if (rc == 0) doc->SetModifiedFlag(true);
}

void COrvaloUnekView::MovePages(ZPDoc* pdfDoc, int32_t first, int32_t count, int32_t target, int before) {
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = pdfDoc ? pdfDoc : (doc ? doc->GetPdfDoc() : nullptr);
  if (!doc || !pdf) return;
  showPageStatus("re-ordering pages");
  // The record of the current page follows it to its new place.
  const int32_t cur = GetCurPageNum();
  ZPPage* current = cur >= 0 ? zpDocGetPage(pdf, cur) : nullptr;
  if (cur >= 0 && !current) dvkErrorClear();
  ForgetPagePictures();
  FreePageLayout();
  const int rc = zpDocMovePages(pdf, first, count, target, before);
  if (rc != 0) showPageOpFailure(2448);
  RebuildAfterPageMapChange(doc, pdf, true);
  if (ThumbnailPane* thumbnails = thumbnailsOf(doc); thumbnails && rc == 0)
    thumbnails->MovePageRecords(first, count, target, before != 0);
  if (current) {
    const int32_t now = zpPageGetIndex(current);
    if (now >= 0) GoToPageNum(now + 1);
    zpPageRelease(current);
  }
  showPageStatus("");
  RedrawAll();
  if (rc == 0) doc->SetModifiedFlag(true);
}

void COrvaloUnekView::DropReorderPages(const int32_t* pages, int32_t count, int32_t target) {
  // A drop on the thumbnail list: the pane plans the moves and makes them through MovePages.
  if (!pages || count <= 0) return;
  if (ThumbnailPane* thumbnails = thumbnailsOf(GetDocument()))
    thumbnails->ReorderPages(this, std::vector<int32_t>(pages, pages + count), target);
}

void COrvaloUnekView::RotatePages(const int32_t* pages, int32_t count, int turn, bool recordUndo) {
  if (!pages || count <= 0) return;
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : Pdf();
  if (!pdf) return;
  int32_t* angles = zpPageRangeGetRotationAngles(pdf, pages, count, turn);
  if (!angles) {
    showPageOpFailure(2372);
    return;
  }
  if (recordUndo && zpSelectUndoStatus(zpSelectUndoSaveRotatePage(zpDocGetSelect(pdf), pages, count)) != 0) {
    free(angles);
    showPageOpFailure(2372);
    return;
  }
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  const int32_t cur = GetCurPageNum();
  int32_t turned = 0;
  bool currentTurned = false;
  for (int32_t i = 0; i < count; i++) {
    showPageStatus(wxString::Format("rotating page %d", i + 1));
    ZPPage* page = zpDocGetPage(pdf, pages[i]);
    int rc = page ? zpPageSetRotation(page, angles[i]) : dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    if (rc == 0 && dvkDocPageIsLoaded(editor, pages[i])) {
      DVKPage* analysed = dvkDocGetPage(editor, pages[i]);
      rc = analysed ? dvkPageForceRotation(analysed, 90 * zpPageGetRotationQuarter(page)) : dvkErrorCodeOr(4);
      dvkPageFree(analysed);
    }
    if (page) zpPageRelease(page);
    if (rc != 0) {
      showPageOpFailure(2372);
      break;
    }
    turned++;
    if (pages[i] == cur) currentTurned = true;
  }
  free(angles);
  showPageStatus("");
  // A temporary turn (printing) is turned back before the view paints again: its pictures stay.
  if (recordUndo) ForgetPagePictures();
  FreePageLayout();
  CalcPageLayout();
  if (!recordUndo) return;
  if (currentTurned) GoToPage(cur, 1);
  RedrawAll();
  if (turned > 0 && doc) doc->SetModifiedFlag(true);
}

void COrvaloUnekView::CropPages(const int32_t* pages, int32_t count, const ZPRect* rect, bool alsoMediaBox,
                                bool autoCrop) {
  if (!pages || count <= 0) return;
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return;
  ZPSelect* select = zpDocGetSelect(pdf);
  const char* label = autoCrop ? "Auto Crop" : rect ? "Crop Pages" : "Remove Crop";
  if (zpSelectUndoStatus(zpSelectUndoBegin(select, label)) != 0) {
    showPageOpFailure(2444);
    return;
  }
  DVKDoc* editor = doc->GetEditorDoc();
  const int32_t cur = GetCurPageNum();
  int32_t cropped = 0;
  {
    PageOpWaitCursor wait;
    for (int32_t j = 0; j < count; j++) {
      const int32_t index = pages[j];
      showPageStatus(wxString::Format("cropping page %d", j + 1));
      ZPPage* page = zpDocGetPage(pdf, index);
      if (!page) {
        showPageOpFailure(2444);
        break;
      }
      ZPRect box{};
      const ZPRect* use = nullptr;
      int rc = 0;
      bool skip = false;
      if (rect) {
        box = *rect;
        use = &box;
      } else if (autoCrop) {
        // The content bounds are in the page's own space, as its CropBox is. A page that shows
        // nothing keeps its boxes: cropping it to nothing would make it vanish.
        rc = zpPageGetContentBounds(page, &box);
        skip = rc == 0 && dvkRectIsEmpty(&box);
        use = &box;
      }
      if (rc == 0 && !skip) rc = zpSelectUndoStatus(zpSelectUndoSaveCropPage(select, index, page, alsoMediaBox));
      // Removing the crop keeps the MediaBox: a page cannot be without one.
      if (rc == 0 && !skip) rc = zpPageSetCropAndMediaBox(page, use, alsoMediaBox && use);
      if (rc == 0 && !skip && dvkDocPageIsLoaded(editor, index)) {
        DVKPage* analysed = dvkDocGetPage(editor, index);
        ZPRect crop, media;
        dvkPageSetBoxes(analysed, zpPageGetCropBox(page, &crop), zpPageGetMediaBox(page, &media));
        if (index == cur) dvkPageSetCropRect(analysed, use);
        dvkPageFree(analysed);
      }
      zpPageRelease(page);
      if (rc != 0) {
        showPageOpFailure(2444);
        break;
      }
      if (!skip) cropped++;
    }
  }
  // An empty group is dropped; without an undo stack in this version there is no group to close.
  if (zpSelectUndoEndMark(select) != 0) dvkErrorClear();
  showPageStatus("");
  ForgetPagePictures();
  FreePageLayout();
  CalcPageLayout();
  if (cur >= 0) GoToPage(cur, 1);
  RedrawAll();
  if (cropped > 0) doc->SetModifiedFlag(true);
}

void COrvaloUnekView::SyncPageRotation(const int32_t* pages, int32_t count, bool refreshBoxes) {
  if (!pages || count <= 0) return;
  COrvaloUnekDoc* doc = GetDocument();
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!editor || !pdf) return;
  const int32_t cur = GetCurPageNum();
  for (int32_t i = 0; i < count; i++) {
    const int32_t index = pages[i];
    if (!dvkDocPageIsLoaded(editor, index)) continue;
    DVKPage* analysed = dvkDocGetPage(editor, index);
    if (!analysed) continue;
    ZPPage* core = analysed->corePage;
    const int32_t quarter = zpPageGetRotationQuarter(core);
    if (refreshBoxes && index < pdf->pageCount) {
      ZPRect crop, media;
      dvkPageSetBoxes(analysed, zpPageGetCropBox(core, &crop), zpPageGetMediaBox(core, &media));
    }
    int rc = 0;
    if (refreshBoxes || dvkPageGetRotation(analysed) != quarter) rc = dvkPageForceRotation(analysed, 90 * quarter);
    dvkPageFree(analysed);
    if (rc != 0) {
      showPageOpFailure(2372);
      return;
    }
    if (index == cur) {
      CalcPageLayout();
      RedrawAll();
    }
  }
}

void COrvaloUnekView::RefreshFontLists(ZPPage*, ZPVisual** visuals, int32_t count) {
  // The fonts of the visuals that came in join the document's font list; the frame's font browser
  // then reads its lists again.
  ZPDoc* pdf = GetPdfDoc();
  if (pdf && visuals && count > 0) {
    for (int32_t i = 0; i < count; i++) {
      int32_t fonts = 0;
      if (visuals[i]) zpDocGetFontListX(pdf, visuals[i], &fonts);
    }
    dvkErrorClear();
  }
  if (ViewHost* host = ViewHost::Get()) host->RefreshFontLists();
}

void COrvaloUnekView::FollowUndonePageMap(const ZPUndoInfo* info) {
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!info || !info->pageMapChanged || !pdf) return;
  ForgetPagePictures();
  RebuildAfterPageMapChange(doc, pdf, true);
}

void COrvaloUnekView::OnEditUndo() {
  CViewPresetBracket preset(this);
  if (UndoThroughObjectTool()) return;
  COrvaloUnekDoc* doc = GetDocument();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return;
  ZPUndoInfo* info = zpSelectUndoForView(zpDocGetSelect(pdf));
  if (!info) {
    // Nothing left to undo (21) is no failure: the command is disabled then anyway.
    if (dvkErrorGetCode() != 0 && dvkErrorGetCode() != DVK_ERR_STACK_UNDERFLOW) ShowLastError();
    return;
  }
  FollowUndonePageMap(info);
  SyncPageRotation(info->pages, info->pageCount, info->pagesChanged != 0);
  // The annotation layer takes its part of the step (a note added or deleted).
  if (UndoAnnotationLayerStep(this, info) != 0) ShowLastError();
  const int32_t page = info->page;
  const bool linksChanged = info->linksChanged != 0;
  zpUndoInfoFree(info);
  ForgetPagePictures();
  FreePageLayout();
  CalcPageLayout();
  const int32_t count = doc->GetPageCount();
  if (page >= 0 && page < count) GoToPage(page, 1);
  else if (GetCurPageNum() >= 0 && GetCurPageNum() < count) GoToPage(GetCurPageNum(), 1);
  if (linksChanged) RefreshLinks();
  RedrawAll();
  doc->SetModifiedFlag(true);
}
