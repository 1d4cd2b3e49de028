/*
 * Turns text between 16-bit units, UTF-8 and Windows code pages, and tests whether a path exists.
 * The two code-page functions look up an iconv name, count the terminator into the input and share
 * one strict conversion helper. The two string functions go through the runtime's allocating
 * converters instead and free what those return. Failure shows as 0 or an empty string, so callers
 * must test the result.
 */
#include "gui/controls/appconvert.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/filename.h>

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The byte order is spelled out because plain UTF-16 lets iconv put a byte order mark in front of
// the output.
const char* const kIchar = "UTF-16LE";
#else
const char* const kIchar = "UTF-16BE";
#endif

// The iconv name of a Windows code page; empty for none we know.
std::string codePageName(unsigned codePage) {
  switch (codePage) {
    case 65001: return "UTF-8";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    default: break;
  }
  // These names follow one pattern: 1252 gives "CP1252".
  if ((codePage >= 1250 && codePage <= 1258) || codePage == 437 || codePage == 850 || codePage == 866 ||
      codePage == 874)
    return "CP" + std::to_string(codePage);
  return {};
}

// Converts inBytes bytes of in (from, to are iconv names) into out of outBytes; the bytes written,
// or 0 on any failure: an unconvertible character fails the whole text rather than dropping it.
size_t convert(const char* from, const char* to, const char* in, size_t inBytes, char* out, size_t outBytes) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char* src = const_cast<char*>(in);
  char* dst = out;
  size_t left = inBytes, room = outBytes;
  const size_t rc = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  // The descriptor is already closed here, so no path leaks it. On failure out may hold part of
  // the text.
  if (rc == size_t(-1) || left != 0) return 0;
  return outBytes - room;
}

}  // namespace

std::string Utf16ToUtf8String(const std::u16string& text) {
  std::string out;
  if (text.empty()) return out;
  if (char* utf8 = istrtoUTF8Alloc(text.c_str())) {
    out = utf8;
    free(utf8);
  }
  return out;
}

std::u16string Utf8ToUtf16String(const std::string& text) {
  std::u16string out;
  if (text.empty()) return out;
  if (ichar* wide = utf8toistrAlloc(text.c_str())) {
    out = wide;
    free(wide);
  }
  return out;
}

int WideToMultiByte(unsigned codePage, const ichar* text, char* out, int outBytes) {
  const std::string name = codePageName(codePage);
  if (!text || !out || outBytes <= 0 || name.empty()) return 0;
  // The terminator is converted too: "AB" to 1252 reads 3 units (6 bytes) and returns 3.
  const size_t units = std::char_traits<ichar>::length(text) + 1;
  const size_t n = convert(kIchar, name.c_str(), reinterpret_cast<const char*>(text), units * sizeof(ichar), out,
                           size_t(outBytes));
  return int(n);
}

int MultiByteToWide(unsigned codePage, const char* text, ichar* out, int outChars) {
  const std::string name = codePageName(codePage);
  if (!text || !out || outChars <= 0 || name.empty()) return 0;
  const size_t n = convert(name.c_str(), kIchar, text, std::strlen(text) + 1, reinterpret_cast<char*>(out),
                           size_t(outChars) * sizeof(ichar));
  // iconv counts bytes, callers count characters: "AB" from 1252 writes 6 bytes and returns 3.
  return int(n / sizeof(ichar));
}

// FileExists is false for a folder, hence the second test.
bool CheckFileExists(const wxString& path) {
  return !path.empty() && (wxFileName::FileExists(path) || wxFileName::DirExists(path));
}

int GetOpenFileNameSize() { return 152; }
