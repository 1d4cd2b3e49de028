// Galley boxes as shapes: upright layout of rotated boxes, moving, resizing and transforming a box
// with its lines, filling it with lines, spare lines, growth and keeping a box on its page.
#pragma once
#include <cstdint>

struct ZPTLine;

// Enter and leave upright layout space for every box of the chain; calls nest in pairs.
void zpTLGalleyUnrotate(ZPTLine* first);
void zpTLGalleyRerotate(ZPTLine* first);
