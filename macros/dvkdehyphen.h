// De-hyphenation: whether a hyphen at the end of a line belongs to the word (a compound such as
// well-known) or only marks the break, so that the halves join. The decision asks the run
// context's word test, or else its word list (a sorted file of words, one per line) with a list
// of common suffixes and the Porter stemmer.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct Runway;

// 1 when the hyphen between lastWord (the line's last word, trailing blanks and hyphens removed)
// and nextText (the next line's text, leading blanks and hyphens skipped) is removed and the
// halves join, 0 when it stays. Without a word test the run context's word list is read from its
// word-list file on first use (a list that cannot be read counts as empty).
int dehyphenJoin(Runway* runway, const ichar* lastWord, const ichar* nextText);

// The file's whole text, terminated (free with free()), unscrambled when it is a scrambled file;
// *length its bytes. NULL with DVK_ERR_OPEN_FAILED "Problem reading '%s'" (cannot be opened or
// read), DVK_ERR_OPEN_FAILED "Problem opening word list '%s'" (empty) or DVK_ERR_NO_MEMORY.
char* dehyphenReadWordFile(const char* path, int64_t* length = nullptr);
// Splits text (length bytes) at every white-space byte into words, in file order: each further
// white-space byte in a row makes an empty word, and a text ending in white space ends with its
// last word. The words are separate allocations in a new array (free each, then the array), as
// the run context frees them; NULL with *count 0 for an empty text or when memory runs out.
char** dehyphenSplitWords(const char* text, int64_t length, int32_t* count);
// The words of the file at path; NULL with *count 0 for a NULL or empty path, or on failure.
char** dehyphenLoadWords(int32_t* count, const char* path);

// 1 when the 8-bit word is in the list (binary search, byte order; empty words of the list are
// passed over).
int dehyphenInList(const char* word, char* const* words, int32_t count);
// 1 when the stem of the text's last word equals the stem of a listed word.
int dehyphenStemInList(const char* text, char* const* words, int32_t count);
// The Porter stem of an 8-bit lower-case word, in place.
void porterStem(char* word);
