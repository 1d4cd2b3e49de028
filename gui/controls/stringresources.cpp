/*
 * Turns numbered interface texts and error texts into plain character buffers, as UTF-8 or as
 * 16-bit units. LoadString and LoadErrorText supply a wxString, and CopyUtf8 or CopyIstr cuts and
 * terminates it. Calls without a buffer share one per thread and form, so two such results used in
 * one expression both point at the later text. The two encoding getters read a number out of a
 * text instead.
 */
#include "gui/controls/stringresources.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <wx/string.h>

#include "platform/gui/strings.h"

namespace {
// The buffers of calls without one. The UI texts are shown and formatted on the main thread; a
// worker that asks gets its own.
char* Utf8Buffer() {
  static thread_local char utf8[kStringUtf8BufferSize];
  return utf8;
}
ichar* IstrBuffer() {
  static thread_local ichar units[kStringIstrBufferSize];
  return units;
}

const char* CopyUtf8(char* buffer, size_t size, const wxString& text) {
  if (!buffer || size == 0) return "";
  const std::string utf8 = text.utf8_string();
  // One byte stays free for the terminator. With size 3, "aé" (61 C3 A9) starts at count 2; byte 2
  // is a continuation byte, so count drops to 1 and only "a" is copied.
  size_t count = std::min(utf8.size(), size - 1);
  // Back up over continuation bytes so no character is cut in half.
  if (count < utf8.size())
    while (count > 0 && (static_cast<unsigned char>(utf8[count]) & 0xC0) == 0x80) --count;
  std::memcpy(buffer, utf8.data(), count);
  buffer[count] = 0;
  return buffer;
}

const ichar* CopyIstr(ichar* buffer, size_t size, const wxString& text) {
  static const ichar kEmpty[1] = {0};
  if (!buffer || size == 0) return kEmpty;
  size_t count = 0;
  for (wxUniChar c : text) {
    const char32_t code = char32_t(c.GetValue());
    const size_t units = code > 0xFFFF ? 2 : 1;
    // Tested for the whole character, so a surrogate pair is stored complete or not at all.
    if (count + units > size - 1) break;
    if (units == 2) {
      // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D DE00.
      buffer[count++] = ichar(0xD800 + ((code - 0x10000) >> 10));
      buffer[count++] = ichar(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      buffer[count++] = ichar(code);
    }
  }
  buffer[count] = 0;
  return buffer;
}

// The leading decimal digits of a text minus 1 (no digits: -1).
int NumberMinusOne(unsigned id) {
  const wxString text = LoadString(id);
  long value = 0;
  for (wxUniChar c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + long(c - '0'), 1L << 30);
  }
  // "12 abc" gives 11; a text of "0" gives -1, just like one without leading digits.
  return int(value) - 1;
}
}  // namespace

const char* LoadStringUtf8(char* buffer, size_t size, unsigned id) { return CopyUtf8(buffer, size, LoadString(id)); }
const char* LoadStringUtf8(unsigned id) { return LoadStringUtf8(Utf8Buffer(), kStringUtf8BufferSize, id); }
// Index 37 loads text 48.
const char* LoadStringUtf8Shifted(char* buffer, size_t size, unsigned index) { return LoadStringUtf8(buffer, size, index + 11); }
const char* LoadStringUtf8Shifted(unsigned index) { return LoadStringUtf8(index + 11); }
const ichar* LoadStringIstr(ichar* buffer, size_t size, unsigned id) { return CopyIstr(buffer, size, LoadString(id)); }
const ichar* LoadStringIstr(unsigned id) { return LoadStringIstr(IstrBuffer(), kStringIstrBufferSize, id); }
const ichar* LoadCopyProtectedText(ichar* buffer, size_t size) { return LoadStringIstr(buffer, size, 42); }
const ichar* GetErrorTextWide(ichar* buffer, size_t size, int code) { return CopyIstr(buffer, size, LoadErrorText(code)); }
const char* GetErrorTextUtf8(char* buffer, size_t size, int code) { return CopyUtf8(buffer, size, LoadErrorText(code)); }
int GetDefaultOutputEncoding() { return NumberMinusOne(2165); }
int GetLastOutputEncoding() { return NumberMinusOne(2322); }
