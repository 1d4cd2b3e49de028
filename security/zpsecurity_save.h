// Encryption for saving: the security settings a document is saved with (passwords, level, AES or
// RC4, metadata, permissions and changes allowed), password tests against an open document, the
// set-up that writes the Encrypt dictionary before a save, and the encryption of strings and data
// for the writer. The settings live in the document's save-side ZPSecurity record.
//
// Passwords and keys are never logged.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"
#include "security/zpsecurity.h"

struct ZPDict;
struct ZPDoc;

// Permission bits.
enum : int32_t {
  ZPPERM_PRINT = 0x4,
  ZPPERM_MODIFY = 0x8,
  ZPPERM_COPY = 0x10,
  ZPPERM_ANNOTATE = 0x20,
  ZPPERM_FILL_FORMS = 0x100,
  ZPPERM_ACCESSIBILITY = 0x200,
  ZPPERM_ASSEMBLE = 0x400,
  ZPPERM_PRINT_HIGH = 0x800,
};

// Changes-allowed levels.
enum { ZPCHANGES_NONE = 0, ZPCHANGES_MODIFY = 1, ZPCHANGES_ASSEMBLE = 2, ZPCHANGES_FORMS = 3,
       ZPCHANGES_COMMENT = 4, ZPCHANGES_ALL = 5 };

// ---- Settings (all do nothing, or answer 0, for a NULL document) -----------------------------
// Copies the password into buffer (128 units, terminated); returns its length. Empty when the
// document needs no user password / when the empty owner password is accepted.
int64_t zpDocGetUserPassword(ZPDoc* doc, ichar* buffer);
int64_t zpDocGetOwnerPassword(ZPDoc* doc, ichar* buffer);
// At most 127 units are kept. markChanged: a new O (and file key) is made at the next save and the
// document is marked changed.
void zpDocSetUserPassword(ZPDoc* doc, const ichar* text, int64_t length, int markChanged);
void zpDocSetOwnerPassword(ZPDoc* doc, const ichar* text, int64_t length, int markChanged);
// 0 off; 1 RC4 40-bit (R2); 2 and 3 RC4 128-bit (R3); 4 AES-128 or RC4 by crypt filter (R4);
// 5 and above AES-256 (R6).
void zpDocSetEncryptVersion(ZPDoc* doc, int32_t version);
int zpDocGetEncryptMetadata(ZPDoc* doc);
void zpDocSetEncryptMetadata(ZPDoc* doc, int flag);
int zpDocGetUseAES(ZPDoc* doc);
void zpDocSetUseAES(ZPDoc* doc, int flag);
int zpDocGetPrintAllowed(ZPDoc* doc, int* highQuality);
void zpDocSetPrintAllowed(ZPDoc* doc, int allowed, int highQuality);
int zpDocGetAccessibilityAllowed(ZPDoc* doc);
void zpDocSetAccessibilityAllowed(ZPDoc* doc, int flag);
int zpDocGetCopyAllowed(ZPDoc* doc);
void zpDocSetCopyAllowed(ZPDoc* doc, int flag);
int zpDocGetChangesAllowed(ZPDoc* doc);
void zpDocSetChangesAllowed(ZPDoc* doc, int level);
int zpDocCanEdit(ZPDoc* doc);
int zpDocCanAssemble(ZPDoc* doc);
int zpDocCanComment(ZPDoc* doc);

// ---- Password tests -------------------------------------------------------------------------
int zpDocIsOwnerAuthorised(ZPDoc* doc);
int zpDocCheckOwnerPassword(ZPDoc* doc, const ichar* password, int64_t length);
// Tests the empty user password (whatever text is passed).
int zpDocCheckUserPassword(ZPDoc* doc, const ichar* password);

// ---- Save set-up and encryption for the writer ------------------------------------------------
// Writes the Encrypt dictionary for the save-side record (nothing when its version is 0): makes it
// when the document has none, puts P, R, V, Length, O, U (and for revision 6 UE, OE, Perms), the
// crypt filters, and sets the record's file key. Gives the trailer a file identifier first when it
// has none (the key of revisions 2 to 4 depends on it). 0 or the error code.
int zpEncryptSetup(ZPDoc* doc, ZPSecurity* security);
// Writes a crypt filter dictionary into cf under the entry's name. 0 or an error code.
int zpCryptFilterWrite(ZPDict* cf, ZPCryptFilter* entry);
// Revision 6 entries: U, UE and Perms; then O and OE (after the user entries). 0 or an error code.
int zpSecurityWriteUserR6(ZPDoc* doc, ZPSecurity* security, ZPDict* encryptDict);
int zpSecurityWriteOwnerR6(ZPDoc* doc, ZPSecurity* security, ZPDict* encryptDict);
// An encrypted copy of string bytes for object (objectNumber, generation) with the save-side
// string filter; *length in: the byte count, out: the new count. A new heap block (caller frees),
// or NULL with the error.
uint8_t* encryptString(ZPDoc* doc, const uint8_t* bytes, uint32_t objectNumber, uint32_t generation,
                       uint64_t* length);
// AES-CBC with a random 16-byte vector and PKCS#7 padding: the vector followed by the ciphertext
// (*length becomes the padded length + 16). A new heap block (caller frees), or NULL with the
// error (DVK_ERR_NO_MEMORY, DVK_ERR_INVALID_ARG for a bad key length, DVK_ERR_SYSTEM when the
// random source fails).
uint8_t* aesEncrypt(const uint8_t* key, int keyLength, const uint8_t* bytes, uint64_t* length);
