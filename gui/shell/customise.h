// The user's own shortcut keys and tool bar order (View > Customise, command 3325). Shortcuts are
// added to the normal key table (1001, and the tables built on it); one that another command
// already has is refused with a message. Both are kept in the profile ("Keyboard"/"UserKeys" and
// "Toolbars"/NAME) and taken again at the next start. What the profile holds is read defensively:
// an entry that does not parse or names no command is dropped.
#pragma once
#include <string>
#include <vector>

#include <wx/string.h>

#include "gui/shell/userkeys.h"

class CMainFrame;
class wxAuiToolBar;
struct MenuItemDef;
struct ToolBarDef;

// The frame's user keys, read from the profile on first use.
const std::vector<UserKey>& GetUserKeys(CMainFrame& frame);
// Gives command id the key; false with why set (the message shown) when the key is not a shortcut
// or belongs to another command. The key table is loaded again and the profile written.
bool AssignShortcut(CMainFrame& frame, unsigned id, const wxString& keyText, wxString& why);
// The profile written with the user's keys (the frame's keyboard state).
void SaveUserKeys(CMainFrame& frame);
// A menu item's text with the key it is shown with: the user's key of its command in place of the
// built-in one after the tab, else the item's own text.
wxString MenuItemText(const MenuItemDef& item, const std::vector<UserKey>& keys);
// The menu bar's items of the commands the user gave keys show those keys.
void ShowUserKeysInMenus(CMainFrame& frame);
// Takes back every key the user gave: the built-in table alone again, the menus showing its keys,
// the profile written.
void ResetUserKeys(CMainFrame& frame);

// A tool bar's items as command ids in order, separators 0.
std::vector<unsigned> ToolBarOrder(const wxAuiToolBar* bar);
// The bar's items put in the given order (ids it does not hold are skipped, items the order does
// not name keep their order after it).
void ReorderToolBar(wxAuiToolBar* bar, const std::vector<unsigned>& order);
// At creation: the order the profile keeps for the bar, when there is one.
void ApplySavedToolBarOrder(wxAuiToolBar* bar, const std::string& name);
// The bar's buttons back in their built-in order, and the profile's order for it forgotten.
void ResetToolBar(CMainFrame& frame, const ToolBarDef& def);
// Moves the button of command id to be the bar's position-th button (1-based; past the end: the
// last); false with why when the bar or the button is not there. The order is kept in the profile.
bool MoveToolBarButton(CMainFrame& frame, const std::string& barName, unsigned id, int position, wxString& why);

// The frame's keys before the window with the focus sees them: a user's key runs its command
// (the page view and the edit fields would take it otherwise); in the ribbon look, which has no
// menu bar to carry the normal table's keys, so do that table's Ctrl, Alt and function keys.
void InstallShortcutHook(CMainFrame& frame);
// The command a key runs as a shortcut now, 0 none.
unsigned ShortcutCommand(CMainFrame& frame, int flags, int key);

// The customise dialog over the frame: a command and its new key, a tool bar button and its new
// place, and the resets of the keys and the bars. While it is up the normal key table is in force;
// the keys are saved as it closes.
void RunCustomiseDialog(CMainFrame& frame);
