// The frame's comments commands: the comments pane shown or hidden (filled from the active document
// when it comes), and the find-and-replace dialogs of comments and of bookmarks, which walk the
// comments pane and the bookmarks pane.
#include <wx/treectrl.h>

#include "gui/annots/annotview.h"
#include "gui/controls/messagebox.h"
#include "gui/features/ui/bookmrkview.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/findrepannots.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"

namespace {

constexpr int kWorkModeEditing = 2;

COrvaloUnekBookMrkView* bookmarksTree(wxWindow* pane) {
  if (auto* tree = dynamic_cast<COrvaloUnekBookMrkView*>(pane)) return tree;
  for (wxWindow* child : pane ? pane->GetChildren() : wxWindowList())
    if (auto* tree = dynamic_cast<COrvaloUnekBookMrkView*>(child)) return tree;
  return nullptr;
}

// The bookmarks pane's items in tree order; valid while the tree holds the outline it held when
// the search began.
class BookmarksSource : public FindRepTreeSource {
 public:
  BookmarksSource(COrvaloUnekBookMrkView* tree, COrvaloUnekView* view)
      : tree_(tree), view_(view) {
    wxTreeItemIdValue cookie;
    first_ = tree->GetFirstChild(tree->GetRootItem(), cookie);
  }
  bool Valid() const override {
    wxTreeItemIdValue cookie;
    ViewHost* host = ViewHost::Get();
    return host && host->ActiveView() == view_ && tree_->Shows(view_) &&
           tree_->GetFirstChild(tree_->GetRootItem(), cookie) == first_;
  }
  void* First() override { return Valid() && first_.IsOk() ? first_.GetID() : nullptr; }
  void* Next(void* item) override {
    const wxTreeItemId next = tree_->GetNextItemInOrder(wxTreeItemId(item));
    return next.IsOk() ? next.GetID() : nullptr;
  }
  bool Text(void* item, std::u16string* text) override {
    const wxString title = tree_->GetItemText(wxTreeItemId(item));
    if (title.empty()) return false;
    *text = IstrFromWxString(title);
    return true;
  }
  void Show(void* item) override {
    if (ViewHost* host = ViewHost::Get()) host->ShowBarOrPane("Bookmarks", true);
    tree_->SelectItem(wxTreeItemId(item));
    tree_->GoToBookmark(wxTreeItemId(item));
  }
  int Write(void* item, const std::u16string& text, bool inReplaceAll) override {
    wxString title;
    for (size_t i = 0; i < text.size(); i++) {
      uint32_t v = text[i];
      if (v >= 0xD800 && v < 0xDC00 && i + 1 < text.size()) v = 0x10000 + ((v - 0xD800) << 10) + (text[++i] - 0xDC00);
      title += wxUniChar(v);
    }
    const int rc = tree_->RenameBookmark(wxTreeItemId(item), title);
    if (rc == 0 && inReplaceAll) tree_->SelectItem(wxTreeItemId(item));
    return rc;
  }

 private:
  COrvaloUnekBookMrkView* tree_;
  COrvaloUnekView* view_;
  wxTreeItemId first_;
};

}  // namespace

CAnnotView* CMainFrame::GetAnnotListPane() { return dynamic_cast<CAnnotView*>(FindPaneWindow("Comments")); }

CFindRepAnnotDlg* CMainFrame::GetFindRepAnnotDlg(bool create) {
  if (!m_pFindRepAnnots && create) {
    auto* dialog = new CFindRepAnnotDlg;
    if (!dialog->Create(this)) {
      dialog->Destroy();
      return nullptr;
    }
    m_pFindRepAnnots = dialog;
  }
  return m_pFindRepAnnots;
}

CFindRepBookmarkDlg* CMainFrame::GetFindRepBookmarkDlg(bool create) {
  if (!m_pFindRepBookmarks && create) {
    auto* dialog = new CFindRepBookmarkDlg;
    if (!dialog->Create(this)) {
      dialog->Destroy();
      return nullptr;
    }
    dialog->m_makeSource = [this]() -> std::unique_ptr<FindRepTreeSource> {
      COrvaloUnekView* view = ActiveView();
      COrvaloUnekBookMrkView* tree = bookmarksTree(FindPaneWindow("Bookmarks"));
      if (!view || !tree) return nullptr;
      ShowBarOrPane("Bookmarks", true);
      if (!tree->Shows(view) && tree->LoadBookmarks(view) != 0) return nullptr;
      return std::make_unique<BookmarksSource>(tree, view);
    };
    m_pFindRepBookmarks = dialog;
  }
  return m_pFindRepBookmarks;
}

void CMainFrame::OnViewAnnotations() {
  CAnnotView* pane = GetAnnotListPane();
  if (!pane) return;
  if (pane->IsShownOnScreen()) {
    ShowBarOrPane("Comments", false);
    return;
  }
  // Filled before it shows, from the active document.
  if (COrvaloUnekView* view = ActiveView(); view && view->GetPdfDoc()) {
    pane->Reload(view);
    pane->FillTree(true);
  }
  ShowBarOrPane("Comments", true);
}

void CMainFrame::OnFindRepAnnots() {
  if (CFindRepAnnotDlg* dialog = GetFindRepAnnotDlg(true)) dialog->ShowFromFrame(true);
}

void CMainFrame::OnFindRepBookmarks() {
  if (CFindRepBookmarkDlg* dialog = GetFindRepBookmarkDlg(true)) dialog->ShowFromFrame(m_nWorkMode == kWorkModeEditing);
}
