// Fetching and reading the downloaded trust lists.
#include "security/zptrustlist.h"

#include <curl/curl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "document/zpdocapi.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpnametree.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/http.h"
#include "runtime/utils.h"
#include "runtime/xml.h"
#include "security/zpsignature_verify.h"
#include "security/zpsigtrust.h"

namespace {

// Decides whether a server address may be used, downloads a list into memory under a size cap, and
// turns its bytes into certificates in a store. A download runs with two callbacks that share one
// Fetch record, one taking the bytes and one polling for cancellation. Reading accepts plain XML,
// or a signed PDF whose embedded XML is taken out after its signatures verify and is then read by
// the same function. Certificates gather in a private store first, so the caller's store changes
// only once the whole list has been accepted.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// The host of an address after its scheme: the authority without user information and port.
std::string hostOf(const std::string& rest) {
  std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  // An IPv6 host keeps its brackets, as its colons are not a port separator. Without a closing
  // bracket, npos + 1 wraps to 0 and the host comes out empty, which is refused.
  if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

// Handed to both transfer callbacks as their user pointer, so it must live until the request
// returns. tooLarge lets zpTrustListFetch tell its own refusal from a network failure.
struct Fetch {
  std::string* data;
  const std::atomic<bool>* cancel;
  bool tooLarge = false;
};

size_t keep(void* user, const char* bytes, size_t n) {
  auto* fetch = static_cast<Fetch*>(user);
  // Testing n first keeps the subtraction from wrapping. With 16777000 bytes held and 300
  // arriving, the limit less 300 is 16776916, so the block is refused; a block that exactly fills
  // the limit is kept.
  if (n > kZPTrustListMaxBytes || fetch->data->size() > kZPTrustListMaxBytes - n) {
    fetch->tooLarge = true;
    return 0;
  }
  fetch->data->append(bytes, n);
  return n;
}

int cancelled(void* user) {
  const auto* fetch = static_cast<const Fetch*>(user);
  return fetch->cancel && fetch->cancel->load() ? 1 : 0;
}

int firstEmbeddedFile(ZPString*, ZPObj* value, void* user) {
  *static_cast<ZPObj**>(user) = value;
  return 1;  // the first is enough
}

// The list inside a signed trust-list document: the document's signatures must all be valid,
// cover the whole file and be trusted by verifier; then its first embedded file is the list.
int readSignedList(const char* data, size_t length, const char* source, const ZPSigVerifyTrust& verifier,
                   std::string* list) {
  char path[1024];
  int fd = -1;
  if (int e = platTempFileCreate(".pdf", path, sizeof path, &fd); e != 0) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OPEN_FAILED, "No temporary file for the trust list %s: %s", source, strerror(e));
    return DVK_ERR_OPEN_FAILED;
  }
  bool written = true;
  // write may take only part of the data, so the loop goes on from done; a result of 0 or below
  // ends it as a failure.
  for (size_t done = 0; written && done < length;) {
    const ssize_t n = write(fd, data + done, length - done);
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
  }
  // close stands first so that it runs even after a failed write, and its own error counts too,
  // since some write errors show up only then.
  written = close(fd) == 0 && written;
  // Deletes the temporary file on every return from here on, including the failed write just
  // below.
  struct Remove {
    const char* path;
    ~Remove() {
      remove(path);
      platTempFileForget(path);
    }
  } removal{path};
  if (!written) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_WRITE_FAILED, "Could not keep the trust list %s", source);
    return DVK_ERR_WRITE_FAILED;
  }
  // The calling thread has the engine's context (zpdInit), as every reader of documents does.
  ZPDoc* doc = zpDocOpen(path);
  if (!doc) {
    dvkErrorClear();
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_DATA, "The trust list %s is damaged: it is not a readable PDF", source);
    return DVK_ERR_INVALID_DATA;
  }
  zpDocDigitalSigs sigs;
  zpDocDigitalSigsInit(&sigs, doc);
  // Starts as nonzero, so the document passes only if verification itself sets it to 0.
  int status = 2;
  const int rc = zpDocDigitalSigsVerifyBytes(&sigs, std::string(data, length), &status, verifier);
  bool whole = true;
  // A single signature with something appended after it is enough to refuse the document.
  for (const zpDocDigitalSig& sig : sigs.sigs) whole = whole && sig.appended == 0;
  zpDocDigitalSigsClear(&sigs);
  dvkErrorClear();
  int result = 0;
  if (rc != 0 || status != 0 || !whole) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_SYSTEM, "Signature problem with %s!", source);
    result = DVK_ERR_SYSTEM;
  } else {
    // Walks catalog, Names, EmbeddedFiles, first file, EF, F. A missing step leaves the later
    // pointers null, so the one test on stream below covers them all.
    ZPDict* catalog = zpDocGetCatalog(doc);
    ZPDict* names = catalog ? zpDictProbeDict(catalog, "Names") : nullptr;
    ZPDict* files = names ? zpDictProbeDict(names, "EmbeddedFiles") : nullptr;
    ZPObj* attachment = nullptr;
    if (files) zpNameTreeEnum(files, firstEmbeddedFile, &attachment);
    ZPDict* attachmentDict = attachment ? zpDocGetDict(doc, attachment) : nullptr;
    ZPDict* ef = attachmentDict ? zpDictProbeDict(attachmentDict, "EF") : nullptr;
    ZPObj* stream = ef ? zpDictProbe(ef, "F") : nullptr;
    dvkErrorClear();
    if (!stream || stream->kind != ZPOBJ_STREAM || zpStreamReset(stream->payload.stream) != 0) {
      dvkErrorClear();
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OPEN_FAILED, "Could not get embedded file from PDF");
      result = DVK_ERR_OPEN_FAILED;
    } else {
      char buffer[65536];
      for (int64_t n; (n = zpStreamRead(stream->payload.stream, buffer, sizeof buffer)) > 0;) {
        // An oversized stream empties the list but leaves result at 0; the refusal comes from
        // zpTrustListRead, which finds no identities in an empty text.
        if (list->size() + static_cast<size_t>(n) > kZPTrustListMaxBytes) {
          list->clear();
          break;
        }
        list->append(buffer, static_cast<size_t>(n));
      }
      dvkErrorClear();
    }
  }
  // Closed before removal goes out of scope, so the file is not deleted while the document is
  // open.
  zpDocClose(doc);
  return result;
}

}  // namespace

bool zpTrustListAddressAllowed(const std::string& server) {
  const std::string address = lower(server);
  if (address.rfind("https://", 0) == 0) return !hostOf(address.substr(8)).empty();
  if (address.rfind("http://", 0) != 0) return false;
  const std::string host = hostOf(address.substr(7));
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

int zpTrustListRead(const char* data, size_t length, int trust, const char* source, ZPCertStore* out,
                    const ZPSigVerifyTrust* verifier) {
  auto bad = [&](const char* what) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_DATA, "The trust list %s is damaged: %s", source, what);
    return DVK_ERR_INVALID_DATA;
  };
  if (!data || !out) return bad("nothing was read");
  if (length > kZPTrustListMaxBytes) return bad("it is too large");
  if (length >= 4 && memcmp(data, "%PDF", 4) == 0) {
    // A list published as a signed document is used only when its signatures verify against the
    // certificates the store already trusts.
    if (!verifier) return bad("it is a signed document and nothing was given to verify it with");
    std::string list;
    if (int status = readSignedList(data, length, source, *verifier, &list); status != 0) return status;
    // The extracted list goes through the same checks, but without a verifier, so a PDF inside the
    // PDF is refused and the recursion stops at one level.
    return zpTrustListRead(list.data(), list.size(), trust, source, out, nullptr);
  }
  // The reader parses in place, so it gets a copy with a terminating zero.
  std::vector<char> text(data, data + length);
  text.push_back('\0');
  EZXml* root = ezxml_parse_str(text.data(), length);
  if (!root) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_MEMORY, "no memory to read the trust list %s", source);
    return DVK_ERR_NO_MEMORY;
  }
  // Declared after text, so the tree is freed before the buffer its strings point into.
  std::unique_ptr<EZXml, decltype(&ezxml_free_tree)> tree(root, ezxml_free_tree);
  // The parser returns a root even for malformed text, so a non-null root alone does not mean
  // success.
  if (ezxml_error_text(root)[0]) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_DATA, "The trust list %s is damaged: %s", source,
                ezxml_error_text(root));
    return DVK_ERR_INVALID_DATA;
  }
  EZXml* identities = ezxml_child_named(root, "TrustedIdentities");
  if (!identities) return bad("it has no trusted identities");
  // Certificates collect here rather than in out, so a bad entry late in the list leaves out as it
  // was.
  ZPCertStore* read = zpCertStoreNew();
  if (!read) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_MEMORY, "no memory to read the trust list %s", source);
    return DVK_ERR_NO_MEMORY;
  }
  std::unique_ptr<ZPCertStore, decltype(&zpCertStoreFree)> held(read, zpCertStoreFree);
  for (EZXml* identity = ezxml_child_named(identities, "Identity"); identity; identity = identity->next) {
    EZXml* element = ezxml_child_named(identity, "Certificate");
    // An identity without certificate text is skipped; only text that is present but undecodable
    // refuses the list.
    if (!element || !element->text || !element->text[0]) continue;
    unsigned char* der = nullptr;
    size_t derLength = 0;
    if (base64_decode(element->text, strlen(element->text), &der, &derLength) != 0) {
      dvkErrorClear();
      return bad("a certificate is not base64");
    }
    // d2i_X509 moves p past what it has read, so der keeps the start for the length check and for
    // free.
    const unsigned char* p = der;
    X509* cert = derLength ? d2i_X509(nullptr, &p, long(derLength)) : nullptr;
    // Bytes after the certificate are damage too: what was signed is not what was sent.
    const bool whole = cert && p == der + derLength;
    free(der);
    if (!whole) {
      X509_free(cert);
      dvkErrorClear();
      return bad("a certificate cannot be read");
    }
    zpCertStoreAdd(read, cert, trust);  // a repeated certificate is kept once
    // The store holds its own reference, so the one from d2i_X509 is dropped whether or not the
    // certificate was added.
    X509_free(cert);
  }
  if (read->entries.empty()) return bad("it holds no certificates");
  // A certificate that out already holds is not added again and keeps its earlier stamp: one
  // stamped 1 stays 1 when a list read with trust 2 repeats it.
  for (const ZPTrustEntry& entry : read->entries) zpCertStoreAdd(out, entry.cert, trust);
  return 0;
}

int zpTrustListFetch(const std::string& url, std::string* data, const std::atomic<bool>* cancel) {
  data->clear();
  if (!dvkHttpGlobalInit()) return dvkErrorCodeOr(DVK_ERR_NOT_AVAILABLE);
  Fetch fetch{data, cancel};
  DVKHttpRequest request;
  request.url = url.c_str();
  // An error page is not a list.
  request.failOnStatus = true;
  request.sink = keep;
  request.sinkUser = &fetch;
  request.stop = cancelled;
  request.stopUser = &fetch;
  const int result = dvkHttpRequest(&request);
  if (result == 0) return 0;
  // Drops the bytes that arrived before the failure, so the caller cannot take a partial list for
  // a complete one.
  data->clear();
  if (result == DVK_ERR_CANCEL) {
    dvkErrorClear();
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_CANCEL, "The trust list update was cancelled");
    return DVK_ERR_CANCEL;
  }
  dvkErrorClear();
  // A refusal by keep also ends as a failed request, so the flag is checked before the general
  // transfer error is reported.
  if (fetch.tooLarge) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_LIMIT_CHECK, "The trust list %s is too large", url.c_str());
    return DVK_ERR_LIMIT_CHECK;
  }
  dvkErrorSet(__FILE__, __LINE__, DVK_ERR_HTTP, "Could not fetch the trust list %s: %s", url.c_str(),
              curl_easy_strerror(static_cast<CURLcode>(request.curlResult)));
  return DVK_ERR_HTTP;
}
