// The translation service's client: requests through the engine's one HTTP client, JSON through
// cJSON.
#include "export/zpmtclient.h"

#include <cjson/cJSON.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <mutex>
#include <string>

#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/http.h"
#include "runtime/ichar.h"
#include "runtime/zpcrypto.h"

namespace {

// The text is cut at size - 1 bytes and the result is terminated. A null text gives an empty
// string, and a size of 0 leaves out untouched.
void copyText(char* out, size_t size, const char* text) {
  if (!size) return;
  snprintf(out, size, "%s", text ? text : "");
}

// Decodes one UTF-8 character at *p (advancing it); U+FFFD for a malformed sequence.
uint32_t nextCodePoint(const unsigned char*& p) {
  const unsigned char c = *p++;
  if (c < 0x80) return c;
  int more = 0;
  uint32_t cp = 0, min = 0;
  if ((c & 0xE0) == 0xC0) more = 1, cp = c & 0x1F, min = 0x80;
  else if ((c & 0xF0) == 0xE0) more = 2, cp = c & 0x0F, min = 0x800;
  else if ((c & 0xF8) == 0xF0) more = 3, cp = c & 0x07, min = 0x10000;
  else return 0xFFFD;
  // A byte that is no continuation byte is not consumed, so the next call decodes it as a
  // character of its own. The string's terminating zero fails the same test, which keeps p from
  // running past the end of a cut-off sequence.
  for (int i = 0; i < more; i++) {
    if ((*p & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (*p++ & 0x3F);
  }
  // min rejects a character written with more bytes than it needs: C0 80 decodes to 0, which is
  // below 0x80. The bytes of a rejected sequence are already consumed, so the whole sequence
  // yields one U+FFFD.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// U+20AC takes the three-byte branch and becomes E2 82 AC. Surrogates are not filtered here; the
// caller has to pair or replace them first.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// The copy comes from malloc because the public functions hand it to callers who release it with
// free(). Copying size() + 1 bytes takes the terminator along.
char* dupString(const std::string& s) {
  char* out = static_cast<char*>(malloc(s.size() + 1));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Out of memory");
    return nullptr;
  }
  memcpy(out, s.data(), s.size() + 1);
  return out;
}

bool isLoopbackHost(const std::string& hostPort) {
  std::string host = hostPort;
  if (!host.empty() && host[0] == '[') {
    // "[::1]:8080" has its ']' at index 4, so three characters from index 1 are taken, giving
    // "::1". An IPv6 address needs the brackets, since otherwise the branch below cuts at its
    // first colon.
    host = host.substr(1, host.find(']') == std::string::npos ? std::string::npos : host.find(']') - 1);
  } else if (size_t colon = host.find(':'); colon != std::string::npos) {
    host = host.substr(0, colon);
  }
  return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

// Handed to the HTTP client as the request's stop callback. A run without a progress object cannot
// be cancelled this way.
int cancelRequested(void*) {
  DVKProgress* progress = zpGetTLocalProgress();
  return progress && dvkProgressCancelled(progress);
}

// Runs one request of the service; the reply's body in reply. 0, or the error recorded (11 for a
// failed transfer, DVK_ERR_TIMEOUT for a service that stopped answering, DVK_ERR_CANCEL).
int serviceRequest(ZPMTSettings* settings, const char* url, bool post, const char* body, DVKBuffer* reply) {
  // The header entries hold bare pointers, so this string has to live until dvkHttpRequest has
  // returned.
  std::string keyHeader = settings->key;
  DVKHttpHeader headers[2];
  headers[0].name = "Ocp-Apim-Subscription-Key";
  headers[0].value = keyHeader.c_str();
  headers[0].secret = true;
  headers[1].name = "Content-type";
  headers[1].value = "application/json";
  DVKHttpRequest request;
  request.url = url;
  request.post = post;
  request.headers = headers;
  request.headerCount = 2;
  request.body = body;
  request.bodyLength = body ? strlen(body) : 0;
  request.reply = reply;
  // 64 shifted left by 20 is 67,108,864 bytes, the limit for one reply.
  request.maxReply = size_t(64) << 20;
  request.stop = cancelRequested;
  request.connectSeconds = settings->connectSeconds;
  request.stallSeconds = settings->stallSeconds;
  // The key is for the service alone: a redirection to another host ends the request.
  request.stayOnHost = true;
  const int rc = dvkHttpRequest(&request);
  if (!rc) return 0;
  // A cancellation is passed on as it is: lastError keeps its old text, because the user's own
  // stop is not a failure of the service.
  if (rc == DVK_ERR_CANCEL) return rc;
  if (rc == DVK_ERR_TIMEOUT) {
    copyText(settings->lastError, sizeof settings->lastError, "The translation service did not answer in time");
    DVKERR(DVK_ERR_TIMEOUT, "%s", settings->lastError);
    return DVK_ERR_TIMEOUT;
  }
  // The reason is copied into a string before DVKERR runs below, since dvkErrorGetMessage()
  // reports the error recorded so far. That message serves when curlResult is 0, meaning curl
  // itself has no failure to name.
  std::string why = request.curlResult == 47 ? "the service redirected the request to another address"
                    : request.curlResult ? curl_easy_strerror(CURLcode(request.curlResult))
                                         : std::string(dvkErrorGetMessage());
  std::string message = "curl_easy_perform() failed: " + why;
  copyText(settings->lastError, sizeof settings->lastError, why.c_str());
  DVKERR(DVK_ERR_READ_FAILED, "%s\n", message.c_str());
  return DVK_ERR_READ_FAILED;
}

// Owns one DVKBuffer for a scope, so the early returns need no clean-up. b can be null after a
// failed creation and callers test it before use. The object must not be copied, as both copies
// would free the same buffer.
struct Buffer {
  DVKBuffer* b = dvkBufferCreateX();
  ~Buffer() { dvkBufferFree(b); }
  std::string text() const { return b && b->data ? std::string(b->data, size_t(b->length)) : std::string(); }
};

// The result points into the cJSON tree and dies with cJSON_Delete, so callers copy it first. A
// null object or a member of another type gives null, which lets lookups be chained without a test
// at each level.
const char* stringMember(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(item) ? item->valuestring : nullptr;
}

}  // namespace

void zpMTInitSettings(ZPMTSettings* settings) {
  if (!settings) return;
  // Zeroing leaves every string empty and the separator at 0, the value zpMTSetSeparator takes as
  // "not chosen yet".
  memset(settings, 0, sizeof *settings);
  settings->accountRequest = 1;
  copyText(settings->substituteFont, sizeof settings->substituteFont, "Noto Sans Regular");
}

void zpMTSetSeparator(ZPMTSettings* settings) {
  // The choice is made once and kept. Code that changes serviceAddress afterwards has to set
  // separator back to 0, or the old character is used with the new address.
  if (settings && !settings->separator) settings->separator = strchr(settings->serviceAddress, '?') ? '&' : '?';
}

void zpMTEscapeQueryValue(const char* value, char* out, size_t size) {
  std::string s;
  static const char hex[] = "0123456789ABCDEF";
  // The bytes are read as unsigned, so those from 0x80 up give valid indexes into hex. "a b"
  // becomes "a%20b", and a two-byte "é" becomes "%C3%A9".
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value ? value : ""); *p; p++) {
    if (isalnum(*p) || *p == '-' || *p == '.' || *p == '_' || *p == '~') {
      s += char(*p);
    } else {
      s += '%';
      s += hex[*p >> 4];
      s += hex[*p & 15];
    }
  }
  copyText(out, size, s.c_str());
}

int zpMTOperationAddress(ZPMTSettings* settings, const char* operation, char* out, size_t size) {
  // Cleared first, so that each refusal below leaves an empty address behind.
  if (size) *out = 0;
  std::string base = settings->serviceAddress;
  if (base.empty()) {
    copyText(settings->lastError, sizeof settings->lastError, "No translation service address is set");
    DVKERR(DVK_ERR_NOT_READY, "%s", settings->lastError);
    return DVK_ERR_NOT_READY;
  }
  // An address that names no scheme keeps this default; a scheme it does name is stripped and put
  // back when the parts are joined.
  std::string scheme = "https://";
  if (base.compare(0, 8, "https://") == 0) {
    base = base.substr(8);
  } else if (base.compare(0, 7, "http://") == 0) {
    base = base.substr(7);
    // The key travels in the clear over http: only to a server on this machine.
    if (!isLoopbackHost(base.substr(0, base.find('/')))) {
      copyText(settings->lastError, sizeof settings->lastError,
               "The translation service must be reached over https");
      DVKERR(DVK_ERR_INVALID_ARG, "%s", settings->lastError);
      return DVK_ERR_INVALID_ARG;
    }
    scheme = "http://";
  }
  zpMTSetSeparator(settings);
  std::string url = scheme + base + operation + settings->separator + "api-version=3.0";
  // The extra byte is the terminator. An address that does not fit is refused, because copyText
  // would cut it silently and the request would go to a different URL.
  if (url.size() + 1 > size) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "The translation service address is too long");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  copyText(out, size, url.c_str());
  return 0;
}

// '<', '>' and '&' are ASCII and pass through unchanged, so the markup of the paragraphs survives
// and the service gets it as HTML.
char* zpMTEscapeXML(const char* utf8) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : ""); *p;) {
    if (*p < 0x80) {
      out += char(*p++);
      continue;
    }
    // The longest reference, "&#x10ffff;", takes 11 bytes with its terminator. Shorter values are
    // padded to four digits: "é" becomes "&#x00e9;".
    char ref[16];
    snprintf(ref, sizeof ref, "&#x%04x;", nextCodePoint(p));
    out += ref;
  }
  return dupString(out);
}

// Works in a single pass and never rescans its output: an escaped backslash followed by "u0041"
// comes out as a backslash and "u0041", not as "A".
char* zpMTUnescapeJSON(const char* text) {
  std::string out;
  const char* p = text ? text : "";
  // Stops at the first character that is no hex digit, the terminator included, so a cut-off
  // escape is not read past its end. *value is set only when all four digits are good.
  auto hex4 = [](const char* s, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
      const char c = s[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + uint32_t(d);
    }
    *value = v;
    return true;
  };
  while (*p) {
    // A lone backslash at the end of the text is copied, since no character follows it to form an
    // escape.
    if (p[0] != '\\' || !p[1]) {
      out += *p++;
      continue;
    }
    const char e = p[1];
    if (e != 'u') {
      // Both literals list the escapes in the same order, so a position in one is the position in
      // the other: 'n' is at index 5, where the second holds a newline. An unknown letter stands
      // for itself and loses its backslash.
      const char* simple = strchr("\"\\/bfnrt", e);
      out += simple ? "\"\\/\b\f\n\r\t"[simple - "\"\\/bfnrt"] : e;
      p += 2;
      continue;
    }
    uint32_t unit = 0;
    if (!hex4(p + 2, &unit)) {
      // Not an escape of four digits: the text is taken as it stands.
      out += *p++;
      continue;
    }
    p += 6;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      uint32_t low = 0;
      // For D83D followed by DE00 the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If the
      // second escape is no low half, p stays in front of it and the next round decodes it by
      // itself.
      if (p[0] == '\\' && p[1] == 'u' && hex4(p + 2, &low) && low >= 0xDC00 && low <= 0xDFFF) {
        p += 6;
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      } else {
        appendUtf8(out, 0xFFFD);
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, unit);
    }
  }
  return dupString(out);
}

char* zpMTMakeRequestBody(const char* utf8) {
  char* escaped = zpMTEscapeXML(utf8);
  if (!escaped) return nullptr;
  cJSON* array = cJSON_CreateArray();
  cJSON* object = cJSON_CreateObject();
  cJSON* text = cJSON_CreateString(escaped);
  free(escaped);
  char* printed = nullptr;
  if (array && object && text) {
    // Adding an item passes its ownership to the parent, so deleting the array after printing
    // releases all three.
    cJSON_AddItemToObject(object, "Text", text);
    cJSON_AddItemToArray(array, object);
    printed = cJSON_PrintUnformatted(array);
    cJSON_Delete(array);
  } else {
    // Nothing has been linked together yet, so each item is deleted separately; cJSON_Delete
    // ignores the null ones.
    cJSON_Delete(array);
    cJSON_Delete(object);
    cJSON_Delete(text);
  }
  if (!printed) DVKERR(DVK_ERR_NO_MEMORY, "%s", "Out of memory");
  return printed;
}

void zpMTTidyTranslation(char* text) {
  if (!text) return;
  // The text keeps its length, as characters are only overwritten. In "<b x='1'><p>" the hit is at
  // index 7, the scan back stops at 0 and nine characters turn to spaces, leaving "<p>". The
  // search resumes at the 'p', so each hit is handled once.
  for (char* hit = strstr(text, "'><p"); hit; hit = strstr(hit + 3, "'><p")) {
    char* open = hit;
    while (open > text && *open != '<') open--;
    // No '<' lies before the hit, so there is no element to blank and the text stays as it is.
    if (*open != '<') continue;
    memset(open, ' ', size_t(hit + 2 - open));
  }
}

int bingV3TranslateStr(const char* chunk, char** translated, ZPMTSettings* settings) {
  if (!chunk || !translated || !settings) return 0;
  char address[1024];
  // The limit passed is 924 bytes, terminator included; a longer address is refused before any
  // request is made.
  if (int rc = zpMTOperationAddress(settings, "translate", address, sizeof address - 100)) return rc;
  char to[64];
  zpMTEscapeQueryValue(settings->target.code, to, sizeof to);
  std::string url = std::string(address) + "&to=" + to + "&textType=html";
  char* body = zpMTMakeRequestBody(chunk);
  // The request only borrows body, so from here on each path has to free it.
  if (!body) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  Buffer reply;
  if (!reply.b) {
    free(body);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  int rc = serviceRequest(settings, url.c_str(), true, body, reply.b);
  free(body);
  if (rc) return rc;
  const std::string replyText = reply.text();
  // The reply is the user's text: the log keeps its size only.
  DVKLOG("translate reply: %zu bytes", replyText.size());
  return zpMTReadTranslateReply(replyText.c_str(), settings, translated);
}

int zpMTReadTranslateReply(const char* replyText, ZPMTSettings* settings, char** translated) {
  cJSON* json = cJSON_Parse(replyText ? replyText : "");
  std::string result;
  bool found = false;
  // Success is an array such as
  // [{"detectedLanguage":{"language":"de"},"translations":[{"text":"..."}]}], failure an object
  // such as {"error":{"message":"..."}}. Invalid JSON is neither and ends as "no translation".
  if (cJSON_IsArray(json)) {
    // An empty array gives null here, and the lookups below turn that into "not found". The
    // detected language is stored even if the translation then proves to be missing.
    const cJSON* first = cJSON_GetArrayItem(json, 0);
    const cJSON* detected = cJSON_GetObjectItemCaseSensitive(first, "detectedLanguage");
    if (const char* language = stringMember(detected, "language"))
      copyText(settings->detectedLanguage, sizeof settings->detectedLanguage, language);
    const cJSON* translations = cJSON_GetObjectItemCaseSensitive(first, "translations");
    if (cJSON_IsArray(translations)) {
      // cJSON has decoded the string's escapes (surrogate pairs too): the text is used as it is,
      // so that a "\u" the translation itself holds stays text.
      if (const char* text = stringMember(cJSON_GetArrayItem(translations, 0), "text")) {
        result = text;
        found = true;
      }
    }
  } else if (cJSON_IsObject(json)) {
    const cJSON* error = cJSON_GetObjectItemCaseSensitive(json, "error");
    if (const char* message = stringMember(error, "message")) {
      // message points into the tree, so it is copied before the tree is deleted.
      copyText(settings->lastError, sizeof settings->lastError, message);
      cJSON_Delete(json);
      DVKERR(DVK_ERR_READ_FAILED, "%s", settings->lastError);
      return DVK_ERR_READ_FAILED;
    }
  }
  cJSON_Delete(json);
  if (!found) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "JSON: %.900s\n", replyText ? replyText : "");
    copyText(settings->lastError, sizeof settings->lastError, "The translation service gave no translation");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  // *translated is assigned only after every failure is past, so on an error the caller's pointer
  // is unchanged and there is nothing to free.
  char* out = dupString(result);
  if (!out) return DVK_ERR_NO_MEMORY;
  zpMTTidyTranslation(out);
  *translated = out;
  return 0;
}

char* zpMTApplyGlossary(const char* translated, const char* glossary) {
  std::string text = translated ? translated : "";
  // The closing-tag replacement is simply one more glossary line. Being last, it also acts on text
  // the caller's own lines put in, and it runs when the glossary is empty or null.
  std::string lines = std::string(glossary ? glossary : "") + "\n</g>@</span>";
  // Lowering works byte by byte and keeps the length, so an offset found in the lowered text is
  // valid in the original.
  auto lower = [](std::string s) {
    for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
    return s;
  };
  size_t start = 0;
  while (start <= lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    start = end + 1;
    const size_t at = line.find('@');
    // A line that begins with '@' has an empty source, which would match at every position without
    // moving pos forward, and the replacement loop would never end.
    if (line.empty() || at == std::string::npos || at == 0) continue;
    const std::string from = line.substr(0, at), to = line.substr(at + 1);
    const std::string lowFrom = lower(from);
    std::string lowText = lower(text), out;
    size_t pos = 0;
    // Text just inserted is not searched again by the same line, but later lines do see it:
    // "cat@dog" followed by "dog@wolf" turns "Cat" into "wolf". An empty target deletes the source
    // word.
    for (size_t hit; (hit = lowText.find(lowFrom, pos)) != std::string::npos; pos = hit + from.size()) {
      out.append(text, pos, hit - pos);
      out += to;
    }
    out.append(text, pos, std::string::npos);
    text = out;
  }
  return dupString(text);
}

int zpMTTranslateChunk(ZPMTSettings* settings, DVKBuffer* chunk, DVKBuffer* glossary, FILE* output) {
  DVKProgress* progress = zpGetTLocalProgress();
  if (progress) dvkProgressMessage(progress, 0, "Translating in cloud... %d%%", int(settings->progress));
  std::string text = chunk->data ? std::string(chunk->data, size_t(chunk->length)) : std::string();
  char* translated = nullptr;
  int rc = bingV3TranslateStr(text.c_str(), &translated, settings);
  // The text was copied above, so the chunk can be emptied whether or not the request succeeded.
  dvkBufferClear(chunk);
  if (rc) return rc;
  if (progress && settings->detectedLanguage[0])
    dvkProgressMessage(progress, 1, "%s", settings->detectedLanguage);
  std::string words = glossary->data ? std::string(glossary->data, size_t(glossary->length)) : std::string();
  char* applied = zpMTApplyGlossary(translated, words.c_str());
  free(translated);
  dvkBufferClear(glossary);
  if (!applied) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const size_t n = strlen(applied);
  // Both writes have to succeed. Output still held by the stream can fail later, which the fclose
  // in zpMTTranslateXMLFile detects.
  const bool written = fwrite(applied, 1, n, output) == n && fputs("\n\n", output) >= 0;
  free(applied);
  if (!written) {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", "The translated file cannot be written");
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

int zpMTTranslateXMLFile(ZPMTSettings* settings, const char* exportPath, const char* outputPath) {
  // Serves the percentage only; with a size of 0 or less the progress stays as it was until the
  // end.
  const int64_t size = dvkFileSize(exportPath);
  FILE* input = fopen(exportPath, "rb");
  if (!input) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open %s", exportPath);
    return DVK_ERR_OPEN_FAILED;
  }
  FILE* output = fopen(outputPath, "wb");
  if (!output) {
    fclose(input);
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create %s", outputPath);
    return DVK_ERR_CREATE_FAILED;
  }
  fputs("<?xml version='1.0' encoding='UTF-8'?><DOC><STORY galley_ids='1' pagenum='1'>\n", output);
  settings->paragraphCount = 0;
  Buffer chunk, glossary;
  int rc = chunk.b && glossary.b ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  while (!rc) {
    int64_t length = 0;
    char* line = dvkFReadLine(input, &length);
    if (!line) {
      rc = dvkErrorCodeOr(DVK_ERR_READ_FAILED);
      break;
    }
    // A line of length 0 marks the end of the file. It is still an allocated string and has to be
    // freed.
    if (length == 0) {
      free(line);
      break;
    }
    if (size > 0) settings->progress = float(double(ftell(input)) * 100.0 / double(size));
    // The export starts with a byte-order mark.
    const char* text = line;
    // Only text moves past the mark; line keeps the address that free() needs.
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3, length -= 3;
    if (strncmp(text, ":GD:", 4) == 0) {
      // Glossary lines pile up until the next chunk is sent and apply to that chunk alone, because
      // zpMTTranslateChunk clears them once they are used.
      rc = dvkBufferAppend(glossary.b, text + 4, size_t(length - 4));
    } else if (strncmp(text, "<p ", 3) == 0) {
      int64_t n = length;
      while (n > 0 && static_cast<unsigned char>(text[n - 1]) < 32) n--;
      // Trailing line ends and other control characters are dropped, so paragraphs follow each
      // other directly in a chunk.
      rc = dvkBufferAppend(chunk.b, text, size_t(n));
      settings->paragraphCount++;
      // The size is tested after the whole paragraph is added, so a chunk may exceed the limit but
      // never splits one: 1500 and then 700 bytes are sent together as 2200.
      if (!rc && dvkBufferGetLength(chunk.b) >= ZPMT_CHUNK_BYTES)
        rc = zpMTTranslateChunk(settings, chunk.b, glossary.b, output);
    }
    free(line);
  }
  if (!rc) {
    settings->progress = 100;
    if (dvkBufferGetLength(chunk.b) > 0) rc = zpMTTranslateChunk(settings, chunk.b, glossary.b, output);
  }
  fclose(input);
  // Written after an error too, so the paragraphs already translated stay inside closed elements.
  fputs("</STORY></DOC>", output);
  // Closing flushes the buffered output, so a full disk may show up only here. An earlier error
  // keeps its code.
  if (fclose(output) != 0 && !rc) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Cannot write %s", outputPath);
    rc = DVK_ERR_WRITE_FAILED;
  }
  return rc;
}

ZPMTLanguage* zpMTGetLanguages(ZPMTSettings* settings, int32_t* count) {
  *count = 0;
  char address[1024];
  if (zpMTOperationAddress(settings, "languages", address, sizeof address)) return nullptr;
  Buffer reply;
  if (!reply.b || serviceRequest(settings, address, false, nullptr, reply.b)) return nullptr;
  return zpMTReadLanguages(reply.text().c_str(), count);
}

ZPMTLanguage* zpMTReadLanguages(const char* text, int32_t* count) {
  *count = 0;
  cJSON* json = cJSON_Parse(text ? text : "");
  const cJSON* translation = cJSON_GetObjectItemCaseSensitive(json, "translation");
  if (!cJSON_IsObject(translation)) {
    cJSON_Delete(json);
    return nullptr;
  }
  std::vector<ZPMTLanguage> languages;
  // The languages are members of one object rather than an array: the member's name is the code
  // and its value holds the names.
  for (const cJSON* item = translation->child; item; item = item->next) {
    ZPMTLanguage language{};
    copyText(language.code, sizeof language.code, item->string);
    copyText(language.name, sizeof language.name, stringMember(item, "name"));
    copyText(language.nativeName, sizeof language.nativeName, stringMember(item, "nativeName"));
    copyText(language.dir, sizeof language.dir, stringMember(item, "dir"));
    if (stristr(language.name, "klingon")) continue;
    languages.push_back(language);
  }
  cJSON_Delete(json);
  // strcmp compares bytes, and the stable sort keeps languages of equal name in the order of the
  // reply.
  std::stable_sort(languages.begin(), languages.end(),
                   [](const ZPMTLanguage& a, const ZPMTLanguage& b) { return strcmp(a.name, b.name) < 0; });
  // At least one element is allocated because malloc(0) may return null, which callers would take
  // for a failure instead of an empty list.
  auto* out = static_cast<ZPMTLanguage*>(malloc(std::max<size_t>(1, languages.size()) * sizeof(ZPMTLanguage)));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Out of memory");
    return nullptr;
  }
  std::copy(languages.begin(), languages.end(), out);
  *count = int32_t(languages.size());
  return out;
}

char* zpMTGetUsage(ZPMTSettings* settings) {
  char address[1024];
  if (zpMTOperationAddress(settings, "usage", address, sizeof address)) return nullptr;
  Buffer reply;
  if (!reply.b || serviceRequest(settings, address, false, nullptr, reply.b)) return nullptr;
  const std::string text = reply.text();
  cJSON* json = cJSON_Parse(text.c_str());
  // Expects {"usage":{"message":"..."}}. A reply of another shape gives null without an error
  // being recorded here.
  const char* message = stringMember(cJSON_GetObjectItemCaseSensitive(json, "usage"), "message");
  char* out = message ? dupString(message) : nullptr;
  cJSON_Delete(json);
  return out;
}

// Only the English name is looked at, not the code, so the target's name has to be filled in.
bool zpMTIsCJKV(const ZPMTLanguage* target) {
  if (!target) return false;
  return stristr(target->name, "chinese") || stristr(target->name, "cantonese") || stristr(target->name, "japanese");
}

void zpMTReportMissingGlyphs(ZPFontAudit*, const char* fontName, const char* substituteName, const ichar* missing, void*) {
  const int32_t count = missing ? int32_t(istrlen(missing)) : 0;
  dvkTrace(__FILE__, __LINE__, "Font: '%s'\n", fontName ? fontName : "");
  dvkTrace(__FILE__, __LINE__, "Missing Chars[%d]: ", count);
  for (int32_t i = 0; i < count; i++) dvkTrace(__FILE__, __LINE__, "<%04x>", unsigned(missing[i]));
  dvkTrace(__FILE__, __LINE__, "\nSubstitute: '%s'\n", substituteName ? substituteName : "");
}

int32_t dvkGetMachineIdFrom(const char* path, char* buffer) {
  // Calls run one at a time, whichever file they name.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  buffer[0] = 0;
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) return 0;
  char content[256];
  const size_t n = fread(content, 1, sizeof content, file);
  fclose(file);
  // Trailing line ends and spaces are left out of the hash, so the identifier does not depend on
  // how the file ends. A file holding nothing else counts as unreadable.
  size_t used = n;
  while (used > 0 && (content[used - 1] == '\n' || content[used - 1] == '\r' || content[used - 1] == ' ')) used--;
  if (used == 0) return 0;
  ZPSha256State state{};
  uint8_t digest[32];
  if (zpSha256Init(&state) || zpSha256Process(&state, reinterpret_cast<const uint8_t*>(content), used) ||
      zpSha256Done(&state, digest))
    return 0;
  char hex[65];
  // Each round writes two digits and a terminator that the next round overwrites; the last
  // terminator lands in hex[64].
  for (int i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02X", digest[i]);
  // Only the first 32 of the 64 digits are used: 8 + 4 + 4 + 4 + 12, which with four hyphens makes
  // the 36 returned.
  snprintf(buffer, 256, "%.8s-%.4s-%.4s-%.4s-%.12s", hex, hex + 8, hex + 12, hex + 16, hex + 20);
  return 36;
}

int32_t dvkGetMachineId(char* buffer) {
  // The second file is tried whenever the first gives 0, so also when it exists but is empty.
  if (int32_t n = dvkGetMachineIdFrom("/etc/machine-id", buffer)) return n;
  return dvkGetMachineIdFrom("/var/lib/dbus/machine-id", buffer);
}
