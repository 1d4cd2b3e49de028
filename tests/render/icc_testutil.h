// Colour profiles made in the test through Little CMS, chosen so that colours drawn through them lie
// far from the same components drawn in the alternate space (a linear wide-gamut RGB, a linear grey,
// a CMYK one whose colours are all greys), and damaged copies of them.
#pragma once
#include <lcms2.h>

#include <string>
#include <utility>

namespace icctest {

// The profile's bytes as a file holds them; empty when it cannot be written.
inline std::string bytesOf(cmsHPROFILE profile) {
  std::string bytes;
  cmsUInt32Number size = 0;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  if (profile) cmsCloseProfile(profile);
  return bytes;
}

// Wide-gamut primaries (those of Adobe RGB) and a linear tone curve: a mid grey of 0.5 is drawn near
// 188, not 128, and greens lose saturation.
inline std::string wideLinearRgb() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  std::string bytes = bytesOf(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(linear);
  return bytes;
}

inline std::string linearGrey() {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  std::string bytes = bytesOf(cmsCreateGrayProfile(cmsD50_xyY(), linear));
  cmsFreeToneCurve(linear);
  return bytes;
}

// A printer profile of CMYK whose every colour is a neutral grey of lightness 100 (1 - K): through
// it, (0.6, 0, 0, 0.5) is a mid grey, while as DeviceCMYK it is a dark cyan.
inline std::string greyInks() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  if (!profile) return "";
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr);
  auto sample = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
    out[0] = static_cast<cmsUInt16Number>(65535 - in[3]);  // L from K alone
    out[1] = out[2] = 0x8080;                              // a = b = 0
    return 1;
  };
  bool made = lut && grid && cmsStageSampleCLut16bit(grid, sample, nullptr, 0) &&
              cmsPipelineInsertStage(lut, cmsAT_BEGIN, grid);
  if (!made && grid) cmsStageFree(grid);
  // The table's tag type wants curves on both sides of the grid: identities.
  for (auto [where, channels] : {std::pair{cmsAT_BEGIN, 4}, std::pair{cmsAT_END, 3}}) {
    cmsStage* curves = made ? cmsStageAllocToneCurves(nullptr, channels, nullptr) : nullptr;
    made = curves && cmsPipelineInsertStage(lut, where, curves);
    if (!made && curves) cmsStageFree(curves);
  }
  made = made && cmsWriteTag(profile, cmsSigAToB0Tag, lut) && cmsWriteTag(profile, cmsSigAToB1Tag, lut) &&
         cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  if (lut) cmsPipelineFree(lut);
  if (!made) {
    cmsCloseProfile(profile);
    return "";
  }
  return bytesOf(profile);
}

// Big-endian 32-bit value written at offset.
inline void put32(std::string* bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; i++) (*bytes)[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace icctest
