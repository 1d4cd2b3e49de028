// Decryption of the streams of an encrypted document.
#include "security/zpsecurity_stream.h"

#include <cstring>

#include "document/zpdocapi.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/zpcrypto.h"
#include "security/zpsecurity.h"

namespace {

// The /Type of the stream's dictionary, without recording a missing key.
bool typeIs(ZPDict* dict, const char* type) {
  ZPName* key = dict ? zpNameFind("Type") : nullptr;
  ZPDictEntry* entry = key ? zpDictFind(dict, key) : nullptr;
  return entry && entry->value.kind == ZPOBJ_NAME && entry->value.payload.name &&
         std::strcmp(zpNameGetStr(entry->value.payload.name), type) == 0;
}

// The data of a document read from memory is a copy held by a memory feed: decrypt it in place.
void decryptCopy(ZPFeed* base, const ZPSecStreamDecrypt& plan) {
  auto* mem = reinterpret_cast<ZPMemFeed*>(base);
  ZPString* string = mem->string;
  if (!string || !string->bytes) return;
  auto* bytes = reinterpret_cast<uint8_t*>(string->bytes);
  uint64_t length = string->length;
  if (plan.method == ZPCRYPT_RC4) {
    ZPRC4State rc4 = plan.rc4;
    zpRC4Crypt(&rc4, bytes, length);
    zpRC4Clear(&rc4);
    return;
  }
  // AES: the vector and whole blocks; a trailing piece shorter than a block is dropped, and the
  // padding of the last block is removed when its value is sound.
  uint64_t plain = 0;
  if (length >= 32 && aesDecrypt(plan.key, plan.keyLength, bytes, length) == 0) {
    plain = (length - 16) / 16 * 16;
    uint8_t pad = bytes[plain - 1];
    if (pad >= 1 && pad <= 16) plain -= pad;
  }
  string->length = plain;
  zpFeedSetSize(base, static_cast<int64_t>(plain));
}

}  // namespace

int zpSecSetupStreamDecrypt(ZPDoc* doc, ZPStream* stream, uint32_t objectNumber, uint32_t generation) {
  if (!doc || !stream || !zpDocGetSecurity(doc, 0)->encrypted) return 0;
  ZPFeed* base = zpStreamGetBaseFeed(stream);
  if (!base) return 0;
  ZPSecurity* security = zpDocGetSecurity(doc, 0);
  ZPDict* dict = zpStreamGetDict(stream);
  // Cross-reference streams are never encrypted, and metadata stays readable when the document
  // says so.
  if (typeIs(dict, "XRef") || (!security->encryptMetadata && typeIs(dict, "Metadata"))) {
    zpFileFeedClearDecrypt(base);
    return 0;
  }
  ZPSecStreamDecrypt plan;
  int rc = zpSecStreamDecryptPrepare(security, zpStreamGetCryptFilter(stream), objectNumber, generation, &plan);
  if (rc) {
    zpSecStreamDecryptClear(&plan);
    return rc;
  }
  if (zpFeedIsFileFeed(base)) {
    switch (plan.method) {
      case ZPCRYPT_AES256:
        zpFileFeedSetAES256(base, plan.key);
        break;
      case ZPCRYPT_AES128:
        zpFileFeedSetAES128(base, plan.key);
        break;
      case ZPCRYPT_RC4:
        zpFileFeedSetRC4(base, &plan.rc4);
        break;
      default:
        zpFileFeedClearDecrypt(base);
        break;
    }
  } else if (base->kind == ZPFEED_MEMORY && plan.method != ZPCRYPT_NONE) {
    decryptCopy(base, plan);
  }
  zpSecStreamDecryptClear(&plan);
  return 0;
}
