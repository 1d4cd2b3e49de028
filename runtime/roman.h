// Roman numerals: for page labels and for numbering.
#pragma once
#include <cstdint>

// Roman numeral of 0 to 3,999,999 written backwards from the end of a 32-byte buffer; returns its start,
// NULL above 3,999,999 or for a NULL buffer. Lower-case letters below 4,000 (1994 gives mcmxciv);
// thousands use m, V, X, L, C, D, M.
char* dvkToRoman(uint32_t n, char* buffer);

// Lower-case Roman numeral (capitals for thousands from 5000: V, VI, IX ...) in the thread's Roman
// buffer; an empty text for 0 and for numbers from 5,000,000 up (a minus sign writes nothing).
const char* dvkRomanNumeral(int32_t number);
// Writes the letters of one decimal digit at a position (0 for units) into out (at least 5 bytes) and
// returns their count; -1 when the position has no letters for the digit (out is then empty).
int dvkRomanDigit(char digit, int position, char* out);
