// Colours crossing between the engine's colour records and the colour values the colour dialogs
// edit, and the colours of whatever the person is editing.
#pragma once
#include <cstdint>
#include <string>

#include "gui/controls/colourvalue.h"

class COrvaloUnekView;
struct ZPColour;
struct ZPPage;

// The colour value of an engine colour with the given kind (COLOUR_KIND_*): grey, RGB and CMYK
// families keep their space; other spaces are resolved to a device colour on the page (white grey
// when they cannot be). Components come out rounded to whole numbers and clamped to their ranges.
ColourValue ColourValueFromColour(ZPPage* page, const ZPColour& colour, int32_t kind);

// Writes a value into an engine colour (never pass a mixed value). The colour's own family wins:
// an RGB colour stays RGB, a CMYK colour CMYK; a grey colour given a non-grey value turns CMYK;
// a colour without a family takes the value's space. A no-colour value leaves the components as
// they were. outKind gets the value's kind.
void StoreColourValue(const ColourValue& value, ZPColour* colour, int32_t* outKind, int32_t valueSpace);

// The colour-space kind (ZP_CS_*) the visuals of the view's current page use most; -1 when none
// (also without a view or a page).
int32_t GetPageColourSpace(COrvaloUnekView* view);

// The fill and line colours of the selection (objects or edited text), else of the frame's drawing
// attributes, as colour values; the width (-1 mixed) and the short space names ("None" for no
// colour, "-" for mixed). With neither colour known the values take the page's main space. The
// frame's drawing attributes then take both colours (none where a colour is not a shared one) and
// the width (kept when it is mixed), so that what is drawn next matches what was picked from.
// Always true.
bool GetCurrentColours(COrvaloUnekView* view, ColourValue* fill, ColourValue* line, float* width,
                       std::string* fillName, std::string* lineName, int32_t* stroked);
