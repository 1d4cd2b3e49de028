// The clipboard of selections: the in-memory copy, the clipboard file, pasting, and copying and
// freeing chains of visuals.
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPDoc;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

