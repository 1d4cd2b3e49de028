// Document entry points of the standard security handler: the set-up called by the cross-reference
// reader with the thread's passwords, string decryption for the tokenizer, and the encryption level.
#include "security/zpsecurity.h"

#include "document/zpdoc.h"
#include "security/zpdocsecurity.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

// Returns the save-side or the open-side record. Both live in one part that is created on first
// use and belongs to the document, so callers must not free the pointer.
ZPSecurity* zpDocGetSecurity(ZPDoc* doc, int saveSide) {
  if (!doc) return nullptr;
  // A record made without the layer's hooks (by a test) gets its part here.
  if (!doc->securityPart)
    doc->securityPart = static_cast<ZPDocSecurity*>(zpDocMakePart(sizeof(ZPDocSecurity), "security settings"));
  return saveSide ? &doc->securityPart->save : &doc->securityPart->read;
}

int32_t zpDocGetPermissions(ZPDoc* doc) { return doc ? zpDocGetSecurity(doc, 1)->permissions : 0; }

// 0x10 is the copy bit; without encryption copying is allowed whatever the permissions hold.
int zpDocCanCopy(ZPDoc* doc) {
  if (!doc) return 0;
  const ZPSecurity* save = zpDocGetSecurity(doc, 1);
  if (save->encrypted) return (save->permissions & 0x10) ? 1 : 0;
  return 1;
}

int zpDecryptSetup(ZPDoc* doc, ZPDict* trailer, ZPDict* encryptDict) {
  if (!doc) return 0;
  ZPSecurity* security = zpDocGetSecurity(doc, 0);
  ZPSecPasswords passwords{};
  passwords.userLength = zpGetUserPassword(passwords.user);
  passwords.ownerLength = zpGetOwnerPassword(passwords.owner);
  int status = zpDecryptSetupSecurity(security, zpDocGetSecurity(doc, 1), trailer, encryptDict,
                                      &passwords);
  // The set-up may have replaced a password; it is handed back to the settings before the local
  // copies are wiped.
  if (passwords.ownerChanged) zpSetOwnerPassword(passwords.owner, passwords.ownerLength);
  if (passwords.userChanged) zpSetUserPassword(passwords.user, passwords.userLength);
  dvkWipe(&passwords, sizeof(passwords));
  return status;
}

int zpDecryptString(ZPDoc* doc, ZPString* string, uint32_t objectNumber, uint32_t generation) {
  if (!doc || !string) return 0;
  ZPSecurity* security = zpDocGetSecurity(doc, 0);
  uint64_t length = string->length;
  // Decrypts within the string's own bytes, so the result must not be longer than the input; the
  // new length is stored only on success.
  int status = zpSecDecryptString(security, reinterpret_cast<uint8_t*>(string->bytes), &length,
                                  objectNumber, generation);
  if (status == 0) string->length = length;
  return status;
}

// Reads the save side, so it reports the level chosen for saving. *revision is set to 0 first and
// stays so for an unencrypted document.
int32_t zpDocGetEncryption(ZPDoc* doc, int32_t* revision) {
  if (revision) *revision = 0;
  ZPSecurity* security = zpDocGetSecurity(doc, 1);
  if (!security || !security->encrypted) return 0;
  if (revision) *revision = security->revision;
  return security->version;
}
