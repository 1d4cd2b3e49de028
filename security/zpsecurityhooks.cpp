#include "security/zpsecurityhooks.h"

#include "document/zpdoc.h"
#include "document/zprecordhooks.h"
#include "security/zpsecurity.h"
#include "security/zpsecurity_stream.h"

namespace {

void docClosed(ZPDoc* doc) {
  zpSecurityClear(&doc->securityRead);
  zpSecurityClear(&doc->securitySave);
}

constexpr ZPRecordHooks kHooks = {.docClosed = docClosed};
constexpr ZPDecryptHooks kDecrypt = {zpDecryptSetup, zpDecryptString, zpSecSetupStreamDecrypt};

}  // namespace

void zpSecurityInstallHooks() {
  zpDocInstallRecordHooks(ZPHOOKS_SECURITY, &kHooks);
  zpDocInstallDecryptHooks(&kDecrypt);
}
