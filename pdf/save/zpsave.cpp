// The save layer's part in the writer: the encryption of what a save writes, with the document's
// save security, and the hooks through which the layers below save (pdf/zpserialise.h).
#include "pdf/save/zpsave.h"

#include <cstdlib>
#include <cstring>

#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpserialise_internal.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/zpcrypto.h"
#include "security/zpsecurity.h"
#include "security/zpsecurity_save.h"

namespace {

// Null means the save writes in clear; the stream and string hooks both ask here, so they agree on
// it.
ZPSecurity* saveSecurity(ZPSerialiser* ctx) {
  ZPSecurity* security = zpDocGetSecurity(ctx->doc, 1);
  return security && security->encrypted && security->version != 0 ? security : nullptr;
}

// The method the stream's data is encrypted with (ZPCRYPT_*), 0 when it stays in clear.
int streamMethod(ZPSerialiser* ctx, ZPStream* stream) {
  ZPSecurity* security = saveSecurity(ctx);
  if (!security || !ctx->stringsEncrypted) return ZPCRYPT_NONE;
  ZPName* filter = zpSerialiseStreamCryptFilter(ctx, stream);
  if (filter && strcmp(filter->text, "Identity") == 0) return ZPCRYPT_NONE;
  // Crypt filters count only from revision 4 on; below it the method is RC4, whatever filter but
  // Identity the stream names.
  if (security->revision < 4) return ZPCRYPT_RC4;
  // A filter named for the stream itself goes before the document's default for streams.
  const ZPCryptFilter* entry = filter ? zpCryptFilterFind(security, filter) : &security->cryptFilters[ZPCRYPT_SLOT_STREAM];
  return entry ? entry->method : ZPCRYPT_NONE;
}

// Replaces the data in place. RC4 and AES-128 keys are made from the number and generation of
// ctx->currentObject, so that must already be the object being written.
int encryptData(ZPSerialiser* ctx, int method, DVKBuffer* data) {
  ZPSecurity* security = saveSecurity(ctx);
  uint32_t number = zpRefNumber(ctx->currentObject);
  uint32_t generation = zpRefGen(ctx->currentObject);
  if (method == ZPCRYPT_AES128 || method == ZPCRYPT_AES256) {
    uint8_t key[ZPSEC_KEY_MAX];
    int keyLength = 32;
    if (method == ZPCRYPT_AES256) {
      // AES-256 uses the file key as it is; no key is derived per object.
      memcpy(key, security->fileKey, 32);
    } else {
      keyLength = zpObjectKeyAES(key, security, security->keyLength, number, generation);
      if (keyLength != 16) {
        zpSecWipe(key, sizeof key);
        return zpser::fail(DVK_ERR_INTERNAL, "Cannot make the object key");
      }
    }
    uint64_t length = static_cast<uint64_t>(data->length);
    // length goes in as the plain size and comes back as the encrypted one, which is what gets
    // appended below.
    uint8_t* encrypted = aesEncrypt(key, keyLength, reinterpret_cast<const uint8_t*>(data->data ? data->data : ""), &length);
    zpSecWipe(key, sizeof key);
    if (!encrypted) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    dvkBufferClear(data);
    int rc = dvkBufferAppend(data, encrypted, static_cast<size_t>(length));
    free(encrypted);
    return rc;
  }
  ZPRC4State state;
  int rc = zpObjectKeyRC4(&state, security, security->keyLength, number, generation);
  if (rc) return rc;
  // RC4 keeps the length, so the bytes are changed where they lie.
  if (data->length > 0) zpRC4Crypt(&state, reinterpret_cast<uint8_t*>(data->data), static_cast<size_t>(data->length));
  zpRC4Clear(&state);
  return 0;
}

// A return of 0 with *out null tells the caller that the string stays in clear; otherwise *out
// holds the encrypted bytes and *length their count.
int encryptStringHook(ZPSerialiser* ctx, const uint8_t* bytes, uint64_t* length, uint8_t** out) {
  *out = nullptr;
  ZPSecurity* security = saveSecurity(ctx);
  // Below revision 4 strings are encrypted whatever the filter slots say; from 4 on the string
  // slot decides, apart from the stream slot.
  if (!security || !(security->revision < 4 || security->cryptFilters[ZPCRYPT_SLOT_STRING].method != ZPCRYPT_NONE))
    return 0;
  *out = encryptString(ctx->doc, bytes, zpRefNumber(ctx->currentObject), zpRefGen(ctx->currentObject), length);
  return *out ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

int encryptStreamHook(ZPSerialiser* ctx, ZPStream* stream, DVKBuffer* data) {
  int method = streamMethod(ctx, stream);
  return method == ZPCRYPT_NONE ? 0 : encryptData(ctx, method, data);
}

// Filled by position, so the order must match the fields of ZPSaveHooks.
constexpr ZPSaveHooks kSaveHooks = {zpSaveDocument, zpSaveRewritePage, zpSaveMarkReachable, encryptStringHook,
                                    encryptStreamHook};

}  // namespace

void zpSaveInstall() { zpSetSaveHooks(&kSaveHooks); }

// Takes the method from the same choice as encryptStreamHook, so the answer matches what is done
// to the data; without a context it is 0.
int zpSerialiseStreamUsesAES(ZPSerialiser* ctx, ZPStream* stream) {
  int method = ctx ? streamMethod(ctx, stream) : ZPCRYPT_NONE;
  return method == ZPCRYPT_AES128 || method == ZPCRYPT_AES256;
}

