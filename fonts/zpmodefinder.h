// The most frequent value of a series of measurements, within a tolerance: the usual spacing of
// text lines, the usual distance between characters.
#pragma once
#include <cstdint>

struct DVKBuffer;

// Held by the caller (usually on its stack) for one series; owns its entry buffer.
struct ZPModeFinder {
  DVKBuffer* entries;  // pairs {float value, int32_t count} in the order added
  float tolerance;
};

// An empty series; entries is NULL (and the error recorded) when memory runs out.
ZPModeFinder* zpModeFinderInit(ZPModeFinder* finder, float tolerance);
// Counts value against every earlier entry strictly within the tolerance of it, then adds it.
// 0, or the buffer's error code.
int zpModeFinderAdd(ZPModeFinder* finder, float value);
// The value with the highest count (the earliest on ties) when it recurred, else 0.
float zpModeFinderGet(const ZPModeFinder* finder);
void zpModeFinderFree(ZPModeFinder* finder);
