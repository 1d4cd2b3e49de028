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

size_t keepReply(void* data, size_t size, size_t count, void* buffer) {
  const auto* held = static_cast<const DVKBuffer*>(buffer);
  if (count != 0 && size > kMaxReply / count) return 0;
  if (size_t(held->length) + size * count > kMaxReply) return 0;
  return dvkHttpWriteCallback(data, size, count, buffer);
}

// libcurl asks at least once a second, also while it connects; non-zero ends the transfer.
int cancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}
}  // namespace

int CWebAccess::PostRequest(const wxString& url, const char* body, std::string* reply, const std::atomic<bool>* cancel) {
  std::string ignored;
  std::string& out = reply ? *reply : ignored;
  out.clear();
  if (!dvkHttpGlobalInit()) {
    out = dvkErrorGetMessage();
    dvkErrorClear();
    return WEB_NO_CONNECTION;
  }
  CURL* handle = curl_easy_init();
  if (!handle) {
    out = "unable to create curl library";
    return WEB_NO_CONNECTION;
  }
  DVKBuffer* buffer = dvkBufferCreateX();
  const std::string address = url.utf8_string();
  const char* data = body ? body : "";
  CURLcode result = buffer ? static_cast<CURLcode>(dvkHttpSetCommonOptions(handle)) : CURLE_OUT_OF_MEMORY;
  // libcurl sends "Content-Type: application/x-www-form-urlencoded" with these fields.
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_POST, 1L);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(strlen(data)));
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_POSTFIELDS, data);
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(buffer));
  if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keepReply);
  if (result == CURLE_OK && cancel) {
    result = curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, cancelled);
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<void*>(static_cast<const void*>(cancel)));
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  }
  if (result == CURLE_OK) result = curl_easy_perform(handle);
  long status = 0;
  if (result == CURLE_OK) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(handle);
  int code = WEB_OK;
  if (result == CURLE_WRITE_ERROR) {
    out = "The reply was too large.";
    code = WEB_TRANSFER_FAILED;
  } else if (result != CURLE_OK) {
    out = curl_easy_strerror(result);
    code = WEB_TRANSFER_FAILED;
  } else {
    if (buffer->data) out.assign(buffer->data, size_t(buffer->length));
    if (status != 200) code = WEB_BAD_STATUS;
  }
  dvkBufferFree(buffer);
  return code;
}
