// The window's HTTP client for the vendor's web services: a form-urlencoded POST whose whole reply
// is read, over the engine's libcurl settings (certificates verified, time-outs, http and https
// only).
#pragma once
#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/string.h>

// Answers of PostRequest.
enum : int {
  WEB_OK = 1,                // the server answered with status 200; the reply is its body
  WEB_NO_CONNECTION = 79,    // libcurl could not be set up; the reply says why
  WEB_TRANSFER_FAILED = 84,  // the exchange failed (no connection, cut short, a reply over 4 MiB);
                             // the reply says why
  WEB_BAD_STATUS = 86,       // another status; the reply is the body the server sent
};

// "a=1&b=x%20y": each name and value percent-encoded (RFC 3986 unreserved characters kept).
std::string FormUrlEncode(const std::vector<std::pair<std::string, std::string>>& fields);

class CWebAccess {
 public:
  // POSTs body (form-urlencoded text; null sends an empty body) to url; reply receives the
  // response body or the failure's text. While cancel (may be null) is set the exchange stops
  // within about a second, as a failure.
  int PostRequest(const wxString& url, const char* body, std::string* reply, const std::atomic<bool>* cancel = nullptr);
};
