// The document's embedded ICC profiles: each read and opened once, on the first colour that needs
// it, and closed with the document.
#include "content/zpiccprofile.h"

#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

#include "document/zpdoc.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"
#include "content/zpdoccontent.h"

// One document's profiles: by the stream that holds them, and each different profile once.
struct ZPIccCache {
  std::mutex lock;
  std::map<std::tuple<uint32_t, const ZPStream*, int>, ZPIccProfile*> byStream;  // NULL: the alternate stands
  std::map<std::pair<std::string, int>, ZPIccProfile*> byContent;  // (the profile's bytes, n); owned
};

namespace {

// Threads drawing pages of one document may ask for its first profile at once.
std::mutex gCacheCreation;

ZPIccCache* cacheOf(ZPDoc* doc) {
  ZPDocContent* docContent = zpDocContent(doc);
  if (!doc) return nullptr;
  std::lock_guard<std::mutex> hold(gCacheCreation);
  if (!docContent->colourProfiles) docContent->colourProfiles = new (std::nothrow) ZPIccCache;
  return docContent->colourProfiles;
}

// The stream's bytes, at most ZP_ICC_MAX_BYTES + 1 of them; empty when it cannot be read.
std::vector<uint8_t> readProfile(ZPStream* stream) {
  std::vector<uint8_t> bytes;
  int before = dvkErrorGetCode();
  if (zpStreamReset(stream) == 0) {
    uint8_t chunk[16384];
    while (static_cast<int64_t>(bytes.size()) <= ZP_ICC_MAX_BYTES) {
      int64_t n = zpStreamRead(stream, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
  }
  zpStreamReleaseFeeds(stream);
  // A profile that cannot be read leaves its space to the alternate: nothing to report.
  if (!before) dvkErrorClear();
  return bytes;
}

}  // namespace

ZPIccProfile* zpIccProfileOf(ZPStream* stream, int n) {
  if (!stream || stream->isInline || n < 1 || n > 4) return nullptr;
  ZPIccCache* cache = cacheOf(stream->doc);
  if (!cache) return nullptr;
  std::lock_guard<std::mutex> hold(cache->lock);
  // The object number names the stream where it has one; the record itself otherwise.
  uint32_t id = zpStreamGetID(stream);
  auto key = std::make_tuple(id, id ? nullptr : static_cast<const ZPStream*>(stream), n);
  auto known = cache->byStream.find(key);
  if (known != cache->byStream.end()) return known->second;
  std::vector<uint8_t> bytes = readProfile(stream);
  ZPIccProfile* profile = nullptr;
  if (!bytes.empty() && static_cast<int64_t>(bytes.size()) <= ZP_ICC_MAX_BYTES) {
    // Keyed by the bytes themselves: two profiles are shared only when they are the same.
    auto content = std::make_pair(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), n);
    auto same = cache->byContent.find(content);
    if (same != cache->byContent.end()) {
      profile = same->second;
    } else if (static_cast<int>(cache->byContent.size()) < ZP_ICC_MAX_PROFILES) {
      profile = zpIccProfileOpen(bytes.data(), bytes.size(), n);
      // A profile that could not be opened is remembered too, so that it is read only once.
      cache->byContent.emplace(content, profile);
    }
  }
  cache->byStream.emplace(key, profile);
  return profile;
}

void zpIccFreeDocProfiles(ZPDoc* doc) {
  ZPDocContent* docContent = zpDocContent(doc);
  if (!doc || !docContent->colourProfiles) return;
  for (auto& entry : docContent->colourProfiles->byContent) zpIccProfileClose(entry.second);
  delete docContent->colourProfiles;
  docContent->colourProfiles = nullptr;
}
