// The normalising output map: text as a reader searches it, with typographic ligatures spelled out
// and curly quotes, apostrophes and primes made straight.
#pragma once

struct DVKOutputMap;

// A new output map (dvkOutputMapFree) holding those spellings; NULL with DVK_ERR_NO_MEMORY.
DVKOutputMap* dvkOutputMapCreateNormalising();
