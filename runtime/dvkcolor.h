// Colour management over Little CMS 2: built-in sRGB and Lab (D50) profiles, one CMYK output
// profile file and six 8-bit transforms (perceptual intent) held in the global context, with
// fixed-formula fallbacks when a transform is missing; plus small colour helpers.
//
// Pixel formats: RGB three bytes; CMYK four bytes (255 = full ink); Lab three bytes with L in
// 0..255 for 0..100 and a, b offset by 128.
#pragma once
#include <cstddef>
#include <cstdint>

// Slots of DVKGlobal::colourProfiles and DVKGlobal::colourTransforms.
enum : int {
  DVK_PROFILE_RGB = 0,
  DVK_PROFILE_CMYK = 1,
  DVK_PROFILE_LAB = 2,
};
enum : int {
  DVK_XFORM_RGB_TO_CMYK = 0,
  DVK_XFORM_CMYK_TO_RGB = 1,
  DVK_XFORM_LAB_TO_CMYK = 2,
  DVK_XFORM_CMYK_TO_LAB = 3,
  DVK_XFORM_LAB_TO_RGB = 4,
  DVK_XFORM_RGB_TO_LAB = 5,
};

// The program's CMYK output profile, relative to its data folder.
#define DVK_CMYK_PROFILE_NAME "profiles/USWebCoatedSWOP.icc"

// ---- Set-up and release (main thread) ------------------------------------------------------
// Releases any earlier set, then opens the profiles and creates the transforms. cmykProfilePath
// NULL or empty: only the Lab <-> RGB transforms. 0, or DVK_ERR_OPEN_FAILED / DVK_ERR_CREATE_FAILED
// with the error recorded (nothing is then left open). Needs the calling thread's global context.
int dvkColourInit(const char* cmykProfilePath);
// Deletes the transforms and closes the profiles that are present, clearing every handle.
void dvkColourFree();
// Full path of the program's CMYK profile (data folder + DVK_CMYK_PROFILE_NAME) into destination
// (size bytes); destination, or NULL (destination empty) when it does not fit or there is no data
// folder.
char* dvkColourCMYKProfilePath(char* destination, size_t size);

// ---- Buffer conversions (8-bit; output and input may be the same buffer) -------------------
// size: bytes of the input (a multiple of 3 for Lab, 4 for CMYK; a partial last pixel is ignored).
void convertLabtoRGB(uint8_t* rgb, const uint8_t* lab, size_t size);
void convertCMYKtoRGB(uint8_t* rgb, const uint8_t* cmyk, size_t size);

// ---- Single-colour conversions (8-bit, one pixel; in place allowed) -------------------------
void convertRGBtoCMYK(uint8_t* cmyk, const uint8_t* rgb);
// Without the transform (no CMYK profile) nothing is written.
void convertCMYKtoLAB(uint8_t* lab, const uint8_t* cmyk);
// Without the transform nothing is written.
void convertLABtoCMYK(uint8_t* cmyk, const uint8_t* lab);
// Without the transform nothing is written.
void convertRGBtoLab(uint8_t* lab, const uint8_t* rgb);

// ---- Float conversions (components 0..1) ---------------------------------------------------
void convertLabtoRGBFloat(float* r, float* g, float* b, float L, float a, float bValue);
void convertCMYKtoRGBFloat(float* rgb, const float* cmyk);
void convertRGBtoCMYKFloat(float* cmyk, const float* rgb);

// ---- Small colour operations ----------------------------------------------------------------
// "#FF8000" -> 0xFF8000; "black" -> 0; at most six hexadecimal digits, stopping at ';', the end
// or the first character that is not a hexadecimal digit. NULL or empty -> 0.
int dvkColourParseHex(const char* text);
void dvkColourSplitRGB(uint32_t value, int* r, int* g, int* b);
// 3 components: min(1, 0.3 R + 0.59 G + 0.11 B); 4: 1 - min(1, 0.3 C + 0.59 M + 0.11 Y + K);
// otherwise the first component (0 for none).
float dvkColourGreyLevel(int components, const float* colour);
void dvkRGBtoHSV(uint8_t* hsv, const uint8_t* rgb);
void dvkHSVtoRGB(uint8_t* rgb, const uint8_t* hsv);
// One row of 8-bit grey (count bytes) to one bit per pixel (1 = value above 128), Floyd-Steinberg
// with the error carried to the next row in errorRow (count ints); workRow holds count ints of
// scratch. The bits are packed most significant first into the front of row and the bytes behind
// them cleared. *clean on entry: ignore errorRow; on exit: set when this row left no error.
void dvkDitherGreyRow(uint8_t* row, int* errorRow, int* workRow, int count, int* clean);
