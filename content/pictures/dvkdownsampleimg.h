// Image resampling: choosing the images of a page that need work, and the work on one exported
// picture file through MagickWand (cropping to what the page shows, resampling to a target
// resolution, turning colour into grey, writing with the compression its class asks for); and
// picture-file conversions through MagickWand.
//
// The steps that export an image and put its new picture back in its place, and the rendering of
// page areas, need the export engine above this layer: they are in export/dvkresample.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/zpmatrix.h"

typedef struct _MagickWand MagickWand;
struct ZPPage;
struct ZPVisual;

// Any failure of the picture library.
enum : int { DVK_ERR_WAND = 56 };

// Image classes.
enum : int32_t {
  ZPIMAGE_CLASS_COLOUR = 1,
  ZPIMAGE_CLASS_GREY = 2,
  ZPIMAGE_CLASS_MONO = 3,
};

// Compression choices of DVKImageOptimise: colour and grey images, then 1-bit images.
enum : int32_t {
  DVK_RESAMPLE_AUTO = 0,
  DVK_RESAMPLE_JPEG = 1,
  DVK_RESAMPLE_PNG = 2,
  DVK_RESAMPLE_JPEG2000 = 3,
  DVK_RESAMPLE_MONO_G3 = 1,
  DVK_RESAMPLE_MONO_G4 = 2,
  DVK_RESAMPLE_MONO_ZIP = 3,
};

// What an optimisation run does. Resolutions are pixels per inch; a threshold of 0 takes every
// image of at least 50 x 50 pixels, a target of 0 resamples nothing of that class.
struct DVKImageOptimise {
  int32_t perImageProgress;      // each image reports 100 percent; else 100 / count
  int32_t colourThreshold, colourTarget, colourCompression;
  int32_t greyThreshold, greyTarget, greyCompression;
  int32_t monoThreshold, monoTarget, monoCompression;
  int32_t toGrey;                // colour images become grey (and are always processed)
  int32_t crop;                  // images are cut to what the page shows of them
  int32_t inlineImages;          // inline images are included
  int32_t colourQuality, greyQuality;  // JPEG quality 1 to 100
};

// Images left alone because they cannot be resampled.
struct DVKImageOptimiseStats {
  int32_t skipped;               // all of the kinds below
  int32_t stencil;
  int32_t indexed;
  int32_t cmykOneBit;            // 1-bit DeviceCMYK
};

// One image to process.
struct DVKImageEntry {
  ZPVisual* visual;
  int32_t imageClass;            // ZPIMAGE_CLASS_*
  float resolution;              // the larger of its pixels per inch across and down
};

// ZPIMAGE_CLASS_COLOUR, ZPIMAGE_CLASS_GREY (a grey colour space) or ZPIMAGE_CLASS_MONO (grey with
// 1 bit per component).
int32_t zpImageClass(ZPPage* page, ZPVisual* visual);
// 0 when the threshold is set and neither resolution exceeds it, or when the image is under 50
// pixels wide or high; otherwise 1.
int zpImageNeedsResample(ZPVisual* visual, int32_t threshold, float ppiX, float ppiY);

// The images among visuals that need work, in a new array (dvkMalloc; the caller frees it) with
// *outCount entries; NULL with *outCount 0 when none do, or on failure (*outError the code, which
// is 0 when nothing needed work). Stencil masks, Indexed images and 1-bit DeviceCMYK images are
// skipped and counted in stats (may be NULL).
DVKImageEntry* loadImageArrayWithDPI(ZPPage* page, const DVKImageOptimise* options, ZPVisual** visuals,
                                     int32_t count, int32_t* outCount, int32_t* outError,
                                     DVKImageOptimiseStats* stats);

// Whether the image needs cutting to the page: a clipping path governs it or its box reaches past
// the crop box.
int zpImageNeedsCrop(ZPPage* page, ZPVisual* visual);

// ---- The picture library ------------------------------------------------------------------------

// Reads the picture file into a new wand, the library environment started first when asked; a
// depth above 8 is set to 8. NULL with the error: DVK_ERR_WAND with the library's message when the
// library cannot read the file, else the errors of opening it (5, 14, 24, 26 without the library).
MagickWand* zpWandOpen(const char* path, int start);
// Destroys the wand (NULL allowed) and ends the environment when asked.
void zpWandClose(MagickWand* wand, int end);
// Sets the compression (an ImageMagick CompressionType, none when 0) and writes the picture in the
// format of the path's extension. 0, DVK_ERR_WAND with the library's message, or 16 when the file
// cannot be made.
int zpWandWrite(MagickWand* wand, const char* path, int compression);
// Records DVK_ERR_WAND with the wand's message (which it clears) and returns it.
int ThrowWandException(MagickWand* wand);

// ---- Work on one exported picture ----------------------------------------------------------------

// Cuts the picture in the wand (the image's samples as stored, rows top first) down to what the
// page shows of the image, widened by 10 pixels on each side. *outQuad receives the page quad of
// the cut picture, and stays all zero when nothing is cut (all of it visible, nothing visible, or a
// cut under 2 pixels). 0 or DVK_ERR_WAND.
int zpImageCropToVisible(ZPPage* page, MagickWand* wand, ZPVisual* visual, ZPQuad* outQuad);

// Resamples the exported picture sourcePath of entry and writes the result: outputPath (a buffer
// of outputSize bytes) gets the extension of the class's file format appended (a picture with alpha,
// which a soft mask gives, is written as PNG where JPEG was chosen). *outWritten is set
// when a file was written; *outCropQuad receives the cut's quad (all zero when not cut). 0 or the
// error (DVK_ERR_WAND for the library's failures).
int zpImageResampleFile(ZPPage* page, const DVKImageEntry* entry, const char* sourcePath, char* outputPath,
                        size_t outputSize, const DVKImageOptimise* options, int* outWritten, ZPQuad* outCropQuad,
                        int lowDepth);

// ---- Picture-file conversions --------------------------------------------------------------------

// Rewrites the picture file as PNG (Zip compression, at most 8 bits a channel) under its own name.
// 0 or the error.
int zpPictureFileToPNG(const char* path);
// Writes the picture as a one-page PDF (a page of one point a pixel showing it, the image object
// as insertion makes it) to a new temporary file whose path goes to outPath (outSize bytes). 0 or
// the error of opening the picture or writing the file; outPath is then empty.
int zpPictureFileToPDF(const char* path, char* outPath, size_t outSize);
// Writes the picture to destination without compression, in the format of its extension. 1 on
// success, 0 with the error recorded.
int zpPictureFileConvert(const char* source, const char* destination);
