// libFuzzer target: arbitrary bytes read as the gap of a byte range and as a CMS signature of each
// kind the verifier checks (detached, and the SHA-1 digest carried inside), over content taken
// from the input itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <openssl/x509.h>

#include "runtime/diag.h"
#include "runtime/global.h"
#include "security/zpsignature_verify.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes give a byte range over the rest.
  if (size >= 8) {
    int64_t numbers[4] = {0, data[0] | data[1] << 8, data[2] | data[3] << 8, data[4] | data[5] << 8};
    ZPSigByteRange range = zpSigCheckByteRange(numbers, 4, data, static_cast<int64_t>(size));
    if (range.problem.empty() && (range.end > static_cast<int64_t>(size) || range.gapEnd < range.gapStart)) abort();
  }
  const std::string der(reinterpret_cast<const char*>(data), size);
  const std::string content = der.substr(0, size / 2);
  for (const char* kind : {"adbe.pkcs7.detached", "adbe.pkcs7.sha1"}) {
    std::string problem;
    X509* signer = nullptr;
    std::vector<X509*> carried;
    std::vector<X509_CRL*> crls;
    int64_t claimed = 0;
    const bool valid = zpSigCheckCMS(der, content, kind, &problem, &signer, &carried, &crls, &claimed);
    if (!valid && problem.empty()) abort();
    X509_free(signer);
    for (X509* cert : carried) X509_free(cert);
    for (X509_CRL* crl : crls) X509_CRL_free(crl);
  }
  dvkErrorClear();
  return 0;
}
