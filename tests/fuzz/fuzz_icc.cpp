// libFuzzer target: arbitrary bytes read as the embedded profile of an ICCBased space. The first
// byte gives the space's N (1 to 4), the rest is the profile. A profile that opens converts colours
// (in range, out of range and not numbers) and a row of the input's own bytes as samples (memory
// safety and leaks of the check, the open and the conversions).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "content/zpiccprofile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int n = data[0] % 4 + 1;
  ZPIccProfile* profile = zpIccProfileOpen(data + 1, size - 1, n);
  if (!profile) return 0;
  const float colours[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.5f, 0.25f, 0.75f, 0.1f}, {-3, 7, 1e30f, -1e30f},
                              {NAN, INFINITY, -INFINITY, NAN}, {50, -100, 100, 0}};
  float out[3];
  for (const auto& colour : colours) zpIccProfileConvert(profile, colour, out);
  size_t pixels = (size - 1) / static_cast<size_t>(n);
  std::vector<uint8_t> row(pixels * 3 + 3);
  zpIccProfileConvertRow(profile, data + 1, row.data(), pixels);
  zpIccProfileClose(profile);
  return 0;
}
