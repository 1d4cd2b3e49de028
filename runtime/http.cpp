#include "runtime/http.h"
#include <curl/curl.h>
#include <cstdint>
#include <mutex>
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"

namespace {
constexpr int kUrlRequestFailed = 48;
// No overall time-out: a large download on a slow line may take as long as it needs. A server
// that cannot be reached, or a transfer that stops moving, still ends.
constexpr long kConnectSeconds = 30;
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;

bool globalReady = false;
}  // namespace

bool dvkHttpGlobalInit() {
  // libcurl's global state is set up once for the process and never torn down, so requests may
  // run on any thread and overlap.
  static std::once_flag once;
  std::call_once(once, [] { globalReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
  return globalReady;
}

int dvkHttpSetCommonOptions(CURL* handle) {
  if (!handle) return CURLE_BAD_FUNCTION_ARGUMENT;
  // A URL from outside must never make libcurl read local files or speak other protocols,
  // neither directly nor through a redirect.
  CURLcode result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // Name look-ups must not use signals: other threads of the process keep running.
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  return result;
}

size_t dvkHttpWriteCallback(void* data, size_t size, size_t count, void* buffer) {
  if (count != 0 && size > SIZE_MAX / count) return 0;
  size_t n = size * count;
  if (dvkBufferAppend(static_cast<DVKBuffer*>(buffer), data, n) != 0) return 0;
  return n;
}

int dvkHttpGet(const char* url, DVKBuffer* buffer) {
  if (!url || !buffer) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrGet(nullptr, 0, "Missing arguments"));
    return DVK_ERR_MISSING_ARGS;
  }
  CURL* handle = dvkHttpGlobalInit() ? curl_easy_init() : nullptr;
  if (!handle) {
    DVKERR(kUrlRequestFailed, "%s", zpGStrGet(nullptr, 0, "unable to create curl library"));
    return kUrlRequestFailed;
  }
  CURLcode result = static_cast<CURLcode>(dvkHttpSetCommonOptions(handle));
  // An error status is a failed request, not a body to hand back as the resource.
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_URL, url);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(buffer));
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, dvkHttpWriteCallback);
  if (result == CURLE_OK) result = curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  if (result == CURLE_OK) return 0;
  // Only the write function refuses data, and only when the buffer cannot grow (error 4 is
  // already recorded with its tag).
  if (result == CURLE_WRITE_ERROR) return DVK_ERR_NO_MEMORY;
  DVKERR(kUrlRequestFailed, "%d", static_cast<int>(result));
  return kUrlRequestFailed;
}
