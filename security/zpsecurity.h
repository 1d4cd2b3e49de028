// The standard security handler, reading side: set-up of an encrypted document from its Encrypt
// dictionary and trailer, user and owner password checks for revisions 2 to 6, the file key, object
// keys, crypt filters, and the decryption of strings and streams.
//
// Two levels: the functions over dictionaries and documents (the names the reader and the writer
// call), and the same checks over the byte values already taken out of the dictionaries
// (ZPEncryptValues), which the dictionary level reads once and hands down.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"
#include "runtime/zpcrypto.h"

struct ZPDoc;
struct ZPDict;
struct ZPName;
struct ZPString;
struct ZPStream;

// ---- Records -----------------------------------------------------------------------------------

enum { ZPSEC_PASSWORD_UNITS = 128, ZPSEC_FILTER_MAX = 10, ZPSEC_KEY_MAX = 32 };

// Crypt methods of a filter.
enum { ZPCRYPT_NONE = 0, ZPCRYPT_RC4 = 1, ZPCRYPT_AES128 = 2, ZPCRYPT_AES256 = 3 };
// Table slots of the filters named by the Encrypt dictionary; further CF filters follow from 4 on.
enum { ZPCRYPT_SLOT_IDENTITY = 0, ZPCRYPT_SLOT_STREAM = 1, ZPCRYPT_SLOT_STRING = 2,
       ZPCRYPT_SLOT_EMBEDDED = 3, ZPCRYPT_SLOT_FURTHER = 4 };
enum { ZPCRYPT_AUTH_DOCOPEN = 0, ZPCRYPT_AUTH_EFOPEN = 1 };

struct ZPCryptFilter {
  int32_t method;     // ZPCRYPT_*
  int32_t length;     // the filter's Length exactly as read; 0 when absent
  int32_t authEvent;  // ZPCRYPT_AUTH_*
  ZPName* name;       // Identity for the built-in filter
};

// One remembered password test: state 0 untested, 1 passed, 2 refused.
struct ZPSecPasswordTest {
  uint8_t state;
  int64_t length;
  ichar password[ZPSEC_PASSWORD_UNITS];
};

// The security record of a document; its part holds two (open side and save side,
// security/zpdocsecurity.h). Key material
// and passwords: wipe with zpSecurityClear before the memory is released.
struct ZPSecurity {
  uint8_t fileKey[ZPSEC_KEY_MAX];  // RC4 and AES-128 use the first keyLength bytes, AES-256 all 32
  uint8_t encrypted;
  uint8_t revision;                // R
  uint8_t keyLength;               // file key bytes: 5 to 16 (32 on the save side for revision 6)
  uint8_t version;                 // V
  uint8_t encryptMetadata;         // 1 when EncryptMetadata is absent
  ichar ownerPassword[ZPSEC_PASSWORD_UNITS];  // at most 127 units and a terminating zero
  int64_t ownerPasswordLength;
  ichar userPassword[ZPSEC_PASSWORD_UNITS];
  int64_t userPasswordLength;
  int32_t permissions;             // P
  ZPCryptFilter cryptFilters[ZPSEC_FILTER_MAX];
  int32_t cryptFilterCount;
  int32_t passwordsChanged;        // saving computes a new O (and for revision 6 a new file key)
  // Owner-password tests against the document's own Encrypt dictionary, remembered on the open side: their
  // answer cannot change while the document is open, revision 6 makes each one deliberately slow,
  // and the window asks for the owner's rights on every update of its commands.
  ZPSecPasswordTest ownerTests[2];  // owner passwords: the empty one, and the last other one tested
};

// The byte values of an Encrypt dictionary and the trailer that the checks use. Pointers refer to
// the document's strings (or the caller's bytes) and are NULL when the entry is absent; every length
// is checked before bytes are taken.
enum { ZPSEC_ID_PRESENT = 0, ZPSEC_ID_MISSING = 1, ZPSEC_ID_NOT_STRING = 2 };
struct ZPEncryptValues {
  const uint8_t* O;
  size_t OLength;
  const uint8_t* U;
  size_t ULength;
  const uint8_t* OE;
  size_t OELength;
  const uint8_t* UE;
  size_t UELength;
  const uint8_t* Perms;
  size_t PermsLength;
  int32_t P;
  uint8_t hasP;
  const uint8_t* id;   // first string of the trailer's ID
  size_t idLength;
  int32_t idState;     // ZPSEC_ID_*
};

// The passwords to try when a document opens, as the thread keeps them; the set-up may replace them
// (an owner password that opened the document, the user password recovered from O).
struct ZPSecPasswords {
  ichar user[ZPSEC_PASSWORD_UNITS];
  int64_t userLength;
  ichar owner[ZPSEC_PASSWORD_UNITS];
  int64_t ownerLength;
  uint8_t userChanged;
  uint8_t ownerChanged;
};

// The password-based key derivations (the hashes of revisions 2 to 6 that a password check runs) the
// calling thread has run since it started; the hashing functions count themselves.
uint64_t zpSecurityDerivationCount();
void zpSecurityCountDerivation();

// Wipes the record's key and passwords and clears it entirely. NULL is ignored.
void zpSecurityClear(ZPSecurity* security);
// Copies at most 127 units of text into the record's user or owner password (zero-terminated);
// the old text is wiped first. NULL text empties.
void zpSecuritySetUserPassword(ZPSecurity* security, const ichar* text, int64_t length);
void zpSecuritySetOwnerPassword(ZPSecurity* security, const ichar* text, int64_t length);

// ---- Document entry points (reader) ------------------------------------------------------------

// Called once by the cross-reference reader (which has set the open-side encrypted flag) with the
// trailer and the resolved Encrypt dictionary. Tries the thread's passwords; fills the open-side
// record and copies it to the save side whether or not a password matched. 0, or the error code:
// DVK_ERR_INVALID_ARG unsupported Filter, DVK_ERR_MISSING_KEY missing V/R/CF, DVK_ERR_MISMATCH no
// password matched, DVK_ERR_NO_MEMORY out of memory.
int zpDecryptSetup(ZPDoc* doc, ZPDict* trailer, ZPDict* encryptDict);
// Decrypts a string read straight from the file in place (its length may shrink); nothing for an
// Identity string filter. 0, or an error code (data unchanged).
int zpDecryptString(ZPDoc* doc, ZPString* string, uint32_t objectNumber, uint32_t generation);
// Encryption version V of the save-side record, 0 when not encrypted; revision (may be NULL) gets R
// (0 when not encrypted). NULL document: 0.
int32_t zpDocGetEncryption(ZPDoc* doc, int32_t* revision);
// The document's security records (saveSide 0: open side), in its security part; NULL for a NULL
// document.
ZPSecurity* zpDocGetSecurity(ZPDoc* doc, int saveSide);

// ---- Record level (set-up steps and the checks) ------------------------------------------------

// The set-up over a record: reads Filter, V, crypt filters, R, Length, EncryptMetadata and P into
// security (clearing it first but keeping its encrypted flag), then tries passwords (updated in
// place when the set-up adopts others), then copies the record to saveSide (when not NULL).
int zpDecryptSetupSecurity(ZPSecurity* security, ZPSecurity* saveSide, ZPDict* trailer,
                           ZPDict* encryptDict, ZPSecPasswords* passwords);
// The password step of the set-up over values already read (security holds V, R, keyLength,
// encryptMetadata, P and the crypt filters). identityOnly: StmF and StrF are both Identity, so O and
// U are taken as the passwords without a check. When no password opens the document:
// DVK_ERR_MISMATCH, "Invalid user password" for a password that is wrong, or a message that the
// document needs a password when none was given.
int zpSecurityTryPasswords(ZPSecurity* security, const ZPEncryptValues* values,
                           ZPSecPasswords* passwords, int identityOnly);

// Reads the byte values of the Encrypt dictionary and the first ID string of the trailer (NULL
// trailer: ID missing). 0, or DVK_ERR_TYPE_CHECK when Encrypt is NULL.
int zpSecurityReadValues(ZPDict* trailer, ZPDict* encryptDict, ZPEncryptValues* out);
// Crypt filters of versions 4 and 5 from CF, StmF, StrF and EFF. 0, or DVK_ERR_MISSING_KEY without
// CF (the message names the dictionary's version).
int zpDecryptReadCryptFilters(ZPSecurity* security, ZPDict* encryptDict);
// Reads the filter of that name from the CF dictionary into entry (left as it is when CF has no
// dictionary under the name).
void zpCryptFilterRead(ZPCryptFilter* entry, ZPDict* cf, ZPName* name);
// The first filled entry with that name; the StmF entry when none matches. Never NULL: a NULL
// record gives a shared Identity entry (method 0).
ZPCryptFilter* zpCryptFilterFind(ZPSecurity* security, ZPName* name);
ZPCryptFilter* zpSecFindCryptFilter(ZPSecurity* security, ZPName* name);
// P of the Encrypt dictionary as the record keeps it (0xC0, and 0xF000 for revisions 3 and 4, set);
// -1 when P is missing or Encrypt is not an indirect object of the trailer.
int32_t zpDocReadPermissions(ZPDict* trailer, ZPDict* encryptDict, int revision);

// Password checks over dictionaries: revisions 2 to 4 when version is 4 or below, else 5 and 6. On
// success the record's fileKey holds the file key (and for 5 and 6 permissions is set).
int zpSecurityCheckUser(ZPSecurity* security, ZPDict* trailer, ZPDict* encryptDict,
                        const ichar* password, int64_t length);
int zpSecurityCheckOwner(ZPSecurity* security, ZPDict* trailer, ZPDict* encryptDict,
                         const ichar* password, int64_t length);
// The same over values.
int zpSecurityCheckUserValues(ZPSecurity* security, const ZPEncryptValues* values,
                              const ichar* password, int64_t length);
int zpSecurityCheckOwnerValues(ZPSecurity* security, const ZPEncryptValues* values,
                               const ichar* password, int64_t length);

// Revisions 2 to 4.
int zpSecurityCheckUserR4(ZPSecurity* security, const ZPEncryptValues* values,
                          const ichar* password, int64_t length);
int zpSecurityCheckOwnerR4(ZPSecurity* security, const ZPEncryptValues* values,
                           const ichar* password, int64_t length);
// The 32-byte U of revisions 2 to 4 for a password; sets the record's fileKey on the way.
int zpSecurityComputeU(ZPSecurity* security, uint8_t* outU, ZPDict* trailer, ZPDict* encryptDict,
                       const ichar* password, int64_t length);
int zpSecurityComputeUValues(ZPSecurity* security, uint8_t* outU, const ZPEncryptValues* values,
                             const ichar* password, int64_t length);
// The 32-byte O of revisions 2 to 4 from the record's owner and user passwords.
int zpSecurityComputeO(ZPSecurity* security, uint8_t* outO);
// File key of revisions 2 to 4 (Algorithm 2) from a padded 32-byte password into key (16 bytes, the
// first keyLength of which are the key). 0, or DVK_ERR_MISSING_KEY without O (or P).
int zpSecurityFileKey(ZPSecurity* security, const ZPEncryptValues* values, const uint8_t* padded,
                      uint8_t* key);
// Owner key (Algorithm 3, a to d) from a 16-bit owner password into key (16 bytes).
int zpSecurityOwnerKey(ZPSecurity* security, const ichar* password, int64_t length, uint8_t* key);

// Password to at most 32 PDFDocEncoding bytes; returns the byte count.
size_t convertiPassword2PDFDocEnc(const ichar* password, int64_t length, uint8_t* out32);
// Pads n bytes to 32 with the standard padding string.
void zpPadPassword(const uint8_t* bytes, size_t n, uint8_t* out32);

// Revisions 5 and 6.
// SASLprep (RFC 4013) and UTF-8 of at most 127 bytes into out (128 bytes, zero-terminated);
// outLength gets the byte count. 0, or DVK_ERR_PASSWORD "Could not convert password using RFC
// 3454".
int zpPreparePassword(const ichar* password, int64_t length, uint8_t* out, size_t* outLength);
// SHA-256 of password, salt (8) and userKey (48, or NULL); revision 6 and above run Algorithm 2.B.
// 0, or DVK_ERR_NO_MEMORY / DVK_ERR_INTERNAL when the library fails.
int zpHashPassword6(const uint8_t* password, size_t passwordLength, const uint8_t* salt,
                    const uint8_t* userKey, uint8_t* out32, int revision);
int zpSecurityCheckUserR6(ZPSecurity* security, ZPDict* encryptDict, const ichar* password,
                          int64_t length);
int zpSecurityCheckOwnerR6(ZPSecurity* security, ZPDict* encryptDict, const ichar* password,
                           int64_t length);
int zpSecurityCheckUserR6Values(ZPSecurity* security, const ZPEncryptValues* values,
                                const ichar* password, int64_t length);
int zpSecurityCheckOwnerR6Values(ZPSecurity* security, const ZPEncryptValues* values,
                                 const ichar* password, int64_t length);
// Decrypts Perms with the record's fileKey and checks it against P; sets permissions.
int zpSecurityCheckPermsValues(ZPSecurity* security, const ZPEncryptValues* values);

// ---- Object keys, strings and streams ----------------------------------------------------------

// Object key of Algorithm 1 (MD5 of the first keyLength bytes of the file key, the object number
// and generation, and for AES the salt sAlT) into key (16 bytes); returns its length,
// min(keyLength + 5, 16), or 0 when the digest fails. keyLength is taken as 1 to 16.
int zpObjectKeyAES(uint8_t* key, ZPSecurity* security, int keyLength, uint32_t objectNumber,
                   uint32_t generation);
// The RC4 state scheduled with the RC4 object key. 0 or an error code.
int zpObjectKeyRC4(ZPRC4State* rc4State, ZPSecurity* security, int keyLength,
                   uint32_t objectNumber, uint32_t generation);
// The same from a file key given directly.
int zpSecObjectKeyAES(uint8_t* key, const uint8_t* fileKey, int keyLength, uint32_t objectNumber,
                      uint32_t generation);
int zpSecObjectKeyRC4(ZPRC4State* rc4State, const uint8_t* fileKey, int keyLength,
                      uint32_t objectNumber, uint32_t generation);

// AES-CBC decryption in place of data whose first 16 bytes are the vector; the plaintext goes to
// the start of data. Only whole blocks after the vector are decrypted. 0, or DVK_ERR_NO_MEMORY
// (data unchanged), DVK_ERR_INVALID_ARG for a bad key length.
int aesDecrypt(const uint8_t* key, int keyLength, uint8_t* data, size_t length);
// Decrypts string bytes in place with the StrF filter of the record; *length may shrink.
int zpSecDecryptString(ZPSecurity* security, uint8_t* bytes, uint64_t* length,
                       uint32_t objectNumber, uint32_t generation);

// How one stream is to be decrypted: what the file feed is given.
struct ZPSecStreamDecrypt {
  int32_t method;     // ZPCRYPT_*: what the feed is set to (0: no decryption)
  int32_t keyLength;  // 16 or 32 for AES
  uint8_t key[ZPSEC_KEY_MAX];
  ZPRC4State rc4;     // scheduled for RC4
};
// The decryption of a stream of the object whose crypt filter is cryptFilter (NULL: StmF). 0 or an
// error code. Wipe out with zpSecStreamDecryptClear when it has been handed over.
int zpSecStreamDecryptPrepare(ZPSecurity* security, ZPName* cryptFilter, uint32_t objectNumber,
                              uint32_t generation, ZPSecStreamDecrypt* out);
void zpSecStreamDecryptClear(ZPSecStreamDecrypt* plan);
