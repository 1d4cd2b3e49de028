// Fonts that are not embedded are drawn with fonts of the machine. Standard and Windows names
// (Arial, Times New Roman, Helvetica, MS Mincho ...) map through the alias table
// data/fonts/fontalias.txt to the metric-compatible Debian fonts, which fontconfig finds; the
// result is a font file (and a face of a collection) that the raw-font readers open.
//
// Two kinds of file are asked for: installed fonts (TrueType and OpenType files, collections
// included) for loadBestGuessFont, and the Type 1 files of the URW base 35 for the built-in disc
// font look-ups.
#pragma once
#include <cstdint>

#include "fonts/zpbuiltinfonts.h"

struct ZPDoc;
struct ZPDict;
struct ZPFont;
struct ZPRawFont;

enum {
  ZPFONTSUBST_PATH_SIZE = 512,
  ZPFONTSUBST_FAMILY_SIZE = 128,
};

// How a name is looked up (zpFontSubstFindFile).
enum ZPFontSubstMode : int {
  // An installed font of exactly this name: the name (tidied) is an alias or an installed family,
  // followed by nothing but style words.
  ZPFONTSUBST_EXACT = 0,
  // The best guess among installed fonts: an alias or installed family that begins the name, else
  // the shortest installed family that contains it.
  ZPFONTSUBST_GUESS = 1,
  // A built-in disc font (URW Type 1) chosen by name: its family (or an alias of it) in the name.
  ZPFONTSUBST_BUILTIN = 2,
  // A built-in disc font chosen by name and descriptor flags; always finds one while any font of
  // the URW base 35 (else DejaVu) is installed.
  ZPFONTSUBST_BUILTIN_X = 3,
};

// Style codes: 0 regular, 1 bold, 2 italic, 3 bold italic.
struct ZPFontSubstFile {
  char path[ZPFONTSUBST_PATH_SIZE];      // absolute path of the font file
  int32_t faceIndex;                     // face of a collection (.ttc), else 0
  char family[ZPFONTSUBST_FAMILY_SIZE];  // the family fontconfig matched
  int32_t style;                         // the style asked for
};

// The font file for name. flags: the descriptor's Flags (FixedPitch 1, Serif 2, Symbolic 4,
// Italic 64, ForceBold 0x40000), 0 without a descriptor; used by ZPFONTSUBST_BUILTIN_X only, as is
// isType1 (the font is of the Type 1 family). 0 with *out filled; DVK_ERR_DOES_NOT_EXIST (not
// recorded) when nothing fits; a recorded error when fontconfig has no fonts or the alias table
// cannot be read.
int zpFontSubstFindFile(const char* name, int mode, uint32_t flags, int isType1, ZPFontSubstFile* out);

// The installed font file (TrueType or OpenType among the Debian fonts) that has a glyph for the
// character, for text no font of its own family shows: the face fontconfig ranks first for a
// regular upright face with that character. 0 with *out filled; DVK_ERR_DOES_NOT_EXIST (not
// recorded) when no installed font has it; a recorded error when fontconfig has no fonts.
int zpFontSubstFindFileForChar(uint32_t ch, ZPFontSubstFile* out);

// Style code of a tidied name's style words (Bold, Black, Demi, Semibold, Heavy; Italic, Oblique).
int32_t zpFontSubstStyleOfName(const char* name);

// The alias table is read from the data folder on first use; path (NULL: the data folder's
// fonts/fontalias.txt) replaces it, for tests. 0 or the recorded error of reading it.
int zpFontSubstSetAliasFile(const char* path);
// The fontconfig configuration file to use (NULL: the system's); the next look-up loads it.
void zpFontSubstSetConfigFile(const char* path);
// 1 when path lies in one of the Debian font folders whose fonts substitute (Liberation, URW base
// 35, Noto CJK, DejaVu).
int zpFontSubstIsDebianFontPath(const char* path);

// The program of one face of a font file: a collection's face becomes a font file of its own
// (its tables copied); any other file is read whole for face 0. New heap bytes (caller frees) and
// their count, or NULL with the error recorded (a damaged collection: 42).
uint8_t* zpFontSubstReadFace(const char* path, int32_t face, int64_t* outLength);

// ---- System programs of a document --------------------------------------------------------------
// The installed font best matching name (exactOnly: only an exact match), loaded as a program and
// made the font's program; the font's fontFilePath becomes the file's path and fontFileKept 1.
// NULL when none fits or the program cannot be read.
ZPRawFont* loadBestGuessFont(ZPDoc* doc, ZPFont* font, const char* name, int exactOnly);
// The program of a file of the machine (and face), read once per document and made the font's
// program: fontFilePath the file, fontFileKept kept (1 an installed font, 2 a built-in one). NULL
// when it cannot be read.
ZPRawFont* zpDocLoadSystemFile(ZPDoc* doc, ZPFont* font, const ZPFontSubstFile* file, const char* name, int32_t kept);
// The installed font file (of the Debian font folders) whose file name is fileName. 0 with *out,
// DVK_ERR_DOES_NOT_EXIST (not recorded) when none has it, or the error of reading the fonts.
int zpFontSubstFindFileNamed(const char* fileName, ZPFontSubstFile* out);
// The size of a file in bytes, -1 when it cannot be read.
int64_t zpFontSubstFileSize(const char* path);
// The name of the document's CJK default font once found (NULL before), and setting it; the set
// returns the document's copy (NULL without memory).
const char* zpDocCJKDefaultName(ZPDoc* doc);
const char* zpDocSetCJKDefaultName(ZPDoc* doc, const char* name);
// Forgets the document's table of system programs (the programs themselves go with its fonts).
void zpDocFreeBuiltinFonts(ZPDoc* doc);
