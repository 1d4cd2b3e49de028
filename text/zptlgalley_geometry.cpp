#include "text/zptlgalley_geometry.h"


// Boxes are not turned upright yet: callers lay out in page space, which is what an unrotated box
// already is.
void zpTLGalleyUnrotate(ZPTLine*) {}
void zpTLGalleyRerotate(ZPTLine*) {}
