// The replacement dictionary: which font names of a document were replaced by which font, with the
// replacement's unique id and the character codes already set in it, so that later edits and
// translations reuse the same replacement. It is the entry "ReplaceFonts" of the document's private
// dictionary; each entry maps the replaced name to [ /Replacement (uid) [codes...] ].
#pragma once
#include <cstdint>

struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPFont;

enum {
  // The uid text a look-up writes: at most 19 characters and the terminator.
  ZPREPLACE_UID_SIZE = 20,
  // Names longer than this are cut before they are looked up.
  ZPREPLACE_NAME_SIZE = 128,
  // zpFontUpdateUID without a uid text.
  ZPREPLACE_ERR_NO_UID = 65,
};

// The ReplaceFonts dictionary, created (and stored) when absent; NULL for no document or when the
// private dictionary cannot be had.
ZPDict* zpReplaceDictGet(ZPDoc* doc);
// 1 when the document has its private dictionary and that holds ReplaceFonts; nothing is created.
int zpReplaceDictExists(ZPDoc* doc);
// 1 when ReplaceFonts holds SubstituteAllChars: every character of a replaced font then goes to the
// replacement, not only those the font cannot show.
int zpReplaceDictSubstituteAll(ZPDoc* doc);
// Records that fontName is replaced by replacementName with uid (NULL or "": "0"), replacing any
// earlier record of fontName. A replacement by the same name is ignored. 0 or the error code.
int zpReplaceDictAdd(ZPDoc* doc, const char* fontName, const char* replacementName, const char* uid);
// zpReplaceDictLookup without reverse.
const char* zpReplaceDictGetFontName(ZPDoc* doc, const char* fontName, char* uidOut);
// The replacement of fontName (an interned name text, never freed) or NULL; uidOut (may be NULL,
// else ZPREPLACE_UID_SIZE bytes) gets its uid, "" when none. When the replacement has been
// replaced in turn, the first replacement is still the answer. With reverse, uidOut gets the uid of
// the first entry (in key order) whose replacement is the answer (or fontName, when it has none).
const char* zpReplaceDictLookup(ZPDoc* doc, const char* fontName, char* uidOut, int reverse);
// The used-character array of fontName's entry (appended as an empty array when the entry has
// none), or NULL with the error: 31 for an empty name, the look-up's error when there is no entry,
// 14 when the entry is not a replacement record or its 3rd element is not an array.
ZPArray* zpReplaceDictGetUsedCharArray(ZPDoc* doc, const char* fontName);
// Adds the codes of the characters of a text selection to fontName's used-character array.
int zpReplaceDictAddUsedChars(ZPDoc* doc, const char* fontName, void* selection);
// Records that the codes are set in fontName's replacement: each code missing from the entry's
// used-character array is appended. 0 or the error of zpReplaceDictGetUsedCharArray.
int zpReplaceDictRecordUse(ZPDoc* doc, const char* fontName, const uint16_t* codes, int32_t count);
// Changes the uid of fontName's entry when it differs. 0, 31 for an empty name, or the look-up's
// error when there is no entry.
int zpReplaceDictUpdateFontUID(ZPDoc* doc, const char* fontName, const char* uid);
// Keeps a replacement font and the record of family in step: with a uid text, a font whose
// dictionary holds another DVUID string takes the uid; with an empty one, the font's DVUID (at most
// 19 characters) becomes the uid of family's record (zpReplaceDictUpdateFontUID). 0 or the error;
// ZPREPLACE_ERR_NO_UID "UID NULL for updateFontUid" without a uid text.
int zpFontUpdateUID(ZPDoc* doc, ZPFont* font, const char* family, const char* uid);
