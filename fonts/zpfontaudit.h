// Character-set audit of a document's fonts: for each font (grouped by name and style), which
// characters of a character set it cannot show, whether it is embedded, whether it has a ToUnicode
// map and whether that map sends several codes to one character, whether an installed font of the
// name exists, and which style variants exist. The records feed the font report (HTML), the
// translation flight check and the font fixes (zpfontfix.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include "runtime/dvktypes.h"

struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct DVKDoc;

enum {
  ZPFONTAUDIT_NAME_SIZE = 512,
  ZPFONTAUDIT_MAX_PAGES = 10,
  ZPCHARSET_FLAGS = 65536,  // one flag per 16-bit Unicode value
};

// A growing array of heap font-name texts owned by an audit record.
struct ZPFontAuditNames {
  char** names;
  int32_t count;
  int32_t capacity;
};

struct ZPFontAudit {
  char name[ZPFONTAUDIT_NAME_SIZE];  // display name when one was given, else the name without subset tag
  int32_t fontCount;                 // document fonts checked under this name
  int32_t flagged;                   // 1: the record has something to report
  ichar* missing;                    // characters of the set no checked font shows; zero-terminated, owned
  int32_t missingCount;
  int32_t onDisk;                    // an installed font of the name exists (and shows every missing one)
  ZPFontAuditNames unembedded;
  ZPFontAuditNames noToUnicode;
  ZPFontAuditNames manyToOne;
  int32_t badWidths;                 // set by the caller: a version of the font may have bad widths
  int32_t styleCode;
  int32_t hasRegular, hasBold, hasItalic, hasBoldItalic;
  char fontName[ZPFONTAUDIT_NAME_SIZE];  // the font name when a display name took `name`
  ichar* wanted;                     // the characters of the set; zero-terminated, owned
  int32_t pages[ZPFONTAUDIT_MAX_PAGES];
  int32_t pageCount;
  int32_t bold, italic;              // the style the check asked for
};

// What one per-font check is given.
struct ZPFontAuditCheck {
  const char* fontName;
  const char* familyName;
  const uint8_t* charSet;       // ZPCHARSET_FLAGS flags
  int32_t charSetCount;         // distinct values in the set
  int32_t* auditCount;          // in and out
  const char* displayName;      // may be NULL
  const int32_t* pages;
  int32_t pageCount;
  int grouping;                 // same name and style as the previous record: add to it
  int variants;                 // fill styleCode and the has-flags
  int lookUp;                   // a character the encoding or CMap reaches counts as present
  int bold, italic;
};

struct ZPTokenTextInfo {
  ichar* text;
  char** fontNames;  // distinct tidied names, sorted without case
  int32_t fontCount;
};

struct ZPTokenFieldCheck {
  ZPTokenTextInfo* infos;
  int32_t infoCount;
  ZPFontAudit* audits;
  int32_t auditCount;
};

// ---- Character sets (the Unicode values of the text of a PDF's first page) -------------------
// The flag table (ZPCHARSET_FLAGS flags, caller frees) and the count of distinct values set; U+2011
// counts as '-', U+FFFF and surrogate halves are left out. NULL when the file cannot be opened or
// has no first page (error recorded).
uint8_t* loadCharacterSetForFlightCheck(const char* path, int32_t* count);
// The distinct values in order of first appearance, zero-terminated (caller frees); NULL as above.
ichar* loadCharacterSetFromPDF(const char* path, int32_t* count);
// The distinct Unicode values of the text visuals of pages first .. first + pageCount - 1 (a
// negative pageCount: to the last page) in order of first appearance, zero-terminated (caller
// frees). An empty text when the pages show none; NULL with the error recorded when a page cannot
// be taken or memory runs out.
ichar* zpDocGetTextCharacters(ZPDoc* doc, int32_t first, int32_t pageCount, int32_t* count);
// The flag table of a list of values, with the rules of loadCharacterSetForFlightCheck; NULL when
// memory runs out (recorded).
uint8_t* zpCharacterSetFlags(const ichar* chars, int32_t n, int32_t* count);

// ---- Audit -----------------------------------------------------------------------------------
ZPFontAudit* zpFontAuditCreate(int32_t n);
ZPFontAudit* zpDocCheckFontsCharSets(ZPDoc* doc, int32_t* auditCount, const char* charsetPath, char** fonts,
                                     int32_t fontCount, int checkVariants, int* error);
// zpDocCheckFontsCharSets over a flag table the caller already holds.
ZPFontAudit* zpDocCheckFontsWithSet(ZPDoc* doc, int32_t* auditCount, const uint8_t* charSet, int32_t charSetCount,
                                    char** fonts, int32_t fontCount, int checkVariants, int* error);
// One per-font check into audits[*check->auditCount] (or the record before it when grouping adds
// to it): the array must have room for one more record. 0 or the error code.
int doTransFlightCheck(ZPDoc* doc, ZPFontAudit* audits, ZPFontAuditCheck* check);
// The per-font findings, each on the current record (the one before the count when it has the
// check's name and style, else the one at the count, started when needed). 0 or the error code.
int zpFontArrayIsEmbedded(ZPDoc* doc, ZPFontAudit* audits, ZPFontAuditCheck* check, ZPFont** fonts, int32_t n);
int zpFontHasToUnicodeMap(ZPDoc* doc, ZPFontAudit* audits, ZPFontAuditCheck* check, ZPFont* font);
int zpFontHasMayToOneMapping(ZPDoc* doc, ZPFontAudit* audits, ZPFontAuditCheck* check, ZPFont* font);
int zpFontAuditMarkOnDisk(ZPDoc* doc, ZPFontAudit* audits, ZPFontAuditCheck* check);
int zpFontAuditFindVariants(ZPDoc* doc, ZPFontAudit* audits, ZPFontAuditCheck* check, ZPFont* font);
int zpFontAuditHasMissing(const ZPFontAudit* audits, int32_t n);
ZPFontAudit* zpFontAuditNextMissing(ZPFontAudit* audits, int32_t n, int32_t* pos);
void zpFontAuditFree(ZPFontAudit* audits, int32_t n);

// 1 when the two names are equal after tidying (markers kept), else 0.
int zpFontNameCompare(const char* a, const char* b);
int zpFontNameCompareW(const ichar* a, const ichar* b);
// 1 when an installed font's tidied name equals the tidied name, else 0 (nothing is loaded).
int zpSystemFontExists(ZPDoc* doc, const char* name);

// ---- Fielded and tokenised text ----------------------------------------------------------------
// The record is made by dvkDocCheckTokFieldFonts (edit/dvktokenfonts.h), which needs the find
// engine of the edit layer; freed here with its audits.
void zpTokenTextInfoFree(ZPTokenFieldCheck* result);

// ---- HTML report -------------------------------------------------------------------------------
// Names and texts taken from documents are written with the HTML special characters escaped.
// NULL with DVK_ERR_CREATE_FAILED when the file cannot be created.
FILE* zpFontReportOpen(const char* path, const char* documentName);
void zpFontAuditWriteHTML(const ZPFontAudit* audits, int32_t n, FILE* file, const ZPTokenTextInfo* tokenInfos,
                          int32_t tokenCount, const ZPFontAudit* unembeddedAudits, int32_t unembeddedCount,
                          int showVariants, const char* const* colourSpaces, int32_t colourSpaceCount);
// Ends the report and closes the file: 0, or DVK_ERR_WRITE_FAILED when some of it was not written.
int zpFontReportClose(FILE* file);
