// Cipher and digest primitives of the encryption side: RC4, MD5, AES (CRijndael) and SHA-256/384/512.
// AES and the digests run on OpenSSL's libcrypto; RC4 is our own (OpenSSL keeps it only in its legacy
// provider). Signatures use libcrypto directly and do not go through these.
#pragma once
#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;      // EVP_MD_CTX
struct evp_cipher_ctx_st;  // EVP_CIPHER_CTX

// ---- RC4 ---------------------------------------------------------------------------------------

// The generator state: a permutation of the byte values and the two indices. Plain data, so a feed
// can copy it to restart a stream. Wipe it with zpRC4Clear when the key is no longer needed.
struct ZPRC4State {
  uint32_t state[256];
  uint32_t x;
  uint32_t y;
};

// Key schedule (the key repeats over the 256 entries). 0, or DVK_ERR_INVALID_ARG for a NULL state,
// NULL key or a key length outside 1..256 (the state is then left as the identity permutation).
int zpRC4Init(ZPRC4State* state, const uint8_t* key, size_t keyLength);
// XORs the key stream into count bytes in place; successive calls continue one stream.
void zpRC4Crypt(ZPRC4State* state, uint8_t* bytes, size_t count);
// Wipes the state (key material).
void zpRC4Clear(ZPRC4State* state);

// ---- MD5 ---------------------------------------------------------------------------------------

// One MD5 digest (16 bytes). Misuse (update after finalize, a second finalize, a digest before
// finalize) is reported on standard error and otherwise ignored.
class MD5 {
 public:
  MD5();
  ~MD5();
  MD5(const MD5&) = delete;
  MD5& operator=(const MD5&) = delete;
  void update(const uint8_t* bytes, size_t count);
  void finalize();
  // A new 16-byte block (tag "raw_digest", freed with free()); NULL before finalize or when memory
  // runs out.
  uint8_t* raw_digest();
  // Copies the digest into out (16 bytes); false before finalize.
  bool getDigest(uint8_t* out) const;

 private:
  evp_md_ctx_st* ctx;
  uint8_t digest[16];
  bool finalized;
  bool failed;  // the library could not make or run the context
};

// ---- AES ---------------------------------------------------------------------------------------

enum { ZPAES_BLOCK = 16 };
enum { ZPAES_MODE_ECB = 0, ZPAES_MODE_CBC = 1 };

// AES with 16-byte blocks, electronic code book (mode 0 and any other value but 1) or cipher-block
// chaining (mode 1). Misuse (no key, a bad key length, a partial block) is silent and leaves the
// output untouched.
class CRijndael {
 public:
  CRijndael();
  virtual ~CRijndael();
  CRijndael(const CRijndael&) = delete;
  CRijndael& operator=(const CRijndael&) = delete;
  // Only a non-NULL key of 16, 24 or 32 bytes is accepted; chain is the 16-byte initial chaining
  // block (NULL: zeros). Keying restarts the chain.
  void setKey(const uint8_t* key, const uint8_t* chain, int keyLength);
  // count a non-zero multiple of 16; in and out may be the same buffer.
  void encrypt(const uint8_t* in, uint8_t* out, size_t count, int mode);
  void decrypt(const uint8_t* in, uint8_t* out, size_t count, int mode);
  // One chaining step forwards / backwards for one block; in and out may be the same.
  void encryptNext(const uint8_t* in, uint8_t* out);
  void decryptNext(const uint8_t* in, uint8_t* out);
  bool isKeySet() const { return keySet; }

 private:
  bool cipherBlocks(bool forward, const uint8_t* in, uint8_t* out, size_t count);
  void clear();

  int keyLength;
  int blockSize;
  int rounds;
  uint8_t chain[16];
  uint8_t chain0[16];
  evp_cipher_ctx_st* encCtx;  // the expanded round keys, one context per direction
  evp_cipher_ctx_st* decCtx;
  bool keySet;
};

// Heap wrappers for the reader and the writer. Free deletes through the destructor; NULL is ignored.
CRijndael* zpRijndaelNew();
void zpRijndaelSetKey(CRijndael* cipher, const uint8_t* key, int keyLength, const uint8_t* chain);
void zpRijndaelFree(CRijndael* cipher);
void zpRijndaelEncryptNext(CRijndael* cipher, const uint8_t* in, uint8_t* out);
void zpRijndaelDecryptNext(CRijndael* cipher, const uint8_t* in, uint8_t* out);

// The same object under the names the PDF reader and writer use. zpAESCreate gives NULL with
// DVK_ERR_NO_MEMORY when memory runs out.
CRijndael* zpAESCreate();
void zpAESFree(CRijndael* cipher);
// Prepares cipher-block-chaining with a 16- or 32-byte key and a 16-byte vector. 0, or
// DVK_ERR_INVALID_ARG for a NULL object, key or vector or another key length.
int zpAESInitDecrypt(CRijndael* cipher, const uint8_t* key, int keyLength, const uint8_t* iv);
int zpAESInitEncrypt(CRijndael* cipher, const uint8_t* key, int keyLength, const uint8_t* iv);
// One 16-byte block in place, continuing the object's chain.
void zpAESDecryptBlock(CRijndael* cipher, uint8_t* block);
void zpAESEncryptBlock(CRijndael* cipher, uint8_t* block);

// ---- SHA-2 -------------------------------------------------------------------------------------
// Every Init is ended by its Done, which releases the library context. Each function returns 0, 1 for
// a state that is not initialised (or already done), or 2 when the message length in bits would
// overflow 64 bits.

enum { ZPSHA_OK = 0, ZPSHA_BAD_STATE = 1, ZPSHA_TOO_LONG = 2 };

struct ZPSha256State {
  evp_md_ctx_st* ctx;
  uint64_t length;  // message bytes so far
};
struct ZPSha512State {  // also SHA-384
  evp_md_ctx_st* ctx;
  uint64_t length;
  int outLength;        // 64 (SHA-512) or 48 (SHA-384)
};

int zpSha256Init(ZPSha256State* state);
int zpSha256Process(ZPSha256State* state, const uint8_t* bytes, size_t count);
int zpSha256Done(ZPSha256State* state, uint8_t* out32);
int zpSha512Init(ZPSha512State* state);
int zpSha512Process(ZPSha512State* state, const uint8_t* bytes, size_t count);
int zpSha512Done(ZPSha512State* state, uint8_t* out64);
int zpSha384Init(ZPSha512State* state);
inline int zpSha384Process(ZPSha512State* state, const uint8_t* bytes, size_t count) {
  return zpSha512Process(state, bytes, count);
}
int zpSha384Done(ZPSha512State* state, uint8_t* out48);

// Equality of two byte runs in time that depends only on n (for authentication values).
bool zpSecEqual(const void* a, const void* b, size_t n);
// Wipes n bytes so that the compiler cannot drop it (keys and passwords when freed).
void zpSecWipe(void* bytes, size_t n);
