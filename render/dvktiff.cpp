// TIFF files through libtiff: reader and writer stream.
#include "render/dvktiff.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/dvkimagestream.h"
#include "render/dvktiff2pdf.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

namespace {

// The largest band a reader decodes at once and the largest alpha plane it keeps: a header may
// claim any size, and the samples behind it are read a band at a time.
constexpr uint64_t kMaxBandBytes = 256u << 20;
// Compared with width times height, since the plane holds one byte a pixel: 32768 x 32768 pixels
// just fit.
constexpr uint64_t kMaxAlphaBytes = 1u << 30;

// The library's errors for one file, recorded in the calling thread's slot (each handle has its
// own handler, so threads never share one).
int tiffError(TIFF*, void*, const char* module, const char* format, va_list args) {
  // A longer message is cut to 1023 characters by vsnprintf, which still ends it with a zero.
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  // libtiff hands over only text, no error number, so the size limit is recognised by its wording.
  // If a library release words it differently, the error falls into the general branch below.
  if (strstr(text, "Maximum TIFF file size exceeded")) {
    DVKERR(DVK_ERR_TIFF_TOO_LARGE, "%s",
           zpGStrTr("TIFF file size has exceeded the maximum size of 4GB\nPlease select a lower resolution, or if "
                    "you're exporting a multi-page TIFF, export fewer pages."));
  } else {
    DVKERR(DVK_ERR_TIFF_LIBRARY, "%s%s%s", module ? module : "", module ? ": " : "", text);
  }
  // A nonzero result tells libtiff the message is dealt with, so its global handler does not print
  // it as well.
  return 1;
}

// Warnings (unknown tags and the like) are no failure and are not printed.
int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Opens path with both handlers attached to the handle from the start, so that errors met while
// the header is read are recorded too. The options can be freed right after the call because the
// handle keeps its own copy of the handlers.
TIFF* tiffOpen(const char* path, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "TIFFOpenOptions");
    return nullptr;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, nullptr);
  TIFF* tif = TIFFOpenExt(path, mode, options);
  TIFFOpenOptionsFree(options);
  // The general message is recorded only while the error slot is empty, so a more exact one from
  // tiffError is kept.
  if (!tif && dvkErrorGetCode() == 0) DVKERR(DVK_ERR_OPEN_FAILED, "cannot open %s", path);
  return tif;
}

int libraryError() { return dvkErrorCodeOr(DVK_ERR_TIFF_LIBRARY); }

// ---- Writer stream ---------------------------------------------------------------------------

// What a writer keeps beyond the stream's fields.
struct TiffWriteState {
  uint8_t begun;         // a page is open
};

// This and tiffWriteRow only forward, so a page written through the stream's function pointers and
// one written by calling the public functions follow the same path.
int tiffBeginPage(DVKImageStream* s, int32_t width, int32_t height, double resolution, const char* notice,
                  const char* comment, int32_t colourFormat) {
  return dvkTIFFStreamBeginPage(s, width, height, resolution, notice, comment, colourFormat);
}

int tiffWriteRow(DVKImageStream* s, uint8_t* row) { return dvkTIFFStreamWriteRow(s, row); }

// Nothing happens here: a page's directory is written when the next page begins or the stream
// closes, and both run checkPageWhole first.
void tiffEndPage(DVKImageStream*) {}

// A page that did not get its rows would leave a directory without data.
int checkPageWhole(DVKImageStream* s) {
  // Before the first page there is nothing to check. rowCount counts rows the library accepted, so
  // a failed row also shows up here as a short page.
  if (s->pageCount > 0 && s->rowCount != s->height) {
    DVKERR(DVK_ERR_WRITE_FAILED, "TIFF page %d closed after %d of %d rows", s->pageCount, s->rowCount, s->height);
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// Closes the file and frees the stream even when the last page is short, so s must not be used
// after any result. The first error found is the one returned.
int tiffClose(DVKImageStream* s) {
  int rc = checkPageWhole(s);
  if (TIFF* tif = static_cast<TIFF*>(s->file)) {
    // TIFFClose returns nothing, so the flush before it is the last chance to learn that the
    // remaining data or the directory could not be written.
    if (!TIFFFlush(tif) && !rc) rc = libraryError();
    TIFFClose(tif);
  }
  free(s->formatState);
  free(s->iccProfile);
  free(s->alpha);
  free(s);
  return rc;
}

}  // namespace

// ---- Reader ----------------------------------------------------------------------------------

DVKImageStream* dvkTIFFFileDecompress(const char* path, char* outTempPath) {
  // Emptied before anything can fail, so a non-empty string on return means there is a temporary
  // file to delete.
  if (outTempPath) outTempPath[0] = 0;
  if (!path) return nullptr;
  TIFF* tif = tiffOpen(path, "r");
  if (!tif) return nullptr;
  // Width and height start at 0 because libtiff has no default for them. A file without these tags
  // keeps the zeros and is refused by the size check below.
  uint16_t bits = 1, photometric = 0, spp = 1;
  uint32_t width = 0, height = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  // Depths of 1 to 8 bits pass here, but dvkTIFFWriteDataToFile later accepts only 8. A caller
  // therefore has to ask dvkTIFFStreamIsDirect before it relies on the samples.
  if (bits >= 9) {
    TIFFClose(tif);
    // Whatever the library recorded while reading the header is dropped, so the caller sees the
    // reason for the refusal instead.
    dvkErrorClear();
    DVKERR(DVK_ERR_PICTURE_UNSUPPORTED, "%s", zpGStrTr("Image has an unsupported colour space"));
    return nullptr;
  }
  if (photometric == PHOTOMETRIC_PALETTE) {
    // Read as the RGB copy the palette conversion writes into a temporary file, whose path the
    // caller gets to delete it.
    TIFFClose(tif);
    char temp[512];
    if (!outTempPath) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "a palette TIFF needs a temporary path");
      return nullptr;
    }
    if (dvkTmpName(temp, sizeof temp) != 0) return nullptr;
    // The slot must be empty before the conversion, because the code below takes a zero code to
    // mean that the conversion failed without recording a reason.
    dvkErrorClear();
    int converted = dvkPaletteTIFFToRGB(path, temp);
    if (converted != 0) {
      unlink(temp);
      // A result of -1 without a recorded error is reported as an unsupported picture, any other
      // silent failure as a temporary file that could not be written. An error already recorded
      // stays.
      if (converted == -1 && dvkErrorGetCode() == 0)
        DVKERR(DVK_ERR_PICTURE_UNSUPPORTED, "%s", zpGStrTr("Image has an unsupported colour space"));
      else if (dvkErrorGetCode() == 0)
        DVKERR(DVK_ERR_CREATE_FAILED, "cannot write %s", temp);
      return nullptr;
    }
    // The null second argument limits the recursion to one level: if the copy were a palette file
    // again, the inner call would fail for want of a temporary path instead of converting once
    // more.
    DVKImageStream* s = dvkTIFFFileDecompress(temp, nullptr);
    if (!s) {
      unlink(temp);
      return nullptr;
    }
    // The size repeats that of temp, so the path is never cut. It is filled in only on success; on
    // failure the file has already been removed here.
    snprintf(outTempPath, 512, "%s", temp);
    return s;
  }
  // The stream holds its size in int32_t fields, so anything above INT32_MAX would turn negative
  // in the casts below.
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || spp == 0) {
    TIFFClose(tif);
    dvkErrorClear();
    DVKERR(DVK_ERR_PICTURE_UNSUPPORTED, "%s", zpGStrTr("Image has an unsupported colour space"));
    return nullptr;
  }
  // The memory has to come zeroed: alphaFlag, alpha, iccProfile and iccLength are set further down
  // only in some cases, and dvkTIFFStreamFree frees the pointers whatever happened.
  auto* s = static_cast<DVKImageStream*>(dvkCalloc(sizeof(DVKImageStream), "TIFF stream"));
  if (!s) {
    TIFFClose(tif);
    return nullptr;
  }
  s->format = DVK_PICTURE_TIFF;
  s->width = (int32_t)width;
  s->height = (int32_t)height;
  s->bits = bits;
  s->photometric = photometric;
  s->components = spp;
  // From here the stream owns the handle, so later failures call dvkTIFFStreamFree instead of
  // TIFFClose.
  s->file = tif;
  uint32_t iccLength = 0;
  void* icc = nullptr;
  // The profile libtiff returns belongs to the handle and goes away with it, hence the copy.
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength) {
    s->iccProfile = static_cast<uint8_t*>(dvkMalloc(iccLength, "TIFF stream ICC profile"));
    if (!s->iccProfile) {
      dvkTIFFStreamFree(s);
      return nullptr;
    }
    memcpy(s->iccProfile, icc, iccLength);
    s->iccLength = iccLength;
  }
  // Alpha is inferred from the sample count: exactly one more than the colours need. RGB with 4
  // samples becomes 3 components and alphaFlag 1; RGB with 5 keeps 5 components, which
  // dvkTIFFStreamIsDirect then refuses.
  if (bits == 8 && ((photometric == PHOTOMETRIC_MINISBLACK && spp == 2) || (photometric == PHOTOMETRIC_RGB && spp == 4) ||
                    (photometric == PHOTOMETRIC_SEPARATED && spp == 5))) {
    s->alphaFlag = 1;
    s->components = spp - 1u;
  }
  return s;
}

int dvkTIFFStreamIsDirect(const DVKImageStream* s) {
  if (!s || s->bits != 8) return 0;
  // The samples must be what the photometric names (no extra samples beside an alpha).
  return (s->photometric == PHOTOMETRIC_MINISBLACK && s->components == 1) ||
         (s->photometric == PHOTOMETRIC_RGB && s->components == 3) ||
         (s->photometric == PHOTOMETRIC_SEPARATED && s->components == 4);
}

// Works in bands, one strip or one row of tiles high: each band is decoded chunk by chunk into
// whole interleaved pixels, then its rows are stripped of alpha and written.
int dvkTIFFWriteDataToFile(DVKImageStream* s, const char* path) {
  if (!s || !s->file) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "TIFFStream structure not allocated");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // Other layouts (1-bit, YCbCr, Lab ...) go through the conversion of TIFF to PDF.
  if (!dvkTIFFStreamIsDirect(s)) {
    DVKERR(DVK_ERR_PICTURE_UNSUPPORTED, "%s", zpGStrTr("Image has an unsupported colour space"));
    return DVK_ERR_PICTURE_UNSUPPORTED;
  }
  TIFF* tif = static_cast<TIFF*>(s->file);
  const uint64_t width = (uint64_t)s->width, height = (uint64_t)s->height;
  // Samples per pixel as stored in the file, alpha included, while colours counts what goes out. A
  // 100 pixel row of RGB with alpha takes 400 bytes in the band and 300 in the output.
  const uint64_t spp = s->components + (s->alphaFlag ? 1u : 0u);
  const uint64_t colours = s->components;
  const uint64_t pixelBytes = width * spp;
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  // With a single sample both layouts are the same, so such a file takes the simpler contiguous
  // path.
  const bool separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
  const bool tiled = TIFFIsTiled(tif) != 0;
  uint32_t tileWidth = 0, bandRows = 0;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &bandRows);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bandRows);
  }
  // A file without RowsPerStrip gets libtiff's default, a huge number that means one strip for the
  // whole picture. It is cut to the height here, before sizes are computed from it.
  if (bandRows == 0 || bandRows > height) bandRows = (uint32_t)height;
  // A band spans the full width even for tiles: an RGB picture 10000 pixels wide with tiles 256
  // rows high needs 10000 x 3 x 256 = 7680000 bytes.
  if ((tiled && tileWidth == 0) || pixelBytes * bandRows > kMaxBandBytes || (s->alphaFlag && width * height > kMaxAlphaBytes)) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "TIFF of %llu x %llu pixels in bands of %u rows", (unsigned long long)width,
           (unsigned long long)height, bandRows);
    return DVK_ERR_LIMIT_CHECK;
  }
  // One band of whole pixels, and the decoded strip or tile it is assembled from.
  tmsize_t chunkSize = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  // libtiff reports a size it cannot compute as 0, which is refused here together with oversized
  // chunks.
  if (chunkSize <= 0 || (uint64_t)chunkSize > kMaxBandBytes) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "TIFF strip of %lld bytes", (long long)chunkSize);
    return DVK_ERR_LIMIT_CHECK;
  }
  std::vector<uint8_t> band, chunk;
  try {
    band.resize((size_t)(pixelBytes * bandRows));
    chunk.resize((size_t)chunkSize);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "TIFF band");
    return DVK_ERR_NO_MEMORY;
  }
  // A plane left by an earlier call is filled again, not allocated twice. It stays with the stream
  // until that is freed.
  if (s->alphaFlag && !s->alpha) {
    s->alpha = static_cast<uint8_t*>(dvkMalloc((size_t)(width * height), "stripAlphaFileFromTiffBuffer"));
    if (!s->alpha) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // Opened only after the limits are checked and the buffers exist, so a picture refused above
  // leaves path untouched.
  FILE* out = dvkFOpen(path, "wb");
  if (!out) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  int rc = 0;
  const uint32_t planes = separate ? (uint32_t)spp : 1u;
  const uint64_t chunkPixelBytes = separate ? 1 : spp;  // bytes of one pixel inside a strip or tile
  // Rounded up, since the last strip may be short: 100 rows in strips of 32 give (100 + 31) / 32 =
  // 4 strips. Separate planes store their strips one plane after another, so plane 2 starts at
  // strip 8.
  const uint32_t stripsPerPlane = tiled ? 0 : (uint32_t)((height + bandRows - 1) / bandRows);
  for (uint64_t y0 = 0; y0 < height && !rc; y0 += bandRows) {
    const uint64_t rows = std::min<uint64_t>(bandRows, height - y0);
    for (uint32_t plane = 0; plane < planes && !rc; plane++) {
      const uint64_t step = tiled ? tileWidth : width;
      // For strips the step is the whole width, so this loop runs once. For tiles it walks across:
      // width 100 with tiles of 64 gives 64 columns, then 36.
      for (uint64_t x0 = 0; x0 < width && !rc; x0 += step) {
        const uint64_t cols = std::min<uint64_t>(step, width - x0);
        tmsize_t got;
        uint64_t need;
        if (tiled) {
          got = TIFFReadTile(tif, chunk.data(), (uint32_t)x0, (uint32_t)y0, 0, (uint16_t)plane);
          // Only the part inside the picture has to be there: full tile rows, but just cols pixels
          // of the last. With RGB tiles 64 wide, 16 rows and 36 columns that is 64 x 3 x 15 + 36 x
          // 3 = 2988 bytes.
          need = (uint64_t)tileWidth * chunkPixelBytes * (rows - 1) + cols * chunkPixelBytes;
        } else {
          uint32_t strip = (uint32_t)(y0 / bandRows) + plane * stripsPerPlane;
          // The last strip may hold fewer rows than the others, so only the bytes of the rows that
          // exist are asked for.
          need = rows * width * chunkPixelBytes;
          got = TIFFReadEncodedStrip(tif, strip, chunk.data(), (tmsize_t)need);
        }
        // A strip or tile that decodes short ends the file at the rows already written.
        if (got < 0 || (uint64_t)got < need) {
          rc = libraryError();
          // A short read may come without any message from the library, so one is recorded here to
          // give the caller a reason.
          if (rc == DVK_ERR_TIFF_LIBRARY && dvkErrorGetCode() == 0)
            DVKERR(DVK_ERR_TIFF_LIBRARY, "TIFF data ends at row %llu", (unsigned long long)y0);
          break;
        }
        // Tile rows are stored at full tile width even where the tile sticks out past the right
        // edge, so the distance between rows uses tileWidth, not cols.
        const uint64_t chunkRowBytes = (tiled ? tileWidth : width) * chunkPixelBytes;
        for (uint64_t r = 0; r < rows; r++) {
          const uint8_t* from = chunk.data() + r * chunkRowBytes;
          uint8_t* to = band.data() + r * pixelBytes + x0 * spp;
          if (!separate) {
            memcpy(to, from, (size_t)(cols * spp));
          } else {
            // Each pass fills one sample of every pixel: plane 1 of an RGB file goes to bytes 1,
            // 4, 7 and so on. The band is complete only after all planes have been read.
            for (uint64_t c = 0; c < cols; c++) to[c * spp + plane] = from[c];
          }
        }
      }
    }
    // A band with a failed chunk is dropped whole, as some of its pixels may still hold bytes of
    // the band before.
    if (rc) break;
    for (uint64_t r = 0; r < rows && !rc; r++) {
      uint8_t* row = band.data() + r * pixelBytes;
      if (s->alphaFlag) {
        // Colour samples moved together in place, the last sample of each pixel to the plane.
        uint8_t* alphaRow = s->alpha + (y0 + r) * width;
        // The order matters: the alpha sample is taken before later moves overwrite it. Going left
        // to right, a pixel never lands on one not yet read, but source and target can overlap, as
        // with RGB pixel 1 moving from bytes 4-6 to 3-5, hence memmove.
        for (uint64_t x = 0; x < width; x++) {
          alphaRow[x] = row[x * spp + colours];
          memmove(row + x * colours, row + x * spp, (size_t)colours);
        }
      }
      if (fwrite(row, 1, (size_t)(width * colours), out) != width * colours) {
        DVKERR(DVK_ERR_WRITE_FAILED, "cannot write %s", path);
        rc = DVK_ERR_WRITE_FAILED;
      }
    }
  }
  // Buffered bytes may reach the disk only now, so a full disk can first show here. An earlier
  // error is kept, and the partial file is left for the caller.
  if (fclose(out) != 0 && !rc) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write %s", path);
    rc = DVK_ERR_WRITE_FAILED;
  }
  return rc;
}

// The pointer still belongs to the stream and ends with it. A stream without a profile gives NULL
// and length 0.
const uint8_t* dvkTIFFStreamGetICC(const DVKImageStream* s, uint32_t* outLength) {
  if (outLength) *outLength = s ? s->iccLength : 0;
  return s ? s->iccProfile : nullptr;
}

// Meant for streams from the reader: unlike tiffClose it neither checks for a short page nor
// reports write errors.
void dvkTIFFStreamFree(DVKImageStream* s) {
  if (!s) return;
  if (s->file) TIFFClose(static_cast<TIFF*>(s->file));
  free(s->alpha);
  free(s->iccProfile);
  free(s->formatState);
  free(s);
}

// ---- Writer ----------------------------------------------------------------------------------

DVKImageStream* dvkTIFFStreamCreate() {
  auto* s = static_cast<DVKImageStream*>(dvkCalloc(sizeof(DVKImageStream), "Tiff stream"));
  // The state is allocated only if the stream was, so the one test below covers both failures;
  // free accepts the null pointer.
  auto* state = s ? static_cast<TiffWriteState*>(dvkCalloc(sizeof(TiffWriteState), "Tiff stream")) : nullptr;
  if (!state) {
    free(s);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for tiff stream"));
    return nullptr;
  }
  s->format = DVK_PICTURE_TIFF;
  s->formatState = state;
  // No file is opened yet. The first dvkTIFFStreamBeginPage does that, so s->path must be set by
  // then.
  s->beginPage = tiffBeginPage;
  s->writeRow = tiffWriteRow;
  s->endPage = tiffEndPage;
  s->close = tiffClose;
  return s;
}

// Format, palette and size are checked before the file is touched. The page before is then closed
// off, and the tags of the new one are set before its first row, because libtiff fixes the layout
// once data is written.
int dvkTIFFStreamBeginPage(DVKImageStream* s, int32_t width, int32_t height, double resolution, const char* notice,
                           const char* comment, int32_t colourFormat) {
  if (!s) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  const bool indexed = colourFormat == DVK_COLOUR_INDEXED;
  if (indexed && (!s->palette || s->paletteEntries < 1 || (s->indexBits != 1 && s->indexBits != 2 &&
                                                           s->indexBits != 4 && s->indexBits != 8))) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Bad colour palette for TIFF"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (!indexed && (colourFormat < DVK_COLOUR_BITS1 || colourFormat > DVK_COLOUR_RGBA)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Invalid colour format specified"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (width <= 0 || height <= 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "TIFF page of %d x %d pixels", width, height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Must come before the directory is written below, or a short page would already be in the file
  // when the error is found.
  if (int rc = checkPageWhole(s)) return rc;
  TIFF* tif = static_cast<TIFF*>(s->file);
  // A null handle marks the first page, so a stream closed without any page creates no file.
  if (!tif) {
    tif = tiffOpen(s->path, "w");
    if (!tif) {
      dvkErrorClear();
      DVKERR(DVK_ERR_CREATE_FAILED, "%s", zpGStrTr("Failed to create tiff stream"));
      return DVK_ERR_CREATE_FAILED;
    }
    s->file = tif;
  } else if (!TIFFWriteDirectory(tif)) {
    // Each further page becomes one more directory.
    return libraryError();
  }
  uint16_t bits = 8, spp = 1, photometric = PHOTOMETRIC_MINISBLACK;
  switch (colourFormat) {
    // With min-is-white a 0 bit is white and a 1 bit black; the other greys use min-is-black.
    case DVK_COLOUR_BITS1: case DVK_COLOUR_BITS1_ALT: bits = 1; photometric = PHOTOMETRIC_MINISWHITE; break;
    // A sampleBits of 0 means not set and gives 8 bits.
    case DVK_COLOUR_GREY: bits = s->sampleBits ? (uint16_t)s->sampleBits : 8; break;
    case DVK_COLOUR_RGB: spp = 3; photometric = PHOTOMETRIC_RGB; bits = s->sampleBits ? (uint16_t)s->sampleBits : 8; break;
    case DVK_COLOUR_CMYK: spp = 4; photometric = PHOTOMETRIC_SEPARATED; bits = s->sampleBits ? (uint16_t)s->sampleBits : 8; break;
    case DVK_COLOUR_RGBA: spp = 4; photometric = PHOTOMETRIC_RGB; break;
    case DVK_COLOUR_INDEXED: bits = (uint16_t)s->indexBits; photometric = PHOTOMETRIC_PALETTE; break;
  }
  // Grey keeps 2, 4, 8 or 16 bits a sample, colour 8 or 16.
  if (colourFormat == DVK_COLOUR_GREY ? (bits != 2 && bits != 4 && bits != 8 && bits != 16)
      : (colourFormat == DVK_COLOUR_RGB || colourFormat == DVK_COLOUR_CMYK) ? (bits != 8 && bits != 16)
                                                                              : false) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Invalid colour format specified"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  bool ok = TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  if (ok && indexed) {
    // A colour map has an entry for every index the bits reach, in 16-bit levels.
    const int count = 1 << bits;
    // libtiff wants all reds, then all greens, then all blues. With 4 bits count is 16, so the
    // green of entry 2 sits at 16 + 2 = 18. Indexes beyond the palette stay black, and palette
    // entries beyond count are ignored.
    std::vector<uint16_t> map(3 * (size_t)count, 0);
    for (int i = 0; i < std::min(count, s->paletteEntries); i++)
      for (int c = 0; c < 3; c++) map[(size_t)c * count + i] = (uint16_t)(s->palette[3 * i + c] * 257);
    // The library copies the three runs, so the vector may go out of scope afterwards.
    ok = TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + count, map.data() + 2 * count);
  }
  if (ok && colourFormat == DVK_COLOUR_CMYK) ok = TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (ok && colourFormat == DVK_COLOUR_RGBA) {
    // Without ExtraSamples a reader cannot tell the fourth sample is alpha.
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // A zero or negative resolution falls back to 72 dots per inch.
  float dpi = resolution > 0 ? (float)resolution : 72.0f;
  // Fax compression is kept for plain 1-bit pages; a 1-bit indexed page uses PackBits like the
  // deeper formats.
  ok = ok && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)width) &&
       TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t)height) &&
       TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) && TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0) &&
       TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi) && TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi) &&
       TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
       TIFFSetField(tif, TIFFTAG_COMPRESSION, bits == 1 && !indexed ? COMPRESSION_CCITTFAX4 : COMPRESSION_PACKBITS);
  if (ok) {
    // libtiff derives its default strip size from the length of a row, so width, depth and sample
    // count must be set by now. The result is kept between 1 and the page height.
    uint32_t rowsPerStrip = std::min<uint32_t>(TIFFDefaultStripSize(tif, 0), (uint32_t)height);
    ok = TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::max<uint32_t>(rowsPerStrip, 1));
  }
  // The description: the comment, then the notice (none when both are empty).
  std::string description = comment ? comment : "";
  // The space goes in only between two non-empty parts: "A" and "B" give "A B", and a notice alone
  // stands without a leading space.
  if (notice && *notice) description += std::string(description.empty() ? "" : " ") + notice;
  if (ok && !description.empty()) ok = TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
  if (!ok) return libraryError();
  // The counters change only once every tag is accepted, so a failed call does not count as a
  // page.
  s->pageCount++;
  s->rowCount = 0;
  s->width = width;
  s->height = height;
  // In a writer stream this is bits per whole pixel, not per sample as in the reader: 24 for 8-bit
  // RGB, 48 for 16-bit. dvkTIFFStreamWriteRow depends on it to recognise 1-bit and 16-bit rows.
  s->bits = bits * spp;
  s->components = spp;
  return 0;
}

// Inverting and byte swapping happen in the caller's buffer, so row may be changed on return and
// must not be passed again as if it were not.
int dvkTIFFStreamWriteRow(DVKImageStream* s, uint8_t* row) {
  TIFF* tif = s ? static_cast<TIFF*>(s->file) : nullptr;
  if (!tif || s->pageCount == 0) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (s->rowCount >= s->height) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "row %d of a page of %d rows", s->rowCount + 1, s->height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Whole bytes are flipped, padding included: a row 10 pixels wide takes (10 + 7) / 8 = 2 bytes.
  if (s->invert && s->bits == 1)
    for (int32_t i = 0; i < (s->width + 7) / 8; i++) row[i] = (uint8_t)~row[i];
  // 16-bit samples come high byte first; libtiff takes them in the machine's order.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (s->bits == 16 * (int32_t)s->components)
    for (int64_t i = 0; i < (int64_t)s->width * s->components; i++) std::swap(row[2 * i], row[2 * i + 1]);
#endif
  if (TIFFWriteScanline(tif, row, (uint32_t)s->rowCount, 0) < 0) return libraryError();
  // Counted only after success, as this is both the next row's number and what checkPageWhole
  // compares with the height.
  s->rowCount++;
  return 0;
}

// The stream keeps ownership, so the caller must not close this handle.
tiff* dvkTIFFStreamGetFile(DVKImageStream* s) { return s ? static_cast<TIFF*>(s->file) : nullptr; }

// The handle belongs to no stream, so whoever opens it also has to close it with TIFFClose.
tiff* dvkTIFFOpenWithHandler(const char* path, const char* mode) { return tiffOpen(path, mode); }
