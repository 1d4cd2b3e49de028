/*
 * Checks colour conversion between RGB, CMYK and Lab, plus the arithmetic helpers for hex text,
 * grey level, HSV and dithering. dvkColourInit fills the profile and transform tables of the
 * global context; the convert calls use those transforms and, where one is absent, either compute
 * a simple formula or leave their output as it was. A repeated dvkColourInit replaces the set, and
 * a failed one leaves none. The helper tests at the end need neither a context nor a set-up.
 */
#include <gtest/gtest.h>
#include <lcms2.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkcolor.h"
#include "runtime/dvkmalloc.h"
#include "runtime/global.h"
#include "testutil.h"

namespace {

std::string profilePath() {
  char path[1024];
  return dvkColourCMYKProfilePath(path, sizeof path) ? path : "";
}

class Colour : public ::testing::Test {
 protected:
  ScopedGlobal global;
  // Runs before global is destroyed, so the handles are released while the tables that hold them
  // still exist.
  void TearDown() override { dvkColourFree(); }
  // Counts filled slots in the table itself, which tells a complete set from one released after a
  // failure.
  int transforms() const {
    int n = 0;
    for (void* t : global.global->colourTransforms) n += t != nullptr;
    return n;
  }
  int profiles() const {
    int n = 0;
    for (void* p : global.global->colourProfiles) n += p != nullptr;
    return n;
  }
};

// Compares the first three elements only and evaluates actual three times, so pass a pointer
// expression without side effects.
#define EXPECT_NEAR_BYTES(actual, e0, e1, e2, tolerance) \
  do {                                                   \
    EXPECT_NEAR((actual)[0], (e0), (tolerance));         \
    EXPECT_NEAR((actual)[1], (e1), (tolerance));         \
    EXPECT_NEAR((actual)[2], (e2), (tolerance));         \
  } while (0)

}  // namespace

TEST_F(Colour, ShipsTheCmykProfileInTheDataFolder) {
  std::string path = profilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.find("/profiles/USWebCoatedSWOP.icc"), std::string::npos);
  cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
  ASSERT_NE(profile, nullptr) << path;
  EXPECT_EQ(cmsGetColorSpace(profile), cmsSigCmykData);
  EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigOutputClass);
  cmsCloseProfile(profile);
  char tiny[8];
  // Eight bytes cannot hold the path. The answer is null and an empty string, not a cut-off path
  // that a caller might go on to open.
  EXPECT_EQ(dvkColourCMYKProfilePath(tiny, sizeof tiny), nullptr);
  EXPECT_STREQ(tiny, "");
}

TEST_F(Colour, SixTransformsConvertKnownColours) {
  ASSERT_EQ(dvkColourInit(profilePath().c_str()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(profiles(), 3);
  // Three colour spaces give 3 * 2 = 6 ordered pairs, one transform for each direction.
  EXPECT_EQ(transforms(), 6);

  // RGB to Lab (D50; L 0..255 for 0..100, a and b + 128).
  uint8_t lab[3];
  const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0}, red[3] = {255, 0, 0}, grey[3] = {119, 119, 119};
  convertRGBtoLab(lab, white);
  EXPECT_NEAR_BYTES(lab, 255, 128, 128, 2);
  convertRGBtoLab(lab, black);
  EXPECT_NEAR_BYTES(lab, 0, 128, 128, 2);
  convertRGBtoLab(lab, red);  // sRGB red is L* 54.3, a* 80.8, b* 69.9 under D50
  // L is 54.3 * 2.55 = 138, a is 80.8 + 128 = 209 and b is 69.9 + 128 = 198. The same bytes stand
  // for red in the reverse checks below.
  EXPECT_NEAR_BYTES(lab, 138, 209, 198, 3);
  convertRGBtoLab(lab, grey);  // sRGB 119 is L* 50
  EXPECT_NEAR_BYTES(lab, 128, 128, 128, 2);

  // Lab to RGB, through a buffer of three pixels.
  const uint8_t labs[9] = {255, 128, 128, 128, 128, 128, 138, 209, 198};
  uint8_t rgb[9];
  convertLabtoRGB(rgb, labs, sizeof labs);
  EXPECT_NEAR_BYTES(rgb, 255, 255, 255, 2);
  EXPECT_NEAR_BYTES(rgb + 3, 119, 119, 119, 3);
  EXPECT_NEAR_BYTES(rgb + 6, 255, 0, 0, 8);

  // RGB to CMYK: paper for white, a heavy black, magenta and yellow ink for red.
  uint8_t cmyk[4];
  convertRGBtoCMYK(cmyk, white);
  EXPECT_LE(cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3], 4);
  convertRGBtoCMYK(cmyk, black);
  EXPECT_GT(cmyk[3], 180);
  EXPECT_GT(cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3], 500);
  convertRGBtoCMYK(cmyk, red);
  EXPECT_LT(cmyk[0], 30);
  EXPECT_GT(cmyk[1], 200);
  EXPECT_GT(cmyk[2], 200);
  EXPECT_LT(cmyk[3], 30);

  // CMYK to RGB: no ink is white, full cyan is a blue-green, full black is dark.
  const uint8_t inks[12] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255};
  // The size is in input bytes: 12 make three pixels, written as nine bytes with paper at 0, cyan
  // at 3 and black at 6.
  convertCMYKtoRGB(rgb, inks, sizeof inks);
  EXPECT_GE(rgb[0], 240);
  EXPECT_GE(rgb[1], 240);
  EXPECT_GE(rgb[2], 240);
  EXPECT_LT(rgb[3], 60);
  EXPECT_GT(rgb[4], 120);
  EXPECT_GT(rgb[5], 180);
  EXPECT_LT(rgb[6] + rgb[7] + rgb[8], 180);

  // CMYK to Lab and Lab to CMYK.
  const uint8_t noInk[4] = {0, 0, 0, 0}, fullK[4] = {0, 0, 0, 255};
  convertCMYKtoLAB(lab, noInk);
  EXPECT_GT(lab[0], 240);
  EXPECT_NEAR(lab[1], 128, 4);
  EXPECT_NEAR(lab[2], 128, 4);
  convertCMYKtoLAB(lab, fullK);
  EXPECT_LT(lab[0], 100);
  const uint8_t labWhite[3] = {255, 128, 128}, labRed[3] = {138, 209, 198};
  convertLABtoCMYK(cmyk, labWhite);
  EXPECT_LE(cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3], 4);
  convertLABtoCMYK(cmyk, labRed);
  EXPECT_GT(cmyk[1], 200);
  EXPECT_GT(cmyk[2], 200);

  // Through CMYK and back, mid colours stay close.
  const uint8_t samples[][3] = {{200, 120, 60}, {40, 160, 90}, {110, 130, 170}, {128, 128, 128}};
  for (const auto& s : samples) {
    uint8_t c[4], back[3];
    convertRGBtoCMYK(c, s);
    convertCMYKtoRGB(back, c, 4);
    EXPECT_NEAR_BYTES(back, s[0], s[1], s[2], 24);
  }

  // Float forms: K of 1 is black at once; others go through the transforms.
  float out3[3], out4[4];
  const float allK[4] = {0.2f, 0.3f, 0.4f, 1.0f};
  convertCMYKtoRGBFloat(out3, allK);
  // Exact zeros can be expected because this case skips the transforms; the byte test above only
  // asks full black ink to be dark.
  EXPECT_EQ(out3[0], 0.0f);
  EXPECT_EQ(out3[1], 0.0f);
  EXPECT_EQ(out3[2], 0.0f);
  const float paper[4] = {0, 0, 0, 0};
  convertCMYKtoRGBFloat(out3, paper);
  EXPECT_GT(out3[0], 0.94f);
  const float rgbRed[3] = {1, 0, 0};
  convertRGBtoCMYKFloat(out4, rgbRed);
  EXPECT_GT(out4[1], 0.78f);
  EXPECT_LT(out4[0], 0.12f);
  float r, g, b;
  // The float form takes the byte encoding divided by 255, so neutral a and b are 128 / 255 and
  // not 0.
  convertLabtoRGBFloat(&r, &g, &b, 1.0f, 128.0f / 255, 128.0f / 255);
  EXPECT_GT(r, 0.98f);
  EXPECT_GT(b, 0.98f);
  // Components outside 0..1 are clamped, not undefined.
  const float wild[4] = {-3.0f, 7.0f, NAN, 0.5f};
  convertCMYKtoRGBFloat(out3, wild);
  // A NaN fails both comparisons, so this also catches a NaN passed through to the output.
  for (float v : out3) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

TEST_F(Colour, WithoutACmykProfileUsesTheFormulas) {
  ASSERT_EQ(dvkColourInit(""), 0);
  EXPECT_EQ(profiles(), 2);
  EXPECT_EQ(transforms(), 2);
  EXPECT_NE(global.global->colourTransforms[DVK_XFORM_LAB_TO_RGB], nullptr);
  EXPECT_NE(global.global->colourTransforms[DVK_XFORM_RGB_TO_LAB], nullptr);

  const uint8_t cmyk[8] = {0, 0, 0, 255, 100, 0, 0, 200};
  uint8_t rgb[6];
  convertCMYKtoRGB(rgb, cmyk, sizeof cmyk);
  // Each channel is 255 less its ink and K, held at 0: in the second pixel 255 - 100 - 200 gives 0
  // and 255 - 0 - 200 gives 55.
  EXPECT_EQ((std::vector<int>(rgb, rgb + 6)), (std::vector<int>{0, 0, 0, 0, 55, 55}));
  convertCMYKtoRGB(nullptr, cmyk, sizeof cmyk);  // nothing when either buffer is missing
  convertCMYKtoRGB(rgb, nullptr, sizeof cmyk);

  const uint8_t orange[3] = {255, 128, 0};
  uint8_t out[4] = {9, 9, 9, 9};
  convertRGBtoCMYK(out, orange);
  // A plain inversion, 255 - 128 = 127, with K at 0. The 9s set beforehand show that K is really
  // written.
  EXPECT_EQ((std::vector<int>(out, out + 4)), (std::vector<int>{0, 127, 255, 0}));

  // The conversions that need the CMYK profile leave their output as it was.
  uint8_t untouched[4] = {1, 2, 3, 4};
  convertCMYKtoLAB(untouched, cmyk);
  convertLABtoCMYK(untouched, orange);
  EXPECT_EQ((std::vector<int>(untouched, untouched + 4)), (std::vector<int>{1, 2, 3, 4}));

  float rgbF[3];
  const float cmykF[4] = {0.25f, 0.5f, 1.0f, 0.25f};
  convertCMYKtoRGBFloat(rgbF, cmykF);
  EXPECT_FLOAT_EQ(rgbF[0], 0.5f);
  EXPECT_FLOAT_EQ(rgbF[1], 0.25f);
  // 1 - 1 - 0.25 falls below 0 and is clamped.
  EXPECT_FLOAT_EQ(rgbF[2], 0.0f);
  float cmykOut[4];
  const float rgbIn[3] = {1.0f, 0.5f, 0.25f};
  convertRGBtoCMYKFloat(cmykOut, rgbIn);
  EXPECT_FLOAT_EQ(cmykOut[0], 0.0f);
  EXPECT_FLOAT_EQ(cmykOut[1], 0.5f);
  EXPECT_FLOAT_EQ(cmykOut[2], 0.75f);
  EXPECT_FLOAT_EQ(cmykOut[3], 0.0f);
}

TEST_F(Colour, WithoutAnyTransformUsesTheBuiltInLabFormula) {
  // TearDown releases once more, so freeing an empty set has to be harmless.
  dvkColourFree();
  EXPECT_EQ(transforms(), 0);
  // The approximation: white is exact, L 0 is a very dark grey, L 50 a neutral grey of 93.
  const uint8_t lab[9] = {255, 128, 128, 0, 128, 128, 128, 128, 128};
  uint8_t rgb[9];
  convertLabtoRGB(rgb, lab, sizeof lab);
  EXPECT_NEAR_BYTES(rgb, 255, 255, 255, 0);
  EXPECT_NEAR_BYTES(rgb + 3, 7, 7, 7, 1);
  EXPECT_NEAR_BYTES(rgb + 6, 93, 93, 93, 1);
  float r, g, b;
  convertLabtoRGBFloat(&r, &g, &b, 1.0f, 128.0f / 255, 128.0f / 255);
  EXPECT_NEAR(r, 1.0f, 0.01f);
  EXPECT_NEAR(g, 1.0f, 0.01f);
  EXPECT_NEAR(b, 1.0f, 0.01f);
  uint8_t untouched[3] = {7, 8, 9};
  const uint8_t rgbIn[3] = {10, 20, 30};
  // Unlike Lab to RGB, this direction has no formula to fall back on.
  convertRGBtoLab(untouched, rgbIn);
  EXPECT_EQ((std::vector<int>(untouched, untouched + 3)), (std::vector<int>{7, 8, 9}));
}

TEST_F(Colour, ProfileFailuresLeaveNothingOpen) {
  TempDir dir;
  std::string missing = dir.file("no such profile.icc");
  EXPECT_EQ(dvkColourInit(missing.c_str()), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  // (The error channel may add where the program ran.)
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Could not open the cmyk colour profile '" + missing + "'", 0), 0u)
      << dvkErrorGetMessage();
  EXPECT_EQ(profiles(), 0);
  EXPECT_EQ(transforms(), 0);

  // A good set followed by a bad one: the earlier set is released too.
  ASSERT_EQ(dvkColourInit(profilePath().c_str()), 0);
  std::string garbage = dir.file("garbage.icc");
  std::ofstream(garbage, std::ios::binary) << std::string(300, '\x7f');
  EXPECT_EQ(dvkColourInit(garbage.c_str()), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(profiles(), 0);
  EXPECT_EQ(transforms(), 0);
  EXPECT_EQ(dvkColourInit(dir.path.c_str()), DVK_ERR_OPEN_FAILED);  // a folder

  // A readable profile of the wrong colour space: the first transform cannot be made.
  std::string rgbProfile = dir.file("srgb.icc");
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  ASSERT_TRUE(cmsSaveProfileToFile(srgb, rgbProfile.c_str()));
  cmsCloseProfile(srgb);
  // The file opens, so the failure comes a step later and has another code than the cases above.
  // Profiles opened by then must be closed again.
  EXPECT_EQ(dvkColourInit(rgbProfile.c_str()), DVK_ERR_CREATE_FAILED);
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Could not create the rgb to cmyk transform", 0), 0u);
  EXPECT_EQ(profiles(), 0);
  EXPECT_EQ(transforms(), 0);

  // The conversions then fall back to the formulas.
  const uint8_t cmyk[4] = {100, 0, 0, 200};
  uint8_t rgb[3];
  convertCMYKtoRGB(rgb, cmyk, 4);
  EXPECT_EQ((std::vector<int>(rgb, rgb + 3)), (std::vector<int>{0, 55, 55}));
}

TEST_F(Colour, ConvertsBuffersInPlace) {
  std::vector<uint8_t> cmyk(4 * 1000), lab(3 * 1000);
  // The values wrap at 256, and as 37 and 53 are odd, 256 successive indices take on every byte
  // value once.
  for (size_t i = 0; i < cmyk.size(); i++) cmyk[i] = static_cast<uint8_t>(i * 37 + 11);
  for (size_t i = 0; i < lab.size(); i++) lab[i] = static_cast<uint8_t>(i * 53 + 7);
  for (const char* path : {"", "cmyk"}) {
    ASSERT_EQ(dvkColourInit(*path ? profilePath().c_str() : ""), 0);
    for (int failCopy = 0; failCopy < 2; failCopy++) {
      std::vector<uint8_t> separate(3 * 1000);
      convertCMYKtoRGB(separate.data(), cmyk.data(), cmyk.size());
      std::vector<uint8_t> inPlace = cmyk;
      // The result must be right even without a copy. Working forward allows that: pixel i is read
      // at 4i and written at 3i to 3i + 2, which never reaches the next pixel at 4i + 4.
      if (failCopy) dvkMallocFailAfter(1);  // the copy of the input cannot be had
      convertCMYKtoRGB(inPlace.data(), inPlace.data(), inPlace.size());
      // Disarms the failure in case the conversion asked for no memory; otherwise a later
      // allocation would fail instead.
      dvkMallocFailAfter(0);
      // Only the first 3,000 of the 4,000 bytes hold RGB, so the rest is not compared.
      EXPECT_TRUE(std::equal(separate.begin(), separate.end(), inPlace.begin())) << path << failCopy;

      convertLabtoRGB(separate.data(), lab.data(), lab.size());
      inPlace = lab;
      if (failCopy) dvkMallocFailAfter(1);
      convertLabtoRGB(inPlace.data(), inPlace.data(), inPlace.size());
      dvkMallocFailAfter(0);
      EXPECT_EQ(inPlace, separate) << path << failCopy;
    }
    // Single colours in place.
    uint8_t pixel[4] = {200, 100, 50, 0};
    uint8_t expected[4];
    convertRGBtoLab(expected, pixel);
    convertRGBtoLab(pixel, pixel);
    EXPECT_EQ(0, memcmp(pixel, expected, 3));
  }
  // A partial last pixel is left alone; a size of 0 does nothing.
  uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
  const uint8_t five[5] = {0, 0, 0, 0, 9};
  // Five bytes hold one whole CMYK pixel, so rgb[0] to rgb[2] are written and the 4 in rgb[3] has
  // to stay.
  convertCMYKtoRGB(rgb, five, 5);
  EXPECT_EQ(rgb[3], 4);
  const std::vector<int> before(rgb, rgb + 6);
  convertLabtoRGB(rgb, five, 0);
  convertLabtoRGB(rgb, five, 2);
  EXPECT_EQ(std::vector<int>(rgb, rgb + 6), before);
}

TEST_F(Colour, ConvertsOnWorkerThreads) {
  ASSERT_EQ(dvkColourInit(profilePath().c_str()), 0);
  const uint8_t sample[4] = {10, 200, 30, 40};
  uint8_t expected[3];
  // Taken before a worker starts. The later sets are built from the same profile, so the workers'
  // results must equal it.
  convertCMYKtoRGB(expected, sample, 4);
  std::atomic<int> wrong{0};
  std::atomic<bool> stop{false};
  DVKGlobal* context = global.global;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; t++) {
    workers.emplace_back([&] {
      // Ties this thread to the test's context, whose tables hold the transforms.
      dvkGlobalAttach(context);
      uint8_t out[3];
      while (!stop) {
        convertCMYKtoRGB(out, sample, 4);
        // Set-up holds the handles for its whole run, so a worker never sees a partial set.
        if (memcmp(out, expected, 3) != 0) wrong++;
      }
    });
  }
  // Each call replaces the whole set while the workers convert. A worker that fell back to the
  // formula meanwhile would get 205, 15, 185.
  for (int i = 0; i < 5; i++) ASSERT_EQ(dvkColourInit(profilePath().c_str()), 0);
  stop = true;
  // Joining comes before the count is read and before TearDown frees the transforms the workers
  // use.
  for (auto& w : workers) w.join();
  EXPECT_EQ(wrong, 0);
}

TEST(ColourOperations, ParseHexSplitAndGrey) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading blanks and a # are skipped, six digits at most count, and the first other character
  // ends the number: ff00zz gives 0xFF00. Text beginning with black is taken as the name; read as
  // digits, its b would give 0xB.
  const Case cases[] = {
      {"#FF8000", 0xFF8000}, {"  black", 0},  {"12345678", 0x123456}, {"", 0},
      {"#ab;cd", 0xAB},      {"ff00zz", 0xFF00}, {"red", 0},           {"#blackish", 0},
      {" \t#0000ff", 0xFF},
  };
  for (const Case& c : cases) EXPECT_EQ(dvkColourParseHex(c.text), c.value) << c.text;
  EXPECT_EQ(dvkColourParseHex(nullptr), 0);

  int r, g, b;
  dvkColourSplitRGB(0x12FF80u, &r, &g, &b);
  EXPECT_EQ(r, 0x12);
  EXPECT_EQ(g, 0xFF);
  EXPECT_EQ(b, 0x80);

  const float rgbWhite[3] = {1, 1, 1}, cmykBlack[4] = {0, 0, 0, 1}, rgbMix[3] = {0.5f, 0.2f, 1.0f},
              cmykMix[4] = {0.1f, 0.2f, 0.3f, 0.1f}, grey[1] = {0.4f};
  EXPECT_FLOAT_EQ(dvkColourGreyLevel(3, rgbWhite), 1.0f);
  EXPECT_FLOAT_EQ(dvkColourGreyLevel(4, cmykBlack), 0.0f);
  // The weights are 0.3, 0.59 and 0.11, here 0.378 in all. The CMYK case below weights the inks
  // alike, adds K and takes the sum, 0.281, from 1.
  EXPECT_NEAR(dvkColourGreyLevel(3, rgbMix), 0.15f + 0.118f + 0.11f, 1e-5);
  EXPECT_NEAR(dvkColourGreyLevel(4, cmykMix), 1.0f - (0.03f + 0.118f + 0.033f + 0.1f), 1e-5);
  EXPECT_FLOAT_EQ(dvkColourGreyLevel(1, grey), 0.4f);
  EXPECT_FLOAT_EQ(dvkColourGreyLevel(3, nullptr), 0.0f);
}

TEST(ColourOperations, HsvInBytes) {
  struct Case {
    uint8_t rgb[3];
    uint8_t hsv[3];
  };
  // The hue circle is spread over the byte range, so green lies a third of the way round at 85.
  // For 200, 100, 50 the saturation is 150 / 200 * 255 = 191, and the hue is a third of a sixth of
  // the circle, 14. Greys get hue and saturation 0.
  const Case toHsv[] = {
      {{255, 0, 0}, {0, 255, 255}},    {{0, 255, 0}, {85, 255, 255}},  {{0, 0, 255}, {171, 255, 255}},
      {{255, 0, 255}, {213, 255, 255}}, {{0, 0, 0}, {0, 0, 0}},         {{77, 77, 77}, {0, 0, 77}},
      {{200, 100, 50}, {14, 191, 200}},
  };
  for (const Case& c : toHsv) {
    uint8_t hsv[3];
    dvkRGBtoHSV(hsv, c.rgb);
    EXPECT_EQ((std::vector<int>(hsv, hsv + 3)), (std::vector<int>(c.hsv, c.hsv + 3)))
        << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
  }
  // Here the second braces are the input. The two directions are not exact inverses: pure green
  // gives hue 85 above but is made from 86 here, and hue 255 stops just short of red, leaving 15
  // of blue.
  const Case toRgb[] = {
      {{77, 77, 77}, {0, 0, 77}},   {{255, 0, 0}, {0, 255, 255}}, {{0, 255, 0}, {86, 255, 255}},
      {{255, 0, 15}, {255, 255, 255}},
  };
  for (const Case& c : toRgb) {
    uint8_t rgb[3];
    dvkHSVtoRGB(rgb, c.hsv);
    EXPECT_EQ((std::vector<int>(rgb, rgb + 3)), (std::vector<int>(c.rgb, c.rgb + 3)))
        << int(c.hsv[0]) << "," << int(c.hsv[1]) << "," << int(c.hsv[2]);
  }
}

TEST(ColourOperations, DithersOneRowAtATime) {
  // Pure black and white rows have no error: exact bits and the clean flag.
  uint8_t row[12] = {0, 255, 255, 0, 0, 0, 0, 255, 255, 255, 0, 255};
  int errors[12], work[12];
  for (int& e : errors) e = 999;  // ignored because the row is clean
  int clean = 1;
  dvkDitherGreyRow(row, errors, work, 12, &clean);
  // Eight pixels pack into one byte, the leftmost in the highest bit, and white sets the bit. The
  // bits overwrite the start of the row, and the bytes behind them are zeroed.
  EXPECT_EQ(row[0], 0x61);  // 0110 0001
  EXPECT_EQ(row[1], 0xD0);  // 1101 0000
  for (int i = 2; i < 12; i++) EXPECT_EQ(row[i], 0) << i;
  EXPECT_EQ(clean, 1);
  for (int e : errors) EXPECT_EQ(e, 0);

  // Mid grey dithers to about half the pixels on, and carries error to the next row.
  const int n = 64;
  std::vector<uint8_t> grey(n, 128);
  std::vector<int> err(n, 0), scratch(n);
  clean = 1;
  int on = 0;
  for (int rowIndex = 0; rowIndex < 8; rowIndex++) {
    // A fresh copy for each row, because the call replaces the grey values with bits.
    std::vector<uint8_t> line = grey;
    dvkDitherGreyRow(line.data(), err.data(), scratch.data(), n, &clean);
    // The first row must turn the flag off, or the next call would ignore the errors just stored.
    EXPECT_EQ(clean, 0);
    for (int i = 0; i < n / 8; i++) on += __builtin_popcount(line[i]);
    for (int i = n / 8; i < n; i++) EXPECT_EQ(line[i], 0);
  }
  // 8 rows of 64 pixels are 512, so 256 should be on, give or take 32.
  EXPECT_NEAR(on, 8 * n / 2, 8 * n / 16);

  dvkDitherGreyRow(nullptr, err.data(), scratch.data(), n, &clean);  // nothing happens
  dvkDitherGreyRow(row, errors, work, 0, &clean);
}
