/*
 * Draws page thumbnails on a worker thread and shows them in an owner-drawn list with one row per
 * page. LoadDocument makes the records, StartWorker turns those still lacking a picture into jobs,
 * and the worker's JPEG answers are posted to the main thread, where OnResult finds the record by
 * id and repaints its row. The worker has its own copy of the jobs, so records, bitmaps and
 * selection stay with the main thread. Methods that add, drop or move records stop the worker
 * first, and a new one starts once the records are settled. Page turns and edits go through the
 * view.
 */
#include "gui/features/ui/thumbnailpane.h"

#include <algorithm>
#include <cstdlib>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "document/zppagelabel.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/messagebox.h"
#include "gui/features/ui/thumbnailcell.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pagerenderthread.h"
#include "gui/view/viewhost.h"
#include "pdf/setup/zpsetup.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "runtime/jsontext.h"
#include "runtime/zpcrypto.h"

namespace {

constexpr int kResizeTimer = 10000;
// Bounds the decoded bitmaps alone; the much smaller JPEG data stays in the records, so a dropped
// bitmap can be decoded again without another render.
constexpr size_t kKeptBitmaps = 96;

// The user pointer is the worker's stop_ flag, which RenderPage hands to the progress object; a
// nonzero answer asks the engine to give up the running render.
int cancelTest(void* user) { return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0; }

// The JPEG coder is registered once, on the main thread, before any worker uses it.
void prepareJpeg() {
  // The pane's and the worker's constructors both come here, so the lookup keeps a second handler
  // out. wxImage takes ownership of the new one.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
}

// An empty password leaves the engine's setting untouched. The converted text is a second plain
// copy on the heap, so it is wiped before it is freed; the wipe counts bytes, hence the factor
// sizeof(ichar).
void setPassword(const std::string& password) {
  if (password.empty()) return;
  if (ichar* text = utf8toistrAlloc(password.c_str())) {
    const int64_t n = int64_t(istrlen(text));
    zpSetUserPassword(text, n);
    zpSecWipe(text, size_t(n) * sizeof(ichar));
    free(text);
  }
}

// A failed conversion gives an empty string, not an error.
std::u16string toU16(const std::string& utf8) {
  std::u16string text;
  if (ichar* converted = utf8toistrAlloc(utf8.c_str())) {
    text.assign(converted);
    free(converted);
  }
  return text;
}

wxString uiText(unsigned id, const char* fallback) {
  wxString loaded;
  if (LoadString(id, loaded) && !loaded.empty()) return loaded;
  return wxString::FromUTF8(fallback);
}

// Files dropped on the list go into the document as pages (or open when there is no document).
class ThumbnailDropTarget : public wxFileDropTarget {
 public:
  explicit ThumbnailDropTarget(ThumbnailPane* pane) : m_pane(pane) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    for (const wxString& name : names) {
      const std::string path = name.utf8_string();
      // A name that is not taken is skipped and the rest of the drop goes on.
      if (!ThumbnailDropTakes(path, wxFileName::DirExists(name))) continue;
      // Looked up afresh for every name, so the choice between inserting and opening follows
      // whatever document the pane has by then.
      COrvaloUnekDoc* doc = m_pane->GetDocument();
      COrvaloUnekView* view = doc ? doc->GetPageView() : nullptr;
      if (view && doc->GetEditorDoc()) {
        const std::u16string text = toU16(path);
        view->InsertPagesFromFile(text.c_str());
      } else if (ViewAppState* app = GetViewAppState()) {
        app->OpenDocumentFile(name);
      }
    }
    // The drop counts as accepted even when none of its names was taken.
    return true;
  }

 private:
  ThumbnailPane* m_pane;
};

}  // namespace

// ---- The worker

ThumbnailWorker::ThumbnailWorker(DVKGlobal* global, std::string password, int32_t side, std::vector<Job> jobs, DoneFn done,
                                 RenderFn render)
    : password_(std::move(password)), side_(side), jobs_(std::move(jobs)), done_(std::move(done)),
      render_(render ? std::move(render) : RenderFn(&ThumbnailWorker::RenderPage)) {
  prepareJpeg();
  // running_ starts true: from here a Stop waits for the thread, whether or not it has begun.
  thread_ = std::thread([this, global] { Run(global); });
}

ThumbnailWorker::~ThumbnailWorker() {
  // The thread must be gone before the wipe, because Run reads password_ whenever it opens another
  // source file.
  Stop();
  if (!password_.empty()) zpSecWipe(password_.data(), password_.size());
}

// The flag goes up before the join, otherwise the join would wait for all remaining jobs. A second
// call finds nothing to join, so the destructor may follow an explicit Stop.
void ThumbnailWorker::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

// The thread's whole life: attach to the creator's global, set up the engine, work through the
// jobs, then take everything down in reverse. If zpdInit fails the jobs are still answered, with
// its error as their status, so the pane learns that they failed.
void ThumbnailWorker::Run(DVKGlobal* global) {
  dvkGlobalAttach(global);
  const int init = zpdInit();
  if (!init) zpSetKeepClips(1);
  ZPDoc* doc = nullptr;
  std::string docPath;
  for (const Job& job : jobs_) {
    if (stop_) break;
    if (job.path.empty()) continue;
    // Neighbouring jobs of one file share an open document: paths A, A, B, A cause three opens.
    // docPath is set even when the open fails, so a bad file is not opened again for each of its
    // pages.
    if (!init && job.path != docPath) {
      zpDocClose(doc);
      setPassword(password_);
      doc = zpDocOpen(job.path.c_str());
      // The password is taken back right after the open, so it does not stay set while pages are
      // drawn.
      zpSetUserPassword(nullptr, 0);
      if (!doc) dvkErrorClear();
      docPath = job.path;
    }
    Result result;
    result.id = job.id;
    // A page that fails is tried again a bounded number of times, never in an endless loop.
    while (result.tries < kMaxTries && !stop_) {
      // A fresh picture for each try, so nothing half filled by a failed try reaches the next one.
      ThumbnailPicture picture;
      result.tries++;
      renders_++;
      dvkErrorClear();
      result.status = init ? init : render_(doc, job, side_, stop_, &picture);
      if (result.status == 0) {
        result.picture = std::make_shared<const ThumbnailPicture>(std::move(picture));
        break;
      }
    }
    // A render cut short by Stop looks like a failure. Leaving here without an answer keeps it
    // from being counted against the page's tries.
    if (stop_) break;
    if (done_) done_(std::move(result));
  }
  zpDocClose(doc);
  if (!init) zpdTerm();
  dvkErrorClear();
  // The thread has to leave the lock and drop its global before it ends. running_ goes false after
  // that, so a false Running means that the engine is no longer used here.
  if (global) dvkLockRemoveCurrentThread(global->lock);
  dvkGlobalSetThread(nullptr);
  running_ = false;
}

int ThumbnailWorker::RenderPage(ZPDoc* doc, const Job& job, int32_t side, const std::atomic<bool>& stop,
                                ThumbnailPicture* out) {
  if (!doc) {
    DVKERR(DVK_ERR_OPEN_FAILED, "The file '%s' does not open", job.path.c_str());
    return DVK_ERR_OPEN_FAILED;
  }
  // job.page counts from 0, while the message shows the number counted from 1.
  if (job.page < 0 || job.page >= int32_t(zpDocGetPageCount(doc))) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d is not in '%s'", job.page + 1, job.path.c_str());
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPPage* page = zpDocGetPage(doc, job.page);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  int32_t w = 0, h = 0;
  // The size at zoom 1 is measured first, since the zoom below is derived from it.
  int status = PageRenderSize(page, 1.0, 0, &w, &h) ? 0 : DVK_ERR_OUT_OF_RANGE;
  OCPicture picture;
  if (status == 0) {
    PageRenderRequest request;
    request.page = job.page;
    // The longer side is fitted to side: a page of 600 x 800 with side 120 gets zoom 0.15 and
    // comes out at about 90 x 120. The lower bounds of 1 prevent a zoom of zero and a division by
    // zero.
    request.zoom = double(std::max(1, side)) / double(std::max(std::max(w, h), 1));
    DVKProgress* progress = dvkProgressCreate(100);
    if (!progress) {
      status = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    } else {
      // The callback's user pointer is not const, hence the cast; cancelTest casts it back and
      // just reads the flag.
      dvkProgressSetCallbacks(progress, nullptr, nullptr, cancelTest, nullptr, const_cast<std::atomic<bool>*>(&stop));
      status = RenderPagePicture(doc, page, request, progress, &picture);
      dvkProgressFree(progress);
    }
  }
  // Released before the status is looked at, so the failing paths give the page back too.
  zpPageRelease(page);
  if (status) return status;
  wxImage image = picture.ToImage();
  wxMemoryOutputStream stream;
  image.SetOption(wxIMAGE_OPTION_QUALITY, 85);
  if (!image.IsOk() || !image.SaveFile(stream, wxBITMAP_TYPE_JPEG)) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "The thumbnail could not be coded");
    return DVK_ERR_NO_MEMORY;
  }
  // out is written once everything has succeeded; a failed try leaves it as it came in.
  out->jpeg.resize(size_t(stream.GetSize()));
  stream.CopyTo(out->jpeg.data(), out->jpeg.size());
  out->width = picture.Width();
  out->height = picture.Height();
  return 0;
}

// ---- The pane

ThumbnailPane::ThumbnailPane(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_pAlive(std::make_shared<ThumbnailPane*>(this)),
      m_resizeTimer(this, kResizeTimer) {
  prepareJpeg();
  m_pBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
  const wxSize icon = FromDIP(wxSize(16, 16));
  struct Tool {
    int id;
    const char* tip;
    wxArtID art;
  } tools[] = {
      {3147, "Rotate pages by 90, 180 or 270 degrees", wxART_REDO},
      {3180, "Insert 1 or more new pages", wxART_NEW},
      {3144, "Insert pages from another document", wxART_FILE_OPEN},
      {4728, "Insert pages from a scanner or other TWAIN source", wxART_PRINT},
      {3146, "Extract 1 or more pages as a new PDF", wxART_FILE_SAVE_AS},
      {40050, "Replace pages with those from another document", wxART_COPY},
      {3145, "Delete pages from the document", wxART_DELETE},
  };
  for (const Tool& t : tools) {
    // The toolbar needs an id the toolkit accepts, while the handler below captures the frame's
    // own command number. The update handler turns the id back with WxIdToCommand.
    const int toolId = CommandToWxId(unsigned(t.id));
    m_pBar->AddTool(toolId, uiText(unsigned(t.id), t.tip), wxArtProvider::GetBitmapBundle(t.art, wxART_TOOLBAR, icon),
                    uiText(unsigned(t.id), t.tip));
    // The page commands are the frame's: the pane only forwards them.
    m_pBar->Bind(
        wxEVT_TOOL,
        [command = t.id](wxCommandEvent&) {
          if (ViewHost* host = ViewHost::Get()) host->RunCommand(unsigned(command));
        },
        toolId);
  }
  m_pBar->Realize();
  // One handler serves all the tools, as update events carry the tool's id. Without a host every
  // tool is greyed.
  m_pBar->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
    ViewHost* host = ViewHost::Get();
    event.Enable(host && host->IsCommandEnabled(WxIdToCommand(event.GetId())));
  });
  m_pList = new ThumbnailList(this, 2);
  m_pList->SetDropTarget(new ThumbnailDropTarget(this));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pBar, 0, wxEXPAND);
  sizer->Add(m_pList, 1, wxEXPAND);
  SetSizer(sizer);
  Bind(wxEVT_SIZE, &ThumbnailPane::OnSize, this);
  Bind(wxEVT_TIMER, &ThumbnailPane::OnResizeTimer, this, kResizeTimer);
  // Gives the list its row height before the first size event or document arrives.
  UpdateGeometry();
}

// Answers the worker has already posted can still be delivered after this. They find the shared
// pointer emptied or gone and drop their result. The worker is joined while the pane's members
// still exist.
ThumbnailPane::~ThumbnailPane() {
  *m_pAlive = nullptr;
  m_resizeTimer.Stop();
  WaitForWorker();
}

ThumbnailPane* FindThumbnailPane() {
  ViewHost* host = ViewHost::Get();
  return host ? dynamic_cast<ThumbnailPane*>(host->FindPaneWindow("Thumbnails")) : nullptr;
}

COrvaloUnekView* ThumbnailPane::FrameView() const { return m_pDoc ? m_pDoc->GetPageView() : nullptr; }

void ThumbnailPane::UpdateGeometry() {
  const wxSize client = m_pList ? m_pList->GetClientSize() : GetClientSize();
  // GetMetric gives -1 where the platform has no such value; that is passed on as 0.
  const int arrow = wxSystemSettings::GetMetric(wxSYS_HSCROLL_ARROW_X, this);
  // The cell is as wide as the list; the height only bounds it for very short panes.
  m_geometry = ThumbnailCellGeometry(std::max(client.x, 1), std::max(client.y, 1) + FromDIP(30) + FromDIP(60),
                                     FromDIP(2), FromDIP(30), FromDIP(30), arrow > 0 ? arrow : 0);
  // From here OnSize measures how far the pane has moved from the size this geometry was made for.
  m_layoutSize = GetClientSize();
}

// Changes of up to 2 DIPs are ignored; each larger one restarts the one-shot timer, so dragging a
// border leads to one rebuild, 250 ms after the last such change. Small steps add up: at normal
// scale a width going 300, 302, 303 counts at 303, because 302 did not move the reference.
void ThumbnailPane::OnSize(wxSizeEvent& event) {
  event.Skip();
  const wxSize size = GetClientSize();
  if (std::abs(size.x - m_layoutSize.x) > FromDIP(2) || std::abs(size.y - m_layoutSize.y) > FromDIP(2)) {
    m_layoutSize = size;
    m_resizeTimer.StartOnce(250);
  }
}

void ThumbnailPane::OnResizeTimer(wxTimerEvent&) {
  if (m_pDoc) ResizeAndRebuild(m_pDoc);
  else UpdateGeometry();
}

int ThumbnailPane::ResizeAndRebuild(COrvaloUnekDoc* doc) {
  const int32_t oldPicture = m_geometry.picture;
  UpdateGeometry();
  if (!doc) return 0;
  // The worker was told the picture side when it started, so the pictures remain usable as long as
  // that side is unchanged and a repaint is enough.
  if (m_geometry.picture == oldPicture && doc == m_pDoc) {
    m_pList->RefreshAll();
    return 0;
  }
  // Pictures of another size are drawn again from their sources; the user's selection stays.
  const std::vector<int32_t> selected = m_pList->SelectedItems();
  Clear(false);
  const int rc = LoadDocument(doc);
  // The selection is taken to be ascending, so testing its last item covers all of them. If the
  // page count shrank below it, the selection made by LoadDocument stays.
  if (!selected.empty() && selected.back() < int32_t(m_records.size())) {
    m_pList->DeselectAll();
    for (int32_t item : selected) m_pList->Select(size_t(item), true);
  }
  return rc;
}

int ThumbnailPane::LoadDocument(COrvaloUnekDoc* doc, bool noSource) {
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!doc || !pdf || !doc->GetPageView() || pdf->pageCount < 1) return 0;
  // The engine document can be replaced under the same doc, so both pointers are compared. Clear
  // also nulls them, which is why they are set after it.
  if (doc != m_pDoc || pdf != m_pPdf) Clear(false);
  m_pDoc = doc;
  m_pPdf = pdf;
  const int32_t count = pdf->pageCount;
  // Records of another page count are of an earlier state of the document (an undo): made again.
  if (int32_t(m_records.size()) != count) {
    WaitForWorker();
    // Clear leaves m_nextId alone, so a late answer for a dropped record does not match a new one
    // by its id.
    m_records = ThumbnailRecordsFor(noSource ? std::string() : doc->GetLoadedPath(), count, &m_nextId);
    m_bitmaps.clear();
  }
  m_pList->SetItemCount(m_records.size());
  // The page the view shows is the selected one.
  if (m_pList->SelectedItems().empty()) SelectPage(doc->GetPageView()->GetCurPageNum());
  m_pList->RefreshAll();
  // A worker drawing these records goes on (the panes are brought up to date often).
  if (!WorkerRunning()) StartWorker();
  return 0;
}

// The worker goes first, then the records. Because m_pDoc becomes null, a caller that loads again
// must hold its own copy of the document pointer, as ResizeAndRebuild does with its parameter.
void ThumbnailPane::Clear(bool redraw) {
  WaitForWorker();
  m_records.clear();
  m_bitmaps.clear();
  m_pDoc = nullptr;
  m_pPdf = nullptr;
  m_pList->SetItemCount(0);
  if (redraw) m_pList->Refresh();
}

void ThumbnailPane::ShowDocument(COrvaloUnekDoc* doc) {
  if (!doc || !doc->GetPdfDoc()) return;
  LoadDocument(doc);
}

int ThumbnailPane::Reload(COrvaloUnekDoc* doc, bool noSource) {
  // Without this, LoadDocument would keep the records of the same document when the page count has
  // not changed.
  Clear(false);
  return LoadDocument(doc, noSource);
}

void ThumbnailPane::WaitForWorker() {
  // The worker never waits for this thread (its answers are posted), so stopping it cannot hang.
  if (m_pWorker) m_pWorker->Stop();
  m_pWorker.reset();
}

void ThumbnailPane::StartWorker() {
  WaitForWorker();
  // A hidden pane draws nothing; a later LoadDocument starts the worker once the pane is on the
  // screen. The test for empty records also keeps count at 1 or more, which the clamp below needs.
  if (!m_pDoc || m_records.empty() || !IsShownOnScreen()) return;
  // The items on the screen first, then those after them, then those before.
  const int32_t count = int32_t(m_records.size());
  const int32_t first = std::clamp(int32_t(m_pList->GetVisibleRowsBegin()), 0, count - 1);
  std::vector<ThumbnailWorker::Job> jobs;
  for (int32_t k = 0; k < count; k++) {
    // The index wraps round: with 5 records and first 3 the order is 3, 4, 0, 1, 2.
    const ThumbnailInfo& r = m_records[size_t((first + k) % count)];
    // Blank pages have no source path and stay without a picture. Records whose tries are used up
    // are left out, so frequent restarts do not render a broken page again and again.
    if (!r.picture && !r.sourcePath.empty() && r.tries < ThumbnailWorker::kMaxTries)
      jobs.push_back(ThumbnailWorker::Job{r.id, r.sourcePath, r.sourcePage});
  }
  if (jobs.empty()) return;
  // The answer callback runs on the worker and must not hold the pane itself. The weak pointer is
  // resolved on the main thread, where the pane is destroyed, so it cannot vanish between the test
  // and the call.
  std::weak_ptr<ThumbnailPane*> alive = m_pAlive;
  m_pWorker = std::make_unique<ThumbnailWorker>(
      dvkGlobalGet(), m_pDoc->GetOpenPassword(), m_geometry.picture, std::move(jobs),
      [alive](ThumbnailWorker::Result&& result) {
        if (!wxTheApp) return;
        // The posted lambda's captures are const; going through a shared pointer still lets the
        // result be moved out of it.
        auto shared = std::make_shared<ThumbnailWorker::Result>(std::move(result));
        wxTheApp->CallAfter([alive, shared] {
          std::shared_ptr<ThumbnailPane*> pane = alive.lock();
          if (pane && *pane) (*pane)->OnResult(std::move(*shared));
        });
      });
}

void ThumbnailPane::OnResult(ThumbnailWorker::Result&& result) {
  // Answers name their record: one that went meanwhile is not found.
  for (size_t i = 0; i < m_records.size(); i++) {
    ThumbnailInfo& r = m_records[i];
    if (r.id != result.id) continue;
    // Failed renders alone are added up; StartWorker compares the sum with kMaxTries.
    r.tries += result.status ? result.tries : 0;
    if (result.picture) r.picture = result.picture;
    m_pList->RefreshRow(i);
    break;
  }
  // A test driver's state follows the drawing now and then, not at every picture of a long file.
  const int32_t rendered = RenderedCount();
  // With 60 pages the state is written at counts 0 to 9, then at 25, 50 and 60.
  if (rendered < 10 || rendered % 25 == 0 || size_t(rendered) == m_records.size())
    if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

int32_t ThumbnailPane::RenderedCount() const {
  return int32_t(std::count_if(m_records.begin(), m_records.end(), [](const ThumbnailInfo& r) { return bool(r.picture); }));
}

// Labels are made when first drawn and kept until RefreshThumbnails marks them as out of date.
// labelMade is set even if the engine had no label, so a repaint does not ask again. The returned
// reference is good until the records change.
const std::u16string& ThumbnailPane::LabelOf(int32_t item) {
  ThumbnailInfo& r = m_records[size_t(item)];
  if (!r.labelMade) {
    ZPDoc* pdf = m_pDoc ? m_pDoc->GetPdfDoc() : nullptr;
    ichar* label = pdf ? zpDocGetPageLabelStr(pdf, item) : nullptr;
    if (pdf && !label) dvkErrorClear();
    r.label = ThumbnailLabelText(label, item + 1);
    free(label);
    r.labelMade = true;
  }
  return r.label;
}

// Keeps the decoded pictures in order of use. They are keyed by record id, not by row, so moving
// pages does not mix them up. The returned pointer is for immediate drawing: a later call may drop
// that bitmap.
const wxBitmap* ThumbnailPane::BitmapOf(int32_t item) {
  const ThumbnailInfo& r = m_records[size_t(item)];
  if (!r.picture) return nullptr;
  for (auto it = m_bitmaps.begin(); it != m_bitmaps.end(); ++it)
    if (it->first == r.id) {
      // Splicing moves the node to the young end without copying the bitmap.
      m_bitmaps.splice(m_bitmaps.end(), m_bitmaps, it);
      return &m_bitmaps.back().second;
    }
  wxMemoryInputStream stream(r.picture->jpeg.data(), r.picture->jpeg.size());
  wxImage image;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_JPEG)) {
    wxLogDebug("Failed to load page thumbnail: %d", item + 1);
    return nullptr;
  }
  // With 96 kept, the 97th picture pushes out the one unused for longest.
  if (m_bitmaps.size() >= kKeptBitmaps) m_bitmaps.pop_front();
  m_bitmaps.emplace_back(r.id, wxBitmap(image));
  return &m_bitmaps.back().second;
}

void ThumbnailPane::SelectPage(int32_t item) {
  if (item < 0 || size_t(item) >= m_records.size()) return;
  // While this is set the list's selection handler does not turn the page, which would lead back
  // here through PageShown.
  m_bSelecting = true;
  m_pList->DeselectAll();
  m_pList->Select(size_t(item), true);
  m_pList->MakeCurrent(size_t(item));
  // An item already in view keeps the scroll position. The end row is exclusive: with rows 4 to 7
  // showing, item 6 leaves 4 on top, while item 8 becomes the top row.
  m_pList->ScrollToRow(size_t(item) < m_pList->GetVisibleRowsBegin() || size_t(item) >= m_pList->GetVisibleRowsEnd()
                           ? size_t(item)
                           : m_pList->GetVisibleRowsBegin());
  m_bSelecting = false;
}

void ThumbnailPane::PageShown(int32_t page) {
  if (!m_pDoc || !m_pDoc->GetPdfDoc()) return;
  // The page list changed under the records without a word (an undo): they are made again.
  if (int32_t(m_records.size()) != m_pDoc->GetPdfDoc()->pageCount) LoadDocument(m_pDoc);
  // A page of the selection stays in it (a Shift click goes to its page).
  if (page >= 0 && size_t(page) < m_records.size() && !m_pList->IsSelected(size_t(page))) SelectPage(page);
}

bool ThumbnailPane::GetSelectedRange(int32_t& first, int32_t& last) const {
  const std::vector<int32_t> selected = m_pList->SelectedItems();
  if (selected.empty()) {
    first = last = -1;
    return false;
  }
  first = selected.front();
  last = selected.back();
  return true;
}

void ThumbnailPane::DeletePageRecords(const std::vector<int32_t>& ascending) {
  WaitForWorker();
  DeleteThumbnailRecords(m_records, ascending);
  m_pList->SetItemCount(m_records.size());
  m_pList->RefreshAll();
  // Jobs are made for records without a picture alone, so restarting after an edit does not redraw
  // the finished ones.
  StartWorker();
}

int32_t ThumbnailPane::InsertPageRecords(const std::string& sourcePath, int32_t at, int32_t n, int32_t firstSource) {
  // Without records there is nothing to insert into; a later LoadDocument makes them for the whole
  // document instead.
  if (!m_pDoc || m_records.empty()) return -1;
  WaitForWorker();
  const int32_t index = InsertThumbnailRecords(m_records, sourcePath, at, n, firstSource, &m_nextId);
  m_pList->SetItemCount(m_records.size());
  m_pList->RefreshAll();
  StartWorker();
  return index;
}

void ThumbnailPane::MovePageRecords(int32_t first, int32_t count, int32_t target, bool before) {
  WaitForWorker();
  MoveThumbnailRecords(m_records, first, count, target, before);
  m_pList->RefreshAll();
  StartWorker();
}

void ThumbnailPane::ReorderPages(COrvaloUnekView* view, const std::vector<int32_t>& dragged, int32_t drop) {
  if (!view || !m_pDoc) return;
  // The whole plan is made before the first move, since each move shifts the item numbers that
  // dragged and drop refer to.
  const ThumbnailReorder plan = PlanThumbnailReorder(dragged, drop, int32_t(m_records.size()));
  if (plan.moves.empty()) return;
  WaitForWorker();
  {
    wxBusyCursor wait;
    m_pList->DeselectAll();
    // Each move reaches the records through the view's page move.
    for (const ThumbnailMove& move : plan.moves) view->MovePages(nullptr, move.from, 1, move.to, move.before ? 1 : 0);
  }
  // The dragged pages are selected at their new places, with page turns held off meanwhile.
  m_bSelecting = true;
  m_pList->DeselectAll();
  for (int32_t item : plan.selected) m_pList->Select(size_t(item), true);
  m_bSelecting = false;
  m_pList->RefreshAll();
  StartWorker();
}

void ThumbnailPane::RefreshThumbnails(COrvaloUnekDoc* doc) {
  if (m_records.empty()) return;
  for (ThumbnailInfo& r : m_records) {
    r.labelMade = false;
    r.label.clear();
  }
  m_pList->RefreshAll();
  if (doc == m_pDoc) StartWorker();
}

void ThumbnailPane::DeleteSelectedPages() {
  COrvaloUnekView* view = FrameView();
  if (!view) return;
  const std::vector<int32_t> selected = m_pList->SelectedItems();
  const ThumbnailDeleteVerdict verdict = ThumbnailDeleteCheck(selected, int32_t(m_records.size()));
  if (verdict == THUMB_DELETE_NOTHING) return;
  if (AfxMessageBox("Are you sure that you want to delete the selected page/s?", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (verdict == THUMB_DELETE_ALL_REFUSED) {
    AfxMessageBox("You cannot delete all pages in the document.", MB_OK | MB_ICONERROR);
    return;
  }
  WaitForWorker();
  // The view deletes the pages and tells the records.
  view->DeletePages(selected.data(), int32_t(selected.size()));
  // Makes the records again if their number does not match the document's pages, and selects the
  // shown page if nothing is selected.
  LoadDocument(m_pDoc);
}

void ThumbnailPane::MoveSelection(ThumbnailKey key) {
  const int32_t item = ThumbnailSelectionAfterKey(m_pList->SelectedItems(), int32_t(m_records.size()), key);
  if (item < 0) return;
  // Selecting before the page turn means that PageShown finds the item selected and leaves the
  // selection alone.
  SelectPage(item);
  // Items and GetCurPageNum count from 0, GoToPageNum from 1: item 4 is reached with 5.
  if (COrvaloUnekView* view = FrameView(); view && view->GetCurPageNum() != item) view->GoToPageNum(item + 1);
}

wxRect ThumbnailPane::ItemRect(int32_t item) const {
  if (item < 0 || size_t(item) >= m_records.size() || !m_pList->IsVisible(size_t(item))) return wxRect();
  const size_t top = m_pList->GetVisibleRowsBegin();
  // Must stay equal to OnMeasureItem, or the rectangles drift from the drawn rows. With a cell of
  // 120 and a label strip of 30, item 6 under top row 4 starts at 300.
  const int h = m_geometry.cell + FromDIP(30);
  return wxRect(0, int(size_t(item) - top) * h, m_pList->GetClientSize().x, h);
}

// ---- The list

ThumbnailList::ThumbnailList(ThumbnailPane* pane, wxWindowID id) : CellDragList(pane, id), m_pPane(pane) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
    const int item = event.GetSelection();
    // A click can also take an item out of the selection; that does not turn the page.
    if (m_pPane->m_bSelecting || item < 0 || !IsSelected(size_t(item))) return;
    COrvaloUnekView* view = m_pPane->FrameView();
    if (view && view->GetCurPageNum() != item) view->GoToPageNum(item + 1);
  });
  Bind(wxEVT_KEY_DOWN, &ThumbnailList::OnKeyDown, this);
  // The "Pages" menu: the frame's page commands.
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
    std::unique_ptr<wxMenu> menu = ThumbnailPane::NewPagesMenu();
    const int chosen = GetPopupMenuSelectionFromUser(*menu);
    if (chosen != wxID_NONE) ThumbnailPane::RunPagesMenuChoice(chosen);
  });
}

std::unique_ptr<wxMenu> ThumbnailPane::NewPagesMenu() {
  static const struct {
    unsigned id;
    const char* text;
  } items[] = {{3146, "Extract Pages..."}, {4469, "Export Pages"},  {3145, "Delete Pages..."}, {40050, "Replace Pages..."},
               {3147, "Rotate Pages..."},  {3148, "Resize Pages..."}, {3168, "Re-order Pages..."}};
  auto menu = std::make_unique<wxMenu>();
  // Ids above what the toolkit takes go by their stand-ins.
  for (const auto& item : items) menu->Append(CommandToWxId(item.id), wxString::FromUTF8(item.text));
  return menu;
}

bool ThumbnailPane::RunPagesMenuChoice(int chosen) {
  ViewHost* host = ViewHost::Get();
  return host && host->RunCommand(WxIdToCommand(chosen));
}

// The cell plus a strip for the label; ItemRect repeats this sum.
wxCoord ThumbnailList::OnMeasureItem(size_t) const { return m_pPane->m_geometry.cell + FromDIP(30); }

void ThumbnailList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  auto* pane = m_pPane;
  // The list's item count and the records are set one after the other, so a paint may ask for a
  // row that has no record.
  if (n >= pane->m_records.size()) return;
  const ThumbnailGeometry& g = pane->m_geometry;
  const wxRect cell(rect.x + (rect.width - g.cell) / 2, rect.y, g.cell, g.cell);
  const wxBitmap* bitmap = pane->BitmapOf(int32_t(n));
  wxRect picture(cell.x + g.offset, cell.y + g.offset, g.picture, g.picture);
  if (bitmap && bitmap->IsOk()) {
    // Centres the bitmap in the square kept for it: 90 x 120 in a square of 120 moves 15 to the
    // right and 0 down.
    picture = wxRect(cell.x + g.offset + (g.picture - bitmap->GetWidth()) / 2,
                     cell.y + g.offset + (g.picture - bitmap->GetHeight()) / 2, bitmap->GetWidth(), bitmap->GetHeight());
    dc.DrawBitmap(*bitmap, picture.GetTopLeft());
    DrawThumbnailShadow(dc, picture, FromDIP(2), FromDIP(2));
  } else {
    // A page not drawn (yet, or without a source) is an empty cell.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(picture);
  }
  if (int32_t(n) == DropTarget()) {
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), FromDIP(3)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(picture.Inflate(FromDIP(3)));
  }
  std::string utf8;
  if (char* made = istrtoUTF8Alloc(pane->LabelOf(int32_t(n)).c_str())) {
    utf8 = made;
    free(made);
  }
  const wxString shown = wxString::FromUTF8(utf8);
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  dc.SetTextForeground(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  dc.DrawText(shown, ThumbnailLabelRect(rect, picture, dc.GetTextExtent(shown), FromDIP(4)).GetTopLeft());
}

bool ThumbnailList::MayDrag() const { return m_pPane->m_pDoc && m_pPane->m_pDoc->GetPdfDoc(); }

void ThumbnailList::ItemClicked(int32_t item) {
  COrvaloUnekView* view = m_pPane->FrameView();
  // The selection handler may have gone to this page already; the comparison avoids a second turn.
  if (view && view->GetCurPageNum() != item) view->GoToPageNum(item + 1);
}

void ThumbnailList::ItemsDropped(const std::vector<int32_t>& dragged, int32_t drop) {
  if (COrvaloUnekView* view = m_pPane->FrameView())
    view->DropReorderPages(dragged.data(), int32_t(dragged.size()), drop);
}

void ThumbnailList::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_DELETE || key == WXK_BACK || key == WXK_NUMPAD_DELETE) {
    m_pPane->DeleteSelectedPages();
    // Returning without Skip keeps the list's own key handling from acting on the same key.
    return;
  }
  // With Shift held the arrows fall through to the list, which extends the selection itself.
  if (!event.ShiftDown()) {
    switch (key) {
      case WXK_LEFT: m_pPane->MoveSelection(THUMB_KEY_LEFT); return;
      case WXK_RIGHT: m_pPane->MoveSelection(THUMB_KEY_RIGHT); return;
      case WXK_UP: m_pPane->MoveSelection(THUMB_KEY_UP); return;
      case WXK_DOWN: m_pPane->MoveSelection(THUMB_KEY_DOWN); return;
      default: break;
    }
  }
  event.Skip();
}

// ---- The window tests' state

std::string ThumbnailPaneStateJson(wxWindow* window, const wxPoint& origin) {
  auto* pane = dynamic_cast<ThumbnailPane*>(window);
  if (!pane) return "null";
  ThumbnailList* list = pane->GetList();
  const wxPoint listAt = list->GetScreenPosition() - origin;
  std::string items = "[";
  const std::vector<int32_t> selected = list->SelectedItems();
  for (size_t i = 0; i < pane->Records().size(); i++) {
    const wxRect r = pane->ItemRect(int32_t(i));
    std::string rect = "null";
    if (!r.IsEmpty() && list->IsShownOnScreen()) {
      // GetBottom is inclusive, hence the 1. A row cut off by the lower edge is reported up to
      // that edge: top 300 and height 150 in a list 400 high end at 400.
      const int bottom = std::min(r.GetBottom() + 1, list->GetClientSize().y);
      rect = "[" + std::to_string(listAt.x + r.x) + ", " + std::to_string(listAt.y + r.y) + ", " +
             std::to_string(listAt.x + r.GetRight() + 1) + ", " + std::to_string(listAt.y + bottom) + "]";
    }
    items += (i ? ", " : "") + std::string("{\"drawn\": ") + (pane->Records()[i].picture ? "true" : "false") +
             ", \"rect\": " + rect + "}";
  }
  items += "]";
  std::string sel = "[";
  for (size_t i = 0; i < selected.size(); i++) sel += (i ? ", " : "") + std::to_string(selected[i]);
  sel += "]";
  // Only numbers, booleans and fixed names are joined here, so nothing needs escaping.
  return "{\"count\": " + std::to_string(pane->Records().size()) + ", \"rendered\": " +
         std::to_string(pane->RenderedCount()) + ", \"working\": " + (pane->WorkerRunning() ? "true" : "false") +
         ", \"shown\": " + (pane->IsShownOnScreen() ? "true" : "false") + ", \"selected\": " + sel +
         ", \"items\": " + items + "}";
}
