// The built-in disc fonts: the Type 1 files of the URW base 35, described by the fonts.dir table
// (made by tools/gen_builtinfonts.py into data/fonts/builtin) under the standard names they stand
// in for. A font without a usable program and without a fitting installed font takes the entry
// whose family, weight and slant best fit its name (and descriptor); each file's program is read
// once per document.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPRawFont;
struct ZPStream;

struct ZPBuiltinFontEntry {
  char* family;     // lower case, spaces removed
  char* fileName;   // the font file's name
  char* weight;     // lower case ("bold", "demibold", "medium" ...)
  char* setWidth;   // lower case
  int32_t slanted;  // 1 for the slant letters "i" and "o"
  ZPRawFont* rawFont;  // the program, once read; freed with the document's fonts
};

// A program read from one of the machine's files (and a face of it) for the document.
struct ZPSystemProgram {
  char* path;          // heap
  int32_t face;
  ZPRawFont* rawFont;  // NULL: no program could be made of the file
  ZPStream* stream;    // the program stream; its feed (and the bytes it owns) freed with the table
};

// One per document (created on first use, freed when it closes): the fonts.dir table, the programs
// read from the machine's files, and the CJK default font's name.
struct ZPBuiltinFonts {
  int32_t count;
  ZPBuiltinFontEntry* entries;  // tag "BuiltInFonts"
  char* folder;                 // the folder the table was read for; NULL until read
  ZPSystemProgram* programs;
  int32_t programCount;
  int32_t programCapacity;
  char* cjkDefaultName;
};

// The document's table, created on first use (NULL without memory, recorded).
ZPBuiltinFonts* zpDocBuiltinFonts(ZPDoc* doc);
// The built-in disc font of name (NULL: the font's BaseFont) and of name and descriptor; folder is
// the built-in font folder (empty or NULL: none). On success the program is the font's, its
// fontFilePath the file and fontFileKept 2.
ZPRawFont* zpDocLoadBuiltinFont(ZPDoc* doc, ZPFont* font, const char* name, const char* folder);
ZPRawFont* zpDocLoadBuiltinFontX(ZPDoc* doc, ZPFont* font, ZPDict* descriptor, const char* folder);

// The folder of the installed fonts.dir (the data folder's fonts/builtin): the built-in folder
// when the engine's font folder is not set.
const char* zpBuiltinFontsDefaultFolder();

// Reads folder/fonts.dir into the table (its earlier entries freed); a folder without one takes the
// installed table, whose files are then looked for in folder first. 0; 5 (DVK_ERR_OPEN_FAILED) with
// the path when there is no table; 14 "Font directory scanning not implemented" for a count of 0 or
// less; a table whose lines are fewer than its count is refused (DVK_ERR_SYNTAX).
int zpBuiltinFontsLoad(ZPBuiltinFonts* table, const char* folder);
// Frees the entries (not their programs, which go with the document's fonts).
void zpBuiltinFontsFreeEntries(ZPBuiltinFonts* table);
// The path of an entry's file: folder/fileName when it exists, else the installed URW file of that
// name. 0 with out (size bytes), or DVK_ERR_DOES_NOT_EXIST (not recorded).
int zpBuiltinFontPath(const char* folder, const char* fileName, char* out, size_t size);

// The entry for name (lower-cased in place): by family in the name, then weight, then slant. The
// entry's file name, familyOut (128 bytes, optional) its family and *index its position; NULL when
// no family fits.
const char* nameMatches(ZPFont* font, ZPBuiltinFonts* table, char* name, char* familyOut, int32_t* index);
// The same, never NULL for a table with entries: without a family in the name the descriptor's
// class (or a family word of the name) chooses.
const char* nameMatchesX(ZPFont* font, ZPBuiltinFonts* table, char* name, ZPDict* descriptor, char* familyOut,
                         int32_t* index);
// Of the candidate entries (indexes into the table): by the words italic and oblique of name the
// first slanted one, else the first upright one; else the first candidate.
int32_t zpBuiltinPickBySlant(const ZPBuiltinFonts* table, const char* name, const int32_t* candidates, int32_t n);
// By a descriptor's ItalicAngle: -1 when it is below 0.0005 in magnitude, else the first slanted
// candidate (else the first).
int32_t zpBuiltinPickByItalicAngle(const ZPBuiltinFonts* table, double italicAngle, const int32_t* candidates,
                                   int32_t n);
// The first entry whose family contains word, with the weight and slant name asks for; else 0.
int32_t zpBuiltinFindFamilyStyle(const ZPBuiltinFonts* table, const char* name, const char* word, int32_t slant);
// The entry for a descriptor's class: times, helvetica or courier by its Serif and FixedPitch flags,
// slanted by its ItalicAngle.
int32_t zpBuiltinFindByDescriptor(ZPDoc* doc, ZPDict* descriptor, const ZPBuiltinFonts* table, const char* name,
                                  int fixed);
int zpBuiltinWeightIsBold(const char* weight);
// Names the program by the standard font its entry stands in for (Symbol, ZapfDingbats, Courier,
// Times or Helvetica in the entry's style).
int zpRawFontSetBuiltinName(ZPFont* font, ZPRawFont* raw, ZPDict* descriptor, const ZPBuiltinFontEntry* entry,
                            const char* family);
