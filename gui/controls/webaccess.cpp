// The window's HTTP client over the engine's libcurl functions.
#include "gui/controls/webaccess.h"

#include <curl/curl.h>

#include <cstring>

#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/http.h"

std::string FormUrlEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](std::string& out, std::string_view text) {
    // The bytes are read as unsigned so that c >> 4 stays within 0 to 15. The two UTF-8 bytes C3
    // A9 become "%C3%A9", and a blank becomes "%20", not '+'.
    for (unsigned char c : text) {
      const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_' || c == '~';
      if (keep) {
        out += char(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    // Every field adds at least its '=', so out is empty only before the first field, even when
    // names and values are empty.
    if (!out.empty()) out += '&';
    encode(out, name);
    out += '=';
    encode(out, value);
  }
  return out;
}

namespace {
// The services answer with short texts and pages; a reply beyond this is refused, so a broken or
// hostile server cannot fill the memory.
constexpr size_t kMaxReply = size_t(4) << 20;

int cancelled(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

// Runs the request with its reply into out: WEB_OK for status 200, WEB_BAD_STATUS for another,
// WEB_NO_CONNECTION or WEB_TRANSFER_FAILED with the reason in out.
int exchange(DVKHttpRequest& request, std::string& out, const std::atomic<bool>* cancel, long* status) {
  // Both results are reset first, so an early return leaves no text or status of an earlier
  // exchange.
  out.clear();
  *status = 0;
  if (!dvkHttpGlobalInit()) {
    // The message must be copied before dvkErrorClear wipes it.
    out = dvkErrorGetMessage();
    dvkErrorClear();
    return WEB_NO_CONNECTION;
  }
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) {
    out = "Out of memory.";
    return WEB_NO_CONNECTION;
  }
  request.reply = buffer;
  request.maxReply = kMaxReply;
  if (cancel) {
    request.stop = cancelled;
    // The const is cast away only to fit the void pointer; cancelled just reads the flag.
    request.stopUser = const_cast<void*>(static_cast<const void*>(cancel));
  }
  const int rc = dvkHttpRequest(&request);
  int code = WEB_OK;
  if (rc == 0) {
    // A reply without a body may leave data null; out then stays empty.
    if (buffer->data) out.assign(buffer->data, size_t(buffer->length));
    *status = request.status;
    // Only 200 is a success: a 204, for one, gives WEB_BAD_STATUS, with the body still in out.
    if (request.status != 200) code = WEB_BAD_STATUS;
  } else {
    // The write error is tested first because its general libcurl text would not tell the user
    // that the reply went over maxReply.
    out = request.curlResult == CURLE_WRITE_ERROR ? std::string("The reply was too large.")
          : rc == DVK_ERR_HTTP ? std::string(curl_easy_strerror(static_cast<CURLcode>(request.curlResult)))
                               : std::string(dvkErrorGetMessage());
    code = WEB_TRANSFER_FAILED;
  }
  dvkErrorClear();
  dvkBufferFree(buffer);
  return code;
}
}  // namespace

int CWebAccess::PostRequest(const wxString& url, const char* body, std::string* reply, const std::atomic<bool>* cancel) {
  std::string ignored;
  // The request holds only pointers, so this string has to live until exchange returns.
  const std::string address = url.utf8_string();
  DVKHttpRequest request;
  request.url = address.c_str();
  request.post = true;
  // libcurl sends "Content-Type: application/x-www-form-urlencoded" with these fields.
  request.body = body ? body : "";
  // The length is taken with strlen, so a body ends at its first zero byte.
  request.bodyLength = strlen(request.body);
  request.strict = m_bStrictCertificates;
  return exchange(request, reply ? *reply : ignored, cancel, &m_nStatus);
}

std::string CWebAccess::MakeMultipartHeader(const std::string& boundary) {
  return "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
}

std::string CWebAccess::MakeMultipartBody(const std::string& boundary) {
  // The leading CR LF ends the file's data, which stands directly before this text in the body.
  // With boundary B the text goes on with "--B", the empty part and "--B--".
  return "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"submitted\"\r\n\r\n\r\n--" + boundary +
         "--\r\n";
}

int CWebAccess::sendFile(const std::string& path, const wxString& url, const std::string& preamble, std::string* reply,
                         const std::atomic<bool>* cancel) {
  std::string ignored;
  std::string& out = reply ? *reply : ignored;
  out.clear();
  m_nStatus = 0;
  // A file that cannot be read sends nothing.
  if (FILE* probe = fopen(path.c_str(), "rbe")) {
    // The probe only tests that the file opens; the request gets the path, not this handle.
    fclose(probe);
  } else {
    return WEB_UPLOAD_FAILED;
  }
  const std::string address = url.utf8_string();
  // The boundary here, in the closing part and in the caller's preamble must be the same, or the
  // server cannot split the body.
  const std::string type = "multipart/form-data; boundary=" + std::string(CWebAccess::kBoundary);
  const std::string closing = MakeMultipartBody(CWebAccess::kBoundary);
  const DVKHttpHeader header{"Content-Type", type.c_str(), false};
  DVKHttpRequest request;
  request.url = address.c_str();
  request.post = true;
  request.headers = &header;
  request.headerCount = 1;
  // Preamble and closing go with explicit lengths, and like the path and header they must outlive
  // the exchange.
  request.body = preamble.data();
  request.bodyLength = preamble.size();
  request.bodyFile = path.c_str();
  request.bodySuffix = closing.data();
  request.bodySuffixLength = closing.size();
  request.userAgent = "sendFile";
  // The upload ran to its end whatever the status said.
  const int rc = exchange(request, out, cancel, &m_nStatus);
  // A refused upload therefore also returns WEB_OK, and callers that care must look at m_nStatus.
  return rc == WEB_OK || rc == WEB_BAD_STATUS ? WEB_OK : WEB_UPLOAD_FAILED;
}
