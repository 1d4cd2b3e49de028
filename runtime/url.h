// Downloading a URL into a file, with progress and cancellation.
#pragma once
#include <cstdint>

struct DVKProgress;
typedef void CURL;  // libcurl's easy handle (the same definition as curl/curl.h)

// Downloads an http or https URL into the file at path. The data goes to a temporary file beside
// the target, which replaces the target only when the whole resource has arrived: on any failure
// the target is left as it was. With a progress object the message "Downloading file NAME..." and
// the per cent done are shown, and the user can cancel.
// 0; 31 when the user cancelled; 5 when the connection fails or the file cannot be created;
// 48 for an HTTP error status; 11 when the transfer is cut short (or, with a progress object, the
// resource has no length); 22 when the file cannot be written; 10 for a NULL URL or path.
int dvkUrlDownload(const char* url, const char* path, DVKProgress* progress);
// The length of the resource being transferred by handle from its Content-Length header (known
// once the headers have arrived), or -1 with error 11 "Unable to get size of file to download".
int64_t dvkUrlGetSize(CURL* handle);
