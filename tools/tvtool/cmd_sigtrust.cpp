// tvtool sig-trust STORE [list | add-anchor CERT | add-self-signed CERT | add-crl CRL | clear | update [SERVER]]
//
// Reads or changes a signature trust store file. "list" (the default) prints the update time and
// one line per certificate of the downloaded lists ("adobe: NAME | ISSUER", "european: ...") and
// per user certificate ("anchor: ...", "self-signed: ..."). "update" downloads the trust lists
// from SERVER (none given: there is no server, and the update says so). "add-crl" keeps a
// revocation list signed by a certificate the store trusts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <openssl/x509.h>

#include "runtime/diag.h"
#include "security/zpsignature_verify.h"
#include "security/zpsigtrust.h"
#include "tools/tvtool/tvtool.h"

namespace {

// The store's certificates stamped trust.
void printList(ZPCertStore* store, int trust, const char* label) {
  for (const ZPTrustEntry& entry : store->entries) {
    if (entry.trust != trust) continue;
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
  const bool adds = !strcmp(action, "add-anchor") || !strcmp(action, "add-self-signed") || !strcmp(action, "add-crl");
  const bool update = !strcmp(action, "update");
  if (!update && adds != (args.positional.size() == 3))
    return tvtoolUsageError(args.command, "%s", adds ? "add-anchor, add-self-signed and add-crl take a file" : "only the add actions and update take a third argument");
  if (!strcmp(action, "add-crl")) {
    X509_CRL* crl = zpReadCRLFile(args.positional[2]);
    if (!crl) return tvtoolError();
    const int status = trust.setRevocationList(crl);
    X509_CRL_free(crl);
    return status == 0 ? 0 : tvtoolError();
  }
  if (adds) {
    ZPTrustedCert cert;
    zpTrustedCert(&cert, args.positional[2]);
    if (cert.status != 0) return tvtoolError();
    const int status = !strcmp(action, "add-anchor") ? trust.addUserAnchor(cert.cert) : trust.addUserSelfSigned(cert.cert);
    zpTrustedCertFree(&cert);
    return status == 0 ? 0 : tvtoolError();
  }
  if (!strcmp(action, "clear")) return trust.clearUserCerts() == 0 ? 0 : tvtoolError();
  if (update) {
    // A list signed as a document is opened and its signatures checked.
    EngineScope engine;
    if (engine.status) return tvtoolError();
    if (args.positional.size() == 3) trust.setTrustListServer(args.positional[2]);
    if (trust.updateTrustLists() != 0) return tvtoolError();
    ZPCertStore* lists = trust.getTrustListCerts();
    if (!lists) return tvtoolError();
    printf("updated: %d certificates\n", int(zpCertStoreCount(lists)));
    zpCertStoreFree(lists);
    return 0;
  }
  if (strcmp(action, "list") != 0) return tvtoolUsageError(args.command, "unknown action \"%s\"", action);
  ZPCertStore* lists = trust.getTrustListCerts();
  ZPCertStore* anchors = lists ? trust.getUserAnchors() : nullptr;
  ZPCertStore* selfSigned = anchors ? trust.getUserSelfSigned() : nullptr;
  if (!selfSigned) {
    zpCertStoreFree(lists);
    zpCertStoreFree(anchors);
    return tvtoolError();
  }
  printf("updated: %lld\n", static_cast<long long>(trust.getUpdateTime()));
  printList(lists, ZP_TRUST_AATL, "adobe");
  printList(lists, ZP_TRUST_EUTL, "european");
  printList(anchors, ZP_TRUST_USER_ANCHOR, "anchor");
  printList(selfSigned, ZP_TRUST_USER_SELF_SIGNED, "self-signed");
  zpCertStoreFree(lists);
  zpCertStoreFree(anchors);
  zpCertStoreFree(selfSigned);
  return 0;
}

TvCommandRegistration registration({"sig-trust", "STORE [list | add-anchor CERT | add-self-signed CERT | add-crl CRL | clear | update [SERVER]]",
                                    "read or change a signature trust store, or update its trust lists",
                                    "A CERT is a certificate (.cer) or a PKCS#7 bundle (.p7c), DER or PEM; a CRL a revocation list (DER or "
                                    "PEM) signed by a certificate the store trusts. A missing "
                                    "STORE reads as empty and is made by the first change. update fetches "
                                    "SERVER/tl12.acrobatsecuritysettings and SERVER/eutl12.acrobatsecuritysettings "
                                    "(https, or http on this computer) and replaces the downloaded lists when both "
                                    "were read.",
                                    {"STORE", "ACTION", "CERT|CRL|SERVER"}, 1, 3, {}, false, run});

}  // namespace
