// Error diffusion of 8-bit grey rows to one bit a pixel (Floyd-Steinberg), row by row, so that a
// band renderer can dither each band as it is finished and carry the error into the next band.
#pragma once
#include <cstdint>

// Dithers one row of width 8-bit grey values in place: the row is overwritten from its start with
// one bit a pixel, set (white) for a value above 128, the first pixel in the top bit of the first
// byte; unused bits of the last byte are 0. errors holds, for each pixel, the error the previous
// row passed down to it and receives the error this row passes to the next one; scratch is a work
// row of the same width (both width floats, zeroed before the first row). The weights are 7/16 to
// the right, and 3/16, 5/16, 1/16 below left, below and below right. *state (optional) becomes 1
// when the row passed no error down, else 0.
void dvkDitherRow(uint8_t* row, float* errors, float* scratch, int32_t width, int32_t* state);
