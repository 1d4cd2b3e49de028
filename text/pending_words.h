// Word selection of the editing layer, which the word enumerator walks with. Stands in for
// including edit/zptlselect.h until that include is allowed here; the declarations are the same.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPTLine;
struct ZPTLSelect;

ZPTLSelect* zpTLSelectWord(ZPTLine* line, int32_t index);
int zpTLSelectGetEnd(ZPTLSelect* selection, ZPTLine** line, int32_t* index);
int zpTLSelectGetEndChar(ZPTLSelect* selection, ZPTLine** line, int32_t* index);
int32_t zpTLSelectGetLength(ZPTLSelect* selection);
ichar* zpTLSelectGetText(ZPTLSelect* selection);
