// Fonts from font files: an installed TrueType or OpenType file (or one face of a collection)
// becomes a new embedded font of a document, converted to a Type 0 font with Identity-H encoding
// unless it is symbolic or the caller asks for a simple font, so that any character can be added
// to it later. Also the conversion itself, the ToUnicode CMaps of converted fonts, the default
// descriptor values and widths of such fonts, the extraction of one face of a collection into a
// stand-alone file, and fresh subset tags for clashing names.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPFontListEntry;
struct ZPFontWidth;
struct ZPRect;
struct ZPStream;
struct ZPText;

enum {
  ZPFONTFILE_PATH_SIZE = 512,       // paths handed out (ToUnicode files, extracted faces)
  ZPFONTFILE_OLD_NAME_SIZE = 512,   // old names kept in the rename list
  ZPFONTFILE_TAG_LENGTH = 6,        // letters of a subset tag
};

// One character mapping record handed to the CFF CID conversion: values[0] is the character code
// the new font keeps (the other values, the reference, count and integer belong to the caller).
struct ZPFontCharMapping {
  uint16_t values[4];
  void* ref;
  uint32_t count;
  int32_t value;
};

// The argument record of zpLoadFontFileFont.
struct ZPFontLoadRequest {
  ZPDoc* doc;
  ZPFontListEntry* list;        // a font list (may be NULL) ...
  int32_t index;                // ... and the entry to load
  const char* path;             // an explicit font file (the source instead of the entry's file)
  ZPFont* existingFont;         // a font being replaced: name, encoding, ToUnicode, widths carry over
  uint8_t convertAlways;        // convert to a CID font even with an existing font
  uint8_t keepSimple;           // never convert
  uint8_t markOffDisc;          // OffDisc even without a list entry
  uint8_t rangeFromExisting;    // FirstChar and LastChar of the existing font
  uint8_t firstCharZero;        // FirstChar 0
  uint8_t useProgramMetrics;    // no WinAnsiEncoding, no reused Widths: widths from the program
  const ZPFontCharMapping* mapping;
  int32_t mappingCount;
};

// One font renamed by zpFontMakeUniqueName with its old name (the document's rename list,
// doc->fontNameChanges, fontNameChangeCount records).
struct ZPFontRename {
  ZPDict* fontDict;
  char oldName[ZPFONTFILE_OLD_NAME_SIZE];
};

// ---- Loading ----------------------------------------------------------------------------------------
// The font of the request: a new font of the document (its dictionary an indirect object with the
// integer OffDisc 1 when a list entry is involved or markOffDisc is set), or the entry's font when
// it is loaded already and no mapping is given. NULL with the error recorded.
ZPFont* zpLoadFontFileFont(const ZPFontLoadRequest* request);
// The same for a program in memory (a TrueType or OpenType file's bytes, such as a subset): the
// bytes go into a temporary file of the document, deleted when it closes, which is the request's
// path. NULL with the error recorded.
ZPFont* zpLoadFontFileFontFromBytes(const ZPFontLoadRequest* request, const uint8_t* bytes, size_t size);
// Converts a simple font record (its dict holds BaseFont and FontDescriptor with the program) to a
// Type 0 font with Identity-H encoding: a new font record of the document's pool whose dict is
// the Type 0 dict. fileName is the OpenType file whose cmap and widths serve a CFF program; bbox
// (may be NULL) receives the CFF program's FontBBox. TrueType: the record's raw program must be
// loaded; the descendant gets a CIDToGIDMap (codes are Unicode values, those below 256 read as
// WinAnsiEncoding) and its W array. NULL with the error recorded.
ZPFont* zpFontConvertToCIDFont(ZPDoc* doc, ZPFont* font, const char* fileName, int isCFF, ZPRect* bbox,
                               const ZPFontCharMapping* mapping, int32_t mappingCount);

// ---- ToUnicode CMaps and CMap files -----------------------------------------------------------------
// Writes the identity ToUnicode CMap for a base font to a temporary file registered with the
// document; the path (ZPFONTFILE_PATH_SIZE bytes, caller frees) or NULL.
char* zpType0FontCreateToUnicodeFile(ZPDoc* doc, const char* baseFont);
// A new indirect stream (deflated) holding the whole file: name is a path when isPath, else the
// name of a CMap file, looked for in our own CMap data (zpFontFileCMapPath) and then in the CMap
// folder. A missing or empty file: DVK_ERR_OPEN_FAILED (5) with the path.
ZPStream* zpDocCMapFileStream(ZPDoc* doc, const char* name, int isPath);
// The path of one of our own CMap files ("dravik-winansii"): data/cmap of the program's data
// folder, else of the build tree beside the program, else the CMap folder. 0, or
// DVK_ERR_DOES_NOT_EXIST with path holding the last place tried.
int zpFontFileCMapPath(const char* name, char* path, size_t size);

// ---- Files and collections --------------------------------------------------------------------------
// Writes face `face` of the collection at ttcPath as a stand-alone font program (a new table
// directory, every table copied and aligned, the head checksum adjusted) to a new temporary file
// whose path goes into outPath (ZPFONTFILE_PATH_SIZE bytes). 0 or the error.
int extractTruetypeCollectionFont(char* outPath, const char* ttcPath, int32_t face);
// The same in memory: a new heap block (*outSize bytes). Every offset, count and length of the
// collection is checked against its size. 0 or the error (DVK_ERR_PARSING for a malformed file,
// DVK_ERR_OUT_OF_RANGE for a face the collection does not have).
int zpTTCExtractFace(const uint8_t* data, size_t size, int32_t face, uint8_t** out, size_t* outSize);
// 1 when face is not 0 or the path names a collection (".ttc", ".TTC").
int zpFontFileIsCollection(const char* path, int32_t face);
// zpFontFileIsOpenTypeCFF and zpFontFileGetNames, which read font files, are in zpsysfonts.h.

// A new indirect stream of the document holding a font program (deflated unless the Subset Fonts
// preference keeps programs as they are for the subsetter); Subtype and Length1 (when not 0) are
// put in its dictionary. NULL with the error recorded.
ZPStream* zpFontProgramStreamFromBytes(ZPDoc* doc, const uint8_t* bytes, size_t size, const char* subtype,
                                       int64_t length1);

// ---- Names --------------------------------------------------------------------------------------------
// Gives the font a fresh subset-tagged BaseFont (six random capitals from the system's random
// source, "%s+%s" with the name after any old tag), and FontName in the descriptor (may be NULL).
// The draw repeats while the document's font list holds the name. With record set, the font dict
// and its old name are appended to the document's rename list. 0 or the error (DVK_ERR_SYSTEM when
// the random source fails).
int zpFontMakeUniqueName(ZPDoc* doc, ZPDict* fontDict, ZPDict* descriptor, const char* name, int record);
// tag (ZPFONTFILE_TAG_LENGTH + 1 bytes) = six capitals drawn evenly from the system's random
// source. 0 or the error of the random source.
int zpFontDrawSubsetTag(char* tag);

// ---- Descriptors and widths ---------------------------------------------------------------------------
// Type, Flags (4 for a symbolic name, else 32), ItalicAngle, Ascent, Descent, CapHeight, StemV and
// FontBBox (bbox when not empty, else [-124 -250 1247 845]).
int zpFontDescriptorSetDefaults(ZPDoc* doc, ZPDict* descriptor, const char* name, const ZPRect* bbox);
// Each of Flags, ItalicAngle, Ascent, Descent, CapHeight, StemV and FontBBox that the existing
// font's descriptor holds replaces the descriptor's value.
int zpFontDescriptorCopyMetrics(ZPDict* descriptor, ZPFont* existingFont);
// Width entries for the codes first..last (document pool): the existing font's widths where it
// has them (unless useProgramMetrics), else each code's glyph advance, 500 for a glyph at or past
// glyphCount. font must carry the raw TrueType program. NULL with the error recorded.
ZPFontWidth* zpFontMakeWidthTable(ZPDoc* doc, ZPFont* font, ZPFont* existingFont, int32_t first, int32_t last,
                                  int32_t glyphCount, int useProgramMetrics);
// First and last codes of 0..255 with a glyph (32 and 255 when none); the existing font's
// FirstChar and LastChar when fromExisting.
int32_t zpFontFirstMappedCode(ZPFont* font, ZPFont* existingFont, int fromExisting);
int32_t zpFontLastMappedCode(ZPFont* font, ZPFont* existingFont, int fromExisting);
// First code whose glyph name exists and is not ".notdef"; the highest code with a glyph name
// (0 when none).
int32_t zpFontEncodingFirstCode(const ZPFont* font);
int32_t zpFontEncodingLastCode(const ZPFont* font);

// ---- Measuring ------------------------------------------------------------------------------------------
// Fills a zeroed scratch text visual (type text) for the font at the size, as the FreeType binding
// measures advances with.
void zpTextInitScratch(ZPText* out, ZPFont* font, float size);
