// Embedded Type 1 programs: run through the interpreter with no file operators and a bounded amount
// of work; the raw record is built from the font dictionary the program defines.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zprawfont_internal.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "fonts/zpfontprogramops.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

// The interpreter's table holds no operator that opens, runs, deletes or renames files (no file,
// run, deletefile, renamefile, filenameforall): a program naming one gets an unknown token, so a
// font program never reaches the file system. Its only reading is of its own stream.

namespace {

// Turns the Type 1 program embedded in a PDF font into a raw font record, and shares that record
// between fonts that point at the same program. zpRawFontFromType1 drives the work: it makes a
// text key from the FontFile entry and looks it up in the store's parse context. On a miss it runs
// the program and files the dictionary it defined under that key, from which
// zpRawFontFromDefinedFont builds the record. The context outlives one parse, so its state is
// saved and reset around a run. If no record results, the system font search takes over.
ZPDict* descriptorOf(ZPDoc* doc, ZPFont* font) {
  if (!font || !font->dict) return nullptr;
  ZPObj* value = zpDictProbe(font->dict, "FontDescriptor");
  return value ? zpDocGetDict(doc, value) : nullptr;
}

// The FontFile entry as written (a reference is not followed).
ZPObj* fontFileEntry(ZPDict* descriptor) {
  ZPName* key = descriptor ? zpNameFind("FontFile") : nullptr;
  ZPDictEntry* entry = key ? zpDictFind(descriptor, key) : nullptr;
  return entry ? zpDictEntryGetObj(entry) : nullptr;
}

// Sizes the work budget of zpRawFontParseType1. A length that is absent, not an integer, not
// positive, or 2^40 and above counts as zero, which also keeps the sum far from overflowing.
// Length1 1500 and Length2 30000 without Length3 give 31500, and Length is then not consulted.
int64_t programLength(ZPStream* stream) {
  ZPDict* dict = zpStreamGetDict(stream);
  int64_t total = 0;
  for (const char* key : {"Length1", "Length2", "Length3"}) {
    ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
    if (value && value->kind == ZPOBJ_INT && value->payload.i > 0 && value->payload.i < (int64_t(1) << 40))
      total += value->payload.i;
  }
  if (total == 0) {
    ZPObj* value = dict ? zpDictProbe(dict, "Length") : nullptr;
    if (value && value->kind == ZPOBJ_INT && value->payload.i > 0 && value->payload.i < (int64_t(1) << 40))
      total = value->payload.i;
  }
  return total;
}

// Matches by address, so another dictionary with equal contents does not find the record.
ZPRawFont* definedRecord(ZPRawFontStore* store, ZPDict* dict) {
  for (auto& pair : store->defined)
    if (pair.first == dict) return pair.second;
  return nullptr;
}

}  // namespace

// Runs the font's program in the store's shared context. The return value only tells success; the
// caller takes the font dictionary from ctx->fontDefData.
int zpRawFontParseType1(ZPDoc* doc, ZPFont* font) {
  ZPDict* descriptor = descriptorOf(doc, font);
  // A program of the file is an indirect stream; one read from a font file on disc is direct.
  ZPObj* entry = fontFileEntry(descriptor);
  if (!entry || (entry->kind != ZPOBJ_REF && entry->kind != ZPOBJ_STREAM)) return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
  ZPObj* value = zpDictProbe(descriptor, "FontFile");
  if (!value || value->kind != ZPOBJ_STREAM || !value->payload.stream) return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
  ZPStream* stream = value->payload.stream;
  ZPParseContext* ctx = zpRawFontStoreContext(doc);
  if (!ctx) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpStreamReset(stream);
  if (rc) return rc;
  // The state to restore is noted before the run, because a program can stop halfway with
  // dictionaries still pushed. The clean-up below therefore runs whatever rc is.
  int32_t depth = ctx->dictTop;
  size_t mark = zpEexecFeedsMark();
  int64_t savedLimit = ctx->budgetLimit;
  ctx->budgetLimit = zpRawFontWorkBudget(programLength(stream));
  rc = zpStreamExec(ctx, stream, 1);
  ctx->budgetLimit = savedLimit;
  zpEexecFeedsRelease(mark);
  // Pops only what the program left behind: with dictTop 1 before and 3 after, two dictionaries
  // go. dictStack[0] must survive, since zpRawFontFromType1 stores the result there.
  while (ctx->dictTop > depth) {
    dvkTrace(__FILE__, __LINE__, "Forcably cleaning up dict stack after font parse\n");
    zpParseContextDictPop(ctx);
  }
  zpParseContextClear(ctx);
  ctx->execTop = -1;
  zpStreamReleaseFeeds(stream);
  return rc;
}

// An entry of an unexpected type is skipped rather than failing the font. The record holds
// pointers to the dictionary's own array and sub-dictionaries, so these must live as long as the
// record.
ZPRawFont* zpRawFontFromDefinedFont(ZPDoc* doc, ZPName* key) {
  ZPRawFontStore* store = zpRawFontStoreGet(doc);
  ZPParseContext* ctx = store ? zpRawFontStoreContext(doc) : nullptr;
  if (!ctx || !key) return nullptr;
  ZPObj* value = zpParseContextLookup(ctx, key);
  if (!value || value->kind != ZPOBJ_DICT || !value->payload.dict) {
    DVKERR(DVK_ERR_TYPE_CHECK, zpGStrTr("Expected Dictionary for /'%s' %s"), zpNameGetStr(key),
           value ? "(not a dictionary)" : "(undefined)");
    return nullptr;
  }
  ZPDict* dict = value->payload.dict;
  if (ZPRawFont* known = definedRecord(store, dict)) return known;
  ZPRawFont* raw = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1, "Raw font");
  if (!raw) return nullptr;
  ZPObj* uid = zpDictProbe(dict, "UniqueID");
  if (uid && uid->kind == ZPOBJ_INT && uid->payload.i >= INT32_MIN && uid->payload.i <= INT32_MAX)
    raw->uniqueID = static_cast<int32_t>(uid->payload.i);
  ZPObj* encoding = zpDictProbe(dict, "Encoding");
  if (encoding && encoding->kind == ZPOBJ_ARRAY) raw->encoding = encoding->payload.array;
  ZPObj* charStrings = zpDictProbe(dict, "CharStrings");
  if (charStrings && charStrings->kind == ZPOBJ_DICT) raw->charStrings = charStrings->payload.dict;
  zpRawFontDetectNameStyle(raw);
  ZPObj* priv = zpDictProbe(dict, "Private");
  if (priv && priv->kind == ZPOBJ_DICT) raw->privateDict = priv->payload.dict;
  raw->programDict = dict;
  ZPObj* paint = zpDictProbe(dict, "PaintType");
  raw->filled = !(paint && paint->kind == ZPOBJ_INT && paint->payload.i == 2);
  // The record is kept beside the dictionary rather than in it: a later program run in the same
  // context could fetch a pointer value from the dictionary and execute it.
  try {
    // Growing the list can throw. The record joins the document's store only after this step, so
    // the handler can free it without leaving a pointer to it in either place.
    store->defined.emplace_back(dict, raw);
  } catch (...) {
    zpRawFontFree(raw);
    DVKERR(DVK_ERR_NO_MEMORY, "RawFontStruct");
    return nullptr;
  }
  zpRawFontStoreAdd(doc, raw);
  return raw;
}

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Recognises fonts whose glyph names are just numbers: C, G, c or g and one to three hex digits.
// The first pass returns at a name that breaks the pattern, leaving ORDINARY; the second checks
// the range of the numbers. Names starting with a dot, such as .notdef, are passed over.
void zpRawFontDetectNameStyle(ZPRawFont* raw) {
  if (!raw) return;
  raw->nameStyle = ZPRAW_NAMES_ORDINARY;
  if (!raw->charStrings) return;
  bool hexMarked = false;
  size_t longest = 0;
  int64_t walked = 0;
  // Caps both walks by the entry count, so they end even if the links between entries formed a
  // loop.
  const int64_t limit = zpDictGetCount(raw->charStrings) + 1;
  for (ZPDictEntry* e = zpDictFirstEntry(raw->charStrings); e && walked < limit; e = zpDictNextEntry(e), walked++) {
    const char* key = e->key ? e->key : "";
    if (key[0] == '.') continue;
    size_t n = strlen(key);
    if (n > longest) longest = n;
    // The length test comes first because strchr would also match the terminator of an empty name.
    if (n < 2 || n > 4 || !strchr("CGcg", key[0])) return;
    bool letter = false;
    long value = 0;
    for (size_t i = 1; i < n; i++) {
      if (!isHex(key[i])) return;
      letter = letter || !std::isdigit(static_cast<unsigned char>(key[i]));
      value = value * 16 + (std::isdigit(static_cast<unsigned char>(key[i])) ? key[i] - '0' : (key[i] | 0x20) - 'a' + 10);
    }
    // G1F gives 1 * 16 + 15 = 31 and marks the set as hex; G1FF gives 511 and leaves the names
    // ordinary.
    if (letter) {
      if (value >= 256) return;
      hexMarked = true;
    }
  }
  // A four-character name rules out hex: G1F beside G20 is hex, G65 beside G100 is decimal.
  bool hex = hexMarked && longest < 4;
  raw->nameStyle = hex ? ZPRAW_NAMES_HEX : ZPRAW_NAMES_DECIMAL;
  walked = 0;
  for (ZPDictEntry* e = zpDictFirstEntry(raw->charStrings); e && walked < limit; e = zpDictNextEntry(e), walked++) {
    const char* key = e->key ? e->key : "";
    if (key[0] == '.') continue;
    long value = strtol(key + 1, nullptr, hex ? 16 : 10);
    // Hex names have at most two digits here, so they cannot exceed 255 and need no upper test. In
    // a decimal set C65 is in range, while C5 or C300 makes it DECIMAL_ODD.
    if (hex ? value < 24 : (value < 24 || value > 255)) {
      raw->nameStyle = hex ? ZPRAW_NAMES_HEX_LOW : ZPRAW_NAMES_DECIMAL_ODD;
      return;
    }
  }
}

ZPRawFont* zpRawFontFromType1(ZPDoc* doc, ZPFont* font, const char* baseFontName, ZPObj* descriptorEntry,
                              const char* fontFolder) {
  ZPDict* descriptor = descriptorEntry ? zpDocGetDict(doc, descriptorEntry) : nullptr;
  ZPObj* entry = fontFileEntry(descriptor);
  ZPParseContext* ctx = entry ? zpRawFontStoreContext(doc) : nullptr;
  if (entry && (entry->kind == ZPOBJ_REF || entry->kind == ZPOBJ_STREAM) && ctx) {
    char text[64];
    // Object 12 of generation 0 gets the key "12 0 R", so fonts referring to that object share one
    // record.
    if (entry->kind == ZPOBJ_REF)
      snprintf(text, sizeof text, "%u %u R", zpRefNumber(entry->payload.ref), zpRefGen(entry->payload.ref));
    else  // a direct stream (a font file on disc) is known by its record
      snprintf(text, sizeof text, "stream %p", static_cast<void*>(entry->payload.stream));
    ZPName* key = zpNameIntern(text);
    ZPObj* known = key ? zpParseContextLookup(ctx, key) : nullptr;
    if (known && known->kind == ZPOBJ_DICT) {
      ZPRawFontStore* store = zpRawFontStoreGet(doc);
      if (ZPRawFont* raw = store ? definedRecord(store, known->payload.dict) : nullptr) {
        dvkTrace(__FILE__, __LINE__, "Reusing raw font '%s' in another ZPFont\n", baseFontName ? baseFontName : "");
        return raw;
      }
      if (ZPRawFont* raw = zpRawFontFromDefinedFont(doc, key)) return raw;
    } else if (key) {
      // Cleared because the context is shared: a font left by an earlier program would otherwise
      // pass for the result of this one.
      ctx->fontDef = nullptr;
      ctx->fontDefData = nullptr;
      if (zpRawFontParseType1(doc, font) == 0 && ctx->fontDefData && ctx->dictTop >= 0 && ctx->dictStack[0]) {
        ZPObj defined;
        zpObjSetDict(static_cast<ZPDict*>(ctx->fontDefData), &defined);
        // Filing the dictionary under the key lets the look-up in zpRawFontFromDefinedFont find
        // it, and spares the next font with this program a second run.
        if (zpDictPut(ctx->dictStack[0], key, &defined) == 0)
          if (ZPRawFont* raw = zpRawFontFromDefinedFont(doc, key)) return raw;
      }
    }
  }
  return zpRawFontFromSystem(doc, font, baseFontName, fontFolder, descriptor);
}
