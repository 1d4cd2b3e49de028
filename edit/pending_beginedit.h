// Stand-ins for steps of the text layout engine that the begin-edit build calls and that are not
// written yet; each reports "not available in this version" (or, for a setting, its default).
#pragma once
#include <cstdint>

struct ZPTLine;

// Places the galley's lines by its vertical alignment. 0 or the error.
int zpTLVerticalAlign(ZPTLine* first);
// Takes back a superscript that a bullet character gave the start of a paragraph. 0 or the error.
int zpTLNormaliseBulletSuperscript(ZPTLine* first);
// The engine setting that leaves the finishing of new lines to the caller (off by default).
uint8_t zpGetDeferLineFinish();
