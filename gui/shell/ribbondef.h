// The ribbon's definition: its tabs, their panels and the panels' buttons, read from the ribbon
// file of the data folder (data/ribbon.txt). Every button names the command id its menu item or
// tool bar button has, so that a ribbon button runs exactly what the classic menus run. The file
// is outside data: a malformed one is refused with the line that is wrong, never half read.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a button's command needs of the active document; a document that forbids it (its
// permissions or the work mode) makes the command unavailable there.
enum class RibbonNeed { None, Edit, Assemble, Comment };
// The pop-up menu a button opens instead of running a command of its own; its entries are made as
// it opens, from what is current then.
// Fonts, Sizes and Zooms are the font name, font size and zoom boxes: each shows the current value
// and chooses another from its menu.
enum class RibbonMenu { None, Stamps, Signatures, Fonts, Help, Sizes, Zooms };

// A tab shown only while its kind of object is selected (or its text is edited).
enum class RibbonContext { None, Text, Image, Object, Drawing };

// The auto-disabling panel buttons: a button of this range opens a menu of its items and is
// enabled while one of them is; the file writes them all as 49000 and reading numbers them.
constexpr unsigned kRibbonPanelFirst = 49000;
constexpr unsigned kRibbonPanelLast = 49999;
constexpr size_t kRibbonMaxPanelButtons = 1000;

struct RibbonItemDef {
  unsigned id = 0;  // the command id; 0 a separator
  std::string label;
};
struct RibbonButtonDef {
  unsigned id = 0;        // the command id
  std::string label;      // UTF-8
  RibbonNeed need = RibbonNeed::None;
  RibbonMenu menu = RibbonMenu::None;
  std::vector<RibbonItemDef> items;  // a panel button's menu
};
inline bool IsRibbonPanelButton(unsigned id) { return id >= kRibbonPanelFirst && id <= kRibbonPanelLast; }
struct RibbonPanelDef {
  std::string caption;
  std::vector<RibbonButtonDef> buttons;
};
struct RibbonTabDef {
  std::string caption;
  RibbonContext context = RibbonContext::None;
  std::vector<RibbonPanelDef> panels;
};
struct RibbonDef {
  std::vector<RibbonTabDef> tabs;
};

// Limits of a definition: beyond them the file is refused.
constexpr size_t kRibbonMaxLine = 400;     // bytes of one line
constexpr size_t kRibbonMaxButtons = 2000;  // buttons in all
constexpr size_t kRibbonMaxLabel = 100;    // bytes of a caption or label

// Reads a definition. Lines: "tab CAPTION" with an optional "context=text|image|object|drawing"
// before the caption, "panel CAPTION", "button ID LABEL" with an optional
// "needs=edit|assemble|comment" and "menu=stamps|signatures|fonts|help|sizes|zooms" before the label, and after a
// button 49000 its menu's "item ID LABEL" and "item -" (a separator) lines; the buttons 49000 are
// numbered 49000, 49001, ... in file order. "#" starts a comment line. False with error set to
// "line N: why" (out is then empty).
bool ParseRibbonDef(std::string_view text, RibbonDef& out, std::string& error);

// The definition without the buttons whose commands are not permitted, and without the panels
// and tabs that are left empty. A panel button keeps its permitted items, without separators at
// either end or after another, and goes when none is left.
RibbonDef TrimRibbonDef(const RibbonDef& def, const std::function<bool(unsigned id)>& permitted);

// Whether every button of a panel needs what forbids(need) says the document forbids: such a
// panel is hidden. A panel with a button that needs nothing is never hidden.
bool RibbonPanelForbidden(const RibbonPanelDef& panel, const std::function<bool(RibbonNeed)>& forbids);

// A panel button's state from its items': enabled while one item is, checked while one is (a
// mouse tool is checked while it is the view's tool).
struct RibbonPanelButtonState {
  bool enable = false;
  bool check = false;
};
RibbonPanelButtonState RibbonPanelButtonUpdate(const RibbonButtonDef& button,
                                               const std::function<bool(unsigned id)>& enabled,
                                               const std::function<bool(unsigned id)>& checked);

// The panel button of that id in def, null without it.
const RibbonButtonDef* FindRibbonButton(const RibbonDef& def, unsigned id);

// Every command id of the definition, in file order (a panel button's items after it).
std::vector<unsigned> RibbonCommandIds(const RibbonDef& def);
