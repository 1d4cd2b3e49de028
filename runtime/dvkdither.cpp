// Floyd-Steinberg error diffusion of one grey row to one bit a pixel.
#include "runtime/dvkdither.h"

#include <cmath>
#include <cstring>

void dvkDitherRow(uint8_t* row, float* errors, float* scratch, int32_t width, int32_t* state) {
  if (state) *state = 1;
  if (!row || !errors || !scratch || width <= 0) return;
  std::memset(scratch, 0, sizeof(float) * static_cast<size_t>(width));
  float carry = 0.0f;  // the 7/16 passed to the right
  uint8_t bits = 0;
  bool passedDown = false;
  for (int32_t x = 0; x < width; x++) {
    float value = static_cast<float>(row[x]) + errors[x] + carry;
    bool white = value > 128.0f;
    float error = value - (white ? 255.0f : 0.0f);
    // A run of wrong values (NaN never comes from bytes, but a damaged error row could hold one)
    // must not poison the rest of the page.
    if (!std::isfinite(error)) error = 0.0f;
    carry = error * (7.0f / 16.0f);
    if (x > 0) scratch[x - 1] += error * (3.0f / 16.0f);
    scratch[x] += error * (5.0f / 16.0f);
    if (x + 1 < width) scratch[x + 1] += error * (1.0f / 16.0f);
    if (error != 0.0f) passedDown = true;
    if (white) bits |= static_cast<uint8_t>(0x80u >> (x & 7));
    // Byte x / 8 lies at or before pixel x, whose value has been read already.
    if ((x & 7) == 7 || x == width - 1) {
      row[x >> 3] = bits;
      bits = 0;
    }
  }
  std::memcpy(errors, scratch, sizeof(float) * static_cast<size_t>(width));
  if (state) *state = passedDown ? 0 : 1;
}
