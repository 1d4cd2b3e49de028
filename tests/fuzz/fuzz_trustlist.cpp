// libFuzzer target: arbitrary bytes read as a downloaded trust list, and as the trust store's own
// file (memory safety, leaks, and that a refused list adds nothing).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/diag.h"
#include "runtime/global.h"
#include "security/zpsigtrust.h"
#include "security/zptrustlist.h"

namespace {
std::string g_storePath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  const char* folder = getenv("TMPDIR");
  g_storePath = std::string(folder && folder[0] ? folder : "/tmp") + "/fuzz_trustlist." + std::to_string(getpid()) + ".xml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPCertStore* out = zpCertStoreNew();
  if (!out) return 0;
  const int status = zpTrustListRead(reinterpret_cast<const char*>(data), size, ZP_TRUST_AATL, "input", out);
  if (status != 0 && zpCertStoreCount(out) != 0) abort();
  zpCertStoreFree(out);
  dvkErrorClear();

  FILE* file = fopen(g_storePath.c_str(), "wb");
  if (!file) return 0;
  const bool written = fwrite(data, 1, size, file) == size;
  if (fclose(file) != 0 || !written) return 0;
  {
    SignatureTrust trust(g_storePath);
    zpCertStoreFree(trust.getUserAnchors());
    zpCertStoreFree(trust.getTrustListCerts());
    trust.getUpdateTime();
  }
  dvkErrorClear();
  remove(g_storePath.c_str());
  return 0;
}
