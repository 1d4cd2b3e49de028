#include "fonts/zpencoding.h"
#include "runtime/diag.h"

// Bodies come with the font record; until then each answers "not available in this version".
int zpFontLoadEncoding(ZPDoc*, ZPFont*, int) { return dvkErrorNotInVersion("zpFontLoadEncoding"); }
int zpEncodingKindFromName(const char*) { return ZP_ENC_OTHER; }
int zpFontGetEncodingKind(ZPFont*) { return dvkErrorNotInVersion("zpFontGetEncodingKind"), 0; }
int zpFontHasDifferences(ZPFont*) { return dvkErrorNotInVersion("zpFontHasDifferences"), 0; }
int zpFontDiffsWithoutBase(ZPFont*) { return dvkErrorNotInVersion("zpFontDiffsWithoutBase"), 0; }
const char** zpFontGetDifferences(ZPFont*) { return dvkErrorNotInVersion("zpFontGetDifferences"), nullptr; }
int zpFontEncodingIsNull(ZPFont*) { return dvkErrorNotInVersion("zpFontEncodingIsNull"), 0; }
int zpFontDetectSymbolic(ZPDoc*, ZPFont*) { return dvkErrorNotInVersion("zpFontDetectSymbolic"), 0; }
int zpDocGuessPlatformEncoding(ZPDoc*) { return dvkErrorNotInVersion("zpDocGuessPlatformEncoding"), 0; }
int zpFontTrueTypeEncodingKind(ZPFont*) { return dvkErrorNotInVersion("zpFontTrueTypeEncodingKind"), ZP_ENC_OTHER; }
void zpFontEncodingFromProgram(ZPFont*) { dvkErrorNotInVersion("zpFontEncodingFromProgram"); }
void zpFontTrimEncodingToWidths(ZPFont*, int, int) { dvkErrorNotInVersion("zpFontTrimEncodingToWidths"); }
char zpGlyphNamesOddStyle(ZPArray*, int*) { return dvkErrorNotInVersion("zpGlyphNamesOddStyle"), ' '; }
void zpFontNameOddGlyphs(const char**, ZPFont*, ZPRawFont*) { dvkErrorNotInVersion("zpFontNameOddGlyphs"); }
int zpEncodingDetectOddStyle(const char* const*) { return dvkErrorNotInVersion("zpEncodingDetectOddStyle"), 0; }
int zpFontHasOddGlyphNames(ZPFont*) { return 0; }
char* getOddFormatCharName(int, char, int, int) { return dvkErrorNotInVersion("getOddFormatCharName"), nullptr; }
char* zpFontGetGnnCharName(ZPFont*, int) { return dvkErrorNotInVersion("zpFontGetGnnCharName"), nullptr; }
char* zpFontGetGnnCharNameX(ZPFont*, ZPRawFont*, int) { return dvkErrorNotInVersion("zpFontGetGnnCharNameX"), nullptr; }
char* getOddFormatCharNameX(ZPDict*, int, char, int, int) { return dvkErrorNotInVersion("getOddFormatCharNameX"), nullptr; }
char* zpFontGetGlyphName(ZPFont*, int) { return dvkErrorNotInVersion("zpFontGetGlyphName"), nullptr; }
const char** zpEncodingFill(const char** names, int) { return dvkErrorNotInVersion("zpEncodingFill"), names; }
int zpDifferencesApply(ZPFont*, const char**, ZPArray*) { return dvkErrorNotInVersion("zpDifferencesApply"), 0; }
int zpDifferencesApplyToProgram(const char**, ZPFont*, ZPRawFont*, ZPArray*, int, int) { return dvkErrorNotInVersion("zpDifferencesApplyToProgram"), 0; }
int zpGlyphNameToEncodingCode(ZPFont*, const char*) { return dvkErrorNotInVersion("zpGlyphNameToEncodingCode"), -1; }
int zpGlyphNameIsSmallNumber(const char*) { return 0; }
int zpGlyphNameIsOddStyle(const char*, int) { return 0; }
int zpGlyphNameCharOk(int) { return 0; }
int zpFontUpdateEncoding(ZPDoc*, ZPFont*) { return dvkErrorNotInVersion("zpFontUpdateEncoding"); }
int zpFontRebuildToUnicode(ZPFont*) { return dvkErrorNotInVersion("zpFontRebuildToUnicode"); }
int loadExistingDifferencesArray(ZPFont*, int*) { return dvkErrorNotInVersion("loadExistingDifferencesArray"); }
int zpFontWriteToUnicode(ZPDoc*, ZPFont*, DVKOutputMap*, const char*, int) { return dvkErrorNotInVersion("zpFontWriteToUnicode"); }
int zpFontWriteBfChars(FILE*, ZPFont*, DVKOutputMap*, int) { return dvkErrorNotInVersion("zpFontWriteBfChars"); }
ZPCodeUnicode* zpFontCollectMappings(ZPFont*, DVKOutputMap*, int* countOut) { if (countOut) *countOut = 0; return dvkErrorNotInVersion("zpFontCollectMappings"), nullptr; }
int zpFontWriteDifferences(ZPDoc*, ZPFont*, DVKOutputMap*, const char*, int) { return dvkErrorNotInVersion("zpFontWriteDifferences"); }
