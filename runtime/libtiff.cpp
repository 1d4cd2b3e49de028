// libtiff, opened when the engine first reads or writes a TIFF file.
//
// Most runs never touch a TIFF, yet loading the library with every program (and the libraries it
// pulls in: WebP, zstd, LZMA, LERC, JBIG, libdeflate) cost a tenth of a short tvtool run. So the
// programs do not link it: the TIFF functions the engine calls are defined here, and each looks
// its real function up in the library the first time it is called. Without the library a file
// cannot be opened (TIFFOpen gives NULL) and every other call answers as for a failed handle.
// The variadic calls go through the library's va_list forms; a warning or error the engine
// reports through the library is formatted here and handed on as text.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>

#include "platform/library.h"

namespace {

#ifndef TAVELO_TIFF_LIBRARY
#define TAVELO_TIFF_LIBRARY "libtiff.so.6"
#endif

const PlatformLibrary& tiffLibrary() {
  static const PlatformLibrary library = platformLibraryOpen(TAVELO_TIFF_LIBRARY);
  return library;
}

template <typename F>
F tiffFunction(const char* name) {
  return reinterpret_cast<F>(platformLibrarySymbol(tiffLibrary(), name));
}

// A message the engine reports through the library, formatted as the library would.
template <typename Report>
void reportFormatted(Report report, TIFF* tif, const char* module, const char* format, va_list args) {
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  report(tif, module, "%s", text);
}

}  // namespace

// Calls the real function with the arguments; without it runs the statements of failure.
#define TAVELO_TIFF_CALL(name, failure, ...)                            \
  static const auto real = tiffFunction<decltype(&name)>(#name);        \
  if (real) return real(__VA_ARGS__);                                   \
  failure

extern "C" {

TIFF* TIFFOpen(const char* path, const char* mode) { TAVELO_TIFF_CALL(TIFFOpen, return nullptr;, path, mode); }

TIFF* TIFFOpenExt(const char* path, const char* mode, TIFFOpenOptions* options) {
  TAVELO_TIFF_CALL(TIFFOpenExt, return nullptr;, path, mode, options);
}

TIFFOpenOptions* TIFFOpenOptionsAlloc(void) { TAVELO_TIFF_CALL(TIFFOpenOptionsAlloc, return nullptr;); }
void TIFFOpenOptionsFree(TIFFOpenOptions* options) { TAVELO_TIFF_CALL(TIFFOpenOptionsFree, return;, options); }

void TIFFOpenOptionsSetErrorHandlerExtR(TIFFOpenOptions* options, TIFFErrorHandlerExtR handler, void* data) {
  TAVELO_TIFF_CALL(TIFFOpenOptionsSetErrorHandlerExtR, return;, options, handler, data);
}

void TIFFOpenOptionsSetWarningHandlerExtR(TIFFOpenOptions* options, TIFFErrorHandlerExtR handler, void* data) {
  TAVELO_TIFF_CALL(TIFFOpenOptionsSetWarningHandlerExtR, return;, options, handler, data);
}

void TIFFClose(TIFF* tif) { TAVELO_TIFF_CALL(TIFFClose, return;, tif); }
int TIFFFlush(TIFF* tif) { TAVELO_TIFF_CALL(TIFFFlush, return 0;, tif); }

int TIFFVGetField(TIFF* tif, uint32_t tag, va_list args) { TAVELO_TIFF_CALL(TIFFVGetField, return 0;, tif, tag, args); }
int TIFFVGetFieldDefaulted(TIFF* tif, uint32_t tag, va_list args) {
  TAVELO_TIFF_CALL(TIFFVGetFieldDefaulted, return 0;, tif, tag, args);
}
int TIFFVSetField(TIFF* tif, uint32_t tag, va_list args) { TAVELO_TIFF_CALL(TIFFVSetField, return 0;, tif, tag, args); }

int TIFFGetField(TIFF* tif, uint32_t tag, ...) {
  va_list args;
  va_start(args, tag);
  int ok = TIFFVGetField(tif, tag, args);
  va_end(args);
  return ok;
}

int TIFFGetFieldDefaulted(TIFF* tif, uint32_t tag, ...) {
  va_list args;
  va_start(args, tag);
  int ok = TIFFVGetFieldDefaulted(tif, tag, args);
  va_end(args);
  return ok;
}

int TIFFSetField(TIFF* tif, uint32_t tag, ...) {
  va_list args;
  va_start(args, tag);
  int ok = TIFFVSetField(tif, tag, args);
  va_end(args);
  return ok;
}

void TIFFErrorExtR(TIFF* tif, const char* module, const char* format, ...) {
  static const auto real = tiffFunction<decltype(&TIFFErrorExtR)>("TIFFErrorExtR");
  if (!real) return;
  va_list args;
  va_start(args, format);
  reportFormatted(real, tif, module, format, args);
  va_end(args);
}

void TIFFWarningExtR(TIFF* tif, const char* module, const char* format, ...) {
  static const auto real = tiffFunction<decltype(&TIFFWarningExtR)>("TIFFWarningExtR");
  if (!real) return;
  va_list args;
  va_start(args, format);
  reportFormatted(real, tif, module, format, args);
  va_end(args);
}

int TIFFIsCODECConfigured(uint16_t scheme) { TAVELO_TIFF_CALL(TIFFIsCODECConfigured, return 0;, scheme); }
int TIFFIsTiled(TIFF* tif) { TAVELO_TIFF_CALL(TIFFIsTiled, return 0;, tif); }
tdir_t TIFFNumberOfDirectories(TIFF* tif) { TAVELO_TIFF_CALL(TIFFNumberOfDirectories, return 0;, tif); }
int TIFFSetDirectory(TIFF* tif, tdir_t index) { TAVELO_TIFF_CALL(TIFFSetDirectory, return 0;, tif, index); }
uint64_t TIFFCurrentDirOffset(TIFF* tif) { TAVELO_TIFF_CALL(TIFFCurrentDirOffset, return 0;, tif); }
int TIFFWriteDirectory(TIFF* tif) { TAVELO_TIFF_CALL(TIFFWriteDirectory, return 0;, tif); }
int TIFFRewriteDirectory(TIFF* tif) { TAVELO_TIFF_CALL(TIFFRewriteDirectory, return 0;, tif); }

uint32_t TIFFNumberOfStrips(TIFF* tif) { TAVELO_TIFF_CALL(TIFFNumberOfStrips, return 0;, tif); }
uint32_t TIFFComputeStrip(TIFF* tif, uint32_t row, uint16_t sample) {
  TAVELO_TIFF_CALL(TIFFComputeStrip, return 0;, tif, row, sample);
}
uint32_t TIFFComputeTile(TIFF* tif, uint32_t x, uint32_t y, uint32_t z, uint16_t sample) {
  TAVELO_TIFF_CALL(TIFFComputeTile, return 0;, tif, x, y, z, sample);
}
uint32_t TIFFDefaultStripSize(TIFF* tif, uint32_t request) {
  TAVELO_TIFF_CALL(TIFFDefaultStripSize, return 0;, tif, request);
}
tmsize_t TIFFStripSize(TIFF* tif) { TAVELO_TIFF_CALL(TIFFStripSize, return 0;, tif); }
tmsize_t TIFFScanlineSize(TIFF* tif) { TAVELO_TIFF_CALL(TIFFScanlineSize, return 0;, tif); }
tmsize_t TIFFTileSize(TIFF* tif) { TAVELO_TIFF_CALL(TIFFTileSize, return 0;, tif); }

int TIFFReadScanline(TIFF* tif, void* buffer, uint32_t row, uint16_t sample) {
  TAVELO_TIFF_CALL(TIFFReadScanline, return -1;, tif, buffer, row, sample);
}
int TIFFWriteScanline(TIFF* tif, void* buffer, uint32_t row, uint16_t sample) {
  TAVELO_TIFF_CALL(TIFFWriteScanline, return -1;, tif, buffer, row, sample);
}
tmsize_t TIFFReadEncodedStrip(TIFF* tif, uint32_t strip, void* buffer, tmsize_t size) {
  TAVELO_TIFF_CALL(TIFFReadEncodedStrip, return -1;, tif, strip, buffer, size);
}
tmsize_t TIFFReadRawStrip(TIFF* tif, uint32_t strip, void* buffer, tmsize_t size) {
  TAVELO_TIFF_CALL(TIFFReadRawStrip, return -1;, tif, strip, buffer, size);
}
tmsize_t TIFFWriteRawStrip(TIFF* tif, uint32_t strip, void* data, tmsize_t size) {
  TAVELO_TIFF_CALL(TIFFWriteRawStrip, return -1;, tif, strip, data, size);
}
tmsize_t TIFFReadTile(TIFF* tif, void* buffer, uint32_t x, uint32_t y, uint32_t z, uint16_t sample) {
  TAVELO_TIFF_CALL(TIFFReadTile, return -1;, tif, buffer, x, y, z, sample);
}
tmsize_t TIFFReadRawTile(TIFF* tif, uint32_t tile, void* buffer, tmsize_t size) {
  TAVELO_TIFF_CALL(TIFFReadRawTile, return -1;, tif, tile, buffer, size);
}
tmsize_t TIFFWriteTile(TIFF* tif, void* buffer, uint32_t x, uint32_t y, uint32_t z, uint16_t sample) {
  TAVELO_TIFF_CALL(TIFFWriteTile, return -1;, tif, buffer, x, y, z, sample);
}
int TIFFReadRGBAImageOriented(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation,
                              int stopOnError) {
  TAVELO_TIFF_CALL(TIFFReadRGBAImageOriented, return 0;, tif, width, height, raster, orientation, stopOnError);
}

void TIFFReverseBits(uint8_t* bytes, tmsize_t n) {
  static const auto real = tiffFunction<decltype(&TIFFReverseBits)>("TIFFReverseBits");
  if (real) return real(bytes, n);
  // Needs no handle: done here too.
  for (tmsize_t i = 0; i < n; i++) {
    uint8_t b = bytes[i];
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    bytes[i] = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  }
}

}  // extern "C"
