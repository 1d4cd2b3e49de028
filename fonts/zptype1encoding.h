// The encoding a Type 1 program gives itself, read from the program's text: the /Encoding of its
// clear part and the glyph names of its CharStrings, behind the eexec encryption. Only the plain
// form programs are written in is read (an encoding array of "CODE /NAME" entries or a standard
// encoding's name, a binary or hexadecimal eexec part, RD or -| before each charstring); anything
// else is left to FreeType, which reads every program, at many times the cost.
#pragma once
#include <cstddef>
#include <cstdint>

// What zpType1OwnEncoding answers when it does not read the program.
constexpr int ZP_T1_ENCODING_UNREAD = -2;

// The program's own encoding, as FreeType's face of it gives it: ZP_ENC_STANDARD for
// StandardEncoding; ZP_ENC_OTHER for an encoding array, names[code] (256 of them) then the interned
// name of each code whose glyph the CharStrings hold, .notdef and missing glyphs left NULL; -1 for
// another named encoding (ISOLatin1Encoding, ExpertEncoding). ZP_T1_ENCODING_UNREAD when the
// program is not in the form read here (a segmented file, no .notdef glyph, an encoding made by a
// procedure, a damaged or cut-off part): names are then untouched.
int zpType1OwnEncoding(const uint8_t* program, size_t length, const char** names);
