// Signing identities from PKCS#12 files (libcrypto) and PKCS#11 tokens (libp11, opened when the
// first token is used, as libcrypto is: most runs never sign).
#include "security/zpsigidentity.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/library.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "security/zpsigtrust.h"

// Only the record types of libp11 are used from its header; its functions are looked up.
#include <libp11.h>

namespace {

// The library is opened on the first call and the result kept for the process, a failed open
// included: it is not tried again, and its failure text stays available for openModule's message.
const PlatformLibrary& p11Library() {
  static const PlatformLibrary opened = platformLibraryOpen("libp11.so.3");
  return opened;
}

// F is the pointer type of the function looked up. The result can be NULL, so callers test it
// before the call.
template <typename F>
F p11(const char* name) {
  return platformLibraryFunction<F>(p11Library(), name);
}
// decltype takes the type from the libp11 header without evaluating the name, so the program does
// not need to link against libp11.
#define P11(name) p11<decltype(&name)>(#name)

// Hands back the same identity with its status set, so that a failed load ends in one return. The
// caller still has to free it.
zpDigitalSig* failed(zpDigitalSig* identity, int code) {
  identity->status = code;
  return identity;
}

}  // namespace

// What an identity from a token keeps open while it may sign.
struct ZPTokenSession {
  PKCS11_CTX* context = nullptr;
  PKCS11_SLOT* slots = nullptr;
  unsigned int slotCount = 0;
  // True once the module is loaded; closeSession unloads it only then.
  bool loaded = false;
};

namespace {

// Also takes a session that openModule built only in part: each step runs just for what was
// reached. The order is the reverse of the opening, because the slots and the module both hang on
// the context.
void closeSession(ZPTokenSession* session) {
  if (!session) return;
  if (session->slots) {
    if (auto release = P11(PKCS11_release_all_slots)) release(session->context, session->slots, session->slotCount);
  }
  if (session->loaded) {
    if (auto unload = P11(PKCS11_CTX_unload)) unload(session->context);
  }
  if (session->context) {
    if (auto free = P11(PKCS11_CTX_free)) free(session->context);
  }
  delete session;
}

// Loads the module and lists its slots; NULL with the error recorded.
ZPTokenSession* openModule(const char* module) {
  auto ctxNew = P11(PKCS11_CTX_new);
  auto load = P11(PKCS11_CTX_load);
  auto enumerate = P11(PKCS11_enumerate_slots);
  // The functions that close a session are demanded here too, before anything is opened, so that a
  // session can also be taken down.
  if (!ctxNew || !load || !enumerate || !P11(PKCS11_CTX_free) || !P11(PKCS11_CTX_unload) ||
      !P11(PKCS11_release_all_slots)) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "PKCS#11 tokens need libp11: %s",
           p11Library().handle ? "a function is missing from it" : p11Library().failure.c_str());
    return nullptr;
  }
  if (!module || !*module) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "No PKCS#11 module given");
    return nullptr;
  }
  auto* session = new ZPTokenSession;
  session->context = ctxNew();
  if (!session->context) {
    delete session;
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Could not make a PKCS#11 context");
    return nullptr;
  }
  if (load(session->context, module) != 0) {
    closeSession(session);
    DVKERR(DVK_ERR_OPEN_FAILED, "Could not load the PKCS#11 module %s", module);
    return nullptr;
  }
  session->loaded = true;
  if (enumerate(session->context, &session->slots, &session->slotCount) != 0) {
    // A failed listing leaves nothing to release, so closeSession must see no slots.
    session->slots = nullptr;
    closeSession(session);
    DVKERR(DVK_ERR_READ_FAILED, "Could not list the slots of %s", module);
    return nullptr;
  }
  return session;
}

}  // namespace

zpDigitalSig* zpDigitalSigPfx(const char* path, const char* password) {
  auto* identity = new zpDigitalSig;
  identity->signingTime = static_cast<int64_t>(time(nullptr));
  const char* name = path ? path : "";
  std::string bytes;
  if (!dvkReadWholeFile(path, &bytes)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Could not open %s", name);
    return failed(identity, DVK_ERR_OPEN_FAILED);
  }
  // d2i_PKCS12 moves the pointer it is given, so it gets a variable of its own.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Errors left by earlier calls would otherwise be taken for the reason of this one.
  ERR_clear_error();
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size()));
  if (!p12) {
    DVKERR(DVK_ERR_SYNTAX, "Could not decode %s", name);
    return failed(identity, DVK_ERR_SYNTAX);
  }
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  // On success the key, the certificate and the chain belong to the caller, and they outlive p12.
  const int parsed = PKCS12_parse(p12, password ? password : "", &key, &cert, &chain);
  PKCS12_free(p12);
  if (!parsed) {
    // A wrong password shows as a failed check of the file's MAC, which is told apart here from a
    // file that does not parse. The reason has to be read before the queue is cleared.
    const unsigned long reason = ERR_GET_REASON(ERR_peek_last_error());
    ERR_clear_error();
    if (reason == PKCS12_R_MAC_VERIFY_FAILURE) {
      DVKERR(DVK_ERR_PASSWORD, "Could not open %s. Invalid Password", name);
      return failed(identity, DVK_ERR_PASSWORD);
    }
    DVKERR(DVK_ERR_SYNTAX, "Could not parse %s", name);
    return failed(identity, DVK_ERR_SYNTAX);
  }
  // Stored before the check below, so that zpDigitalSigFree also releases a key that came without
  // a certificate, or the reverse.
  identity->key = key;
  identity->cert = cert;
  identity->chain = chain;
  if (!key || !cert) {
    DVKERR(DVK_ERR_SYNTAX, "%s holds no private key with its certificate", name);
    return failed(identity, DVK_ERR_SYNTAX);
  }
  identity->status = 0;
  return identity;
}

zpDigitalSig* zpDigitalSigPkcs11(const char* module, const char* tokenLabel, const char* pin, const char* keyLabel) {
  auto* identity = new zpDigitalSig;
  identity->signingTime = static_cast<int64_t>(time(nullptr));
  ZPTokenSession* session = openModule(module);
  if (!session) return failed(identity, dvkErrorCodeOr(DVK_ERR_OPEN_FAILED));
  // From here on the identity owns the session: the failures below just return, and
  // zpDigitalSigFree closes it.
  identity->token = session;
  auto openSession = P11(PKCS11_open_session);
  auto login = P11(PKCS11_login);
  auto keys = P11(PKCS11_enumerate_keys);
  auto findCert = P11(PKCS11_find_certificate);
  auto privateKey = P11(PKCS11_get_private_key);
  if (!openSession || !login || !keys || !findCert || !privateKey) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "PKCS#11 tokens need libp11: a function is missing from it");
    return failed(identity, DVK_ERR_NOT_AVAILABLE);
  }
  PKCS11_SLOT* slot = nullptr;
  // The label must match exactly and the first matching slot wins. Without a tokenLabel no slot
  // matches.
  for (unsigned int i = 0; i < session->slotCount && !slot; ++i) {
    PKCS11_TOKEN* token = session->slots[i].token;
    if (token && token->initialized && token->label && tokenLabel && !strcmp(token->label, tokenLabel)) slot = &session->slots[i];
  }
  if (!slot) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "No token labelled %s in %s", tokenLabel ? tokenLabel : "", module);
    return failed(identity, DVK_ERR_DOES_NOT_EXIST);
  }
  // The 0 asks for a read-only session, which is enough to sign; the 0 of the login below means
  // the normal user, not the security officer.
  if (openSession(slot, 0) != 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Could not open a session with the token %s", tokenLabel);
    return failed(identity, DVK_ERR_OPEN_FAILED);
  }
  // The PIN is never part of a message.
  if (login(slot, 0, pin ? pin : "") != 0) {
    DVKERR(DVK_ERR_PASSWORD, "The token %s refused the PIN", tokenLabel);
    return failed(identity, DVK_ERR_PASSWORD);
  }
  PKCS11_KEY* list = nullptr;
  unsigned int count = 0;
  // A failed listing counts as an empty one and ends in the error after the loop.
  if (keys(slot->token, &list, &count) != 0) count = 0;
  for (unsigned int i = 0; i < count; ++i) {
    PKCS11_KEY* key = &list[i];
    if (!key->isPrivate) continue;
    // With a keyLabel given, a key that has no label is passed over.
    if (keyLabel && (!key->label || strcmp(key->label, keyLabel) != 0)) continue;
    PKCS11_CERT* cert = findCert(key);
    // A key that lacks a certificate, or whose handle cannot be had below, does not end the
    // search: a later key may serve.
    if (!cert || !cert->x509) continue;
    // The key signs through the token's session, which the identity keeps open.
    EVP_PKEY* pkey = privateKey(key);
    if (!pkey) continue;
    // The certificate belongs to libp11's own list. The extra reference is the one that
    // zpDigitalSigFree gives up.
    X509_up_ref(cert->x509);
    identity->cert = cert->x509;
    identity->key = pkey;
    identity->status = 0;
    return identity;
  }
  DVKERR(DVK_ERR_DOES_NOT_EXIST, "The token %s has no private key with a certificate%s%s", tokenLabel,
         keyLabel ? " labelled " : "", keyLabel ? keyLabel : "");
  return failed(identity, DVK_ERR_DOES_NOT_EXIST);
}

void zpDigitalSigFree(zpDigitalSig* identity) {
  if (!identity) return;
  // A token's key (a reference libp11 gave) goes before the session it signs through.
  EVP_PKEY_free(identity->key);
  X509_free(identity->cert);
  // Frees the further certificates together with the stack that holds them.
  if (identity->chain) sk_X509_pop_free(identity->chain, X509_free);
  closeSession(identity->token);
  delete identity;
}

// Entries are added to the end of *out, which is not emptied first.
int zpPkcs11ListIdentities(const char* module, std::vector<ZPTokenIdentity>* out) {
  ZPTokenSession* session = openModule(module);
  if (!session) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  auto certs = P11(PKCS11_enumerate_certs);
  if (!certs) {
    closeSession(session);
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "PKCS#11 tokens need libp11: a function is missing from it");
    return DVK_ERR_NOT_AVAILABLE;
  }
  for (unsigned int i = 0; i < session->slotCount; ++i) {
    PKCS11_TOKEN* token = session->slots[i].token;
    if (!token || !token->initialized) continue;
    PKCS11_CERT* list = nullptr;
    unsigned int count = 0;
    // A token that cannot list its certificates is skipped, and the others are still read.
    if (certs(token, &list, &count) != 0) continue;
    for (unsigned int k = 0; k < count; ++k) {
      if (!list[k].x509) continue;
      ZPTokenIdentity entry;
      entry.token = token->label ? token->label : "";
      entry.key = list[k].label ? list[k].label : "";
      char* subject = zpCertGetEmail(list[k].x509);
      entry.subject = subject ? subject : "";
      free(subject);
      entry.notAfter = zpCertGetNotAfter(list[k].x509);
      out->push_back(std::move(entry));
    }
  }
  // The entries hold copies of the texts, so they stay valid after the session is closed.
  closeSession(session);
  return 0;
}

std::string zpPkcs11SystemModule() {
  static const char* const kCandidates[] = {
#if defined(__x86_64__)
      "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so",
#elif defined(__aarch64__)
      "/usr/lib/aarch64-linux-gnu/p11-kit-proxy.so",
#endif
      "/usr/lib/p11-kit-proxy.so",
      "/usr/lib64/p11-kit-proxy.so",
  };
  // The first path that exists wins, so the directory of the processor's architecture goes before
  // the general ones.
  for (const char* path : kCandidates)
    if (dvkFileExists(path)) return path;
  return std::string();
}
