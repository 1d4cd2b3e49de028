// The page view: its members, mouse modes and cursors, current page, layout and zoom services,
// the drawing of the pages from the renderer's pictures, activation and the permission test. The
// window and its message handlers are in orvalounekview_messages.cpp.
#include "gui/view/orvalounekview_public.h"
#include "gui/view/comparisonview.h"

#include "annots/zpacroform.h"
#include "gui/view/textlinktool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/timer.h>

#include "analysis/dvkcomparedoc.h"
#include "analysis/dvkpage.h"
#include "content/zplayer.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "security/zpdocsecurity.h"
#include "document/zpdoccollection.h"
#include "document/zppage.h"
#include "content/zpwatermark.h"
#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "gui/annots/annotlistsync.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/controls/appprefs.h"
#include "gui/features/ui/classviewbar.h"
#include "gui/features/ui/differenceview.h"
#include "gui/features/ui/collectionpane.h"
#include "gui/features/ui/featurepanes.h"
#include "gui/features/ui/thumbnailpane.h"
#include "gui/text/texttoolbar.h"
#include "gui/view/croptool.h"
#include "gui/view/displayswitches.h"
#include "gui/view/docprogress.h"
#include "gui/view/dvkoffscreenclass.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvaloarticlerect.h"
#include "gui/view/orvalounekrect_host.h"
#include "gui/view/orvalounekview_imagecmds.h"
#include "gui/view/pagerenderthread.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "render/render.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/quad.h"
#include "security/zpsecurity_save.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_store.h"
#include "text/zptline.h"
#include "platform/gui/refresh.h"

namespace {

struct ModeCommand {
  unsigned command;
  int mode;
};
// Searched front to back in both directions: Text Plus (3318) comes before the Typewriter (4766),
// which selects the same mode.
constexpr ModeCommand kModeCommands[] = {
    {3155, 0},  {3156, 1},  {3163, 12}, {3164, 13}, {3166, 10},   {3318, 11}, {4766, 11},
    {3167, 9},  {3157, 8},  {3428, 22}, {3159, 3},  {3297, 4},    {3161, 5},  {3160, 6},
    {40124, 7}, {4451, 2},  {3165, 23}, {3206, 14}, {0, -1},
};

// A whole page larger than this many pixels is drawn in parts: the part that shows.
constexpr int64_t kWholePageMaxPixels = int64_t{12} << 20;
// How far beyond the visible part of such a page its drawing reaches, so that small scrolls show
// drawn content at once.
constexpr int32_t kAreaMargin = 256;

bool meets(const ViewRect& a, const ViewRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ViewRect intersect(const ViewRect& a, const ViewRect& b) {
  ViewRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return ViewRect{0, 0, 0, 0};
  return r;
}

bool contains(const ViewRect& outer, const ViewRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

OCRect oc(const ViewRect& r) { return OCRect{r.left, r.top, r.right, r.bottom}; }

uint32_t rgbOf(const wxColour& c) {
  return (uint32_t(c.Red()) << 16) | (uint32_t(c.Green()) << 8) | uint32_t(c.Blue());
}

template <class Pane>
Pane* findPane(ViewHost* host, const char* name) {
  return dynamic_cast<Pane*>(host->FindPaneWindow(name));
}

}  // namespace

// A drawing of the visible part of a page too large to draw whole.
struct COrvaloUnekView::AreaPicture {
  double zoom = 0;
  ViewRect rect{};  // view pixels it covers
  PageRenderRequest request;
  std::shared_ptr<const OCPicture> picture;  // null while it is being drawn
  // The drawing this one replaces, shown meanwhile where it still lies (same zoom).
  ViewRect previousRect{};
  std::shared_ptr<const OCPicture> previous;
  // Parts of picture were drawn again after an edit: the renderer draws it afresh once it can.
  bool patched = false;
};

CViewPresetBracket::CViewPresetBracket(const COrvaloUnekView* view) : m_pFrame(ViewHost::Get()) {
  if (m_pFrame) m_pFrame->PresetView(const_cast<COrvaloUnekView*>(view), true);
}

CViewPresetBracket::~CViewPresetBracket() {
  if (m_pFrame) m_pFrame->PresetView(nullptr, false);
}

int DefaultToolMode(int preference) {
  switch (preference) {
    case 1: return 0;   // hand
    case 2: return 12;  // object
    case 3: return 11;  // text plus
    default: return 10; // text edit
  }
}

int CommandToMouseMode(unsigned command) {
  for (const ModeCommand& entry : kModeCommands)
    if (entry.command == command && entry.command != 0) return entry.mode;
  return -1;
}

unsigned MouseModeToCommand(int mode) {
  for (const ModeCommand& entry : kModeCommands)
    if (entry.mode == mode && entry.command != 0) return entry.command;
  return 0;
}

bool MouseModeSwitchRepaints(int old, int now, bool repaint) {
  if (old == now) return false;
  // The hyperlink tool shows the links, the table, info and snapshot tools their areas.
  if (old == MOUSE_MODE_HYPERLINK || now == MOUSE_MODE_HYPERLINK || old == MOUSE_MODE_TABLE_BOX ||
      old == MOUSE_MODE_INFO_AREA || old == MOUSE_MODE_SNAPSHOT)
    return true;
  if (!repaint) return false;
  const bool objectOld = old == MOUSE_MODE_OBJECT || old == MOUSE_MODE_ROTATE;
  if (old == MOUSE_MODE_OBJECT && now != MOUSE_MODE_ROTATE) return true;
  if (old == MOUSE_MODE_ROTATE && now != MOUSE_MODE_OBJECT) return true;
  if (!objectOld && (now == MOUSE_MODE_OBJECT || now == MOUSE_MODE_ROTATE)) return true;
  return old == MOUSE_MODE_TEXT_EDIT || old == MOUSE_MODE_TEXT_PLUS;
}

bool PermissionAllows(int32_t perms, int workMode, bool ownerAuthorised, unsigned flags) {
  if (workMode == 2 && ownerAuthorised) return true;
  uint32_t p = static_cast<uint32_t>(perms);
  if (workMode == 0) p &= ~0x528u;  // viewing: no changes, notes, form filling or assembly
  else if (workMode == 1) p &= ~0x408u;  // commenting: no changes or assembly
  return (p & flags) == flags;
}

// ---- Construction ---------------------------------------------------------------------------------

COrvaloUnekView::COrvaloUnekView()
    : m_pLayout(std::make_unique<COrvaloUnekViewLayout>()), m_pAlive(std::make_shared<COrvaloUnekView*>(this)) {
  m_pRectHost = std::make_unique<ViewRectHost>(this);
  m_pAnnotRect = std::make_unique<CAnnotRect>();
  m_pArticleRect = std::make_unique<CArticleRect>();
  m_pAnnotRect->SetView(this);
  m_pArticleRect->SetView(this);
  CreateAnnotationLayer();
}

// A view that goes away while its window or the frame still names it as preset must not be
// answered for afterwards; its window goes with it (a failed open leaves no window).
COrvaloUnekView::~COrvaloUnekView() {
  *m_pAlive = nullptr;
  // Nothing takes a page record again while the view goes.
  m_bClosing = true;
  m_pViewDC.reset();
  m_pRenderer.reset();
  ReleaseLoadedPages();
  ViewHost* host = ViewHost::Get();
  if (host) host->ForgetLinkDialogView(this);
  if (TextToolBar* bar = HostTextToolBar(); bar && bar->view == this) bar->Detach();
  if (host && host->m_pPanesDocument && host->m_pPanesDocument == GetDocument()) host->m_pPanesDocument = nullptr;
  if (wxWindow* bookmarks = host ? host->FindPaneWindow("Bookmarks") : nullptr) ForgetBookmarksView(bookmarks, this);
  if (auto* files = host ? findPane<CollectionPane>(host, "Portfolios") : nullptr; files && files->ShowsDocument(GetDocument()))
    files->Clear(true);
  AnnotListForgetView(this);
  // The layers pane's items are the document's layers.
  if (CClassViewBar* layers = host ? findPane<CClassViewBar>(host, "Layers") : nullptr; layers && layers->GetView() == this)
    layers->ClearLayers();
  // So are the thumbnail pane's records.
  if (ThumbnailPane* thumbnails = host ? findPane<ThumbnailPane>(host, "Thumbnails") : nullptr;
      thumbnails && thumbnails->GetDocument() == GetDocument())
    thumbnails->Clear(true);
  DetachCanvas();
  if (wxWindow* window = m_pChildFrame) {
    m_pChildFrame = nullptr;
    if (auto* shown = dynamic_cast<ViewWindow*>(window)) shown->ForgetView(this);
    window->Destroy();
  } else if (auto* shown = dynamic_cast<ViewWindow*>(GetFrame())) {
    // A window the view was given, not one it made: it stays, without this view.
    shown->ForgetView(this);
  } else if (host) {
    host->ForgetPresetView(this);
  }
}

COrvaloUnekDoc* COrvaloUnekView::GetDocument() const {
  return dynamic_cast<COrvaloUnekDoc*>(wxView::GetDocument());
}

bool COrvaloUnekView::OnClose(bool deleteWindow) {
  if (COrvaloUnekDoc* doc = GetDocument())
    if (!doc->IsClosing() && !doc->Close()) return false;
  if (deleteWindow && m_pChildFrame) {
    wxWindow* window = m_pChildFrame;
    DetachCanvas();
    m_pChildFrame = nullptr;
    if (auto* shown = dynamic_cast<ViewWindow*>(window)) shown->ForgetView(this);
    window->Destroy();
  }
  return true;
}

void COrvaloUnekView::OnInitialUpdate() {
  RegisterDropTarget();
  if (Pdf()) {
    // The second run sees the scroll bars that the first one caused.
    CalcPageLayout();
    CalcPageLayout();
  }
  RedrawAll();
}

void COrvaloUnekView::OnUpdate(wxView*, wxObject*) { RedrawAll(); }

ZPDoc* COrvaloUnekView::Pdf() const { return m_pPdf ? m_pPdf : GetViewPdfDoc(this); }

// ---- The document ---------------------------------------------------------------------------------

void COrvaloUnekView::AttachPdf(ZPDoc* pdf, const std::string& path, const std::string& password) {
  if (pdf == m_pPdf && path == m_path && password == m_password) return;
  m_pRenderer.reset();
  // Another document (or none): the snapshot of the old one goes, and one posted is not written.
  m_bSnapshotPending = false;
  m_nSnapshotError = 0;
  m_snapshot.Clear();
  // The objects kept for undo belong to the old document's pages.
  ClearAnnotationLayer();
  ForgetPagePictures();
  m_pPdf = pdf;
  m_path = path;
  m_password = password;
  m_pPageSource = pdf ? std::make_unique<ZPDocPageSource>(pdf) : nullptr;
  SyncWindowState();
  m_pLayout->SetPageSource(m_pPageSource.get());
  if (pdf && !path.empty()) StartRenderer();
  ApplyScroll();
}

void COrvaloUnekView::StartRenderer() {
  // The answers come on the worker; the window is the main thread's, so they are posted there.
  // Without an application (tests without a display) nothing could take them.
  if (!wxTheApp) return;
  std::weak_ptr<COrvaloUnekView*> alive = m_pAlive;
  // An edited document is drawn from its snapshot, opened with the password it was written with.
  const bool fromSnapshot = !m_snapshot.Path().empty();
  // Answers of a renderer that has been replaced meanwhile are of an older document: dropped.
  const uint64_t generation = ++m_nRendererGeneration;
  m_pRenderer = std::make_unique<PageRenderThread>(
      dvkGlobalGet(), fromSnapshot ? m_snapshot.Path() : m_path, fromSnapshot ? m_snapshot.Password() : m_password, [alive, generation](PageRenderResult&& result) {
        if (!wxTheApp) return;
        auto shared = std::make_shared<PageRenderResult>(std::move(result));
        wxTheApp->CallAfter([alive, shared, generation] {
          std::shared_ptr<COrvaloUnekView*> view = alive.lock();
          if (view && *view && (*view)->m_nRendererGeneration == generation) (*view)->OnRendered(std::move(*shared));
        });
      },
      zpDocGetOrderLayerStates(Pdf()));
  m_pRenderer->SetDisplaySwitches(CurrentDisplaySwitches());
}

void COrvaloUnekView::SyncDisplaySwitches() {
  if (!m_pRenderer) return;
  const PageDisplaySwitches now = CurrentDisplaySwitches();
  if (m_pRenderer->GetDisplaySwitches() == now) return;
  m_pRenderer->SetDisplaySwitches(now);
  // The parts of large pages were drawn with the old switches: they show until drawn again.
  for (auto& [page, area] : m_areaPictures) {
    if (!area || !area->picture) continue;
    area->previous = area->picture;
    area->previousRect = area->rect;
    area->picture.reset();
  }
}

void COrvaloUnekView::ResetToolsForDocument(int page, int mode) {
  CViewPresetBracket preset(this);
  // The chosen chain was of the document that went.
  DeleteTextLinkTool();
  if (COrvaloUnekDoc* doc = GetDocument())
    if (doc->GetPdfDoc() && doc->GetPdfDoc() != m_pPdf)
      AttachPdf(doc->GetPdfDoc(), doc->GetLoadedPath(), doc->GetOpenPassword());
  // The text editor's positions were into the document that went.
  if (m_pTextEditor) m_pTextEditor->ForgetDocument();
  if (page == -1) {
    GoToPage(0, 1);
    ScrollToPosition(ViewPoint{0, 0});
  } else {
    GoToPage(page, 1);
  }
  const bool modify = HasPermission(VIEW_PERM_MODIFY);
  int start = MOUSE_MODE_HAND;
  if (!modify && !HasPermission(VIEW_PERM_FILL_FORMS)) start = MOUSE_MODE_HAND;
  else if (mode != 0) start = mode;
  else if (modify) start = DefaultToolMode(GetAppPrefs() ? GetAppPrefs()->defaultTool : 0);
  else start = MOUSE_MODE_TEXT_PLUS;
  SetMouseMode(start, false);
  // The clipped-text task dialog shows again for this document.
  WriteProfileInt("TaskDialog", "delTextClipTaskDlg", 0);
}

bool COrvaloUnekView::EndTools(bool deleteEditor) {
  // What a tool leaves over the page is its rubber band, which goes with it (drawing it again
  // removes it), a drawing tool under way (the Pen finishes its shape) and the text editor's block.
  if (m_overlay) DrawXorRect(*m_overlay);
  if (m_pTextEditor && m_pTextEditor->Cursor().CaretLine()) m_pTextEditor->EndEditing();
  if (deleteEditor && m_pTextEditor) m_pTextEditor->ForgetDocument();
  EndDrawingTools();
  CancelCropTool();
  DeleteTextLinkTool();
  return !m_overlay && !IsTextEditActive();
}

void COrvaloUnekView::ReleaseDocumentState() {
  CViewPresetBracket preset(this);
  // The bookmarks pane's items are objects of the document about to go.
  if (ViewHost* host = ViewHost::Get())
    if (wxWindow* bookmarks = host->FindPaneWindow("Bookmarks")) ForgetBookmarksView(bookmarks, this);
  // So are the comments pane's.
  AnnotListForgetView(this);
  // The portfolio pane lists the files of the portfolio about to go; a member switch keeps it.
  if (ViewHost* host = ViewHost::Get())
    if (auto* files = findPane<CollectionPane>(host, "Portfolios");
        files && files->ShowsDocument(GetDocument()) && !GetDocument()->m_switchingMember)
      files->Clear(true);
  if (ViewHost* host = ViewHost::Get())
    if (CClassViewBar* layers = findPane<CClassViewBar>(host, "Layers"); layers && layers->GetView() == this) layers->ClearLayers();
  // The thumbnail pane's records are of the document's pages.
  if (ViewHost* host = ViewHost::Get())
    if (ThumbnailPane* thumbnails = findPane<ThumbnailPane>(host, "Thumbnails"); thumbnails && thumbnails->GetDocument() == GetDocument())
      thumbnails->Clear(true);
  // So are the link dialog's link and its view's page points.
  if (ViewHost* host = ViewHost::Get()) host->ForgetLinkDialogView(this);
  EndTools(true);
  if (m_pTextEditor) m_pTextEditor->ForgetDocument();
  DeleteObjectTool();
  m_overlay.reset();
  AttachPdf(nullptr, {}, {});
  if (m_pCurPage) {
    zpPageRelease(m_pCurPage);
    m_pCurPage = nullptr;
  }
  FreePageLayout();
  ScrollToPosition(ViewPoint{0, 0});
  m_pLayout->SetZoom(1.0, ZOOM_FREE);
  m_pageBoxText.clear();
  RedrawAll();
}

void COrvaloUnekView::SetClosing(bool closing) {
  m_bClosing = closing;
  if (closing && m_pRenderer) m_pRenderer->Cancel(this);
}

// ---- Current page ---------------------------------------------------------------------------------

int COrvaloUnekView::GetCurPageNum() const { return m_pLayout->GetCurPageNum(); }

bool COrvaloUnekView::CurPageHasFields() const {
  ZPPage* page = GetCurPage();
  return page && zpPageGetFieldList(page) != nullptr;
}

ZPPage* COrvaloUnekView::GetCurPage() const {
  if (!Pdf() || GetCurPageNum() < 0) return nullptr;
  // Redrawing after an edit lets go of every page record the view holds, the current one among
  // them (ForgetPagePictures, also from the renderer's catch-up timer), and a page operation may
  // have moved another page into the current place: the record is taken again here, so that it is
  // there whenever the document has a current page. Not while the document goes (its pages would
  // outlive it) or when none is attached.
  if (m_pPdf && !m_bClosing) TakeCurPage();
  return m_pCurPage;
}

int COrvaloUnekView::SetCurPage(int32_t index) {
  if (index < 0 || index >= m_pLayout->GetPageCount()) return 0;
  if (index == GetCurPageNum() && m_pCurPage) return 1;
  // The link-text tool's chain is one of the page left (the same page's record taken again keeps it).
  if (m_pLinkTool && index != GetCurPageNum()) m_pLinkTool->Reset();
  m_pLayout->SetCurPage(index);
  TakeCurPage();
  UpdatePageNumberBox(false);
  return 1;
}

// The current page's record follows the layout's current page: one reference, given back when
// another page becomes current.
void COrvaloUnekView::TakeCurPage() const {
  const int32_t cur = GetCurPageNum();
  ZPDoc* pdf = Pdf();
  if (m_pCurPage && (!pdf || zpPageGetIndex(m_pCurPage) != cur)) {
    zpPageRelease(m_pCurPage);
    m_pCurPage = nullptr;
  }
  if (!m_pCurPage && pdf && cur >= 0 && cur < m_pLayout->GetPageCount()) m_pCurPage = zpDocGetPage(pdf, cur);
}

// ---- Layout, zoom, navigation ---------------------------------------------------------------------

wxWindow* COrvaloUnekView::GetCanvas() const { return m_pCanvas; }
COrvaloUnekViewLayout& COrvaloUnekView::GetLayout() { return *m_pLayout; }

void COrvaloUnekView::CalcPageLayout() {
  CViewPresetBracket preset(this);
  SyncWindowState();
  m_pLayout->CalcPageLayout();
  ApplyScroll();
}

void COrvaloUnekView::FreePageLayout() { m_pLayout->FreePageLayout(); }

int COrvaloUnekView::SetZoom(double factor, int mode) {
  CViewPresetBracket preset(this);
  SyncWindowState();
  int rc = m_pLayout->SetZoom(factor, mode);
  ApplyScroll();
  RedrawAll();
  if (m_nMouseMode == MOUSE_MODE_ZOOM) SetModeCursor(m_nMouseMode);
  return rc;
}

double COrvaloUnekView::GetZoomFactor() const { return m_pLayout->GetZoomFactor(); }
int COrvaloUnekView::GetZoomMode() const { return m_pLayout->GetZoomMode(); }

bool COrvaloUnekView::ZoomIn(const ViewPoint* clientAnchor) { return ZoomStep(true, clientAnchor); }
bool COrvaloUnekView::ZoomOut(const ViewPoint* clientAnchor) { return ZoomStep(false, clientAnchor); }

bool COrvaloUnekView::ZoomToClientRect(const ViewRect& client) {
  CViewPresetBracket preset(this);
  SyncWindowState();
  if (!m_pLayout->ZoomToRect(m_pLayout->ClientRectToView(client), 0)) return false;
  ApplyScroll();
  RedrawAll();
  return true;
}

bool COrvaloUnekView::ZoomStep(bool in, const ViewPoint* clientAnchor) {
  CViewPresetBracket preset(this);
  SyncWindowState();
  COrvaloUnekViewLayout& layout = *m_pLayout;
  // The page point under the anchor, to be put back under it (the layout brings it to the centre).
  ViewPoint anchor{0, 0};
  ZPPoint point{0, 0};
  int32_t page = -1;
  if (clientAnchor) {
    anchor = layout.ClientToView(*clientAnchor);
    page = layout.ScreenToPagePoint(anchor, &point);
  }
  if (!(in ? layout.ZoomIn(page >= 0 ? &anchor : nullptr) : layout.ZoomOut(page >= 0 ? &anchor : nullptr)))
    return false;
  if (page >= 0) {
    const ViewPoint v = layout.PageToScreenPoint(page, point);
    layout.ScrollToPosition(ViewPoint{v.x - clientAnchor->x, v.y - clientAnchor->y});
  }
  ApplyScroll();
  RedrawAll();
  if (m_nMouseMode == MOUSE_MODE_ZOOM) SetModeCursor(m_nMouseMode);
  return true;
}

bool COrvaloUnekView::GoToPage(int32_t page, int flag) {
  CViewPresetBracket preset(this);
  SyncWindowState();
  if (flag) RedrawAll();
  if (!m_pLayout->GoToPage(page)) return false;
  TakeCurPage();
  // A page gone to stays current while it is on the client's centre line.
  m_nPreferredPage = page;
  ApplyScroll();
  UpdatePageNumberBox(false);
  return true;
}

bool COrvaloUnekView::GoToPageNum(int32_t number) { return GoToPage(number - 1, 1); }

int COrvaloUnekView::ScrollByCommand(int kind, int32_t count) {
  CViewPresetBracket preset(this);
  SyncWindowState();
  int rc = m_pLayout->ScrollByCommand(kind, count);
  TakeCurPage();
  ApplyScroll();
  return rc;
}

void COrvaloUnekView::ScrollToPosition(const ViewPoint& p) {
  m_pLayout->ScrollToPosition(p);
  ApplyScroll();
}

void COrvaloUnekView::ShowPageRect(int32_t page, const ZPRect& rect) {
  wxWindow* canvas = GetCanvas();
  if (!canvas) return;
  const ViewRect v = m_pLayout->PageToScreenRect(page, rect);
  const ViewRect c = m_pLayout->ViewRectToClient(v);
  const wxSize size = canvas->GetClientSize();
  if (c.left < 0 || c.top < 0 || c.right > size.x || c.bottom > size.y)
    ScrollToPosition(ViewPoint{std::max(0, (v.left + v.right) / 2 - size.x / 2),
                               std::max(0, (v.top + v.bottom) / 2 - size.y / 2)});
  canvas->Refresh();
}

void COrvaloUnekView::RedrawAll() {
  ++m_nRedraws;
  m_bFullyDrawn = false;  // until the next paint shows what is there now
  if (m_pCanvas) m_pCanvas->Refresh(false);
}

ViewRect COrvaloUnekView::GetPageRect(int32_t page) { return m_pLayout->GetPageRect(page); }
int32_t COrvaloUnekView::PageAtPoint(const ViewPoint& p) { return m_pLayout->PageAtPoint(p); }
int32_t COrvaloUnekView::GetWidestPageWidth() { return Pdf() ? m_pLayout->GetWidestPageWidth() : 0; }

bool COrvaloUnekView::IsPageInUse(int32_t) const {
  // Only the object-selection tool and the text editor hold pages beyond the visible ones, and
  // neither exists yet.
  return false;
}

// ---- Page-number box ------------------------------------------------------------------------------

void COrvaloUnekView::UpdatePageNumberBox(bool force) {
  const int32_t cur = GetCurPageNum();
  if (cur < 0 || !Pdf()) return;
  // Written at once: a box written later than the page shows lags behind the screen. An unchanged
  // text costs nothing.
  if (!force && m_pageBoxText == std::to_string(cur + 1) + " / " + std::to_string(m_pLayout->GetPageCount())) return;
  WritePageBox();
}

void COrvaloUnekView::WritePageBox() {
  const int32_t cur = GetCurPageNum();
  const int32_t count = m_pLayout->GetPageCount();
  if (cur < 0 || cur >= count) return;
  char text[32];
  snprintf(text, sizeof text, "%d / %d", cur + 1, count);
  ViewHost* frame = ViewHost::Get();
  // The user's typing in the box is kept.
  if (frame && frame->PageBoxHasFocus()) return;
  m_pageBoxText = text;
  // Only the active document's view writes the frame's box.
  if (frame && frame->ActiveView() == this) frame->SetPageBoxText(wxString::FromUTF8(text));
  // The thumbnail pane marks the page shown.
  if (ThumbnailPane* thumbnails = frame && frame->ActiveView() == this ? FindThumbnailPane() : nullptr;
      thumbnails && thumbnails->GetDocument() == GetDocument())
    thumbnails->PageShown(cur);
}

// ---- Drawing --------------------------------------------------------------------------------------

void COrvaloUnekView::OnDraw(wxDC* dc) {
  if (m_nSkipPaints > 0) {
    --m_nSkipPaints;
    return;
  }
  if (m_bDrawing) return;
  CViewPresetBracket preset(this);
  ++m_nPaints;
  CatchUpClientSize();
  std::vector<int32_t> visible;
  SyncDisplaySwitches();
  m_pPaintDC = dc;
  m_bDrawing = true;
  DrawPages(dc, &visible);
  // An operation that lets the window paint holds the document: the pictures already made show,
  // and the tools, the page list and the renderer's requests wait for the paint after it.
  if (DocWorkUnderWay()) {
    m_bDrawing = false;
    m_pPaintDC = nullptr;
    return;
  }
  PaintToolRects(dc);
  PaintCropTool(dc);
  PaintObjectTool(dc);
  PaintSelectRects(dc);
  PaintGuides(dc);
  PaintDrawTools(dc);
  PaintTextEditor(dc);
  m_bDrawing = false;
  m_pPaintDC = nullptr;
  // No page visible (nothing to draw, or no document): the previous list stays as it was.
  if (visible.empty() && Pdf() && !m_bClosing) return;
  UpdateVisiblePages(std::move(visible));
  // The link-text tool numbers its chain's boxes on the pages now visible.
  if (m_nMouseMode == MOUSE_MODE_LINK_TEXT && m_pLinkTool) m_pLinkTool->DrawNumbers(0, dc);
  SyncHitWindows();
  SyncAnnotationLayer(dc);
  RequestMissingPages();
  m_bFullyDrawn = !m_visiblePages.empty();
  for (int32_t page : m_visiblePages)
    if (!PagePictureReady(page)) m_bFullyDrawn = false;
  if (m_bFullyDrawn && m_drawnHook && m_pSelectObj) m_pSelectObj->NoteDrawn();
  if (m_bFullyDrawn && m_drawnHook) m_drawnHook();
}

// The toolkit may change the client area without a size event (a scroll bar that turns out to float
// over the pages gives its width back): the layout follows after the paint.
void COrvaloUnekView::CatchUpClientSize() {
  if (!m_pCanvas || !wxTheApp || m_nSizeDepth > 0) return;
  const wxSize client = m_pCanvas->GetClientSize();
  const ViewWindowState& window = m_pLayout->GetWindow();
  if (client.x == window.clientWidth && client.y == window.clientHeight) return;
  std::weak_ptr<COrvaloUnekView*> alive = m_pAlive;
  wxTheApp->CallAfter([alive] {
    std::shared_ptr<COrvaloUnekView*> view = alive.lock();
    if (view && *view) (*view)->OnCanvasSize();
  });
}

void COrvaloUnekView::DrawPages(wxDC* dc, std::vector<int32_t>* visible) {
  visible->clear();
  if (!dc || !m_pCanvas) return;
  const uint32_t background = rgbOf(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
  const wxSize client = m_pCanvas->GetClientSize();
  if (!Pdf() || m_bClosing) {
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(wxBrush(wxColour(background >> 16, (background >> 8) & 0xFF, background & 0xFF)));
    dc->DrawRectangle(0, 0, client.x, client.y);
    m_bDrawn = false;
    return;
  }
  // The area to repaint, in view coordinates.
  wxRect box = m_pCanvas->GetUpdateRegion().GetBox();
  if (box.IsEmpty()) box = wxRect(0, 0, client.x, client.y);
  const ViewRect clip = m_pLayout->ClientRectToView(ViewRect{box.x, box.y, box.x + box.width, box.y + box.height});
  OCMemDC buffer(oc(clip));
  // A buffer that cannot be made paints nothing; the next paint tries again.
  if (!buffer.IsValid()) return;
  buffer.FillSolid(oc(clip), background);
  const ViewRect visibleArea = m_pLayout->GetVisibleArea();
  const double z = m_pLayout->GetZoomFactor();
  const int32_t gx = m_pLayout->GapX(z), gy = m_pLayout->GapY(z), my = m_pLayout->MarginY(z);
  const int32_t n = m_pLayout->GetPageCount();
  for (int32_t i = 0; i < n; i++) {
    const ViewRect r = m_pLayout->GetPageRect(i);
    m_pLayout->SetPageOrigin(i, float(r.left), float(r.top));
    const ViewRect s{r.left, r.top, r.right + gx, r.bottom + gy};
    if (r.Width() > 0 && r.Height() > 0 && meets(s, clip)) {
      buffer.FillSolid(OCRect{r.left + gx, r.top + gy, r.right + gx, r.bottom + gy}, 0x000000);
      if (meets(r, clip)) {
        buffer.FillSolid(oc(r), 0xFFFFFF);
        DrawPage(buffer, i, r, clip);
      }
      m_bDrawn = true;
      visible->push_back(i);
    } else if (meets(r, visibleArea)) {
      visible->push_back(i);
    }
    // The next row starts below the visible area: no further page shows.
    if (i < n - 1 && int64_t(r.bottom) + my > visibleArea.bottom && m_pLayout->GetPageRect(i + 1).top > r.top) break;
  }
  // The tools' rubber band, drawn over the pages as state (no inverted pixels).
  if (m_overlay) buffer.FrameRect(oc(*m_overlay), 0x000000);
  // One transfer to the window, at the repainted area's place in the client.
  dc->DrawBitmap(buffer.ToBitmap(), box.x, box.y, false);
  // Eight screen pixels in page units for the tools' snapping.
  zpSetSnapDistance(float(8.0 / z));
  if (!DocWorkUnderWay()) FollowScrollPosition();
  // The comparison view beside this one shows the same places.
  if (auto* comparison = dynamic_cast<CComparisonView*>(FindComparisonView())) comparison->Follow();
}

void COrvaloUnekView::FollowScrollPosition() {
  // The text editor and the object tools keep the page they work on current.
  if (!Pdf() || m_bClosing || IsEditingText() || IsObjectOrRotateMode(m_nMouseMode)) return;
  const int32_t choice = m_pLayout->ChooseCurrentPage(m_nPreferredPage >= 0 ? m_nPreferredPage : GetCurPageNum());
  if (choice != m_nPreferredPage) m_nPreferredPage = -1;
  if (choice >= 0) SetCurPage(choice);
  UpdatePageNumberBox(false);
}

void COrvaloUnekView::DrawPage(OCMemDC& buffer, int32_t page, const ViewRect& r, const ViewRect& clip) {
  const ViewRect cut = intersect(r, clip);
  const double z = m_pLayout->GetZoomFactor();
  if (m_failedPages.count(page)) return;  // a page that failed to draw stays white
  if (WantsArea(page)) {
    auto it = m_areaPictures.find(page);
    if (it != m_areaPictures.end() && it->second->zoom == z) {
      const AreaPicture& area = *it->second;
      if (area.picture) {
        buffer.DrawPicture(*area.picture, area.rect.left, area.rect.top, oc(intersect(cut, area.rect)));
        return;
      }
      if (area.previous) {
        buffer.DrawPicture(*area.previous, area.previousRect.left, area.previousRect.top,
                           oc(intersect(cut, area.previousRect)));
        return;
      }
    }
  } else if (auto picture = ShownPagePicture(page, z)) {
    buffer.DrawPicture(*picture, r.left, r.top, oc(cut));
    return;
  }
  // The page's older picture, scaled, until the drawing at this zoom is there.
  auto it = m_lastPictures.find(page);
  if (it != m_lastPictures.end() && it->second) buffer.DrawPictureScaled(*it->second, oc(r), oc(cut));
}

bool COrvaloUnekView::WantsArea(int32_t page) {
  const ViewRect r = m_pLayout->GetPageRect(page);
  return int64_t(r.Width()) * r.Height() > kWholePageMaxPixels;
}

bool COrvaloUnekView::PagePictureReady(int32_t page) {
  if (m_failedPages.count(page)) return true;
  if (!m_pRenderer) return false;
  const double z = m_pLayout->GetZoomFactor();
  if (WantsArea(page)) {
    auto it = m_areaPictures.find(page);
    const ViewRect needed = intersect(m_pLayout->GetPageRect(page), m_pLayout->GetVisibleArea());
    return it != m_areaPictures.end() && it->second->picture && it->second->zoom == z &&
           contains(it->second->rect, needed);
  }
  return ShownPagePicture(page, z) != nullptr;
}

std::shared_ptr<const OCPicture> COrvaloUnekView::GetShownPagePicture(int32_t page) const {
  return ShownPagePicture(page, m_pLayout->GetZoomFactor());
}

std::shared_ptr<const OCPicture> COrvaloUnekView::ShownPagePicture(int32_t page, double z) const {
  auto it = m_patchedPictures.find(page);
  if (it != m_patchedPictures.end() && it->second.zoom == z) return it->second.picture;
  // The renderer's picture of a page edited since its document was written shows the page as it was.
  if (!m_pRenderer || m_editedPages.count(page)) return nullptr;
  return m_pRenderer->Find(page, z, 0);
}

// Asks the renderer for every visible page without its drawing, in page order; what the view asked
// before and no longer needs is superseded.
void COrvaloUnekView::RequestMissingPages() {
  if (!m_pRenderer || m_bClosing) return;
  const double z = m_pLayout->GetZoomFactor();
  const ViewRect visibleArea = m_pLayout->GetVisibleArea();
  std::vector<PageRenderRequest> requests;
  for (int32_t page : m_visiblePages) {
    // The renderer's document is behind for an edited page: it waits for the renderer's restart.
    if (m_editedPages.count(page)) continue;
    // A patched picture shows until the renderer has drawn the page afresh. One patched at another
    // zoom no longer shows, and no drawing at this zoom would take it away: it goes (else every
    // paint asked the renderer for the page again, and the view was never drawn).
    auto stale = m_patchedPictures.find(page);
    if (stale != m_patchedPictures.end() && stale->second.zoom != z) m_patchedPictures.erase(stale);
    auto shown = m_areaPictures.find(page);
    const bool patched = m_patchedPictures.count(page) || (shown != m_areaPictures.end() && shown->second->patched);
    if (PagePictureReady(page) && !patched) continue;
    if (!WantsArea(page)) {
      PageRenderRequest request;
      request.page = page;
      request.zoom = z;
      requests.push_back(request);
      continue;
    }
    const ViewRect r = m_pLayout->GetPageRect(page);
    auto& entry = m_areaPictures[page];
    const ViewRect needed = intersect(r, visibleArea);
    if (!entry || entry->zoom != z || !contains(entry->rect, needed)) {
      const ViewRect grown{needed.left - kAreaMargin, needed.top - kAreaMargin, needed.right + kAreaMargin,
                           needed.bottom + kAreaMargin};
      auto area = std::make_shared<AreaPicture>();
      area->zoom = z;
      area->rect = intersect(r, grown);
      ZPRect points;
      if (m_pLayout->ScreenToPageRectOn(page, area->rect, &points) != 0) continue;
      area->request.page = page;
      area->request.zoom = z;
      area->request.useArea = true;
      area->request.area = points;
      area->request.width = area->rect.Width();
      area->request.height = area->rect.Height();
      // The older drawing shows until the new one is there.
      if (entry && entry->zoom == z) {
        area->previous = entry->picture ? entry->picture : entry->previous;
        area->previousRect = entry->picture ? entry->rect : entry->previousRect;
      }
      entry = area;
    }
    requests.push_back(entry->request);
  }
  // Once the visible pages are asked for, the page before and the page after them are drawn ahead,
  // so that turning a page shows a finished drawing at once. The renderer keeps those two already
  // (visible + 2), so this loads nothing beyond that bound.
  if (!m_visiblePages.empty()) {
    const int32_t count = m_pLayout->GetPageCount();
    for (int32_t page : {m_visiblePages.back() + 1, m_visiblePages.front() - 1}) {
      if (page < 0 || page >= count || WantsArea(page) || m_failedPages.count(page) || m_editedPages.count(page)) continue;
      if (m_pRenderer->Find(page, z, 0)) continue;
      PageRenderRequest request;
      request.page = page;
      request.zoom = z;
      requests.push_back(request);
    }
  }
  m_pRenderer->Render(this, requests);
}

void COrvaloUnekView::OnRendered(PageRenderResult&& result) {
  if (result.view != this) return;
  const int32_t page = result.request.page;
  if (result.status == DVK_ERR_CANCEL) return;  // superseded: a newer request follows
  // Drawn from the document as it was before an edit of the page (the patched picture stays).
  if (m_editedPages.count(page)) return;
  const bool kept = std::find(m_visiblePages.begin(), m_visiblePages.end(), page) != m_visiblePages.end();
  if (result.status != 0) {
    m_failedPages[page] = result.status;
    ReportRenderFailure(page, result.status, result.message);
  } else if (result.request.useArea) {
    auto it = m_areaPictures.find(page);
    if (it == m_areaPictures.end() || !(it->second->request == result.request)) return;  // an older part
    it->second->picture = result.picture;
    it->second->patched = false;
  } else if (kept) {
    m_lastPictures[page] = result.picture;
    auto patched = m_patchedPictures.find(page);
    if (patched != m_patchedPictures.end() && patched->second.zoom == result.request.zoom) m_patchedPictures.erase(patched);
  }
  if (!kept || !m_pCanvas) return;
  const ViewRect client = m_pLayout->ViewRectToClient(m_pLayout->GetPageRect(page));
  RefreshArea(m_pCanvas, wxRect(client.left, client.top, client.Width(), client.Height()), false);
}

void COrvaloUnekView::ReportRenderFailure(int32_t page, int code, const std::string& message) {
  // Code 72 is shown once per page; a page that failed otherwise is not drawn again, so its
  // message shows once as well.
  if (code == DVK_ERR_PAGE_IMAGE) {
    if (m_reported72.count(page)) return;
    m_reported72.insert(page);
  }
  wxString format = LoadString(2156);
  if (format.empty())
    format = "A problem occurred while drawing this page.\nDetails: '%s, %s'\n\nFurther errors on this page will not be reported.";
  const char* codeText = dvkErrorCodeText(code);
  wxString text;
  text.Printf(format, wxString::FromUTF8(codeText ? codeText : ""), wxString::FromUTF8(message));
  AfxMessageBox(text, MB_ICONERROR);
}

// Pages that left view are given back, pages that came into view are taken; the renderer keeps the
// visible pages and one on either side.
void COrvaloUnekView::UpdateVisiblePages(std::vector<int32_t>&& visible) {
  ZPDoc* pdf = Pdf();
  std::set<int32_t> now(visible.begin(), visible.end());
  for (auto it = m_loadedPages.begin(); it != m_loadedPages.end();) {
    if (now.count(it->first) || IsPageInUse(it->first)) {
      ++it;
      continue;
    }
    zpPageRelease(it->second);
    it = m_loadedPages.erase(it);
  }
  if (pdf)
    for (int32_t page : visible)
      if (!m_loadedPages.count(page))
        if (ZPPage* record = zpDocGetPage(pdf, page)) m_loadedPages[page] = record;
  m_visiblePages = std::move(visible);
  if (m_pRenderer) m_pRenderer->Keep(m_visiblePages);
  std::set<int32_t> kept = now;
  if (!now.empty()) {
    kept.insert(*now.begin() - 1);
    kept.insert(*now.rbegin() + 1);
  }
  std::erase_if(m_lastPictures, [&](const auto& entry) { return !kept.count(entry.first); });
  std::erase_if(m_patchedPictures, [&](const auto& entry) { return !kept.count(entry.first); });
  std::erase_if(m_areaPictures, [&](const auto& entry) { return !now.count(entry.first); });
}

void COrvaloUnekView::ReleaseLoadedPages() {
  // While the document stays, the objects deleted with undo stay for their steps.
  ClearAnnotationLayer(!m_bClosing);
  for (auto& [index, page] : m_loadedPages) zpPageRelease(page);
  m_loadedPages.clear();
  if (m_pCurPage) {
    zpPageRelease(m_pCurPage);
    m_pCurPage = nullptr;
  }
}

const std::vector<int32_t>& COrvaloUnekView::GetVisiblePages() const { return m_visiblePages; }

size_t COrvaloUnekView::GetLoadedPageCount() const {
  std::set<int32_t> held;
  for (const auto& [index, page] : m_loadedPages) held.insert(index);
  if (m_pCurPage) held.insert(zpPageGetIndex(m_pCurPage));
  size_t renderer = m_pRenderer ? m_pRenderer->LoadedPages() : 0;
  return std::max(held.size(), renderer);
}

bool COrvaloUnekView::IsFullyDrawn() const { return m_bFullyDrawn; }

bool COrvaloUnekView::CurPageHasWatermark() const { return m_pCurPage && zpPageHasWatermark(m_pCurPage); }
void COrvaloUnekView::SetDrawnHook(std::function<void()> hook) { m_drawnHook = std::move(hook); }

void COrvaloUnekView::DrawXorRect(const ViewRect& rect) {
  // Drawing the shown rectangle again removes it, as inverting twice would.
  std::optional<ViewRect> before = m_overlay;
  if (m_overlay && m_overlay->left == rect.left && m_overlay->top == rect.top && m_overlay->right == rect.right &&
      m_overlay->bottom == rect.bottom)
    m_overlay.reset();
  else
    m_overlay = rect;
  if (!m_pCanvas) return;
  for (const std::optional<ViewRect>& r : {before, m_overlay}) {
    if (!r) continue;
    ViewRect c = m_pLayout->ViewRectToClient(*r);
    RefreshArea(m_pCanvas, wxRect(c.left - 1, c.top - 1, c.Width() + 3, c.Height() + 3), false);
  }
}

std::optional<ViewRect> COrvaloUnekView::GetOverlayRect() const { return m_overlay; }

// ---- Redrawing the area an edit changed ------------------------------------------------------------

namespace {

// How far a redrawn area reaches beyond the changed rectangle: the smoothing of an edge touches the
// pixel beside it.
constexpr int32_t kPatchGrowPixels = 2;

// The pixel rectangle of base (width x height pixels over the page rectangle covers) that holds the
// page rectangle r, grown and cut to the picture; empty when it lies outside.
ViewRect pixelsOf(const ZPRect& covers, int32_t width, int32_t height, const ZPRect& r) {
  const double sx = width / ((double)covers.right - covers.left);
  const double sy = height / ((double)covers.top - covers.bottom);
  const double x0 = std::floor((r.left - (double)covers.left) * sx), x1 = std::ceil((r.right - (double)covers.left) * sx);
  const double y0 = std::floor(((double)covers.top - r.top) * sy), y1 = std::ceil(((double)covers.top - r.bottom) * sy);
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return ViewRect{0, 0, 0, 0};
  const auto clampTo = [](double v, int32_t hi) { return (int32_t)std::clamp(v, 0.0, (double)hi); };
  ViewRect p{clampTo(x0 - kPatchGrowPixels, width), clampTo(y0 - kPatchGrowPixels, height),
             clampTo(x1 + kPatchGrowPixels, width), clampTo(y1 + kPatchGrowPixels, height)};
  if (p.right <= p.left || p.bottom <= p.top) return ViewRect{0, 0, 0, 0};
  return p;
}

int64_t pixelArea(const ViewRect& r) { return int64_t(r.Width()) * r.Height(); }

}  // namespace

std::shared_ptr<const OCPicture> COrvaloUnekView::PatchPicture(ZPPage* record, const OCPicture& base, const ZPRect& covers,
                                                               std::span<const ZPRect> changed,
                                                               std::vector<ViewRect>* drawn) {
  drawn->clear();
  ZPDoc* pdf = Pdf();
  if (!pdf || !record || base.IsEmpty()) return nullptr;
  // Drawn here on the window thread, whose context has the other switches already.
  ApplyShowChanges(pdf);
  // Rectangles that overlap are drawn as one when that draws no more pixels.
  for (const ZPRect& rect : changed) {
    ZPRect r = rect;
    dvkRectNormalise(&r);
    if (dvkRectIsEmpty(&r)) continue;
    ViewRect p = pixelsOf(covers, base.Width(), base.Height(), r);
    if (p.Width() <= 0) continue;
    bool merged = false;
    for (ViewRect& other : *drawn) {
      const ViewRect both{std::min(p.left, other.left), std::min(p.top, other.top), std::max(p.right, other.right),
                          std::max(p.bottom, other.bottom)};
      if (pixelArea(both) <= pixelArea(p) + pixelArea(other)) {
        other = both;
        merged = true;
        break;
      }
    }
    if (!merged) drawn->push_back(p);
  }
  if (drawn->empty()) return nullptr;
  auto out = std::make_shared<OCPicture>();
  if (out->Create(base.Width(), base.Height())) return nullptr;
  out->Draw(base, 0, 0);
  const double px = ((double)covers.right - covers.left) / base.Width();  // points a pixel
  const double py = ((double)covers.top - covers.bottom) / base.Height();
  for (const ViewRect& p : *drawn) {
    // The part's page rectangle lies on the picture's own pixel grid, so the part's pixels are the
    // ones a drawing of the whole would give.
    PageRenderRequest request;
    request.page = zpPageGetIndex(record);
    request.zoom = 1 / px;
    request.useArea = true;
    request.area = ZPRect{(float)(covers.top - p.top * py), (float)(covers.left + p.left * px),
                          (float)(covers.top - p.bottom * py), (float)(covers.left + p.right * px)};
    request.width = p.Width();
    request.height = p.Height();
    OCPicture part;
    if (RenderPagePicture(pdf, record, request, nullptr, &part)) return nullptr;
    out->Draw(part, p.left, p.top);
  }
  return out;
}

void COrvaloUnekView::RedrawEditedArea(int32_t page, std::span<const ZPRect> rects) {
  ZPDoc* pdf = Pdf();
  const double z = m_pLayout->GetZoomFactor();
  // Only a page on the screen has the picture to patch and the record to draw from; an edit without
  // a known extent is drawn again whole.
  auto loaded = m_loadedPages.find(page);
  const bool known = std::any_of(rects.begin(), rects.end(), [](const ZPRect& r) { return !dvkRectIsEmpty(&r); });
  if (!pdf || m_bClosing || !m_pRenderer || loaded == m_loadedPages.end() || !known) {
    RedrawEditedPages();
    return;
  }
  ZPPage* record = loaded->second;
  std::vector<ViewRect> drawn;
  ViewRect origin{};  // the view rectangle of the patched picture
  if (WantsArea(page)) {
    auto it = m_areaPictures.find(page);
    if (it == m_areaPictures.end() || it->second->zoom != z || !it->second->picture) {
      RedrawEditedPages();
      return;
    }
    AreaPicture& area = *it->second;
    auto patched = PatchPicture(record, *area.picture, area.request.area, rects, &drawn);
    if (!patched && !drawn.empty()) {
      RedrawEditedPages();
      return;
    }
    if (patched) {
      area.picture = std::move(patched);
      area.patched = true;
    }
    // The drawings it replaced show the page as it was: no longer shown meanwhile.
    area.previous.reset();
    m_lastPictures.erase(page);
    origin = area.rect;
  } else {
    std::shared_ptr<const OCPicture> base = ShownPagePicture(page, z);
    if (!base) {
      RedrawEditedPages();
      return;
    }
    // The picture of a whole page covers the page's shown area grown to whole pixels, as its drawing
    // does (RenderPagePicture).
    const ZPRect shown = ripPageShownArea(record);
    const ZPRect covers{shown.top, shown.left, (float)(shown.top - base->Height() / z),
                        (float)(shown.left + base->Width() / z)};
    auto patched = PatchPicture(record, *base, covers, rects, &drawn);
    if (!patched && !drawn.empty()) {
      RedrawEditedPages();
      return;
    }
    if (patched) {
      m_patchedPictures[page] = PatchedPicture{z, patched};
      m_lastPictures[page] = patched;
    }
    origin = m_pLayout->GetPageRect(page);
  }
  // From here the renderer must not show this page until it reads the edited document.
  m_editedPages.insert(page);
  if (wxTheApp) {
    if (!m_pCatchUpTimer) {
      m_pCatchUpTimer = std::make_unique<wxTimer>();
      m_pCatchUpTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CatchUpRenderer(); });
    }
    m_pCatchUpTimer->StartOnce(kRendererCatchUpMs);
  }
  if (!m_pCanvas) return;
  const wxSize client = m_pCanvas->GetClientSize();
  for (const ViewRect& p : drawn) {
    const ViewRect c = m_pLayout->ViewRectToClient(
        ViewRect{origin.left + p.left, origin.top + p.top, origin.left + p.right, origin.top + p.bottom});
    if (!meets(c, ViewRect{0, 0, client.x, client.y})) continue;
    // Until the next paint shows the patched area.
    m_bFullyDrawn = false;
    RefreshArea(m_pCanvas, wxRect(c.left, c.top, c.Width(), c.Height()), false);
  }
}

void COrvaloUnekView::CatchUpRenderer() {
  if (m_pCatchUpTimer) m_pCatchUpTimer->Stop();
  if (m_editedPages.empty()) return;
  ZPDoc* pdf = Pdf();
  if (m_bClosing) {
    ForgetEditedAreas();
    return;
  }
  if (!m_pRenderer || !pdf || m_path.empty()) {
    ForgetPagePictures();
    RedrawAll();
    return;
  }
  // The pages no edit touched keep the drawings the old renderer made; they go to the new one.
  const double z = m_pLayout->GetZoomFactor();
  std::vector<std::pair<int32_t, std::shared_ptr<const OCPicture>>> untouched;
  for (int32_t page : m_pRenderer->KeptPages())
    if (!m_editedPages.count(page))
      if (auto picture = m_pRenderer->Find(page, z, 0)) untouched.emplace_back(page, std::move(picture));
  // The old renderer lets go of the snapshot it reads before the new snapshot replaces it.
  m_pRenderer.reset();
  m_editedPages.clear();
  m_nSnapshotError = m_snapshot.Write(pdf);
  if (m_nSnapshotError) {
    // No renderer: the pages show as not drawn until a later change writes a snapshot.
    ForgetPagePictures();
    RedrawAll();
    return;
  }
  StartRenderer();
  if (!m_pRenderer) return;
  m_pRenderer->Keep(m_visiblePages);
  for (auto& [page, picture] : untouched) m_pRenderer->Adopt(page, z, 0, std::move(picture));
  // What is on the screen stays; the patched pages are drawn afresh behind it.
  RequestMissingPages();
}

void COrvaloUnekView::ForgetEditedAreas() {
  if (m_pCatchUpTimer) m_pCatchUpTimer->Stop();
  m_patchedPictures.clear();
  m_editedPages.clear();
}

// ---- Device contexts ------------------------------------------------------------------------------

wxDC* COrvaloUnekView::GetViewDC() {
  if (m_pPaintDC) return m_pPaintDC;
  if (!m_pCanvas) return nullptr;
  if (!m_pViewDC) m_pViewDC = std::make_unique<wxClientDC>(m_pCanvas);
  ++m_nViewDCUses;
  return m_pViewDC.get();
}

void COrvaloUnekView::ReleaseViewDC() {
  if (m_pPaintDC || m_nViewDCUses <= 0) return;
  if (--m_nViewDCUses == 0) m_pViewDC.reset();
}

// ---- Mouse modes ----------------------------------------------------------------------------------

bool COrvaloUnekView::IsObjectModeNumber(int mode) {
  return mode == MOUSE_MODE_OBJECT || (mode >= MOUSE_MODE_PENCIL && mode <= MOUSE_MODE_PEN) ||
         mode == MOUSE_MODE_IMAGE_REDACTION;
}

bool COrvaloUnekView::IsObjectMode(int mode) const {
  return mode == MOUSE_MODE_OBJECT || IsObjectModeNumber(m_nMouseMode);
}

bool COrvaloUnekView::IsObjectOrRotateMode(int mode) const {
  return IsObjectMode(mode) || mode == MOUSE_MODE_ROTATE;
}

bool COrvaloUnekView::IsObjectToolActive() const {
  return m_nMouseMode == MOUSE_MODE_OBJECT || m_nMouseMode == MOUSE_MODE_ROTATE;
}

namespace {

// The block the link-text tool had chosen becomes the edited block, the caret at its start.
void handLinkedBlockToEditor(COrvaloUnekView& view, CTextEditor* editor) {
  ZPTLine* first = zpTLGetFirstLine(view.FindTextLinkTool()->chain);
  const int32_t page = first ? zpTLGetPageNum(first) : -1;
  COrvaloUnekDoc* doc = view.GetDocument();
  DVKDoc* analysis = doc ? doc->GetEditorDoc() : nullptr;
  DVKPage* analysed = analysis && page >= 0 ? dvkDocGetPage(analysis, page) : nullptr;
  if (!analysed) {
    dvkErrorClear();
    return;
  }
  if (editor->Cursor().CaretLine()) editor->EndEditing();
  editor->HoldPage(analysed);
  editor->Cursor().PlaceAt(first, 0);
  // Boxes linked one after another may end with a paragraph mark that their sentence runs on
  // through: those go, and the text flows on into the next box.
  if (first->galley && zpTLGalleyTidyParaBreaks(first->galley) > 0) {
    if (editor->ReflowAndAlign(2) != 0) ShowLastError();
    editor->InvalidateChangedLines(editor->Cursor().CaretLine());
  }
  if (page != view.GetCurPageNum()) view.GoToPage(page, 1);
}

// Entering Text edit or Text Plus: the editor (made now when the view has none) takes the link-text
// tool's block, and begins editing the block it holds.
void enterTextMode(COrvaloUnekView& view, int mode) {
  CTextEditor* editor = view.GetTextEditor();
  if (UnekSelectObj* tool = view.FindSelectObj()) tool->ClearSelection();
  if (TextLinkTool* links = view.FindTextLinkTool(); links && links->HasChain()) handLinkedBlockToEditor(view, editor);
  editor->SetTextPlusMode(mode == MOUSE_MODE_TEXT_PLUS ? 1 : 0);
  if (editor->Cursor().CaretLine()) {
    editor->BeginEditing();
    editor->DrawFrameMarks(1);
    editor->ShowCaretMark();
    editor->UpdateUI();
  } else {
    editor->AttachTextToolBar();
    editor->ClearTextToolBar();
  }
}

}  // namespace

int COrvaloUnekView::SetMouseMode(int mode, bool repaint) {
  CViewPresetBracket preset(this);
  const int old = m_nMouseMode;
  if (mode != old) {
    const bool article = old == MOUSE_MODE_ARTICLE || mode == MOUSE_MODE_ARTICLE;
    EndDrawingTools();
    CancelCropTool();
    // The hyperlink and area tools' marks, and with repaint the object and text tools' marks.
    if (MouseModeSwitchRepaints(old, mode, repaint)) RedrawAll();
    // A bead being made is dropped; the area and article rectangles let go of what they hold (no
    // link window exists in this version to keep the area rectangle's item).
    if (old == MOUSE_MODE_ARTICLE && m_pArticleRect->IsCreating()) {
      m_pArticleRect->EraseFrame();
      m_pArticleRect->InvalidateObjectArea();
      m_pArticleRect->SetBead(nullptr);
      m_pArticleRect->Reset();
    }
    if (m_pAnnotRect->GetAnnot()) m_pAnnotRect->InvalidateObjectArea();
    m_pAnnotRect->SetAnnot(nullptr);
    m_pArticleRect->SetBead(nullptr);
    // A zoom band of an unfinished gesture goes with its tool.
    if (m_pZoomRect && m_pZoomRect->IsCreating()) {
      m_pZoomRect->EraseFrame();
      m_pZoomRect->Reset();
      if (m_overlay) DrawXorRect(*m_overlay);
    }
    // Leaving the text modes ends the edited block; entering them makes the editor, which takes
    // the block the link-text tool had chosen.
    const bool wasText = old == MOUSE_MODE_TEXT_EDIT || old == MOUSE_MODE_TEXT_PLUS;
    const bool isText = mode == MOUSE_MODE_TEXT_EDIT || mode == MOUSE_MODE_TEXT_PLUS;
    if (wasText && m_pTextEditor && (!isText || m_pTextEditor->Cursor().CaretLine())) m_pTextEditor->EndEditing();
    if (isText) enterTextMode(*this, mode);
    if (mode != MOUSE_MODE_LINK_TEXT && m_pLinkTool) m_pLinkTool->Reset();
    SetModeCursor(mode);
    m_nMouseMode = mode;
    m_bZoomOut = false;
    AnnotationLayerFollowsMode(mode);
    // The beads of the current page show only in the Article tool.
    if (article) RedrawAll();
  }
  return 1;
}

int COrvaloUnekView::SelectMouseMode(int code, bool repaint) {
  CViewPresetBracket preset(this);
  if (ViewHost* frame = ViewHost::Get()) frame->UpdateSizeIndicators();
  m_nReturnMode = -2;
  // The frame's tool buttons follow the view's mode through their update handlers.
  if (code < (1 << 24)) return SetMouseMode(code, repaint);
  // The frame's last tool command again.
  ViewHost* frame = ViewHost::Get();
  if (frame && frame->RerunMouseTool()) return 1;
  DVKERR(DVK_ERR_NO_SUCH_OBJECT, "no tool command to run again");
  return DVK_ERR_NO_SUCH_OBJECT;
}

int COrvaloUnekView::ModeCursorId(int mode) const {
  // The layer's handles and objects under the pointer come before the mode's own cursor.
  if (const int id = AnnotLayerCursorId(mode); id >= 0) return id;
  switch (mode) {
    case MOUSE_MODE_HAND:
      // No annotation layer or area annotation yet: the hand, closed while it holds the page.
      return m_bButtonDown ? CURSOR_CLOSED_HAND : CURSOR_OPEN_HAND;
    case MOUSE_MODE_ZOOM:
      if (m_bZoomOut) return m_pLayout->ZoomOutAtLimit() ? CURSOR_ZOOM_LIMIT : CURSOR_ZOOM_OUT;
      return m_pLayout->ZoomInAtLimit() ? CURSOR_ZOOM_LIMIT : CURSOR_ZOOM_IN;
    case MOUSE_MODE_ARTICLE:
    case MOUSE_MODE_TABLE_BOX:
    case MOUSE_MODE_INFO_AREA:
    case MOUSE_MODE_IMAGE_BOX:
    case MOUSE_MODE_HYPERLINK:
    case MOUSE_MODE_SNAPSHOT:
      return CURSOR_AREA_CREATE;
    case MOUSE_MODE_CROP: return CropCursorId(m_pCropTool ? m_pCropTool->HandleForCursor(m_curClientPoint) : 0);
    case MOUSE_MODE_LINK_TEXT: return CURSOR_LINK_TEXT;
    case MOUSE_MODE_TEXT_EDIT: return CURSOR_TEXT_EDIT;
    case MOUSE_MODE_TEXT_PLUS: return CURSOR_TEXT_PLUS;
    case MOUSE_MODE_OBJECT:
    case MOUSE_MODE_ROTATE: return ObjectToolCursorId(mode);
    case MOUSE_MODE_PENCIL: return CURSOR_PENCIL;
    case MOUSE_MODE_RECTANGLE:
    case MOUSE_MODE_LINE:
    case MOUSE_MODE_ELLIPSE:
    case MOUSE_MODE_IMAGE_REDACTION: return CURSOR_AREA_CREATE;
    case MOUSE_MODE_PEN: return PenToolCursorId();
    case MOUSE_MODE_PIPETTE: return CURSOR_PIPETTE;
    default:
      if (mode == MOUSE_MODE_STICKY_NOTE || (mode >= 24 && mode <= MOUSE_MODE_ANNOT_LAST))
        return mode == MOUSE_MODE_SHAPE_LAST ? CURSOR_SHAPE_TOOL : CURSOR_ANNOT_TOOL;
      return CURSOR_ARROW;
  }
}

void COrvaloUnekView::SetZoomOutKey(bool down) {
  m_bZoomOut = down;
  SetModeCursor(m_nMouseMode);
}

// ---- Activation and panes -------------------------------------------------------------------------

void COrvaloUnekView::OnActivateView(bool activate, wxView* activated, wxView* deactivated) {
  wxView::OnActivateView(activate, activated, deactivated);
  if (activate && activated == this) SetActive(true);
  else if (!activate && deactivated == this) SetActive(false);
}

void COrvaloUnekView::SetActive(bool active) {
  ViewHost* frame = ViewHost::Get();
  if (!frame) return;
  if (active == m_bActive && frame->m_pPanesDocument == GetDocument()) return;
  m_bActive = active;
  if (!active) return;
  SyncPanesWithDocument();
  // The frame's page box shows the page of the view that became active.
  UpdatePageNumberBox(true);
}

void COrvaloUnekView::SyncPanesWithDocument() {
  ViewHost* frame = ViewHost::Get();
  if (!frame) return;
  CViewPresetBracket preset(this);
  // The text editor and its tool bar come with the text editor; the frame's tool state follows
  // the active view through its update requests.
  COrvaloUnekDoc* doc = GetDocument();
  if (doc && doc != frame->m_pPanesDocument && Pdf()) {
    frame->m_pPanesDocument = doc;
    // The export view, layers and annotation list panes do not exist yet.
    frame->ResetSignaturePane();
    if (auto* thumbnails = findPane<ThumbnailPane>(frame, "Thumbnails")) thumbnails->Clear(true);
    if (auto* portfolio = findPane<CollectionPane>(frame, "Portfolios")) portfolio->Reset();
    if (auto* differences = findPane<CDifferenceView>(frame, "Differences")) {
      differences->Reset();
      // A document compared before shows its differences again.
      ZPDoc* comparison = zpDocGetComparisonDoc(Pdf());
      if (const DVKCompareJob* result = comparison ? zpDocGetComparisonResult(comparison) : nullptr)
        differences->ShowDifferences(this, zpDocGetComparisonMode(Pdf()), comparison, result->percentages.data(),
                                     int32_t(result->percentages.size()));
    }
    // Their contents come with the panes' own issues (each records "not available" until then).
    frame->ShowDocumentSignatures(doc);
  }
  if (doc && doc->IsLoaded() && Pdf()) {
    // The outline of a document changed or reloaded under the same document object too.
    if (wxWindow* bookmarks = frame->FindPaneWindow("Bookmarks")) SyncBookmarksPane(bookmarks, this);
    // The layers pane shows the layers of the document loaded now (a save loads it again).
    if (auto* layers = findPane<CClassViewBar>(frame, "Layers"); layers && !layers->Shows(this)) layers->FillLayers(this, Pdf());
    // The thumbnails are of the document as loaded now (a save loads it again).
    if (auto* thumbnails = findPane<ThumbnailPane>(frame, "Thumbnails")) thumbnails->ShowDocument(doc);
    // A portfolio, or a member of one, lists its files in its pane; any other document hides it.
    ZPDoc* portfolio = zpDocGetCollectionParent(Pdf()) ? zpDocGetCollectionParent(Pdf()) : Pdf();
    if (!zpDocIsCollection(portfolio)) {
      frame->ShowBarOrPane("Portfolios", false);
    } else if (auto* files = findPane<CollectionPane>(frame, "Portfolios"); files && !files->Shows(doc, portfolio)) {
      files->LoadCollection(doc);
      frame->ShowBarOrPane("Portfolios", true);
    }
  }
}

bool COrvaloUnekView::BlinkCaret() {
  CTextEditor* editor = m_pTextEditor.get();
  if (!editor) return false;
  if (IsTextEditActive()) editor->RestorePendingCaret();
  const bool editing = IsTextEditActive() && editor->Cursor().CaretLine() && m_bActive;
  if (!editing) {
    editor->BlinkCaret(0);  // no block: the next one starts with its caret shown
    if (m_pBlinkWake) m_pBlinkWake->Stop();
    return false;
  }
  editor->BlinkCaret(editor->Now());
  // The idle processing runs only when something happens: a wake-up lets the caret blink on.
  if (!m_pBlinkWake) {
    m_pBlinkWake = std::make_unique<wxTimer>();
    m_pBlinkWake->Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxWakeUpIdle(); });
  }
  if (!m_pBlinkWake->IsRunning()) m_pBlinkWake->StartOnce(260);
  return true;
}

void COrvaloUnekView::PaintTextEditor(wxDC* dc) {
  if (!dc || !m_pTextEditor || !IsTextEditActive()) return;
  CTextEditor* editor = m_pTextEditor.get();
  editor->PaintMarks(*dc);
  editor->KeystrokeTimes().Painted(std::chrono::steady_clock::now());
}

bool COrvaloUnekView::IsTextBlockEdited() const { return m_pTextEditor && m_pTextEditor->Cursor().CaretLine(); }

void COrvaloUnekView::ForgetWindow() {
  OnDestroy();
  DetachCanvas();
  if (auto* shown = dynamic_cast<ViewWindow*>(m_pChildFrame)) shown->ForgetView(this);
  m_pChildFrame = nullptr;
  SetFrame(nullptr);
}

void COrvaloUnekView::OnDestroy() {
  // The comparison view beside this one may outlive it for a moment in the same window.
  if (auto* comparison = dynamic_cast<CComparisonView*>(FindComparisonView())) comparison->ForgetPageView();
  ViewHost* frame = ViewHost::Get();
  if (!frame) return;
  // The differences pane forgets a comparison of this view's document.
  if (auto* differences = findPane<CDifferenceView>(frame, "Differences"); differences && differences->Shows(this))
    differences->Reset();
  // The last document window takes the comparison, signatures and portfolio panes with it.
  if (m_pChildFrame && !frame->HasOtherDocumentWindow(m_pChildFrame)) {
    for (const char* pane : {"Differences", "Signatures", "Portfolios"}) frame->ShowBarOrPane(pane, false);
  }
}

// ---- Permissions, selection and editing entry points ----------------------------------------------

bool COrvaloUnekView::HasPermission(unsigned flags) const {
  CViewPresetBracket preset(this);
  ZPDoc* pdf = Pdf();
  if (!pdf) return false;
  const int32_t perms = zpDocGetEncryptDict(pdf) ? zpDocGetPermissions(pdf) : 0xFFFC;
  ViewHost* frame = ViewHost::Get();
  const int workMode = frame ? frame->WorkMode() : 2;
  return PermissionAllows(perms, workMode, workMode == 2 && zpDocIsOwnerAuthorised(pdf), flags);
}

bool COrvaloUnekView::CanComment() const {
  CViewPresetBracket preset(this);
  ZPDoc* pdf = Pdf();
  if (!pdf) return false;
  ViewHost* frame = ViewHost::Get();
  const int workMode = frame ? frame->WorkMode() : 2;
  if (workMode == 0) return false;
  if (zpDocIsOwnerAuthorised(pdf)) return true;
  return zpDocCanComment(pdf) != 0;
}

bool COrvaloUnekView::EditCommandsAllowed() const {
  ViewHost* frame = ViewHost::Get();
  if (!Pdf() || (frame ? frame->WorkMode() : 2) != 2) return false;
  return HasPermission(VIEW_PERM_MODIFY) || HasPermission(VIEW_PERM_FILL_FORMS);
}

bool COrvaloUnekView::CommandState(CCmdUI* ui) const {
  if (!ui) return false;
  switch (ui->m_nID) {
    // Undo while the document's undo stack holds a step.
    case ID_EDIT_UNDO:
    case ID_EDIT_UNDO_ALT: return Pdf() && zpSelectCanUndo(zpDocGetSelect(Pdf())) != 0;
    case ID_EDIT_GROUPSELECTION:
    case ID_EDIT_UNGROUPSELECTION:
    case ID_HIDESELECTION:
    case ID_SHOWALL: return ObjectCommandState(ui->m_nID);
    // Lock, unlock all, the clipping masks and send to layer.
    case ID_OBJECT_LOCKSELECTION:
    case ID_OBJECT_UNLOCKALL:
    case ID_EDIT_MAKECLIPPINGMASK:
    case ID_EDIT_RELEASECLIPPINGMASK:
    case ID_EDIT_ADDTOCLIP:
    case ID_EDIT_REMOVEFROMCLIP:
    case ID_EDIT_MOVESELECTIONTOLAYER: return ObjectStyleCommandState(ui->m_nID);
    // Rotate, scale and opacity of the object selection.
    case ID_OBJECT_ROTATESELECTION:
    case ID_OBJECT_SCALESELECTION:
    case ID_OPACITY: return TransformCommandState(ui->m_nID);
    // The picture commands: an image in the object selection.
    case ID_EXTRACTIMAGES:
    case ID_IMAGE_ATTRIBUTES_CMD: return ImageCommandState(*this, ui->m_nID);
    case ID_DELETE_SELECTION:
    case ID_EDIT_SELECTNONE:
    case ID_INSERT_LTR_MARKER:
    case ID_INSERT_RTL_MARKER: return SelectionCommandState(ui->m_nID);
    // A copy of the document with its text as outlines is a change of the document's content.
    case ID_CREATEOUTLINES: return Pdf() && HasPermission(VIEW_PERM_MODIFY);
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_SELECTALL:
      // A note's pop-up window with the keyboard takes Cut and Paste before the tools.
      if (HasAnnotationState() && ui->m_nID != ID_EDIT_SELECTALL) return NoteTextClipboardCommandState(ui->m_nID);
      if (IsTextClipboardActive()) return TextClipboardCommandState(ui->m_nID);
      return ObjectClipboardCommandState(ui->m_nID);
    // The numbering modes of the object tool.
    case ID_NAME_IMAGES:
    case ID_ORDER_FIELDS: return NumberingCommandState(ui->m_nID);
    // Edit image and Edit image with.
    case ID_IMAGE_EDIT:
    case ID_IMAGE_EDITWITH: return CanEditSelectedImages();
    // Automatic bookmarks replace the outline: a change to the document.
    case ID_AUTO_BOOKMARKS: return Pdf() && HasPermission(VIEW_PERM_MODIFY);
    // A picture goes on the page, except while links are drawn; replacing one needs a picture in
    // the selection.
    case ID_EDIT_INSERTIMAGE:
    case ID_INSERT_IMAGE: return EditCommandsAllowed() && m_nMouseMode != MOUSE_MODE_HYPERLINK;
    case ID_EDIT_REPLACEIMAGE:
      return EditCommandsAllowed() && !IsImageTagMode() && !IsTextTagMode() && CanShowImageProps();
    // Symbols go into the text block being edited.
    case ID_TEXT_CHARMAP:
    case ID_CHARACTER_PALETTE: return EditCommandsAllowed() && IsTextBlockEdited();
    // Extracting pages waits while the link dialog is open (it may be choosing a page).
    case ID_DOCUMENT_EXTRACTPAGES: {
      ViewHost* frame = ViewHost::Get();
      return EditCommandsAllowed() && !(frame && frame->IsLinkDialogVisible());
    }
    default: return false;
  }
}


int COrvaloUnekView::BeginUndoMark(const char16_t*) { return dvkErrorNotInVersion("COrvaloUnekView::BeginUndoMark"); }
int COrvaloUnekView::EndUndoMark() { return dvkErrorNotInVersion("COrvaloUnekView::EndUndoMark"); }
int COrvaloUnekView::DiscardUndoMark() { return dvkErrorNotInVersion("COrvaloUnekView::DiscardUndoMark"); }
int COrvaloUnekView::SyncLayersPane() {
  CViewPresetBracket preset(this);
  ViewHost* host = ViewHost::Get();
  if (!host) return 0;
  host->RefreshSelectionColours();
  // The layer the picked objects share (none when they differ), else that of the edited text.
  ZPDict* layer = nullptr;
  const UnekSelectObj* tool = FindSelectObj();
  if (tool && tool->GetPdf() == Pdf() && tool->GetSelectedCount() != 0)
    layer = zpSelectGetCommonLayer(tool->GetSelection(), GetCurPageNum());
  else if (IsTextEditActive() && m_pTextEditor)
    layer = m_pTextEditor->EditedTextLayer();
  if (CClassViewBar* layers = findPane<CClassViewBar>(host, "Layers"); layers && layers->GetView() == this)
    layers->SelectLayer(layer);
  return 0;
}
int COrvaloUnekView::StartTextEdit(const void* selection, bool showIt) {
  CViewPresetBracket preset(this);
  auto* range = static_cast<ZPTLSelect*>(const_cast<void*>(selection));
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!range || !zpTLSelectGetStart(range, &line, &index) || !line) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (!IsTextEditActive()) SetMouseMode(MOUSE_MODE_TEXT_EDIT, true);
  CTextEditor* editor = GetTextEditor();
  if (editor->Cursor().CaretLine()) editor->EndEditing();
  const int32_t page = zpTLGetPageNum(line);
  if (page >= 0 && page != GetCurPageNum()) GoToPage(page, 1);
  if (COrvaloUnekDoc* doc = GetDocument())
    if (DVKDoc* analysis = doc->GetEditorDoc())
      if (DVKPage* analysed = page >= 0 ? dvkDocGetPage(analysis, page) : nullptr) editor->HoldPage(analysed);
  editor->Cursor().PlaceCaret(line, index);
  editor->BeginEditing();
  editor->SetSelection(range);
  editor->DrawFrameMarks(1);
  editor->ShowSelection();
  if (showIt) {
    editor->ZoomForLegibleCaret();
    editor->EnsureCaretVisible();
  }
  editor->ShowCaretMark();
  editor->UpdateUI();
  return 0;
}

void COrvaloUnekView::MoveCaretCommand(int vk, int extend) {
  if (IsTextEditActive() && m_pTextEditor && m_pTextEditor->Cursor().CaretLine())
    m_pTextEditor->MoveCaretByKey(vk, extend);
}
void COrvaloUnekView::OnCaretWordLeft() { MoveCaretCommand(TE_VK_LEFT, 0); }
void COrvaloUnekView::OnCaretWordRight() { MoveCaretCommand(TE_VK_RIGHT, 0); }
void COrvaloUnekView::OnCaretBlockStart() { MoveCaretCommand(TE_VK_HOME, 0); }
void COrvaloUnekView::OnCaretBlockEnd() { MoveCaretCommand(TE_VK_END, 0); }
void COrvaloUnekView::OnExtendWordLeft() { MoveCaretCommand(TE_VK_LEFT, 1); }
void COrvaloUnekView::OnExtendWordRight() { MoveCaretCommand(TE_VK_RIGHT, 1); }
void COrvaloUnekView::OnExtendBlockStart() { MoveCaretCommand(TE_VK_HOME, 1); }
void COrvaloUnekView::OnExtendBlockEnd() { MoveCaretCommand(TE_VK_END, 1); }

void COrvaloUnekView::GetZoom(float* zoom, int* mode) const {
  if (zoom) *zoom = float(m_pLayout->GetZoomFactor());
  if (mode) *mode = m_pLayout->GetZoomMode();
}

std::span<const CmdMapEntry<COrvaloUnekView>> COrvaloUnekView::GetMessageMap() {
  using V = COrvaloUnekView;
  static const CmdMapEntry<V> kMap[] = {
      OnCommand<V>(ID_FILE_PRINT, &V::OnFilePrint, "COrvaloUnekView::OnFilePrint"),
      OnCommand<V>(ID_FILE_PRINT_DIRECT, &V::OnFilePrintDirect, "COrvaloUnekView::OnFilePrintDirect"),
      OnCommand<V>(ID_FILE_PRINT_PREVIEW, &V::OnFilePrintPreview, "COrvaloUnekView::OnFilePrintPreview"),
      OnCommand<V>(3130, &V::OnCaretWordLeft, "COrvaloUnekView::OnCaretWordLeft"),
      OnCommand<V>(3131, &V::OnCaretWordRight, "COrvaloUnekView::OnCaretWordRight"),
      OnCommand<V>(3132, &V::OnCaretBlockStart, "COrvaloUnekView::OnCaretBlockStart"),
      OnCommand<V>(3133, &V::OnCaretBlockEnd, "COrvaloUnekView::OnCaretBlockEnd"),
      OnCommand<V>(3134, &V::OnExtendWordLeft, "COrvaloUnekView::OnExtendWordLeft"),
      OnCommand<V>(3136, &V::OnExtendWordRight, "COrvaloUnekView::OnExtendWordRight"),
      OnCommand<V>(3137, &V::OnExtendBlockStart, "COrvaloUnekView::OnExtendBlockStart"),
      OnCommand<V>(3138, &V::OnExtendBlockEnd, "COrvaloUnekView::OnExtendBlockEnd"),
  };
  return kMap;
}

bool COrvaloUnekView::OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) {
  return DispatchCmdMsg<COrvaloUnekView>(*this, GetMessageMap(), id, code, ui);
}

ZPDoc* GetViewPdfDoc(const COrvaloUnekView* view) {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  return doc ? doc->GetPdfDoc() : nullptr;
}
