// Free-text annotations edited like page text: the appearance put on the page as a group whose
// galley the editor types into, the font of the stored appearance, the default appearance (DA),
// and the edited galley written back as the annotation's appearance, Contents and style.
//
// Failures are recorded (dvkErrorSet) and their code returned, or NULL.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPAnnot;
struct ZPColour;
struct ZPFont;
struct ZPPage;
struct ZPVisual;

// Wraps the record's normal appearance list into a new Select group linked after the last visual
// of the page's display list (the list is read first; NULL with its error when that fails). 15 "No
// Existing contents stream for Free Text Annot" and NULL for a record without a normal list.
ZPVisual* zpFreeTextAnnotToPage(ZPPage* page, ZPAnnot* annot);
// The font of the first entry of the Font resources of the normal appearance (AP/N); NULL when any
// step finds nothing.
ZPFont* zpFreeTextAnnotGetAPFont(ZPPage* page, ZPAnnot* annot);
// Runs DA and reports the font resource name (new text, caller frees; NULL when DA selects none),
// the size truncated to a whole number (1 or less, and so an automatic size 0, gives 8) and the
// fill colour (kind, count and components; black DeviceGray before the run). 15 "No /DA for
// freetext annot" without a DA string; else the interpreter's error. fontName, fontSize and colour
// are set to NULL, -1 and black first.
int zpFreeTextAnnotParseDA(ZPPage* page, ZPAnnot* annot, char** fontName, int32_t* fontSize, ZPColour* colour);
// Writes the first child of group (relative to the record's rectangle) as the normal appearance,
// rebuilds the record's normal list from it, stores contents as Contents (and in the record),
// writes a DS when there is none, and removes the rich text RC and IT. font is declared for the
// text. The page's own content counts no edit. 0 or the error; when the stream could not be
// written the dictionary is unchanged.
int zpFreeTextAnnotWriteAppearance(ZPPage* page, ZPVisual* group, ZPAnnot* annot, const ichar* contents,
                                   ZPFont* font);
