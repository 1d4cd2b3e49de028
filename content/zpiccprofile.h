// The embedded profiles of ICCBased colour spaces, applied through Little CMS 2: colours and image
// rows of a profile's space become sRGB (grey profiles: grey with the sRGB tone curve), as other
// readers show them. A document opens each profile once, on the first colour that needs it, and
// keeps it until it closes; a profile that cannot be used (damaged, of another component count, of
// a space we do not convert) leaves the colour space to its alternate, and nothing is recorded.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDoc;
struct ZPIccCache;
struct ZPStream;
struct ZPIccProfile;

// The data colour spaces of the profiles that are applied.
enum : uint8_t { ZP_ICC_GRAY = 1, ZP_ICC_RGB = 2, ZP_ICC_CMYK = 3, ZP_ICC_LAB = 4 };

// Profiles larger than this are not read (the largest press profiles are a few megabytes).
constexpr int64_t ZP_ICC_MAX_BYTES = 16 << 20;
// Different profiles one document keeps open; further ones give way to their alternates.
constexpr int ZP_ICC_MAX_PROFILES = 64;

// The space of a profile of n components when its header and tag table fit its bytes (the size it
// declares is there, the signature is right, every tag lies inside it) and its data space is one of
// the above with n components; 0 otherwise.
uint8_t zpIccCheck(const uint8_t* data, size_t size, int n);
// A profile of n components made ready to convert, or NULL when it cannot be used (nothing is
// recorded). Closed with zpIccProfileClose.
ZPIccProfile* zpIccProfileOpen(const uint8_t* data, size_t size, int n);
void zpIccProfileClose(ZPIccProfile* profile);
uint8_t zpIccProfileSpace(const ZPIccProfile* profile);
// Components of its converted colours: 1 for grey profiles, 3 (sRGB) for the others.
int zpIccProfileOutputCount(const ZPIccProfile* profile);
// One colour: components as the colour space holds them (0 to 1; Lab L 0 to 100, a and b -128 to
// 127) into out (zpIccProfileOutputCount components, 0 to 1).
void zpIccProfileConvert(const ZPIccProfile* profile, const float* components, float* out);
// pixels of 8-bit samples (the profile's components each; Lab as L * 255 / 100, a + 128, b + 128)
// into 8-bit output pixels. in and out must not overlap.
void zpIccProfileConvertRow(const ZPIccProfile* profile, const uint8_t* in, uint8_t* out, size_t pixels);

// The profile of an ICCBased space whose stream is stream and whose N is n, opened by its document
// on first use (the same bytes once, however many streams hold them) and kept until it closes; NULL
// when the profile cannot be used, and the alternate space stands.
ZPIccProfile* zpIccProfileOf(ZPStream* stream, int n);
// Closes the profiles a document opened; a closing document calls it.
void zpIccFreeDocProfiles(ZPDoc* doc);
