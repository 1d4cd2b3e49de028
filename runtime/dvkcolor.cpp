/*
 * Converts colours between RGB, CMYK and Lab, as 8-bit buffers, single pixels and floats, through
 * Little CMS transforms kept in the global context; small helpers deal with hex text, grey levels,
 * HSV and dithering. dvkColourInit opens the profiles and fills the transform slots under a write
 * hold, and dvkColourFree empties them under the same lock. A conversion reaches its slot through
 * TransformUse, whose read hold lasts as long as the handle is used. With an empty slot,
 * conversions to RGB and from RGB to CMYK fall back on plain arithmetic, while those between CMYK
 * and Lab and from RGB to Lab leave the output unchanged.
 */
#include "runtime/dvkcolor.h"
#include <lcms2.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <pthread.h>
#include <string>
#include "platform/folders.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/global.h"
#include "runtime/gstr.h"
#include "runtime/utils.h"

namespace {

// Set-up and release write the handles that conversions on other threads read; this keeps a
// conversion from using a transform that is being deleted. Writers are preferred so that busy
// workers cannot hold set-up off indefinitely (no thread ever takes a second read hold).
pthread_rwlock_t gHandlesLock;
// The lock needs attributes that a static initialiser here does not set, so whichever thread takes
// the first hold, read or write, builds it exactly once.
pthread_once_t gHandlesLockOnce = PTHREAD_ONCE_INIT;

void makeHandlesLock() {
  pthread_rwlockattr_t attributes;
  pthread_rwlockattr_init(&attributes);
  // The non-recursive kind is the one for which glibc really lets waiting writers go first. The
  // price is that a thread taking a second read hold while a writer waits would deadlock.
  pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_init(&gHandlesLock, &attributes);
  pthread_rwlockattr_destroy(&attributes);
}

// Shared hold on the handles for the life of the object. Code inside it must not call a function
// that takes another hold, such as onePixel or convertBuffer.
struct ReadHold {
  ReadHold() {
    pthread_once(&gHandlesLockOnce, makeHandlesLock);
    pthread_rwlock_rdlock(&gHandlesLock);
  }
  ~ReadHold() { pthread_rwlock_unlock(&gHandlesLock); }
  // A copy would unlock the same hold a second time in its destructor.
  ReadHold(const ReadHold&) = delete;
  ReadHold& operator=(const ReadHold&) = delete;
};

// Exclusive hold: it waits for running conversions to end and keeps new ones out until the object
// dies.
struct WriteHold {
  WriteHold() {
    pthread_once(&gHandlesLockOnce, makeHandlesLock);
    pthread_rwlock_wrlock(&gHandlesLock);
  }
  ~WriteHold() { pthread_rwlock_unlock(&gHandlesLock); }
  WriteHold(const WriteHold&) = delete;
  WriteHold& operator=(const WriteHold&) = delete;
};

// A transform of the calling thread's global context, used while the read hold lasts.
struct TransformUse {
  // Declared first so that the lock is already held when the constructor body reads the slot, and
  // is released only after the last use of the handle.
  ReadHold hold;
  cmsHTRANSFORM transform = nullptr;
  explicit TransformUse(int slot) {
    DVKGlobal* global = dvkGlobalGet();
    // Without a global context transform stays null, which callers treat just like an empty slot.
    if (global) transform = static_cast<cmsHTRANSFORM>(global->colourTransforms[slot]);
  }
  explicit operator bool() const { return transform != nullptr; }
  // Needs a non-null transform, so test the object first.
  void run(const void* in, void* out, size_t pixels) const {
    // cmsDoTransform counts pixels in 32 bits.
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);
    // The channel count serves as the pixel size in bytes because dvkColourInit creates transforms
    // only with 8-bit formats that have no extra channels: 3 for RGB and Lab, 4 for CMYK.
    cmsUInt32Number inBytes = T_CHANNELS(cmsGetTransformInputFormat(transform));
    cmsUInt32Number outBytes = T_CHANNELS(cmsGetTransformOutputFormat(transform));
    while (pixels) {
      // At most 16,777,216 pixels go into one call, so 40,000,000 pixels take three calls.
      size_t n = std::min<size_t>(pixels, 1u << 24);
      cmsDoTransform(transform, src, dst, static_cast<cmsUInt32Number>(n));
      src += n * inBytes;
      dst += n * outBytes;
      pixels -= n;
    }
  }
};

uint8_t clampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// value x 255 truncated, kept inside 0..255 (a float outside the byte range must not be converted).
uint8_t floatToByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  // Truncates rather than rounds: 0.5 gives 127.
  return static_cast<uint8_t>(v * 255.0f);
}

float clamp01(double v) { return static_cast<float>(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v); }

// Cubic above the threshold and linear below it; both branches give about 0.00886 there, so the
// curve has no jump. The linear part goes negative for small u, which labFormula's final clamp
// absorbs.
double labF(double u) { return u >= 0.20689656 ? u * u * u : (u - 0.13793103) * 0.12841855; }

// The built-in Lab to RGB approximation: L 0..100, a and b signed; results clamped to 0..1.
void labFormula(double L, double a, double b, double out[3]) {
  // For L = 100 and a = b = 0, t is 1, so X, Y, Z are 0.9505, 1 and 1.089 and each output channel
  // lands within 0.001 of 1.
  double t = std::pow((L + 16.0) / 116.0, 0.6);
  double X = 0.9505 * labF(t + 0.65 * a / 500.0);
  double Y = labF(t);
  double Z = 1.089 * labF(t - 0.65 * b / 200.0);
  out[0] = clamp01(3.240479 * X - 1.53715 * Y - 0.498535 * Z);
  out[1] = clamp01(-0.969256 * X + 1.875991 * Y + 0.041556 * Z);
  out[2] = clamp01(0.055648 * X - 0.204043 * Y + 1.057311 * Z);
}

void labFormulaBytes(uint8_t* rgb, const uint8_t* lab) {
  double out[3];
  // In bytes, L is spread over 0..255 and a and b are shifted by 128, so the neutral grey axis is
  // a = b = 128.
  labFormula(lab[0] * 100.0 / 255.0, lab[1] - 128.0, lab[2] - 128.0, out);
  for (int i = 0; i < 3; i++) rgb[i] = static_cast<uint8_t>(out[i] * 255.0 + 0.5);
}

void cmykFormulaBytes(uint8_t* rgb, const uint8_t* cmyk) {
  int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
  // Ink and black add up and saturate: c = 100 with k = 200 makes 300, capped to 255, so red is 0.
  rgb[0] = static_cast<uint8_t>(255 - std::min(255, c + k));
  rgb[1] = static_cast<uint8_t>(255 - std::min(255, m + k));
  rgb[2] = static_cast<uint8_t>(255 - std::min(255, y + k));
}

bool overlaps(const void* a, size_t aSize, const void* b, size_t bSize) {
  auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
  // Both ranges are half open, so buffers that merely touch, such as 100..110 and 110..120, do not
  // overlap.
  return pa < pb + bSize && pb < pa + aSize;
}

// Converts pixels of inStride bytes into pixels of 3 bytes through the transform of slot, or the
// formula without it. When the buffers overlap, the input is copied first; if that copy cannot be
// had, an output that starts no later than the input is converted through a small copy per run of
// pixels (each output pixel is no larger than its input, so the input ahead is never overwritten).
void convertBuffer(uint8_t* out, const uint8_t* in, size_t size, size_t inStride, int slot, const char* tag,
                   void (*formula)(uint8_t*, const uint8_t*)) {
  if (!out || !in) return;
  // size counts input bytes, and an incomplete last pixel is dropped: 10 bytes of CMYK are 2
  // pixels and give 6 bytes of RGB.
  size_t pixels = size / inStride;
  if (!pixels) return;
  // One hold covers the whole buffer, so all its pixels go the same way, transform or formula,
  // even if set-up is requested meanwhile.
  TransformUse use(slot);
  auto convert = [&](uint8_t* dst, const uint8_t* src, size_t n) {
    if (use) {
      use.run(src, dst, n);
    } else {
      for (size_t i = 0; i < n; i++) formula(dst + 3 * i, src + inStride * i);
    }
  };
  if (!overlaps(out, pixels * 3, in, pixels * inStride)) {
    convert(out, in, pixels);
    return;
  }
  uint8_t* copy = static_cast<uint8_t*>(dvkMalloc(pixels * inStride, tag));
  if (copy) {
    memcpy(copy, in, pixels * inStride);
    convert(out, copy, pixels);
    free(copy);
    return;
  }
  if (out > in) return;  // error 4 is recorded; converting forward would read overwritten input
  uint8_t chunk[256 * 4];
  size_t perChunk = sizeof chunk / inStride;
  // With CMYK a run is 256 pixels: the first pass writes output bytes 0..767 while the next one
  // reads from input byte 1024. With 3-byte input a run is 341 pixels and the output never gets
  // ahead of the input.
  for (size_t done = 0; done < pixels; done += perChunk) {
    size_t n = std::min(perChunk, pixels - done);
    memcpy(chunk, in + done * inStride, n * inStride);
    convert(out + done * 3, chunk, n);
  }
}

// One pixel through a transform; false when the transform is missing.
bool onePixel(int slot, const uint8_t* in, size_t inBytes, uint8_t* out) {
  TransformUse use(slot);
  if (!use) return false;
  uint8_t src[4], dst[4];
  // inBytes may be at most 4, the size of src.
  memcpy(src, in, inBytes);  // the caller may convert in place
  cmsDoTransform(use.transform, src, dst, 1);
  // Copies 3 or 4 bytes, depending on the output format of the transform, so out must have room
  // for that many.
  memcpy(out, dst, T_CHANNELS(cmsGetTransformOutputFormat(use.transform)));
  return true;
}

// The caller must have the write hold. The loops go by reference so that each slot itself becomes
// null; a second call then does nothing and conversions see an empty slot.
void freeHandles(DVKGlobal* global) {
  for (void*& transform : global->colourTransforms) {
    if (transform) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
    transform = nullptr;
  }
  for (void*& profile : global->colourProfiles) {
    if (profile) cmsCloseProfile(static_cast<cmsHPROFILE>(profile));
    profile = nullptr;
  }
}

}  // namespace

// Waits for conversions in progress. Later ones find empty slots until dvkColourInit runs again.
void dvkColourFree() {
  WriteHold hold;
  DVKGlobal* global = dvkGlobalGet();
  if (global) freeHandles(global);
}

int dvkColourInit(const char* cmykProfilePath) {
  WriteHold hold;
  DVKGlobal* global = dvkGlobalGet();
  if (!global) {
    DVKERR(DVK_ERR_NOT_READY, "%s", zpGStrTr("Colour management needs the global context"));
    return DVK_ERR_NOT_READY;
  }
  // Makes repeated set-up possible without leaking the old handles. dvkColourFree cannot be called
  // here, as it would ask for the write hold this thread already has.
  freeHandles(global);
  // Set-up is all or nothing: each handle is stored in the global context as soon as it exists, so
  // this one call releases whatever was made before the failure.
  auto fail = [&](int code) {
    freeHandles(global);
    return code;
  };

  cmsHPROFILE rgb = cmsCreate_sRGBProfile();
  if (!rgb) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("Could not open the rgb colour profile"));
    return fail(DVK_ERR_OPEN_FAILED);
  }
  global->colourProfiles[DVK_PROFILE_RGB] = rgb;

  cmsHPROFILE cmyk = nullptr;
  // A null or empty path is not an error: the four CMYK slots stay empty. A path that cannot be
  // opened, however, undoes the whole set-up.
  if (cmykProfilePath && *cmykProfilePath) {
    cmyk = cmsOpenProfileFromFile(cmykProfilePath, "r");
    if (!cmyk) {
      DVKERR(DVK_ERR_OPEN_FAILED, "Could not open the cmyk colour profile '%s'", cmykProfilePath);
      return fail(DVK_ERR_OPEN_FAILED);
    }
    global->colourProfiles[DVK_PROFILE_CMYK] = cmyk;
  }

  cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
  if (!lab) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("Could not open the lab colour profile"));
    return fail(DVK_ERR_OPEN_FAILED);
  }
  global->colourProfiles[DVK_PROFILE_LAB] = lab;

  // One transform to create. code is what dvkColourInit returns if that fails; the error recorded
  // is DVK_ERR_CREATE_FAILED for every step.
  struct Step {
    int slot;
    cmsHPROFILE from;
    cmsUInt32Number fromFormat;
    cmsHPROFILE to;
    cmsUInt32Number toFormat;
    const char* message;
    int code;
  };
  const Step steps[] = {
      {DVK_XFORM_RGB_TO_CMYK, rgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8, "Could not create the rgb to cmyk transform",
       DVK_ERR_CREATE_FAILED},
      {DVK_XFORM_CMYK_TO_RGB, cmyk, TYPE_CMYK_8, rgb, TYPE_RGB_8, "Could not create the cmyk to rgb transform",
       DVK_ERR_OPEN_FAILED},
      {DVK_XFORM_LAB_TO_CMYK, lab, TYPE_Lab_8, cmyk, TYPE_CMYK_8, "Could not create the lab to cmyk transform",
       DVK_ERR_CREATE_FAILED},
      {DVK_XFORM_CMYK_TO_LAB, cmyk, TYPE_CMYK_8, lab, TYPE_Lab_8, "Could not create the cmyk to lab transform",
       DVK_ERR_OPEN_FAILED},
      {DVK_XFORM_LAB_TO_RGB, lab, TYPE_Lab_8, rgb, TYPE_RGB_8, "Could not create the lab to rgb transform",
       DVK_ERR_OPEN_FAILED},
      {DVK_XFORM_RGB_TO_LAB, rgb, TYPE_RGB_8, lab, TYPE_Lab_8, "Could not create the rgb to lab transform",
       DVK_ERR_OPEN_FAILED},
  };
  for (const Step& step : steps) {
    if (!step.from || !step.to) continue;  // the CMYK transforms without a CMYK profile
    cmsHTRANSFORM transform =
        cmsCreateTransform(step.from, step.fromFormat, step.to, step.toFormat, INTENT_PERCEPTUAL, 0);
    if (!transform) {
      DVKERR(DVK_ERR_CREATE_FAILED, "%s", zpGStrTr(step.message));
      return fail(step.code);
    }
    global->colourTransforms[step.slot] = transform;
  }
  return 0;
}

// Gives the path without checking that the file exists. On failure the result is null and
// destination, if it has any room, holds an empty string.
char* dvkColourCMYKProfilePath(char* destination, size_t size) {
  if (!destination || !size) return nullptr;
  destination[0] = 0;
  char folder[1024];
  if (platDataFolder(folder, sizeof folder) != 0 || !folder[0]) return nullptr;
  std::string path = std::string(folder) + "/" + DVK_CMYK_PROFILE_NAME;
  // Equality fails too, because the terminator needs one more byte.
  if (path.size() >= size) return nullptr;
  memcpy(destination, path.c_str(), path.size() + 1);
  return destination;
}

// ---- Buffer and single-colour conversions ---------------------------------------------------

void convertLabtoRGB(uint8_t* rgb, const uint8_t* lab, size_t size) {
  convertBuffer(rgb, lab, size, 3, DVK_XFORM_LAB_TO_RGB, "convertLabtoRGB", labFormulaBytes);
}

void convertCMYKtoRGB(uint8_t* rgb, const uint8_t* cmyk, size_t size) {
  convertBuffer(rgb, cmyk, size, 4, DVK_XFORM_CMYK_TO_RGB, "convertCMYKtoRGB", cmykFormulaBytes);
}

void convertRGBtoCMYK(uint8_t* cmyk, const uint8_t* rgb) {
  if (!cmyk || !rgb) return;
  if (onePixel(DVK_XFORM_RGB_TO_CMYK, rgb, 3, cmyk)) return;
  // Formula without a profile: the ink common to all three moves into black. RGB 200, 100, 50
  // gives 55, 155, 205, so k = 55 and the result is 0, 100, 150, 55. All input is read before the
  // first write, so both pointers may be equal.
  int c = 255 - rgb[0], m = 255 - rgb[1], y = 255 - rgb[2];
  int k = std::min({c, m, y});
  cmyk[0] = static_cast<uint8_t>(c - k);
  cmyk[1] = static_cast<uint8_t>(m - k);
  cmyk[2] = static_cast<uint8_t>(y - k);
  cmyk[3] = static_cast<uint8_t>(k);
}

void convertCMYKtoLAB(uint8_t* lab, const uint8_t* cmyk) {
  // There is no formula for this direction: without the transform lab keeps its old content and
  // the caller is not told.
  if (lab && cmyk) onePixel(DVK_XFORM_CMYK_TO_LAB, cmyk, 4, lab);
}

void convertLABtoCMYK(uint8_t* cmyk, const uint8_t* lab) {
  if (lab && cmyk) onePixel(DVK_XFORM_LAB_TO_CMYK, lab, 3, cmyk);
}

void convertRGBtoLab(uint8_t* lab, const uint8_t* rgb) {
  if (lab && rgb) onePixel(DVK_XFORM_RGB_TO_LAB, rgb, 3, lab);
}

// ---- Float conversions ------------------------------------------------------------------------

void convertLabtoRGBFloat(float* r, float* g, float* b, float L, float a, float bValue) {
  if (!r || !g || !b) return;
  // All three inputs are expected in 0..1, a and b included, as fractions of their byte encoding;
  // the formula below undoes the same encoding with x 255 - 128.
  uint8_t in[3] = {floatToByte(L), floatToByte(a), floatToByte(bValue)};
  uint8_t out[3];
  if (onePixel(DVK_XFORM_LAB_TO_RGB, in, 3, out)) {
    *r = out[0] / 255.0f;
    *g = out[1] / 255.0f;
    *b = out[2] / 255.0f;
    return;
  }
  double result[3];
  labFormula(L * 100.0, a * 255.0 - 128.0, bValue * 255.0 - 128.0, result);
  *r = static_cast<float>(result[0]);
  *g = static_cast<float>(result[1]);
  *b = static_cast<float>(result[2]);
}

void convertCMYKtoRGBFloat(float* rgb, const float* cmyk) {
  if (!rgb || !cmyk) return;
  {
    // The transform is run directly, since onePixel would take a second read hold. The enclosing
    // block ends the hold before the formula runs.
    TransformUse use(DVK_XFORM_CMYK_TO_RGB);
    if (use) {
      uint8_t in[4] = {floatToByte(cmyk[0]), floatToByte(cmyk[1]), floatToByte(cmyk[2]), floatToByte(cmyk[3])};
      // Full black gives exact zeros whatever the other inks are, instead of the dark tone a
      // profile may produce.
      if (in[3] == 255) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
      }
      uint8_t out[3];
      cmsDoTransform(use.transform, in, out, 1);
      for (int i = 0; i < 3; i++) rgb[i] = out[i] / 255.0f;
      return;
    }
  }
  float k = cmyk[3];
  float c = cmyk[0], m = cmyk[1], y = cmyk[2];
  rgb[0] = 1.0f - std::min(1.0f, c + k);
  rgb[1] = 1.0f - std::min(1.0f, m + k);
  rgb[2] = 1.0f - std::min(1.0f, y + k);
}

void convertRGBtoCMYKFloat(float* cmyk, const float* rgb) {
  if (!cmyk || !rgb) return;
  uint8_t in[3] = {floatToByte(rgb[0]), floatToByte(rgb[1]), floatToByte(rgb[2])};
  uint8_t out[4];
  if (onePixel(DVK_XFORM_RGB_TO_CMYK, in, 3, out)) {
    for (int i = 0; i < 4; i++) cmyk[i] = out[i] / 255.0f;
    return;
  }
  float r = rgb[0], g = rgb[1], b = rgb[2];
  // The formula works on the floats as given, with no clamping or rounding to bytes: RGB 0.8, 0.5,
  // 0.2 gives k = 0.2 and c, m, y = 0, 0.3, 0.6.
  float k = std::min({1.0f - r, 1.0f - g, 1.0f - b});
  cmyk[0] = 1.0f - r - k;
  cmyk[1] = 1.0f - g - k;
  cmyk[2] = 1.0f - b - k;
  cmyk[3] = k;
}

// ---- Small colour operations ------------------------------------------------------------------

int dvkColourParseHex(const char* text) {
  if (!text) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p && !(isalnum(*p) || *p >= 0x80)) p++;
  // Tested before the digits because "b" is itself a hexadecimal digit and would give 11. Only the
  // first five characters count.
  if (strncmp(reinterpret_cast<const char*>(p), "black", 5) == 0) return 0;
  int value = 0;
  // A character that is not a hexadecimal digit ends the number: adding its -1 would make
  // "red" or "#12zz" a negative colour.
  for (int n = 0; n < 6 && *p && *p != ';'; n++, p++) {
    int digit = dvkHexDigitValue(*p);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  // At most six digits are read, so the value fits 24 bits: "#ff8000" gives 0xFF8000, which
  // dvkColourSplitRGB takes apart into 255, 128, 0.
  return value;
}

void dvkColourSplitRGB(uint32_t value, int* r, int* g, int* b) {
  if (r) *r = static_cast<int>((value >> 16) & 255);
  if (g) *g = static_cast<int>((value >> 8) & 255);
  if (b) *b = static_cast<int>(value & 255);
}

float dvkColourGreyLevel(int components, const float* colour) {
  if (!colour || components <= 0) return 0.0f;
  if (components == 3) return std::min(1.0f, 0.3f * colour[0] + 0.59f * colour[1] + 0.11f * colour[2]);
  // Four components are inks, so their weighted sum plus black is darkness and is subtracted from
  // 1. Counts other than 3 and 4 return the first component as it is.
  if (components == 4)
    return 1.0f - std::min(1.0f, 0.3f * colour[0] + 0.59f * colour[1] + 0.11f * colour[2] + colour[3]);
  return colour[0];
}

void dvkRGBtoHSV(uint8_t* hsv, const uint8_t* rgb) {
  if (!hsv || !rgb) return;
  int r = rgb[0], g = rgb[1], b = rgb[2];
  int max = std::max({r, g, b}), min = std::min({r, g, b});
  int v = max;
  int s = max == 0 ? 0 : 255 * (max - min) / max;
  int h = 0;
  // Any difference between channels makes s at least 1, so this test also keeps d from being zero
  // in the divisions below.
  if (s != 0) {
    int d = max - min;
    if (r == max)
      h = 43 * (g - b) / d;
    else if (g == max)
      h = 85 + 43 * (b - r) / d;
    else
      h = 171 + 43 * (r - g) / d;
  }
  // Hue is a circle of 256 steps, and reds leaning to blue come out negative: 255, 0, 255 gives
  // -43, which wraps to 213.
  hsv[0] = static_cast<uint8_t>(h & 255);
  hsv[1] = static_cast<uint8_t>(s);
  hsv[2] = static_cast<uint8_t>(v);
}

void dvkHSVtoRGB(uint8_t* rgb, const uint8_t* hsv) {
  if (!rgb || !hsv) return;
  int h = hsv[0], s = hsv[1], v = hsv[2];
  if (s == 0) {
    rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(v);
    return;
  }
  // Regions are 43 hues wide and rem stretches the place within one to 0..252. For h = 100, s =
  // 255, v = 200: region 2, rem 84, p = 0, t = 66, so RGB is 0, 200, 66.
  int region = h / 43;
  int rem = (h % 43) * 6;
  int p = (v * (255 - s)) >> 8;
  int q = (v * (255 - ((s * rem) >> 8))) >> 8;
  int t = (v * (255 - ((s * (255 - rem)) >> 8))) >> 8;
  int r, g, b;
  switch (region) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  rgb[0] = clampByte(r);
  rgb[1] = clampByte(g);
  rgb[2] = clampByte(b);
}

void dvkDitherGreyRow(uint8_t* row, int* errorRow, int* workRow, int count, int* clean) {
  if (!row || !errorRow || !workRow || count <= 0) return;
  // A nonzero *clean means no error was carried over, so errorRow is not read and may hold
  // anything.
  bool ignoreCarried = clean && *clean;
  for (int i = 0; i < count; i++) workRow[i] = row[i] + (ignoreCarried ? 0 : errorRow[i]);
  // Carried errors are now in workRow, so errorRow can collect those for the next row.
  memset(errorRow, 0, sizeof(int) * static_cast<size_t>(count));
  bool anyError = false;
  // Bits are packed into the front of row while it is read: byte i / 8 is written only after
  // pixels up to i were read from their own copies in workRow, so nothing is lost.
  uint8_t current = 0;
  for (int i = 0; i < count; i++) {
    int value = workRow[i];
    bool on = value > 128;
    // A set bit stands for 255 and a clear one for 0; e is what that choice got wrong. A value of
    // 200 sets the bit and leaves -55, spread as -24 to the right and -10, -17, -3 below.
    int e = on ? value - 255 : value;
    if (on) current |= static_cast<uint8_t>(0x80 >> (i & 7));
    if (e != 0) {
      anyError = true;
      if (i < count - 1) {
        workRow[i + 1] += 7 * e / 16;
        // Assigned, not added: pixel i is the first to reach this entry since the memset. Pixels i
        // + 1 and i + 2 add their shares later.
        errorRow[i + 1] = e / 16;
      }
      errorRow[i] += 5 * e / 16;
      if (i > 0) errorRow[i - 1] += 3 * e / 16;
    }
    // Also flushes a last byte that is only partly filled; its unused low bits stay 0.
    if ((i & 7) == 7 || i == count - 1) {
      row[i >> 3] = current;
      current = 0;
    }
  }
  size_t packed = (static_cast<size_t>(count) + 7) / 8;
  // Clears the grey pixels left behind the packed bits: for 10 pixels, 2 bytes are kept and 8 are
  // zeroed.
  memset(row + packed, 0, static_cast<size_t>(count) - packed);
  // Tells the next call whether errorRow matters, so the same flag should be passed for each row
  // in turn.
  if (clean) *clean = anyError ? 0 : 1;
}
