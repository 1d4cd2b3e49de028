// Geometric transforms of the selection: move, stretch, rotate, skew, align, distribute, line end
// points, and the pattern matrices that follow their paths.
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPDoc;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

