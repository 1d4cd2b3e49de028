#include "gui/features/ui/featurepanes.h"

#include <cstdio>

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "gui/features/ui/bookmrkview.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/jsontext.h"

CFeaturePane::CFeaturePane(wxWindow* parent, wxWindowID id, const wxString& holds)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN), holds_(holds) {
  auto* text = new wxStaticText(this, wxID_ANY, holds_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text, 0, wxALL | wxEXPAND, 8);
  SetSizer(sizer);
}

CDifferenceView::CDifferenceView(wxWindow* parent, wxWindowID id)
    : CFeaturePane(parent, id, "The differences found by a document comparison will be listed here.") {}
int CDifferenceView::ShowDifferences(COrvaloUnekView*, int, ZPDoc*, const void*, int) {
  return dvkErrorNotInVersion("CDifferenceView::ShowDifferences");
}

int CDifferenceView::Reset() { return 0; }

ThumbnailPane::ThumbnailPane(wxWindow* parent, wxWindowID id)
    : CFeaturePane(parent, id, "Thumbnails of the document's pages will be shown here.") {}
int ThumbnailPane::Load(COrvaloUnekDoc*, int) { return dvkErrorNotInVersion("ThumbnailPane::Load"); }
bool ThumbnailPane::GetSelection(int& first, int& last) {
  first = last = -1;
  dvkErrorNotInVersion("ThumbnailPane::GetSelection");
  return false;
}
int ThumbnailPane::SetCurrentPage(int) { return dvkErrorNotInVersion("ThumbnailPane::SetCurrentPage"); }
int ThumbnailPane::ReloadLabels(COrvaloUnekDoc*) { return dvkErrorNotInVersion("ThumbnailPane::ReloadLabels"); }

int ThumbnailPane::Reset() { return 0; }
int ThumbnailPane::ShowDocument(COrvaloUnekDoc*) { return dvkErrorNotInVersion("ThumbnailPane::ShowDocument"); }

CollectionPane::CollectionPane(wxWindow* parent, wxWindowID id)
    : CFeaturePane(parent, id, "The member files of a portfolio will be listed here.") {}
int CollectionPane::Load(COrvaloUnekDoc*) { return dvkErrorNotInVersion("CollectionPane::Load"); }

int CollectionPane::Reset() { return 0; }
int CollectionPane::Refill(COrvaloUnekDoc*) { return dvkErrorNotInVersion("CollectionPane::Refill"); }

// ---- The bookmarks pane

namespace {

constexpr int kNewBookmarkCommand = 3424;
constexpr int kDeleteBookmarkCommand = 3425;
constexpr int kWorkModeEditing = 2;

wxString paneText(unsigned id, const char* fallback) {
  wxString loaded;
  if (LoadString(id, loaded) && !loaded.empty()) return loaded;
  return wxString::FromUTF8(fallback);
}

class CBookmarksPane : public wxPanel {
 public:
  CBookmarksPane(wxWindow* parent, wxWindowID id)
      : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
    auto* bar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    const wxSize icon = FromDIP(wxSize(16, 16));
    bar->AddTool(kNewBookmarkCommand, paneText(3424, "New Bookmark"), wxArtProvider::GetBitmapBundle(wxART_NEW, wxART_TOOLBAR, icon),
                 paneText(3424, "New Bookmark"));
    bar->AddTool(kDeleteBookmarkCommand, paneText(3425, "Delete Bookmark"),
                 wxArtProvider::GetBitmapBundle(wxART_DELETE, wxART_TOOLBAR, icon), paneText(3425, "Delete Bookmark"));
    bar->Realize();
    m_tree = new COrvaloUnekBookMrkView(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
    bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { m_tree->NewBookmark(); }, kNewBookmarkCommand);
    bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DeleteCommand(); }, kDeleteBookmarkCommand);
  }
  COrvaloUnekBookMrkView* Tree() const { return m_tree; }

 private:
  // Deleting bookmarks is an edit: only in the editing work mode.
  void DeleteCommand() {
    ViewHost* host = ViewHost::Get();
    if (host && host->WorkMode() != kWorkModeEditing) {
      AfxMessageBox(paneText(602, "This operation is not available in the current Work Mode.\nPlease changes modes using "
                                  "Tools->Work Mode->Editing"),
                    MB_OK | MB_ICONERROR);
      return;
    }
    m_tree->DeleteSelectedBookmarks();
  }

  COrvaloUnekBookMrkView* m_tree;
};

COrvaloUnekBookMrkView* treeOf(wxWindow* pane) {
  auto* bookmarks = dynamic_cast<CBookmarksPane*>(pane);
  return bookmarks ? bookmarks->Tree() : nullptr;
}

}  // namespace

wxWindow* CreateBookmarksPane(wxWindow* parent, wxWindowID id) { return new CBookmarksPane(parent, id); }

int ReloadBookmarksPane(wxWindow* pane, COrvaloUnekView* view) {
  COrvaloUnekBookMrkView* tree = treeOf(pane);
  return tree ? tree->LoadBookmarks(view) : 0;
}

int SyncBookmarksPane(wxWindow* pane, COrvaloUnekView* view) {
  COrvaloUnekBookMrkView* tree = treeOf(pane);
  return tree && !tree->Shows(view) ? tree->LoadBookmarks(view) : 0;
}

void ForgetBookmarksView(wxWindow* pane, COrvaloUnekView* view) {
  if (COrvaloUnekBookMrkView* tree = treeOf(pane)) tree->ForgetView(view);
}

std::string BookmarksPaneStateJson(wxWindow* pane, const wxPoint& origin) {
  COrvaloUnekBookMrkView* tree = treeOf(pane);
  if (!tree) return "null";
  std::string json = "[";
  for (const BookmarkShown& entry : tree->GetShownItems()) {
    std::string rect = "null";
    if (entry.visible) {
      const wxRect r(entry.screenRect.GetTopLeft() - origin, entry.screenRect.GetSize());
      rect = "[" + std::to_string(r.GetLeft()) + ", " + std::to_string(r.GetTop()) + ", " + std::to_string(r.GetRight() + 1) +
             ", " + std::to_string(r.GetBottom() + 1) + "]";
    }
    json += (json.size() > 1 ? ", " : "") + std::string("{\"title\": ") + dvkJsonQuote(entry.title.utf8_string()) +
            ", \"level\": " + std::to_string(entry.level) + ", \"rect\": " + rect + "}";
  }
  return json + "]";
}
