// The ciphers and digests of OpenSSL's libcrypto, opened when the first one runs (see
// libcrypto_loader.h): only encrypted documents and the scrambled preferences need them. A missing
// function fails as libcrypto itself fails, and the caller reports its own failure.
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include "runtime/libcrypto_loader.h"

extern "C" {

// The macro's static keeps the result of the first lookup, null included, so a missing function is
// not looked up again; each later call records the error anew and returns the fallback, here
// nullptr.
EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void) { TAVELO_CRYPTO_CALL(EVP_CIPHER_CTX_new, nullptr); }

// The void form records no error when the function is missing; without the library, creation has
// already returned nullptr and recorded why.
void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
  TAVELO_CRYPTO_VOID(EVP_CIPHER_CTX_free, ctx);
}

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
  TAVELO_CRYPTO_CALL(EVP_CIPHER_CTX_ctrl, 0, ctx, type, arg, ptr);
}

int EVP_CIPHER_CTX_set_padding(EVP_CIPHER_CTX* ctx, int pad) { TAVELO_CRYPTO_CALL(EVP_CIPHER_CTX_set_padding, 0, ctx, pad); }

// Null arguments pass through unchanged, so a caller can choose the cipher first and give key and
// IV in a second call; enc is 1 to encrypt, 0 to decrypt and -1 to keep the direction.
int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                      const unsigned char* iv, int enc) {
  TAVELO_CRYPTO_CALL(EVP_CipherInit_ex, 0, ctx, cipher, impl, key, iv, enc);
}

// The fallback writes neither out nor *outl, so the result must be tested before *outl is read.
int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  TAVELO_CRYPTO_CALL(EVP_CipherUpdate, 0, ctx, out, outl, in, inl);
}

// A 0 can also mean bad padding or a GCM tag mismatch on decryption; the recorded error tells a
// missing function apart.
int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  TAVELO_CRYPTO_CALL(EVP_CipherFinal_ex, 0, ctx, out, outl);
}

int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv) {
  TAVELO_CRYPTO_CALL(EVP_EncryptInit_ex, 0, ctx, cipher, impl, key, iv);
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  TAVELO_CRYPTO_CALL(EVP_EncryptUpdate, 0, ctx, out, outl, in, inl);
}

EVP_MD_CTX* EVP_MD_CTX_new(void) { TAVELO_CRYPTO_CALL(EVP_MD_CTX_new, nullptr); }

void EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
  TAVELO_CRYPTO_VOID(EVP_MD_CTX_free, ctx);
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) {
  TAVELO_CRYPTO_CALL(EVP_DigestInit_ex, 0, ctx, type, impl);
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t count) {
  TAVELO_CRYPTO_CALL(EVP_DigestUpdate, 0, ctx, data, count);
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size) {
  TAVELO_CRYPTO_CALL(EVP_DigestFinal_ex, 0, ctx, md, size);
}

// Hashes one buffer without a context from the caller, so there is none to free afterwards.
int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,
               ENGINE* impl) {
  TAVELO_CRYPTO_CALL(EVP_Digest, 0, data, count, md, size, type, impl);
}

// The descriptors returned from here on belong to libcrypto; callers do not free them.
const EVP_MD* EVP_md5(void) { TAVELO_CRYPTO_CALL(EVP_md5, nullptr); }
const EVP_MD* EVP_sha256(void) { TAVELO_CRYPTO_CALL(EVP_sha256, nullptr); }
const EVP_MD* EVP_sha384(void) { TAVELO_CRYPTO_CALL(EVP_sha384, nullptr); }
const EVP_MD* EVP_sha512(void) { TAVELO_CRYPTO_CALL(EVP_sha512, nullptr); }
const EVP_CIPHER* EVP_aes_128_ecb(void) { TAVELO_CRYPTO_CALL(EVP_aes_128_ecb, nullptr); }
const EVP_CIPHER* EVP_aes_192_ecb(void) { TAVELO_CRYPTO_CALL(EVP_aes_192_ecb, nullptr); }
const EVP_CIPHER* EVP_aes_256_ecb(void) { TAVELO_CRYPTO_CALL(EVP_aes_256_ecb, nullptr); }
const EVP_CIPHER* EVP_aes_128_cbc(void) { TAVELO_CRYPTO_CALL(EVP_aes_128_cbc, nullptr); }
const EVP_CIPHER* EVP_aes_256_cbc(void) { TAVELO_CRYPTO_CALL(EVP_aes_256_cbc, nullptr); }
const EVP_CIPHER* EVP_aes_256_gcm(void) { TAVELO_CRYPTO_CALL(EVP_aes_256_gcm, nullptr); }

}  // extern "C"
