// Checking the signatures of a signed file. The signed bytes are read from the file the document
// was opened from, as it is on disk: the signature is what lies in the gap of its byte range, and
// the ranges must cover everything else of the revision the signer signed.
#include "security/zpsignature_verify.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>

#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/pdfdate.h"
#include "security/zpsigtrust.h"

namespace {

// walkFields stops at this depth. It bounds the recursion for fields that have no id, since those
// are not recorded in seen.
constexpr int kMaxFieldDepth = 32;

// A missing value and a value of another kind both give an empty string, so the result of a probe
// can be passed in without a test.
std::string nameOf(const ZPObj* value) {
  if (!value || value->kind != ZPOBJ_NAME || !value->payload.name) return std::string();
  return value->payload.name->text;
}

// Returns -1 for anything that is not a hexadecimal digit, white space included. For example 'b'
// gives 98 - 97 + 10 = 11.
int hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the time as UTC through timegm, so the local time zone does not shift it. 0 stands for no
// time or an unreadable one, and checkOne takes it to mean that nothing was claimed.
int64_t asn1Seconds(const ASN1_TIME* t) {
  struct tm parts = {};
  if (!t || !ASN1_TIME_to_tm(t, &parts)) return 0;
  return static_cast<int64_t>(timegm(&parts));
}

// Takes the newest entry of OpenSSL's error queue and then empties the queue. Call it straight
// after the failing call, before anything else clears or adds errors.
std::string libraryReason() {
  char text[256];
  ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
  ERR_clear_error();
  return text;
}

// A signed signature field met in the walk.
struct FoundField {
  std::string name;
  ZPDict* value;
  ZPDict* field;
};

// Every field below fields whose type (FT, inherited) is Sig and that has a V dictionary, depth
// first in field order. Fields met twice (a cycle, or a field shared) are visited once.
void walkFields(ZPDoc* doc, const ZPObj* fields, const std::string& parentName, const std::string& parentType,
                int depth, std::set<uint32_t>* seen, std::vector<FoundField>* out) {
  // The top-level fields are depth 0, so depths 0 to 32 are walked and anything deeper is silently
  // left out.
  if (depth > kMaxFieldDepth) return;
  const int32_t count = zpObjGetArrayCount(fields);
  for (int32_t i = 0; i < count; ++i) {
    ZPDict* field = zpDocGetDict(doc, zpArrayObjGet(fields, i));
    if (!field) continue;
    // Only fields with a nonzero id can be recognised when met again. The set is shared by the
    // whole walk, so a field listed under two parents is reported under the first one only.
    if (const uint32_t id = zpDictGetID(field)) {
      if (!seen->insert(id).second) continue;
    }
    char partial[ZPDICT_CSTRING_SIZE];
    std::string name = parentName;
    // Builds the full name from the partial ones: "form" with a kid "sig" gives "form.sig". A kid
    // without a T of its own keeps its parent's name.
    if (zpDictGetCString(field, "T", partial) >= 0) name = name.empty() ? partial : name + "." + partial;
    std::string type = nameOf(zpDictProbe(field, "FT"));
    if (type.empty()) type = parentType;
    if (type == "Sig") {
      if (ZPDict* value = zpDictProbeDict(field, "V")) out->push_back({name, value, field});
    }
    if (ZPObj* kids = zpDictProbe(field, "Kids"); kids && kids->kind == ZPOBJ_ARRAY)
      walkFields(doc, kids, name, type, depth + 1, seen, out);
  }
  // Absent keys are normal during the walk, so an error recorded by a probe must not outlive it.
  dvkErrorClear();
}

using CertStack = STACK_OF(X509);
using CrlStack = STACK_OF(X509_CRL);

// One chain check against the certificates of store; 1 verified, else the library's error in
// *error.
int verifyChain(const std::vector<X509*>& store, X509* signer, const std::vector<X509*>& carried,
                const std::vector<X509_CRL*>& crls, int64_t checkTime, int* error, std::vector<X509*>* chain) {
  // The result starts at -1 and the error at unspecified, so a failed allocation or setup is
  // reported as an unverified chain with an error to show.
  X509_STORE* anchors = X509_STORE_new();
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  CertStack* untrusted = sk_X509_new_null();
  CrlStack* lists = sk_X509_CRL_new_null();
  int result = -1;
  *error = X509_V_ERR_UNSPECIFIED;
  if (anchors && ctx && untrusted && lists) {
    // The store takes its own reference to each certificate, while the two stacks below only
    // borrow their pointers. That is why the stacks are later freed without freeing what they
    // hold.
    for (X509* cert : store) X509_STORE_add_cert(anchors, cert);
    for (X509* cert : carried) sk_X509_push(untrusted, cert);
    // A list is checked only when one speaks for the signer's issuer: without one the chain
    // check cannot say the certificate is revoked, and asking for it would fail every signature
    // whose authority publishes none.
    bool issuerList = false;
    for (X509_CRL* crl : crls) {
      sk_X509_CRL_push(lists, crl);
      if (X509_NAME_cmp(X509_CRL_get_issuer(crl), X509_get_issuer_name(signer)) == 0) issuerList = true;
    }
    // The carried certificates go in as untrusted: they may serve as links of the chain, but trust
    // comes only from the store.
    if (X509_STORE_CTX_init(ctx, anchors, signer, untrusted) == 1) {
      X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SMIME_SIGN);
      X509_STORE_CTX_set0_crls(ctx, lists);
      X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
      // PARTIAL_CHAIN lets any certificate of the store end the chain, even an intermediate one or
      // the signer's own, without its root. CHECK_SS_SIGNATURE also has the signature of a
      // self-signed certificate at the end checked.
      unsigned long flags = X509_V_FLAG_CHECK_SS_SIGNATURE | X509_V_FLAG_PARTIAL_CHAIN;
      // This flag asks for a revocation check of the signer's certificate alone, not of the
      // issuers above it, which fits the test for a list of the signer's issuer.
      if (issuerList) flags |= X509_V_FLAG_CRL_CHECK;
      X509_VERIFY_PARAM_set_flags(param, flags);
      X509_VERIFY_PARAM_set_depth(param, 8);
      // The signer's own claim of when it signed (M, signingTime) proves nothing, so the chain is
      // checked as of now unless the caller gives another time.
      if (checkTime > 0) X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(checkTime));
      result = X509_verify_cert(ctx);
      *error = X509_STORE_CTX_get_error(ctx);
      // The chain belongs to the context freed below, so each certificate gets a reference of its
      // own for the caller. Nothing is added on failure, which lets checkOne pass the same vector
      // to a second attempt.
      if (result == 1 && chain) {
        CertStack* got = X509_STORE_CTX_get0_chain(ctx);
        for (int i = 0; got && i < sk_X509_num(got); ++i) {
          X509* cert = sk_X509_value(got, i);
          X509_up_ref(cert);
          chain->push_back(cert);
        }
      }
    }
  }
  // The context points at the store and at both stacks, so it goes first.
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(anchors);
  sk_X509_free(untrusted);
  sk_X509_CRL_free(lists);
  ERR_clear_error();
  return result;
}

// Drops one reference per entry, so each pointer put in such a vector must own one. Emptying the
// vector makes a second call harmless.
void freeCerts(std::vector<X509*>* certs) {
  for (X509* cert : *certs) X509_free(cert);
  certs->clear();
}

void freeCrls(std::vector<X509_CRL*>* crls) {
  for (X509_CRL* crl : *crls) X509_CRL_free(crl);
  crls->clear();
}

bool weakDigest(int nid) { return nid == NID_md5 || nid == NID_md2 || nid == NID_md4; }

// The certificates of an adbe.x509.rsa_sha1 dictionary's Cert: a string (the signer's) or an array
// whose first string is the signer's.
void readCertEntry(ZPDict* v, std::vector<X509*>* out) {
  ZPObj* cert = zpDictProbe(v, "Cert");
  std::vector<ZPObj*> strings;
  if (cert && cert->kind == ZPOBJ_STRING) strings.push_back(cert);
  const int32_t count = cert && cert->kind == ZPOBJ_ARRAY ? zpObjGetArrayCount(cert) : 0;
  // At most 64 entries are looked at, which bounds the work an oversized array can cause.
  for (int32_t i = 0; i < count && i < 64; ++i)
    if (ZPObj* item = zpArrayObjGet(cert, i); item && item->kind == ZPOBJ_STRING) strings.push_back(item);
  for (ZPObj* item : strings) {
    if (!item->payload.str) continue;
    const auto* p = reinterpret_cast<const unsigned char*>(item->payload.str->bytes);
    // A string that does not parse as a certificate is skipped. Those that parse belong to out and
    // are released with freeCerts.
    if (X509* x = d2i_X509(nullptr, &p, static_cast<long>(item->payload.str->length))) out->push_back(x);
  }
  dvkErrorClear();
  ERR_clear_error();
}

}  // namespace

// Checks a bare RSA signature in three steps: unwrap the octet string, recover the signed digest
// with the signer's public key, and compare it with a digest of content. It says nothing about
// trust in the signer, which checkOne settles with verifyChain. A null signer is reported as a
// problem.
bool zpSigCheckRsaSha1(const std::string& der, const std::string& content, X509* signer, std::string* problem) {
  ERR_clear_error();
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  // Only the first DER object is parsed, so padding that fills the rest of the reserved space
  // after the signature does no harm.
  ASN1_OCTET_STRING* octets = d2i_ASN1_OCTET_STRING(nullptr, &p, static_cast<long>(der.size()));
  EVP_PKEY* key = signer ? X509_get0_pubkey(signer) : nullptr;
  bool valid = false;
  if (!octets) {
    *problem = "Signature type adbe.x509.rsa_sha1 could not digest Contents";
  } else if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
    *problem = "Signature type adbe.x509.rsa_sha1 needs an RSA signer certificate";
  } else {
    // The signer's key recovers the DigestInfo it signed: its algorithm and the digest.
    std::vector<unsigned char> info(static_cast<size_t>(std::max(EVP_PKEY_get_size(key), 1)));
    // Goes in as the size of the buffer and comes back as the length recovered. With a 2048-bit
    // key the buffer is 256 bytes, and a SHA-1 DigestInfo takes 35 of them.
    size_t length = info.size();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    // No digest is set on the context on purpose: the whole DigestInfo then comes back, and its
    // algorithm can be read from it instead of being assumed.
    const bool recovered = ctx && EVP_PKEY_verify_recover_init(ctx) == 1 &&
                           EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
                           EVP_PKEY_verify_recover(ctx, info.data(), &length, ASN1_STRING_get0_data(octets),
                                                   static_cast<size_t>(ASN1_STRING_length(octets))) == 1;
    EVP_PKEY_CTX_free(ctx);
    const unsigned char* q = info.data();
    X509_SIG* digestInfo = recovered ? d2i_X509_SIG(nullptr, &q, static_cast<long>(length)) : nullptr;
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_OCTET_STRING* digest = nullptr;
    // Both results point into digestInfo, which therefore has to live until the digests have been
    // compared.
    if (digestInfo) X509_SIG_get0(digestInfo, &algorithm, &digest);
    const ASN1_OBJECT* object = nullptr;
    if (algorithm) X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    const int nid = object ? OBJ_obj2nid(object) : NID_undef;
    // The digest follows what was signed, not the name of the subfilter, so a DigestInfo naming
    // SHA-256 is checked with SHA-256. An algorithm the library does not know leaves md null and
    // is refused below.
    const EVP_MD* md = nid != NID_undef ? EVP_get_digestbyname(OBJ_nid2sn(nid)) : nullptr;
    unsigned char computed[EVP_MAX_MD_SIZE];
    unsigned int computedLength = 0;
    if (!digest || !md) {
      *problem = "The signature does not verify with the signer's key";
    } else if (weakDigest(nid)) {
      *problem = "The signature's digest (MD5 or older) is not safe";
    } else if (!EVP_Digest(content.data(), content.size(), computed, &computedLength, md, nullptr)) {
      *problem = "Signature type adbe.x509.rsa_sha1 could not digest PDF";
    } else if (static_cast<int>(computedLength) != ASN1_STRING_length(digest) ||
               memcmp(computed, ASN1_STRING_get0_data(digest), computedLength) != 0) {
      *problem = "The document has changed since it was signed";
    } else {
      valid = true;
    }
    X509_SIG_free(digestInfo);
  }
  ASN1_OCTET_STRING_free(octets);
  ERR_clear_error();
  return valid;
}

namespace {

// Checks one signature of the file data.
void checkOne(ZPDoc* doc, const FoundField& found, const std::string& data, const ZPSigVerifyTrust& trust,
              zpDocDigitalSig* sig) {
  // The field's name and dictionary are set before any test can return, so a refused signature can
  // still be shown with its field.
  sig->field = found.name;
  sig->fieldDict = found.field;
  ZPDict* v = found.value;
  sig->subFilter = nameOf(zpDictProbe(v, "SubFilter"));
  char date[ZPDICT_CSTRING_SIZE];
  // This date is provisional: a signingTime among the signed attributes of the CMS replaces it
  // further down.
  if (zpDictGetCString(v, "M", date) > 0) sig->signingTime = static_cast<int64_t>(dvkPdfDateToTime(date));
  const bool rsaSha1 = sig->subFilter == "adbe.x509.rsa_sha1";
  // A missing SubFilter reads as an empty string and is refused here as well.
  if (sig->subFilter != "adbe.pkcs7.detached" && sig->subFilter != "ETSI.CAdES.detached" &&
      sig->subFilter != "adbe.pkcs7.sha1" && !rsaSha1) {
    sig->problem = "Signature SubFilter " + sig->subFilter + " is not valid for type 'Sig'";
    return;
  }
  ZPObj* range = zpDictProbe(v, "ByteRange");
  std::vector<int64_t> numbers;
  const int32_t count = range && range->kind == ZPOBJ_ARRAY ? zpObjGetArrayCount(range) : 0;
  // An entry that is not an integer becomes -1, which zpSigCheckByteRange refuses as negative.
  // Stopping at 16 loses nothing, because any count other than 4 is refused too.
  for (int32_t i = 0; i < count && i < 16; ++i) {
    ZPObj* n = zpArrayObjGet(range, i);
    numbers.push_back(n && n->kind == ZPOBJ_INT ? zpObjGetInt64(n) : -1);
  }
  dvkErrorClear();
  ZPSigByteRange checked = zpSigCheckByteRange(numbers.data(), static_cast<int32_t>(numbers.size()),
                                               reinterpret_cast<const uint8_t*>(data.data()),
                                               static_cast<int64_t>(data.size()));
  if (!checked.problem.empty()) {
    sig->problem = checked.problem;
    return;
  }
  sig->rangeEnd = checked.end;
  // Counts the bytes added after the signed revision: a file of 1500 bytes whose ranges end at
  // 1000 gives 300 + 200 = 500. It is recorded for the caller and does not make the signature
  // invalid.
  sig->appended = static_cast<int64_t>(data.size()) - checked.end;
  // The dictionary read must be the one whose gap was signed (in a clear file its Contents are
  // the gap's bytes).
  if (!zpDocGetEncryptDict(doc)) {
    // Without this comparison a dictionary could point its ByteRange at the gap of another
    // signature and pass with that one's result. Padding counts on both sides, since checked.der
    // holds the whole gap decoded.
    ZPObj* contents = zpDictProbe(v, "Contents");
    if (!contents || contents->kind != ZPOBJ_STRING || !contents->payload.str ||
        std::string(contents->payload.str->bytes, contents->payload.str->length) != checked.der) {
      dvkErrorClear();
      sig->problem = "The signature's Contents are not what its byte range leaves out";
      return;
    }
  }
  dvkErrorClear();
  // Joins the two ranges into the signed bytes. For [0 100 300 700] that is bytes 0 to 99 followed
  // by 300 to 999, 800 bytes in all.
  std::string content = data.substr(0, static_cast<size_t>(checked.gapStart));
  content.append(data, static_cast<size_t>(checked.gapEnd), static_cast<size_t>(checked.end - checked.gapEnd));
  X509* signer = nullptr;
  std::vector<X509*> carried;
  std::vector<X509_CRL*> crls;
  int64_t claimed = 0;
  if (rsaSha1) {
    // This type holds a bare signature without certificates, so the signer's must come from the
    // dictionary.
    readCertEntry(v, &carried);
    if (carried.empty()) {
      sig->problem = "Signature type adbe.x509.rsa_sha1 missing or badly formed Cert in Signature Dict!";
      return;
    }
    signer = carried.front();
    // signer and carried are released separately at the end, so signer needs a reference of its
    // own. zpSigCheckCMS hands its signer over the same way.
    X509_up_ref(signer);
    sig->valid = zpSigCheckRsaSha1(checked.der, content, signer, &sig->problem);
  } else {
    sig->valid = zpSigCheckCMS(checked.der, content, sig->subFilter, &sig->problem, &signer, &carried, &crls, &claimed);
  }
  if (claimed) sig->signingTime = claimed;
  if (signer) {
    char* who = zpCertGetEmail(signer);
    sig->signer = who ? who : "";
    free(who);
    // Copies pointers only; the references stay with trust and crls, so allCrls must not be passed
    // to freeCrls.
    std::vector<X509_CRL*> allCrls = trust.crls;
    allCrls.insert(allCrls.end(), crls.begin(), crls.end());
    int first = 0, second = 0;
    // Trust is judged even when the signature is invalid; the two results stay separate and are
    // combined in zpDocDigitalSigsVerifyBytes. The self-signed certificates are tried only after
    // the anchors fail.
    if (verifyChain(trust.anchors, signer, carried, allCrls, trust.checkTime, &first, &sig->chain) == 1) {
      sig->trusted = 1;
    } else if (verifyChain(trust.selfSigned, signer, carried, allCrls, trust.checkTime, &second, &sig->chain) == 1) {
      sig->trusted = 1;
    } else {
      // The self-signed check speaks only when there is something to check against, and an
      // issuer it lacks says less than what the anchors' check found.
      const int shown = trust.selfSigned.empty() || second == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ? first : second;
      sig->trustError = X509_verify_cert_error_string(shown);
      // The details still show who signed: the signer and the issuers it carries, up the names.
      X509* at = sig->chain.empty() ? signer : nullptr;
      // Climbs from the signer to its issuer and so on: a signer A issued by B, itself issued by
      // root R, gives A, B, R. X509_check_issued compares names and key identifiers without
      // checking signatures, so this list is for display and proves no trust. It ends at 8
      // entries, at a self-issued certificate, or when no issuer is carried. The std::find test
      // keeps certificates that name each other as issuer from looping.
      for (int depth = 0; at && depth < 8; ++depth) {
        X509_up_ref(at);
        sig->chain.push_back(at);
        if (X509_check_issued(at, at) == X509_V_OK) break;
        X509* issuer = nullptr;
        for (X509* cert : carried)
          if (cert != at && X509_check_issued(cert, at) == X509_V_OK &&
              std::find(sig->chain.begin(), sig->chain.end(), cert) == sig->chain.end())
            issuer = cert;
        at = issuer;
      }
    }
  } else {
    sig->trustError = "The signature names no signer certificate";
  }
  // The chain in sig holds references of its own, so it stays usable after these are released.
  X509_free(signer);
  freeCerts(&carried);
  freeCrls(&crls);
}

}  // namespace

// An empty problem in the result means the range was accepted, and only then are the other members
// meaningful. With [0 100 300 700] in a file of 1500 bytes, '<' must be at 100 and '>' at 299, the
// 198 digits between them decode to 99 bytes, and end is 1000.
ZPSigByteRange zpSigCheckByteRange(const int64_t* numbers, int32_t count, const uint8_t* data, int64_t fileSize) {
  ZPSigByteRange out;
  if (count != 4) {
    out.problem = "Byte Range badly formed in Signatures Dictionary!";
    return out;
  }
  for (int32_t i = 0; i < 4; ++i) {
    // Bounding each number by the file size first keeps the sums and differences below from
    // overflowing.
    if (numbers[i] < 0 || numbers[i] > fileSize) {
      out.problem = "Byte Range badly formed in Signatures Dictionary!";
      return out;
    }
  }
  // The first range starts the file and the second ends the revision: between them only the
  // signature, so that no byte of the revision goes unsigned.
  if (numbers[0] != 0) {
    out.problem = "The byte range does not start at the beginning of the file";
    return out;
  }
  out.gapStart = numbers[1];
  out.gapEnd = numbers[2];
  // The gap needs room for at least its two angle brackets, which also keeps the reads of data
  // below inside the file. The length is compared with what remains after gapEnd, so no sum can
  // pass the end.
  if (out.gapEnd < out.gapStart + 2 || numbers[3] > fileSize - out.gapEnd) {
    out.problem = "The byte range does not fit the file";
    return out;
  }
  out.end = out.gapEnd + numbers[3];
  if (data[out.gapStart] != '<' || data[out.gapEnd - 1] != '>') {
    out.problem = "The byte range leaves out more than the signature";
    return out;
  }
  // The brackets are not digits, hence the 2. An empty "<>" and an odd number of digits are both
  // refused.
  const int64_t digits = out.gapEnd - out.gapStart - 2;
  if (digits == 0 || digits % 2) {
    out.problem = "The byte range leaves out more than the signature";
    return out;
  }
  out.der.reserve(static_cast<size_t>(digits / 2));
  // The digit count is even, so the pairs end exactly before the closing bracket. White space
  // between digits is refused like any other foreign byte.
  for (int64_t i = out.gapStart + 1; i + 1 < out.gapEnd; i += 2) {
    const int high = hexValue(data[i]), low = hexValue(data[i + 1]);
    if (high < 0 || low < 0) {
      // Emptied so that a refused range does not hand out half a signature.
      out.der.clear();
      out.problem = "The byte range leaves out more than the signature";
      return out;
    }
    // Two digits make one byte: "41" gives 4 * 16 + 1 = 65.
    out.der.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

// Returns whether the signature holds over content, leaving trust in the signer to the caller.
// Once a signer entry is found, signer, carried, crls and claimed are filled as far as the CMS has
// them even when the result is false, so a failed signature can still be shown with its signer.
// The caller owns a reference to each certificate and list handed out.
bool zpSigCheckCMS(const std::string& der, const std::string& content, const std::string& subFilter,
                   std::string* problem, X509** signer, std::vector<X509*>* carried, std::vector<X509_CRL*>* crls,
                   int64_t* claimed) {
  *signer = nullptr;
  *claimed = 0;
  ERR_clear_error();
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size()));
  if (!cms) {
    *problem = "Could not load CMS from Contents Signature Dictionary";
    ERR_clear_error();
    return false;
  }
  bool valid = false;
  // Only signed data has signer entries; any other CMS type ends up as a signature without a
  // signer.
  STACK_OF(CMS_SignerInfo)* infos = OBJ_obj2nid(CMS_get0_type(cms)) == NID_pkcs7_signed ? CMS_get0_SignerInfos(cms) : nullptr;
  // The digest test, the signing time and the signer's certificate all come from the first signer
  // entry.
  CMS_SignerInfo* info = infos && sk_CMS_SignerInfo_num(infos) > 0 ? sk_CMS_SignerInfo_value(infos, 0) : nullptr;
  if (!info) {
    *problem = "The signature holds no signer";
  } else {
    X509_ALGOR* digestAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(info, nullptr, nullptr, &digestAlgorithm, nullptr);
    const ASN1_OBJECT* digestObject = nullptr;
    if (digestAlgorithm) X509_ALGOR_get0(&digestObject, nullptr, nullptr, digestAlgorithm);
    const int digest = digestObject ? OBJ_obj2nid(digestObject) : NID_undef;
    // The -1 starts the search at the first attribute, and a negative result means there is none.
    // The time is still only the signer's claim, which is why verifyChain does not use it.
    const int at = CMS_signed_get_attr_by_NID(info, NID_pkcs9_signingTime, -1);
    if (at >= 0) {
      ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(info, at), 0);
      if (value && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME))
        *claimed = asn1Seconds(reinterpret_cast<const ASN1_TIME*>(value->value.asn1_string));
    }
    BIO* out = BIO_new(BIO_s_mem());
    BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
    if (weakDigest(digest)) {
      // Collisions of these are made at will: what such a signature signs says nothing.
      *problem = "The signature's digest (MD5 or older) is not safe";
    } else if (!out || !in || content.size() > static_cast<size_t>(INT32_MAX)) {
      *problem = "Could not allocate memory from CMS";
    } else if (subFilter == "adbe.pkcs7.sha1") {
      // The signer signs the SHA-1 digest of the ranges, carried inside: its own signature over
      // that digest is checked first, then the digest against the ranges.
      if (CMS_verify(cms, nullptr, nullptr, nullptr, out, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        *problem = "The signer's signature does not verify: " + libraryReason();
      } else {
        char* carriedDigest = nullptr;
        // The pointer leads into the buffer of out, so out must not be freed before the
        // comparison. Lengths are compared first, so memcmp reads no further than the carried
        // digest goes.
        const long length = BIO_get_mem_data(out, &carriedDigest);
        unsigned char digestBytes[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        if (!EVP_Digest(content.data(), content.size(), digestBytes, &digestLength, EVP_sha1(), nullptr)) {
          *problem = "Could not digest the signed bytes";
        } else if (length != static_cast<long>(digestLength) || memcmp(carriedDigest, digestBytes, digestLength) != 0) {
          *problem = "The document has changed since it was signed";
        } else {
          valid = true;
        }
      }
    } else if (CMS_is_detached(cms) != 1) {
      // A detached signature signs the byte ranges, not a content of its own.
      *problem = "The signature carries content of its own instead of signing the document";
    } else {
      // The library copies the content of a memory BIO into one of its own, which it loses when
      // the signature's data cannot be set up: behind a filter the content is read in place.
      if (BIO* filter = BIO_new(BIO_f_null())) in = BIO_push(filter, in);
      // CMS_BINARY has the bytes digested as they are, without the line-end conversion for text
      // that would alter a PDF. CMS_NO_SIGNER_CERT_VERIFY leaves the certificate chain to
      // verifyChain, so an unknown signer does not make the signature invalid.
      if (CMS_verify(cms, nullptr, nullptr, in, nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        // The library's error text is all that tells a digest mismatch from other failures, so the
        // choice of message depends on its wording.
        const std::string reason = libraryReason();
        *problem = reason.find("digest failure") != std::string::npos || reason.find("content verify error") != std::string::npos
                       ? "The document has changed since it was signed"
                       : "The signature does not verify: " + reason;
      } else {
        valid = true;
      }
    }
    // Frees the filter together with the memory BIO behind it, or the memory BIO alone if no
    // filter was made.
    BIO_free_all(in);
    BIO_free(out);
    ERR_clear_error();
    // The signer's certificate, found by the signer's identifier among the certificates carried.
    STACK_OF(X509)* certs = CMS_get1_certs(cms);
    // Each certificate comes with a reference, which moves to carried; only the stack itself is
    // freed afterwards.
    if (certs) {
      X509* found = nullptr;
      // CMS_verify may already have matched the signer's certificate. Where it did not run, as
      // with a refused digest, the loop matches by identifier instead.
      CMS_SignerInfo_get0_algs(info, nullptr, &found, nullptr, nullptr);
      for (int i = 0; i < sk_X509_num(certs); ++i) {
        X509* cert = sk_X509_value(certs, i);
        if (!found && CMS_SignerInfo_cert_cmp(info, cert) == 0) found = cert;
        carried->push_back(cert);
      }
      sk_X509_free(certs);
      if (found) {
        // found is only borrowed, and carried has its own lifetime, so the caller gets a separate
        // reference.
        X509_up_ref(found);
        *signer = found;
      }
    }
    STACK_OF(X509_CRL)* lists = CMS_get1_crls(cms);
    // As with the certificates, the references move to crls and only the stack is freed.
    for (int i = 0; lists && i < sk_X509_CRL_num(lists); ++i) crls->push_back(sk_X509_CRL_value(lists, i));
    sk_X509_CRL_free(lists);
  }
  CMS_ContentInfo_free(cms);
  ERR_clear_error();
  return valid;
}

// Decides from the form's flags and a non-empty Fields array, without looking for a signature
// field or checking anything. SigFlags 3 sets both bits: signatures exist (1) and the file may
// only be appended to (2). appendOnly is reported even when the result is false, and may be null.
bool zpDocHasSignatures(ZPDoc* doc, bool* appendOnly) {
  if (appendOnly) *appendOnly = false;
  ZPDict* catalog = doc ? zpDocGetCatalog(doc) : nullptr;
  ZPDict* form = catalog ? zpDictProbeDict(catalog, "AcroForm") : nullptr;
  if (!form) {
    dvkErrorClear();
    return false;
  }
  ZPObj* flags = zpDictProbe(form, "SigFlags");
  ZPObj* fields = zpDictProbe(form, "Fields");
  const int64_t bits = flags && flags->kind == ZPOBJ_INT ? zpObjGetInt64(flags) : 0;
  if (appendOnly) *appendOnly = (bits & 2) != 0;
  const bool has = (bits & 1) && fields && fields->kind == ZPOBJ_ARRAY && zpObjGetArrayCount(fields) > 0;
  dvkErrorClear();
  return has;
}

// For a list that holds no results yet. It drops entries without releasing their certificates, so
// a used list goes through zpDocDigitalSigsClear first.
void zpDocDigitalSigsInit(zpDocDigitalSigs* list, ZPDoc* doc) {
  list->doc = doc;
  list->sigs.clear();
  list->status = 2;
  list->computed = false;
}

// Releases the chain certificates and forgets the result but keeps the document, so the list can
// be verified again.
void zpDocDigitalSigsClear(zpDocDigitalSigs* list) {
  for (zpDocDigitalSig& sig : list->sigs) freeCerts(&sig.chain);
  list->sigs.clear();
  list->status = 2;
  list->computed = false;
}

int zpDocDigitalSigsVerifyAll(zpDocDigitalSigs* list, int* status, const ZPSigVerifyTrust& trust) {
  zpDocDigitalSigsClear(list);
  *status = 2;
  const char* path = list->doc ? zpDocGetPath(list->doc) : nullptr;
  // A document without a path has no file to read; its bytes can go to zpDocDigitalSigsVerifyBytes
  // instead.
  if (!path || !*path) {
    DVKERR(DVK_ERR_SYNTAX, "%s", "Invalid doc for signature validation!");
    return DVK_ERR_SYNTAX;
  }
  std::string data;
  if (!dvkReadWholeFile(path, &data)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Could not open %s", path);
    return DVK_ERR_OPEN_FAILED;
  }
  return zpDocDigitalSigsVerifyBytes(list, data, status, trust);
}

// data must be the bytes the document was opened from, since its field dictionaries are compared
// with them. A return of 0 means only that the check was carried out; the verdict is in *status. A
// document without signatures is an error, not a good status.
int zpDocDigitalSigsVerifyBytes(zpDocDigitalSigs* list, const std::string& data, int* status,
                                const ZPSigVerifyTrust& trust) {
  zpDocDigitalSigsClear(list);
  *status = 2;
  std::vector<FoundField> found;
  ZPDict* catalog = zpDocGetCatalog(list->doc);
  ZPDict* form = catalog ? zpDictProbeDict(catalog, "AcroForm") : nullptr;
  ZPObj* fields = form ? zpDictProbe(form, "Fields") : nullptr;
  std::set<uint32_t> seen;
  if (fields && fields->kind == ZPOBJ_ARRAY) walkFields(list->doc, fields, "", "", 0, &seen, &found);
  dvkErrorClear();
  if (found.empty()) {
    DVKERR(DVK_ERR_PARSING, "%s", "No signature fields in the PDF!\n");
    return DVK_ERR_PARSING;
  }
  bool allValid = true, allTrusted = true;
  for (const FoundField& field : found) {
    ZPDict* v = field.value;
    // One dictionary without Filter ends the whole check. computed stays false, so
    // zpDocDigitalSigsGetStatus does not take the entries gathered so far for a result.
    if (!zpDictProbe(v, "Filter")) {
      dvkErrorClear();
      DVKERR(DVK_ERR_PARSING, "%s", "Filter missing from Signature Dict!\n");
      return DVK_ERR_PARSING;
    }
    const std::string type = nameOf(zpDictProbe(v, "Type"));
    dvkErrorClear();
    // A document time stamp signs no content of a signer's; it is not a signature to show.
    if (type == "DocTimeStamp") continue;
    list->sigs.emplace_back();
    // The reference holds only until the next emplace_back, which may move the entries.
    zpDocDigitalSig& sig = list->sigs.back();
    checkOne(list->doc, field, data, trust, &sig);
    allValid = allValid && sig.valid;
    allTrusted = allTrusted && sig.trusted;
  }
  // Reached when every field found held a document time stamp.
  if (list->sigs.empty()) {
    DVKERR(DVK_ERR_PARSING, "%s", "No signature fields in the PDF!\n");
    return DVK_ERR_PARSING;
  }
  // 0 means all valid and trusted, 1 all valid but at least one not trusted, 2 at least one
  // invalid. Two valid signatures of which one is trusted give 1; an invalid one gives 2 whatever
  // the trust.
  list->status = !allValid ? 2 : allTrusted ? 0 : 1;
  list->computed = true;
  *status = list->status;
  return 0;
}

// The first completed check is kept, so trust is ignored on later calls until the list is cleared.
// A check that failed with an error is not kept and runs again.
int zpDocDigitalSigsGetStatus(zpDocDigitalSigs* list, int* status, const ZPSigVerifyTrust& trust) {
  if (list->computed) {
    *status = list->status;
    return 0;
  }
  return zpDocDigitalSigsVerifyAll(list, status, trust);
}

// Each store is fetched only if the one before it came, so testing the last covers all three. On
// failure out is left as it was.
int zpSigVerifyTrustFromStore(SignatureTrust* store, ZPSigVerifyTrust* out) {
  ZPCertStore* lists = store->getTrustListCerts();
  ZPCertStore* anchors = lists ? store->getUserAnchors() : nullptr;
  ZPCertStore* selfSigned = anchors ? store->getUserSelfSigned() : nullptr;
  if (!selfSigned) {
    zpCertStoreFree(lists);
    zpCertStoreFree(anchors);
    return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  }
  // Certificates of the trust lists and the user's own anchors count alike from here on. Each gets
  // a reference, because the stores are freed below.
  for (ZPCertStore* from : {lists, anchors}) {
    for (const ZPTrustEntry& entry : from->entries) {
      X509_up_ref(entry.cert);
      out->anchors.push_back(entry.cert);
    }
  }
  for (const ZPTrustEntry& entry : selfSigned->entries) {
    X509_up_ref(entry.cert);
    out->selfSigned.push_back(entry.cert);
  }
  zpCertStoreFree(lists);
  zpCertStoreFree(anchors);
  zpCertStoreFree(selfSigned);
  // Having no revocation list is not an error; chains are then checked only against lists the
  // signatures carry.
  if (X509_CRL* crl = store->getRevocationList()) {
    X509_CRL_up_ref(crl);
    out->crls.push_back(crl);
  }
  dvkErrorClear();
  return 0;
}

// May be called as soon as verification is done, because the chains in the results hold their own
// references.
void zpSigVerifyTrustFree(ZPSigVerifyTrust* trust) {
  freeCerts(&trust->anchors);
  freeCerts(&trust->selfSigned);
  freeCrls(&trust->crls);
}

// Accepts PEM and DER, trying PEM first. The caller owns the list returned and frees it with
// X509_CRL_free.
X509_CRL* zpReadCRLFile(const char* path) {
  std::string bytes;
  if (!dvkReadWholeFile(path, &bytes)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Could not open %s", path ? path : "");
    return nullptr;
  }
  X509_CRL* crl = nullptr;
  if (BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()))) {
    crl = PEM_read_bio_X509_CRL(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
  }
  if (!crl) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(bytes.size()));
  }
  // A DER file leaves the errors of the PEM attempt in the queue even though it was read, so they
  // are cleared on success too.
  ERR_clear_error();
  if (!crl) DVKERR(DVK_ERR_PARSING, "Could not parse %s as a revocation list", path);
  return crl;
}
