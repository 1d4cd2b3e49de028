// Redacted texts replaced in strings and XMP packets as the writer writes them.
#include "pdf/zpredactstring.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

// Atomic because registration and lookup may come from different threads. While it is null,
// zpGetDocRedactions reports no redactions and returns 0.
std::atomic<ZPRedactionSourceFn> gSource{nullptr};

// The fill is four characters whatever the match's length, so a replaced text may grow or shrink
// and its length must be measured again.
constexpr ichar kFill[] = u"XXXX";

// Every entry applied in turn: a new text, or NULL with *rc 0 when nothing changed, NULL with *rc the
// error when memory ran out.
ichar* applyEntries(const ichar* text, ZPRedaction* const* entries, int32_t count, int* rc) {
  *rc = 0;
  // Holds the newest replaced text and stays null until an entry matches. The caller's text is
  // only read and never freed here.
  ichar* current = nullptr;
  for (int32_t i = 0; i < count; i++) {
    const ZPRedaction* e = entries[i];
    if (!e || !e->text || !e->text[0]) continue;
    // A null result from istrFindReplaceAll can mean no match or a failure, and only the error
    // slot tells them apart. Without this clear, an older error would turn a plain miss into a
    // failure.
    dvkErrorClear();
    // Each entry searches the result of the entries before it, so their order can matter.
    ichar* next = istrFindReplaceAll(current ? current : text, e->text, kFill, 0, e->wildcards, e->wholeWord);
    if (!next) {
      if (int code = dvkErrorGetCode()) {
        free(current);
        *rc = code;
        return nullptr;
      }
      continue;
    }
    free(current);
    current = next;
  }
  return current;
}

// Appends the n bytes of UTF-8 text with the redactions applied; *changed is set when any was.
int appendRedacted(const char* bytes, size_t n, ZPRedaction* const* entries, int32_t count, std::string& out,
                   bool* changed) {
  if (n == 0) return 0;
  // The piece is a slice of a larger buffer, so it is copied to get a terminating zero for the
  // conversion.
  std::string piece(bytes, n);
  ichar* text = utf8toistrAlloc(piece.c_str());
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  ichar* redacted = applyEntries(text, entries, count, &rc);
  free(text);
  if (rc) return rc;
  if (!redacted) {
    // Unchanged text is copied from the source bytes, not from the converted text, so it stays
    // byte for byte the same.
    out.append(bytes, n);
    return 0;
  }
  char* utf8 = istrtoUTF8Alloc(redacted);
  free(redacted);
  if (!utf8) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  out += utf8;
  free(utf8);
  *changed = true;
  return 0;
}

// Where the text from p on starts with the given literal.
bool startsWith(const char* p, const char* end, const char* literal) {
  size_t n = strlen(literal);
  // The length test comes first so that memcmp never reads past end.
  return static_cast<size_t>(end - p) >= n && memcmp(p, literal, n) == 0;
}

// The position of the literal from p on, or end.
const char* findFrom(const char* p, const char* end, const char* literal) {
  size_t n = strlen(literal);
  for (; static_cast<size_t>(end - p) >= n; p++)
    if (memcmp(p, literal, n) == 0) return p;
  return end;
}

}  // namespace

void zpSetRedactionSource(ZPRedactionSourceFn source) { gSource.store(source); }

int zpGetDocRedactions(ZPDoc* doc, ZPRedaction*** out, int32_t* count) {
  *out = nullptr;
  *count = 0;
  // Loaded once, so the pointer tested is the pointer called.
  ZPRedactionSourceFn source = gSource.load();
  if (!doc || !source) return 0;
  return source(doc, out, count);
}

ZPString* zpRedactString(const ZPString* string, ZPRedaction* const* entries, int32_t count) {
  if (!zpGetRedactSwitch() || !string || !entries || count <= 0 || !entries[0]) return nullptr;
  if (string->length == 0) return nullptr;
  ichar* text = zpString2ichar(string);
  if (!text) return nullptr;  // the error is recorded
  int rc = 0;
  ichar* redacted = applyEntries(text, entries, count, &rc);
  free(text);
  if (!redacted) {
    // With rc 0 nothing matched. The slot is cleared because callers tell "nothing replaced" from
    // a failure by the recorded error alone, and applyEntries does not clear it when it skips
    // every entry.
    if (rc) DVKERR(rc, "%s", "zpRedactString");
    else dvkErrorClear();
    return nullptr;
  }
  ZPString* result = zpStringCreateFromIStr(nullptr, redacted, istrlen(redacted));
  free(redacted);
  if (!result) {
    DVKERR(dvkErrorCodeOr(DVK_ERR_NO_MEMORY), "%s", "zpRedactString");
    return nullptr;
  }
  result->hex = string->hex;
  return result;
}

// Walks the packet once, copying markup and passing text pieces to appendRedacted. With the entry
// "key", <a t="key">key</a> (18 bytes) becomes <a t="XXXX">XXXX</a> (20 bytes).
int zpRedactXML(const char* bytes, size_t length, ZPRedaction* const* entries, int32_t count, char** out,
                size_t* outLength) {
  if (out) *out = nullptr;
  if (outLength) *outLength = 0;
  if (!bytes || !out || !outLength || !entries || count <= 0 || !zpGetRedactSwitch()) return 0;
  std::string result;
  result.reserve(length + 16);
  bool changed = false;
  const char* p = bytes;
  const char* end = bytes + length;
  int rc = 0;
  while (p < end && !rc) {
    if (*p != '<') {
      const char* next = static_cast<const char*>(memchr(p, '<', static_cast<size_t>(end - p)));
      if (!next) next = end;
      rc = appendRedacted(p, static_cast<size_t>(next - p), entries, count, result, &changed);
      p = next;
    } else if (startsWith(p, end, "<!--") || startsWith(p, end, "<![CDATA[")) {
      // A comment or a CDATA section is text too.
      bool comment = p[1] == '!' && p[2] == '-';
      // 4 and 9 are the lengths of the two opening literals, which are copied unchanged.
      const char* open = p + (comment ? 4 : 9);
      const char* close = findFrom(open, end, comment ? "-->" : "]]>");
      result.append(p, static_cast<size_t>(open - p));
      rc = appendRedacted(open, static_cast<size_t>(close - open), entries, count, result, &changed);
      // An unclosed section has close equal to end; nothing is then skipped, and the outer loop
      // stops.
      const char* after = close + (close < end ? 3 : 0);
      result.append(close, static_cast<size_t>(after - close));
      p = after;
    } else if (startsWith(p, end, "<?")) {
      // Processing instructions are copied whole, with no redaction applied.
      const char* close = findFrom(p, end, "?>");
      const char* after = close + (close < end ? 2 : 0);
      result.append(p, static_cast<size_t>(after - p));
      p = after;
    } else {
      // Markup: names stay, quoted attribute values are text.
      while (p < end && *p != '>' && !rc) {
        // A quoted value is consumed in one step, so a '>' inside it does not end the tag.
        if (*p == '"' || *p == '\'') {
          char quote = *p;
          const char* close = static_cast<const char*>(memchr(p + 1, quote, static_cast<size_t>(end - p - 1)));
          if (!close) close = end;
          result.push_back(quote);
          rc = appendRedacted(p + 1, static_cast<size_t>(close - p - 1), entries, count, result, &changed);
          // An unclosed value runs to the end of the packet, and no closing quote is invented for
          // it.
          if (close < end) result.push_back(quote);
          p = close < end ? close + 1 : end;
        } else {
          result.push_back(*p++);
        }
      }
      if (p < end) result.push_back(*p++);
    }
  }
  if (rc) {
    DVKERR(rc, "%s", "zpRedactXML");
    return rc;
  }
  if (!changed) return 0;
  // The extra byte holds a terminating zero that outLength does not count.
  char* block = static_cast<char*>(dvkMalloc(result.size() + 1, "zpRedactXML"));
  if (!block) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memcpy(block, result.data(), result.size());
  block[result.size()] = 0;
  *out = block;
  *outLength = result.size();
  return 0;
}
