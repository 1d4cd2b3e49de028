// Writing preference files (the format is described in prefsread.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "runtime/prefsread.h"

// Writes the record to a new file (an empty path: standard output). 0, DVK_ERR_OPEN_FAILED when the
// file cannot be created, DVK_ERR_WRITE_FAILED when writing fails, DVK_ERR_INVALID_ARG for a NULL
// record or path.
int dvkPrefsWrite(const DVKPrefs* prefs, const char* path);
// The same into an open stream. 0, or 22.
int dvkPrefsWriteFile(const DVKPrefs* prefs, FILE* file);
int dvkPrefsWriteSection(FILE* file, const DVKPrefsSection* section);
int dvkPrefsWriteEntry(FILE* file, const DVKPrefsEntry* entry);
// Writes a value so that the reader gives it back unchanged: '\' and ';' escaped, the byte 1 as
// "\x0001", CR as "\r", LF as a plain line end, and lines of 77 bytes or more continued with a
// backslash and a line end (never inside a UTF-8 character or before a line end). 0, or 22.
int dvkPrefsWriteValue(FILE* file, const ichar* value);

// Writes the record scrambled under the key set with dvkScrambleSetKey. 0,
// DVK_ERR_UNEXPECTED_FORMAT when no key is set, DVK_ERR_OPEN_FAILED, DVK_ERR_WRITE_FAILED,
// DVK_ERR_INVALID_ARG or DVK_ERR_NO_MEMORY.
int dvkPrefsWriteScrambled(const DVKPrefs* prefs, const char* path);
// Scrambles length bytes: *out a new block (free with free()) that begins with the scramble marker,
// *outLength its length. 0, DVK_ERR_UNEXPECTED_FORMAT when no key is set, DVK_ERR_SYSTEM when the
// random source fails, DVK_ERR_NO_MEMORY, or DVK_ERR_INVALID_ARG.
int dvkScrambleText(const char* text, size_t length, char** out, size_t* outLength);
