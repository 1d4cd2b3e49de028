// Random values and random names (getrandom; never a predictable fallback).
#pragma once
#include <cstddef>
#include <cstdint>

// A 32-bit random number. When the system's random source fails, records DVK_ERR_SYSTEM and returns
// 0.
uint32_t dvkRandom();
// Fills n random bytes; 0, or DVK_ERR_SYSTEM (recorded) when the random source fails.
int dvkRandomBytes(void* buffer, size_t n);
// n - 1 characters of the random-name alphabet and a terminator; 0, or DVK_ERR_SYSTEM (buffer
// emptied).
int dvkRandomName(char* buffer, size_t n);
// Whether every character belongs to the random-name alphabet (0 for NULL).
int dvkIsNameString(const char* text);
