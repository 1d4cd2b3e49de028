// Highlight annotations made from marked text: one quadrilateral for each marked line.
#pragma once
#include <cstdint>

struct ZPAnnot;
struct ZPColour;
struct ZPGState;
struct ZPPage;
struct ZPQuad;

// A Highlight of the page over count quadrilaterals (the page's own coordinates; corners
// bottom-left, top-left, top-right, bottom-right): Rect their bounds, QuadPoints one group of
// eight numbers per quadrilateral in order, C the fill colour (yellow without one), CA the opacity
// (0 means 1). gstate (may be null) gives the width of the drawn appearance, which the page's
// writer draws at save. The parsed annotation, appended to the page's list; NULL with the error
// recorded (24 for no quadrilaterals or a corner that is not finite). With popupRect (the page's own
// coordinates) a closed Popup annotation there is its note: entered into Annots, named under Popup,
// with the highlight as its Parent.
struct ZPRect;
ZPAnnot* zpPageAddHighlight(ZPPage* page, const ZPQuad* quads, int32_t count, const ZPGState* gstate,
                            const ZPColour* fill, float opacity, const ZPRect* popupRect = nullptr);
// The note of a highlight with these bounds (the page's own coordinates, y up): 200 x 200 points
// beside its top-left corner, 10 in from the left and 10 down from the top.
ZPRect zpHighlightPopupRect(const ZPRect& bounds);
// QuadPoints of an annotation dictionary as quadrilaterals (corners as above) into out, at most max;
// the number there is (which may exceed max), 0 without QuadPoints or for a malformed entry.
struct ZPDict;
int32_t zpAnnotGetQuadPoints(ZPDict* dict, ZPQuad* out, int32_t max);
