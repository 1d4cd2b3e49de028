// The application's small conversions: 16-bit text to UTF-8 and back, 16-bit text to and from a
// code page (the spell checker's word lists are in the code page of their language), and the
// existence test of a file or folder that the dialogs make before they use a path.
#pragma once
#include <string>

#include <wx/string.h>

#include "runtime/ichar.h"

// The UTF-8 form of the whole text (a lone surrogate becomes U+FFFD); empty for empty.
std::string Utf16ToUtf8String(const std::u16string& text);
// The 16-bit form of UTF-8 text; empty for empty or for bytes that are no UTF-8.
std::u16string Utf8ToUtf16String(const std::string& text);

// The whole text, its terminator included, in code page codePage (a Windows code page number:
// 1252, 1250, 65001 for UTF-8 ...) into out of outBytes bytes. The bytes written, or 0 when the
// code page is unknown, a character has no form in it, or out is too small.
int WideToMultiByte(unsigned codePage, const ichar* text, char* out, int outBytes);
// The whole 8-bit text of code page codePage, its terminator included, into out of outChars
// 16-bit characters. The characters written, or 0 as above.
int MultiByteToWide(unsigned codePage, const char* text, ichar* out, int outChars);

// The path names an existing file or folder.
bool CheckFileExists(const wxString& path);
// The size the common file dialogs' file-name record takes: 152 (136 only on the oldest system,
// which never runs this program).
int GetOpenFileNameSize();
