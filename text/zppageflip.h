// Page flip: a page mirrored horizontally before its text is translated into a language written
// the other way. Vector graphics and the crop box are mirrored about the page; text boxes and
// images move to their mirrored places without being mirrored, so that text stays readable and
// pictures keep their orientation; then every text box is reflowed. Flipping twice gives the page
// back as it was.
#pragma once
#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPVisual;

// Line widths are kept (the mirror scales nothing). 0, or the error of reading the page's contents (the page is then left as it was).
int zpPageFlipHorizontal(ZPPage* page);
// Moves one visual to its mirrored place without mirroring it: a turned visual is stood upright
// about its bottom-left corner, moved so that its left edge comes where its right edge falls when
// mirrored, and turned by the mirrored angle about its new bottom-right corner.
void zpPageFlipVisuals(ZPPage* page, ZPVisual* visual);
// A text box moved to its mirrored place: its run-around entries' third and fourth numbers are
// exchanged and its lines marked for reflow. 0, or error 14 "Expected Galley" for another visual.
int zpPageFlipGalley(ZPPage* page, ZPVisual* group, const ZPMatrix* matrix, float scale);
// An image moved to its mirrored place. 0.
int zpPageFlipImage(ZPPage* page, ZPVisual* image, const ZPMatrix* matrix, float scale);
