// The page view's link hit windows: made for the links of the pages shown, moved with the layout,
// destroyed when their page leaves view or the document goes.
#include <wx/app.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "annots/zphypersrc.h"
#include "annots/dvkannot.h"
#include "annots/viewdest.h"
#include "annots/zpannot.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalohitwnd.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekrect.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

struct HitWindowChain {
  COrvaloHitWnd* head = nullptr;
};

void HitWindowChainDeleter::operator()(HitWindowChain* chain) const {
  if (!chain) return;
  // The view is going: the windows left (the canvas outlived it) go too, without unlinking.
  while (COrvaloHitWnd* window = chain->head) {
    chain->head = window->GetNext();
    window->ForgetView();
    window->Destroy();
  }
  delete chain;
}

namespace {

// More links on one page than any real file has: the walk of the page's list stops there.
constexpr int32_t kMaxLinksPerPage = 5000;
constexpr int kNoMemory = 4;
constexpr int kCreateFailed = 32;

// A link's rectangle (page points, the page's own orientation) on the client area, ordered.
ViewRect LinkClientRect(COrvaloUnekViewLayout& layout, int32_t page, const ZPRect& rect) {
  ZPRect shown = rect;
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(page, &space) == 0)
    dvkQuadSpaceMapRect(&space, &shown);
  return OrvaloOrderedRect(layout.ViewRectToClient(layout.PageToScreenRect(page, shown)));
}

// A window's place: the part of the link on the client area (a link zoomed far larger than the
// window gets no window of that size); empty when the link is outside it.
wxRect WindowRect(const ViewRect& r, const wxSize& client) {
  const wxRect link(r.left, r.top, std::max(r.Width(), 1), std::max(r.Height(), 1));
  return link.Intersect(wxRect(wxPoint(0, 0), client));
}

// Moves a window to its place; a window without one is hidden until its link comes into the
// client area.
void PlaceWindow(COrvaloHitWnd* window, const wxRect& at) {
  if (at.IsEmpty()) {
    window->Hide();
    return;
  }
  if (window->GetRect() != at) window->SetSize(at);
  window->Show();
}

// What a hit window keeps of a link item.
HitLinkSource SourceOf(const HyperSrc* link) {
  HitLinkSource source;
  source.id = link->linkId;
  source.annot = link->annot;
  source.action = zpDictProbeDict(link->annot, "A");
  source.rect = link->rect;
  if (source.annot) {
    const ZPName* type = zpAnnotGetActionType(source.annot);
    source.kind = HitLinkKindOfAction(type ? zpNameGetStr(type) : nullptr);
    if (char* target = zpAnnotGetLinkTarget(source.annot)) {
      source.target = target;
      free(target);
    }
  }
  dvkErrorClear();  // a link without an action is no error of the view
  return source;
}

}  // namespace

COrvaloHitWnd* COrvaloUnekView::GetHitWindows() const { return m_pHitWindows ? m_pHitWindows->head : nullptr; }

void COrvaloUnekView::UnlinkHitWindow(COrvaloHitWnd* window) {
  if (!m_pHitWindows || !window) return;
  if (m_pHitWindows->head == window) {
    m_pHitWindows->head = window->GetNext();
    return;
  }
  for (COrvaloHitWnd* w = m_pHitWindows->head; w; w = w->GetNext())
    if (w->GetNext() == window) {
      w->SetNext(window->GetNext());
      return;
    }
}

void COrvaloUnekView::PlaceHitWindows(int32_t page) {
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  ZPDoc* pdf = Pdf();
  if (!editor || !pdf || !m_pCanvas || page < 0 || page >= m_pLayout->GetPageCount()) return;
  if (!editor->hyperGathered) {
    dvkErrorClear();
    dvkDocAddHyperLinks(editor);
    const int code = dvkErrorGetCode();
    if (code != 0 && code != DVK_ERR_CANCEL) {
      const std::string text = "Cannot place Hyperlinks: " + std::to_string(code) + ", " + dvkErrorGetMessage();
      ShowMessageUtf8(text.c_str());
    }
    dvkErrorClear();
  }
  HyperSrc** lists = dvkDocGetHyperSrcLists(editor);
  if (!lists || static_cast<uint32_t>(page) >= editor->pageCount) return;
  if (!m_pHitWindows) m_pHitWindows.reset(new HitWindowChain);
  COrvaloHitWnd* last = m_pHitWindows->head;
  while (last && last->GetNext()) last = last->GetNext();
  int32_t walked = 0;
  for (const HyperSrc* link = lists[page]; link && walked < kMaxLinksPerPage; link = link->next, walked++) {
    if (!link->annot) continue;
    const HitLinkSource source = SourceOf(link);
    ZPViewDest dest{};
    dest.rect = ZPRect{-1, -1, -1, -1};
    const bool resolved = source.kind == HIT_LINK_GOTO && source.annot &&
                          zpAnnotGetViewDest(pdf, source.annot, &dest) == 0 && dest.destKind == 2;
    dvkErrorClear();
    const wxRect at = WindowRect(LinkClientRect(*m_pLayout, page, source.rect), m_pCanvas->GetClientSize());
    auto* window = new (std::nothrow) COrvaloHitWnd(page, nullptr, this);
    if (!window || !window->CreateHitWindow(at.x, at.y, std::max(at.width, 1), std::max(at.height, 1), m_pCanvas)) {
      // A window that could not be made is not in the chain; its object goes without unlinking.
      if (window) {
        window->ForgetView();
        delete window;
      }
      const std::string text = "MFC Hit rectangle creation: " + std::to_string(window ? kCreateFailed : kNoMemory) +
                               ", MFC hit rect";
      ShowMessageUtf8(text.c_str());
      DestroyHitWindows(page);
      return;
    }
    window->SetDocument(doc);
    HitLinkSource kept = source;
    if (resolved) kept.targetPage = dest.page;
    window->SetLink(resolved ? &dest : nullptr, &kept);
    if (last) last->SetNext(window);
    else m_pHitWindows->head = window;
    last = window;
    PlaceWindow(window, at);
    if (window->IsShown()) window->Update();
  }
}

void COrvaloUnekView::MoveHitWindows() {
  const wxSize client = m_pCanvas ? m_pCanvas->GetClientSize() : wxSize();
  for (COrvaloHitWnd* window = GetHitWindows(); window; window = window->GetNext()) {
    const wxRect want = WindowRect(LinkClientRect(*m_pLayout, window->GetPage(), window->GetLinkRect()), client);
    if (window->GetRect() == want && window->IsShown() == !want.IsEmpty()) continue;
    if (!want.IsEmpty())
      dvkTrace(__FILE__, __LINE__, "Moving hitrect to L%d R%d T%d B%d", want.x, want.x + want.width, want.y,
               want.y + want.height);
    PlaceWindow(window, want);
  }
}

void COrvaloUnekView::DestroyHitWindows(int32_t page) {
  if (page != -1 && (page < 0 || page >= m_pLayout->GetPageCount())) return;
  COrvaloHitWnd* window = GetHitWindows();
  while (window) {
    COrvaloHitWnd* next = window->GetNext();
    // Destroying a window unlinks it from the chain.
    if (page == -1 || window->GetPage() == page) window->Destroy();
    window = next;
  }
  if (page == -1) m_hitPages.clear();
  else m_hitPages.erase(page);
}

void COrvaloUnekView::RebuildHitWindows(int32_t page) {
  COrvaloUnekDoc* doc = GetDocument();
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  if (!editor || page < 0 || static_cast<uint32_t>(page) >= editor->pageCount || !editor->hyperSrc) return;
  DestroyHitWindows(page);
  // The editor document forgets the page's links and gathers them again.
  dvkDocFreePageHyperSrcs(editor, page);
  dvkErrorClear();
  dvkDocAddPageHyperLinks(editor, page);
  if (dvkErrorGetCode() != 0) return;
  PlaceHitWindows(page);
  m_hitPages.insert(page);
}

void COrvaloUnekView::SyncHitWindows() {
  if (m_bHitSyncPending || !wxTheApp) return;
  m_bHitSyncPending = true;
  std::weak_ptr<COrvaloUnekView*> alive = m_pAlive;
  // Windows are made and moved after the paint, not inside it.
  wxTheApp->CallAfter([alive] {
    std::shared_ptr<COrvaloUnekView*> view = alive.lock();
    if (!view || !*view) return;
    (*view)->m_bHitSyncPending = false;
    (*view)->PlaceShownHitWindows();
  });
}

void COrvaloUnekView::PlaceShownHitWindows() {
  COrvaloUnekDoc* doc = GetDocument();
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  // Another document (or none) since the windows were made: none of them holds.
  if (editor != m_pHitDoc || !editor || !Pdf() || m_bClosing || !m_pCanvas) {
    DestroyHitWindows(-1);
    m_pHitDoc = m_bClosing || !m_pCanvas || !Pdf() ? nullptr : editor;
    if (!m_pHitDoc) return;
  }
  const std::set<int32_t> shown(m_visiblePages.begin(), m_visiblePages.end());
  // The windows of pages that left view go, also of pages that no longer exist.
  for (COrvaloHitWnd* window = GetHitWindows(); window;) {
    COrvaloHitWnd* next = window->GetNext();
    if (!shown.count(window->GetPage())) window->Destroy();
    window = next;
  }
  std::erase_if(m_hitPages, [&](int32_t page) { return !shown.count(page); });
  for (int32_t page : shown) {
    if (m_hitPages.count(page)) continue;
    m_hitPages.insert(page);
    PlaceHitWindows(page);
  }
  MoveHitWindows();
}
