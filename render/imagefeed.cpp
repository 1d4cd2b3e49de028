// Image feeds, colour lookup tables of indexed pictures, colour types and row mirrors.
#include "render/imagefeed.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content/zpimage.h"
#include "platform/tempfiles.h"
#include "render/picexport.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"
#include "runtime/dvkcolor.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

// First and one-past-last source index of output index i for a scale, clamped to the image.
void boxOf(int32_t i, double scale, int32_t size, bool truncInner, int32_t* from, int32_t* to) {
  double start = truncInner ? std::trunc(std::trunc(i * scale) - scale / 2 + 0.5) : std::trunc(i * scale - scale / 2 + 0.5);
  int32_t a = start < 1 ? 0 : static_cast<int32_t>(std::min<double>(start, size - 1));
  int32_t b = static_cast<int32_t>(std::trunc(a + scale + 0.5));
  b = std::clamp(b, a + 1, size);
  *from = a;
  *to = b;
}

int32_t nearestOf(int32_t i, double scale, int32_t size, bool round) {
  double v = std::trunc(i * scale + (round ? 0.5 : 0.0));
  return static_cast<int32_t>(std::clamp<double>(v, 0, size - 1));
}

bool bottomUp(const ImageFeed* f) { return (f->flags & IMAGE_FEED_BOTTOM_UP) != 0; }

// Reads rowBytes bytes of the next stream row into out.
int streamRow(ImageFeed* f, uint8_t* out) {
  int64_t got = 0;
  while (got < f->rowBytes) {
    int64_t n = zpStreamRead(f->stream, out + got, f->rowBytes - got);
    if (n <= 0) break;
    got += n;
  }
  // A stream that ends early reads as zero samples, as the renderer draws it.
  if (got < f->rowBytes) memset(out + got, 0, static_cast<size_t>(f->rowBytes - got));
  f->streamRow++;
  return 0;
}

// Copies every image row of the stream into the scratch file once, so that rows can be read back
// in any order without decoding the stream again.
int reverseFillPrepare(ImageFeed* f) {
  if (f->tempFile >= 0) return 0;
  int fd = -1;
  if (platTempFileCreate(".rows", f->tempName, sizeof f->tempName, &fd) != 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "reverseFillImageCache: '%s'", f->tempName);
    return DVK_ERR_OPEN_FAILED;
  }
  f->tempFile = fd;
  uint8_t* row = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(f->rowBytes), "Pic data feed"));
  if (!row) return DVK_ERR_NO_MEMORY;
  int result = 0;
  for (uint32_t r = 0; r < f->image->height && result == 0; r++) {
    result = streamRow(f, row);
    if (result == 0 && pwrite(fd, row, static_cast<size_t>(f->rowBytes), static_cast<off_t>(r) * f->rowBytes) != f->rowBytes) {
      DVKERR(DVK_ERR_READ_FAILED, "reverseFillImageCache: '%s'", f->tempName);
      result = DVK_ERR_READ_FAILED;
    }
  }
  free(row);
  return result;
}

// Makes image rows a..b (a <= b) available in the cache. Streams only.
int loadLines(ImageFeed* f, int32_t a, int32_t b) {
  const int32_t height = static_cast<int32_t>(f->image->height);
  b = std::min(b, height - 1);
  if (f->first >= 0 && a >= f->first && b <= f->last) return 0;
  if (b - a + 1 > f->lines)
    if (int r = imageFeedEnlargeCache(f, b - a + 1); r != 0) return r;
  if (bottomUp(f)) {
    if (int r = reverseFillPrepare(f); r != 0) return r;
    int32_t end = std::min(height - 1, a + f->lines - 1);
    for (int32_t i = a; i <= end; i++) {
      if (pread(f->tempFile, f->cache + static_cast<int64_t>(i - a) * f->rowBytes, static_cast<size_t>(f->rowBytes),
                static_cast<off_t>(height - 1 - i) * f->rowBytes) != f->rowBytes) {
        DVKERR(DVK_ERR_READ_FAILED, "reverseFillImageCache: '%s'", f->tempName);
        return DVK_ERR_READ_FAILED;
      }
    }
    f->first = a;
    f->last = end;
    return 0;
  }
  int32_t kept = 0;
  if (f->first >= 0 && a >= f->first && a <= f->last) {
    kept = f->last - a + 1;
    memmove(f->cache, f->cache + static_cast<int64_t>(a - f->first) * f->rowBytes, static_cast<size_t>(kept) * f->rowBytes);
  } else if (a < f->streamRow) {
    // Behind what was read: the stream starts again.
    zpStreamReleaseFeeds(f->stream);
    if (int r = zpStreamReset(f->stream); r != 0) return r;
    f->streamRow = 0;
  }
  if (kept == 0) {
    std::vector<uint8_t> skip(static_cast<size_t>(f->rowBytes));
    while (f->streamRow < a)
      if (int r = streamRow(f, skip.data()); r != 0) return r;
  }
  int32_t rows = kept;
  while (rows < f->lines && a + rows < height) {
    if (int r = streamRow(f, f->cache + static_cast<int64_t>(rows) * f->rowBytes); r != 0) return r;
    rows++;
  }
  f->first = a;
  f->last = a + rows - 1;
  return 0;
}

// The bytes of image row r as delivered (row r counted from the bottom in cache mode); samples
// beyond those held read as zero, put together in scratch (rowBytes bytes).
const uint8_t* imageRow(ImageFeed* f, int32_t r, uint8_t* scratch, int* error) {
  const int32_t height = static_cast<int32_t>(f->image->height);
  if (f->isInline) {
    int32_t actual = bottomUp(f) ? height - 1 - r : r;
    int64_t at = static_cast<int64_t>(actual) * f->rowBytes;
    if (at + f->rowBytes <= f->inlineLength) return f->inlineData + at;
    const int64_t held = std::clamp<int64_t>(f->inlineLength - at, 0, f->rowBytes);
    if (held > 0) memcpy(scratch, f->inlineData + at, static_cast<size_t>(held));
    memset(scratch + held, 0, static_cast<size_t>(f->rowBytes - held));
    return scratch;
  }
  *error = loadLines(f, r, r);
  if (*error) return nullptr;
  return f->cache + static_cast<int64_t>(r - f->first) * f->rowBytes;
}

uint8_t sampleOf(const uint8_t* row, int32_t index, int bits) {
  if (bits == 8) return row[index];
  int perByte = 8 / bits;
  int shift = 8 - bits * (index % perByte + 1);
  return static_cast<uint8_t>((row[index / perByte] >> shift) & ((1 << bits) - 1));
}

int scaledRow(ImageFeed* f, uint8_t* out) {
  const int32_t x = f->outputRow;
  const int32_t height = static_cast<int32_t>(f->image->height), width = static_cast<int32_t>(f->image->width);
  const int bits = f->bits, comps = f->components;
  std::vector<uint8_t> scratch(static_cast<size_t>(f->rowBytes), 0);
  int error = 0;
  memset(out, 0, static_cast<size_t>(f->outRowBytes));
  if (bits == 8 && f->mode == IMAGE_FEED_AVERAGE) {
    int32_t r0, r1;
    boxOf(x, f->yScale, height, true, &r0, &r1);
    std::vector<uint32_t> sums(static_cast<size_t>(f->outWidth) * comps, 0);
    std::vector<int32_t> c0(f->outWidth), c1(f->outWidth);
    for (int32_t i = 0; i < f->outWidth; i++) boxOf(i, f->xScale, width, true, &c0[i], &c1[i]);
    if (f->isInline == false && (error = loadLines(f, r0, r1 - 1)) != 0) return error;
    for (int32_t r = r0; r < r1; r++) {
      const uint8_t* row = imageRow(f, r, scratch.data(), &error);
      if (!row) return error;
      for (int32_t i = 0; i < f->outWidth; i++)
        for (int32_t c = c0[i]; c < c1[i]; c++)
          for (int k = 0; k < comps; k++) sums[static_cast<size_t>(i) * comps + k] += row[static_cast<int64_t>(c) * comps + k];
    }
    for (int32_t i = 0; i < f->outWidth; i++) {
      uint32_t n = static_cast<uint32_t>((r1 - r0) * (c1[i] - c0[i]));
      for (int k = 0; k < comps; k++) out[static_cast<size_t>(i) * comps + k] = static_cast<uint8_t>(sums[static_cast<size_t>(i) * comps + k] / n);
    }
    return 0;
  }
  if (bits == 1) {
    int32_t r0, r1;
    boxOf(x, f->yScale, height, false, &r0, &r1);
    std::vector<uint32_t> ones(f->outWidth, 0);
    std::vector<int32_t> c0(f->outWidth), c1(f->outWidth);
    for (int32_t i = 0; i < f->outWidth; i++) boxOf(i, f->xScale, width, false, &c0[i], &c1[i]);
    if (!f->isInline && (error = loadLines(f, r0, r1 - 1)) != 0) return error;
    for (int32_t r = r0; r < r1; r++) {
      const uint8_t* row = imageRow(f, r, scratch.data(), &error);
      if (!row) return error;
      for (int32_t i = 0; i < f->outWidth; i++)
        for (int32_t c = c0[i]; c < c1[i]; c++) ones[i] += sampleOf(row, c, 1);
    }
    for (int32_t i = 0; i < f->outWidth; i++) {
      uint32_t n = static_cast<uint32_t>((r1 - r0) * (c1[i] - c0[i]));
      // Set where at least half the box is set (a mean of exactly half counts as set).
      if (ones[i] * 2 >= n) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    return 0;
  }
  // Nearest sample: 2 and 4 bits round to the nearest source row and column, wider samples truncate.
  // Every component of the pixel is taken (the samples of one pixel stay together).
  const bool round = bits < 8;
  const uint8_t* row = imageRow(f, nearestOf(x, f->yScale, height, round), scratch.data(), &error);
  if (!row) return error;
  if (bits < 8) {
    const int32_t samples = f->outWidth * comps;
    for (int32_t i = 0; i < samples; i++) {
      int32_t col = nearestOf(i / comps, f->xScale, width, true);
      uint8_t v = sampleOf(row, col * comps + i % comps, bits);
      int perByte = 8 / bits;
      out[i / perByte] |= static_cast<uint8_t>(v << (8 - bits * (i % perByte + 1)));
    }
    return 0;
  }
  const int32_t pixelBytes = bits / 8 * comps;
  for (int32_t i = 0; i < f->outWidth; i++)
    memcpy(out + static_cast<int64_t>(i) * pixelBytes, row + static_cast<int64_t>(nearestOf(i, f->xScale, width, false)) * pixelBytes,
           static_cast<size_t>(pixelBytes));
  return 0;
}

}  // namespace

ImageFeed* imageFeedCreate(ZPStream* stream, const ZPImage* image, int32_t rowBytes, const uint8_t* data,
                           int64_t length) {
  if (!image || image->width == 0 || image->height == 0 || image->width > INT32_MAX || image->height > INT32_MAX ||
      rowBytes <= 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "imageFeedCreate");
    return nullptr;
  }
  auto* f = static_cast<ImageFeed*>(dvkMalloc(sizeof(ImageFeed), "Pic data feed"));
  if (!f) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No room to read picture"));
    return nullptr;
  }
  memset(f, 0, sizeof *f);
  f->image = image;
  f->rowBytes = rowBytes;
  f->xScale = 1;
  f->yScale = 1;
  f->outWidth = static_cast<int32_t>(image->width);
  f->outHeight = static_cast<int32_t>(image->height);
  f->first = f->last = -1;
  f->tempFile = -1;
  if (data) {
    f->isInline = true;
    f->inlineData = data;
    f->inlineLength = f->inlineRemaining = length;
  } else {
    f->stream = stream;
  }
  return f;
}

int imageFeedSetFlags(ImageFeed* feed, uint32_t flags) {
  if (feed) feed->flags = flags;
  return 0;
}

int imageFeedSetOutput(ImageFeed* feed, int32_t outWidth, int32_t outHeight, int32_t components, int32_t bits,
                       int32_t mode) {
  if (!feed || components <= 0 || components > 32 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "imageFeedSetOutput");
    return DVK_ERR_INVALID_ARG;
  }
  feed->bits = static_cast<uint8_t>(bits);
  feed->mode = static_cast<uint8_t>(mode);
  feed->components = components;
  feed->outRowBytes = static_cast<int32_t>((static_cast<int64_t>(bits) * components * feed->outWidth + 7) / 8);
  const bool resized = outWidth != static_cast<int32_t>(feed->image->width) ||
                       outHeight != static_cast<int32_t>(feed->image->height);
  if (resized) {
    feed->outWidth = outWidth;
    feed->outHeight = outHeight;
  }
  if (resized || bottomUp(feed)) return imageFeedCacheCreate(feed);
  return 0;
}

int imageFeedCacheCreate(ImageFeed* feed) {
  if (feed->outHeight <= 0 || feed->outWidth <= 0 || feed->rowBytes <= 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "imageFeedCacheCreate");
    return DVK_ERR_OUT_OF_RANGE;
  }
  feed->yScale = static_cast<double>(feed->image->height) / feed->outHeight;
  feed->xScale = static_cast<float>(static_cast<double>(feed->image->width) / feed->outWidth);
  feed->outRowBytes = static_cast<int32_t>((static_cast<int64_t>(feed->bits) * feed->components * feed->outWidth + 7) / 8);
  if (feed->isInline) {
    // Samples held in memory are read where they are: the rows need no copy.
    feed->reversedInline = bottomUp(feed);
    return 0;
  }
  int64_t budget = std::min<int64_t>(static_cast<int64_t>(feed->rowBytes) * feed->image->height, IMAGE_FEED_CACHE_BUDGET);
  int64_t request = std::max<int64_t>(budget, feed->rowBytes);
  uint8_t* cache = nullptr;
  // Less memory than asked degrades to a smaller cache, down to one row.
  while (!cache && request >= feed->rowBytes) {
    cache = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(request), "Image cache"));
    if (!cache) request /= 2;
  }
  if (!cache) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Cannot scale image"));
    return DVK_ERR_NO_MEMORY;
  }
  dvkErrorClear();
  free(feed->cache);
  feed->cache = cache;
  feed->lines = static_cast<int32_t>(request / feed->rowBytes);
  feed->first = feed->last = -1;
  return 0;
}

int imageFeedEnlargeCache(ImageFeed* feed, int32_t rows) {
  const int32_t n = rows + 5;
  if (n < feed->lines) return 0;
  auto* cache = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(n) * feed->rowBytes, "imageFeedEnlargeCache"));
  if (!cache) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (feed->cache && feed->first >= 0)
    memcpy(cache, feed->cache, static_cast<size_t>(feed->last - feed->first + 1) * feed->rowBytes);
  free(feed->cache);
  feed->cache = cache;
  feed->lines = n;
  return 0;
}

int imageFeedReadRow(ImageFeed* feed, uint8_t* out) {
  if (!feed || !out) return DVK_ERR_INVALID_ARG;
  if (feed->outputRow >= feed->outHeight) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "row %d of a picture of %d rows", feed->outputRow + 1, feed->outHeight);
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (bottomUp(feed) && !feed->cache && !feed->isInline)
    if (int r = imageFeedCacheCreate(feed); r != 0) return r;
  const bool direct = feed->outWidth == static_cast<int32_t>(feed->image->width) &&
                      feed->outHeight == static_cast<int32_t>(feed->image->height);
  if (direct && !bottomUp(feed)) {
    if (feed->isInline) {
      int64_t n = std::min<int64_t>(feed->inlineRemaining, feed->rowBytes);
      memcpy(out, feed->inlineData + (feed->inlineLength - feed->inlineRemaining), static_cast<size_t>(std::max<int64_t>(n, 0)));
      if (n < feed->rowBytes) memset(out + std::max<int64_t>(n, 0), 0, static_cast<size_t>(feed->rowBytes - std::max<int64_t>(n, 0)));
      feed->inlineRemaining -= std::max<int64_t>(n, 0);
    } else if (int r = streamRow(feed, out); r != 0) {
      return r;
    }
  } else if (direct) {
    std::vector<uint8_t> scratch(static_cast<size_t>(feed->rowBytes), 0);
    int error = 0;
    const uint8_t* row = imageRow(feed, feed->outputRow, scratch.data(), &error);
    if (!row) return error;
    memcpy(out, row, static_cast<size_t>(feed->rowBytes));
  } else if (int r = scaledRow(feed, out); r != 0) {
    return r;
  }
  if (feed->flags & IMAGE_FEED_CMYK_TO_RGB)
    convertCMYKtoRGB(out, out, static_cast<size_t>(feed->outRowBytes));
  else if (feed->flags & IMAGE_FEED_LAB_TO_RGB)
    convertLabtoRGB(out, out, static_cast<size_t>(feed->outRowBytes));
  if (feed->flags & IMAGE_FEED_INVERT)
    for (int32_t i = 0; i < feed->outRowBytes; i++) out[i] = static_cast<uint8_t>(~out[i]);
  feed->outputRow++;
  return 0;
}

void imageFeedFree(ImageFeed* feed) {
  if (!feed) return;
  if (feed->stream && !feed->isInline) zpStreamReleaseFeeds(feed->stream);
  free(feed->cache);
  if (feed->tempFile >= 0) {
    ::close(feed->tempFile);
    unlink(feed->tempName);
    platTempFileForget(feed->tempName);
  }
  free(feed);
}

int imageColourTypeFromName(const char* space, int32_t components) {
  if (!space) return -1;
  struct Row { const char* name; int type; };
  static constexpr Row kTypes[] = {
      {"DeviceN", 0}, {"Separation", 0}, {"DeviceGray", 1}, {"Mask", 1}, {"CalGray", 1}, {"DeviceRGB", 2},
      {"CalRGB", 2},  {"Indexed", 3},    {"DeviceCMYK", 5}, {"Lab", 8},
  };
  for (const Row& row : kTypes)
    if (strcmp(space, row.name) == 0) return row.type;
  if (strcmp(space, "ICCBased") == 0) return components == 1 ? 1 : components == 3 ? 2 : components == 4 ? 5 : -1;
  return -1;
}

void imageRowMirror(uint8_t* row, int32_t count, int32_t elementBytes) {
  if (!row || count < 2 || elementBytes <= 0) return;
  for (int32_t a = 0, b = count - 1; a < b; a++, b--)
    std::swap_ranges(row + static_cast<int64_t>(a) * elementBytes, row + static_cast<int64_t>(a + 1) * elementBytes,
                     row + static_cast<int64_t>(b) * elementBytes);
}

void imageRowMirrorBits(uint8_t* row, int32_t width) {
  if (!row || width < 2) return;
  auto get = [row](int32_t i) { return (row[i / 8] >> (7 - i % 8)) & 1; };
  auto put = [row](int32_t i, int v) {
    row[i / 8] = static_cast<uint8_t>(v ? row[i / 8] | (0x80 >> (i % 8)) : row[i / 8] & ~(0x80 >> (i % 8)));
  };
  for (int32_t a = 0, b = width - 1; a < b; a++, b--) {
    int va = get(a), vb = get(b);
    put(a, vb);
    put(b, va);
  }
}
