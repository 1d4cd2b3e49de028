// HTTP(S) through libcurl, opened when the first transfer starts.
//
// libcurl and the libraries it pulls in (TLS, HTTP/2, LDAP, SSH, Kerberos ...) cost more to load
// than a whole start of tvtool, and only downloads need them. So the programs do not link it: the
// libcurl functions the engine calls are defined here, and each looks its real function up in the
// library the first time it is called.
#include "runtime/http.h"
#include <curl/curl.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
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

namespace {
// The settings every exchange shares. Redirections are followed here, one exchange at a time, so
// that each hop's headers can be chosen for its host.
CURLcode commonOptions(CURL* handle, const DVKHttpRequest& request) {
  // A URL from outside must never make libcurl read local files or speak other protocols.
  const char* protocols = request.strict ? "https" : "http,https";
  CURLcode result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (result == CURLE_OK && request.strict)
    result = curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  const long connect = request.connectSeconds > 0 ? request.connectSeconds : kConnectSeconds;
  const long stall = request.stallSeconds > 0 ? request.stallSeconds : kStallSeconds;
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connect);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stall);
  // Name look-ups must not use signals: other threads of the process keep running.
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (result == CURLE_OK && request.failOnStatus) result = curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  if (result == CURLE_OK && request.userAgent) result = curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent);
  return result;
}

// One transfer's state, shared with the libcurl callbacks.
struct Exchange {
  DVKHttpRequest* request = nullptr;
  bool redirecting = false;  // this hop's answer is a redirection: its body goes nowhere
  bool checkedStatus = false;
  bool cancelled = false;
  bool tooLarge = false;
  bool noMemory = false;
  bool sinkRefused = false;
  // The body being sent: the three pieces in turn.
  FILE* file = nullptr;
  size_t piece = 0;
  size_t offset = 0;
};

bool isRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

size_t takeBody(char* data, size_t size, size_t count, void* user) {
  Exchange* x = static_cast<Exchange*>(user);
  DVKHttpRequest* r = x->request;
  const size_t n = size * count;  // libcurl always passes size 1
  if (!x->checkedStatus) {
    x->checkedStatus = true;
    long status = 0;
    char* location = nullptr;
    curl_easy_getinfo(r->handle, CURLINFO_RESPONSE_CODE, &status);
    x->redirecting = isRedirect(status) && curl_easy_getinfo(r->handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
                     location;
  }
  if (x->redirecting) return n;
  if (r->stop && r->stop(r->stopUser)) {
    x->cancelled = true;
    return 0;
  }
  if (r->reply) {
    if (r->maxReply && (n > r->maxReply || size_t(r->received) > r->maxReply - n)) {
      x->tooLarge = true;
      return 0;
    }
    if (dvkHttpWriteCallback(data, 1, n, r->reply) != n) {
      x->noMemory = true;
      return 0;
    }
  } else if (r->sink && r->sink(r->sinkUser, data, n) != n) {
    x->sinkRefused = true;
    return 0;
  }
  r->received += int64_t(n);
  return n;
}

size_t sendBody(char* out, size_t size, size_t count, void* user) {
  Exchange* x = static_cast<Exchange*>(user);
  const DVKHttpRequest* r = x->request;
  const size_t room = size * count;
  while (x->piece < 3) {
    if (x->piece == 1) {
      if (x->file) {
        const size_t n = fread(out, 1, room, x->file);
        if (n > 0) return n;
        if (ferror(x->file)) return CURL_READFUNC_ABORT;
      }
    } else {
      const char* data = x->piece == 0 ? r->body : r->bodySuffix;
      const size_t length = data ? (x->piece == 0 ? r->bodyLength : r->bodySuffixLength) : 0;
      if (x->offset < length) {
        const size_t n = std::min(room, length - x->offset);
        memcpy(out, data + x->offset, n);
        x->offset += n;
        return n;
      }
    }
    x->piece++;
    x->offset = 0;
  }
  return 0;
}

// Called by libcurl about once a second even while no data arrives, so a stalled transfer can be
// cancelled too.
int askStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Exchange* x = static_cast<Exchange*>(user);
  if (!x->request->stop || !x->request->stop(x->request->stopUser)) return 0;
  x->cancelled = true;
  return 1;
}

// The headers of one hop as a list of our own nodes (the engine loads libcurl with only the easy
// functions; libcurl only reads the list). "Expect:" keeps libcurl from waiting for a 100 answer
// before a large body.
std::vector<curl_slist> headerList(const DVKHttpRequest& r, bool home, std::vector<std::string>* lines) {
  lines->clear();
  for (size_t i = 0; i < r.headerCount; i++) {
    const DVKHttpHeader& h = r.headers[i];
    if (!h.name || (h.secret && !home)) continue;
    lines->push_back(std::string(h.name) + ": " + (h.value ? h.value : ""));
  }
  if (r.post) lines->push_back("Expect:");
  std::vector<curl_slist> nodes(lines->size());
  for (size_t i = 0; i < nodes.size(); i++) nodes[i] = {(*lines)[i].data(), i + 1 < nodes.size() ? &nodes[i + 1] : nullptr};
  return nodes;
}

int64_t bodySize(const DVKHttpRequest& r, FILE* file) {
  int64_t size = int64_t(r.body ? r.bodyLength : 0) + int64_t(r.bodySuffix ? r.bodySuffixLength : 0);
  if (file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return -1;
    size += int64_t(info.st_size);
  }
  return size;
}

int failed(int code, const char* format, ...) DVK_PRINTF(2, 3);
int failed(int code, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DVKERR(code, "%s", text);
  return code;
}
}  // namespace

std::string dvkHttpOrigin(const char* url) {
  if (!url) return {};
  const std::string text = url;
  const size_t scheme = text.find("://");
  if (scheme == std::string::npos) return {};
  const size_t end = text.find_first_of("/?#", scheme + 3);
  std::string out = text.substr(0, end == std::string::npos ? text.size() : end);
  // Credentials before the host do not make it another host, but they do hide one.
  if (out.find('@') != std::string::npos) return {};
  for (char& c : out) c = char(tolower(static_cast<unsigned char>(c)));
  const std::string name = out.substr(0, scheme);
  // The port after the host, outside an IPv6 address's brackets.
  const size_t close = out.rfind(']');
  const size_t colon = out.find(':', close == std::string::npos ? scheme + 3 : close);
  if (colon == std::string::npos) {
    if (name == "http") out += ":80";
    else if (name == "https") out += ":443";
  }
  return out;
}

int dvkHttpRequest(DVKHttpRequest* request) {
  if (!request || !request->url) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrTr("Missing arguments"));
    return DVK_ERR_MISSING_ARGS;
  }
  DVKHttpRequest& r = *request;
  r.status = 0;
  r.received = 0;
  r.redirects = 0;
  r.curlResult = 0;
  r.expected = -1;
  if (!dvkHttpGlobalInit() && !curlLibrary().handle) return DVK_ERR_NOT_AVAILABLE;
  std::unique_ptr<FILE, int (*)(FILE*)> file(nullptr, fclose);
  if (r.post && r.bodyFile) {
    file.reset(fopen(r.bodyFile, "rbe"));
    if (!file) return failed(DVK_ERR_OPEN_FAILED, zpGStrTr("%s: %s"), strerror(errno), r.bodyFile);
  }
  const std::string home = dvkHttpOrigin(r.url);
  std::string address = r.url;
  bool post = r.post;
  std::vector<std::string> lines;
  for (;;) {
    CURL* handle = curl_easy_init();
    if (!handle) return failed(DVK_ERR_HTTP, "%s", zpGStrTr("unable to create curl library"));
    r.handle = handle;
    Exchange x;
    x.request = &r;
    const bool sameOrigin = !home.empty() && dvkHttpOrigin(address.c_str()) == home;
    std::vector<curl_slist> headers = headerList(r, sameOrigin, &lines);
    CURLcode result = commonOptions(handle, r);
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    if (result == CURLE_OK && !headers.empty()) result = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.data());
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, takeBody);
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&x));
    if (result == CURLE_OK && post) {
      if (file) rewind(file.get());
      x.file = file.get();
      const int64_t size = bodySize(r, x.file);
      result = size < 0 ? CURLE_READ_ERROR : curl_easy_setopt(handle, CURLOPT_POST, 1L);
      if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(size));
      if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_READFUNCTION, sendBody);
      if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_READDATA, static_cast<void*>(&x));
    }
    if (result == CURLE_OK && r.stop) {
      result = curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, askStop);
      if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&x));
      if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
    if (result == CURLE_OK) result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    r.expected = length;
    std::string next;
    if (result == CURLE_OK && isRedirect(status)) {
      char* location = nullptr;
      if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) next = location;
    }
    r.handle = nullptr;
    curl_easy_cleanup(handle);
    r.status = status;
    r.curlResult = int(result);
    if (x.cancelled) {
      DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("The transfer was cancelled"));
      return DVK_ERR_CANCEL;
    }
    if (x.noMemory) return DVK_ERR_NO_MEMORY;  // recorded with its tag by the buffer
    if (x.sinkRefused && dvkErrorGetCode() != 0) return dvkErrorGetCode();  // the sink's reason stands
    if (result == CURLE_OPERATION_TIMEDOUT)
      return failed(DVK_ERR_TIMEOUT, "%s", zpGStrTr("The server did not answer in time"));
    if (result != CURLE_OK) return failed(DVK_ERR_HTTP, "%d", int(result));
    if (next.empty()) return 0;  // also a redirection without a target: its answer is the reply
    if (r.redirects >= kMaxRedirects) {
      r.curlResult = CURLE_TOO_MANY_REDIRECTS;
      return failed(DVK_ERR_HTTP, "%d", int(CURLE_TOO_MANY_REDIRECTS));
    }
    if (r.stayOnHost && dvkHttpOrigin(next.c_str()) != home) {
      r.curlResult = CURLE_TOO_MANY_REDIRECTS;
      return failed(DVK_ERR_HTTP, "%d", int(CURLE_TOO_MANY_REDIRECTS));
    }
    r.redirects++;
    // As browsers do: 307 and 308 repeat the request, the others fetch the new address.
    if (status != 307 && status != 308) post = false;
    address = next;
  }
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
  DVKHttpRequest request;
  request.url = url;
  request.reply = buffer;
  // An error status is a failed request, not a body to hand back as the resource.
  request.failOnStatus = true;
  return dvkHttpRequest(&request);
}
