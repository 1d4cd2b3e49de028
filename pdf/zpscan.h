// The tokenizer: reads one token at a time from a feed into the parse context's scratch memory
// and turns it into a value for the interpreter.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct ZPFeed;
struct ZPParseContext;

// The next token's text (NUL-terminated, in the context's scratch memory) and its length;
// NULL when the feed holds no further token or on an unterminated hexadecimal string
// (DVK_ERR_SYNTAX).
char* zpScanReadToken(ZPParseContext* ctx, ZPFeed* feed, int64_t* length);
// Reads the next token into *value and returns value; NULL when there is none or it cannot be made
// (the error is recorded).
ZPObj* zpScanToken(ZPParseContext* ctx, ZPFeed* feed, ZPObj* value);
// An executable text as a value: an operator of the table, else a value found on the dictionary
// stack, else an unknown token. 0 or an error code.
int zpScanLookupToken(ZPParseContext* ctx, const char* text, ZPObj* value);
// Reads the rest of a name (after '/') into [pos, end); returns the new end of the stored bytes.
// #xx escapes are decoded; the delimiter is pushed back. Stops quietly when the buffer is full.
char* zpScanReadName(ZPFeed* feed, char* pos, char* end);
// Reads one string escape after a backslash: the byte it stands for (0..255), -1 when it stands
// for nothing (an escaped line end), -2 at the end of the data.
int zpScanReadEscape(ZPFeed* feed);
