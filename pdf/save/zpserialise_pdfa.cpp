// A saved file that is not made as PDF/A stops claiming PDF/A: the identification in the catalog's
// XMP metadata goes, everything else stays (the output intent above all: readers take the colours
// of device colour spaces from its profile).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdocapi.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "pdf/save/zpsave.h"

namespace {

constexpr const char* kPdfaIdNamespace = "http://www.aiim.org/pdfa/ns/id/";
// A metadata packet larger than this is no XMP the claim is looked for in.
constexpr int64_t kMaxPacket = 64 << 20;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The prefixes bound to the PDF/A identification namespace ("pdfaid" when none is declared).
std::vector<std::string> idPrefixes(const std::string& xmp) {
  std::vector<std::string> prefixes;
  for (size_t at = xmp.find(kPdfaIdNamespace); at != std::string::npos; at = xmp.find(kPdfaIdNamespace, at + 1)) {
    // ... xmlns:PREFIX = "URI": walk back over the quote, the equals sign and the prefix.
    size_t p = at;
    if (p == 0 || (xmp[p - 1] != '"' && xmp[p - 1] != '\'')) continue;
    p--;
    while (p > 0 && isSpace(xmp[p - 1])) p--;
    if (p == 0 || xmp[p - 1] != '=') continue;
    p--;
    while (p > 0 && isSpace(xmp[p - 1])) p--;
    size_t end = p;
    while (p > 0 && !isSpace(xmp[p - 1]) && xmp[p - 1] != ':' && xmp[p - 1] != '<') p--;
    if (p < 6 || xmp.compare(p - 6, 6, "xmlns:") != 0 || end == p) continue;
    prefixes.push_back(xmp.substr(p, end - p));
  }
  if (prefixes.empty()) prefixes.push_back("pdfaid");
  return prefixes;
}

// Removes every property qname (an attribute or an element) from the packet; whether any went.
// The packet is copied once, so that a hostile packet full of properties costs linear time.
bool removeProperty(std::string& xmp, const std::string& qname) {
  std::string out;
  bool removed = false;
  size_t copied = 0;  // xmp before this is in out
  size_t at = 0;
  while ((at = xmp.find(qname, at)) != std::string::npos) {
    size_t end = at + qname.size();
    char before = at > 0 ? xmp[at - 1] : 0;
    char after = end < xmp.size() ? xmp[end] : 0;
    size_t start = at;
    size_t stop = std::string::npos;
    if (!(isSpace(after) || after == '=' || after == '>' || after == '/')) {
      // another name that begins the same way
    } else if (before == '<') {
      // <qname ...>value</qname> or <qname/>
      size_t close = xmp.find('>', end);
      if (close != std::string::npos && xmp[close - 1] == '/') {
        stop = close + 1;
      } else if (close != std::string::npos) {
        size_t tail = xmp.find("</" + qname, close);
        size_t tailEnd = tail == std::string::npos ? tail : xmp.find('>', tail);
        if (tailEnd != std::string::npos) stop = tailEnd + 1;
      }
      start = at - 1;
    } else if (isSpace(before)) {
      // qname="value" inside a start tag
      size_t p = end;
      while (p < xmp.size() && isSpace(xmp[p])) p++;
      if (p < xmp.size() && xmp[p] == '=') {
        p++;
        while (p < xmp.size() && isSpace(xmp[p])) p++;
        if (p < xmp.size() && (xmp[p] == '"' || xmp[p] == '\'')) {
          size_t quote = xmp.find(xmp[p], p + 1);
          if (quote != std::string::npos) stop = quote + 1;
        }
      }
    }
    if (stop == std::string::npos) {
      at = end;
      continue;
    }
    out.append(xmp, copied, start - copied);
    // The white space that led to the property goes with it.
    while (!out.empty() && isSpace(out.back())) out.pop_back();
    copied = at = stop;
    removed = true;
  }
  if (!removed) return false;
  out.append(xmp, copied, std::string::npos);
  xmp.swap(out);
  return true;
}

// The decoded data of the stream; false when it cannot be read.
bool readDecoded(ZPDoc* doc, ZPStream* stream, std::string* out) {
  if (!stream->feed && zpStreamOpenFile(doc, stream, nullptr) != 0) return false;
  if (zpStreamReset(stream) != 0) return false;
  char chunk[16384];
  bool ok = true;
  for (;;) {
    int64_t n = zpStreamRead(stream, chunk, sizeof chunk);
    if (n <= 0) break;
    out->append(chunk, static_cast<size_t>(n));
    if (static_cast<int64_t>(out->size()) > kMaxPacket) {
      ok = false;
      break;
    }
  }
  zpStreamReleaseFeeds(stream);
  if (!ok) out->clear();
  return ok;
}

}  // namespace

int zpDocRemovePDFAClaim(ZPDoc* doc) {
  if (!doc || !zpDocGetCatalog(doc)) return 0;
  ZPStream* metadata = zpDocGetMetadata(doc);
  dvkErrorClear();  // a catalog without metadata is no error of the save
  if (!metadata || !metadata->dict) return 0;
  std::string xmp;
  if (!readDecoded(doc, metadata, &xmp)) {
    // Metadata the reader cannot decode holds no claim it can see; it is written as it is.
    dvkTrace(__FILE__, __LINE__, "XMP metadata cannot be read; left as it is\n");
    dvkErrorClear();
    return 0;
  }
  bool changed = false;
  for (const std::string& prefix : idPrefixes(xmp))
    for (const char* property : {"part", "conformance"}) changed |= removeProperty(xmp, prefix + ":" + property);
  if (!changed) return 0;

  // The packet is written back plainly, with its true length.
  ZPString* data = zpStringCreate(nullptr, xmp.data(), xmp.size());
  if (!data) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPFeed* feed = zpMemFeedCreate(data, 1);
  if (!feed) {
    free(data);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  zpStreamCloseFeeds(metadata);
  zpStreamSetFeed(metadata, feed);
  zpStreamSetLength(metadata, static_cast<int64_t>(xmp.size()));
  metadata->created = 1;
  metadata->cryptFilter = nullptr;
  for (const char* key : {"Filter", "DecodeParms", "DL", "F", "FFilter", "FDecodeParms"})
    zpDictRemove(metadata->dict, zpNameIntern(key));
  int rc = zpDictPutInt64(metadata->dict, "Length", static_cast<int64_t>(xmp.size()));
  zpStreamReleaseFeeds(metadata);
  return rc;
}
