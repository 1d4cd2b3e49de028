// Following destinations (links, outline items, history positions, help topics) and the window's
// navigation history of view positions.
//
// A link's target is untrusted text from the file: a file or program it names is opened only after
// the user said Yes, and every outside program gets the target as one argument of an argument
// vector (xdg-open), never through a shell.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <wx/docview.h>

#include "annots/viewdest.h"
#include "annots/zpannot.h"
#include "annots/zpbookmarks.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/desktopopen.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfobject.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/history.h"

namespace {

bool EndsWithPdf(const std::string& text) {
  return text.size() >= 4 && strcasecmp(text.c_str() + text.size() - 4, ".pdf") == 0;
}

// The scheme of an address ("https" of "https://..."), lower case; empty when there is none.
std::string SchemeOf(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme;
  for (size_t i = 0; i < colon; i++) {
    const char c = text[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
    scheme += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return scheme;
}

// A relative file target names a file beside the document, not one in the program's working folder.
std::string ResolveBesideDocument(const std::string& target, const std::string& docPath) {
  if (target.empty() || target[0] == '/' || docPath.empty()) return target;
  const size_t slash = docPath.rfind('/');
  return slash == std::string::npos ? target : docPath.substr(0, slash + 1) + target;
}

// Opens target with the desktop's program for it: 0, else the opener's failure as a number
// (its exit status, or -1 when it could not start or did not end).
void ShowOpenFailure(const std::string& target, int result) {
  AfxMessageBox(wxString::Format("Unable to open link '%s' [xdg-open:%d]. \nPlease check the link by double-clicking "
                                 "on it with the chain-link tool.",
                                 wxString::FromUTF8(target), result),
                MB_OK | MB_ICONEXCLAMATION);
}

// Asks before a link starts anything that is not a web page; true on Yes (No is the default).
bool ConfirmOpenTarget(const std::string& target) {
  const wxString text = wxString::Format(
      "This link opens '%s' with the program your desktop chooses for it.\nOpen it only if you trust this document. Open it?",
      wxString::FromUTF8(target));
  return AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace

int ClassifyLinkTarget(const std::string& target) {
  const std::string scheme = SchemeOf(target);
  if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto") return 1;
  // "file:" and other schemes can start programs as well as show pages.
  if (scheme.empty() && EndsWithPdf(target)) return 0;
  return 2;
}

int HistoryFitKind(int zoomMode) {
  switch (zoomMode) {
    case ZOOM_FIT_PAGE: return ZPVIEW_FIT;
    case ZOOM_FREE: return ZPVIEW_FITR;
    case ZOOM_ACTUAL_SIZE:
    case ZOOM_FIT_WIDTH:
    case ZOOM_FIT_CONTENT:
    case ZOOM_FIT_TWO_PAGES: return ZPVIEW_XYZ;
    default: return 0;
  }
}

// ---- Following a destination

int COrvaloUnekDoc::GoToDestination(const ZPViewDest* destination, const DocLinkTarget* link, bool record) {
  if (!destination) return 0;
  const ZPViewDest dest = *destination;
  const DocLinkTarget target = link ? *link : DocLinkTarget{};
  COrvaloUnekView* view = GetPageView();

  if (dest.destKind == 2) {
    if (!view || !IsLoaded() || dest.page < 0 || dest.page >= GetPageCount()) return 0;
    COrvaloUnekViewLayout& layout = view->GetLayout();
    // The page first: going to it scrolls to its top, which would undo a position set before.
    auto toPage = [&] {
      if (dest.page != view->GetCurPageNum()) view->GoToPageNum(dest.page + 1);
    };
    switch (dest.fitKind) {
      case ZPVIEW_FIT:
        view->SetZoom(view->GetZoomFactor(), ZOOM_FIT_PAGE);
        toPage();
        break;
      case ZPVIEW_XYZ: {
        if (dest.zoom > 0) view->SetZoom(layout.RatioToZoom(dest.zoom), ZOOM_FREE);
        toPage();
        if (dest.rect.top != -1 || dest.rect.left != -1) {
          const ZPRect box = layout.GetPageBox(dest.page);
          const ZPPoint at{dest.rect.left != -1 ? dest.rect.left : box.left, dest.rect.top != -1 ? dest.rect.top : box.top};
          view->ScrollToPosition(layout.PageToScreenPoint(dest.page, at));
        } else {
          view->ScrollToPosition(layout.PageToScreenPoint(dest.page, ZPPoint{layout.GetPageBox(dest.page).left,
                                                                              layout.GetPageBox(dest.page).top}));
        }
        break;
      }
      case ZPVIEW_FITR:
        toPage();
        layout.ScrollToPageRect(dest.rect, 0);
        break;
      case ZPVIEW_FITBH:
        view->SetZoom(view->GetZoomFactor(), ZOOM_FIT_CONTENT);
        toPage();
        break;
      case ZPVIEW_FITH:
        view->SetZoom(view->GetZoomFactor(), ZOOM_FIT_WIDTH);
        toPage();
        break;
      case ZPVIEW_TWO_PAGE:
        view->SetZoom(view->GetZoomFactor(), ZOOM_FIT_TWO_PAGES);
        toPage();
        break;
      default:
        toPage();
        break;
    }
    if (record) RecordHistoryPosition();
    view->UpdatePageNumberBox(false);
    view->RedrawAll();
    return 0;
  }

  if ((dest.destKind == 3 || dest.destKind == 5) && !target.target.empty()) {
    const std::string path = ResolveBesideDocument(target.target, GetLoadedPath());
    if (ClassifyLinkTarget(target.target) != 0) {
      if (!ConfirmOpenTarget(path)) return 0;
      if (int result = OpenWithDesktopOpener(path)) ShowOpenFailure(path, result);
      return 0;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;  // a missing file is ignored
    const int newWindow = target.action ? zpAnnotGetNewWindow(target.action) : 0;
    AppPrefs* prefs = GetAppPrefs();
    const int inTab = prefs ? prefs->openDocInNewTab : 0;
    const bool here = newWindow == 2 || (newWindow == 0 && inTab == 1);
    if (here) {
      if (SaveModified() && OnOpenDocument(wxString::FromUTF8(path)) && view) view->RedrawAll();
    } else if (wxDocManager* manager = GetDocumentManager()) {
      // A new program instance is a new document window of this one here.
      manager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
    }
    return 0;
  }

  if (dest.destKind == 4 && !target.target.empty()) {
    // Web pages open at once; any other scheme can start a program and is asked about first.
    if (ClassifyLinkTarget(target.target) != 1 && !ConfirmOpenTarget(target.target)) return 0;
    if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(wxString("Opening Link... ") + wxString::FromUTF8(target.target));
    if (int result = OpenWithDesktopOpener(target.target)) ShowOpenFailure(target.target, result);
  }
  return 0;
}

// ---- History

void COrvaloUnekDoc::CreateHistory() {
  if (m_historyPos) return;
  if (!m_history) m_history = static_cast<DVKHistory*>(calloc(1, sizeof(DVKHistory)));
  if (!m_history || dvkHistoryCreate(m_history) != 0) return;
  m_historyPos = m_history->first;
  RecordHistoryPosition();
}

void COrvaloUnekDoc::DestroyHistory() {
  if (m_history) {
    dvkHistoryFree(m_history);
    free(m_history);
  }
  m_history = nullptr;
  m_historyPos = nullptr;
}

void COrvaloUnekDoc::RecordHistoryPosition() {
  COrvaloUnekView* view = GetPageView();
  if (!view || !m_history || !m_historyPos) return;
  const int32_t page = view->GetCurPageNum();
  if (page < 0) return;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  ZPViewDest dest{};
  dest.destKind = 2;
  dest.fitKind = HistoryFitKind(view->GetZoomMode());
  dest.page = page;
  // The ratio, as an XYZ destination's zoom is read back.
  dest.zoom = float(layout.GetZoomRatio());
  ViewRect visible = layout.GetVisibleArea();
  if (visible.left > visible.right) std::swap(visible.left, visible.right);
  if (visible.top > visible.bottom) std::swap(visible.top, visible.bottom);
  ZPRect rect{};
  layout.ScreenToPageRectOn(page, visible, &rect);
  // Page space is y up: the top of the visible part is the larger y.
  dest.rect.top = std::max(rect.top, rect.bottom);
  dest.rect.left = std::min(rect.left, rect.right);
  dest.rect.bottom = std::min(rect.top, rect.bottom);
  dest.rect.right = std::max(rect.left, rect.right);
  DVKHistoryPos* added = dvkHistoryAdd(m_history, m_historyPos, &dest);
  if (!added) {
    const std::string text = std::string("Cannot set history: ") + dvkErrorGetMessage();
    ShowMessageUtf8(text.c_str(), false, true);
    return;
  }
  m_historyPos = added;
}

int COrvaloUnekDoc::AddHistory() {
  RecordHistoryPosition();
  return 0;
}

bool COrvaloUnekDoc::CanGoBack() const { return m_historyPos && dvkHistoryCanGoBack(m_historyPos); }

bool COrvaloUnekDoc::CanGoForward() const { return m_historyPos && dvkHistoryCanGoForward(m_historyPos); }

int COrvaloUnekDoc::HistoryBack() {
  if (!IsLoaded() || !CanGoBack()) return 0;
  m_historyPos = dvkHistoryBack(m_history, m_historyPos);
  GoToDestination(dvkHistoryGetPosition(m_historyPos), nullptr, false);
  return 0;
}

int COrvaloUnekDoc::HistoryForward() {
  if (!IsLoaded() || !CanGoForward()) return 0;
  m_historyPos = dvkHistoryForward(m_history, m_historyPos);
  GoToDestination(dvkHistoryGetPosition(m_historyPos), nullptr, false);
  return 0;
}

int COrvaloUnekDoc::GetHistoryCount() const { return m_history ? m_history->count : 0; }

int COrvaloUnekDoc::GetHistoryIndex() const {
  if (!m_history || !m_historyPos) return -1;
  // Once the limit was reached the start node is gone and the first node is a position.
  int index = m_history->first && m_history->first->hasPosition ? 0 : -1;
  // Bounded by the count the history keeps.
  for (const DVKHistoryPos* node = m_history->first; node && node != m_historyPos && index <= m_history->count + 1; node = node->next)
    index++;
  return index;
}

// ---- Help topics

void COrvaloUnekDoc::GoToTopic(const std::string& title, const std::string& targetType) {
  if (targetType != "bookmark") {
    if (!targetType.empty()) AfxMessageBox("Unsupported target type '" + wxString::FromUTF8(targetType) + "'");
    return;
  }
  ZPDoc* pdf = GetPdfDoc();
  int32_t count = 0;
  ZPObj** items = pdf ? zpBookmarkFindByTitle(pdf, title.c_str(), &count) : nullptr;
  ZPViewDest dest{};
  dest.rect = ZPRect{-1, -1, -1, -1};
  const bool found = items && count > 0 && zpDocGetViewDest(pdf, zpObjGetDict(items[0]), &dest) == 0;
  free(items);
  if (found) GoToDestination(&dest, nullptr, true);
  else AfxMessageBox(wxString::Format("Help topic '%s' not found", wxString::FromUTF8(title)));
  if (COrvaloUnekView* view = ViewHost::Get() ? GetPageView() : nullptr) view->SetZoom(view->GetZoomFactor(), ZOOM_FIT_CONTENT);
}
