// HTTP(S) through libcurl, opened when the first transfer starts.
//
// libcurl and the libraries it pulls in (TLS, HTTP/2, LDAP, SSH, Kerberos ...) cost more to load
// than a whole start of tvtool, and only downloads need them. So the programs do not link it: the
// libcurl functions the engine calls are defined here, and each looks its real function up in the
// library the first time it is called.
#include "runtime/http.h"
#include <curl/curl.h>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include "platform/library.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"

namespace {
// No overall time-out: a large download on a slow line may take as long as it needs. A server
// that cannot be reached, or a transfer that stops moving, still ends.
constexpr long kConnectSeconds = 30;
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;

bool globalReady = false;

#ifndef TAVELO_CURL_LIBRARY
#define TAVELO_CURL_LIBRARY "libcurl.so.4"
#endif

const PlatformLibrary& curlLibrary() {
  static const PlatformLibrary library = platformLibraryOpen(TAVELO_CURL_LIBRARY);
  return library;
}

void* curlSymbol(const char* name) { return platformLibrarySymbol(curlLibrary(), name); }

template <typename F>
F curlFunction(void* symbol) {
  return reinterpret_cast<F>(symbol);
}
}  // namespace

// The libcurl functions in use, with the signatures of its header. Without the library they fail
// as libcurl itself fails to start (no handle, CURLE_FAILED_INIT); dvkHttpGlobalInit records why.
// The names are in parentheses where the header makes them type-checking macros.
extern "C" {
CURLcode curl_global_init(long flags) {
  static void* const symbol = curlSymbol("curl_global_init");
  return symbol ? curlFunction<CURLcode (*)(long)>(symbol)(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
  static void* const symbol = curlSymbol("curl_easy_init");
  return symbol ? curlFunction<CURL* (*)(void)>(symbol)() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
  static void* const symbol = curlSymbol("curl_easy_cleanup");
  if (symbol) curlFunction<void (*)(CURL*)>(symbol)(handle);
}

CURLcode curl_easy_perform(CURL* handle) {
  static void* const symbol = curlSymbol("curl_easy_perform");
  return symbol ? curlFunction<CURLcode (*)(CURL*)>(symbol)(handle) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
  static void* const symbol = curlSymbol("curl_easy_strerror");
  return symbol ? curlFunction<const char* (*)(CURLcode)>(symbol)(code) : "libcurl cannot be loaded";
}

// The header fixes the last named parameters as enums, which clang flags for va_start; both are
// int-sized enums of int values, whose promotion changes nothing.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// The value's type follows from the option's number, as libcurl itself reads it.
CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...) {
  static void* const symbol = curlSymbol("curl_easy_setopt");
  if (!symbol) return CURLE_FAILED_INIT;
  auto setopt = curlFunction<CURLcode (*)(CURL*, CURLoption, ...)>(symbol);
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    result = setopt(handle, option, va_arg(args, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    result = setopt(handle, option, va_arg(args, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    result = setopt(handle, option, va_arg(args, void (*)(void)));
  else if (option < CURLOPTTYPE_BLOB)
    result = setopt(handle, option, va_arg(args, curl_off_t));
  else
    result = setopt(handle, option, va_arg(args, void*));
  va_end(args);
  return result;
}

// Every CURLINFO value is read through a pointer.
CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...) {
  static void* const symbol = curlSymbol("curl_easy_getinfo");
  if (!symbol) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return curlFunction<CURLcode (*)(CURL*, CURLINFO, ...)>(symbol)(handle, info, out);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
}  // extern "C"

bool dvkHttpGlobalInit() {
  // libcurl's global state is set up once for the process and never torn down, so requests may
  // run on any thread and overlap.
  static std::once_flag once;
  std::call_once(once, [] { globalReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
  if (!globalReady && !curlLibrary().handle)
    DVKERR(DVK_ERR_NOT_AVAILABLE, zpGStrTr("Downloads need libcurl, which cannot be loaded: %s"),
           curlLibrary().failure.c_str());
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
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrTr("Missing arguments"));
    return DVK_ERR_MISSING_ARGS;
  }
  if (!dvkHttpGlobalInit() && !curlLibrary().handle) return DVK_ERR_NOT_AVAILABLE;
  CURL* handle = curl_easy_init();
  if (!handle) {
    DVKERR(DVK_ERR_HTTP, "%s", zpGStrTr("unable to create curl library"));
    return DVK_ERR_HTTP;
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
  DVKERR(DVK_ERR_HTTP, "%d", static_cast<int>(result));
  return DVK_ERR_HTTP;
}
