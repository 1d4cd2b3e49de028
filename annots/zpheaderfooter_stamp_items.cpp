// The items of a header and footer stamping stored in the document and read back. The stored
// dictionary is outside data once the file was saved: every value is read checked and bounded,
// and an item that cannot be read is left out with its error recorded.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "annots/zpheaderfooter.h"
#include "annots/zpheaderfooter_stamp.h"
#include "content/zpcolour.h"
#include "document/dvkheaderitem.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// Page sizes stop at 14400 points; a margin beyond that is no margin of a page.
constexpr float kMostMargin = 14400.0f;

ZPArray* numbers(ZPDoc* doc, std::initializer_list<float> values) {
  ZPArray* array = zpArrayCreate(doc, 0);
  ZPObj v{};
  for (float x : values)
    if (!array || zpArrayAppend(array, zpObjSetReal(x, &v)) != 0) return nullptr;
  return array;
}

// A device colour as its components (1 grey, 3 RGB, 4 CMYK); any other colour as an empty array,
// which reads back as a colour drawn black, as the stamp draws it.
ZPArray* colourArray(ZPDoc* doc, const ZPColour* colour) {
  ZPArray* array = zpArrayCreate(doc, 0);
  if (!array) return nullptr;
  int n = 0;
  if (colour->kind == ZP_CS_DEVICE_GRAY && colour->count >= 1) n = 1;
  if (colour->kind == ZP_CS_DEVICE_RGB && colour->count >= 3) n = 3;
  if (colour->kind == ZP_CS_DEVICE_CMYK && colour->count >= 4) n = 4;
  ZPObj v{};
  for (int i = 0; i < n; i++)
    if (zpArrayAppend(array, zpObjSetReal(std::clamp(colour->components[i], 0.0f, 1.0f), &v)) != 0) return nullptr;
  return array;
}

size_t unitsIn(const ichar* text, size_t most) {
  size_t n = 0;
  while (n < most && text[n]) n++;
  return n;
}

// A 16-bit text of at most most units as a PDF text string under key.
int putText(ZPDict* dict, const char* key, const ichar* text, size_t most) {
  ZPDoc* doc = zpDictGetDoc(dict);
  ZPString* s = zpStringCreateFromIStr(doc ? zpDocFile(doc)->pool : nullptr, text, unitsIn(text, most));
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, key, s);
}

int putUtf8(ZPDict* dict, const char* key, const char* text, size_t most) {
  char bounded[DVK_HEADER_TEXT_SIZE] = {};
  size_t n = strnlen(text, std::min(most, sizeof bounded - 1));
  memcpy(bounded, text, n);
  ZPDoc* doc = zpDictGetDoc(dict);
  ZPString* s = zpStringCreateFromUTF8(doc ? zpDocFile(doc)->pool : nullptr, bounded);
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, key, s);
}

ZPDict* itemDict(ZPDoc* doc, const DVKHeaderItem& item) {
  ZPDict* dict = zpDictCreate(doc);
  if (!dict) return nullptr;
  ZPArray* margins = numbers(doc, {item.marginTop, item.marginLeft, item.marginBottom, item.marginRight});
  if (!margins) return nullptr;
  int rc = putText(dict, "Text", item.text, ZP_HEADER_MAX_TEXT);
  if (!rc) rc = zpDictPutInt(dict, "Position", item.position);
  if (!rc) rc = zpDictPutArray(dict, "Margins", margins);
  if (!rc) rc = putUtf8(dict, "Font", item.fontName, DVK_HEADER_TEXT_SIZE - 1);
  if (!rc) rc = zpDictPutReal(dict, "Size", item.fontSize);
  for (auto [key, colour] : {std::pair{"Fill", item.fillColour}, std::pair{"Stroke", item.strokeColour}}) {
    if (rc || !colour) continue;
    ZPArray* array = colourArray(doc, colour);
    rc = array ? zpDictPutArray(dict, key, array) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (!rc) rc = zpDictPutInt(dict, "First", item.firstPage);
  if (!rc) rc = zpDictPutInt(dict, "Last", item.lastPage);
  if (!rc) rc = zpDictPutInt(dict, "Subset", item.pageSubset);
  if (!rc) rc = zpDictPutInt(dict, "Start", item.startNumber);
  if (!rc) rc = putText(dict, "PageFormat", item.pageNumberFormat, DVK_HEADER_TEXT_SIZE - 1);
  if (!rc) rc = putUtf8(dict, "DateFormat", item.dateFormat, DVK_HEADER_TEXT_SIZE - 1);
  if (!rc) rc = zpDictPutInt(dict, "BatesDigits", item.batesDigits);
  if (!rc) rc = putText(dict, "BatesPrefix", item.batesPrefix, DVK_HEADER_TEXT_SIZE - 1);
  if (!rc) rc = putText(dict, "BatesSuffix", item.batesSuffix, DVK_HEADER_TEXT_SIZE - 1);
  return rc ? nullptr : dict;
}

// ---- Reading ----------------------------------------------------------------------------------

ZPObj* resolved(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) {
    value = zpDocGetObj(doc, value->payload.ref);
    dvkErrorClear();
  }
  return value;
}

bool number(ZPObj* value, double* out) {
  if (!value) return false;
  if (value->kind == ZPOBJ_INT) *out = static_cast<double>(value->payload.i);
  else if (value->kind == ZPOBJ_REAL) *out = value->payload.f;
  else return false;
  return std::isfinite(*out);
}

int32_t readInt(ZPDoc* doc, ZPDict* dict, const char* key, int32_t low, int32_t high, int32_t otherwise) {
  double x = 0;
  if (!number(resolved(doc, zpDictProbe(dict, key)), &x)) return otherwise;
  return static_cast<int32_t>(std::clamp(std::trunc(x), double(low), double(high)));
}

float readReal(ZPDoc* doc, ZPDict* dict, const char* key, float low, float high, float otherwise) {
  double x = 0;
  if (!number(resolved(doc, zpDictProbe(dict, key)), &x)) return otherwise;
  return static_cast<float>(std::clamp(x, double(low), double(high)));
}

ZPString* stringOf(ZPDoc* doc, ZPDict* dict, const char* key) {
  ZPObj* value = resolved(doc, zpDictProbe(dict, key));
  return value && value->kind == ZPOBJ_STRING ? value->payload.str : nullptr;
}

// The text string under key as 16-bit text into out (size units with the terminator); a text
// that does not fit is cut. False when the key holds no string.
bool readText(ZPDoc* doc, ZPDict* dict, const char* key, ichar* out, size_t size) {
  out[0] = 0;
  ZPString* s = stringOf(doc, dict, key);
  // Two bytes a unit and the byte-order mark: a longer string is not read at all.
  if (!s || s->length > 2 * size + 2) return false;
  ichar* text = zpString2ichar(s);
  if (!text) return false;
  size_t n = unitsIn(text, size - 1);
  memcpy(out, text, n * sizeof(ichar));
  out[n] = 0;
  free(text);
  return true;
}

void readUtf8(ZPDoc* doc, ZPDict* dict, const char* key, char* out, size_t size) {
  out[0] = 0;
  ZPString* s = stringOf(doc, dict, key);
  if (!s || s->length > 2 * size + 2) return;
  ichar* text = zpString2ichar(s);
  if (!text) return;
  // UTF-8 takes at most three bytes a 16-bit unit (four a pair): cut at a whole character.
  std::string utf8;
  for (const ichar* p = text; *p; p++) {
    char one[100] = {};  // the size istrtoUTF8Short writes into
    ichar unit[3] = {p[0], 0, 0};
    if (p[0] >= 0xD800 && p[0] < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) unit[1] = *++p;
    if (istrtoUTF8Short(unit, one) < 0) break;
    if (utf8.size() + strlen(one) >= size) break;
    utf8 += one;
  }
  free(text);
  memcpy(out, utf8.c_str(), utf8.size() + 1);
}

// The colour under key into colour: false when there is none. Components out of 0-1 are brought
// into it; an array of another length is a colour drawn black.
bool readColour(ZPDoc* doc, ZPDict* dict, const char* key, ZPColour* colour) {
  ZPObj* value = resolved(doc, zpDictProbe(dict, key));
  if (!value || value->kind != ZPOBJ_ARRAY || !value->payload.array) return false;
  ZPArray* array = value->payload.array;
  int32_t n = zpArrayGetCount(array);
  *colour = ZPColour{};
  if (n != 1 && n != 3 && n != 4) return true;
  for (int32_t i = 0; i < n; i++) {
    double x = 0;
    if (!number(resolved(doc, zpArrayGet(array, i)), &x)) return true;
    colour->components[i] = static_cast<float>(std::clamp(x, 0.0, 1.0));
  }
  colour->kind = n == 1 ? ZP_CS_DEVICE_GRAY : n == 3 ? ZP_CS_DEVICE_RGB : ZP_CS_DEVICE_CMYK;
  colour->count = static_cast<uint8_t>(n);
  return true;
}

// One stored item into item (its text a heap copy) and its two colours; false, with the error
// recorded, when it cannot be an item.
bool readItem(ZPDoc* doc, ZPObj* value, int32_t index, DVKHeaderItem* item, ZPColour* colours) {
  value = resolved(doc, value);
  ZPDict* dict = value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
  ZPString* text = dict ? stringOf(doc, dict, "Text") : nullptr;
  if (!text || text->length == 0 || text->length > 2 * ZP_HEADER_MAX_TEXT + 2) {
    DVKERR(DVK_ERR_INVALID_DATA, "Stored header item %d has no text that can be read", int(index) + 1);
    return false;
  }
  ichar* units = zpString2ichar(text);
  if (!units || !units[0] || unitsIn(units, ZP_HEADER_MAX_TEXT + 1) > ZP_HEADER_MAX_TEXT) {
    free(units);
    DVKERR(DVK_ERR_INVALID_DATA, "Stored header item %d has no text that can be read", int(index) + 1);
    return false;
  }
  *item = DVKHeaderItem{};
  item->text = units;
  item->position = static_cast<uint8_t>(readInt(doc, dict, "Position", 0, 255, 2));
  ZPObj* margins = resolved(doc, zpDictProbe(dict, "Margins"));
  float* sides[4] = {&item->marginTop, &item->marginLeft, &item->marginBottom, &item->marginRight};
  if (margins && margins->kind == ZPOBJ_ARRAY && margins->payload.array) {
    for (int32_t i = 0; i < 4 && i < zpArrayGetCount(margins->payload.array); i++) {
      double x = 0;
      if (number(resolved(doc, zpArrayGet(margins->payload.array, i)), &x))
        *sides[i] = static_cast<float>(std::clamp(x, double(-kMostMargin), double(kMostMargin)));
    }
  }
  readUtf8(doc, dict, "Font", item->fontName, sizeof item->fontName);
  // The stamp draws a size outside this range at 10 points.
  item->fontSize = readReal(doc, dict, "Size", 0, 1000, 10);
  if (readColour(doc, dict, "Fill", &colours[0])) item->fillColour = &colours[0];
  if (readColour(doc, dict, "Stroke", &colours[1])) item->strokeColour = &colours[1];
  item->firstPage = readInt(doc, dict, "First", 0, INT32_MAX, 0);
  item->lastPage = readInt(doc, dict, "Last", -1, INT32_MAX, -1);
  item->pageSubset = readInt(doc, dict, "Subset", 0, 2, 0);
  // Start numbers stay far enough from the ends for a page index to be added.
  item->startNumber = readInt(doc, dict, "Start", -1000000000, 1000000000, 1);
  readText(doc, dict, "PageFormat", item->pageNumberFormat, DVK_HEADER_TEXT_SIZE);
  readUtf8(doc, dict, "DateFormat", item->dateFormat, sizeof item->dateFormat);
  item->batesDigits = readInt(doc, dict, "BatesDigits", 0, 64, 0);
  readText(doc, dict, "BatesPrefix", item->batesPrefix, DVK_HEADER_TEXT_SIZE);
  readText(doc, dict, "BatesSuffix", item->batesSuffix, DVK_HEADER_TEXT_SIZE);
  return true;
}

// Records "out of memory" unless the failing call recorded why; 0.
uint32_t noMemory() {
  if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpHeaderFooterJobWrite");
  return 0;
}

}  // namespace

uint32_t zpHeaderFooterJobWrite(ZPDoc* doc, const DVKHeaderItem* items, int32_t count, const ZPHeaderFooterRun* run) {
  if (!doc || !items || count <= 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpHeaderFooterJobWrite");
    return 0;
  }
  if (count > ZP_HEADER_MAX_ITEMS) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "A stamp keeps at most %d headers and footers", int(ZP_HEADER_MAX_ITEMS));
    return 0;
  }
  ZPDict* job = zpDictCreateIndirect(doc);
  ZPArray* array = zpArrayCreate(doc, 0);
  if (!job || !array) {
    return noMemory();
  }
  ZPObj v{};
  for (int32_t i = 0; i < count; i++) {
    if (!items[i].text || unitsIn(items[i].text, ZP_HEADER_MAX_TEXT + 1) > ZP_HEADER_MAX_TEXT) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "A header text is longer than %d characters", int(ZP_HEADER_MAX_TEXT));
      return 0;
    }
    ZPDict* item = itemDict(doc, items[i]);
    if (!item || zpArrayAppend(array, zpObjSetDict(item, &v)) != 0) {
      return noMemory();
    }
  }
  int rc = zpDictPutArray(job, "Items", array);
  if (!rc) rc = zpDictPutInt(job, "Bates", items[0].batesNumber);
  if (!rc) rc = zpDictPutInt(job, "DocNum", run ? run->documentNumber : 1);
  if (!rc) rc = zpDictPutInt(job, "DocCount", run ? run->documentCount : 1);
  float opacity = run && run->opacity > 0 && run->opacity < 1 ? run->opacity : 1.0f;
  if (!rc) rc = zpDictPutReal(job, "Opacity", opacity);
  return rc ? 0 : zpDictGetID(job);
}

int zpHeaderFooterJobRead(ZPDoc* doc, const ZPObj* value, ZPHeaderFooterJob* out) {
  if (!out) return DVK_ERR_INVALID_ARG;
  *out = ZPHeaderFooterJob{};
  ZPObj* resolvedValue = doc ? resolved(doc, const_cast<ZPObj*>(value)) : nullptr;
  ZPDict* job = resolvedValue && resolvedValue->kind == ZPOBJ_DICT ? resolvedValue->payload.dict : nullptr;
  ZPObj* itemsValue = job ? resolved(doc, zpDictProbe(job, "Items")) : nullptr;
  ZPArray* array = itemsValue && itemsValue->kind == ZPOBJ_ARRAY ? itemsValue->payload.array : nullptr;
  int32_t stored = array ? zpArrayGetCount(array) : 0;
  if (stored <= 0) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", "The stored header and footer items cannot be read");
    return DVK_ERR_INVALID_DATA;
  }
  int32_t wanted = std::min<int32_t>(stored, ZP_HEADER_MAX_ITEMS);
  out->items = static_cast<DVKHeaderItem*>(calloc(static_cast<size_t>(wanted), sizeof(DVKHeaderItem)));
  out->colours = static_cast<ZPColour*>(calloc(static_cast<size_t>(wanted) * 2, sizeof(ZPColour)));
  if (!out->items || !out->colours) {
    zpHeaderFooterJobFree(out);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpHeaderFooterJobRead");
    return DVK_ERR_NO_MEMORY;
  }
  out->skipped = stored - wanted;
  if (out->skipped) DVKERR(DVK_ERR_INVALID_DATA, "Only the first %d stored header items are read", int(wanted));
  for (int32_t i = 0; i < wanted; i++) {
    // The colours move with their item, so a left-out item leaves no gap.
    ZPColour* colours = &out->colours[2 * out->count];
    if (readItem(doc, zpArrayGet(array, i), i, &out->items[out->count], colours)) out->count++;
    else out->skipped++;
  }
  if (out->count == 0) {
    zpHeaderFooterJobFree(out);
    DVKERR(DVK_ERR_INVALID_DATA, "%s", "The stored header and footer items cannot be read");
    return DVK_ERR_INVALID_DATA;
  }
  out->firstBates = readInt(doc, job, "Bates", INT32_MIN, INT32_MAX, 1);
  out->documentNumber = readInt(doc, job, "DocNum", 1, INT32_MAX, 1);
  out->documentCount = readInt(doc, job, "DocCount", 1, INT32_MAX, 1);
  out->documentCount = std::max(out->documentCount, out->documentNumber);
  out->opacity = readReal(doc, job, "Opacity", 0.01f, 1.0f, 1.0f);
  return 0;
}

void zpHeaderFooterJobFree(ZPHeaderFooterJob* job) {
  if (!job) return;
  for (int32_t i = 0; job->items && i < job->count; i++) free(job->items[i].text);
  free(job->items);
  free(job->colours);
  *job = ZPHeaderFooterJob{};
}
