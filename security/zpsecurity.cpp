// Standard security handler, revisions 2 to 4 and what all revisions share: password bytes, file and
// object keys, the password step of the set-up, crypt filter look-up, string and stream decryption.
// Everything here works on byte values already taken out of the Encrypt dictionary.
#include "content/zpdocencoding.h"
#include "security/zpsecurity.h"


#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

// Algorithm 2, step a.
constexpr uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                  0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                  0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// Hashed last into an AES object key and left out of the RC4 one, so the same file key and object
// give different keys for the two ciphers.
constexpr uint8_t kAESSalt[4] = {0x73, 0x41, 0x6C, 0x54};
// Completes a revision 3 or 4 U; readers compare only its first 16 bytes.
constexpr uint8_t kUFiller[16] = {0x54, 0x61, 0x76, 0x65, 0x6C, 0x6F, 0x50, 0x44,
                                  0x46, 0x20, 0x55, 0x20, 0x66, 0x69, 0x6C, 0x6C};

// A PDF text string (UTF-16BE with its mark, else PDFDocEncoding) into at most 127 units.
int64_t pdfTextToPassword(const uint8_t* bytes, size_t n, ichar* out) {
  int64_t count = 0;
  if (!bytes) {
    out[0] = 0;
    return 0;
  }
  if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    // Two bytes make one unit, the high byte first: FE FF 00 41 gives the single unit 0x41. An odd
    // last byte is dropped, and the limit keeps room for the closing zero.
    for (size_t i = 2; i + 1 < n && count < ZPSEC_PASSWORD_UNITS - 1; i += 2)
      out[count++] = static_cast<ichar>((bytes[i] << 8) | bytes[i + 1]);
  } else {
    for (size_t i = 0; i < n && count < ZPSEC_PASSWORD_UNITS - 1; ++i)
      out[count++] = zpPDFDocByteToUnicode(bytes[i]);
  }
  out[count] = 0;
  return count;
}

// One MD5 over a list of byte runs; false when the library fails.
struct Run {
  // May be null when n is 0: optional parts of a hash are passed as empty runs.
  const uint8_t* bytes;
  size_t n;
};
// The digest is written after all runs have been read, so out16 may also be an input. The loops
// that hash a digest again rely on this.
bool md5Of(std::initializer_list<Run> runs, uint8_t* out16) {
  MD5 md5;
  for (const Run& run : runs) md5.update(run.bytes, run.n);
  md5.finalize();
  return md5.getDigest(out16);
}

// Records the failure and returns its code, so that callers can return the call itself.
int md5Failed() {
  DVKERR(DVK_ERR_INTERNAL, "%s", "MD5");
  return DVK_ERR_INTERNAL;
}

// The file key length of revisions 2 to 4, kept within what an MD5 digest holds.
int r4KeyLength(const ZPSecurity* security) {
  // The length is in bytes: 0 is raised to 5 (40 bits) and 32 is lowered to 16, so copies out of a
  // 16-byte digest stay inside it.
  return std::clamp<int>(security->keyLength, 5, 16);
}

// Replaces text and length together. The field is wiped first, so nothing of a longer earlier
// password stays behind the new one; for the same reason text must not point into field. Null text
// or a length of 0 or less leaves an empty password, and a text that is too long is cut to keep
// room for the closing zero.
void setPassword(ichar* field, int64_t* fieldLength, const ichar* text, int64_t length) {
  dvkWipe(field, ZPSEC_PASSWORD_UNITS * sizeof(ichar));
  if (!text || length <= 0) {
    *fieldLength = 0;
    return;
  }
  int64_t n = std::min<int64_t>(length, ZPSEC_PASSWORD_UNITS - 1);
  std::memcpy(field, text, static_cast<size_t>(n) * sizeof(ichar));
  field[n] = 0;
  *fieldLength = n;
}

// RC4 with a key whose every byte is XOR-ed with i (the 19 or 20 passes of Algorithms 3, 5 and 7).
void rc4Pass(const uint8_t* key, int keyLength, uint8_t xorWith, uint8_t* data, size_t n) {
  // keyLength must not exceed the 16 bytes of passKey. Each pass starts a fresh cipher whose
  // keystream depends on the key alone, so applying the same pass a second time undoes it. With
  // xorWith 0 the key is used as it is.
  uint8_t passKey[16];
  for (int k = 0; k < keyLength; ++k) passKey[k] = key[k] ^ xorWith;
  ZPRC4State rc4;
  zpRC4Init(&rc4, passKey, static_cast<size_t>(keyLength));
  zpRC4Crypt(&rc4, data, n);
  zpRC4Clear(&rc4);
  dvkWipe(passKey, sizeof(passKey));
}

// Length of a padded password without its padding: the shortest n whose tail is the start of the
// padding string (32 when there is none).
size_t recoveredPasswordLength(const uint8_t* padded) {
  // "abc" followed by 29 padding bytes gives 3, and the bare padding gives 0. A full 32-byte
  // password that happens to end in 0x28, the first padding byte, gives 31; that is harmless,
  // because padding it again restores the same 32 bytes.
  for (size_t n = 0; n < 32; ++n)
    if (std::memcmp(padded + n, kPadding, 32 - n) == 0) return n;
  return 32;
}

// What the look-up gives without a record; per thread and reset at each use, since callers get it
// writable.
thread_local ZPCryptFilter t_identityFilter;
// One counter per thread, raised once by each file key or owner key derivation here, however many
// MD5 rounds it takes.
thread_local uint64_t t_derivations = 0;

// The O entry of revisions 2 to 4: present and at least 32 bytes. 0 or the recorded error.
int checkOwnerKey(const ZPEncryptValues* values) {
  if (!values->O) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", zpGStrTr("No owner key in encrypt dict"));
    return DVK_ERR_MISSING_KEY;
  }
  // A longer entry is accepted; the code for these revisions reads its first 32 bytes only.
  if (values->OLength < 32) {
    DVKERR(DVK_ERR_SYNTAX, "%s", "Owner key not correct length");
    return DVK_ERR_SYNTAX;
  }
  return 0;
}

}  // namespace

uint64_t zpSecurityDerivationCount() { return t_derivations; }
void zpSecurityCountDerivation() { ++t_derivations; }

// ---- Record ------------------------------------------------------------------------------------

void zpSecurityClear(ZPSecurity* security) {
  if (security) dvkWipe(security, sizeof(*security));
}

void zpSecuritySetUserPassword(ZPSecurity* security, const ichar* text, int64_t length) {
  if (security)
    setPassword(security->userPassword, &security->userPasswordLength, text, length);
}

void zpSecuritySetOwnerPassword(ZPSecurity* security, const ichar* text, int64_t length) {
  if (security)
    setPassword(security->ownerPassword, &security->ownerPasswordLength, text, length);
}

// ---- Password bytes ----------------------------------------------------------------------------

size_t convertiPassword2PDFDocEnc(const ichar* password, int64_t length, uint8_t* out32) {
  // Gives the number of bytes written, at most 32, and leaves the rest of out32 untouched. Callers
  // therefore pass the count on to zpPadPassword before they hash anything.
  if (!password || length <= 0 || !out32) return 0;
  size_t n = static_cast<size_t>(std::min<int64_t>(length, 32));
  for (size_t i = 0; i < n; ++i) out32[i] = zpPDFDocByteFromUnicode(password[i]);
  return n;
}

// Always fills 32 bytes: 3 password bytes are followed by the first 29 padding bytes, an empty
// password becomes the whole padding string, and 32 or more bytes leave no room for padding. Null
// bytes count as an empty password.
void zpPadPassword(const uint8_t* bytes, size_t n, uint8_t* out32) {
  if (!out32) return;
  if (!bytes) n = 0;
  if (n > 32) n = 32;
  if (n) std::memcpy(out32, bytes, n);
  std::memcpy(out32 + n, kPadding, 32 - n);
}

// ---- Keys of revisions 2 to 4 ------------------------------------------------------------------

int zpSecurityFileKey(ZPSecurity* security, const ZPEncryptValues* values, const uint8_t* padded,
                      uint8_t* key) {
  // Hashes the padded password, O, P, the ID and, when the metadata is left unencrypted, four more
  // bytes. The order is part of the result: changing it gives a different key and makes existing
  // documents unreadable. key gets the full 16-byte digest, and only on success; the caller cuts
  // it to the key length.
  if (!security || !values || !padded || !key) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityFileKey");
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = checkOwnerKey(values)) return rc;
  zpSecurityCountDerivation();
  if (!values->hasP) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", zpGStrTr("No permissions key in encrypt dict"));
    return DVK_ERR_MISSING_KEY;
  }
  // P is hashed as four bytes, the lowest first, whatever the byte order of the machine: -4 is
  // 0xFFFFFFFC and gives FC FF FF FF.
  uint32_t p = static_cast<uint32_t>(values->P);
  const uint8_t pBytes[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                             static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24)};
  const uint8_t* id = nullptr;
  // Stays 0 in the states without an ID string; the derivation then goes on with an empty run in
  // the place of the ID.
  size_t idLength = 0;
  if (values->idState == ZPSEC_ID_PRESENT) {
    id = values->id;
    idLength = values->id ? values->idLength : 0;
  } else if (values->idState == ZPSEC_ID_MISSING) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", zpGStrTr("/ID missing from trailer. Cannot decrypt"));
  } else {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Expected string for ID[1]"));
  }
  static const uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  bool noMetadata = (security->version == 3 || security->version == 4) && !security->encryptMetadata;
  uint8_t digest[16];
  if (!md5Of({{padded, 32}, {values->O, 32}, {pBytes, 4}, {id, idLength},
              {kNoMetadata, noMetadata ? 4u : 0u}},
             digest))
    return md5Failed();
  if (security->revision == 3 || security->revision == 4) {
    // Each of the 50 rounds hashes only the first n bytes of the digest before it. With a 5-byte
    // key, bytes 5 to 15 take no part in the next round. zpSecurityOwnerKey differs here and
    // hashes all 16.
    size_t n = static_cast<size_t>(r4KeyLength(security));
    for (int i = 0; i < 50; ++i)
      if (!md5Of({{digest, n}}, digest)) {
        dvkWipe(digest, sizeof(digest));
        return md5Failed();
      }
  }
  std::memcpy(key, digest, 16);
  dvkWipe(digest, sizeof(digest));
  return 0;
}

// Computes the U entry for a password and, on the way, stores the file key in the record. That
// happens before anyone has compared U, so fileKey can be relied on only after a check has
// returned 0; after a mismatch it holds the key of the wrong password. outU must have room for 32
// bytes.
int zpSecurityComputeUValues(ZPSecurity* security, uint8_t* outU, const ZPEncryptValues* values,
                             const ichar* password, int64_t length) {
  if (!security || !outU || !values) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityComputeU");
    return DVK_ERR_INVALID_ARG;
  }
  uint8_t bytes[32], padded[32], key[16];
  size_t n = convertiPassword2PDFDocEnc(password, length, bytes);
  zpPadPassword(bytes, n, padded);
  dvkWipe(bytes, sizeof(bytes));
  int status = zpSecurityFileKey(security, values, padded, key);
  dvkWipe(padded, sizeof(padded));
  if (status) {
    dvkWipe(key, sizeof(key));
    return status;
  }
  int keyLength = r4KeyLength(security);
  // Wiped in full first, so that no bytes of a longer earlier key remain behind a shorter one.
  dvkWipe(security->fileKey, sizeof(security->fileKey));
  std::memcpy(security->fileKey, key, static_cast<size_t>(keyLength));

  if (security->revision == 3 || security->revision == 4) {
    // The key derivation above lets this state pass, but U of these revisions hashes the ID once
    // more, so it ends here. A missing ID is hashed as an empty run instead.
    if (values->idState == ZPSEC_ID_NOT_STRING) {
      dvkWipe(key, sizeof(key));
      DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Expected string for ID[1]"));
      return DVK_ERR_TYPE_CHECK;
    }
    uint8_t hash[16];
    size_t idLength = values->idState == ZPSEC_ID_PRESENT && values->id ? values->idLength : 0;
    if (!md5Of({{kPadding, 32}, {values->id, idLength}}, hash)) {
      dvkWipe(key, sizeof(key));
      return md5Failed();
    }
    // Pass 0 uses the key unchanged, passes 1 to 19 the key XOR-ed with their number.
    for (int i = 0; i < 20; ++i) rc4Pass(key, keyLength, static_cast<uint8_t>(i), hash, 16);
    std::memcpy(outU, hash, 16);
    std::memcpy(outU + 16, kUFiller, 16);
  } else {
    // Here U is the padding string itself, encrypted with the first five key bytes. All 32 bytes
    // depend on the key, so the check compares all of them.
    std::memcpy(outU, kPadding, 32);
    ZPRC4State rc4;
    zpRC4Init(&rc4, key, 5);
    zpRC4Crypt(&rc4, outU, 32);
    zpRC4Clear(&rc4);
  }
  dvkWipe(key, sizeof(key));
  return 0;
}

int zpSecurityCheckUserR4(ZPSecurity* security, const ZPEncryptValues* values,
                          const ichar* password, int64_t length) {
  if (!security || !values) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityCheckUserR4");
    return DVK_ERR_INVALID_ARG;
  }
  // Chosen before the length test, so a U of only 16 bytes is still accepted for revisions 3 and
  // 4, while the others need all 32.
  size_t compared = (security->revision == 3 || security->revision == 4) ? 16 : 32;
  if (!values->U) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "No user key in encrypt dict");
    return DVK_ERR_MISSING_KEY;
  }
  if (values->ULength < compared) {
    DVKERR(DVK_ERR_SYNTAX, "%s", "User key not correct length");
    return DVK_ERR_SYNTAX;
  }
  uint8_t u[32];
  int status = zpSecurityComputeUValues(security, u, values, password, length);
  if (status) return status;
  bool equal = zpSecEqual(u, values->U, compared);
  dvkWipe(u, sizeof(u));
  if (!equal) {
    DVKERR(DVK_ERR_MISMATCH, "%s", zpGStrTr("Invalid user password"));
    return DVK_ERR_MISMATCH;
  }
  return 0;
}

// Derives the key that encrypts the O entry from the password alone: neither the ID nor P takes
// part. An empty password is replaced by the user password of the record, so an O made without an
// owner password depends on the user password. key gets the full 16-byte digest, which the callers
// cut with r4KeyLength.
int zpSecurityOwnerKey(ZPSecurity* security, const ichar* password, int64_t length, uint8_t* key) {
  if (!security || !key) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityOwnerKey");
    return DVK_ERR_INVALID_ARG;
  }
  if (!password || length <= 0) {
    password = security->userPassword;
    length = security->userPasswordLength;
  }
  zpSecurityCountDerivation();
  uint8_t bytes[32], padded[32], digest[16];
  size_t n = convertiPassword2PDFDocEnc(password, length, bytes);
  zpPadPassword(bytes, n, padded);
  dvkWipe(bytes, sizeof(bytes));
  bool ok = md5Of({{padded, 32}}, digest);
  dvkWipe(padded, sizeof(padded));
  // All 16 bytes are hashed again in each round, whatever the key length is. Using the shorter
  // length of the file key loop would give another key and no longer match existing O entries.
  if (ok && (security->revision == 3 || security->revision == 4))
    for (int i = 0; i < 50 && ok; ++i) ok = md5Of({{digest, 16}}, digest);
  if (!ok) {
    dvkWipe(digest, sizeof(digest));
    return md5Failed();
  }
  std::memcpy(key, digest, 16);
  dvkWipe(digest, sizeof(digest));
  return 0;
}

// No stored value exists to compare an owner password with directly. The password is used to
// decrypt O, which gives back the padded user password, and that is then checked against U. A
// wrong owner password yields meaningless bytes and so ends as a mismatch in the user check.
// Success also leaves the file key in the record, as the user check does.
int zpSecurityCheckOwnerR4(ZPSecurity* security, const ZPEncryptValues* values,
                           const ichar* password, int64_t length) {
  if (!security || !values) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityCheckOwnerR4");
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = checkOwnerKey(values)) return rc;
  // At most 32 characters take part (the conversion cuts the rest).
  uint8_t key[16];
  int status = zpSecurityOwnerKey(security, password, std::min<int64_t>(length, 32), key);
  if (status) return status;
  int keyLength = r4KeyLength(security);
  uint8_t user[32];
  std::memcpy(user, values->O, 32);
  // Undoes zpSecurityComputeO: a single pass for revision 2, otherwise the 20 passes from 19 back
  // to 0.
  if (security->revision == 2) {
    rc4Pass(key, keyLength, 0, user, 32);
  } else {
    for (int i = 19; i >= 0; --i) rc4Pass(key, keyLength, static_cast<uint8_t>(i), user, 32);
  }
  dvkWipe(key, sizeof(key));
  // One unit for each decrypted byte. The length 32 is passed explicitly, because the padding
  // contains a zero byte that would end the text early; at full length no further padding is
  // added.
  ichar userText[33];
  for (int i = 0; i < 32; ++i) userText[i] = user[i];
  userText[32] = 0;
  status = zpSecurityCheckUserR4(security, values, userText, 32);
  // A user password already in the record is kept; the recovered one only fills an empty place.
  if (status == 0 && security->userPasswordLength == 0) {
    // Kept as the text the user typed: without its padding (whose zero byte would end the text
    // wherever it is passed on) and decoded from PDFDocEncoding. Both pad back to the same bytes.
    size_t n = recoveredPasswordLength(user);
    for (size_t i = 0; i < n; ++i) userText[i] = zpPDFDocByteToUnicode(user[i]);
    userText[n] = 0;
    zpSecuritySetUserPassword(security, userText, static_cast<int64_t>(n));
  }
  dvkWipe(user, sizeof(user));
  dvkWipe(userText, sizeof(userText));
  return status;
}

// Encrypts the padded user password with the owner key, the reverse of zpSecurityCheckOwnerR4.
// Both passwords must be in the record already. The file key hashes O, so this has to run before U
// is computed, and a changed O makes the earlier U and file key invalid.
int zpSecurityComputeO(ZPSecurity* security, uint8_t* outO) {
  if (!security || !outO) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityComputeO");
    return DVK_ERR_INVALID_ARG;
  }
  uint8_t key[16];
  int status = zpSecurityOwnerKey(security, security->ownerPassword,
                                  std::min<int64_t>(security->ownerPasswordLength, 32), key);
  if (status) return status;
  uint8_t bytes[32];
  size_t n = convertiPassword2PDFDocEnc(security->userPassword, security->userPasswordLength, bytes);
  // Padded straight into outO, which the passes below then encrypt in place.
  zpPadPassword(bytes, n, outO);
  dvkWipe(bytes, sizeof(bytes));
  int keyLength = r4KeyLength(security);
  rc4Pass(key, keyLength, 0, outO, 32);
  if (security->revision >= 3)
    for (int i = 1; i <= 19; ++i) rc4Pass(key, keyLength, static_cast<uint8_t>(i), outO, 32);
  dvkWipe(key, sizeof(key));
  return 0;
}

// ---- Checks by version -------------------------------------------------------------------------

int zpSecurityCheckUserValues(ZPSecurity* security, const ZPEncryptValues* values,
                              const ichar* password, int64_t length) {
  // Versions above 4 have their own check. A null record goes on to the revision 2 to 4 check,
  // which records the invalid argument.
  if (security && security->version > 4)
    return zpSecurityCheckUserR6Values(security, values, password, length);
  return zpSecurityCheckUserR4(security, values, password, length);
}

int zpSecurityCheckOwnerValues(ZPSecurity* security, const ZPEncryptValues* values,
                               const ichar* password, int64_t length) {
  if (security && security->version > 4)
    return zpSecurityCheckOwnerR6Values(security, values, password, length);
  return zpSecurityCheckOwnerR4(security, values, password, length);
}

// Tries the typed user password as user password, then the same text as owner password, then the
// typed owner password. A match is stored in the record. When the user text turns out to be the
// owner password, the caller's texts are rewritten too, and ownerChanged and userChanged say
// which. If nothing matches, the result is the status of the last owner check.
int zpSecurityTryPasswords(ZPSecurity* security, const ZPEncryptValues* values,
                           ZPSecPasswords* passwords, int identityOnly) {
  if (!security || !values || !passwords) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityTryPasswords");
    return DVK_ERR_INVALID_ARG;
  }
  if (identityOnly) {
    // Nothing is encrypted: O and U are kept as the passwords, unchecked.
    security->ownerPasswordLength = pdfTextToPassword(values->O, values->OLength,
                                                      security->ownerPassword);
    security->userPasswordLength = pdfTextToPassword(values->U, values->ULength,
                                                     security->userPassword);
    return 0;
  }
  int status = zpSecurityCheckUserValues(security, values, passwords->user, passwords->userLength);
  if (status == 0) {
    zpSecuritySetUserPassword(security, passwords->user, passwords->userLength);
    return 0;
  }
  // The password typed may be the owner password.
  status = zpSecurityCheckOwnerValues(security, values, passwords->user, passwords->userLength);
  if (status == 0) {
    // The text moves to the owner side. Version 5 is finished with that; for the others the owner
    // check below runs again with this same text.
    setPassword(passwords->owner, &passwords->ownerLength, passwords->user, passwords->userLength);
    passwords->ownerChanged = 1;
    if (security->version == 5) {
      zpSecuritySetUserPassword(security, passwords->user, passwords->userLength);
      return 0;
    }
    zpSecuritySetOwnerPassword(security, passwords->user, passwords->userLength);
    // The owner check has filled an empty user password in the record with the one recovered from
    // O. It takes the place of the typed owner password here, so both sides hold their own text
    // afterwards.
    setPassword(passwords->user, &passwords->userLength, security->userPassword,
                security->userPasswordLength);
    passwords->userChanged = 1;
  }
  status = zpSecurityCheckOwnerValues(security, values, passwords->owner, passwords->ownerLength);
  if (status == 0)
    zpSecuritySetOwnerPassword(security, passwords->owner, passwords->ownerLength);
  else if (status == DVK_ERR_MISMATCH && passwords->userLength <= 0 && passwords->ownerLength <= 0)
    // Nothing was typed: the user is told that a password is needed, not that it was wrong.
    DVKERR(DVK_ERR_MISMATCH, "%s", zpGStrTr("The document is protected: it needs a password to open"));
  else if (status == DVK_ERR_MISMATCH)
    // The user is asked for the password that opens the document.
    DVKERR(DVK_ERR_MISMATCH, "%s", zpGStrTr("Invalid user password"));
  return status;
}

// ---- Crypt filters -----------------------------------------------------------------------------

ZPCryptFilter* zpCryptFilterFind(ZPSecurity* security, ZPName* name) {
  // Never gives null: without a record the result is a filter that does nothing, and a null or
  // unknown name falls back to the stream slot. The pointer leads into the record or the thread's
  // own filter, so the caller does not free it.
  if (!security) {
    t_identityFilter = ZPCryptFilter{ZPCRYPT_NONE, 0, ZPCRYPT_AUTH_DOCOPEN, nullptr};
    return &t_identityFilter;
  }
  // The stored count is held within the table before it bounds the loop. Names are compared by
  // address, so name must be the shared entry and not a copy with the same text.
  int32_t count = std::clamp<int32_t>(security->cryptFilterCount, 0, ZPSEC_FILTER_MAX);
  if (name)
    for (int32_t i = 0; i < count; ++i)
      if (security->cryptFilters[i].name == name) return &security->cryptFilters[i];
  return &security->cryptFilters[ZPCRYPT_SLOT_STREAM];
}

ZPCryptFilter* zpSecFindCryptFilter(ZPSecurity* security, ZPName* name) {
  return zpCryptFilterFind(security, name);
}

// ---- Object keys -------------------------------------------------------------------------------

int zpSecObjectKeyAES(uint8_t* key, const uint8_t* fileKey, int keyLength, uint32_t objectNumber,
                      uint32_t generation) {
  // Returns the key length, with 0 for failure, unlike the RC4 variant, where 0 means success. key
  // must have room for 16 bytes even when the length returned is smaller, since the whole digest
  // is written.
  if (!key || !fileKey) return 0;
  keyLength = std::clamp(keyLength, 1, 16);
  // Three bytes of the object number and two of the generation, the lowest first: object 258,
  // generation 0 gives 02 01 00 00 00. Higher bits are dropped.
  const uint8_t numbers[5] = {static_cast<uint8_t>(objectNumber),
                              static_cast<uint8_t>(objectNumber >> 8),
                              static_cast<uint8_t>(objectNumber >> 16),
                              static_cast<uint8_t>(generation),
                              static_cast<uint8_t>(generation >> 8)};
  if (!md5Of({{fileKey, static_cast<size_t>(keyLength)}, {numbers, 5}, {kAESSalt, 4}}, key)) {
    md5Failed();
    return 0;
  }
  // A 5-byte file key gives a 10-byte object key; from 11 bytes on the result stays at 16, the
  // size of the digest.
  return std::min(keyLength + 5, 16);
}

// The same derivation as for AES without the salt, but the key goes straight into a cipher state
// and is wiped here. The state moves on with the data it processes, so each string or stream needs
// a freshly prepared one.
int zpSecObjectKeyRC4(ZPRC4State* rc4State, const uint8_t* fileKey, int keyLength,
                      uint32_t objectNumber, uint32_t generation) {
  if (!rc4State || !fileKey) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecObjectKeyRC4");
    return DVK_ERR_INVALID_ARG;
  }
  keyLength = std::clamp(keyLength, 1, 16);
  const uint8_t numbers[5] = {static_cast<uint8_t>(objectNumber),
                              static_cast<uint8_t>(objectNumber >> 8),
                              static_cast<uint8_t>(objectNumber >> 16),
                              static_cast<uint8_t>(generation),
                              static_cast<uint8_t>(generation >> 8)};
  uint8_t key[16];
  if (!md5Of({{fileKey, static_cast<size_t>(keyLength)}, {numbers, 5}}, key)) return md5Failed();
  int status = zpRC4Init(rc4State, key, static_cast<size_t>(std::min(keyLength + 5, 16)));
  dvkWipe(key, sizeof(key));
  return status;
}

int zpObjectKeyAES(uint8_t* key, ZPSecurity* security, int keyLength, uint32_t objectNumber,
                   uint32_t generation) {
  if (!security) return 0;
  return zpSecObjectKeyAES(key, security->fileKey, keyLength, objectNumber, generation);
}

int zpObjectKeyRC4(ZPRC4State* rc4State, ZPSecurity* security, int keyLength,
                   uint32_t objectNumber, uint32_t generation) {
  if (!security) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpObjectKeyRC4");
    return DVK_ERR_INVALID_ARG;
  }
  return zpSecObjectKeyRC4(rc4State, security->fileKey, keyLength, objectNumber, generation);
}

// ---- Strings and streams -----------------------------------------------------------------------

int aesDecrypt(const uint8_t* key, int keyLength, uint8_t* data, size_t length) {
  // The first 16 bytes of data are the initialisation vector, the cipher text follows. The plain
  // text is moved to the start of data, and its padding is left for the caller to remove. For 50
  // bytes, 34 follow the vector, 32 of them are decrypted and the last 2 are ignored.
  if (!data || length == 0) return 0;
  if (!key || (keyLength != 16 && keyLength != 32)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "aesDecrypt");
    return DVK_ERR_INVALID_ARG;
  }
  // Only whole blocks after the vector: a damaged tail is never read past the data.
  size_t cipherLength = length >= 16 ? ((length - 16) & ~static_cast<size_t>(15)) : 0;
  if (cipherLength == 0) return 0;
  // The output starts 16 bytes before its input in the same buffer, so it is built apart: CBC
  // still needs each cipher block to decrypt the next one.
  auto* scratch = static_cast<uint8_t*>(dvkMalloc(cipherLength, "aesDecrypt"));
  if (!scratch) return DVK_ERR_NO_MEMORY;
  CRijndael cipher;
  cipher.setKey(key, data, keyLength);
  if (!cipher.isKeySet()) {
    free(scratch);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "aesDecrypt");
    return DVK_ERR_NO_MEMORY;
  }
  cipher.decrypt(data + 16, scratch, cipherLength, ZPAES_MODE_CBC);
  std::memcpy(data, scratch, cipherLength);
  // The scratch buffer holds plain text, so it is wiped before it goes back to the heap.
  dvkWipe(scratch, cipherLength);
  free(scratch);
  return 0;
}

int zpSecDecryptString(ZPSecurity* security, uint8_t* bytes, uint64_t* length,
                       uint32_t objectNumber, uint32_t generation) {
  if (!security || !length) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDecryptString");
    return DVK_ERR_INVALID_ARG;
  }
  if (*length == 0 || !bytes) return 0;
  // A record with too few filters to reach the string slot counts as having no string encryption.
  int method = security->cryptFilterCount > ZPCRYPT_SLOT_STRING
                   ? security->cryptFilters[ZPCRYPT_SLOT_STRING].method
                   : ZPCRYPT_NONE;
  if (method == ZPCRYPT_NONE) return 0;  // an Identity string filter: stored as they are
  if (method == ZPCRYPT_AES128 || method == ZPCRYPT_AES256) {
    if (*length <= 16) return 0;
    uint8_t key[16];
    const uint8_t* useKey = security->fileKey;
    // AES-256 uses the file key directly, with no part for the object number, so 32 and fileKey
    // are the starting values that the AES-128 branch replaces.
    int keyLength = 32;
    if (method == ZPCRYPT_AES128) {
      keyLength = zpSecObjectKeyAES(key, security->fileKey, security->keyLength, objectNumber,
                                    generation);
      if (keyLength == 0) return DVK_ERR_INTERNAL;
      // aesDecrypt takes 16 or 32 bytes only. The derivation has filled all 16 bytes of key, even
      // where it reports a shorter length.
      keyLength = 16;
      useKey = key;
    }
    int status = aesDecrypt(useKey, keyLength, bytes, *length);
    dvkWipe(key, sizeof(key));
    if (status) return status;
    // The last plain byte tells how many padding bytes to remove: 48 stored bytes hold 32 of plain
    // text, and a last byte of 5 leaves 27. A value above the plain length is not removed, which
    // keeps the subtraction from wrapping below zero.
    uint64_t plain = (*length - 16) & ~static_cast<uint64_t>(15);
    if (plain > 0 && bytes[plain - 1] <= plain) plain -= bytes[plain - 1];
    *length = plain;
    return 0;
  }
  ZPRC4State rc4;
  int status = zpSecObjectKeyRC4(&rc4, security->fileKey, security->keyLength, objectNumber,
                                 generation);
  // RC4 works in place and keeps the length, so *length is not changed on this path.
  if (status == 0) zpRC4Crypt(&rc4, bytes, *length);
  zpRC4Clear(&rc4);
  return status;
}

// Settles the method and key for one stream, so that its data can be decrypted later without the
// record. The object and generation number must be those of the stream itself; AES-256 ignores
// them, the other two ciphers mix them into the key.
int zpSecStreamDecryptPrepare(ZPSecurity* security, ZPName* cryptFilter, uint32_t objectNumber,
                              uint32_t generation, ZPSecStreamDecrypt* out) {
  if (!out) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecStreamDecryptPrepare");
    return DVK_ERR_INVALID_ARG;
  }
  // Wiped before anything can fail. A missing record and a filter method without a case below both
  // return 0 with this zeroed plan.
  dvkWipe(out, sizeof(*out));
  if (!security) return 0;
  const ZPCryptFilter* filter = zpCryptFilterFind(security, cryptFilter);
  switch (filter->method) {
    case ZPCRYPT_AES256:
      std::memcpy(out->key, security->fileKey, 32);
      out->keyLength = 32;
      out->method = ZPCRYPT_AES256;
      return 0;
    case ZPCRYPT_AES128:
      if (zpSecObjectKeyAES(out->key, security->fileKey, security->keyLength, objectNumber,
                            generation) == 0)
        return DVK_ERR_INTERNAL;
      out->keyLength = 16;
      out->method = ZPCRYPT_AES128;
      return 0;
    case ZPCRYPT_RC4: {
      int status = zpSecObjectKeyRC4(&out->rc4, security->fileKey, security->keyLength,
                                     objectNumber, generation);
      if (status) return status;
      out->method = ZPCRYPT_RC4;
      return 0;
    }
    default:
      return 0;
  }
}

// The plan holds key material, so it is to be wiped once the stream has been read.
void zpSecStreamDecryptClear(ZPSecStreamDecrypt* plan) {
  if (plan) dvkWipe(plan, sizeof(*plan));
}
