// CFF font programs: the FontFile3 streams of subtype Type1C and CIDFontType0C and the "CFF "
// table of OpenType ("OTTO") programs, read into the records the charstring interpreter and the
// glyph outline readers work from. DICTs become dictionaries keyed by the CFF operator names, each
// glyph program a string in a CharStrings dictionary keyed by glyph name (or decimal CID); global
// subroutines are read at once, local subroutines and font DICTs on first use.
//
// The program's bytes are decoded once and kept in the document's pool, so every read on first
// use is checked against the bytes there rather than against a stream position.
#pragma once
#include <cstddef>
#include <cstdint>
#include "fonts/zprawfont.h"

struct DVKChain;
struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPRawFont;
struct ZPStream;
struct ZPString;

// ---- Records --------------------------------------------------------------------------------------
// The raw font's CFF part (ZPCffData, ZPCffFdRecord, ZPCffSubr) is in fonts/zprawfont.h. What the
// reader keeps besides, in the raw font's `extra` (document pool; nothing to free of its own).
struct ZPCffProgram {
  ZPString* data;           // the CFF bytes (the "CFF " table of an OpenType program)
  int32_t glyphCount;       // charstrings in the program
  uint8_t cidKeyed;         // the top DICT has ROS
  const char** glyphNames;  // not CID-keyed: name by glyph index (NULL where the charset has none)
  uint32_t* charset;        // SID (or CID) by glyph index; UINT32_MAX where the charset has none
  ZPDict* infoTarget;       // the font dictionary whose BaseFont names font DICTs read later
};

// Frees the reader's record (its contents live in the document's pool).
void zpCffProgramFree(void* extra);
// The reader's record of a raw font read by this module, else NULL.
ZPCffProgram* zpCffProgramOf(const ZPRawFont* rawFont);

// One DICT operand: an is-real flag, the integer and the real value.
struct ZPCffOperand {
  uint8_t isReal;
  int32_t i;
  float f;
};

enum { ZP_CFF_MAX_OPERANDS = 200, ZP_CFF_SLOT_COUNT = 22, ZP_CFF_STANDARD_STRINGS = 391 };

// Slots of a DICT being decoded (string slots hold SID - 391; -1 when absent).
enum {
  ZP_CFF_SLOT_VERSION = 0,  // in a Private DICT: the Subrs offset
  ZP_CFF_SLOT_NOTICE = 1,
  ZP_CFF_SLOT_COPYRIGHT = 2,
  ZP_CFF_SLOT_FULLNAME = 3,
  ZP_CFF_SLOT_FAMILYNAME = 4,
  ZP_CFF_SLOT_WEIGHT = 5,
  ZP_CFF_SLOT_CHARSET = 6,
  ZP_CFF_SLOT_ENCODING = 7,
  ZP_CFF_SLOT_CHARSTRINGS = 8,
  ZP_CFF_SLOT_PRIVATE_SIZE = 9,
  ZP_CFF_SLOT_PRIVATE_OFFSET = 10,
  ZP_CFF_SLOT_POSTSCRIPT = 12,
  ZP_CFF_SLOT_BASEFONTNAME = 13,
  ZP_CFF_SLOT_REGISTRY = 14,
  ZP_CFF_SLOT_ORDERING = 15,
  ZP_CFF_SLOT_CIDCOUNT = 17,
  ZP_CFF_SLOT_UIDBASE = 18,
  ZP_CFF_SLOT_FDARRAY = 19,
  ZP_CFF_SLOT_FDSELECT = 20,
  ZP_CFF_SLOT_FONTNAME = 21,
};

// A bounds-checked reader over the CFF bytes. A read past the end gives -1 and sets failed.
struct ZPCffCursor {
  const uint8_t* data;
  int64_t size;
  int64_t pos;
  int failed;
};

// ---- Program entry ---------------------------------------------------------------------------------
// Reads the descriptor's FontFile3 stream into a raw font (heap, tag "type1c rawfont"); NULL on
// failure with the error recorded. The font dictionary must have a BaseFont.
ZPRawFont* zpType1cRawFontCreate(ZPDoc* doc, ZPFont* font, ZPDict* descriptor);
// Fills rawFont from the program stream; the raw font, or NULL on failure.
ZPRawFont* zpType1cParse(ZPDoc* doc, ZPFont* font, ZPRawFont* rawFont, ZPStream* stream,
                         ZPDict* descriptor, const char* wantedName);
// The reader itself over the bytes of a bare CFF program or an OpenType program ("OTTO"): fills
// the raw font (kind 3; its heap arrays are freed with it by zpRawFontFree, the rest lives in the
// document's pool); 0, or the recorded error code. infoTarget (may be NULL) gives FontName from
// its BaseFont.
int zpCffParseBytes(ZPDoc* doc, ZPDict* infoTarget, const uint8_t* bytes, size_t n,
                    const char* wantedName, ZPRawFont* rawFont);
// The "CFF " table of an OpenType program: offset and length within bytes; 0, or DVK_ERR_PARSING.
int zpOpenTypeFindCff(const uint8_t* bytes, size_t n, size_t* offsetOut, size_t* lengthOut);
// The index of the wanted font in the Name INDEX at the cursor (left after the INDEX), or -1.
int getFontIndex(ZPCffCursor* cursor, const char* wantedName);

// ---- DICTs -----------------------------------------------------------------------------------------
// Decodes one DICT; NULL on failure. A top or font DICT (isPrivate 0) gives a top dictionary with
// its FontInfo and defaults; a Private DICT one with the Private defaults.
ZPDict* zpType1cParseDict(ZPDoc* doc, ZPDict* infoTarget, const uint8_t* bytes, int32_t* slots,
                          int64_t length, int isPrivate);
ZPDict* zpType1cTopDictDefaults(ZPDoc* doc, ZPDict* topDict, ZPDict* fontInfo);
ZPDict* zpType1cPrivateDictDefaults(ZPDict* dict);
// Reads the operand at bytes[*pos] (the first byte below 28, 31 or 255 excepted); 1 when an
// operand was read, 0 when the byte is an operator, -1 when it runs past the end.
int zpType1cReadOperand(const uint8_t* bytes, int64_t length, int64_t* pos, ZPCffOperand* out);

// The value setters (shared with the CFF writer's reader).
int zpType1cDictPutReal(ZPDict* dict, const ZPCffOperand* operand, const char* key);
int zpType1cDictPutInt(ZPDict* dict, const ZPCffOperand* operand, const char* key);
int zpType1cDictPutBool(ZPDict* dict, const ZPCffOperand* operand, const char* key);
int zpType1cDictPutRealArray(ZPDoc* doc, ZPDict* dict, const ZPCffOperand* operands, int n,
                             const char* key);
int zpType1cDictPutDeltaReals(ZPDoc* doc, ZPDict* dict, const ZPCffOperand* operands, int n,
                              const char* key);
int zpType1cDictPutDeltaInts(ZPDoc* doc, ZPDict* dict, const ZPCffOperand* operands, int n,
                             const char* key);

// ---- Subroutines, Private DICTs and font DICTs ---------------------------------------------------
// The bias of a subroutine INDEX of count entries: 107, 1131 or 32768.
int32_t zpType1cSubrBias(int32_t count);
// The Private DICT at offset/size of the CFF data: its dictionary (with "Bias" and "Subrs" when it
// has local subroutines) and the locations into *subrLocationsOut; NULL on failure.
ZPDict* zpType1cLoadPrivate(ZPDoc* doc, const ZPCffProgram* program, ZPCffSubr** subrLocationsOut,
                            int32_t* subrCountOut, int64_t privateOffset, int64_t privateSize);
// Local subroutine number (already biased) of the raw font as a string in the document's pool;
// NULL on failure. The locations are localSubrs, else fdLocalSubrs.
ZPString* zpType1cLoadSubr(ZPDoc* doc, ZPRawFont* rawFont, int32_t number);
// The font DICT of a record with its "Private" entry; sets the record's subroutine locations.
// NULL on failure.
ZPDict* zpType1cLoadFDPrivate(ZPDoc* doc, ZPFont* font, ZPStream* stream, ZPCffFdRecord* fdRecord,
                              ZPDict* fontInfo);
ZPDict* zpCffLoadFDPrivate(ZPDoc* doc, ZPRawFont* rawFont, ZPCffFdRecord* fdRecord);
// Makes the font DICT of a glyph of a CID-keyed program current: reads it on first use, points
// fdLocalSubrs at its subroutines and returns its Private dictionary (the raw font's privateDict
// for a program that is not CID-keyed). NULL when the glyph has no usable font DICT.
ZPDict* zpCffSelectGlyphPrivate(ZPDoc* doc, ZPRawFont* rawFont, int32_t glyph);
// The FD number of a glyph index of a CID-keyed program, or -1 outside the FDSelect.
int32_t zpCffGlyphFD(const ZPCffData* cff, int32_t glyph);

// ---- Steps of the parse ----------------------------------------------------------------------------
// An INDEX at the cursor: count, and count + 1 offsets (absolute, checked against the data) into a
// new array of the pool; the cursor is left after the INDEX data. 0, or the recorded error
// (DVK_ERR_READ_FAILED for an offSize outside 1..4 with the text naming the INDEX, DVK_ERR_PARSING
// for offsets outside the data).
int zpType1cReadIndex(ZPCffCursor* cursor, DVKChain* pool, const char* what, int32_t* countOut,
                      uint32_t** offsetsOut);
int zpType1cReadOffsets(ZPCffCursor* cursor, int offSize, int32_t count, uint32_t* offsets);
// The charstrings of the INDEX at the cursor; their bytes stay in the cursor's data, which must
// live as long as the document's pool (the program's own bytes).
ZPString** zpType1cReadCharStrings(ZPDoc* doc, ZPCffCursor* cursor, int32_t* countOut);
int zpType1cReadCharset(ZPDoc* doc, ZPRawFont* font, ZPString** charstrings, int32_t n,
                        ZPCffCursor* cursor, int64_t charsetOffset, const ZPCffCursor* strings,
                        const uint32_t* stringOffsets, int32_t stringCount);
const char* zpType1cCharsetGlyphName(DVKChain* pool, uint32_t sid, const ZPCffCursor* strings,
                                     const uint32_t* stringOffsets, int32_t stringCount);
int zpType1cReadEncoding(ZPDoc* doc, ZPRawFont* font, ZPCffCursor* cursor, int64_t encodingOffset);
int zpType1cReadFDArray(ZPDoc* doc, ZPCffCursor* cursor, ZPCffData* cff, int64_t fdArrayOffset);
int zpType1cReadFDSelect(ZPDoc* doc, ZPCffCursor* cursor, ZPCffData* cff, int32_t n);
int zpType1cResolveStrings(ZPDoc* doc, ZPDict* topDict, const int32_t* slots,
                           const ZPCffCursor* strings, const uint32_t* stringOffsets,
                           int32_t stringCount);
int zpType1cGetCard8(ZPCffCursor* cursor);
int zpType1cGetCard16(ZPCffCursor* cursor);
int64_t zpType1cGetOffset24(ZPCffCursor* cursor);
int64_t zpType1cGetOffset32(ZPCffCursor* cursor);
int64_t zpType1cGetOffset(ZPCffCursor* cursor, int offSize);

// ---- Standard data ---------------------------------------------------------------------------------
// The CFF standard string of a SID below 391, else NULL.
const char* zpCffStandardString(uint32_t sid);
// The predefined charsets (0 ISOAdobe, 1 Expert, 2 ExpertSubset): their SIDs by glyph index.
const uint16_t* zpCffPredefinedCharset(int which, int32_t* countOut);
// The glyph names of ExpertEncoding by code (".notdef" where none).
const char* zpCffExpertEncodingName(int code);
