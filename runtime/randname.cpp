// Random values and random names.
#include <cstring>

#include "platform/random.h"
#include "runtime/diag.h"
#include "runtime/randname.h"

namespace {
// "j" twice and no "z": names made by earlier versions must still pass dvkIsNameString.
const char kNameAlphabet[] = "_abcdefghjijklmnopqrstuvwxyABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Ties the alphabet's length to the literal 53 that dvkRandomName uses as its modulus; change both
// together, or indexes would miss letters or run past the array.
static_assert(sizeof kNameAlphabet - 1 == 53);
}  // namespace

int dvkRandomBytes(void* buffer, size_t n) {
  if (n == 0) return 0;
  if (!buffer) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkRandomBytes");
    return DVK_ERR_INVALID_ARG;
  }
  int err = platformRandomBytes(buffer, n);
  if (err != 0) {
    DVKERR(DVK_ERR_SYSTEM, "No random source: %s", strerror(err));
    return DVK_ERR_SYSTEM;
  }
  return 0;
}

uint32_t dvkRandom() {
  uint32_t value = 0;
  // A returned 0 can also be a genuine draw, so the value alone does not reveal a failure.
  if (dvkRandomBytes(&value, sizeof value) != 0) return 0;
  return value;
}

int dvkRandomName(char* buffer, size_t n) {
  if (!buffer || n == 0) return 0;
  buffer[0] = 0;
  if (n == 1) return 0;
  uint32_t values[64];
  size_t done = 0;
  while (done < n - 1) {
    // Draws at most 64 values per pass, one per character: n = 100 takes 64, then 35.
    size_t chunk = n - 1 - done < 64 ? n - 1 - done : 64;
    if (int err = dvkRandomBytes(values, chunk * sizeof values[0])) {
      // Earlier passes may already have written characters, so emptying the buffer leaves no
      // unterminated partial name.
      buffer[0] = 0;
      return err;
    }
    for (size_t i = 0; i < chunk; i++) buffer[done + i] = kNameAlphabet[values[i] % 53];
    done += chunk;
  }
  buffer[n - 1] = 0;
  return 0;
}

int dvkIsNameString(const char* text) {
  if (!text) return 0;
  for (; *text; text++)
    if (!strchr(kNameAlphabet, *text)) return 0;
  return 1;
}
