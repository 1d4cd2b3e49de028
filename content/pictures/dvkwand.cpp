// Picture files through ImageMagick's MagickWand, opened when a picture is first read or made.
//
// The library and the dozens it pulls in (X11, fftw, OpenMP, glib ...) cost more than the rest of
// a start of tvtool, and only a command that reads or writes a picture needs them. So the programs
// do not link it: the MagickWand functions the engine and its tests call are defined here, and
// each looks its real function up in the library the first time it is called.
#include "content/pictures/dvkwand.h"

#include <wand/MagickWand.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "platform/library.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

#ifndef TAVELO_MAGICKWAND_LIBRARY
// Names the library file opened at run time; a build may define another. It has to match the
// wand/MagickWand.h included above, because the calls below go through pointers cast to that
// header's signatures, with no check at load time.
#define TAVELO_MAGICKWAND_LIBRARY "libMagickWand-6.Q16.so.6"
#endif

namespace {

// The first call opens the library and later calls get the same object. A failed open is kept as
// well, so the process does not try again.
const PlatformLibrary& wandLibrary() {
  static const PlatformLibrary library = platformLibraryOpen(TAVELO_MAGICKWAND_LIBRARY);
  return library;
}

void* wandSymbol(const char* name) { return platformLibrarySymbol(wandLibrary(), name); }

// Calls the library's function; without the library (which dvkWandAvailable reports before any
// wand exists) the call does nothing and gives a zero result: no wand, MagickFalse.
template <typename R, typename... A>
R callWand(void* symbol, A... args) {
  if (!symbol) {
    if constexpr (std::is_void_v<R>)
      return;
    else
      return R{};
  }
  // The argument types are deduced from the wrapper's own parameters, so the pointer type has the
  // real function's signature. Passing a literal of another type here, such as an int for a
  // size_t, would call the function with the wrong argument type.
  return reinterpret_cast<R (*)(A...)>(symbol)(args...);
}

}  // namespace

// The MagickWand functions in use, each with the signature of the library's header (which the
// compiler checks these definitions against).
#define DVK_WAND_FUNCTION(R, name, params, ...)                 \
  extern "C" R name params {                                     \
    static void* const symbol = wandSymbol(#name);               \
    return callWand<R>(symbol __VA_OPT__(, ) __VA_ARGS__);       \
  }
// Each use defines a C function under the library's own name, so code that includes the library's
// header calls it as usual. The symbol sits in a function-local static, looked up once even when
// threads race for the first call. Parameter names are repeated after the list to be passed on; a
// function without parameters passes none.
DVK_WAND_FUNCTION(void, MagickWandGenesis, (void))
DVK_WAND_FUNCTION(void, MagickWandTerminus, (void))
DVK_WAND_FUNCTION(MagickWand*, NewMagickWand, (void))
DVK_WAND_FUNCTION(MagickWand*, DestroyMagickWand, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(char*, MagickGetException, (const MagickWand* wand, ExceptionType* severity), wand, severity)
DVK_WAND_FUNCTION(void*, MagickRelinquishMemory, (void* memory), memory)
DVK_WAND_FUNCTION(MagickBooleanType, MagickClearException, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetFormat, (MagickWand * wand, const char* format), wand, format)
DVK_WAND_FUNCTION(MagickBooleanType, MagickReadImageBlob, (MagickWand * wand, const void* blob, const size_t length),
                  wand, blob, length)
DVK_WAND_FUNCTION(size_t, MagickGetNumberImages, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(void, MagickSetFirstIterator, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(size_t, MagickGetImageDepth, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetImageDepth, (MagickWand * wand, const size_t depth), wand, depth)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetImageFormat, (MagickWand * wand, const char* format), wand, format)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetImageFilename, (MagickWand * wand, const char* filename),
                  wand, filename)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetImageCompression, (MagickWand * wand, const CompressionType compression),
                  wand, compression)
DVK_WAND_FUNCTION(MagickBooleanType, MagickWriteImageFile, (MagickWand * wand, FILE* file), wand, file)
DVK_WAND_FUNCTION(size_t, MagickGetImageWidth, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(size_t, MagickGetImageHeight, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(ColorspaceType, MagickGetImageColorspace, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(ImageType, MagickGetImageType, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(MagickBooleanType, MagickTransformImageColorspace, (MagickWand * wand, const ColorspaceType space),
                  wand, space)
DVK_WAND_FUNCTION(MagickBooleanType, MagickExportImagePixels,
                  (MagickWand * wand, const ssize_t x, const ssize_t y, const size_t columns, const size_t rows,
                   const char* map, const StorageType storage, void* pixels),
                  wand, x, y, columns, rows, map, storage, pixels)
DVK_WAND_FUNCTION(MagickBooleanType, MagickGetImageAlphaChannel, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(MagickBooleanType, MagickNewImage,
                  (MagickWand * wand, const size_t columns, const size_t rows, const PixelWand* background),
                  wand, columns, rows, background)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetImageType, (MagickWand * wand, const ImageType type), wand, type)
DVK_WAND_FUNCTION(PixelWand*, NewPixelWand, (void))
DVK_WAND_FUNCTION(PixelWand*, DestroyPixelWand, (PixelWand * pixel), pixel)
DVK_WAND_FUNCTION(MagickBooleanType, PixelSetColor, (PixelWand * pixel, const char* color), pixel, color)
// Resampling, cropping and grey conversion of pictures (content/pictures/dvkdownsampleimg).
DVK_WAND_FUNCTION(MagickBooleanType, MagickResampleImage,
                  (MagickWand * wand, const double x, const double y, const FilterTypes filter, const double blur),
                  wand, x, y, filter, blur)
DVK_WAND_FUNCTION(MagickBooleanType, MagickQuantizeImage,
                  (MagickWand * wand, const size_t colours, const ColorspaceType space, const size_t depth,
                   const MagickBooleanType dither, const MagickBooleanType measure),
                  wand, colours, space, depth, dither, measure)
DVK_WAND_FUNCTION(size_t, MagickGetImageColors, (MagickWand * wand), wand)
DVK_WAND_FUNCTION(MagickBooleanType, MagickCropImage,
                  (MagickWand * wand, const size_t width, const size_t height, const ssize_t x, const ssize_t y),
                  wand, width, height, x, y)
DVK_WAND_FUNCTION(MagickBooleanType, MagickResetImagePage, (MagickWand * wand, const char* page), wand, page)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetImageResolution, (MagickWand * wand, const double x, const double y),
                  wand, x, y)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetImageUnits, (MagickWand * wand, const ResolutionType units), wand,
                  units)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetImageCompressionQuality, (MagickWand * wand, const size_t quality),
                  wand, quality)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetImageColorspace, (MagickWand * wand, const ColorspaceType space),
                  wand, space)
DVK_WAND_FUNCTION(MagickBooleanType, MagickConstituteImage,
                  (MagickWand * wand, const size_t columns, const size_t rows, const char* map,
                   const StorageType storage, const void* pixels),
                  wand, columns, rows, map, storage, pixels)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetType, (MagickWand * wand, const ImageType type), wand, type)
DVK_WAND_FUNCTION(MagickBooleanType, MagickSetOption, (MagickWand * wand, const char* key, const char* value), wand,
                  key, value)
#undef DVK_WAND_FUNCTION

int dvkWandAvailable() {
  // Asking this may be what loads the library. It has to come before the first wand is made:
  // without the library NewMagickWand gives null, which the callers below report as lack of
  // memory.
  const PlatformLibrary& library = wandLibrary();
  if (library.handle) return 0;
  DVKERR(DVK_ERR_NOT_AVAILABLE, zpGStrTr("Pictures need ImageMagick, which cannot be loaded: %s"),
         library.failure.c_str());
  return DVK_ERR_NOT_AVAILABLE;
}

namespace {

// Guards the count below and is held through the library's start and end, so a second thread
// cannot go on to make a wand while the first is still starting the environment.
std::mutex gEnvironmentLock;
// Number of starts not yet ended. With two pictures open at once it goes 1, 2, 1, 0: the
// environment starts at the first and ends only after the last, so closing one picture does not
// take it from the other.
int gEnvironmentUsers = 0;

void startEnvironment() {
  std::lock_guard<std::mutex> hold(gEnvironmentLock);
  if (gEnvironmentUsers++ == 0) MagickWandGenesis();
}

// A call without a matching start leaves the count at 0 and does nothing.
void endEnvironment() {
  std::lock_guard<std::mutex> hold(gEnvironmentLock);
  if (gEnvironmentUsers > 0 && --gEnvironmentUsers == 0) MagickWandTerminus();
}

// The wand's last library message (and clears it), for the error text.
std::string wandMessage(MagickWand* wand) {
  // Call this before the wand is destroyed, since the message lives in the wand. The result is not
  // empty even when the library gives no reason.
  ExceptionType severity = UndefinedException;
  char* text = MagickGetException(wand, &severity);
  std::string message = text && *text ? text : "unknown reason";
  // The library allocated the text, so the library must release it, not free(); the copy in
  // message outlives it.
  if (text) MagickRelinquishMemory(text);
  MagickClearException(wand);
  return message;
}

// Covers the formats dvkWandSniffFormat can recognise. A format added there needs its name here
// too, or dvkWandRead would pass a null name to the library.
const char* formatName(int format) {
  switch (format) {
    case DVKWAND_FORMAT_JPEG: return "JPEG";
    case DVKWAND_FORMAT_PNG: return "PNG";
    case DVKWAND_FORMAT_TIFF: return "TIFF";
    case DVKWAND_FORMAT_BMP: return "BMP";
    case DVKWAND_FORMAT_GIF: return "GIF";
    default: return nullptr;
  }
}

}  // namespace

// Reads to the end of the stream without asking for the size first. The caller releases the buffer
// with free(). An empty file is no failure: it gives a non-null buffer and size 0, while null
// means an error and leaves *outSize at 0.
unsigned char* dvkWandLoadFile(const char* path, size_t* outSize) {
  if (outSize) *outSize = 0;
  if (!path || !outSize) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkWandLoadFile");
    return nullptr;
  }
  FILE* f = dvkFOpen(path, "rb");
  if (!f) return nullptr;
  unsigned char* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
  for (;;) {
    // Growing as soon as the buffer is full keeps the request to fread above zero; a request for 0
    // bytes would return 0 and look like the end of the file. A file of 100000 bytes fills 65536,
    // grows the buffer to 131072, reads the other 34464, and ends on the next read of 0.
    if (size == capacity) {
      size_t grown = capacity ? capacity * 2 : 65536;
      auto* bigger = static_cast<unsigned char*>(dvkRealloc(data, grown, "dvkWandLoadFile"));
      if (!bigger) {
        // The old block is still ours when the reallocation fails.
        free(data);
        fclose(f);
        return nullptr;
      }
      data = bigger;
      capacity = grown;
    }
    size_t n = fread(data + size, 1, capacity - size, f);
    size += n;
    if (n == 0) break;
  }
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  // errno is saved next because fclose may change it.
  bool failed = ferror(f) != 0;
  int code = errno;
  fclose(f);
  if (failed) {
    free(data);
    DVKERR(DVK_ERR_READ_FAILED, zpGStrTr("%s: %s"), strerror(code), path);
    return nullptr;
  }
  *outSize = size;
  return data;
}

// Decides from the leading bytes alone. Each test first makes sure that enough bytes are there,
// the check at the top covering the signatures of up to four bytes, so a short or empty file gives
// DVKWAND_FORMAT_NONE.
int dvkWandSniffFormat(const unsigned char* bytes, long n) {
  if (!bytes || n < 4) return DVKWAND_FORMAT_NONE;
  if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return DVKWAND_FORMAT_JPEG;
  if (n >= 8 && memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) return DVKWAND_FORMAT_PNG;
  // The two byte orders of TIFF. Both signatures hold a zero byte, so they need memcmp; a string
  // comparison would stop at it.
  if (memcmp(bytes, "II*\0", 4) == 0 || memcmp(bytes, "MM\0*", 4) == 0) return DVKWAND_FORMAT_TIFF;
  if (n >= 6 && (memcmp(bytes, "GIF87a", 6) == 0 || memcmp(bytes, "GIF89a", 6) == 0)) return DVKWAND_FORMAT_GIF;
  // Two letters are a weak signature that plain text could also begin with, so a minimum length is
  // asked for as well.
  if (n >= 14 && bytes[0] == 'B' && bytes[1] == 'M') return DVKWAND_FORMAT_BMP;
  return DVKWAND_FORMAT_NONE;
}

// On success the caller owns the wand and gives it back through dvkWandFree, with endEnv set if
// startEnv was set here. On failure nothing is left to release: the buffer, the wand and the
// environment's count have been given back and the error is recorded.
MagickWand* dvkWandRead(const char* path, int startEnv) {
  if (!path || !*path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkWandRead");
    return nullptr;
  }
  // The file is read here and its format decided from its bytes: a name is never handed to the
  // library, whose reading of names (prefixes, pipes, frame ranges) and of script-like formats is
  // not for files a user picks.
  size_t size = 0;
  unsigned char* data = dvkWandLoadFile(path, &size);
  if (!data) return nullptr;
  int format = dvkWandSniffFormat(data, static_cast<long>(size));
  if (format == DVKWAND_FORMAT_NONE) {
    free(data);
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("The file: \"%s\" is not a valid/supported format"), path);
    return nullptr;
  }
  // Asked only after the file has been read and recognised, so a missing or unsupported file is
  // reported without loading the library.
  if (dvkWandAvailable() != 0) {
    free(data);
    return nullptr;
  }
  if (startEnv) startEnvironment();
  MagickWand* wand = NewMagickWand();
  if (!wand) {
    free(data);
    if (startEnv) endEnvironment();
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "dvkWandRead");
    return nullptr;
  }
  // Naming the format makes the library use the decoder that matches the bytes just checked.
  MagickSetFormat(wand, formatName(format));
  MagickBooleanType ok = MagickReadImageBlob(wand, data, size);
  // The wand holds the decoded picture by now and no longer needs the file's bytes, whether or not
  // the read worked.
  free(data);
  // A read that reports success but yields no image is refused too, since later calls need a
  // current image. zpWandOpen turns the code recorded here, DVK_ERR_INVALID_IMAGE, into
  // DVK_ERR_WAND, so keep that code for the library's own failures.
  if (ok != MagickTrue || MagickGetNumberImages(wand) == 0) {
    std::string message = wandMessage(wand);
    DestroyMagickWand(wand);
    if (startEnv) endEnvironment();
    DVKERR(DVK_ERR_INVALID_IMAGE, zpGStrTr("Cannot read the picture \"%s\": %s"), path, message.c_str());
    return nullptr;
  }
  // An animated GIF or a TIFF of several pages gives several images. Calls on size, depth or
  // cropping act on the current one, so the first is made current.
  MagickSetFirstIterator(wand);
  if (MagickGetImageDepth(wand) > 8) MagickSetImageDepth(wand, 8);
  return wand;
}

// The wand stays the caller's on success and on failure. zpWandWrite changes DVK_ERR_WRITE_FAILED
// into DVK_ERR_WAND and passes other codes on as they are.
int dvkWandWrite(MagickWand* wand, const char* path, int compression) {
  if (!wand || !path || !*path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkWandWrite");
    return DVK_ERR_INVALID_ARG;
  }
  const char* slash = strrchr(path, '/');
  // Looks for the dot only after the last slash: "a.b/c" has no extension, while "a.b/c.png" gives
  // "png". Without an extension the wand's own format stays in force.
  const char* dot = strrchr(slash ? slash : path, '.');
  if (dot && dot[1]) {
    // The format comes from the extension alone; the image keeps the name it was read from, which
    // the library would otherwise take the format from.
    std::string format(dot + 1);
    // Only 1 to 15 letters and digits pass, because the text becomes a "format:" prefix below and
    // other characters could change how the library reads it.
    bool plain = format.size() < 16;
    for (char c : format) plain = plain && isalnum(static_cast<unsigned char>(c));
    if (!plain || MagickSetImageFormat(wand, format.c_str()) != MagickTrue ||
        MagickSetImageFilename(wand, (format + ":").c_str()) != MagickTrue) {
      // For a refused extension the library was not called, so the wand has no message to offer.
      std::string message = plain ? wandMessage(wand) : std::string("unknown picture format");
      DVKERR(DVK_ERR_WRITE_FAILED, "'%s': %s", path, message.c_str());
      return DVK_ERR_WRITE_FAILED;
    }
  }
  // A value of 0 leaves the wand's compression as it is. NoCompression is a different value and is
  // set like the others.
  if (compression) MagickSetImageCompression(wand, static_cast<CompressionType>(compression));
  // Written through our own file, so the path is only ever a path to the library.
  FILE* f = dvkFOpen(path, "wb");
  if (!f) {
    DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("%s: %s"), strerror(errno), path);
    return DVK_ERR_CREATE_FAILED;
  }
  MagickBooleanType ok = MagickWriteImageFile(wand, f);
  // Closing flushes what is still buffered, so a full disk may show up only here; the picture
  // counts as written only if this succeeds too.
  bool closed = fclose(f) == 0;
  if (ok != MagickTrue || !closed) {
    std::string message = ok != MagickTrue ? wandMessage(wand) : std::string(strerror(errno));
    // Removes the partial file. Opening with "wb" has already emptied a file that had this name,
    // so after a failed write neither the old nor the new picture remains.
    unlink(path);
    DVKERR(DVK_ERR_WRITE_FAILED, "'%s': %s", path, message.c_str());
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// Makes a picture from 8-bit samples, one grey or three RGB bytes a pixel, rows without padding.
// The buffer's length cannot be checked here: 10 x 4 pixels in RGB need 120 bytes. The wand takes
// a copy, so the samples remain the caller's. Ownership of the wand and the environment's count
// follow dvkWandRead.
MagickWand* dvkWandFromSamples(int32_t width, int32_t height, int32_t channels, const unsigned char* samples,
                               int startEnv) {
  if (width <= 0 || height <= 0 || (channels != 1 && channels != 3) || !samples) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkWandFromSamples");
    return nullptr;
  }
  if (dvkWandAvailable() != 0) return nullptr;
  if (startEnv) startEnvironment();
  MagickWand* wand = NewMagickWand();
  if (!wand) {
    if (startEnv) endEnvironment();
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "dvkWandFromSamples");
    return nullptr;
  }
  if (MagickConstituteImage(wand, static_cast<size_t>(width), static_cast<size_t>(height), channels == 1 ? "I" : "RGB",
                            CharPixel, samples) != MagickTrue) {
    std::string message = wandMessage(wand);
    DestroyMagickWand(wand);
    if (startEnv) endEnvironment();
    DVKERR(DVK_ERR_INVALID_IMAGE, "dvkWandFromSamples: %s", message.c_str());
    return nullptr;
  }
  // Written as it is made (grey, or RGB), never as a palette the library may pick for few colours.
  MagickSetType(wand, channels == 1 ? GrayscaleType : TrueColorType);
  // Speaks to the PNG writer only, in PNG's own colour type numbers: 0 is grey and 2 is RGB.
  MagickSetOption(wand, "png:color-type", channels == 1 ? "0" : "2");
  if (channels == 1) MagickSetImageType(wand, GrayscaleType);
  return wand;
}

// Returns the length of what was stored, after any cut: a buffer of 768 bytes holds at most 767
// characters and the closing zero. A null wand gets a fixed text without a call into the library.
size_t dvkWandTakeException(MagickWand* wand, char* out, size_t size) {
  if (!out || size == 0) return 0;
  std::string message = wand ? wandMessage(wand) : std::string("no picture");
  snprintf(out, size, "%s", message.c_str());
  return strlen(out);
}

// Set endEnv only to match a start that succeeded. The count drops even for a null wand, so
// calling this after a failed dvkWandRead, which has already given its count back, could end the
// environment under another open picture.
void dvkWandFree(MagickWand* wand, int endEnv) {
  // The wand goes first, while the environment it was made in is still running.
  if (wand) DestroyMagickWand(wand);
  if (endEnv) endEnvironment();
}
