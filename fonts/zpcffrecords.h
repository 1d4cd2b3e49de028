// CFF font records for conversion: a second reader of the Compact Font Format that keeps what a
// rewrite of the program needs with its raw numbers: the offSize of every INDEX, the string and
// subroutine INDEXes, every charstring as bytes, the charset, the encoding, the font DICTs with
// their Private DICTs and local subroutines, and the FDSelect. DICT operands stay as they were
// written (a delta list stays a delta list), so the writer (fonts/zpcffcid.h) can copy them.
//
// The program is untrusted: every INDEX count, offSize and offset, every DICT offset and size and
// every charset, encoding and FDSelect entry is checked against the bytes that are really there.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDoc;
struct ZPFont;
struct ZPStream;

enum {
  ZPCFFX_NAME_SIZE = 128,          // a Name INDEX entry keeps at most 127 bytes
  ZPCFFX_MAX_OPERANDS = 200,       // operands before one operator
  ZPCFFX_MAX_GLYPHS = 65536,       // charstrings of one program
  ZPCFFX_MAX_FDS = 256,            // font DICTs of one program
  ZPCFFX_ESCAPE = 1200,            // operator 12 n is stored as 1200 + n
};

// Bytes of the program: where they lie in the record's data.
struct ZPCffSlice {
  uint32_t offset;
  uint32_t length;
};

// One DICT operand as written: an integer or a real.
struct ZPCffNumber {
  double value;
  uint8_t isReal;
};

// One operator of a DICT with its operands (first..first+count of the DICT's operand array).
struct ZPCffDictEntryX {
  int32_t op;     // 0..21, or ZPCFFX_ESCAPE + n for 12 n
  int32_t first;
  int32_t count;
};

// A decoded DICT: the operators in the order written (a repeated operator: the last counts).
struct ZPCffDictX {
  ZPCffDictEntryX* entries;  // heap
  int32_t entryCount;
  ZPCffNumber* operands;     // heap
  int32_t operandCount;
};

struct ZPCffLocalSubrs {
  ZPCffSlice* subrs;  // heap; NULL when none
  int32_t count;
  int32_t offSize;
};

struct ZPCffFdRecordX {
  ZPCffDictX dict;
  uint8_t used;       // set by the writer
  int32_t newNumber;  // set by the writer
};

struct ZPCffFont {
  uint8_t* data;                 // heap copy of the program; every slice points into it
  size_t size;
  int32_t headerOffSize;         // fourth byte of the header
  char (*names)[ZPCFFX_NAME_SIZE];  // heap; the Name INDEX
  int32_t nameCount;
  int32_t nameOffSize;
  int32_t fontIndex;             // the selected font of the Name INDEX
  ZPCffDictX topDict;
  int32_t topOffSize;
  ZPCffSlice* strings;           // heap; the String INDEX
  int32_t stringCount;
  uint8_t stringOffSize;
  ZPCffSlice* globalSubrs;       // heap
  int32_t globalSubrCount;
  uint8_t globalOffSize;
  int32_t glyphCount;
  int32_t encodingKind;          // 0 Standard, 1 Expert, 2 custom
  int32_t encodingGlyphs[256];   // custom: glyph by code, 0 for none
  uint32_t* charset;             // heap; SID (or CID) by glyph, 0 for glyph 0
  ZPCffSlice* charStrings;       // heap; by glyph
  int32_t charStringsOffSize;
  int32_t fdCount;               // 1 for a program without FDArray
  ZPCffFdRecordX* fdRecords;     // heap; fdCount records (a program without FDArray: one empty)
  ZPCffDictX* privateDicts;      // heap; fdCount
  ZPCffLocalSubrs* localSubrs;   // heap; fdCount
  uint32_t* fdSelect;            // heap; FD by glyph; NULL without FDSelect
  int32_t fdSelectCount;
  float scale;                   // 0.001 / FontMatrix[0] when the top DICT has one, else 1
  int32_t defaultWidth;          // -1, or the width the writer puts as every defaultWidthX
  uint8_t cidKeyed;              // the top DICT has ROS
};

// ---- DICTs ----------------------------------------------------------------------------------------
// Decodes n bytes of a DICT into out (emptied first). 0, or DVK_ERR_PARSING for a DICT that runs
// past its end or holds more than ZPCFFX_MAX_OPERANDS operands before an operator.
int zpType1cParseDictX(const uint8_t* bytes, size_t n, ZPCffDictX* out);
void zpCffDictXFree(ZPCffDictX* dict);
// The last entry of the operator, or NULL.
const ZPCffDictEntryX* zpCffDictXFind(const ZPCffDictX* dict, int32_t op);
// The operand i of the operator as a number; fallback when the operator or the operand is absent.
double zpCffDictXNumber(const ZPCffDictX* dict, int32_t op, int32_t i, double fallback);

// ---- Reading ----------------------------------------------------------------------------------------
// Reads a bare CFF program in memory (copied). wantedName (may be NULL) picks the font of the Name
// INDEX: the exact name, else the same name without subset tags, else font 0. NULL with the error
// recorded: DVK_ERR_READ_FAILED (11) for an invalid offSize, DVK_ERR_OUT_OF_RANGE (19) for
// offsets that decrease or leave the data, DVK_ERR_PARSING for anything else malformed.
ZPCffFont* zpType1cLoadFontFile(const uint8_t* bytes, size_t n, const char* wantedName);
// The same over a program stream (FontFile3) of a document, for the font named by the font
// dictionary's BaseFont.
ZPCffFont* zpFontLoadCffForConversion(ZPDoc* doc, ZPStream* program, ZPFont* font);
void zpType1cFontFileFree(ZPCffFont* record);

// The bytes of a slice (they lie inside the record's data).
inline const uint8_t* zpCffSliceBytes(const ZPCffFont* record, ZPCffSlice slice) {
  return record->data + slice.offset;
}
// The glyph of a CID of a CID-keyed record (through its charset), of a SID of a name-keyed one;
// -1 when no glyph has it.
int32_t zpCffFontGlyphOfCharsetId(const ZPCffFont* record, uint32_t id);
// The glyph of a code through the record's own encoding (custom encodings only; the standard and
// expert encodings are resolved by glyph name); 0 for none.
int32_t zpCffFontGlyphOfCode(const ZPCffFont* record, int32_t code);
