// The classic bars of the main frame as data: the tool bars with their buttons, the menus, the
// docking panes, and the layout lists that put the bars into rows at the top and bottom.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <wx/bitmap.h>

constexpr unsigned kSeparator = 0;  // a separator in a button or item list

struct ToolBarDef {
  const char* name;        // the bar's name in the layout lists
  unsigned id;             // control id (the tool-bar resource id)
  unsigned captionId;      // string id of the caption
  const char* caption;     // the English caption
  std::span<const unsigned> buttons;  // command ids; kSeparator between groups
};

// Menu items: a command, a separator, or a popup opening (submenu) and its end.
struct MenuItemDef {
  enum Kind { Command, Separator, Popup, EndPopup, Check, Radio } kind;
  unsigned id;        // the command (Command, Check, Radio)
  const char* text;   // with its accelerator after a tab, or the popup's title
};

struct PaneDef {
  const char* name;      // the pane's name (state dump, layout)
  unsigned id;           // control id
  unsigned captionId;    // string id of the caption
  const char* caption;   // the English caption
  const char* holds;     // what the pane will show, said by its least form
};

struct AccelDef {
  int flags;  // wxACCEL_CTRL, wxACCEL_SHIFT, wxACCEL_ALT
  int key;    // wx key code or a character
  unsigned id;
};

// The tool bars in the order the frame creates them.
std::span<const ToolBarDef> GetToolBarDefs();
const ToolBarDef* FindToolBarDef(std::string_view name);
// The classic menu bar, popups in order.
std::span<const MenuItemDef> GetMenuDefs();
std::span<const PaneDef> GetPaneDefs();
// Accelerator table id (1001 is the normal table); empty for an unknown id.
std::span<const AccelDef> GetAccelDefs(int tableId);
// A command's icon at size: the desktop theme's where one fits, else the program's own; not ok
// when it has none.
wxBitmap CommandIconBitmap(unsigned id, const wxSize& size);
// The short label of a command (its tool tip); empty when the command has none.
const char* GetCommandLabel(unsigned id);
// The name a user knows a command by: its menu text without the mnemonic, the accelerator and a
// closing "...", else its label; empty when it has neither.
std::string GetCommandName(unsigned id);

// The default layout lists.
extern const char* const kDefaultTopRows;
extern const char* const kDefaultBottomRows;
extern const char* const kDefaultHiddenBars;

// A layout list: rows separated by "\n", names by ","; spaces, tabs and carriage returns are
// dropped first and empty names are skipped.
std::vector<std::vector<std::string>> ParseBarLayoutList(std::string_view text);

struct BarPlacement {
  std::string name;
  bool top = true;    // docked at the top, else at the bottom
  int row = 0;        // row at its site, from 0 (rows without an existing bar take no number)
  int position = 0;   // place in its row, from the left
  bool shown = true;
};

// Where each existing bar goes: the top rows at the top, the bottom rows at the bottom, each row one
// line of bars in list order; a row's first existing bar starts it. Bars named in the hidden list are
// hidden; a hidden bar that no row names is placed in one more top row. Names for which exists is
// false are skipped; a bar named twice keeps its last place.
std::vector<BarPlacement> PlanBarLayout(std::string_view topRows, std::string_view bottomRows,
                                        std::string_view hiddenBars,
                                        const std::function<bool(std::string_view)>& exists);

// ---- Split buttons of the drawing bar that show the current choice of their drop-down
// A bar button and the range of commands its drop-down holds: it shows the image of the
// selection's entry, that of the "mixed" entry when the selected objects differ, and without a
// selection (none of its commands enabled) the first entry's.
struct SplitButtonDef {
  const char* bar;  // the bar's layout-list name
  unsigned button;  // the button's command
  unsigned first;   // the drop-down's range of commands
  unsigned last;
  unsigned mixed;   // the command whose image stands for a mixed selection
};
// The split button whose button or range is the command; null for any other command.
const SplitButtonDef* FindSplitButton(unsigned command);
// The command whose image the button shows; current is the selection's entry as an index into the
// range, -1 when the selected objects differ.
unsigned SplitButtonImage(const SplitButtonDef& def, bool selected, int current);
// The image of a command on a bar button: its icon, else its initials on a tile.
class wxWindow;
wxBitmap CommandBitmap(wxWindow* window, unsigned id);
