// What the macro families share: registering a target, reading numbers from arguments and
// writing texts within the room the engine gives.
#pragma once
#include <cstddef>
#include <cstdint>

#include "macros/srep.h"
#include "runtime/dvktypes.h"

// Creates a target over user (the engine never frees it), sets its buffered flag and adds it.
// 0, or the creation's or the engine's code (the target is then freed).
int macroAddTarget(Srep* engine, DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn args, void* user,
                   int buffered);
// The argument's 8-bit form of at most maxChars characters, read as a decimal integer: leading
// blanks, an optional sign, then digits up to the first other character; no digits give 0. Values
// beyond 32 bits are held at its limits.
int32_t macroArgInt(const ichar* arg, size_t maxChars);
// The longest leading decimal number (sign, fraction, exponent) of the argument's 8-bit form of
// at most maxChars characters, read locale-free; false when nothing could be read.
bool macroArgReal(const ichar* arg, size_t maxChars, double* out);
// The same from an 8-bit text.
bool macroReadReal(const char* text, double* out);

// Writes length units of text when the room (end - *pos) exceeds both minRoom and length; else
// DVK_ERR_BUFFER_TOO_SMALL with message (empty for none).
int macroWrite(ichar** pos, ichar* end, const ichar* text, size_t length, int64_t minRoom, const char* message = "");
// An 8-bit text written unit for unit, under the same rule.
int macroWriteC(ichar** pos, ichar* end, const char* text, int64_t minRoom, const char* message = "");
// A UTF-8 text written as 16-bit text, under the same rule.
int macroWriteUTF8(ichar** pos, ichar* end, const char* text, int64_t minRoom, const char* message = "");
// Records DVK_ERR_BUFFER_TOO_SMALL with message and returns it.
int macroNoRoom(const char* message = "");
// Records code with message (through the localised message table when translate is set).
int macroFail(int code, const char* message, bool translate = true);
