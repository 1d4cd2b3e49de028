// tvtool sign IN OUT (--pkcs12 FILE --password PW | --pkcs11 MODULE --token LABEL --pin PIN)
//                    [--page N --rect X0,Y0,X1,Y1 | --page N --field NAME] [--image PICTURE] [--digest SHA256]
// tvtool verify FILE [--trust STORE] [--crl FILE]...
// tvtool identities --pkcs11 MODULE
//
// sign appends a signed signature field to IN (or signs its unsigned field NAME) and writes OUT
// (which may be IN). A password or PIN
// may also come from a file (--password-file, --pin-file: its first line) or from the environment
// (TAVELO_SIGN_PASSWORD, TAVELO_SIGN_PIN), so that it need not be on a command line others can
// read; it is never printed. verify prints one block per signature and the document's status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/diag.h"
#include "runtime/zpmatrix.h"
#include "security/zpsigidentity.h"
#include "security/zpsignature_sign.h"
#include "security/zpsignature_verify.h"
#include "security/zpsigtrust.h"
#include "tools/tvtool/tvtool.h"
#include "document/zpdocapi.h"

namespace {

// The secret from the option, the file option or the environment; false after a usage error.
bool secret(const TvArgs& args, const char* option, const char* fileOption, const char* variable, std::string* out) {
  // The command line is counted first because two sources there are refused, while the environment
  // is only a fallback: with --pin and TAVELO_SIGN_PIN both present, the option wins silently. A
  // variable that is set but empty still counts as given and yields an empty secret.
  const int given = (args.value(option) ? 1 : 0) + (args.value(fileOption) ? 1 : 0);
  if (given > 1) {
    tvtoolUsageError(args.command, "give --%s or --%s, not both", option, fileOption);
    return false;
  }
  if (const char* value = args.value(option)) {
    *out = value;
  } else if (const char* path = args.value(fileOption)) {
    // A file that cannot be opened is treated as a usage error, so the caller's exit status stays
    // 2 and does not become that of a failed load.
    FILE* file = fopen(path, "rb");
    if (!file) {
      tvtoolUsageError(args.command, "cannot read --%s %s", fileOption, path);
      return false;
    }
    // fgets takes at most 4095 characters and stops after the first line feed. The line ending is
    // then stripped, so "1234\r\n" gives "1234". An empty file gives an empty secret and still
    // succeeds.
    char line[4096];
    *out = fgets(line, sizeof line, file) ? line : "";
    fclose(file);
    while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
  } else if (const char* env = getenv(variable)) {
    *out = env;
  } else {
    tvtoolUsageError(args.command, "give --%s, --%s or %s", option, fileOption, variable);
    return false;
  }
  return true;
}

// The identity the options name; NULL after a usage error (*status 2) or a failed load (status 1).
zpDigitalSig* identityOf(const TvArgs& args, int* status) {
  // Every early return below relies on *status already being 2, including those where secret() has
  // printed its own message. Only a failed load changes it to 1, and only success to 0.
  const bool pkcs12 = args.value("pkcs12") != nullptr, pkcs11 = args.value("pkcs11") != nullptr;
  *status = 2;
  // Equality covers both mistakes at once: neither source named, or both.
  if (pkcs12 == pkcs11) {
    tvtoolUsageError(args.command, "give either --pkcs12 FILE or --pkcs11 MODULE --token LABEL");
    return nullptr;
  }
  std::string pass;
  zpDigitalSig* identity = nullptr;
  if (pkcs12) {
    if (!secret(args, "password", "password-file", "TAVELO_SIGN_PASSWORD", &pass)) return nullptr;
    identity = zpDigitalSigPfx(args.value("pkcs12"), pass.c_str());
  } else {
    // The token label is checked before the PIN is looked for, so a missing label is reported
    // first. --key may be absent, in which case the loader gets a null label.
    if (!args.value("token")) {
      tvtoolUsageError(args.command, "--pkcs11 needs --token LABEL");
      return nullptr;
    }
    if (!secret(args, "pin", "pin-file", "TAVELO_SIGN_PIN", &pass)) return nullptr;
    identity = zpDigitalSigPkcs11(args.value("pkcs11"), args.value("token"), pass.c_str(), args.value("key"));
  }
  // The secret is not kept beyond the load.
  std::fill(pass.begin(), pass.end(), '\0');
  // A failed load still hands back an object carrying its status, so it has to be freed here. The
  // error text is left for the caller to print with tvtoolError().
  if (identity->status != 0) {
    *status = 1;
    zpDigitalSigFree(identity);
    return nullptr;
  }
  *status = 0;
  return identity;
}

// Checks the options that need no engine first, so that those mistakes return 2 before a key or
// token is touched, then loads the identity, signs and releases it. The request borrows its
// strings from args, which outlives it.
int sign(TvArgs& args) {
  ZPSignRequest request;
  request.input = args.positional[0];
  request.output = args.positional[1];
  if (const char* page = args.value("page")) {
    if (!tvtoolPageNumber(args, "--page", page, &request.page)) return 2;
    // The option counts pages from 1 and the request from 0: --page 3 becomes 2. Without --page
    // the request keeps its initial value.
    request.page -= 1;
  }
  if (const char* rect = args.value("rect")) {
    ZPRect r;
    if (!tvtoolRectArg(rect, &r)) return tvtoolUsageError(args.command, "--rect wants X0,Y0,X1,Y1 with an area");
    // The request wants left, bottom, right, top, which is not necessarily the order of ZPRect's
    // members, so each is copied by name.
    request.rect[0] = r.left;
    request.rect[1] = r.bottom;
    request.rect[2] = r.right;
    request.rect[3] = r.top;
  }
  request.field = args.value("field");
  if (request.field && args.value("rect")) return tvtoolUsageError(args.command, "--field takes its field's rectangle");
  request.imagePath = args.value("image");
  // A picture needs an area to be drawn in, which comes either from --rect or from the existing
  // field.
  if (request.imagePath && !args.value("rect") && !request.field) return tvtoolUsageError(args.command, "--image needs --rect");
  if (const char* digest = args.value("digest")) request.digest = digest;
  // No password is passed on here: in this command --password belongs to the PKCS#12 file, not to
  // the document.
  EngineScope engine;
  if (engine.status) return tvtoolError();
  int status = 0;
  zpDigitalSig* identity = identityOf(args, &status);
  // With status 2 the usage message has already been printed; with status 1 the loader's error is
  // still to be reported.
  if (!identity) return status == 2 ? 2 : tvtoolError();
  request.signer = identity;
  const int rc = zpSignFile(&request);
  // Freed before rc is looked at, so both outcomes release the key. request.signer dangles from
  // here on and must not be used again.
  zpDigitalSigFree(identity);
  if (rc) return tvtoolError();
  printf("signed: %s\n", request.output);
  return 0;
}

// Formats seconds since 1970 in UTC, whatever the local zone: 86400 gives 1970-01-02T00:00:00Z.
// Zero stands for a time that is not known.
std::string timeText(int64_t seconds) {
  if (!seconds) return "unknown";
  const time_t t = static_cast<time_t>(seconds);
  struct tm parts;
  gmtime_r(&t, &parts);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Gathers the trust store and CRLs, checks all signatures in one call, then prints the results.
// The return value tells only whether the check could be carried out: a document with an invalid
// signature still returns 0, and the verdict is in the status line.
int verify(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPSigVerifyTrust trust;
  // The guards cover every early return below. Locals are destroyed in reverse order, so the lists
  // go first, then the trust data, and the engine scope last.
  struct Freer {
    ZPSigVerifyTrust* trust;
    ~Freer() { zpSigVerifyTrustFree(trust); }
  } freer{&trust};
  // The store's lists, which name the list each certificate of a chain is trusted by.
  ZPCertStore* lists[3] = {nullptr, nullptr, nullptr};
  struct ListsFreer {
    ZPCertStore** lists;
    ~ListsFreer() {
      for (int i = 0; i < 3; ++i) zpCertStoreFree(lists[i]);
    }
  } listsFreer{lists};
  if (const char* store = args.value("trust")) {
    SignatureTrust file(store);
    if (zpSigVerifyTrustFromStore(&file, &trust) != 0) return tvtoolError();
    lists[0] = file.getUserAnchors();
    lists[1] = file.getUserSelfSigned();
    lists[2] = file.getTrustListCerts();
    // The lists serve only to label chains in the output, so trouble in fetching them does not
    // stop the command. Clearing the error keeps it from being reported by a later, unrelated
    // failure.
    dvkErrorClear();
  }
  // --crl can be repeated, so all options are walked instead of asking for a single value. One
  // unreadable CRL ends the command before the document is opened.
  for (const auto& [name, values] : args.options) {
    if (name != "crl") continue;
    X509_CRL* crl = zpReadCRLFile(values[0]);
    if (!crl) return tvtoolError();
    trust.crls.push_back(crl);
  }
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  zpDocDigitalSigs list;
  zpDocDigitalSigsInit(&list, doc);
  int status = 2;
  // rc says whether the verification ran, status what it found. They are separate: an invalid
  // signature shows up in status, not in rc.
  const int rc = zpDocDigitalSigsVerifyAll(&list, &status, trust);
  if (rc) {
    zpDocDigitalSigsClear(&list);
    zpDocClose(doc);
    return tvtoolError();
  }
  int n = 0;
  for (const zpDocDigitalSig& sig : list.sigs) {
    printf("signature %d: %s\n", ++n, tvtoolQuoted(sig.field).c_str());
    printf("  subfilter: %s\n", sig.subFilter.c_str());
    printf("  signer: %s\n", tvtoolQuoted(sig.signer).c_str());
    printf("  signing time (the signer's claim): %s\n", timeText(sig.signingTime).c_str());
    // The joined string is a temporary that lives until the end of the full printf statement, so
    // its c_str() is still valid while it is printed.
    printf("  valid: %s\n", sig.valid ? "yes" : ("no: " + sig.problem).c_str());
    printf("  trusted: %s\n", sig.trusted ? "yes" : ("no: " + sig.trustError).c_str());
    static const char* const kLists[] = {"",
                                         " (Adobe trust list)",
                                         " (European trust list)",
                                         " (user trusted anchor)",
                                         " (system anchor)",
                                         " (user trusted self-signed)",
                                         " (system self-signed)"};
    for (size_t c = 0; c < sig.chain.size(); ++c) {
      char* name = zpCertGetEmail(sig.chain[c]);
      // The result indexes kLists, not the lists array: 3 prints " (user trusted anchor)",
      // although the user anchors are lists[0]. Zero and values outside 0 to 6 add no label.
      const int from = zpCertGetTrustSource(sig.chain[c], lists, 3);
      printf("  chain %zu: %s%s\n", c + 1, tvtoolQuoted(name ? name : "").c_str(), from >= 0 && from <= 6 ? kLists[from] : "");
      free(name);
    }
    // Without a known end of the signed range neither line is printed, so coverage is not claimed
    // for such a signature.
    if (sig.rangeEnd > 0) {
      if (sig.appended > 0) printf("  bytes appended after signing: %lld\n", static_cast<long long>(sig.appended));
      else printf("  covers the whole file: yes\n");
    }
  }
  static const char* const kStatus[] = {"every signature valid and trusted", "every signature valid, not all trusted",
                                        "not every signature valid"};
  // status is used directly as an index, so it must stay within 0 to 2. A new status value needs a
  // text in kStatus as well.
  printf("status: %d (%s)\n", status, kStatus[status]);
  // The list was initialised with the document, so it is cleared while the document is still open,
  // as on the error path above.
  zpDocDigitalSigsClear(&list);
  zpDocClose(doc);
  return 0;
}

// Needs neither a PIN nor an open document. A module without identities prints nothing and returns
// 0.
int identities(TvArgs& args) {
  const char* module = args.value("pkcs11");
  if (!module) return tvtoolUsageError(args.command, "give --pkcs11 MODULE");
  std::vector<ZPTokenIdentity> found;
  if (zpPkcs11ListIdentities(module, &found) != 0) return tvtoolError();
  for (const ZPTokenIdentity& id : found)
    printf("%s | %s | %s | until %s\n", tvtoolQuoted(id.token).c_str(), tvtoolQuoted(id.key).c_str(),
           tvtoolQuoted(id.subject).c_str(), timeText(id.notAfter).c_str());
  return 0;
}

// An option read by sign(), identityOf() or secret() has to be listed here under the same name.
// Both positionals are required, which is why sign() indexes them unchecked.
TvCommandRegistration signRegistration(
    {"sign",
     "IN OUT (--pkcs12 FILE --password PW | --pkcs11 MODULE --token LABEL --pin PIN) [--page N --rect X0,Y0,X1,Y1] "
     "[--field NAME] [--image PICTURE] [--digest SHA256|SHA384|SHA512]",
     "sign a PDF with a PKCS#12 file or a PKCS#11 token",
     "Appends a signature field with a detached CMS signature (adbe.pkcs7.detached) to IN as an incremental "
     "update and writes OUT, which is replaced only when complete. Without --rect the signature is invisible; "
     "--field NAME signs the unsigned signature field NAME of page N in its rectangle instead; "
     "--page is 1-based (default 1). --password-file and --pin-file read the secret from a file's first line; "
     "TAVELO_SIGN_PASSWORD and TAVELO_SIGN_PIN give it through the environment. --key LABEL picks a token's key. "
     "MD5 and SHA-1 are refused.",
     {"IN", "OUT"},
     2,
     2,
     {{"pkcs12", 1, nullptr},
      {"password", 1, nullptr},
      {"password-file", 1, nullptr},
      {"pkcs11", 1, nullptr},
      {"token", 1, nullptr},
      {"key", 1, nullptr},
      {"pin", 1, nullptr},
      {"pin-file", 1, nullptr},
      {"page", 1, nullptr},
      {"rect", 1, nullptr},
      {"field", 1, nullptr},
      {"image", 1, nullptr},
      {"digest", 1, nullptr}},
     false,
     sign});

// crl is the one option here whose entry has a fourth value, matching the loop in verify() that
// accepts several of them.
TvCommandRegistration verifyRegistration(
    {"verify", "FILE [--trust STORE] [--crl CRL]...", "check the digital signatures of a PDF",
     "Prints each signature (its field, signer, whether the signed bytes are intact, whether the signer is "
     "trusted, and whether bytes were appended after it) and the status: 0 all valid and trusted, 1 all valid, "
     "2 not all valid. STORE is a signature trust store (see sig-trust); a CRL (DER or PEM) is checked for the "
     "certificates it covers.",
     {"FILE"},
     1,
     1,
     {{"trust", 1, nullptr}, {"crl", 1, nullptr, true}},
     true,
     verify});

TvCommandRegistration identitiesRegistration({"identities", "--pkcs11 MODULE",
                                              "list the signing identities of the tokens of a PKCS#11 module",
                                              "One line per certificate: token | label | subject | end of validity.",
                                              {},
                                              0,
                                              0,
                                              {{"pkcs11", 1, nullptr}},
                                              false,
                                              identities});

}  // namespace
