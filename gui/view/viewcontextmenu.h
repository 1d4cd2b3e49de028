// The page view's right-click menus: which menu a tool shows, what each holds, and showing it.
// A chosen command goes to the frame as a menu command would; the one command of the view's own
// (links from the web addresses of the page's text) runs here.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class COrvaloUnekView;
class wxMenu;
struct ViewPoint;

enum {
  VIEW_MENU_NONE = 0,
  VIEW_MENU_STAMPS = 4464,       // "Stamps": the stamp tool
  VIEW_MENU_OBJECT = 4679,       // "Object Tool"
  VIEW_MENU_TEXT = 4680,         // "Text Pop-up": the text edit and text plus tools
  VIEW_MENU_HAND = 4681,         // "Hand Popup"
  VIEW_MENU_TEXT_CONNECT = 4682  // "Text Connect": a selection of the linked-text tool
};

// The page's web addresses written in its text become links (a command of the hand tool's menu).
constexpr unsigned ID_VIEW_LINKWEBADDRESSES = 4880;

// The built-in stamp commands of the stamps menu: the standard stamps in their order.
constexpr unsigned ID_VIEW_STAMP_BUILTIN_FIRST = 4600;

// The menu of a mouse mode: 36 stamps, 12 object, 10 and 11 text, 0 hand; none for the others.
int ViewContextMenuForMode(int mode);

// A new menu with the items of the menu resource (VIEW_MENU_*); null for any other id.
std::unique_ptr<wxMenu> BuildViewContextMenu(int menuId);

// Called with each menu just before it shows (null: none); windows tests read the items here.
using ViewContextMenuObserver = std::function<void(int menuId, wxMenu& menu)>;
void SetViewContextMenuObserver(ViewContextMenuObserver observer);

// Shows the menu at the point of the view's canvas (client coordinates) and carries out the
// command chosen. false when the menu cannot be shown (no canvas, an unknown menu).
bool ShowViewContextMenu(COrvaloUnekView* view, int menuId, const ViewPoint& client);

// The web addresses written in the text of page pageIndex that no link covers become URI links,
// kept in the editor document's item list, and the page's link windows are made anew. made (may
// be null) gets how many. 0, or the error code (recorded).
int LinkPageWebAddresses(COrvaloUnekView* view, int32_t pageIndex, int32_t* made);
