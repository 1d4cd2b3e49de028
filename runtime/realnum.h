// Real numbers for file output (always with '.', whatever the process locale).
#pragma once
#include <cstddef>

// Formats x with a printf floating-point format and trims trailing zeros and point; the result lives in
// one of the thread's 100 number-text slots. An invalid format is replaced by "%.3f".
const char* dvkFloatToStrFmt(double x, const char* format);
// x with precision decimals (printf's "%.Nf" digits), trailing zeros and point trimmed, into out
// (size bytes, NUL-terminated); "-0" is "0". Returns the length, or 0 when x is not finite or the
// text does not fit (out is then empty). With asRead, also the value a reader gets back from the text.
size_t dvkFixedToChars(char* out, size_t size, double x, int precision, double* asRead = nullptr);
// dvkFloatToStrFmt with the global real format; tiny non-zero values are retried with "%f".
const char* dvkFloatToStr(double x);
const char* dvkRealToStr(double x);
// The fewest decimal digits that read back as the same float, in plain notation (PDF has no
// exponent form): 0.0042, 0.0000001, 123456.7, 3, -0.5; negative zero is "0"; a whole number of
// magnitude 2^31 or more keeps a point ("3000000000.0"), so that no reader takes it for an integer
// out of range. The text lives in one of the thread's number-text slots. NULL for a value that is
// not finite.
const char* dvkRealToShortest(float x);
// Whether a printf format from outside holds exactly one conversion whose letter is one of
// conversions (with flags, width, precision and, when allowLong, an 'l'), and otherwise only
// literal text and "%%": only such a format may reach printf with one argument.
bool dvkFormatHasOneConversion(const char* format, const char* conversions, bool allowLong);
