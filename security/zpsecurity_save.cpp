// Encryption for saving: the save-side security settings, password tests against an open document,
// the Encrypt dictionary written before a save, and encryption of strings and data for the writer.
#include "security/zpsecurity_save.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "document/zpdocapi.h"
#include "security/zpdocsecurity.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/randname.h"
#include "runtime/utils.h"
#include "runtime/zpcrypto.h"

namespace {

// The open side describes the file as it was read and is what the password tests start from; the
// save side holds the settings for the next save.
ZPSecurity* saveSide(ZPDoc* doc) { return zpDocGetSecurity(doc, 1); }
ZPSecurity* openSide(ZPDoc* doc) { return zpDocGetSecurity(doc, 0); }

ZPName* name(const char* text) { return zpNameIntern(text); }

ZPObj* entry(ZPDict* dict, const char* key) {
  ZPName* n = dict ? zpNameFind(key) : nullptr;
  ZPDictEntry* e = n ? zpDictFind(dict, n) : nullptr;
  return e ? &e->value : nullptr;
}

int putBytes(ZPDict* dict, const char* key, const uint8_t* bytes, size_t n) {
  ZPString* s = zpStringCreate(dict->doc ? zpDocFile(dict->doc)->pool : dict->pool, bytes, n);
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  s->hex = 1;
  return zpDictPutString(dict, key, s);
}

// The bytes of a string entry (references resolved) and their count; NULL when there is none.
const uint8_t* stringBytes(ZPDoc* doc, ZPDict* dict, const char* key, size_t* n) {
  *n = 0;
  ZPObj* v = entry(dict, key);
  if (v && v->kind == ZPOBJ_REF && doc && zpXRefIsUsed(doc, v->payload.ref)) v = zpDocGetObj(doc, v->payload.ref);
  if (!v || v->kind != ZPOBJ_STRING || !v->payload.str) return nullptr;
  *n = static_cast<size_t>(v->payload.str->length);
  return reinterpret_cast<const uint8_t*>(v->payload.str->bytes);
}

bool isNamed(const ZPCryptFilter& filter, const char* text) {
  return filter.name && strcmp(zpNameGetStr(filter.name), text) == 0;
}

// The record saved around a password test and put back afterwards (the test overwrites the key).
struct RecordGuard {
  ZPSecurity* record;
  // Whatever is written to the record while the guard lives is undone, including results stored in
  // it; anything that should last has to be written after the guard's block.
  ZPSecurity saved;
  explicit RecordGuard(ZPSecurity* r) : record(r), saved(*r) {}
  ~RecordGuard() {
    *record = saved;
    zpSecWipe(&saved, sizeof saved);
  }
};

// Lengths are compared in full, characters only up to 127: two passwords of 200 characters that
// differ from the 128th on count as equal, two of different length do not.
bool samePassword(const ichar* a, int64_t aLength, const ichar* b, int64_t bLength) {
  if (aLength != bLength) return false;
  int64_t n = aLength < 127 ? aLength : 127;
  return memcmp(a, b, static_cast<size_t>(n) * sizeof(ichar)) == 0;
}

// The remembered answer of a test of password on the record (state 1 passed, 2 refused), 0 when it
// was not tested.
uint8_t rememberedTest(const ZPSecPasswordTest& test, const ichar* password, int64_t length) {
  if (!test.state) return 0;
  // Empty passwords are settled by length alone, since password may then be null.
  if (length == 0 || test.length == 0) return length == test.length ? test.state : 0;
  return samePassword(test.password, test.length, password, length) ? test.state : 0;
}

// Whether a test's status is its answer for good: memory or the crypto library failing may not fail
// next time.
bool answersTest(int status) { return status != DVK_ERR_NO_MEMORY && status != DVK_ERR_INTERNAL; }

void rememberTest(ZPSecPasswordTest* test, const ichar* password, int64_t length, bool passed) {
  zpSecWipe(test, sizeof *test);
  // At most 127 units are stored but the full length is kept, which is what samePassword expects.
  const int64_t n = length < 127 ? length : 127;
  if (n > 0) memcpy(test->password, password, static_cast<size_t>(n) * sizeof(ichar));
  test->length = length;
  test->state = passed ? 1 : 2;
}

// AES-256 of one block (ECB) or of whole blocks chained from a zero vector, without padding.
void aes256(const uint8_t* key, bool chained, const uint8_t* in, uint8_t* out, size_t n) {
  CRijndael cipher;
  cipher.setKey(key, nullptr, 32);
  cipher.encrypt(in, out, n, chained ? ZPAES_MODE_CBC : ZPAES_MODE_ECB);
}

int prepare(const ichar* password, int64_t length, uint8_t* out, size_t* outLength) {
  return zpPreparePassword(password, length, out, outLength);
}

// The filter list of the metadata stream with the identity crypt filter first (metadata left
// readable) or without a Crypt filter (metadata encrypted); the other filters stay as they are.
int setMetadataCrypt(ZPDoc* doc, bool encrypt) {
  ZPStream* metadata = zpDocGetMetadata(doc);
  dvkErrorClear();
  if (!metadata || !metadata->dict) return 0;
  ZPDict* dict = metadata->dict;
  ZPObj* filter = entry(dict, "Filter");
  ZPObj* parms = entry(dict, "DecodeParms");
  // Both lists are built anew and in step, so that entry i of DecodeParms belongs to entry i of
  // Filter.
  ZPArray* filters = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  ZPArray* params = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  if (!filters || !params) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // DecodeParms may be absent, a single value for the first filter, or an array shorter than the
  // filter list; a gap reads as null.
  auto parmAt = [&](int32_t i) -> ZPObj {
    ZPObj none{};
    if (!parms) return none;
    if (parms->kind == ZPOBJ_ARRAY && parms->payload.array) return i < parms->payload.array->count ? parms->payload.array->items[i] : none;
    return i == 0 ? *parms : none;
  };
  ZPObj cryptName;
  zpObjSetName("Crypt", &cryptName);
  ZPObj none{};
  // A Crypt filter without parameters means Identity. It has to come first, as decryption precedes
  // the other filters: FlateDecode alone becomes Crypt, FlateDecode.
  if (!encrypt) {
    zpArrayAppend(filters, &cryptName);
    zpArrayAppend(params, &none);
  }
  int32_t count = !filter ? 0 : filter->kind == ZPOBJ_ARRAY && filter->payload.array ? filter->payload.array->count : 1;
  bool anyParms = false;
  for (int32_t i = 0; i < count; i++) {
    ZPObj f = filter->kind == ZPOBJ_ARRAY ? filter->payload.array->items[i] : *filter;
    // Drops a Crypt filter from an earlier save, together with its parameters, so that repeated
    // saves do not pile them up.
    if (f.kind == ZPOBJ_NAME && f.payload.name == cryptName.payload.name) continue;
    ZPObj p = parmAt(i);
    if (p.kind != ZPOBJ_NULL) anyParms = true;
    zpArrayAppend(filters, &f);
    zpArrayAppend(params, &p);
  }
  if (filters->count == 0) {
    zpDictRemove(dict, name("Filter"));
    zpDictRemove(dict, name("DecodeParms"));
    return 0;
  }
  int rc = zpDictPutArray(dict, "Filter", filters);
  // DecodeParms is written only if a filter has parameters; otherwise the old entry is removed, as
  // it would no longer line up with the new filter list.
  if (!rc && anyParms) rc = zpDictPutArray(dict, "DecodeParms", params);
  if (!rc && !anyParms) zpDictRemove(dict, name("DecodeParms"));
  return rc;
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------------

int64_t zpDocGetUserPassword(ZPDoc* doc, ichar* buffer) {
  if (!doc || !buffer) return 0;
  buffer[0] = 0;
  const ichar empty[] = {0};
  // If the document opens with an empty user password, none is reported. Otherwise the save side's
  // password is copied, cut to 127 units, so buffer needs room for 128.
  if (zpDocCheckUserPassword(doc, empty)) return 0;
  ZPSecurity* s = saveSide(doc);
  int64_t n = s->userPasswordLength < 127 ? s->userPasswordLength : 127;
  memcpy(buffer, s->userPassword, static_cast<size_t>(n) * sizeof(ichar));
  buffer[n] = 0;
  return n;
}

// Works like the getter for the user password, but the test with the empty text goes through
// zpDocCheckOwnerPassword, which can store the empty password in both records when it passes.
int64_t zpDocGetOwnerPassword(ZPDoc* doc, ichar* buffer) {
  if (!doc || !buffer) return 0;
  buffer[0] = 0;
  const ichar empty[] = {0};
  if (zpDocCheckOwnerPassword(doc, empty, 0)) return 0;
  ZPSecurity* s = saveSide(doc);
  int64_t n = s->ownerPasswordLength < 127 ? s->ownerPasswordLength : 127;
  memcpy(buffer, s->ownerPassword, static_cast<size_t>(n) * sizeof(ichar));
  buffer[n] = 0;
  return n;
}

// With markChanged the next zpEncryptSetup may not keep the existing entries: passwordsChanged
// leads to a new O and U and, at revision 6, a new file key. Without it the text is merely
// remembered. A negative length counts as empty.
void zpDocSetUserPassword(ZPDoc* doc, const ichar* text, int64_t length, int markChanged) {
  if (!doc) return;
  zpSecuritySetUserPassword(saveSide(doc), text, length < 0 ? 0 : length);
  if (markChanged) {
    saveSide(doc)->passwordsChanged = 1;
    zpDocSetModified(doc);
  }
}

void zpDocSetOwnerPassword(ZPDoc* doc, const ichar* text, int64_t length, int markChanged) {
  if (!doc) return;
  zpSecuritySetOwnerPassword(saveSide(doc), text, length < 0 ? 0 : length);
  if (markChanged) {
    saveSide(doc)->passwordsChanged = 1;
    zpDocSetModified(doc);
  }
}

// Maps V to the revision written with it: 1 to 2, 2 and 3 to 3, 4 to 4, and 5 to 6. Zero or less
// switches encryption off and leaves revision and filters untouched. Cipher choices already made
// are kept for V 4 but overwritten with AES-256 for V 5.
void zpDocSetEncryptVersion(ZPDoc* doc, int32_t version) {
  if (!doc) return;
  ZPSecurity* s = saveSide(doc);
  // A document encrypted for the first time: metadata is encrypted, as when the entry is absent.
  if (!s->encrypted && s->revision == 0 && version > 0) s->encryptMetadata = 1;
  s->version = static_cast<uint8_t>(version < 0 ? 0 : version > 5 ? 5 : version);
  zpDocSetModified(doc);
  if (version <= 0) {
    s->encrypted = 0;
    return;
  }
  s->encrypted = 1;
  if (version == 1)
    s->revision = 2;
  else if (version <= 3)
    s->revision = 3;
  else if (version == 4)
    s->revision = 4;
  else
    s->revision = 6;
  if (s->cryptFilterCount < ZPCRYPT_SLOT_FURTHER) s->cryptFilterCount = ZPCRYPT_SLOT_FURTHER;
  if (!s->cryptFilters[ZPCRYPT_SLOT_IDENTITY].name) s->cryptFilters[ZPCRYPT_SLOT_IDENTITY].name = name("Identity");
  if (version >= 5) {
    s->cryptFilters[ZPCRYPT_SLOT_STREAM].method = ZPCRYPT_AES256;
    s->cryptFilters[ZPCRYPT_SLOT_STRING].method = ZPCRYPT_AES256;
  } else if (version == 4 && s->cryptFilters[ZPCRYPT_SLOT_STREAM].method == ZPCRYPT_NONE &&
             s->cryptFilters[ZPCRYPT_SLOT_STRING].method == ZPCRYPT_NONE) {
    // A filter without a method would leave everything in clear: AES-128 unless RC4 is asked for.
    s->cryptFilters[ZPCRYPT_SLOT_STREAM].method = ZPCRYPT_AES128;
    s->cryptFilters[ZPCRYPT_SLOT_STRING].method = ZPCRYPT_AES128;
  }
  if (version >= 4 && !s->cryptFilters[ZPCRYPT_SLOT_STRING].name) {
    s->cryptFilters[ZPCRYPT_SLOT_STREAM].name = name("StdCF");
    s->cryptFilters[ZPCRYPT_SLOT_STRING].name = name("StdCF");
  }
}

int zpDocGetEncryptMetadata(ZPDoc* doc) {
  ZPSecurity* s = saveSide(doc);
  return s && s->encrypted ? s->encryptMetadata : 0;
}

void zpDocSetEncryptMetadata(ZPDoc* doc, int flag) {
  if (ZPSecurity* s = saveSide(doc)) s->encryptMetadata = flag ? 1 : 0;
}

int zpDocGetUseAES(ZPDoc* doc) {
  ZPSecurity* s = saveSide(doc);
  return s && s->encrypted && s->cryptFilters[ZPCRYPT_SLOT_STRING].method == ZPCRYPT_AES128 ? 1 : 0;
}

// Strings and streams get the same method. encryptString goes by it from revision 4 on; below that
// it uses RC4 in either case.
void zpDocSetUseAES(ZPDoc* doc, int flag) {
  ZPSecurity* s = saveSide(doc);
  if (!s) return;
  int method = flag ? ZPCRYPT_AES128 : ZPCRYPT_RC4;
  s->cryptFilters[ZPCRYPT_SLOT_STREAM].method = method;
  s->cryptFilters[ZPCRYPT_SLOT_STRING].method = method;
}

// Revision 2 has no separate bit for high quality, so *highQuality is 1 there even if printing is
// denied; read it together with the result.
int zpDocGetPrintAllowed(ZPDoc* doc, int* highQuality) {
  if (highQuality) *highQuality = 0;
  ZPSecurity* s = saveSide(doc);
  if (!s) return 0;
  int32_t p = zpDocGetPermissions(doc);
  if (highQuality) *highQuality = s->revision < 3 || (p & ZPPERM_PRINT_HIGH) ? 1 : 0;
  return p & ZPPERM_PRINT ? 1 : 0;
}

void zpDocSetPrintAllowed(ZPDoc* doc, int allowed, int highQuality) {
  ZPSecurity* s = saveSide(doc);
  if (!s) return;
  if (!allowed)
    s->permissions &= ~ZPPERM_PRINT;
  else if (highQuality)
    s->permissions |= ZPPERM_PRINT | ZPPERM_PRINT_HIGH;
  else
    s->permissions = (s->permissions & ~ZPPERM_PRINT_HIGH) | ZPPERM_PRINT;
  zpDocSetModified(doc);
}

int zpDocGetAccessibilityAllowed(ZPDoc* doc) {
  ZPSecurity* s = saveSide(doc);
  if (!s) return 0;
  int32_t bit = s->revision < 3 ? ZPPERM_COPY : ZPPERM_ACCESSIBILITY;
  return zpDocGetPermissions(doc) & bit ? 1 : 0;
}

// At revision 2 this changes the copy permission as well, because both share one bit.
void zpDocSetAccessibilityAllowed(ZPDoc* doc, int flag) {
  ZPSecurity* s = saveSide(doc);
  if (!s) return;
  int32_t bit = s->revision < 3 ? ZPPERM_COPY : ZPPERM_ACCESSIBILITY;
  s->permissions = flag ? (s->permissions | bit) : (s->permissions & ~bit);
  zpDocSetModified(doc);
}

int zpDocGetCopyAllowed(ZPDoc* doc) { return doc && (zpDocGetPermissions(doc) & ZPPERM_COPY) ? 1 : 0; }

void zpDocSetCopyAllowed(ZPDoc* doc, int flag) {
  ZPSecurity* s = saveSide(doc);
  if (!s) return;
  s->permissions = flag ? (s->permissions | ZPPERM_COPY) : (s->permissions & ~ZPPERM_COPY);
  zpDocSetModified(doc);
}

// Reduces the permission bits to one level. The mask 0x528 joins modify (0x8), annotate (0x20),
// fill forms (0x100) and assemble (0x400). From revision 3 on, a lone assemble or form bit gives
// its own level; permissions of -1 leave the whole mask set, match neither and end as
// ZPCHANGES_ALL.
int zpDocGetChangesAllowed(ZPDoc* doc) {
  ZPSecurity* s = saveSide(doc);
  if (!s) return 0;
  int32_t p = zpDocGetPermissions(doc);
  if (s->revision > 2) {
    if ((p & 0x528) == 0x400) return ZPCHANGES_ASSEMBLE;
    if ((p & 0x528) == 0x100) return ZPCHANGES_FORMS;
  }
  if ((p & ZPPERM_MODIFY) && (p & ZPPERM_ANNOTATE)) return ZPCHANGES_ALL;
  if (p & ZPPERM_ANNOTATE) return ZPCHANGES_COMMENT;
  if (p & ZPPERM_MODIFY) return ZPCHANGES_MODIFY;
  return ZPCHANGES_NONE;
}

void zpDocSetChangesAllowed(ZPDoc* doc, int level) {
  ZPSecurity* s = saveSide(doc);
  if (!s) return;
  // Cleared first, so that raising and lowering the level both end with just the bits of the new
  // level. Assemble and forms at revision 2 set none.
  s->permissions &= ~0x528;
  if (s->revision > 2 && level == ZPCHANGES_ASSEMBLE)
    s->permissions |= ZPPERM_ASSEMBLE;
  else if (s->revision > 2 && level == ZPCHANGES_FORMS)
    s->permissions |= ZPPERM_FILL_FORMS;
  else if (level == ZPCHANGES_MODIFY)
    s->permissions |= ZPPERM_MODIFY;
  else if (level == ZPCHANGES_COMMENT)
    s->permissions |= ZPPERM_ANNOTATE;
  else if (level == ZPCHANGES_ALL)
    s->permissions |= 0x128;
  zpDocSetModified(doc);
}

int zpDocCanEdit(ZPDoc* doc) {
  int level = zpDocGetChangesAllowed(doc);
  return level == ZPCHANGES_MODIFY || level == ZPCHANGES_ALL ? 1 : 0;
}

// Judges by the level from zpDocGetChangesAllowed. Encryption version 2 swaps two answers: forms
// permits assembly there and modify does not, elsewhere the reverse. ZPCHANGES_ALL takes the
// default branch.
int zpDocCanAssemble(ZPDoc* doc) {
  ZPSecurity* s = saveSide(doc);
  int level = zpDocGetChangesAllowed(doc);
  if (!s || level == ZPCHANGES_NONE) return 0;
  bool v2 = s->version == 2;
  switch (level) {
    case ZPCHANGES_MODIFY: return v2 ? 0 : 1;
    case ZPCHANGES_ASSEMBLE: return 1;
    case ZPCHANGES_FORMS: return v2 ? 1 : 0;
    case ZPCHANGES_COMMENT: return 0;
    default: return 1;
  }
}

// Comment and full access permit it; modify alone does so except at version 2.
int zpDocCanComment(ZPDoc* doc) {
  ZPSecurity* s = saveSide(doc);
  int level = zpDocGetChangesAllowed(doc);
  if (!s || level == ZPCHANGES_NONE) return 0;
  bool v2 = s->version == 2;
  switch (level) {
    case ZPCHANGES_MODIFY: return v2 ? 0 : 1;
    case ZPCHANGES_COMMENT:
    case ZPCHANGES_ALL: return 1;
    default: return 0;
  }
}

// ---- Password tests ------------------------------------------------------------------------

int zpDocCheckOwnerPassword(ZPDoc* doc, const ichar* password, int64_t length) {
  if (!doc) return 0;
  if (!password) length = 0;
  ZPSecurity* open = openSide(doc);
  ZPSecurity* save = saveSide(doc);
  // The sides differ when the owner password was changed after opening; the file's O entry then no
  // longer counts, and the text is compared with the new password.
  if (!samePassword(open->ownerPassword, open->ownerPasswordLength, save->ownerPassword, save->ownerPasswordLength))
    return samePassword(password, length, save->ownerPassword, save->ownerPasswordLength) ? 1 : 0;
  ZPDict* encrypt = zpDocGetEncryptDict(doc);
  dvkErrorClear();
  if (!encrypt || !save->encrypted) return 1;
  // Empty and non-empty passwords have a slot each, so the empty test that zpDocGetOwnerPassword
  // makes does not push out the answer for the real one.
  ZPSecPasswordTest& slot = open->ownerTests[length > 0 ? 1 : 0];
  int rc;
  if (uint8_t known = rememberedTest(slot, password, length)) {
    rc = known == 1 ? 0 : DVK_ERR_MISMATCH;
  } else {
    {
      // This block has to end before rememberTest: slot lies inside *open, and the guard's
      // destructor would overwrite an answer stored earlier.
      RecordGuard guard(open);
      rc = zpSecurityCheckOwner(open, zpDocGetTrailer(doc), encrypt, password, length);
    }
    dvkErrorClear();
    if (answersTest(rc)) rememberTest(&slot, password, length, rc == 0);
  }
  if (rc) return 0;
  // A password that passed goes to both records, which keeps them equal for the comparison at the
  // top of the next call. The guard is gone by now, so it stays.
  zpSecuritySetOwnerPassword(open, password, length);
  zpSecuritySetOwnerPassword(save, password, length);
  return 1;
}

// Answers whether the document opens without a user password; the argument is not used. If the
// user password was changed after opening, only the emptiness of the new one counts. Otherwise an
// unencrypted document gives 1, and an encrypted one is tested with the empty password.
int zpDocCheckUserPassword(ZPDoc* doc, const ichar* /*password*/) {
  if (!doc) return 0;
  ZPSecurity* open = openSide(doc);
  ZPSecurity* save = saveSide(doc);
  if (!samePassword(open->userPassword, open->userPasswordLength, save->userPassword, save->userPasswordLength))
    return save->userPasswordLength == 0 ? 1 : 0;
  ZPDict* encrypt = zpDocGetEncryptDict(doc);
  dvkErrorClear();
  if (!encrypt) return 1;
  const ichar empty[] = {0};
  int rc;
  {
    RecordGuard guard(open);
    rc = zpSecurityCheckUser(open, zpDocGetTrailer(doc), encrypt, empty, 0);
  }
  if (rc) {
    RecordGuard guard(save);
    rc = zpSecurityCheckUser(save, zpDocGetTrailer(doc), encrypt, empty, 0);
  }
  dvkErrorClear();
  return rc == 0 ? 1 : 0;
}

// Feeds the owner password on record back into the test, so the answer is 1 when that password, or
// the empty one, passes.
int zpDocIsOwnerAuthorised(ZPDoc* doc) {
  if (!doc) return 0;
  ichar owner[ZPSEC_PASSWORD_UNITS];
  int64_t n = zpDocGetOwnerPassword(doc, owner);
  int ok = zpDocCheckOwnerPassword(doc, owner, n);
  zpSecWipe(owner, sizeof owner);
  return ok;
}

// ---- Encryption for the writer -------------------------------------------------------------

uint8_t* aesEncrypt(const uint8_t* key, int keyLength, const uint8_t* bytes, uint64_t* length) {
  // Returns a new block that the caller frees: a random 16-byte vector, then the padded data in
  // chained mode. *length goes from the plain to the encrypted size and is unchanged on failure.
  // 20 bytes pad to 32 and return 48; 16 bytes pad to 32 as well; 0 bytes return 32.
  if (!key || !length || (keyLength != 16 && keyLength != 24 && keyLength != 32) || (!bytes && *length)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "aesEncrypt");
    return nullptr;
  }
  uint64_t n = *length;
  uint64_t padded = (n / 16 + 1) * 16;  // a whole block of padding when n is a multiple of 16
  auto* plain = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(padded), "aesDecrypt"));
  auto* out = plain ? static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(padded + 16), "aesDecrypt")) : nullptr;
  if (!out) {
    free(plain);
    return nullptr;
  }
  if (dvkRandomBytes(out, 16) != 0) {
    free(plain);
    free(out);
    return nullptr;
  }
  if (n) memcpy(plain, bytes, static_cast<size_t>(n));
  // Each padding byte holds the padding length: 20 bytes are followed by 12 bytes of value 12. The
  // length is 1 to 16, never 0, so a reader can tell from the last byte what to remove.
  memset(plain + n, static_cast<int>(padded - n), static_cast<size_t>(padded - n));
  CRijndael cipher;
  cipher.setKey(key, out, keyLength);
  cipher.encrypt(plain, out + 16, static_cast<size_t>(padded), ZPAES_MODE_CBC);
  zpSecWipe(plain, static_cast<size_t>(padded));
  free(plain);
  *length = padded + 16;
  return out;
}

// Encrypts one string with the method of the string slot and returns memory the caller frees, or
// null on failure. The object number and generation go into the key for RC4 and AES-128; AES-256
// uses the file key directly.
uint8_t* encryptString(ZPDoc* doc, const uint8_t* bytes, uint32_t objectNumber, uint32_t generation, uint64_t* length) {
  ZPSecurity* s = saveSide(doc);
  if (!s || !length || (!bytes && *length)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "encryptString");
    return nullptr;
  }
  int method = s->cryptFilters[ZPCRYPT_SLOT_STRING].method;
  // Crypt filters start at revision 4, so an AES-128 setting left in the slot is ignored below it.
  if (s->revision < 4 && method != ZPCRYPT_AES256) method = ZPCRYPT_RC4;
  if (method == ZPCRYPT_AES256) return aesEncrypt(s->fileKey, 32, bytes, length);
  if (method == ZPCRYPT_AES128) {
    uint8_t key[16];
    int n = zpObjectKeyAES(key, s, s->keyLength, objectNumber, generation);
    uint8_t* out = n == 16 ? aesEncrypt(key, 16, bytes, length) : nullptr;
    if (n != 16) DVKERR(DVK_ERR_INTERNAL, "%s", "encryptString: object key");
    zpSecWipe(key, sizeof key);
    return out;
  }
  // One byte more, so that an empty string also gets a real block: null means failure here.
  auto* out = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(*length) + 1, "encryptString"));
  if (!out) return nullptr;
  if (*length) memcpy(out, bytes, static_cast<size_t>(*length));
  ZPRC4State state;
  if (zpObjectKeyRC4(&state, s, s->keyLength, objectNumber, generation) != 0) {
    free(out);
    return nullptr;
  }
  zpRC4Crypt(&state, out, static_cast<size_t>(*length));
  zpRC4Clear(&state);
  return out;
}

// ---- Revision 6 entries --------------------------------------------------------------------

// The 48-byte U or O value of a password (hash, validation salt, key salt; userKey for O) and the
// intermediate key that encrypts the file key into UE or OE, both with fresh salts.
static int saltedKeyR6(const uint8_t* password, size_t length, const uint8_t* userKey, uint8_t* value48,
                uint8_t* intermediate32) {
  // Bytes 0 to 7 are the validation salt, 8 to 15 the key salt. They land at offsets 32 and 40 of
  // the value, where the revision 6 checks look for them.
  uint8_t salts[16];
  int rc = dvkRandomBytes(salts, sizeof salts);
  if (!rc) rc = zpHashPassword6(password, length, salts, userKey, value48, 6);
  if (!rc) {
    memcpy(value48 + 32, salts, 16);
    rc = zpHashPassword6(password, length, salts + 8, userKey, intermediate32, 6);
  }
  return rc;
}

// Writes U, UE and Perms. It has to run before zpSecurityWriteOwnerR6, which hashes the new U from
// the dictionary and encrypts the file key that may be made here.
int zpSecurityWriteUserR6(ZPDoc* doc, ZPSecurity* s, ZPDict* encrypt) {
  if (!doc || !s || !encrypt) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityWriteUserR6");
    return DVK_ERR_INVALID_ARG;
  }
  uint8_t password[128];
  size_t passwordLength = 0;
  int rc = prepare(s->userPassword, s->userPasswordLength, password, &passwordLength);
  uint8_t u[48];
  uint8_t intermediate[32];
  if (!rc) rc = saltedKeyR6(password, passwordLength, nullptr, u, intermediate);
  // A new key is drawn only when the passwords changed, and before UE and Perms are made from it;
  // otherwise the key already in the record stays.
  if (!rc && s->passwordsChanged) rc = dvkRandomBytes(s->fileKey, 32);
  uint8_t ue[32];
  uint8_t perms[16];
  if (!rc) {
    aes256(intermediate, true, s->fileKey, ue, 32);
    uint8_t block[16];
    // Perms in clear: the permissions with the lowest byte first, four bytes 0xFF, T or F for the
    // metadata, the letters adb, and four random bytes. Permissions of -4 start with FC FF FF FF.
    // zpSecurityCheckPermsValues relies on the same positions.
    uint32_t p = static_cast<uint32_t>(s->permissions);
    for (int i = 0; i < 4; i++) block[i] = static_cast<uint8_t>(p >> (8 * i));
    memset(block + 4, 0xFF, 4);
    block[8] = s->encryptMetadata ? 'T' : 'F';
    block[9] = 'a';
    block[10] = 'd';
    block[11] = 'b';
    rc = dvkRandomBytes(block + 12, 4);
    if (!rc) aes256(s->fileKey, false, block, perms, 16);
    zpSecWipe(block, sizeof block);
  }
  if (!rc) rc = putBytes(encrypt, "U", u, 48);
  if (!rc) rc = putBytes(encrypt, "UE", ue, 32);
  if (!rc) rc = putBytes(encrypt, "Perms", perms, 16);
  zpSecWipe(password, sizeof password);
  zpSecWipe(intermediate, sizeof intermediate);
  return rc;
}

int zpSecurityWriteOwnerR6(ZPDoc* doc, ZPSecurity* s, ZPDict* encrypt) {
  if (!doc || !s || !encrypt) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityWriteOwnerR6");
    return DVK_ERR_INVALID_ARG;
  }
  size_t uLength = 0;
  const uint8_t* u = stringBytes(doc, encrypt, "U", &uLength);
  if (!u || uLength < 48) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "No user key in encrypt dict");
    return DVK_ERR_MISSING_KEY;
  }
  uint8_t userKey[48];
  memcpy(userKey, u, 48);
  uint8_t password[128];
  size_t passwordLength = 0;
  // With no owner password the user password takes its place, which matches the fallback in
  // checkOwnerR6.
  int rc = s->ownerPasswordLength > 0 ? prepare(s->ownerPassword, s->ownerPasswordLength, password, &passwordLength)
                                      : prepare(s->userPassword, s->userPasswordLength, password, &passwordLength);
  uint8_t o[48];
  uint8_t intermediate[32];
  if (!rc) rc = saltedKeyR6(password, passwordLength, userKey, o, intermediate);
  uint8_t oe[32];
  if (!rc) aes256(intermediate, true, s->fileKey, oe, 32);
  if (!rc) rc = putBytes(encrypt, "O", o, 48);
  if (!rc) rc = putBytes(encrypt, "OE", oe, 32);
  zpSecWipe(password, sizeof password);
  zpSecWipe(intermediate, sizeof intermediate);
  return rc;
}

// ---- Save set-up ---------------------------------------------------------------------------

int zpCryptFilterWrite(ZPDict* cf, ZPCryptFilter* filter) {
  // Adds the filter to cf under its own name. The length corrections below are made in the
  // caller's record, not just in the output.
  if (!cf || !filter || !filter->name) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpCryptFilterWrite");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDict* dict = zpDictCreate(cf->doc);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Readers take Length in bytes: AES-256 needs 32 of them (16 would ask for a 128-bit key).
  if (filter->method == ZPCRYPT_AES256 && filter->length != 32 && filter->length != 256) filter->length = 32;
  if (filter->length == 0 && filter->method != ZPCRYPT_NONE) filter->length = 16;
  // Indexed by the method value, so the order has to follow the ZPCRYPT_ constants.
  static const char* const kMethods[] = {"None", "V2", "AESV2", "AESV3"};
  int method = filter->method >= 0 && filter->method <= 3 ? filter->method : 0;
  int rc = zpDictPutInt(dict, "Length", filter->length);
  if (!rc) rc = zpDictPutName(dict, "CFM", kMethods[method]);
  if (!rc) rc = zpDictPutName(dict, "AuthEvent", filter->authEvent == ZPCRYPT_AUTH_EFOPEN ? "EFOpen" : "DocOpen");
  ZPObj value;
  if (!rc) rc = zpDictPut(cf, filter->name, zpObjSetDict(dict, &value));
  return rc;
}

// Brings the Encrypt dictionary in line with the save-side record before writing. The order
// counts: trailer ID, then P, R and V, then the password entries, because the later values are
// computed from earlier ones.
int zpEncryptSetup(ZPDoc* doc, ZPSecurity* s) {
  if (!doc || !s || s->version == 0 || !s->encrypted) return 0;
  ZPDict* trailer = zpSerialiseEnsureTrailerID(doc);
  if (!trailer) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPDict* encrypt = zpDocGetEncryptDict(doc);
  dvkErrorClear();
  int previousRevision = 0;
  if (!encrypt) {
    // An indirect object, so that the trailer can refer to it by number. Its password entries all
    // have to be made, hence passwordsChanged below.
    encrypt = zpDictCreateIndirect(doc);
    if (!encrypt) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpXRefSetEncryptRef(zpDocFile(doc)->xref, encrypt->id);
    int rc = zpDictPutName(encrypt, "Filter", "Standard");
    if (rc) return rc;
    s->encrypted = 1;
    s->passwordsChanged = 1;
  } else {
    ZPObj* r = entry(encrypt, "R");
    ZPObj* v = entry(encrypt, "V");
    // Revision 0 stands for a new dictionary or an R that is not a direct integer, and so counts
    // as a change of revision later on.
    previousRevision = r && r->kind == ZPOBJ_INT ? r->payload.i : 0;
    // An AES-256 dictionary whose passwords are unchanged is kept exactly.
    if (s->version >= 5 && !s->passwordsChanged && previousRevision >= 5 && v && v->kind == ZPOBJ_INT && v->payload.i >= 5)
      return 0;
  }

  // Permissions and key length. Bits 13 to 32 are reserved and must be set for revision 3 and up.
  if (s->revision >= 3) {
    // Permissions of 4 become 0xFFFFF0C4: bits 7, 8 and 13 to 32 are forced, the others keep their
    // values.
    s->permissions |= static_cast<int32_t>(0xFFFFF0C0u);
    if (s->revision >= 5) {
      s->keyLength = 32;
      s->revision = 6;
      // A key that was not made for AES-256 is never stretched into one.
      if (previousRevision < 5) s->passwordsChanged = 1;
    } else {
      s->keyLength = 16;
    }
  } else {
    s->permissions |= 0xC0;
    s->keyLength = s->revision == 2 ? 5 : 16;
  }
  // zpSecurityComputeU reads P and O back from the dictionary, so the new values must be there
  // first.
  int rc = zpDictPutInt(encrypt, "P", s->permissions);
  if (!rc) rc = zpDictPutInt(encrypt, "R", s->revision);
  if (!rc) rc = zpDictPutInt(encrypt, "V", s->version);
  if (!rc) rc = zpDictPutInt(encrypt, "Length", s->keyLength * 8);
  if (rc) return rc;

  if (s->revision < 5) {
    for (const char* key : {"UE", "OE", "Perms"}) zpDictRemove(encrypt, name(key));
    size_t oLength = 0;
    const uint8_t* present = stringBytes(doc, encrypt, "O", &oLength);
    // O is kept when neither the passwords nor the revision changed, so a file opened with just
    // the user password can be saved without knowing the owner's.
    if (s->passwordsChanged || !present || oLength < 32 || previousRevision != s->revision) {
      uint8_t o[32];
      rc = zpSecurityComputeO(s, o);
      if (!rc) rc = putBytes(encrypt, "O", o, 32);
      if (rc) return rc;
    }
    uint8_t u[32];
    rc = zpSecurityComputeU(s, u, trailer, encrypt, s->userPassword, s->userPasswordLength);
    // The key derivation records a missing ID without failing; the trailer has one by now.
    if (!rc) dvkErrorClear();
    if (!rc) rc = putBytes(encrypt, "U", u, 32);
  } else {
    rc = zpSecurityWriteUserR6(doc, s, encrypt);
    if (!rc) rc = zpSecurityWriteOwnerR6(doc, s, encrypt);
  }
  if (rc) return rc;

  if (s->version >= 4) {
    ZPDict* cf = zpDictCreate(doc);
    if (!cf) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPCryptFilter& stream = s->cryptFilters[ZPCRYPT_SLOT_STREAM];
    ZPCryptFilter& string = s->cryptFilters[ZPCRYPT_SLOT_STRING];
    ZPCryptFilter& embedded = s->cryptFilters[ZPCRYPT_SLOT_EMBEDDED];
    if (!stream.name) stream.name = name("StdCF");
    if (!string.name) string.name = name("StdCF");
    // Identity is predefined and gets no entry in CF.
    if (!isNamed(stream, "Identity")) rc = zpCryptFilterWrite(cf, &stream);
    // A filter shared by strings and streams, such as StdCF, is written once; names compare by
    // pointer.
    if (!rc && !isNamed(string, "Identity") && string.name != stream.name) rc = zpCryptFilterWrite(cf, &string);
    // Removed first and put back only for a real embedded-file filter, so that a stale EFF cannot
    // name a filter absent from the new CF.
    zpDictRemove(encrypt, name("EFF"));
    if (!rc && embedded.name && !isNamed(embedded, "Identity")) {
      rc = zpCryptFilterWrite(cf, &embedded);
      if (!rc) rc = zpDictPutName(encrypt, "EFF", zpNameGetStr(embedded.name));
    }
    // CF is built from nothing, so further filters read from the file have to be carried over, or
    // streams that name them would lose their definition.
    for (int32_t i = ZPCRYPT_SLOT_FURTHER; !rc && i < s->cryptFilterCount && i < ZPSEC_FILTER_MAX; i++)
      if (s->cryptFilters[i].name && !isNamed(s->cryptFilters[i], "Identity")) rc = zpCryptFilterWrite(cf, &s->cryptFilters[i]);
    if (!rc) rc = zpDictPutDict(encrypt, "CF", cf);
    if (!rc) rc = zpDictPutName(encrypt, "StrF", zpNameGetStr(string.name));
    if (!rc) rc = zpDictPutName(encrypt, "StmF", zpNameGetStr(stream.name));
    if (!rc) rc = zpDictPutBool(encrypt, "EncryptMetadata", s->encryptMetadata);
    // The metadata stream has to agree with EncryptMetadata: left readable it needs the identity
    // Crypt filter, encrypted it must not have one.
    if (!rc) rc = setMetadataCrypt(doc, s->encryptMetadata != 0);
  } else {
    // Below version 4 there are no crypt filters; entries left from a higher version would
    // contradict V.
    for (const char* key : {"CF", "StmF", "StrF", "EFF", "EncryptMetadata"}) zpDictRemove(encrypt, name(key));
  }
  return rc;
}
