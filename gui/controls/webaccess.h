// The window's HTTP client for the vendor's web services: a form-urlencoded POST whose whole reply
// is read, and the upload of a file as multipart/form-data, over the engine's HTTP client
// (certificates verified, time-outs, http and https only).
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
  WEB_UPLOAD_FAILED = -20,   // sendFile: the file could not be read or the upload did not end
};

// "a=1&b=x%20y": each name and value percent-encoded (RFC 3986 unreserved characters kept).
std::string FormUrlEncode(const std::vector<std::pair<std::string, std::string>>& fields);

class CWebAccess {
 public:
  // POSTs body (form-urlencoded text; null sends an empty body) to url; reply receives the
  // response body or the failure's text. While cancel (may be null) is set the exchange stops
  // within about a second, as a failure.
  int PostRequest(const wxString& url, const char* body, std::string* reply, const std::atomic<bool>* cancel = nullptr);
  // Uploads the file at path to url as one multipart/form-data body: preamble (the caller's
  // opening of the body: boundary line, part headers, empty line), the file, then
  // MakeMultipartBody's closing part. WEB_OK once the upload ran to its end (whatever the status,
  // which m_nStatus keeps; reply receives the answer), else WEB_UPLOAD_FAILED; a file that cannot be read sends nothing.
  int sendFile(const std::string& path, const wxString& url, const std::string& preamble, std::string* reply,
               const std::atomic<bool>* cancel = nullptr);
  // "Content-Type: multipart/form-data; boundary=B\r\n".
  static std::string MakeMultipartHeader(const std::string& boundary);
  // The closing part: an empty part named "submitted", then the closing boundary line.
  static std::string MakeMultipartBody(const std::string& boundary);
  // The boundary sendFile uses (the preamble's boundary line names it).
  static constexpr const char* kBoundary = "FFF3F395A90B452BB8BEDC878DDBD152";
  // https only, TLS 1.2 or later (certificates are verified in any case).
  bool m_bStrictCertificates = false;
  // The final status of the last exchange that was answered (0 when none was).
  long m_nStatus = 0;
};
