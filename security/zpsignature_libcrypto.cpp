// The CMS, PKCS#12, key, store and revocation-list functions of libcrypto that signing and
// verification call, reached as the ciphers are (libcrypto_loader.h).
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "runtime/libcrypto_loader.h"

extern "C" {

// Memory input and output.
const BIO_METHOD* BIO_s_mem(void) { TAVELO_CRYPTO_CALL(BIO_s_mem, nullptr); }
// These functions carry libcrypto's own names and signatures, so callers include the normal
// headers and link to them. The value after the name is the result when the call cannot be passed
// on, chosen to be the one that callers of that function already take for a failure: here NULL.
BIO* BIO_new(const BIO_METHOD* type) { TAVELO_CRYPTO_CALL(BIO_new, nullptr, type); }
const BIO_METHOD* BIO_f_null(void) { TAVELO_CRYPTO_CALL(BIO_f_null, nullptr); }
BIO* BIO_push(BIO* filter, BIO* next) { TAVELO_CRYPTO_CALL(BIO_push, nullptr, filter, next); }
// A void function has no result to fall back on; the macro for these takes the arguments alone.
void BIO_free_all(BIO* bio) { TAVELO_CRYPTO_VOID(BIO_free_all, bio); }
// Many BIO operations in the OpenSSL headers are macros over this function, so they need no
// wrapper of their own.
long BIO_ctrl(BIO* bio, int cmd, long larg, void* parg) { TAVELO_CRYPTO_CALL(BIO_ctrl, 0, bio, cmd, larg, parg); }
int BIO_write(BIO* bio, const void* data, int length) { TAVELO_CRYPTO_CALL(BIO_write, -1, bio, data, length); }

// Errors.
unsigned long ERR_peek_last_error(void) { TAVELO_CRYPTO_CALL(ERR_peek_last_error, 0ul); }
void ERR_clear_error(void) { TAVELO_CRYPTO_VOID(ERR_clear_error); }
// The buffer is made an empty string first, so the caller can print it even if nothing else is
// written to it. A length of 0 leaves no byte to write.
void ERR_error_string_n(unsigned long e, char* buf, size_t len) {
  if (len) buf[0] = 0;
  TAVELO_CRYPTO_VOID(ERR_error_string_n, e, buf, len);
}

// Stacks.
OPENSSL_STACK* OPENSSL_sk_new_null(void) { TAVELO_CRYPTO_CALL(OPENSSL_sk_new_null, nullptr); }
// The typed stack calls of the headers, such as those for X509, end in these untyped ones. 0 says
// that the item was not added, so it still belongs to the caller.
int OPENSSL_sk_push(OPENSSL_STACK* stack, const void* data) { TAVELO_CRYPTO_CALL(OPENSSL_sk_push, 0, stack, data); }
void OPENSSL_sk_free(OPENSSL_STACK* stack) { TAVELO_CRYPTO_VOID(OPENSSL_sk_free, stack); }
// fn is called for the elements before the stack itself goes, while OPENSSL_sk_free leaves the
// elements alone.
void OPENSSL_sk_pop_free(OPENSSL_STACK* stack, void (*fn)(void*)) { TAVELO_CRYPTO_VOID(OPENSSL_sk_pop_free, stack, fn); }

// Keys and digests.
void EVP_PKEY_free(EVP_PKEY* key) { TAVELO_CRYPTO_VOID(EVP_PKEY_free, key); }
// On 0 no reference was taken, so there is none to give back.
int EVP_PKEY_up_ref(EVP_PKEY* key) { TAVELO_CRYPTO_CALL(EVP_PKEY_up_ref, 0, key); }
// zpDigitalSigDummySize adds this size to the room it reserves; 0 adds nothing.
int EVP_PKEY_get_size(const EVP_PKEY* key) { TAVELO_CRYPTO_CALL(EVP_PKEY_get_size, 0, key); }
int EVP_PKEY_get_base_id(const EVP_PKEY* key) { TAVELO_CRYPTO_CALL(EVP_PKEY_get_base_id, 0, key); }
const EVP_MD* EVP_sha1(void) { TAVELO_CRYPTO_CALL(EVP_sha1, nullptr); }
// Gives a reference that the caller frees; X509_get0_pubkey below lends the certificate's own key,
// which must not be freed.
EVP_PKEY* X509_get_pubkey(X509* cert) { TAVELO_CRYPTO_CALL(X509_get_pubkey, nullptr, cert); }
EVP_PKEY* X509_get0_pubkey(const X509* cert) { TAVELO_CRYPTO_CALL(X509_get0_pubkey, nullptr, cert); }
int X509_check_private_key(const X509* cert, const EVP_PKEY* key) { TAVELO_CRYPTO_CALL(X509_check_private_key, 0, cert, key); }

// PKCS#12.
PKCS12* d2i_PKCS12(PKCS12** out, const unsigned char** in, long length) { TAVELO_CRYPTO_CALL(d2i_PKCS12, nullptr, out, in, length); }
void PKCS12_free(PKCS12* p12) { TAVELO_CRYPTO_VOID(PKCS12_free, p12); }
// 0 is a failure. zpDigitalSigPfx sets its three result pointers to NULL beforehand, so they are
// defined whatever happens here.
int PKCS12_parse(PKCS12* p12, const char* pass, EVP_PKEY** key, X509** cert, STACK_OF(X509) * *ca) {
  TAVELO_CRYPTO_CALL(PKCS12_parse, 0, p12, pass, key, cert, ca);
}

// CMS.
CMS_ContentInfo* CMS_sign(X509* cert, EVP_PKEY* key, STACK_OF(X509) * certs, BIO* data, unsigned int flags) {
  TAVELO_CRYPTO_CALL(CMS_sign, nullptr, cert, key, certs, data, flags);
}
CMS_SignerInfo* CMS_add1_signer(CMS_ContentInfo* cms, X509* signer, EVP_PKEY* key, const EVP_MD* md, unsigned int flags) {
  TAVELO_CRYPTO_CALL(CMS_add1_signer, nullptr, cms, signer, key, md, flags);
}
int CMS_add1_cert(CMS_ContentInfo* cms, X509* cert) { TAVELO_CRYPTO_CALL(CMS_add1_cert, 0, cms, cert); }
int CMS_final(CMS_ContentInfo* cms, BIO* data, BIO* dcont, unsigned int flags) {
  TAVELO_CRYPTO_CALL(CMS_final, 0, cms, data, dcont, flags);
}
// The fallback 0 means not verified, so a call that never ran cannot pass for a good signature.
int CMS_verify(CMS_ContentInfo* cms, STACK_OF(X509) * certs, X509_STORE* store, BIO* dcont, BIO* out, unsigned int flags) {
  TAVELO_CRYPTO_CALL(CMS_verify, 0, cms, certs, store, dcont, out, flags);
}
// 0 and 1 are both answers here, attached and detached, so failure needs -1.
int CMS_is_detached(CMS_ContentInfo* cms) { TAVELO_CRYPTO_CALL(CMS_is_detached, -1, cms); }
void CMS_ContentInfo_free(CMS_ContentInfo* cms) { TAVELO_CRYPTO_VOID(CMS_ContentInfo_free, cms); }
CMS_ContentInfo* d2i_CMS_ContentInfo(CMS_ContentInfo** out, const unsigned char** in, long length) {
  TAVELO_CRYPTO_CALL(d2i_CMS_ContentInfo, nullptr, out, in, length);
}
// Gives the length of the encoding, and with a NULL out it only measures; a result of 0 or less is
// a failure.
int i2d_CMS_ContentInfo(const CMS_ContentInfo* cms, unsigned char** out) { TAVELO_CRYPTO_CALL(i2d_CMS_ContentInfo, -1, cms, out); }
const ASN1_OBJECT* CMS_get0_type(const CMS_ContentInfo* cms) { TAVELO_CRYPTO_CALL(CMS_get0_type, nullptr, cms); }
// The stack belongs to the message and must not be freed.
STACK_OF(CMS_SignerInfo) * CMS_get0_SignerInfos(CMS_ContentInfo* cms) { TAVELO_CRYPTO_CALL(CMS_get0_SignerInfos, nullptr, cms); }
// The stack is the caller's to free, but the certificates in it still belong to the message.
STACK_OF(X509) * CMS_get0_signers(CMS_ContentInfo* cms) { TAVELO_CRYPTO_CALL(CMS_get0_signers, nullptr, cms); }
// Here both the stack and the certificates in it are the caller's, and the same goes for the
// revocation lists below. NULL can also mean that the message holds none.
STACK_OF(X509) * CMS_get1_certs(CMS_ContentInfo* cms) { TAVELO_CRYPTO_CALL(CMS_get1_certs, nullptr, cms); }
STACK_OF(X509_CRL) * CMS_get1_crls(CMS_ContentInfo* cms) { TAVELO_CRYPTO_CALL(CMS_get1_crls, nullptr, cms); }
// Nothing reports a failure, so callers should set the pointers they pass before the call.
void CMS_SignerInfo_get0_algs(CMS_SignerInfo* si, EVP_PKEY** pk, X509** signer, X509_ALGOR** pdig, X509_ALGOR** psig) {
  TAVELO_CRYPTO_VOID(CMS_SignerInfo_get0_algs, si, pk, signer, pdig, psig);
}
// With a len of -1, bytes is an ASN.1 string structure rather than raw data; the signing time is
// passed that way.
int CMS_signed_add1_attr_by_NID(CMS_SignerInfo* si, int nid, int type, const void* bytes, int len) {
  TAVELO_CRYPTO_CALL(CMS_signed_add1_attr_by_NID, 0, si, nid, type, bytes, len);
}
// The result is an index and 0 is the first attribute, so not found has to be -1. A lastpos of -1
// starts the search at the beginning.
int CMS_signed_get_attr_by_NID(const CMS_SignerInfo* si, int nid, int lastpos) {
  TAVELO_CRYPTO_CALL(CMS_signed_get_attr_by_NID, -1, si, nid, lastpos);
}
X509_ATTRIBUTE* CMS_signed_get_attr(const CMS_SignerInfo* si, int loc) { TAVELO_CRYPTO_CALL(CMS_signed_get_attr, nullptr, si, loc); }
int CMS_unsigned_get_attr_by_NID(const CMS_SignerInfo* si, int nid, int lastpos) {
  TAVELO_CRYPTO_CALL(CMS_unsigned_get_attr_by_NID, -1, si, nid, lastpos);
}
ASN1_TYPE* X509_ATTRIBUTE_get0_type(X509_ATTRIBUTE* attr, int idx) { TAVELO_CRYPTO_CALL(X509_ATTRIBUTE_get0_type, nullptr, attr, idx); }
// The results are lent by algor and stay valid as long as it does.
void X509_ALGOR_get0(const ASN1_OBJECT** paobj, int* pptype, const void** ppval, const X509_ALGOR* algor) {
  TAVELO_CRYPTO_VOID(X509_ALGOR_get0, paobj, pptype, ppval, algor);
}

// Times.
ASN1_TIME* ASN1_TIME_adj(ASN1_TIME* s, time_t t, int offset_day, long offset_sec) {
  // With a NULL s a new time is made, which the caller frees. The year decides between UTCTime and
  // GeneralizedTime.
  TAVELO_CRYPTO_CALL(ASN1_TIME_adj, nullptr, s, t, offset_day, offset_sec);
}
void ASN1_TIME_free(ASN1_TIME* t) { TAVELO_CRYPTO_VOID(ASN1_TIME_free, t); }

// Stores, chains and revocation lists.
X509_STORE* X509_STORE_new(void) { TAVELO_CRYPTO_CALL(X509_STORE_new, nullptr); }
void X509_STORE_free(X509_STORE* store) { TAVELO_CRYPTO_VOID(X509_STORE_free, store); }
// The store takes a reference of its own, so the caller keeps and frees its certificate as before.
int X509_STORE_add_cert(X509_STORE* store, X509* cert) { TAVELO_CRYPTO_CALL(X509_STORE_add_cert, 0, store, cert); }
X509_STORE_CTX* X509_STORE_CTX_new(void) { TAVELO_CRYPTO_CALL(X509_STORE_CTX_new, nullptr); }
void X509_STORE_CTX_free(X509_STORE_CTX* ctx) { TAVELO_CRYPTO_VOID(X509_STORE_CTX_free, ctx); }
// chain holds untrusted certificates that may help to build the path. It is not copied, so it must
// outlive the context.
int X509_STORE_CTX_init(X509_STORE_CTX* ctx, X509_STORE* store, X509* cert, STACK_OF(X509) * chain) {
  TAVELO_CRYPTO_CALL(X509_STORE_CTX_init, 0, ctx, store, cert, chain);
}
// The context borrows the lists: the caller frees them, after the context is done with them.
void X509_STORE_CTX_set0_crls(X509_STORE_CTX* ctx, STACK_OF(X509_CRL) * crls) { TAVELO_CRYPTO_VOID(X509_STORE_CTX_set0_crls, ctx, crls); }
int X509_STORE_CTX_set_purpose(X509_STORE_CTX* ctx, int purpose) { TAVELO_CRYPTO_CALL(X509_STORE_CTX_set_purpose, 0, ctx, purpose); }
X509_VERIFY_PARAM* X509_STORE_CTX_get0_param(const X509_STORE_CTX* ctx) { TAVELO_CRYPTO_CALL(X509_STORE_CTX_get0_param, nullptr, ctx); }
int X509_VERIFY_PARAM_set_flags(X509_VERIFY_PARAM* param, unsigned long flags) {
  TAVELO_CRYPTO_CALL(X509_VERIFY_PARAM_set_flags, 0, param, flags);
}
void X509_VERIFY_PARAM_set_depth(X509_VERIFY_PARAM* param, int depth) { TAVELO_CRYPTO_VOID(X509_VERIFY_PARAM_set_depth, param, depth); }
// Makes validity be judged at t instead of at the current time.
void X509_VERIFY_PARAM_set_time(X509_VERIFY_PARAM* param, time_t t) { TAVELO_CRYPTO_VOID(X509_VERIFY_PARAM_set_time, param, t); }
// 1 is a valid chain, 0 an invalid one and a negative value a check that could not be made. Since
// -1 is true in a condition, callers have to compare with 0 or 1.
int X509_verify_cert(X509_STORE_CTX* ctx) { TAVELO_CRYPTO_CALL(X509_verify_cert, -1, ctx); }
// 0 would be X509_V_OK, so the fallback has to be an error code; X509_check_issued below follows
// the same rule.
int X509_STORE_CTX_get_error(const X509_STORE_CTX* ctx) { TAVELO_CRYPTO_CALL(X509_STORE_CTX_get_error, X509_V_ERR_UNSPECIFIED, ctx); }
// The fallback is a constant text rather than NULL, so the result can go straight into a message.
const char* X509_verify_cert_error_string(long n) { TAVELO_CRYPTO_CALL(X509_verify_cert_error_string, "unknown certificate error", n); }
int X509_check_issued(X509* issuer, X509* subject) { TAVELO_CRYPTO_CALL(X509_check_issued, X509_V_ERR_UNSPECIFIED, issuer, subject); }
STACK_OF(X509) * X509_STORE_CTX_get0_chain(const X509_STORE_CTX* ctx) { TAVELO_CRYPTO_CALL(X509_STORE_CTX_get0_chain, nullptr, ctx); }
X509_NAME* X509_get_issuer_name(const X509* cert) { TAVELO_CRYPTO_CALL(X509_get_issuer_name, nullptr, cert); }
// 0 means equal names, so failure is -2, the value libcrypto itself uses for an error.
int X509_NAME_cmp(const X509_NAME* a, const X509_NAME* b) { TAVELO_CRYPTO_CALL(X509_NAME_cmp, -2, a, b); }
X509_CRL* d2i_X509_CRL(X509_CRL** out, const unsigned char** in, long length) { TAVELO_CRYPTO_CALL(d2i_X509_CRL, nullptr, out, in, length); }
X509_CRL* PEM_read_bio_X509_CRL(BIO* bio, X509_CRL** out, pem_password_cb* callback, void* user) {
  TAVELO_CRYPTO_CALL(PEM_read_bio_X509_CRL, nullptr, bio, out, callback, user);
}
void X509_CRL_free(X509_CRL* crl) { TAVELO_CRYPTO_VOID(X509_CRL_free, crl); }
int X509_CRL_up_ref(X509_CRL* crl) { TAVELO_CRYPTO_CALL(X509_CRL_up_ref, 0, crl); }
X509_NAME* X509_CRL_get_issuer(const X509_CRL* crl) { TAVELO_CRYPTO_CALL(X509_CRL_get_issuer, nullptr, crl); }
// 1 is a good signature, 0 a bad one and a negative value an error, so a plain test for non-zero
// is not enough.
int X509_CRL_verify(X509_CRL* crl, EVP_PKEY* key) { TAVELO_CRYPTO_CALL(X509_CRL_verify, -1, crl, key); }
int i2d_X509_CRL(const X509_CRL* crl, unsigned char** out) { TAVELO_CRYPTO_CALL(i2d_X509_CRL, -1, crl, out); }

}  // extern "C"

extern "C" {
// 0 means that the certificate is the signer's; the fallback reads as no match.
int CMS_SignerInfo_cert_cmp(CMS_SignerInfo* si, X509* cert) { TAVELO_CRYPTO_CALL(CMS_SignerInfo_cert_cmp, -1, si, cert); }
}  // extern "C"

// The RSA signatures of adbe.x509.rsa_sha1.
extern "C" {
ASN1_OCTET_STRING* d2i_ASN1_OCTET_STRING(ASN1_OCTET_STRING** out, const unsigned char** in, long length) {
  TAVELO_CRYPTO_CALL(d2i_ASN1_OCTET_STRING, nullptr, out, in, length);
}
void ASN1_OCTET_STRING_free(ASN1_OCTET_STRING* s) { TAVELO_CRYPTO_VOID(ASN1_OCTET_STRING_free, s); }
// The bytes belong to the string and need not end in a zero byte, so they go together with
// ASN1_STRING_length.
const unsigned char* ASN1_STRING_get0_data(const ASN1_STRING* s) { TAVELO_CRYPTO_CALL(ASN1_STRING_get0_data, nullptr, s); }
int ASN1_STRING_length(const ASN1_STRING* s) { TAVELO_CRYPTO_CALL(ASN1_STRING_length, 0, s); }
EVP_PKEY_CTX* EVP_PKEY_CTX_new(EVP_PKEY* key, ENGINE* e) { TAVELO_CRYPTO_CALL(EVP_PKEY_CTX_new, nullptr, key, e); }
void EVP_PKEY_CTX_free(EVP_PKEY_CTX* ctx) { TAVELO_CRYPTO_VOID(EVP_PKEY_CTX_free, ctx); }
// This comes after EVP_PKEY_CTX_new and before the padding is set and the digest recovered.
int EVP_PKEY_verify_recover_init(EVP_PKEY_CTX* ctx) { TAVELO_CRYPTO_CALL(EVP_PKEY_verify_recover_init, 0, ctx); }
// *routlen is the size of rout on entry and the length of the recovered data on return.
int EVP_PKEY_verify_recover(EVP_PKEY_CTX* ctx, unsigned char* rout, size_t* routlen, const unsigned char* sig, size_t siglen) {
  TAVELO_CRYPTO_CALL(EVP_PKEY_verify_recover, 0, ctx, rout, routlen, sig, siglen);
}
int EVP_PKEY_CTX_set_rsa_padding(EVP_PKEY_CTX* ctx, int pad) { TAVELO_CRYPTO_CALL(EVP_PKEY_CTX_set_rsa_padding, 0, ctx, pad); }
X509_SIG* d2i_X509_SIG(X509_SIG** out, const unsigned char** in, long length) { TAVELO_CRYPTO_CALL(d2i_X509_SIG, nullptr, out, in, length); }
void X509_SIG_free(X509_SIG* sig) { TAVELO_CRYPTO_VOID(X509_SIG_free, sig); }
// Both results point into sig, so they must not be used after X509_SIG_free.
void X509_SIG_get0(const X509_SIG* sig, const X509_ALGOR** alg, const ASN1_OCTET_STRING** digest) {
  TAVELO_CRYPTO_VOID(X509_SIG_get0, sig, alg, digest);
}
const EVP_MD* EVP_get_digestbyname(const char* name) { TAVELO_CRYPTO_CALL(EVP_get_digestbyname, nullptr, name); }
const char* OBJ_nid2sn(int n) { TAVELO_CRYPTO_CALL(OBJ_nid2sn, nullptr, n); }
}  // extern "C"
