// The product-variant commands (50000 to 55000): this product's ribbon colour buttons and its
// touch mode. Colour buttons work on the selection (objects or edited text) and are disabled
// while nothing suitable or only images are selected; the touch mode enlarges the ribbon's
// buttons; every other id of the range has no command in this product and stays disabled.
#pragma once
#include <cstdint>
#include <span>

#include "gui/controls/commandenabling.h"

constexpr unsigned ID_RIBBON_OBJECTFILL = 52779;   // fill colour of the object tab
constexpr unsigned ID_RIBBON_OUTLINE = 52780;      // "Outline color"
constexpr unsigned ID_INPUTTOUCH = 52783;          // "Touch mode"
constexpr unsigned ID_RIBBON_FILL = 52784;         // "Fill color"
constexpr unsigned ID_RIBBON_LINE = 52785;         // "Line color"
constexpr unsigned ID_RIBBONQUESTIONMENU = 52786;  // the ribbon's help menu

// The enabling of an id of the range, for the object kind of the selection (see ribboncontext.h).
CommandUpdate ProductVariantRule(unsigned id, int objectKind, bool touchMode);

bool IsRibbonColourButton(unsigned id);
// 52779 and 52784 colour the fill, 52780 and 52785 the line.
bool IsRibbonFillButton(unsigned id);

// A colour button's menu: the standard colours (entries 0 to 19), then the document's colours
// under the caption "Swatches" (entry 20 + i for catalogue colour i).
constexpr int kRibbonStandardColours = 20;
struct RibbonStandardColour {
  const char* name;
  uint32_t rgb;  // 0x00BBGGRR
};
std::span<const RibbonStandardColour> RibbonStandardColours();

// The entry last chosen in a colour button's menu (-1: none yet) and its RGB value.
struct RibbonColourChoice {
  int entry = -1;
  uint32_t rgb = 0;
};
// What a colour button's command does with its choice: a document colour is applied as that
// catalogue entry (a spot or CMYK colour stays what it is), a standard colour as its RGB value;
// without a choice the colour dialog opens on the fill or line page.
struct RibbonColourAction {
  enum Kind { None, Dialog, Rgb, DocColour } kind = None;
  bool fill = true;
  uint32_t rgb = 0;
  int docIndex = -1;
};
RibbonColourAction RibbonColourCommand(unsigned id, const RibbonColourChoice& choice);
