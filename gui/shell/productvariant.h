// The product-variant commands (50000 to 55000): this product's ribbon colour buttons and its
// touch mode. Colour buttons work on the selection (objects or edited text) and are disabled
// without one; the touch mode enlarges the ribbon's buttons; every other id of the range has no
// command in this product and stays disabled.
#pragma once
#include "gui/controls/commandenabling.h"

constexpr unsigned ID_RIBBON_OBJECTFILL = 52779;   // fill colour of the object tab
constexpr unsigned ID_RIBBON_OUTLINE = 52780;      // "Outline color"
constexpr unsigned ID_INPUTTOUCH = 52783;          // "Touch mode"
constexpr unsigned ID_RIBBON_FILL = 52784;         // "Fill color"
constexpr unsigned ID_RIBBON_LINE = 52785;         // "Line color"
constexpr unsigned ID_RIBBONQUESTIONMENU = 52786;  // the ribbon's help menu

// What is selected, as the colour buttons see it: 0 nothing suitable, 1 objects, 3 text.
int RibbonObjectKind(const CommandState& s);
// The enabling of an id of the range.
CommandUpdate ProductVariantRule(unsigned id, const CommandState& s, bool touchMode);
