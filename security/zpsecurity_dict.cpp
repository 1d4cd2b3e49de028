// Standard security handler over the Encrypt dictionary and the trailer: reading the handler's
// entries and crypt filters, the set-up of the open-side record, and the checks by dictionary.
#include "security/zpsecurity.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// The value of an optional key: NULL without a report when the key is absent; a present value of
// another kind records the dictionary layer's error and gives NULL too.
ZPObj* probe(ZPDict* dict, const char* key, int kind) {
  // An absent key must not leave an error on record, so zpDictFind looks first and the reporting
  // getter runs only for a key that is there.
  if (!dict) return nullptr;
  ZPName* name = zpNameFind(key);
  if (!name || !zpDictFind(dict, name)) return nullptr;
  return zpDictGet(dict, key, kind);
}

// An integer (or a real, truncated) of an optional key.
bool probeInt(ZPDict* dict, const char* key, int32_t* out) {
  if (!dict) return false;
  ZPName* name = zpNameFind(key);
  if (!name || !zpDictFind(dict, name)) return false;
  ZPObj* value = zpDictGetNumber(dict, key);
  if (!value) return false;
  *out = zpObjGetInt(value);
  return true;
}

// P is a 32-bit field; writers differ on whether they print it signed (-4) or unsigned
// (4294967292), so only its low 32 bits count.
bool probePermissions(ZPDict* dict, int32_t* out) {
  if (!dict) return false;
  ZPName* name = zpNameFind("P");
  if (!name || !zpDictFind(dict, name)) return false;
  // Read as 64 bits first: 4294967292 does not fit a signed 32-bit integer, while its low half
  // 0xFFFFFFFC is -4, the same value as the signed spelling.
  ZPObj* value = zpDictGetNumber(dict, "P");
  if (!value) return false;
  *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(zpObjGetInt64(value))));
  return true;
}

// Hands out a string entry as pointer and count. A null *bytes means that the entry is absent or
// not a string, which lets the later checks tell a missing U or UE from one that is too short.
// Nothing here copies or frees the bytes.
void probeBytes(ZPDict* dict, const char* key, const uint8_t** bytes, size_t* length) {
  *bytes = nullptr;
  *length = 0;
  ZPObj* value = probe(dict, key, ZPOBJ_STRING);
  if (!value) return;
  size_t n = 0;
  char* data = zpObjGetString(value, &n);
  if (!data && n) return;
  // An empty string still counts as present.
  static const uint8_t kEmpty[1] = {0};
  *bytes = data ? reinterpret_cast<const uint8_t*>(data) : kEmpty;
  *length = data ? n : 0;
}

const char* nameText(const ZPName* name) { return name ? zpNameGetStr(name) : ""; }

bool isNamed(const ZPCryptFilter& filter, const char* text) {
  return filter.name && std::strcmp(zpNameGetStr(filter.name), text) == 0;
}

// The record keeps V and R in one byte each. Clamping instead of truncating keeps 260 from turning
// into 4: it becomes 255, and -1 becomes 0.
uint8_t toByte(int32_t value) { return static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255)); }

}  // namespace

// ---- Reading -----------------------------------------------------------------------------------

int zpSecurityReadValues(ZPDict* trailer, ZPDict* encryptDict, ZPEncryptValues* out) {
  if (!out) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityReadValues");
    return DVK_ERR_INVALID_ARG;
  }
  std::memset(out, 0, sizeof(*out));
  out->idState = ZPSEC_ID_MISSING;
  if (!encryptDict) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "Not a dict object");
    return DVK_ERR_TYPE_CHECK;
  }
  // Missing entries are not an error here: the pointer stays null and the check that needs the
  // entry reports it. Revisions up to 4 have no OE, UE or Perms, so their absence is normal.
  probeBytes(encryptDict, "O", &out->O, &out->OLength);
  probeBytes(encryptDict, "U", &out->U, &out->ULength);
  probeBytes(encryptDict, "OE", &out->OE, &out->OELength);
  probeBytes(encryptDict, "UE", &out->UE, &out->UELength);
  probeBytes(encryptDict, "Perms", &out->Perms, &out->PermsLength);
  out->hasP = probePermissions(encryptDict, &out->P) ? 1 : 0;

  // The first string of the trailer's ID (zpTrailerDigestID).
  ZPObj* id = probe(trailer, "ID", ZPOBJ_ARRAY);
  ZPArray* array = id ? zpObjGetArray(id) : nullptr;
  // Three outcomes are kept apart: no ID array leaves ZPSEC_ID_MISSING, an empty array or a first
  // element of another kind gives ZPSEC_ID_NOT_STRING, and a string gives ZPSEC_ID_PRESENT even
  // when it has no bytes.
  if (array) {
    ZPObj* first = zpArrayGetCount(array) > 0 ? zpArrayGet(array, 0) : nullptr;
    size_t n = 0;
    char* bytes = first && first->kind == ZPOBJ_STRING ? zpObjGetString(first, &n) : nullptr;
    if (first && first->kind == ZPOBJ_STRING) {
      out->idState = ZPSEC_ID_PRESENT;
      out->id = reinterpret_cast<const uint8_t*>(bytes);
      out->idLength = bytes ? n : 0;
    } else {
      out->idState = ZPSEC_ID_NOT_STRING;
    }
  }
  return 0;
}

// Fills entry from the filter dictionary that cf holds under name. Fields whose keys are absent or
// unknown keep the caller's values, so the slot must be initialised first. The name is set last
// and only if the filter dictionary exists, which tells zpDecryptReadCryptFilters whether a slot
// was filled.
void zpCryptFilterRead(ZPCryptFilter* entry, ZPDict* cf, ZPName* name) {
  if (!entry || !cf || !name) return;
  ZPObj* value = probe(cf, zpNameGetStr(name), ZPOBJ_DICT);
  ZPDict* filter = value ? zpObjGetDict(value) : nullptr;
  if (!filter) return;
  if (ZPObj* cfm = probe(filter, "CFM", ZPOBJ_NAME)) {
    const char* method = nameText(zpObjGetName(cfm));
    if (std::strcmp(method, "V2") == 0) {
      entry->method = ZPCRYPT_RC4;
    } else if (std::strcmp(method, "AESV2") == 0) {
      entry->method = ZPCRYPT_AES128;
    } else if (std::strcmp(method, "AESV3") == 0) {
      entry->method = ZPCRYPT_AES256;
    }
  }
  if (ZPObj* event = probe(filter, "AuthEvent", ZPOBJ_NAME)) {
    const char* text = nameText(zpObjGetName(event));
    if (std::strcmp(text, "DocOpen") == 0) {
      entry->authEvent = ZPCRYPT_AUTH_DOCOPEN;
    } else if (std::strcmp(text, "EFOpen") == 0) {
      entry->authEvent = ZPCRYPT_AUTH_EFOPEN;
    }
  }
  int32_t length = 0;
  if (probeInt(filter, "Length", &length)) entry->length = length;
  entry->name = name;
}

int zpDecryptReadCryptFilters(ZPSecurity* security, ZPDict* encryptDict) {
  if (!security) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDecryptReadCryptFilters");
    return DVK_ERR_INVALID_ARG;
  }
  ZPObj* cfValue = probe(encryptDict, "CF", ZPOBJ_DICT);
  ZPDict* cf = cfValue ? zpObjGetDict(cfValue) : nullptr;
  if (!cf) {
    // V4 and V5 both keep their crypt filters in /CF; the message names the version the file has.
    DVKERR(DVK_ERR_MISSING_KEY, zpGStrTr("/CF missing from Encrypt V%d dictionary"),
           static_cast<int>(security->version));
    return DVK_ERR_MISSING_KEY;
  }
  ZPCryptFilter identity = {ZPCRYPT_NONE, 0, ZPCRYPT_AUTH_DOCOPEN, zpNameIntern("Identity")};
  // The fixed slots start as Identity. With StmF or StrF absent, or naming a filter that CF does
  // not define (such as Identity itself), zpCryptFilterRead returns early and the slot stays
  // Identity with no method.
  for (int i = 0; i < ZPCRYPT_SLOT_FURTHER; ++i) security->cryptFilters[i] = identity;
  ZPName* streamName = nullptr;
  ZPName* stringName = nullptr;
  if (ZPObj* v = probe(encryptDict, "StmF", ZPOBJ_NAME)) streamName = zpObjGetName(v);
  if (ZPObj* v = probe(encryptDict, "StrF", ZPOBJ_NAME)) stringName = zpObjGetName(v);
  zpCryptFilterRead(&security->cryptFilters[ZPCRYPT_SLOT_STREAM], cf, streamName);
  zpCryptFilterRead(&security->cryptFilters[ZPCRYPT_SLOT_STRING], cf, stringName);
  if (ZPObj* v = probe(encryptDict, "EFF", ZPOBJ_NAME))
    zpCryptFilterRead(&security->cryptFilters[ZPCRYPT_SLOT_EMBEDDED], cf, zpObjGetName(v));
  // Strings and streams are decrypted when the document opens, whatever the filter says.
  security->cryptFilters[ZPCRYPT_SLOT_STREAM].authEvent = ZPCRYPT_AUTH_DOCOPEN;
  security->cryptFilters[ZPCRYPT_SLOT_STRING].authEvent = ZPCRYPT_AUTH_DOCOPEN;

  int32_t count = ZPCRYPT_SLOT_FURTHER;
  // The other filters of CF go behind the fixed slots until the table is full; what does not fit
  // is dropped without an error. A filter named by EFF is not skipped, so it appears in its own
  // slot and here.
  for (ZPDictEntry* entry = zpDictFirstEntry(cf); entry && count < ZPSEC_FILTER_MAX;
       entry = zpDictNextEntry(entry)) {
    ZPName* name = zpNameFind(entry->key);
    if (!name || name == streamName || name == stringName) continue;
    ZPCryptFilter* slot = &security->cryptFilters[count];
    *slot = ZPCryptFilter{ZPCRYPT_NONE, 0, ZPCRYPT_AUTH_DOCOPEN, nullptr};
    zpCryptFilterRead(slot, cf, name);
    if (slot->name) ++count;  // a name without a filter dictionary fills nothing
  }
  security->cryptFilterCount = count;
  return 0;
}

// Gives P with its reserved bits set: bits 7 and 8 at each revision, bits 13 to 16 at revisions 3
// and 4. P = 4 at revision 3 becomes 4 | 0xC0 | 0xF000 = 0xF0C4. The result is -1, all bits set,
// when P is missing or the trailer's Encrypt entry is not an indirect reference.
int32_t zpDocReadPermissions(ZPDict* trailer, ZPDict* encryptDict, int revision) {
  ZPName* encryptName = zpNameFind("Encrypt");
  ZPDictEntry* entry = trailer && encryptName ? zpDictFind(trailer, encryptName) : nullptr;
  int32_t p = 0;
  if (!entry || entry->value.kind != ZPOBJ_REF || !probePermissions(encryptDict, &p)) return -1;
  uint32_t bits = static_cast<uint32_t>(p) | 0xC0u;
  if (revision == 3 || revision == 4) bits |= 0xF000u;
  return static_cast<int32_t>(bits);
}

// ---- Set-up ------------------------------------------------------------------------------------

int zpDecryptSetupSecurity(ZPSecurity* security, ZPSecurity* saveSide, ZPDict* trailer,
                           ZPDict* encryptDict, ZPSecPasswords* passwords) {
  if (!security || !passwords) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDecryptSetup");
    return DVK_ERR_INVALID_ARG;
  }
  // The encrypted flag is the caller's and has to survive zpSecurityClear; the rest of the record
  // is rebuilt from the dictionary.
  uint8_t encrypted = security->encrypted;
  zpSecurityClear(security);
  security->encrypted = encrypted;
  if (!encryptDict) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "Not a dict object");
    return DVK_ERR_TYPE_CHECK;
  }

  if (ZPObj* filter = probe(encryptDict, "Filter", ZPOBJ_NAME)) {
    const char* text = nameText(zpObjGetName(filter));
    if (std::strcmp(text, "Standard") != 0) {
      DVKERR(DVK_ERR_INVALID_ARG, zpGStrTr("Encryption filter '%s' not supported"),
             text);
      return DVK_ERR_INVALID_ARG;
    }
  }

  int32_t version = 0;
  if (!probeInt(encryptDict, "V", &version)) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", zpGStrTr("/V (Version) missing from encryption"));
    return DVK_ERR_MISSING_KEY;
  }
  security->version = toByte(version);
  // V 4 and 5 describe their ciphers in CF. Other non-zero values have no crypt filters, so RC4 is
  // put into the stream and string slots and the cipher can be looked up there in the same way.
  if (version == 4 || version == 5) {
    int status = zpDecryptReadCryptFilters(security, encryptDict);
    if (status) return status;
  } else if (version != 0) {
    security->cryptFilters[ZPCRYPT_SLOT_IDENTITY].name = zpNameIntern("Identity");
    security->cryptFilters[ZPCRYPT_SLOT_STREAM].method = ZPCRYPT_RC4;
    security->cryptFilters[ZPCRYPT_SLOT_STRING].method = ZPCRYPT_RC4;
    security->cryptFilterCount = 3;
  }

  int32_t revision = 0;
  if (!probeInt(encryptDict, "R", &revision)) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", zpGStrTr("/R (Revision) missing from encryption"));
    return DVK_ERR_MISSING_KEY;
  }
  security->revision = toByte(revision);

  int32_t bits = 0;
  if (probeInt(encryptDict, "Length", &bits)) {
    // Length is in bits here, the key length in bytes: 128 gives 16, 40 gives 5, and values
    // outside 40 to 128 are drawn to the nearer end, so 256 gives 16. The AES-256 code works with
    // a fixed 32-byte file key instead.
    security->keyLength = bits < 40 ? 5 : bits > 128 ? 16 : static_cast<uint8_t>(bits / 8);
  } else {
    security->keyLength = revision == 2 ? 5 : 16;
  }

  security->encryptMetadata = 1;
  if (ZPObj* flag = probe(encryptDict, "EncryptMetadata", ZPOBJ_BOOL))
    security->encryptMetadata = zpObjGetBool(flag) ? 1 : 0;

  // For revisions 5 and 6 this is provisional: zpSecurityCheckPermsValues replaces it with P once
  // the Perms entry has confirmed it.
  security->permissions = zpDocReadPermissions(trailer, encryptDict, revision);

  ZPEncryptValues values;
  int status = zpSecurityReadValues(trailer, encryptDict, &values);
  if (status) return status;
  // With Identity for both strings and streams nothing in them is encrypted, and
  // zpSecurityTryPasswords is told so. The count test makes sure that the two slots were filled.
  int identityOnly = isNamed(security->cryptFilters[ZPCRYPT_SLOT_STREAM], "Identity") &&
                     isNamed(security->cryptFilters[ZPCRYPT_SLOT_STRING], "Identity") &&
                     security->cryptFilterCount > ZPCRYPT_SLOT_STRING;
  status = zpSecurityTryPasswords(security, &values, passwords, identityOnly);
  // Copied after the password attempt whatever its result, so the save side starts with the same
  // version and permissions as the open side. The earlier returns leave the save side as it was.
  if (saveSide && saveSide != security) *saveSide = *security;
  return status;
}

// ---- Checks by dictionary ----------------------------------------------------------------------

namespace {

// Common frame of the checks: it rejects a null record, gathers the dictionary values and hands
// them to check; a read error is returned without calling it. values lives on the stack, so check
// must not keep a pointer to it.
template <typename Check>
int withValues(ZPSecurity* security, ZPDict* trailer, ZPDict* encryptDict, Check check) {
  if (!security) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityCheck");
    return DVK_ERR_INVALID_ARG;
  }
  ZPEncryptValues values;
  int status = zpSecurityReadValues(trailer, encryptDict, &values);
  return status ? status : check(&values);
}

}  // namespace

// A check may overwrite the file key in security, which is why the password tests on an open
// document put the record back afterwards.
int zpSecurityCheckUser(ZPSecurity* security, ZPDict* trailer, ZPDict* encryptDict,
                        const ichar* password, int64_t length) {
  return withValues(security, trailer, encryptDict, [&](const ZPEncryptValues* values) {
    return zpSecurityCheckUserValues(security, values, password, length);
  });
}

int zpSecurityCheckOwner(ZPSecurity* security, ZPDict* trailer, ZPDict* encryptDict,
                         const ichar* password, int64_t length) {
  return withValues(security, trailer, encryptDict, [&](const ZPEncryptValues* values) {
    return zpSecurityCheckOwnerValues(security, values, password, length);
  });
}

// Works from the entries as they stand in encryptDict, so the writer has to put the new O and P
// there before the call.
int zpSecurityComputeU(ZPSecurity* security, uint8_t* outU, ZPDict* trailer, ZPDict* encryptDict,
                       const ichar* password, int64_t length) {
  return withValues(security, trailer, encryptDict, [&](const ZPEncryptValues* values) {
    return zpSecurityComputeUValues(security, outU, values, password, length);
  });
}

// Revisions 5 and 6 take no ID bytes: the trailer is not read.
int zpSecurityCheckUserR6(ZPSecurity* security, ZPDict* encryptDict, const ichar* password,
                          int64_t length) {
  return withValues(security, nullptr, encryptDict, [&](const ZPEncryptValues* values) {
    return zpSecurityCheckUserR6Values(security, values, password, length);
  });
}

// Without a trailer the ID simply reads as missing, with no error recorded.
int zpSecurityCheckOwnerR6(ZPSecurity* security, ZPDict* encryptDict, const ichar* password,
                           int64_t length) {
  return withValues(security, nullptr, encryptDict, [&](const ZPEncryptValues* values) {
    return zpSecurityCheckOwnerR6Values(security, values, password, length);
  });
}
