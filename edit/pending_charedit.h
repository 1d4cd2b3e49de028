// Per-thread typing settings that the engine's settings module is to hold; kept here until it does.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

// Typed characters of 0x20 and above are stored as their Unicode values rather than font codes.
int32_t zpSetUnicodeChars(int32_t value);  // the previous value
int32_t zpGetUnicodeChars();
// Characters that typing has put into lines (a ligature typed as its letters counts each letter).
int32_t zpSetInsertedCharCount(int32_t value);  // the previous value
int32_t zpGetInsertedCharCount();
// The character a replacement places before a typed quote; 0 when the text before it decides.
ichar zpSetSmartQuotePrevChar(ichar value);  // the previous value
ichar zpGetSmartQuotePrevChar();

struct ZPTLine;
// The bodies of zpTLHasClippedText and zpTLSetAllowClippedText (edit/zpselect.h), which answer
// from stand-ins there until these take their place.
// 1 when a line of the chain has text hidden by a clip its galley does not allow.
int pendingTLHasClippedText(ZPTLine* line);
// Stores "AllowClippedText" true in the galley of the line. 0 or the store's error.
int pendingTLSetAllowClippedText(ZPTLine* line);
