/*
 * Builds the panels docked beside the document: a plain one that only shows a text, and the
 * bookmarks pane with a toolbar above the bookmark tree. Toolbar commands go to the tree, to the
 * font filter dialog or to the ViewHost, and their enabled state comes from CommandEnabled.
 * Callers hold the bookmarks pane as a plain wxWindow, and the free functions at the end cast it
 * back; for null or another kind of window they do nothing or return a neutral value.
 */
#include "gui/features/ui/featurepanes.h"

#include <cstdio>

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "gui/controls/resource.h"
#include "gui/features/ui/bookmrkview.h"
#include "gui/features/ui/fontfilterdlg.h"
#include "gui/text/textformatboxes.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/jsontext.h"

// The text control is a child of the panel and the sizer is handed over by SetSizer, so wxWidgets
// deletes both with the panel.
CFeaturePane::CFeaturePane(wxWindow* parent, wxWindowID id, const wxString& holds)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN), holds_(holds) {
  auto* text = new wxStaticText(this, wxID_ANY, holds_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text, 0, wxALL | wxEXPAND, 8);
  SetSizer(sizer);
}


// ---- The bookmarks pane

namespace {

constexpr int kNewBookmarkCommand = 3424;
constexpr int kDeleteBookmarkCommand = 3425;
constexpr int kFontFiltersCommand = 4650;
constexpr int kWorkModeEditing = 2;

// An empty resource string counts as missing, so a label or message falls back to the English
// text.
wxString paneText(unsigned id, const char* fallback) {
  wxString loaded;
  if (LoadString(id, loaded) && !loaded.empty()) return loaded;
  return wxString::FromUTF8(fallback);
}

// Joins the toolbar and the tree. The pane keeps no bookmark state of its own; document and
// selection are asked from the tree each time.
class CBookmarksPane : public wxPanel {
 public:
  CBookmarksPane(wxWindow* parent, wxWindowID id)
      : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
    auto* bar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    const wxSize icon = FromDIP(wxSize(16, 16));
    // One string id serves both label and tip, so a loaded string appears in both places; only the
    // fallbacks differ.
    struct Tool {
      int id;
      unsigned tipId;
      const char* name;
      const char* tip;
      wxArtID art;
    } tools[] = {
        {kNewBookmarkCommand, 3424, "New Bookmark", "Insert new bookmark", wxART_NEW},
        {kDeleteBookmarkCommand, 3425, "Delete Bookmark", "Delete selected bookmark", wxART_DELETE},
        {kFontFiltersCommand, 4650, "Add font filter",
         "Add the current font to the list of font filters used during automatic bookmark creation", wxART_ADD_BOOKMARK},
        {int(ID_AUTO_BOOKMARKS), ID_AUTO_BOOKMARKS, "Automatic Bookmarks", "Create bookmarks from titles in the document",
         wxART_EXECUTABLE_FILE},
        {int(ID_FIND_REP_BOOKMARKS), ID_FIND_REP_BOOKMARKS, "Find & replace", "Find & replace bookmarks", wxART_FIND_AND_REPLACE},
    };
    for (const Tool& t : tools)
      bar->AddTool(t.id, paneText(t.tipId, t.name), wxArtProvider::GetBitmapBundle(t.art, wxART_TOOLBAR, icon),
                   paneText(t.tipId, t.tip));
    // The toolbar shows its tools only once it is realized, so this has to follow the last
    // AddTool.
    bar->Realize();
    m_bar = bar;
    m_tree = new COrvaloUnekBookMrkView(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND);
    sizer->Add(m_tree, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 1);
    SetSizer(sizer);
    bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { m_tree->NewBookmark(); }, kNewBookmarkCommand);
    bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DeleteCommand(); }, kDeleteBookmarkCommand);
    bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnFontFilters(); }, kFontFiltersCommand);
    // The pane owns its commands: the application's and the frame's handlers do the work.
    for (int command : {int(ID_AUTO_BOOKMARKS), int(ID_FIND_REP_BOOKMARKS)})
      bar->Bind(
          wxEVT_TOOL,
          [command](wxCommandEvent&) {
            // The id is captured by value because the loop variable is gone by the time a tool is
            // clicked.
            if (ViewHost* host = ViewHost::Get()) host->RunCommand(unsigned(command));
          },
          command);
    // Update events come for each tool with its own id, so the buttons follow changes of document,
    // work mode and selection without being told.
    bar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(CommandEnabled(event.GetId())); });
  }
  COrvaloUnekBookMrkView* Tree() const { return m_tree; }
  wxToolBar* Bar() const { return m_bar; }

  // A command of the pane acts only on a loaded PDF document of the tree, in the editing work
  // mode; Delete Bookmark also needs a selected item.
  bool CommandEnabled(int id) const {
    ViewHost* host = ViewHost::Get();
    // The tree's own view decides here, whereas OnFontFilters works on the host's active view.
    COrvaloUnekView* view = m_tree->GetOwnerView();
    COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
    if (!host || !doc || !doc->GetPdfDoc() || host->WorkMode() != kWorkModeEditing) return false;
    if (id == kDeleteBookmarkCommand) return !m_tree->GetSelectedItems(false).empty();
    return true;
  }

  // The filters of automatic bookmarks, with the font of the text at the caret to add.
  void OnFontFilters() {
    ViewHost* host = ViewHost::Get();
    COrvaloUnekView* view = host ? host->ActiveView() : nullptr;
    COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
    DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
    if (!editor) return;
    std::string name;
    if (TextFontBox* box = FindTextFontBox(host->HostWindow())) name = box->CurrentName();
    // These two texts are what the box shows when there is no single font, not font names.
    // Clearing them also makes font null below, so the dialog opens without a font to add.
    if (name == "Select Font" || name == NoCommonFontText()) name.clear();
    CTextEditor* editorOfText = view->FindTextEditor();
    ZPFont* font = !name.empty() && editorOfText ? editorOfText->GetCurrentFont() : nullptr;
    CFontFilter dialog(editor, font, name, host->HostWindow());
    SkipActiveViewPaints(1);
    if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
  }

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

  wxToolBar* m_bar = nullptr;
  COrvaloUnekBookMrkView* m_tree;
};

// The cast gives null for a null pointer as well as for another kind of pane, so callers need just
// one test.
COrvaloUnekBookMrkView* treeOf(wxWindow* pane) {
  auto* bookmarks = dynamic_cast<CBookmarksPane*>(pane);
  return bookmarks ? bookmarks->Tree() : nullptr;
}

}  // namespace

wxWindow* CreateBookmarksPane(wxWindow* parent, wxWindowID id) { return new CBookmarksPane(parent, id); }

bool BookmarksPaneCommandEnabled(wxWindow* pane, int command) {
  auto* bookmarks = dynamic_cast<CBookmarksPane*>(pane);
  // CommandEnabled looks only at the document for ids it does not know, so the search in the
  // toolbar is what keeps foreign commands from being reported as enabled.
  return bookmarks && bookmarks->Bar()->FindById(command) && bookmarks->CommandEnabled(command);
}

void BookmarksPaneFontFilters(wxWindow* pane) {
  if (auto* bookmarks = dynamic_cast<CBookmarksPane*>(pane)) bookmarks->OnFontFilters();
}

int ReloadBookmarksPane(wxWindow* pane, COrvaloUnekView* view) {
  COrvaloUnekBookMrkView* tree = treeOf(pane);
  return tree ? tree->LoadBookmarks(view) : 0;
}

int SyncBookmarksPane(wxWindow* pane, COrvaloUnekView* view) {
  COrvaloUnekBookMrkView* tree = treeOf(pane);
  // Loads only when the tree shows another view, unlike ReloadBookmarksPane, which always loads.
  // The result 0 can therefore also mean that nothing had to be done.
  return tree && !tree->Shows(view) ? tree->LoadBookmarks(view) : 0;
}

void ForgetBookmarksView(wxWindow* pane, COrvaloUnekView* view) {
  if (COrvaloUnekBookMrkView* tree = treeOf(pane)) tree->ForgetView(view);
}

// Gives a flat array in which level carries the nesting. "null" means that the window is no
// bookmarks pane, "[]" that it shows no items.
std::string BookmarksPaneStateJson(wxWindow* pane, const wxPoint& origin) {
  COrvaloUnekBookMrkView* tree = treeOf(pane);
  if (!tree) return "null";
  std::string json = "[";
  for (const BookmarkShown& entry : tree->GetShownItems()) {
    std::string rect = "null";
    if (entry.visible) {
      const wxRect r(entry.screenRect.GetTopLeft() - origin, entry.screenRect.GetSize());
      // The rectangle is left, top, right, bottom relative to origin. GetRight and GetBottom name
      // the last pixel inside, so 1 is added to get the outer edge: an 80 by 16 item at (110, 220)
      // with origin (100, 200) gives [10, 20, 90, 36].
      rect = "[" + std::to_string(r.GetLeft()) + ", " + std::to_string(r.GetTop()) + ", " + std::to_string(r.GetRight() + 1) +
             ", " + std::to_string(r.GetBottom() + 1) + "]";
    }
    // A length above 1 means that something follows the opening bracket, so the comma is left out
    // before the first entry only. Items that are not visible keep "null" as their rect.
    json += (json.size() > 1 ? ", " : "") + std::string("{\"title\": ") + dvkJsonQuote(entry.title.utf8_string()) +
            ", \"level\": " + std::to_string(entry.level) + ", \"rect\": " + rect + "}";
  }
  return json + "]";
}
