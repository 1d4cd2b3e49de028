// ICU's common library (libicuuc), opened when the engine first needs more than ASCII.
//
// Character properties beyond ASCII, encoding converters, password preparation, line breaks and the
// bidirectional algorithm are all the engine asks of ICU, and most documents need none of them, yet loading the library with every
// program costs a sixth of a start of tvtool. So the programs do not link it: the ICU functions
// the engine calls are defined here (under the versioned names the ICU headers give them), and
// each looks its real function up in the library the first time it is called. Without the library
// a property is false, a case mapping leaves the character, and a converter or preparation fails
// with U_FILE_ACCESS_ERROR.
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/usprep.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include "platform/library.h"

namespace {

#ifndef TAVELO_ICU_LIBRARY
#define TAVELO_ICU_LIBRARY "libicuuc.so." U_ICU_VERSION_SHORT
#endif

const PlatformLibrary& icuLibrary() {
  static const PlatformLibrary library = platformLibraryOpen(TAVELO_ICU_LIBRARY);
  return library;
}

}  // namespace

// The symbol's name after the ICU headers' renaming (u_isalpha is u_isalpha_72).
#define TAVELO_ICU_NAME2(x) #x
#define TAVELO_ICU_NAME(x) TAVELO_ICU_NAME2(x)

#define TAVELO_ICU_CALL(name, failure, ...) PLATFORM_LIBRARY_CALL(icuLibrary(), TAVELO_ICU_NAME(name), name, failure, __VA_ARGS__)

extern "C" {

UBool u_isalpha(UChar32 c) { TAVELO_ICU_CALL(u_isalpha, return false;, c); }
UBool u_isdigit(UChar32 c) { TAVELO_ICU_CALL(u_isdigit, return false;, c); }
UBool u_isspace(UChar32 c) { TAVELO_ICU_CALL(u_isspace, return false;, c); }
UBool u_islower(UChar32 c) { TAVELO_ICU_CALL(u_islower, return false;, c); }
UBool u_hasBinaryProperty(UChar32 c, UProperty which) { TAVELO_ICU_CALL(u_hasBinaryProperty, return false;, c, which); }
UChar32 u_charMirror(UChar32 c) { TAVELO_ICU_CALL(u_charMirror, return c;, c); }
UBool u_isMirrored(UChar32 c) { TAVELO_ICU_CALL(u_isMirrored, return false;, c); }
UBool u_isUWhiteSpace(UChar32 c) { TAVELO_ICU_CALL(u_isUWhiteSpace, return false;, c); }
UChar32 u_tolower(UChar32 c) { TAVELO_ICU_CALL(u_tolower, return c;, c); }
UChar32 u_toupper(UChar32 c) { TAVELO_ICU_CALL(u_toupper, return c;, c); }

int32_t u_charName(UChar32 code, UCharNameChoice nameChoice, char* buffer, int32_t bufferLength,
                   UErrorCode* pErrorCode) {
  TAVELO_ICU_CALL(u_charName, *pErrorCode = U_FILE_ACCESS_ERROR; return 0;, code, nameChoice, buffer, bufferLength,
                  pErrorCode);
}

UConverter* ucnv_open(const char* converterName, UErrorCode* err) {
  TAVELO_ICU_CALL(ucnv_open, *err = U_FILE_ACCESS_ERROR; return nullptr;, converterName, err);
}

void ucnv_close(UConverter* converter) { TAVELO_ICU_CALL(ucnv_close, return;, converter); }
void ucnv_resetToUnicode(UConverter* converter) { TAVELO_ICU_CALL(ucnv_resetToUnicode, return;, converter); }
void ucnv_resetFromUnicode(UConverter* converter) { TAVELO_ICU_CALL(ucnv_resetFromUnicode, return;, converter); }

void ucnv_setFromUCallBack(UConverter* converter, UConverterFromUCallback newAction, const void* newContext,
                           UConverterFromUCallback* oldAction, const void** oldContext, UErrorCode* err) {
  TAVELO_ICU_CALL(ucnv_setFromUCallBack, *err = U_FILE_ACCESS_ERROR;, converter, newAction, newContext, oldAction,
                  oldContext, err);
}

int32_t ucnv_toUChars(UConverter* cnv, UChar* dest, int32_t destCapacity, const char* src, int32_t srcLength,
                      UErrorCode* pErrorCode) {
  TAVELO_ICU_CALL(ucnv_toUChars, *pErrorCode = U_FILE_ACCESS_ERROR; return 0;, cnv, dest, destCapacity, src,
                  srcLength, pErrorCode);
}

void ucnv_fromUnicode(UConverter* converter, char** target, const char* targetLimit, const UChar** source,
                      const UChar* sourceLimit, int32_t* offsets, UBool flush, UErrorCode* err) {
  TAVELO_ICU_CALL(ucnv_fromUnicode, *err = U_FILE_ACCESS_ERROR;, converter, target, targetLimit, source,
                  sourceLimit, offsets, flush, err);
}

void ucnv_cbFromUWriteBytes(UConverterFromUnicodeArgs* args, const char* source, int32_t length, int32_t offsetIndex,
                            UErrorCode* err) {
  TAVELO_ICU_CALL(ucnv_cbFromUWriteBytes, *err = U_FILE_ACCESS_ERROR;, args, source, length, offsetIndex, err);
}

UStringPrepProfile* usprep_openByType(UStringPrepProfileType type, UErrorCode* status) {
  TAVELO_ICU_CALL(usprep_openByType, *status = U_FILE_ACCESS_ERROR; return nullptr;, type, status);
}

int32_t usprep_prepare(const UStringPrepProfile* prep, const UChar* src, int32_t srcLength, UChar* dest,
                       int32_t destCapacity, int32_t options, UParseError* parseError, UErrorCode* status) {
  TAVELO_ICU_CALL(usprep_prepare, *status = U_FILE_ACCESS_ERROR; return 0;, prep, src, srcLength, dest, destCapacity,
                  options, parseError, status);
}

void usprep_close(UStringPrepProfile* profile) { TAVELO_ICU_CALL(usprep_close, return;, profile); }

char* u_strToUTF8(char* dest, int32_t destCapacity, int32_t* pDestLength, const UChar* src, int32_t srcLength,
                  UErrorCode* pErrorCode) {
  TAVELO_ICU_CALL(u_strToUTF8, *pErrorCode = U_FILE_ACCESS_ERROR; return nullptr;, dest, destCapacity, pDestLength,
                  src, srcLength, pErrorCode);
}

UBreakIterator* ubrk_open(UBreakIteratorType type, const char* locale, const UChar* text, int32_t textLength,
                          UErrorCode* status) {
  TAVELO_ICU_CALL(ubrk_open, *status = U_FILE_ACCESS_ERROR; return nullptr;, type, locale, text, textLength, status);
}

void ubrk_close(UBreakIterator* bi) { TAVELO_ICU_CALL(ubrk_close, return;, bi); }
UBool ubrk_isBoundary(UBreakIterator* bi, int32_t offset) { TAVELO_ICU_CALL(ubrk_isBoundary, return false;, bi, offset); }

// The bidirectional algorithm. Without the library no object can be opened, so the calls on an
// object are never reached; they still answer as for left-to-right text.
UBiDi* ubidi_openSized(int32_t maxLength, int32_t maxRunCount, UErrorCode* pErrorCode) {
  TAVELO_ICU_CALL(ubidi_openSized, *pErrorCode = U_FILE_ACCESS_ERROR; return nullptr;, maxLength, maxRunCount,
                  pErrorCode);
}

void ubidi_close(UBiDi* pBiDi) { TAVELO_ICU_CALL(ubidi_close, return;, pBiDi); }

void ubidi_setPara(UBiDi* pBiDi, const UChar* text, int32_t length, UBiDiLevel paraLevel, UBiDiLevel* embeddingLevels,
                   UErrorCode* pErrorCode) {
  TAVELO_ICU_CALL(ubidi_setPara, *pErrorCode = U_FILE_ACCESS_ERROR;, pBiDi, text, length, paraLevel, embeddingLevels,
                  pErrorCode);
}

void ubidi_setLine(const UBiDi* pParaBiDi, int32_t start, int32_t limit, UBiDi* pLineBiDi, UErrorCode* pErrorCode) {
  TAVELO_ICU_CALL(ubidi_setLine, *pErrorCode = U_FILE_ACCESS_ERROR;, pParaBiDi, start, limit, pLineBiDi, pErrorCode);
}

void ubidi_setReorderingMode(UBiDi* pBiDi, UBiDiReorderingMode reorderingMode) {
  TAVELO_ICU_CALL(ubidi_setReorderingMode, return;, pBiDi, reorderingMode);
}

void ubidi_setReorderingOptions(UBiDi* pBiDi, uint32_t reorderingOptions) {
  TAVELO_ICU_CALL(ubidi_setReorderingOptions, return;, pBiDi, reorderingOptions);
}

UBiDiDirection ubidi_getDirection(const UBiDi* pBiDi) { TAVELO_ICU_CALL(ubidi_getDirection, return UBIDI_LTR;, pBiDi); }
UBiDiLevel ubidi_getParaLevel(const UBiDi* pBiDi) { TAVELO_ICU_CALL(ubidi_getParaLevel, return 0;, pBiDi); }

UBiDiDirection ubidi_getBaseDirection(const UChar* text, int32_t length) {
  TAVELO_ICU_CALL(ubidi_getBaseDirection, return UBIDI_NEUTRAL;, text, length);
}

int32_t ubidi_countRuns(UBiDi* pBiDi, UErrorCode* pErrorCode) {
  TAVELO_ICU_CALL(ubidi_countRuns, *pErrorCode = U_FILE_ACCESS_ERROR; return -1;, pBiDi, pErrorCode);
}

UBiDiDirection ubidi_getVisualRun(UBiDi* pBiDi, int32_t runIndex, int32_t* pLogicalStart, int32_t* pLength) {
  TAVELO_ICU_CALL(ubidi_getVisualRun, return UBIDI_LTR;, pBiDi, runIndex, pLogicalStart, pLength);
}

}  // extern "C"
