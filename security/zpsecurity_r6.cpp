// AES-256 security handler (revisions 5 and 6): password preparation, the password hash and the
// user, owner and permissions checks.
#include "security/zpsecurity.h"

#include <openssl/evp.h>
#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

constexpr size_t kPreparedMax = 127;  // bytes of a prepared password
// Layout of U and O: 32 bytes of hash, 8 of validation salt, 8 of key salt.
constexpr size_t kUserKeyLength = 48;

int prepareFailed() {
  DVKERR(DVK_ERR_PASSWORD, "%s", "Could not convert password using RFC 3454");
  return DVK_ERR_PASSWORD;
}

int libraryFailed(const char* what) {
  DVKERR(DVK_ERR_INTERNAL, "%s", what);
  return DVK_ERR_INTERNAL;
}

// AES-256 without padding over whole blocks: cipher-block chaining with a zero vector (UE, OE) or
// electronic code book (Perms).
bool aes256(const uint8_t* key, bool cbc, bool encrypt, const uint8_t* in, uint8_t* out, size_t n) {
  static const uint8_t zeroIV[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  int outLength = 0, finalLength = 0;
  // Padding must be off: the entries are bare whole blocks, and with padding on a decryption would
  // hold back and test the last block. The chain stops at the first failure, and the context is
  // freed on either path.
  bool ok = EVP_CipherInit_ex(ctx, cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb(), nullptr, key,
                              cbc ? zeroIV : nullptr, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_CipherUpdate(ctx, out, &outLength, in, static_cast<int>(n)) == 1 &&
            EVP_CipherFinal_ex(ctx, out + outLength, &finalLength) == 1 &&
            static_cast<size_t>(outLength + finalLength) == n;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

// Algorithm 2.B rounds over the SHA-256 start value in k (64 bytes of room).
int hash2B(const uint8_t* password, size_t passwordLength, const uint8_t* userKey, uint8_t* k) {
  const size_t userKeyLength = userKey ? kUserKeyLength : 0;
  // The longest unit is 127 + 64 + 48 = 239 bytes, so 64 copies take 15296. This holds because
  // zpHashPassword6 cuts the password to 127 bytes before the call.
  const size_t maxUnit = kPreparedMax + 64 + kUserKeyLength;
  auto* k1 = static_cast<uint8_t*>(dvkMalloc(64 * maxUnit, "zpHash2B"));
  auto* e = static_cast<uint8_t*>(dvkMalloc(64 * maxUnit, "zpHash2B"));
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int status = 0;
  if (!k1 || !e) {
    status = DVK_ERR_NO_MEMORY;
  } else if (!ctx) {
    status = libraryFailed("zpHash2B");
  } else {
    size_t kLength = 32;
    for (int round = 0;; ++round) {
      size_t unit = passwordLength + kLength + userKeyLength;
      size_t k1Length = 64 * unit;
      // The unit is repeated 64 times, so the total is a multiple of 16 whatever the password
      // length, and no padding is needed. With 5 password bytes, a 32-byte k and no user key it is
      // 64 * 37 = 2368 bytes, or 148 blocks.
      for (int r = 0; r < 64; ++r) {
        uint8_t* at = k1 + r * unit;
        if (passwordLength) std::memcpy(at, password, passwordLength);
        std::memcpy(at + passwordLength, k, kLength);
        if (userKeyLength) std::memcpy(at + passwordLength + kLength, userKey, userKeyLength);
      }
      int outLength = 0;
      // k supplies both the key (its first 16 bytes) and the vector (the next 16); it is never
      // shorter than 32 bytes.
      if (EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, k, k + 16) != 1 ||
          EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
          EVP_EncryptUpdate(ctx, e, &outLength, k1, static_cast<int>(k1Length)) != 1 ||
          static_cast<size_t>(outLength) != k1Length) {
        status = libraryFailed("zpHash2B");
        break;
      }
      // 256 is 1 modulo 3, so the 16 bytes as one number and their sum agree modulo 3.
      unsigned sum = 0;
      for (int i = 0; i < 16; ++i) sum += e[i];
      // The remainder picks the next digest and with it the next length of k: 0 gives 32 bytes, 1
      // gives 48 and 2 gives 64.
      const EVP_MD* md = sum % 3 == 0 ? EVP_sha256() : sum % 3 == 1 ? EVP_sha384() : EVP_sha512();
      unsigned int digestLength = 0;
      if (EVP_Digest(e, k1Length, k, &digestLength, md, nullptr) != 1) {
        status = libraryFailed("zpHash2B");
        break;
      }
      kLength = digestLength;
      int done = round + 1;
      // At least 64 rounds run, then the last byte of e decides: after 64 rounds it must be at
      // most 32, after 100 at most 68. The limit reaches 255 after 287 rounds, so the loop is
      // bound to end.
      if (done >= 64 && e[k1Length - 1] <= static_cast<unsigned>(done - 32)) break;
    }
  }
  EVP_CIPHER_CTX_free(ctx);
  if (k1) {
    // Both buffers are wiped over their full size: k1 holds the password in clear 64 times.
    dvkWipe(k1, 64 * maxUnit);
    free(k1);
  }
  if (e) {
    dvkWipe(e, 64 * maxUnit);
    free(e);
  }
  return status;
}

// The 32-byte intermediate key of UE or OE decrypted into the file key.
int decryptFileKey(ZPSecurity* security, const uint8_t* intermediate, const uint8_t* encrypted) {
  // The key is written straight into the record, so the previous file key is gone even if the
  // Perms check that follows fails.
  if (!aes256(intermediate, true, false, encrypted, security->fileKey, 32))
    return libraryFailed("AES-256");
  return 0;
}

// Proves the user password and unlocks the file key: the hash with the validation salt at U + 32
// must equal the first 32 bytes of U, the hash with the key salt at U + 40 decrypts UE, and the
// resulting key is tested on Perms. The branches with an empty body carry the status of a failed
// hash to the wiping at the end.
int checkUserR6(ZPSecurity* security, const ZPEncryptValues* values, const ichar* password,
                int64_t length) {
  uint8_t prepared[kPreparedMax + 1];
  size_t preparedLength = 0;
  int status = zpPreparePassword(password, length, prepared, &preparedLength);
  if (status) return status;
  uint8_t hash[32];
  if (!values->U) {
    status = DVK_ERR_MISSING_KEY;
    DVKERR(status, "%s", "No user key in encrypt dict");
  } else if (values->ULength < 48) {
    status = DVK_ERR_SYNTAX;
    DVKERR(status, "%s", "User key not correct length");
  } else if ((status = zpHashPassword6(prepared, preparedLength, values->U + 32, nullptr, hash,
                                       security->revision)) != 0) {
  } else if (!zpSecEqual(hash, values->U, 32)) {
    status = DVK_ERR_MISMATCH;
    DVKERR(status, "%s", zpGStrTr("Invalid user password"));
  } else if ((status = zpHashPassword6(prepared, preparedLength, values->U + 40, nullptr, hash,
                                       security->revision)) != 0) {
  } else if (!values->UE) {
    status = DVK_ERR_MISSING_KEY;
    DVKERR(status, "%s", "No UE key in encrypt dict");
  } else if (values->UELength < 32) {
    status = DVK_ERR_SYNTAX;
    DVKERR(status, "%s", "UE key not correct length");
  } else if ((status = decryptFileKey(security, hash, values->UE)) == 0) {
    status = zpSecurityCheckPermsValues(security, values);
  }
  dvkWipe(prepared, sizeof(prepared));
  dvkWipe(hash, sizeof(hash));
  return status;
}

// Runs the steps of checkUserR6 on O and OE, with the 48 bytes of U mixed into both hashes, so U
// must be complete here too. retried is true in the second attempt and keeps the fallback to the
// user password from repeating.
int checkOwnerR6(ZPSecurity* security, const ZPEncryptValues* values, const ichar* password,
                 int64_t length, bool retried) {
  uint8_t prepared[kPreparedMax + 1];
  size_t preparedLength = 0;
  int status = zpPreparePassword(password, length, prepared, &preparedLength);
  if (status) return status;
  uint8_t hash[32];
  bool mismatch = false;
  if (!values->O) {
    status = DVK_ERR_MISSING_KEY;
    DVKERR(status, "%s", zpGStrTr("No owner key in encrypt dict"));
  } else if (values->OLength < 48) {
    status = DVK_ERR_SYNTAX;
    DVKERR(status, "%s", "Owner key not correct length");
  } else if (!values->U) {
    status = DVK_ERR_MISSING_KEY;
    DVKERR(status, "%s", "No user key in encrypt dict");
  } else if (values->ULength < 48) {
    status = DVK_ERR_SYNTAX;
    DVKERR(status, "%s", "User key not correct length");
  } else if ((status = zpHashPassword6(prepared, preparedLength, values->O + 32, values->U, hash,
                                       security->revision)) != 0) {
  } else if (!zpSecEqual(hash, values->O, 32)) {
    // status is 0 at this point, so the refusal needs its own flag; the buffers are wiped before
    // the fallback or the error.
    mismatch = true;
  } else if ((status = zpHashPassword6(prepared, preparedLength, values->O + 40, values->U, hash,
                                       security->revision)) != 0) {
  } else if (!values->OE) {
    status = DVK_ERR_MISSING_KEY;
    DVKERR(status, "%s", "No OE key in encrypt dict");
  } else if (values->OELength < 32) {
    status = DVK_ERR_SYNTAX;
    DVKERR(status, "%s", "OE key not correct length");
  } else if ((status = decryptFileKey(security, hash, values->OE)) == 0) {
    status = zpSecurityCheckPermsValues(security, values);
  }
  dvkWipe(prepared, sizeof(prepared));
  dvkWipe(hash, sizeof(hash));
  if (!mismatch) return status;
  // An empty owner password stands for the user password when the record knows it.
  if (!retried && (!password || length <= 0) && security->userPasswordLength > 0) {
    ichar user[ZPSEC_PASSWORD_UNITS];
    int64_t userLength = std::min<int64_t>(security->userPasswordLength, ZPSEC_PASSWORD_UNITS - 1);
    std::memcpy(user, security->userPassword, static_cast<size_t>(userLength) * sizeof(ichar));
    status = checkOwnerR6(security, values, user, userLength, true);
    dvkWipe(user, sizeof(user));
    return status;
  }
  DVKERR(DVK_ERR_MISMATCH, "%s", zpGStrTr("Invalid owner password"));
  return DVK_ERR_MISMATCH;
}

}  // namespace

// Turns UTF-16 text into the bytes that are hashed: SASLprep, then UTF-8, then a cut at 127 bytes.
// out needs room for 128 bytes, because a zero follows the text. A null or empty password succeeds
// with length 0; text that SASLprep forbids gives DVK_ERR_PASSWORD.
int zpPreparePassword(const ichar* password, int64_t length, uint8_t* out, size_t* outLength) {
  if (!out || !outLength) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPreparePassword");
    return DVK_ERR_INVALID_ARG;
  }
  out[0] = 0;
  *outLength = 0;
  if (!password || length <= 0) return 0;
  // Nothing beyond this can reach the 127 bytes that count; it bounds the work on absurd input.
  length = std::min<int64_t>(length, 4096);

  UErrorCode error = U_ZERO_ERROR;
  UStringPrepProfile* profile = usprep_openByType(USPREP_RFC4013_SASLPREP, &error);
  if (U_FAILURE(error) || !profile) return prepareFailed();
  // Mapping can lengthen the text: ask for the size first.
  error = U_ZERO_ERROR;
  int32_t needed = usprep_prepare(profile, reinterpret_cast<const UChar*>(password),
                                  static_cast<int32_t>(length), nullptr, 0, USPREP_DEFAULT,
                                  nullptr, &error);
  // A buffer overflow is the expected answer to the sizing call; other failures mean that the text
  // cannot be prepared.
  if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) {
    usprep_close(profile);
    return prepareFailed();
  }
  UChar* prepared = nullptr;
  // needed is 0 when the mapping removes all the text, for example a lone soft hyphen; the result
  // is then an empty password.
  if (needed > 0) {
    prepared = static_cast<UChar*>(dvkMalloc((static_cast<size_t>(needed) + 1) * sizeof(UChar),
                                             "zpPreparePassword"));
    if (!prepared) {
      usprep_close(profile);
      return DVK_ERR_NO_MEMORY;
    }
    error = U_ZERO_ERROR;
    needed = usprep_prepare(profile, reinterpret_cast<const UChar*>(password),
                            static_cast<int32_t>(length), prepared, needed + 1, USPREP_DEFAULT,
                            nullptr, &error);
  }
  usprep_close(profile);
  if (U_FAILURE(error)) {
    if (prepared) {
      dvkWipe(prepared, (static_cast<size_t>(needed) + 1) * sizeof(UChar));
      free(prepared);
    }
    return prepareFailed();
  }
  // Each UTF-16 unit yields at least one byte of UTF-8, so units past the 127th cannot reach the
  // result.
  int32_t units = std::min<int32_t>(needed, static_cast<int32_t>(kPreparedMax));
  // A cut through a surrogate pair would leave half a character that UTF-8 cannot hold.
  if (units > 0 && units < needed && U16_IS_LEAD(prepared[units - 1])) --units;
  // One UTF-16 unit takes at most three bytes in UTF-8; a surrogate pair takes four for its two
  // units.
  char utf8[kPreparedMax * 3 + 1];
  int32_t bytes = 0;
  error = U_ZERO_ERROR;
  if (units > 0) u_strToUTF8(utf8, sizeof(utf8), &bytes, prepared, units, &error);
  if (prepared) {
    dvkWipe(prepared, (static_cast<size_t>(needed) + 1) * sizeof(UChar));
    free(prepared);
  }
  if (U_FAILURE(error)) {
    dvkWipe(utf8, sizeof(utf8));
    return prepareFailed();
  }
  // The cut counts bytes and may fall inside a character: 100 characters of three bytes make 300,
  // and 127 bytes hold 42 of them and one byte of the next. Checking and saving both come through
  // here, so they cut alike.
  size_t n = std::min<size_t>(static_cast<size_t>(bytes), kPreparedMax);
  std::memcpy(out, utf8, n);
  out[n] = 0;
  *outLength = n;
  dvkWipe(utf8, sizeof(utf8));
  return 0;
}

// Hashes password, the 8 bytes at salt and, for owner values, the 48 bytes at userKey with
// SHA-256. Revision 5 stops there; later revisions feed the digest into hash2B. out32 is written
// only on success.
int zpHashPassword6(const uint8_t* password, size_t passwordLength, const uint8_t* salt,
                    const uint8_t* userKey, uint8_t* out32, int revision) {
  if (!salt || !out32 || (passwordLength && !password)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpHashPassword6");
    return DVK_ERR_INVALID_ARG;
  }
  zpSecurityCountDerivation();
  // Keeps hash2B within its buffers when a caller passes more.
  passwordLength = std::min(passwordLength, kPreparedMax);
  uint8_t k[64];
  ZPSha256State sha{};
  int status = 0;
  if (zpSha256Init(&sha) != ZPSHA_OK || zpSha256Process(&sha, password, passwordLength) != ZPSHA_OK ||
      zpSha256Process(&sha, salt, 8) != ZPSHA_OK ||
      (userKey && zpSha256Process(&sha, userKey, kUserKeyLength) != ZPSHA_OK)) {
    zpSha256Done(&sha, k);
    status = libraryFailed("SHA-256");
  } else if (zpSha256Done(&sha, k) != ZPSHA_OK) {
    status = libraryFailed("SHA-256");
  } else if (revision > 5) {
    status = hash2B(password, passwordLength, userKey, k);
  }
  if (status == 0) std::memcpy(out32, k, 32);
  dvkWipe(k, sizeof(k));
  return status;
}

// Needs the file key in place, since Perms is decrypted with it. The letters adb at bytes 9 to 11
// show that the key is right, and bytes 0 to 3 must repeat P.
int zpSecurityCheckPermsValues(ZPSecurity* security, const ZPEncryptValues* values) {
  if (!security || !values) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityCheckPerms");
    return DVK_ERR_INVALID_ARG;
  }
  if (!values->Perms) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "No Perms key in encrypt dict");
    return DVK_ERR_MISSING_KEY;
  }
  if (values->PermsLength < 16) {
    DVKERR(DVK_ERR_SYNTAX, "%s", "Perms key not correct length");
    return DVK_ERR_SYNTAX;
  }
  uint8_t block[16];
  if (!aes256(security->fileKey, false, false, values->Perms, block, 16))
    return libraryFailed("AES-256");
  int status = 0;
  if (block[9] != 'a' || block[10] != 'd' || block[11] != 'b') {
    status = DVK_ERR_PARSING;
    DVKERR(status, "%s", "Decrypted Permissions validation Error");
  } else if (!values->hasP) {
    status = DVK_ERR_MISSING_KEY;
    DVKERR(status, "%s", "No P key in encrypt dict");
  } else {
    // Lowest byte first: FC FF FF FF is 0xFFFFFFFC, which is P = -4.
    uint32_t stored = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                      static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
    if (stored != static_cast<uint32_t>(values->P)) {
      status = DVK_ERR_PARSING;
      DVKERR(status, "%s", "P key validation error");
    } else {
      // The record takes P only after it has matched the encrypted copy; on failure the
      // permissions stay as they were.
      security->permissions = values->P;
    }
  }
  dvkWipe(block, sizeof(block));
  return status;
}

int zpSecurityCheckUserR6Values(ZPSecurity* security, const ZPEncryptValues* values,
                                const ichar* password, int64_t length) {
  if (!security || !values) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityCheckUserR6");
    return DVK_ERR_INVALID_ARG;
  }
  return checkUserR6(security, values, password, length);
}

// Starts with retried false, so an empty owner password may fall back once to the user password in
// the record.
int zpSecurityCheckOwnerR6Values(ZPSecurity* security, const ZPEncryptValues* values,
                                 const ichar* password, int64_t length) {
  if (!security || !values) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSecurityCheckOwnerR6");
    return DVK_ERR_INVALID_ARG;
  }
  return checkOwnerR6(security, values, password, length, false);
}
