// Stand-ins for two helpers whose homes lie in lower layers: the values a path segment kind
// needs (content/zppath_geom) and whether a text closes a phrase (runtime/ichar). Each is replaced
// by its home's function when that home declares it.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

// The values a segment kind needs; -1 for kinds every walk skips (a circle needs 3: its centre and
// radius; a closing segment none).
int zpPathSegValuesNeeded(uint8_t kind);

// 0 for an empty text, and when its last unit (trailing white space and U+E000 markers passed over)
// is a letter or digit, one of # $ & ( * + , - < [ { ~ @, the soft hyphen, or the last of three full
// stops with at least four units before it; else 1 (white space alone closes a phrase).
int istrEndsPhrase(const ichar* text);
