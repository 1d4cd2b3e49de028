// HTTP(S) requests through libcurl: fetching a URL into a memory buffer, and the settings every
// transfer of the engine shares. libcurl is opened when the first transfer starts.
#pragma once
#include <cstddef>

struct DVKBuffer;
typedef void CURL;  // libcurl's easy handle (the same definition as curl/curl.h)

// GET of an http or https URL; the whole response body is appended to buffer. Redirects are
// followed. 0, or DVK_ERR_HTTP (libcurl's result number as the message; 22 for an HTTP error
// status, 18 for a body cut short, whose part that arrived stays in the buffer), DVK_ERR_NO_MEMORY
// when the buffer cannot grow, DVK_ERR_MISSING_ARGS for a NULL URL or buffer, DVK_ERR_NOT_AVAILABLE
// when libcurl cannot be loaded.
int dvkHttpGet(const char* url, DVKBuffer* buffer);
// libcurl write function: appends size * count bytes to buffer and returns size * count, or 0
// when the buffer cannot grow (which makes libcurl abort the transfer).
size_t dvkHttpWriteCallback(void* data, size_t size, size_t count, void* buffer);

// Opens libcurl (on first use: programs do not load it at start) and initialises it once per
// process; false when that failed, with DVK_ERR_NOT_AVAILABLE recorded when the library cannot be
// loaded.
bool dvkHttpGlobalInit();
// The settings every transfer shares: http and https only (redirects too, at most 10 of them),
// certificates verified, a connection time-out and an abort when the transfer stalls. 0, or a
// libcurl result number.
int dvkHttpSetCommonOptions(CURL* handle);
