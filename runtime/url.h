// Downloading a URL into a file, with progress and cancellation.
#pragma once
#include <cstdint>

struct DVKProgress;
typedef void CURL;  // libcurl's easy handle (the same definition as curl/curl.h)

// Downloads an http or https URL into the file at path. The data goes to a temporary file beside
// the target, which replaces the target only when the whole resource has arrived: on any failure
// the target is left as it was. With a progress object the message "Downloading file NAME..." and
// the per cent done are shown, and the user can cancel.
// 0; DVK_ERR_CANCEL when the user cancelled; DVK_ERR_OPEN_FAILED when the connection fails or the
// file cannot be created; DVK_ERR_HTTP for an HTTP error status; DVK_ERR_READ_FAILED when the
// transfer is cut short (or, with a progress object, the resource has no length);
// DVK_ERR_WRITE_FAILED when the file cannot be written; DVK_ERR_MISSING_ARGS for a NULL URL or
// path.
int dvkUrlDownload(const char* url, const char* path, DVKProgress* progress);
// The length of the resource being transferred by handle from its Content-Length header (known
// once the headers have arrived), or -1 with DVK_ERR_READ_FAILED "Unable to get size of file to
// download".
int64_t dvkUrlGetSize(CURL* handle);
