// Embedded ICC profiles applied through Little CMS 2: the check of a profile's bytes, opening it and
// its conversions.
#include "content/zpiccprofile.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <new>


// Validates an embedded ICC profile's bytes, then converts its colours to sRGB or, for grey
// profiles, to one grey component. zpIccProfileOpen runs zpIccCheck first, so Little CMS is handed
// only data whose header and tag table fit. An opened profile holds two transforms with the same
// profiles and intent: one for single float colours, one for rows of 8-bit pixels. Both exist or
// the open fails, so the convert functions use them without checking. The caller owns the result
// and ends it with zpIccProfileClose.
struct ZPIccProfile {
  uint8_t space = 0;
  int components = 0;
  int outputCount = 0;
  // Made without lcms's one-pixel cache, so that threads drawing pages of the document may share them.
  cmsHTRANSFORM single = nullptr;  // floats
  cmsHTRANSFORM rows = nullptr;    // bytes
};

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr uint32_t kMaxTags = 100;  // as many as the library reads

// Each byte is widened before its shift, since a top byte of 0x80 or more would otherwise shift
// into the sign bit of an int.
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Being constexpr, it can give case labels. The array of 5 takes exactly four characters, so "RGB
// " needs its trailing space to compile.
constexpr uint32_t sig(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

struct SpaceFormats {
  uint8_t space;
  int components;
  cmsUInt32Number single, rows;
};

SpaceFormats formatsOf(uint8_t space) {
  switch (space) {
    case ZP_ICC_GRAY: return {space, 1, TYPE_GRAY_FLT, TYPE_GRAY_8};
    case ZP_ICC_RGB: return {space, 3, TYPE_RGB_FLT, TYPE_RGB_8};
    case ZP_ICC_CMYK: return {space, 4, TYPE_CMYK_FLT, TYPE_CMYK_8};
    case ZP_ICC_LAB: return {space, 3, TYPE_Lab_FLT, TYPE_Lab_8};
    default: return {0, 0, 0, 0};
  }
}

// Grey with the sRGB tone curve: where grey profiles go, so that their samples stay one component.
cmsHPROFILE createGreyOutput() {
  // Parameters of the library's curve type 4: ((x + 0.055) / 1.055)^2.4 from 0.04045 up, x / 12.92
  // below. A sample of 0.5 gives about 0.214.
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  if (!curve) return nullptr;
  cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return grey;
}

// Accepts a half-built profile, which zpIccProfileOpen passes when only one transform could be
// made.
void closeProfile(ZPIccProfile* p) {
  if (!p) return;
  if (p->single) cmsDeleteTransform(p->single);
  if (p->rows) cmsDeleteTransform(p->rows);
  delete p;
}

}  // namespace

uint8_t zpIccCheck(const uint8_t* data, size_t size, int n) {
  // 132 bytes cover the header and the tag count, so the fixed offsets read below are in bounds.
  if (!data || size < kHeaderBytes + 4) return 0;
  uint64_t declared = be32(data);
  // The declared size, not size, bounds the tags from here on; extra bytes after the profile are
  // tolerated.
  if (declared < kHeaderBytes + 4 || declared > size || be32(data + 36) != sig("acsp")) return 0;
  uint32_t profileClass = be32(data + 12);
  // Device links, named colours and the like are not the profile of a colour space.
  if (profileClass != sig("scnr") && profileClass != sig("mntr") && profileClass != sig("prtr") &&
      profileClass != sig("spac") && profileClass != sig("abst"))
    return 0;
  uint32_t pcs = be32(data + 20);
  if (pcs != sig("XYZ ") && pcs != sig("Lab ")) return 0;
  uint32_t tags = be32(data + kHeaderBytes);
  if (tags == 0 || tags > kMaxTags || kHeaderBytes + 4 + 12ull * tags > declared) return 0;
  for (uint32_t i = 0; i < tags; i++) {
    const uint8_t* entry = data + kHeaderBytes + 4 + 12 * i;
    // Summed in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and pass
    // the test.
    uint64_t offset = be32(entry + 4), length = be32(entry + 8);
    if (offset < kHeaderBytes || length < 8 || offset + length > declared) return 0;
  }
  uint8_t space = 0;
  switch (be32(data + 16)) {
    case sig("GRAY"): space = ZP_ICC_GRAY; break;
    case sig("RGB "): space = ZP_ICC_RGB; break;
    case sig("CMYK"): space = ZP_ICC_CMYK; break;
    case sig("Lab "): space = ZP_ICC_LAB; break;
    default: return 0;
  }
  // An RGB profile offered for a four-component space gives 0 here.
  return formatsOf(space).components == n ? space : 0;
}

ZPIccProfile* zpIccProfileOpen(const uint8_t* data, size_t size, int n) {
  uint8_t space = zpIccCheck(data, size, n);
  if (!space) return nullptr;
  SpaceFormats formats = formatsOf(space);
  // Passes the declared length, so trailing bytes never reach the library.
  cmsHPROFILE in = cmsOpenProfileFromMem(data, be32(data));
  if (!in) return nullptr;
  ZPIccProfile* p = nullptr;
  // What the library read must be what the header said.
  if (cmsGetColorSpace(in) == static_cast<cmsColorSpaceSignature>(be32(data + 16))) {
    bool grey = space == ZP_ICC_GRAY;
    cmsHPROFILE out = grey ? createGreyOutput() : cmsCreate_sRGBProfile();
    if (out) {
      p = new (std::nothrow) ZPIccProfile;
      if (p) {
        p->space = space;
        p->components = formats.components;
        p->outputCount = grey ? 1 : 3;
        const cmsUInt32Number flags = cmsFLAGS_NOCACHE;
        p->single = cmsCreateTransform(in, formats.single, out, grey ? TYPE_GRAY_FLT : TYPE_RGB_FLT,
                                       INTENT_RELATIVE_COLORIMETRIC, flags);
        p->rows = cmsCreateTransform(in, formats.rows, out, grey ? TYPE_GRAY_8 : TYPE_RGB_8,
                                     INTENT_RELATIVE_COLORIMETRIC, flags);
        if (!p->single || !p->rows) {
          closeProfile(p);
          p = nullptr;
        }
      }
      cmsCloseProfile(out);
    }
  }
  // The transforms don't need the profiles once created, so both are closed on success and failure
  // alike.
  cmsCloseProfile(in);
  return p;
}

void zpIccProfileClose(ZPIccProfile* profile) { closeProfile(profile); }

uint8_t zpIccProfileSpace(const ZPIccProfile* profile) { return profile ? profile->space : 0; }

int zpIccProfileOutputCount(const ZPIccProfile* profile) { return profile ? profile->outputCount : 0; }

void zpIccProfileConvert(const ZPIccProfile* profile, const float* components, float* out) {
  if (!profile || !components || !out) return;
  float in[4] = {};
  for (int i = 0; i < profile->components; i++) {
    float v = components[i];
    // Clamping would let a NaN through, as its comparisons are all false.
    if (!(v == v)) v = 0;  // NaN
    switch (profile->space) {
      // Lab goes in unscaled, as the library's float Lab uses real L, a and b values.
      case ZP_ICC_LAB: in[i] = std::clamp(v, i == 0 ? 0.0f : -128.0f, i == 0 ? 100.0f : 127.0f); break;
      // The library's CMYK floats are percentages of ink.
      case ZP_ICC_CMYK: in[i] = std::clamp(v, 0.0f, 1.0f) * 100.0f; break;
      default: in[i] = std::clamp(v, 0.0f, 1.0f); break;
    }
  }
  float result[3] = {};
  cmsDoTransform(profile->single, in, result, 1);
  for (int i = 0; i < profile->outputCount; i++) {
    float v = result[i];
    // Float transforms can overshoot the range, so results are clamped too.
    out[i] = v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  }
}

void zpIccProfileConvertRow(const ZPIccProfile* profile, const uint8_t* in, uint8_t* out, size_t pixels) {
  if (!profile || !in || !out) return;
  // The library counts pixels in 32 bits.
  while (pixels) {
    // 20,000,000 pixels go as 16,777,216 and then 3,222,784.
    size_t n = std::min<size_t>(pixels, 1u << 24);
    cmsDoTransform(profile->rows, in, out, static_cast<cmsUInt32Number>(n));
    in += n * profile->components;
    // Input and output advance by different strides: a CMYK row takes 4 bytes a pixel and gives 3.
    out += n * profile->outputCount;
    pixels -= n;
  }
}
