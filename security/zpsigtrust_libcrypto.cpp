// The certificate functions of libcrypto that the trust store calls, reached as the ciphers are
// (libcrypto_loader.h).
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/opensslv.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "runtime/libcrypto_loader.h"

extern "C" {

// Defines functions under libcrypto's own names and signatures, so the trust store calls them as
// if it were linked to the library. Each body passes its name and arguments to a macro from
// libcrypto_loader.h. Those that return something also pass a value the caller already reads as
// failure: a null pointer, 0, a negative number or NID_undef. A new wrapper needs the value its
// callers test for.
X509* d2i_X509(X509** out, const unsigned char** in, long length) { TAVELO_CRYPTO_CALL(d2i_X509, nullptr, out, in, length); }
int i2d_X509(const X509* cert, unsigned char** out) { TAVELO_CRYPTO_CALL(i2d_X509, -1, cert, out); }
PKCS7* d2i_PKCS7(PKCS7** out, const unsigned char** in, long length) { TAVELO_CRYPTO_CALL(d2i_PKCS7, nullptr, out, in, length); }
void PKCS7_free(PKCS7* p7) { TAVELO_CRYPTO_VOID(PKCS7_free, p7); }
void X509_free(X509* cert) { TAVELO_CRYPTO_VOID(X509_free, cert); }
int X509_up_ref(X509* cert) { TAVELO_CRYPTO_CALL(X509_up_ref, 0, cert); }
// Zero would mean that the two certificates are equal, so the failure value must be nonzero; -2
// keeps a failed comparison from looking like a match.
int X509_cmp(const X509* a, const X509* b) { TAVELO_CRYPTO_CALL(X509_cmp, -2, a, b); }
X509_NAME* X509_get_subject_name(const X509* cert) { TAVELO_CRYPTO_CALL(X509_get_subject_name, nullptr, cert); }
const ASN1_TIME* X509_get0_notAfter(const X509* cert) { TAVELO_CRYPTO_CALL(X509_get0_notAfter, nullptr, cert); }
const ASN1_TIME* X509_get0_notBefore(const X509* cert) { TAVELO_CRYPTO_CALL(X509_get0_notBefore, nullptr, cert); }
int X509_NAME_get_index_by_NID(const X509_NAME* name, int nid, int last) {
  TAVELO_CRYPTO_CALL(X509_NAME_get_index_by_NID, -1, name, nid, last);
}
X509_NAME_ENTRY* X509_NAME_get_entry(const X509_NAME* name, int at) { TAVELO_CRYPTO_CALL(X509_NAME_get_entry, nullptr, name, at); }
ASN1_STRING* X509_NAME_ENTRY_get_data(const X509_NAME_ENTRY* entry) {
  TAVELO_CRYPTO_CALL(X509_NAME_ENTRY_get_data, nullptr, entry);
}
int ASN1_STRING_to_UTF8(unsigned char** out, const ASN1_STRING* in) { TAVELO_CRYPTO_CALL(ASN1_STRING_to_UTF8, -1, out, in); }
int ASN1_TIME_to_tm(const ASN1_TIME* time, struct tm* out) { TAVELO_CRYPTO_CALL(ASN1_TIME_to_tm, 0, time, out); }
int OBJ_obj2nid(const ASN1_OBJECT* object) { TAVELO_CRYPTO_CALL(OBJ_obj2nid, NID_undef, object); }
// With -1 a loop that counts from 0 up to the size does not run at all.
int OPENSSL_sk_num(const OPENSSL_STACK* stack) { TAVELO_CRYPTO_CALL(OPENSSL_sk_num, -1, stack); }
void* OPENSSL_sk_value(const OPENSSL_STACK* stack, int at) { TAVELO_CRYPTO_CALL(OPENSSL_sk_value, nullptr, stack, at); }
// OPENSSL_free is a macro over this function that adds the file and line, so buffers from
// ASN1_STRING_to_UTF8 are released through here.
void CRYPTO_free(void* data, const char* file, int line) { TAVELO_CRYPTO_VOID(CRYPTO_free, data, file, line); }
BIO* BIO_new_mem_buf(const void* data, int length) { TAVELO_CRYPTO_CALL(BIO_new_mem_buf, nullptr, data, length); }
int BIO_free(BIO* bio) { TAVELO_CRYPTO_CALL(BIO_free, 0, bio); }
X509* PEM_read_bio_X509(BIO* bio, X509** out, pem_password_cb* callback, void* user) {
  TAVELO_CRYPTO_CALL(PEM_read_bio_X509, nullptr, bio, out, callback, user);
}
PKCS7* PEM_read_bio_PKCS7(BIO* bio, PKCS7** out, pem_password_cb* callback, void* user) {
  TAVELO_CRYPTO_CALL(PEM_read_bio_PKCS7, nullptr, bio, out, callback, user);
}

}  // extern "C"
