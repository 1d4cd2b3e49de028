// The feature panes that the main frame docks (differences, thumbnails).
// This version has their windows only: each says what it will hold,
// and every service that needs the feature itself records "not available in this version".
#pragma once
#include <string>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/string.h>

class COrvaloUnekDoc;
class COrvaloUnekView;
struct ZPDoc;

// A docking pane whose content is not there yet: a line of text saying what it will show.
class CFeaturePane : public wxPanel {
 public:
  CFeaturePane(wxWindow* parent, wxWindowID id, const wxString& holds);
  // The text the pane shows (what it will hold).
  const wxString& GetHoldsText() const { return holds_; }

 private:
  wxString holds_;
};

// The bookmarks pane: the outline tree of the active document under a small tool bar (New Bookmark
// 3424, Delete Bookmark 3425, Add font filter 4650, Automatic Bookmarks 3064, Find & replace
// 40008). The frame makes it; the view has it follow its document.
wxWindow* CreateBookmarksPane(wxWindow* parent, wxWindowID id);
// Whether the pane's tool bar has the command and it may run now: the tree shows a loaded PDF
// document, the work mode is editing, and for Delete Bookmark an item is selected.
bool BookmarksPaneCommandEnabled(wxWindow* pane, int command);
// The pane's Add font filter command: the "Bookmark Font Filters" dialog for the active document,
// with the font the font box shows (none for "Select Font" and "No Common Font").
void BookmarksPaneFontFilters(wxWindow* pane);
// Fills the pane's tree from the view's document; 0, or the engine's error (shown to the user).
// Nothing (0) when pane is not the bookmarks pane.
int ReloadBookmarksPane(wxWindow* pane, COrvaloUnekView* view);
// Fills the pane for the view unless it shows the view's document as it is loaded now; 0, or the
// engine's error.
int SyncBookmarksPane(wxWindow* pane, COrvaloUnekView* view);
// The view is going away: the pane empties when it shows that view's document.
void ForgetBookmarksView(wxWindow* pane, COrvaloUnekView* view);
// For the window tests' state: the entries as shown, a JSON array of {"title", "level", "rect"}
// with rect [left, top, right, bottom] in pixels from origin (the frame's screen place), null
// while the entry is not on the screen; null when pane is not the bookmarks pane.
std::string BookmarksPaneStateJson(wxWindow* pane, const wxPoint& origin);
