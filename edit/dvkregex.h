// Regular expressions of find and replace (PCRE2 over UTF-8). A user's pattern is bounded in time
// and depth: a pattern that would backtrack without end fails with DVK_ERR_LIMIT_CHECK instead of
// hanging. Offsets given and taken here are in 16-bit units of the text.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKRegex;

// Options of dvkRegexCompile.
enum : uint32_t {
  DVK_REGEX_CASELESS = 1,  // letters match either case
};

// A compiled pattern (dvkRegexFree), or NULL with DVK_ERR_BAD_EXPRESSION and the library's message
// and offset for a pattern that does not compile, DVK_ERR_MISSING_ARGS for none.
DVKRegex* dvkRegexCompile(const ichar* pattern, uint32_t options);
void dvkRegexFree(DVKRegex* regex);
// Looks for the first match in text[from..length) (length -1: up to the terminating zero). 1 with
// *start and *end (past the match) set; 0 when there is none (the thread's error cleared);
// DVK_ERR_LIMIT_CHECK when the pattern is too costly for the text; another code on failure.
int dvkRegexSearch(DVKRegex* regex, const ichar* text, int32_t length, int32_t from, int32_t* start,
                   int32_t* end);
// Replaces every non-overlapping match of pattern in text by replacement, a template in which a
// backslash and a digit 1 to 9 stand for that group and a backslash and 0 for the whole match
// (a backslash before any other character stands for that character). A new text (free()) when at
// least one match was replaced; NULL with the thread's error 0 when nothing matched, NULL with the
// error on failure.
ichar* dvkRegexReplace(const ichar* text, const ichar* pattern, const ichar* replacement);
// dvkRegexReplace with options (DVK_REGEX_CASELESS); count (may be NULL) gets the replacements made.
ichar* dvkRegexReplaceEx(const ichar* text, const ichar* pattern, const ichar* replacement,
                         uint32_t options, int32_t* count);
