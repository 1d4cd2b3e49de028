// Hyphenation dictionaries: TeX pattern files (\patterns, \hyphenation, "\input" of further files)
// read into sorted tables, the hyphenation values of a word by Liang's method, and the one
// dictionary the process holds, shared by reference count between engine contexts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct DVKChain;

// A pattern or an exception. A pattern's letters are those of its token ('.' marks a word edge)
// and value k (the digit written before letter k, 0 where none is) stands before letter k, the last
// one after the last letter. An exception's letters are '.', the word, '.'; its value k is 1 where
// a '-' came before letter k.
struct DVKHyphenEntry {
  uint64_t entryLength;
  ichar* letters;   // entryLength units and a 0
  int32_t* values;  // entryLength + 1 values
};
static_assert(sizeof(DVKHyphenEntry) == 24, "entries are 24 bytes");

enum { DVK_HYPHEN_LENGTHS = 256, DVK_HYPHEN_MAX_LETTERS = 255 };

struct DVKHyphenDict {
  int32_t patternCount;
  DVKHyphenEntry* patterns;  // by length, then by letters
  // Entry n - 1: the first pattern of n letters, -1 when none has n; the entry after the longest
  // length holds -2.
  int32_t lengthIndex[DVK_HYPHEN_LENGTHS];
  DVKChain* pool;  // every table and text of the dictionary
  int32_t exceptionCount;
  DVKHyphenEntry* exceptions;  // by letters
  // References that outlive the process's hold on the dictionary: a context keeps using the
  // dictionary it got after another context got one for another path. The last release frees it.
  int32_t looseRefs;
};
using HyphenDict = DVKHyphenDict;

// The text of a pattern file's sections, as 16-bit units: each collected line followed by a space.
struct HyphenSections {
  DVKBuffer* patterns;
  DVKBuffer* exceptions;
};

// Included files ("\input" lines) nest at most this deep.
constexpr int DVK_HYPHEN_MAX_INPUT_DEPTH = 16;

// ---- The held dictionary -------------------------------------------------------------------------
// The global context holds one dictionary, its path and its reference count. Getting and releasing
// are serialised, so contexts of several threads may share it.

// The dictionary of the pattern file at path with one more reference; NULL with the error recorded.
// A dictionary loaded from exactly this path is shared; otherwise the file is loaded and held in
// place of the one held before (which stays alive while references to it remain). Without a global
// context the dictionary is the caller's alone, freed by its release.
DVKHyphenDict* dvkHyphenDictGet(const char* path);
// Gives back one reference; the last frees the dictionary. NULL is accepted.
void dvkHyphenDictRelease(DVKHyphenDict* dict);
// When the engine ends: frees the held dictionary if no reference to it remains; one still in use
// is let go of and freed by its last release.
void dvkHyphenDictFree();
// Dictionaries made and not yet freed in the process (tests see leaks and early frees by it).
int dvkHyphenDictsAlive();

// ---- Reading -----------------------------------------------------------------------------------

// A new dictionary of the pattern file (not held; free it with freeHyphenationDict); NULL with the
// error recorded: 5 "Hyphenation dictionary '%s'" for a file that cannot be opened, 14 for an
// "\input" without a name, 28 for "\input" nested too deeply, 4 when memory runs out.
DVKHyphenDict* loadHyphenationDict(const char* path);
// The dictionary of sections already read; NULL with the error recorded.
DVKHyphenDict* makeHyphenationDict(const HyphenSections* sections);
void freeHyphenationDict(DVKHyphenDict* dict);
// The sections of an open file and of every file it includes by "\input NAME" (NAME.tex in folder,
// each file read once); NULL with the error recorded.
HyphenSections* loadMergeRemoveComments(FILE* file, const char* folder);
void freeHyphenSections(HyphenSections* sections);
// The whole file as 16-bit text (UTF-8 decoded, a leading byte-order mark left out) with every line
// feed turned into a 0, and a 0 after the end; free it with free(). NULL with the error recorded.
ichar* convert2iCharBuff(FILE* file, int64_t* outLength);
// A zeroed entry for every token (run of non-blank units) of a section's text, in the pool; NULL
// with count 0 for a section without tokens (or on failure, with the error recorded).
DVKHyphenEntry* allocateHyphenEntry(DVKBuffer* section, int32_t* outCount, DVKChain* pool);

// ---- Words -------------------------------------------------------------------------------------

// The values of a word up to its first character of " .,;:-": out[k] (room for the word's length)
// is the value between letter k and letter k + 1, odd where a break is allowed. 1 when any break is
// allowed; 0 (nothing written) for no break, a word of 256 characters or more and a NULL
// dictionary or word.
int dvkHyphenateWord(const DVKHyphenDict* dict, const ichar* word, int32_t* out);
// The word with '-' at every allowed break that leaves at least leftMin letters before it and
// rightMin letters after it (counted in the part that dvkHyphenateWord looks at); into out (at most
// outUnits units with the terminator; a word that does not fit comes back empty). The number of
// hyphens put in.
// 1 when the patterns allow the word made of before and after (letters only) to break between the
// two: a hyphen standing there at a line end only marks the break. 0 for a NULL dictionary, an
// empty part or a word the patterns do not look at whole.
int dvkHyphenAllowsBreak(const DVKHyphenDict* dict, const ichar* before, int32_t beforeLength, const ichar* after,
                         int32_t afterLength);
int dvkHyphenateShow(const DVKHyphenDict* dict, const ichar* word, int leftMin, int rightMin, ichar* out,
                     size_t outUnits);

// The pattern file used when none is chosen: "hyphen.tex" in the program's hyphenation folder,
// else the one TeX Live installs. Into out (512 bytes).
const char* dvkHyphenDefaultPatterns(char* out);
