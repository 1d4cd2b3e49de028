// The most frequent value finder.
#include "fonts/zpmodefinder.h"

#include <cmath>

#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"

namespace {

// A count covers the value itself plus the later values close to it; close values added earlier
// are not included.
struct Pair {
  float value;
  int32_t count;
};

int64_t pairCount(const ZPModeFinder* finder) {
  return finder && finder->entries ? finder->entries->length / static_cast<int64_t>(sizeof(Pair)) : 0;
}

// Dereferences entries unchecked, so callers first test it or get a non-zero pairCount.
Pair* pairs(const ZPModeFinder* finder) { return reinterpret_cast<Pair*>(finder->entries->data); }

}  // namespace

ZPModeFinder* zpModeFinderInit(ZPModeFinder* finder, float tolerance) {
  if (!finder) return nullptr;
  finder->entries = dvkBufferCreateX();
  finder->tolerance = tolerance;
  return finder;
}

int zpModeFinderAdd(ZPModeFinder* finder, float value) {
  if (!finder) return DVK_ERR_INVALID_ARG;
  if (!finder->entries) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpModeFinderAdd");
    return DVK_ERR_NO_MEMORY;
  }
  int64_t n = pairCount(finder);
  Pair* p = pairs(finder);
  for (int64_t i = 0; i < n; i++) {
    // Single precision on purpose: the measurements are floats, and so is their tolerance.
    float difference = std::fabs(p[i].value - value);
    // The comparison is strict, so a tolerance of 0 matches nothing, not even equal values. With
    // tolerance 0.5, adding 10, 10.3 and 10.6 leaves counts 2, 2 and 1.
    if (finder->tolerance > difference) p[i].count++;
  }
  Pair added{value, 1};
  return dvkBufferAppend(finder->entries, &added, sizeof added);
}

float zpModeFinderGet(const ZPModeFinder* finder) {
  int64_t n = pairCount(finder);
  if (n == 0) return 0.0f;
  const Pair* p = pairs(finder);
  int64_t best = 0;
  // On a tie the earliest value wins: counts 2, 2, 1 give the first.
  for (int64_t i = 1; i < n; i++)
    if (p[i].count > p[best].count) best = i;
  // Without any repeat the result is 0, the same as for an empty finder.
  return p[best].count > 1 ? p[best].value : 0.0f;
}

void zpModeFinderFree(ZPModeFinder* finder) {
  if (!finder) return;
  dvkBufferFree(finder->entries);
  // The finder itself stays with the caller; a later get returns 0.
  finder->entries = nullptr;
}
