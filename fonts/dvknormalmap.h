// The normalising output map: text as a reader searches it, with typographic ligatures spelled out
// and curly quotes, apostrophes and primes made straight.
#pragma once
#include "runtime/dvktypes.h"

struct DVKOutputMap;

// A new output map (dvkOutputMapFree) holding those spellings; NULL with DVK_ERR_NO_MEMORY.
DVKOutputMap* dvkOutputMapCreateNormalising();
// The text through a normalising map made for the call: a new text (free()), NULL when memory
// runs out (or for NULL).
ichar* dvkStrNormalise(const ichar* text);
