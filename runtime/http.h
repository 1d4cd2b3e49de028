// The engine's one HTTP(S) client, over libcurl: GET and POST with headers and a body from memory
// or a file, the reply into memory or to a sink, progress and cancel, time-outs, certificates
// always verified, and secret headers kept from redirect targets on another host. libcurl is
// opened when the first transfer starts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct DVKBuffer;
typedef void CURL;  // libcurl's easy handle (the same definition as curl/curl.h)

// One header line of a request. A secret header (a key, a token) goes only to the origin (scheme,
// host and port) of the request's address, never to a redirect target elsewhere.
struct DVKHttpHeader {
  const char* name = nullptr;
  const char* value = nullptr;
  bool secret = false;
};

// Takes length bytes of the body that arrived: length, or anything else to stop the transfer (the
// sink has recorded why).
typedef size_t (*DVKHttpSinkFn)(void* user, const char* data, size_t length);
// Asked about once a second (also while nothing arrives) and after each block: non-zero cancels.
typedef int (*DVKHttpStopFn)(void* user);

struct DVKHttpRequest {
  const char* url = nullptr;  // http or https (https only when strict)
  bool post = false;          // POST with the body below, else GET
  const DVKHttpHeader* headers = nullptr;
  size_t headerCount = 0;
  // The body of a POST: body, then the file at bodyFile (when set), then bodySuffix. Without a
  // Content-Type header it is sent as form-urlencoded.
  const char* body = nullptr;
  size_t bodyLength = 0;
  const char* bodyFile = nullptr;
  const char* bodySuffix = nullptr;
  size_t bodySuffixLength = 0;
  // Where the reply's body goes: appended to reply (refused beyond maxReply bytes when that is not
  // 0), or handed to sink. Bodies of redirections go nowhere.
  DVKBuffer* reply = nullptr;
  size_t maxReply = 0;
  DVKHttpSinkFn sink = nullptr;
  void* sinkUser = nullptr;
  DVKHttpStopFn stop = nullptr;
  void* stopUser = nullptr;
  // Seconds to connect, and seconds without a byte moving before the transfer ends; 0 takes the
  // defaults (30 and 60). There is no overall limit: a large transfer takes as long as it needs.
  long connectSeconds = 0;
  long stallSeconds = 0;
  bool failOnStatus = false;  // a status of 400 or more fails the request; its body goes nowhere
  bool stayOnHost = false;    // a redirect to another origin fails the request (else it is followed
                              // without the secret headers)
  // Certificates are verified in every case; strict adds https only (redirects too) and TLS 1.2
  // or later.
  bool strict = false;
  const char* userAgent = nullptr;

  // Filled by the transfer.
  CURL* handle = nullptr;  // the transfer's handle while it runs (for the callbacks), else null
  long status = 0;         // the final response's status
  int64_t received = 0;    // body bytes taken by the reply or the sink
  int64_t expected = -1;   // the final response's Content-Length, -1 when it named none
  int redirects = 0;       // redirections followed
  int curlResult = 0;      // libcurl's result of the last exchange (0 when it succeeded)
};

// Runs the request. 0 once the whole reply arrived, whatever its status (unless failOnStatus);
// DVK_ERR_CANCEL when stop said so; DVK_ERR_TIMEOUT when connecting or a stalled transfer took too
// long; DVK_ERR_NO_MEMORY when the reply cannot grow; DVK_ERR_OPEN_FAILED when bodyFile cannot be
// read; the code a sink recorded when it refused data; DVK_ERR_NOT_AVAILABLE when libcurl cannot be loaded; DVK_ERR_MISSING_ARGS without a URL;
// else DVK_ERR_HTTP with libcurl's result number as the message (22 for an error status with
// failOnStatus, 18 for a body cut short, 23 for a sink or a maxReply that refused data, 47 for too
// many redirects or one that stayOnHost refused, 60 for a certificate that was not trusted).
int dvkHttpRequest(DVKHttpRequest* request);

// GET of an http or https URL; the whole response body is appended to buffer. Redirects are
// followed; an error status fails (22). Answers as dvkHttpRequest.
int dvkHttpGet(const char* url, DVKBuffer* buffer);

// "scheme://host:port" of an address, lower-cased, with the scheme's port when it names none;
// empty when it is not an absolute address or carries credentials (which could hide the host).
// Two addresses on the same origin may share secrets.
std::string dvkHttpOrigin(const char* url);

// libcurl write function: appends size * count bytes to buffer and returns size * count, or 0
// when the buffer cannot grow (which makes libcurl abort the transfer).
size_t dvkHttpWriteCallback(void* data, size_t size, size_t count, void* buffer);

// Opens libcurl (on first use: programs do not load it at start) and initialises it once per
// process; false when that failed, with DVK_ERR_NOT_AVAILABLE recorded when the library cannot be
// loaded.
bool dvkHttpGlobalInit();
