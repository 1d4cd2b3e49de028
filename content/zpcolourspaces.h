// The colour spaces a document's colours use, for the font report's list: the kinds of the entries
// of its colour catalogue, each once, the highest kind first.
#pragma once
#include <cstdint>

struct ZPDoc;

// A new array (free(); the names are static) of the distinct colour-space kind names of the
// document's colour catalogue, highest kind first; NULL with *count 0 when the document has no
// colours (or memory runs out, recorded).
const char** zpDocLoadColourSpaceArray(ZPDoc* doc, int32_t* count);
