// Steps of page parsing that the page module's files share.
#pragma once
#include <cstdint>

#include "document/zppage.h"

struct ZPStream;

// Interprets one content stream (rewound by the caller) into the page's display list in tolerant
// mode and releases its feeds. 0 or the interpreter's error.
int zpPageExecStream(ZPPage* page, ZPStream* stream);
