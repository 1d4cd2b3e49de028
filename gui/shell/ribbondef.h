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
enum class RibbonMenu { None, Stamps, Signatures, Fonts };

struct RibbonButtonDef {
  unsigned id = 0;        // the command id
  std::string label;      // UTF-8
  RibbonNeed need = RibbonNeed::None;
  RibbonMenu menu = RibbonMenu::None;
};
struct RibbonPanelDef {
  std::string caption;
  std::vector<RibbonButtonDef> buttons;
};
struct RibbonTabDef {
  std::string caption;
  std::vector<RibbonPanelDef> panels;
};
struct RibbonDef {
  std::vector<RibbonTabDef> tabs;
};

// Limits of a definition: beyond them the file is refused.
constexpr size_t kRibbonMaxLine = 400;     // bytes of one line
constexpr size_t kRibbonMaxButtons = 2000;  // buttons in all
constexpr size_t kRibbonMaxLabel = 100;    // bytes of a caption or label

// Reads a definition. Lines: "tab CAPTION", "panel CAPTION", "button ID LABEL" with an optional
// "needs=edit|assemble|comment" and "menu=stamps|signatures|fonts" before the label; "#" starts a comment line. False with error set
// to "line N: why" (out is then empty).
bool ParseRibbonDef(std::string_view text, RibbonDef& out, std::string& error);

// The definition without the buttons whose commands are not permitted, and without the panels
// and tabs that are left empty.
RibbonDef TrimRibbonDef(const RibbonDef& def, const std::function<bool(unsigned id)>& permitted);

// Whether every button of a panel needs what forbids(need) says the document forbids: such a
// panel is hidden. A panel with a button that needs nothing is never hidden.
bool RibbonPanelForbidden(const RibbonPanelDef& panel, const std::function<bool(RibbonNeed)>& forbids);

// Every command id of the definition, in file order.
std::vector<unsigned> RibbonCommandIds(const RibbonDef& def);
