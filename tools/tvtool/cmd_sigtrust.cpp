// tvtool sig-trust STORE [list | add-anchor CERT | add-self-signed CERT | clear | update]
//
// Reads or changes a signature trust store file. "list" (the default) prints the update time and
// one line per user certificate: "anchor: NAME | ISSUER" or "self-signed: NAME | ISSUER".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/diag.h"
#include "security/zpsigtrust.h"
#include "tools/tvtool/tvtool.h"

namespace {

void printList(const char* label, ZPCertStore* store) {
  for (const ZPTrustEntry& entry : store->entries) {
    char* name = zpCertGetEmail(entry.cert);
    char* issuer = zpCertGetIssuerName(entry.cert);
    printf("%s: %s | %s\n", label, name ? name : "", issuer ? issuer : "");
    free(name);
    free(issuer);
  }
}

int run(TvArgs& args) {
  SignatureTrust trust(args.positional[0]);
  const char* action = args.positional.size() > 1 ? args.positional[1] : "list";
  const bool adds = !strcmp(action, "add-anchor") || !strcmp(action, "add-self-signed");
  if (adds != (args.positional.size() == 3))
    return tvtoolUsageError(args.command, "%s", adds ? "add-anchor and add-self-signed take a certificate file" : "only the add actions take a file");
  if (adds) {
    ZPTrustedCert cert;
    zpTrustedCert(&cert, args.positional[2]);
    if (cert.status != 0) return tvtoolError();
    const int status = !strcmp(action, "add-anchor") ? trust.addUserAnchor(cert.cert) : trust.addUserSelfSigned(cert.cert);
    zpTrustedCertFree(&cert);
    return status == 0 ? 0 : tvtoolError();
  }
  if (!strcmp(action, "clear")) return trust.clearUserCerts() == 0 ? 0 : tvtoolError();
  if (!strcmp(action, "update")) return trust.updateTrustLists() == 0 ? 0 : tvtoolError();
  if (strcmp(action, "list") != 0) return tvtoolUsageError(args.command, "unknown action \"%s\"", action);
  ZPCertStore* anchors = trust.getUserAnchors();
  ZPCertStore* selfSigned = anchors ? trust.getUserSelfSigned() : nullptr;
  if (!selfSigned) {
    zpCertStoreFree(anchors);
    return tvtoolError();
  }
  printf("updated: %lld\n", static_cast<long long>(trust.getUpdateTime()));
  printList("anchor", anchors);
  printList("self-signed", selfSigned);
  zpCertStoreFree(anchors);
  zpCertStoreFree(selfSigned);
  return 0;
}

TvCommandRegistration registration({"sig-trust", "STORE [list | add-anchor CERT | add-self-signed CERT | clear | update]",
                                    "read or change a signature trust store",
                                    "A CERT is a certificate (.cer) or a PKCS#7 bundle (.p7c), DER or PEM. A missing "
                                    "STORE reads as empty and is made by the first change.",
                                    {"STORE", "ACTION", "CERT"}, 1, 3, {}, false, run});

}  // namespace
