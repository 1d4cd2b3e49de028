// The replacement dictionary of a document.
#include "fonts/zpreplacedict.h"

#include <cstdio>
#include <cstring>

#include "document/zpdocapi.h"
#include "document/zpprivdict.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"

namespace {

// Keeps, per replaced font name, the replacement's name, its uid and the character codes used with
// it, in a dictionary stored with the document. Queries go through existingDict and findEntry and
// find nothing when the dictionary is absent; zpReplaceDictAdd creates it on demand through
// zpReplaceDictGet. Font names from callers pass through Key before they are used, so writing and
// reading cut them alike. The uid and code updates edit the array of an existing entry in place,
// and a caller must have added that entry first.
constexpr const char* kReplaceFonts = "ReplaceFonts";

// A font name as a key: cut to what a look-up compares, so that recording and looking up agree.
struct Key {
  char text[ZPREPLACE_NAME_SIZE];
  // At most 127 characters are kept and the text is always terminated; a null name becomes the
  // empty key.
  explicit Key(const char* name) { snprintf(text, sizeof text, "%s", name ? name : ""); }
};

// ReplaceFonts when the document has it; nothing is created.
ZPDict* existingDict(ZPDoc* doc) {
  if (!doc || !zpDocHasPrivateDict(doc)) return nullptr;
  return zpDictProbeDict(zpDocGetPrivateDict(doc), kReplaceFonts);
}

// One entry: [ /Replacement (uid) [codes] ]. An entry that is not of that form (another key, or a
// damaged file) is no entry.
struct Entry {
  ZPArray* array = nullptr;
  const char* replacement = nullptr;
};

// Accepts an array that holds only the name, so code that needs the uid or the codes has to check
// the count itself. On failure out is left untouched.
bool readEntry(ZPObj* value, Entry* out) {
  ZPArray* array = value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
  if (!array || array->count < 1) return false;
  ZPObj* first = zpArrayGet(array, 0);
  if (!first || first->kind != ZPOBJ_NAME || !first->payload.name) return false;
  out->array = array;
  out->replacement = zpNameGetStr(first->payload.name);
  return true;
}

bool findEntry(ZPDict* dict, const char* key, Entry* out) { return dict && readEntry(zpDictProbe(dict, key), out); }

// The failed look-up of key, recorded as a missing key.
int lookUpError(const char* key) {
  DVKERR(DVK_ERR_MISSING_KEY, "Key '%s' not found", key);
  return DVK_ERR_MISSING_KEY;
}

// The entry's uid into out (ZPREPLACE_UID_SIZE bytes): at most 19 characters; "" when it has fewer
// than 2 (the "0" of no uid) or is not a string.
void copyUid(const Entry& entry, char* out) {
  if (!out) return;
  // Terminated before the checks, so the early returns leave an empty uid.
  out[0] = '\0';
  ZPObj* uid = entry.array->count > 1 ? zpArrayGet(entry.array, 1) : nullptr;
  if (!uid || uid->kind != ZPOBJ_STRING) return;
  size_t length = 0;
  const char* bytes = zpObjGetString(uid, &length);
  if (!bytes || length < 2) return;
  // Leaves room for the terminator: of a 25-byte uid the first 19 bytes are copied and out[19]
  // ends the text.
  if (length > ZPREPLACE_UID_SIZE - 1) length = ZPREPLACE_UID_SIZE - 1;
  memcpy(out, bytes, length);
  out[length] = '\0';
}

// No uid is stored as "0", which copyUid reads back as "" because it is shorter than two
// characters.
ZPString* uidString(ZPDoc* doc, const char* uid) {
  const char* text = uid && uid[0] ? uid : "0";
  return zpStringCreate(zpDocFile(doc)->pool, text, strlen(text));
}

}  // namespace

ZPDict* zpReplaceDictGet(ZPDoc* doc) {
  if (!doc) return nullptr;
  ZPDict* priv = zpDocGetPrivateDict(doc);
  if (!priv) return nullptr;
  if (ZPDict* existing = zpDictProbeDict(priv, kReplaceFonts)) return existing;
  ZPDict* dict = zpDictCreate(doc);
  if (!dict || zpDictPutDict(priv, kReplaceFonts, dict) != 0) return nullptr;
  return zpDictProbeDict(priv, kReplaceFonts);
}

int zpReplaceDictExists(ZPDoc* doc) { return existingDict(doc) ? 1 : 0; }

int zpReplaceDictSubstituteAll(ZPDoc* doc) {
  ZPDict* dict = existingDict(doc);
  // Presence alone decides; the value of the entry is not looked at.
  return dict && zpDictProbe(dict, "SubstituteAllChars") ? 1 : 0;
}

int zpReplaceDictAdd(ZPDoc* doc, const char* fontName, const char* replacementName, const char* uid) {
  if (!doc || !fontName || !fontName[0] || !replacementName || !replacementName[0]) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpReplaceDictAdd");
    return DVK_ERR_INVALID_ARG;
  }
  Key key(fontName);
  // Returns before zpReplaceDictGet, so a font replaced by itself creates no dictionary and leaves
  // an earlier record as it was.
  if (strcmp(key.text, replacementName) == 0) {
    dvkTrace(__FILE__, __LINE__, "Ignoring unison replace font - %s\n", fontName);
    return 0;
  }
  ZPDict* dict = zpReplaceDictGet(doc);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The entry is filled before it is put into the dictionary, so a failure on the way keeps the
  // earlier record. It starts without a code array, which means that replacing a record also drops
  // the codes collected for the old one.
  ZPArray* entry = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  ZPString* uidText = uidString(doc, uid);
  if (!entry || !uidText) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value;
  if (!zpObjSetName(replacementName, &value) || value.kind != ZPOBJ_NAME) return dvkErrorCodeOr(DVK_ERR_LIMIT_CHECK);
  int rc = zpArrayAppend(entry, &value);
  if (!rc) rc = zpArrayAppend(entry, zpObjSetString(uidText, &value));
  if (!rc) rc = zpDictPutArray(dict, key.text, entry);
  if (!rc) zpDocSetModified(doc);
  return rc;
}

const char* zpReplaceDictGetFontName(ZPDoc* doc, const char* fontName, char* uidOut) {
  return zpReplaceDictLookup(doc, fontName, uidOut, 0);
}

// With A replaced by B and B by C, looking up A gives B and the uid in A's entry, and reverse
// makes no difference. Without such a chain, reverse goes on to search the entries by replacement
// name and can change uidOut, but not the returned name.
const char* zpReplaceDictLookup(ZPDoc* doc, const char* fontName, char* uidOut, int reverse) {
  if (uidOut) uidOut[0] = '\0';
  ZPDict* dict = fontName && fontName[0] ? existingDict(doc) : nullptr;
  if (!dict) return nullptr;
  Key key(fontName);
  Entry entry;
  const char* replacement = nullptr;
  if (findEntry(dict, key.text, &entry)) {
    replacement = entry.replacement;
    copyUid(entry, uidOut);
    // A replacement that was replaced in turn: the first replacement is the one the text uses.
    Entry chained;
    if (findEntry(dict, replacement, &chained)) return replacement;
  }
  if (!reverse) return replacement;
  // If only X is replaced by A, looking up A with reverse returns null, yet uidOut receives the
  // uid in X's entry.
  const char* wanted = replacement ? replacement : key.text;
  for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
    Entry other;
    // findEntry also filters out keys of this dictionary that are not replacement records.
    if (!findEntry(dict, e->key, &other) || strcmp(other.replacement, wanted) != 0) continue;
    copyUid(other, uidOut);
    break;
  }
  return replacement;
}

ZPArray* zpReplaceDictGetUsedCharArray(ZPDoc* doc, const char* fontName) {
  if (!fontName || !fontName[0]) {
    DVKERR(DVK_ERR_CANCEL, "zpReplaceDictGetUsedCharArray");
    return nullptr;
  }
  Key key(fontName);
  ZPDict* dict = existingDict(doc);
  Entry entry;
  if (!findEntry(dict, key.text, &entry)) {
    // Tells a key that exists but holds no valid record from one that is missing, as the two
    // report different errors.
    if (dict && zpDictProbe(dict, key.text))
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Expected replacement array as ReplaceDict entry");
    else
      lookUpError(key.text);
    return nullptr;
  }
  if (entry.array->count < 2) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Expected replacement array as ReplaceDict entry");
    return nullptr;
  }
  // An entry fresh from zpReplaceDictAdd has exactly two elements, so the code array is appended
  // on first use and becomes element 2. This changes the document even if no code is added
  // afterwards.
  if (entry.array->count == 2) {
    ZPArray* used = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
    ZPObj value;
    if (!used || zpArrayAppend(entry.array, zpObjSetArray(used, &value)) != 0) {
      dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      return nullptr;
    }
    zpDocSetModified(doc);
  }
  ZPObj* third = zpArrayGet(entry.array, 2);
  if (!third || third->kind != ZPOBJ_ARRAY || !third->payload.array) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Expected sub array as 3rd element of ReplaceDict entry");
    return nullptr;
  }
  // Success leaves no error behind, not even one recorded before this call.
  dvkErrorClear();
  return third->payload.array;
}

// The characters come from a text selection of the editor, which this version does not have.
int zpReplaceDictAddUsedChars(ZPDoc*, const char*, void*) {
  return dvkErrorNotInVersion("zpReplaceDictAddUsedChars");
}

int zpReplaceDictUpdateFontUID(ZPDoc* doc, const char* fontName, const char* uid) {
  if (!fontName || !fontName[0]) {
    DVKERR(DVK_ERR_CANCEL, "zpReplaceDictUpdateFontUID");
    return DVK_ERR_CANCEL;
  }
  Key key(fontName);
  Entry entry;
  if (!findEntry(existingDict(doc), key.text, &entry)) return lookUpError(key.text);
  char current[ZPREPLACE_UID_SIZE];
  copyUid(entry, current);
  const char* wanted = uid && uid[0] ? uid : "0";
  // Both sides are brought to the same form for no uid, so a stored "0" and an empty or null uid
  // compare equal and the document is not marked modified.
  if (strcmp(current[0] ? current : "0", wanted) == 0) return 0;
  ZPString* text = uidString(doc, uid);
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value;
  zpObjSetString(text, &value);
  // Setting element 1 leaves the codes in element 2 alone; an entry with only a name gets the uid
  // appended.
  int rc = entry.array->count > 1 ? zpArraySet(entry.array, 1, &value) : zpArrayAppend(entry.array, &value);
  if (!rc) zpDocSetModified(doc);
  return rc;
}

// The uid argument picks the direction: a filled one is written to the font, an empty one makes
// the font's DVUID flow into the record of family. A font without a DVUID string is not given one,
// and in the other direction it sets the record's uid to "0".
int zpFontUpdateUID(ZPDoc* doc, ZPFont* font, const char* family, const char* uid) {
  if (!uid) {
    DVKERR(ZPREPLACE_ERR_NO_UID, "UID NULL for updateFontUid");
    return ZPREPLACE_ERR_NO_UID;
  }
  if (!doc || !font) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontUpdateUID: no document or font");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDict* dict = font->dict;
  ZPObj* current = dict ? zpDictProbe(dict, "DVUID") : nullptr;
  size_t n = 0;
  // text stays null without a font dictionary, so the write to dict further down is reached only
  // when there is one.
  const char* text = current && current->kind == ZPOBJ_STRING ? zpObjGetString(current, &n) : nullptr;
  if (uid[0]) {
    // The font carries the uid its replacement record names.
    if (!text || (n == strlen(uid) && memcmp(text, uid, n) == 0)) return 0;
    ZPString* value = uidString(doc, uid);
    if (!value) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return zpDictPutString(dict, "DVUID", value);
  }
  // The record learns the uid of the font it names.
  char own[ZPREPLACE_UID_SIZE] = "";
  if (text) {
    n = n < sizeof own - 1 ? n : sizeof own - 1;
    memcpy(own, text, n);
    own[n] = 0;
  }
  return zpReplaceDictUpdateFontUID(doc, family, own);
}

// used->count is read afresh for each code, so codes appended during this call are found as well.
// With 65 already stored, the codes 65, 66, 66 append a single 66.
int zpReplaceDictRecordUse(ZPDoc* doc, const char* fontName, const uint16_t* codes, int32_t count) {
  if (!codes || count <= 0) return 0;
  ZPArray* used = zpReplaceDictGetUsedCharArray(doc, fontName);
  if (!used) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  bool added = false;
  for (int32_t i = 0; i < count; i++) {
    bool present = false;
    for (int64_t k = 0; k < int64_t(used->count) && !present; k++) {
      ZPObj* v = zpArrayGet(used, k);
      present = v && v->kind == ZPOBJ_INT && v->payload.i == codes[i];
    }
    if (present) continue;
    ZPObj value;
    if (int rc = zpArrayAppend(used, zpObjSetInt(codes[i], &value))) return rc;
    added = true;
  }
  // Nothing new means no modification, so recording the same text again does not mark the document
  // here.
  if (added) zpDocSetModified(doc);
  return 0;
}
