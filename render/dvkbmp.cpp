// BMP files: reader, writer stream and BMP writer.
#include "render/dvkbmp.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "render/dvkimagestream.h"
#include "render/writeimage.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

namespace {

// The 14-byte file header plus a 40-byte information header. The writer puts its palette right
// behind these bytes, and the reader refuses a pixel offset below 54.
constexpr size_t kHeaderBytes = 54;

uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
// Byte by byte, so neither alignment nor the host's byte order matters. The casts come before the
// shifts because a top byte of 128 or more shifted by 24 would not fit a signed int. 36 00 00 00
// gives 54.
uint32_t le32(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }
void put16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

// What the reader keeps of a BMP beyond the stream's fields.
struct BmpReadState {
  // Kept raw: dvkBMPWriteDataToFile takes the pixel offset from it again.
  uint8_t header[kHeaderBytes];
  uint8_t topDown;      // rows stored from the top (negative height)
  // Bits per pixel in the file (1, 24 or 32), from which the stored row length follows. The
  // stream's own bits field holds 8 per channel for both 24 and 32.
  int32_t bitCount;
};

// Clears the recorded error first, so that this message stands alone. The reader ignores the
// returned code and answers nullptr.
int unsupported(const char* message) {
  dvkErrorClear();
  DVKERR(DVK_ERR_PICTURE_UNSUPPORTED, "%s", zpGStrTr(message));
  return DVK_ERR_PICTURE_UNSUPPORTED;
}

int writeFailed() {
  // A short write need not set errno, hence EIO as the fallback. The header and row writers zero
  // errno beforehand so that a stale value is not reported.
  DVKERR(DVK_ERR_WRITE_FAILED, zpGStrTr("Write failed: %s"), strerror(errno ? errno : EIO));
  return DVK_ERR_WRITE_FAILED;
}

// ---- Writer stream ---------------------------------------------------------------------------

int bmpBeginPage(DVKImageStream* s, int32_t width, int32_t height, double resolution, const char*, const char*,
                 int32_t colourFormat) {
  int32_t bits = 0, channels = 0;
  switch (colourFormat) {
    case DVK_COLOUR_BITS1: case DVK_COLOUR_BITS1_ALT: bits = 1; channels = 1; break;
    case DVK_COLOUR_GREY: bits = 8; channels = 1; break;
    case DVK_COLOUR_RGB: bits = 8; channels = 3; break;
    case DVK_COLOUR_INDEXED:
      // The stream must carry its palette and index width before the page begins. Both are checked
      // before the file is created, so a refusal leaves nothing on disk.
      bits = s->indexBits;
      channels = 1;
      if (!s->palette || s->paletteEntries < 1 || (bits != 1 && bits != 4 && bits != 8)) {
        DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Unsupported BMP colour palette"));
        return DVK_ERR_UNEXPECTED_FORMAT;
      }
      break;
    default:
      DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Invalid bit depth per channel for BMP stream"));
      return DVK_ERR_OUT_OF_RANGE;
  }
  // Either field being set means a page was already begun on this stream.
  if (s->formatState || s->file) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "a BMP file holds one page");
    return DVK_ERR_INVALID_ARG;
  }
  FILE* file = dvkFOpen(s->path, "wb");
  if (!file) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", zpGStrTr("Failed to create bmp stream"));
    return DVK_ERR_CREATE_FAILED;
  }
  DVKBMPWriter* writer = dvkBMPWriterCreate(file, width, height, resolution, bits, channels);
  if (!writer) {
    fclose(file);
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("Failed to create BMP structures"));
    return DVK_ERR_OPEN_FAILED;
  }
  if (colourFormat == DVK_COLOUR_INDEXED) {
    // Replaces the default table that dvkBMPWriterCreate makes for 1 and 8 bits; for 4 bits it
    // makes none. This has to happen before the header is written, since the table's size decides
    // where the pixels start.
    if (int rc = dvkBMPSetPalette(writer, s->paletteEntries, s->palette)) {
      dvkBMPWriterFree(writer);
      fclose(file);
      return rc;
    }
  }
  // The stream's rows come top first: the file stores them so (a negative height), or the
  // picture would stand on its head.
  writer->height = -writer->height;
  // From here the stream holds the file and the writer. If the header write below fails, they stay
  // there for bmpClose, whereas the failures above release them on the spot.
  s->file = file;
  s->formatState = writer;
  s->width = width;
  s->height = height;
  // Bits of the whole pixel here, 8 * 3 = 24 for RGB, unlike the reader, which stores bits per
  // channel.
  s->bits = bits * channels;
  s->components = (uint32_t)channels;
  s->rowCount = 0;
  return dvkBMPWriteHeader(writer);
}

int bmpWriteRow(DVKImageStream* s, uint8_t* row) {
  auto* writer = static_cast<DVKBMPWriter*>(s->formatState);
  if (!writer) return (DVKERR(DVK_ERR_INVALID_ARG, "%s", "bmpWriteRow before a page"), DVK_ERR_INVALID_ARG);
  if (s->rowCount >= s->height) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "row %d of a picture of %d rows", s->rowCount + 1, s->height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  int rc = dvkBMPWriteRow(writer, row);
  // Counts rows written in full, so bmpClose notices a failed row as a missing one.
  if (!rc) s->rowCount++;
  return rc;
}

void bmpEndPage(DVKImageStream*) {}

// A stream whose page never began has no writer and is not an error here. The row-count error is
// handed on to dvkImageStreamCloseFile, so the file is dealt with in either case.
int bmpClose(DVKImageStream* s) {
  int rc = 0;
  auto* writer = static_cast<DVKBMPWriter*>(s->formatState);
  // A picture that did not get every row is not whole.
  if (writer && s->rowCount != s->height) {
    DVKERR(DVK_ERR_WRITE_FAILED, "BMP picture closed after %d of %d rows", s->rowCount, s->height);
    rc = DVK_ERR_WRITE_FAILED;
  }
  dvkBMPWriterFree(writer);
  return dvkImageStreamCloseFile(s, rc);
}

}  // namespace

// ---- Reader ----------------------------------------------------------------------------------

DVKImageStream* dvkBMPFileDecompress(FILE* file, const char* path) {
  (void)path;
  // On every nullptr return the file is left open and stays the caller's. On success the stream
  // keeps it and dvkBMPStreamFree closes it.
  if (!file) return nullptr;
  uint8_t header[kHeaderBytes];
  if (fseeko(file, 0, SEEK_END) != 0) return nullptr;
  off_t size = ftello(file);
  if (size <= (off_t)kHeaderBytes || fseeko(file, 0, SEEK_SET) != 0) return nullptr;
  if (fread(header, 1, kHeaderBytes, file) != kHeaderBytes) return nullptr;
  if (header[0] != 'B' || header[1] != 'M') return nullptr;
  // Held in 64 bits so that the negation below cannot overflow: a height of -2147483648 becomes
  // 2147483648 and is then refused by the range check.
  int64_t width = (int32_t)le32(header + 18);
  int64_t height = (int32_t)le32(header + 22);
  bool topDown = height < 0;
  if (width < 0) width = -width;
  if (height < 0) height = -height;
  uint16_t planes = le16(header + 26);
  uint16_t bitCount = le16(header + 28);
  uint32_t compression = le32(header + 30);
  uint32_t coloursUsed = le32(header + 46);
  uint32_t dataOffset = le32(header + 10);
  uint32_t infoSize = le32(header + 14);
  // A 1-bit file may state its two colours; with more bits per pixel a stated colour count means
  // refusal.
  if (coloursUsed != 0 && bitCount > 1) {
    unsupported("Indexed Bitmap Images are not supported");
    return nullptr;
  }
  // 0 is plain pixels. 3 and 6 are uncompressed too but come with channel masks, and pass only
  // when no palette colours are stated.
  if (!(compression == 0 || ((compression == 3 || compression == 6) && coloursUsed == 0))) {
    unsupported("Compressed Bitmaps are not supported");
    return nullptr;
  }
  int32_t bits = 0, components = 0;
  uint32_t invert = 0;
  if (planes == 1 && (bitCount == 24 || bitCount == 32)) {
    // 32-bit pixels also count as three channels: the fourth byte is dropped when the rows are
    // written out.
    bits = 8;
    components = 3;
  } else if (planes == 1 && bitCount == 1) {
    bits = 1;
    components = 1;
    // The palette follows the information header, whatever its size.
    uint64_t paletteAt = 14 + (uint64_t)infoSize;
    // The first entry must lie wholly before the pixels. With a 40-byte information header and
    // pixels at 62, it starts at 54 and ends at 58. If its first byte is 255, colour 0 is taken as
    // the light one, and the bits are inverted on output so that 0 is dark.
    if (dataOffset > kHeaderBytes && paletteAt + 4 <= dataOffset) {
      uint8_t first = 0;
      if (fseeko(file, (off_t)paletteAt, SEEK_SET) == 0 && fread(&first, 1, 1, file) == 1 && first == 255)
        invert = 1;
    }
  } else {
    unsupported("Image has an unsupported colour space");
    return nullptr;
  }
  // Each count is checked against the file: a header may claim any size.
  if (width == 0 || height == 0 || width > INT32_MAX / 32 || height > INT32_MAX || dataOffset < kHeaderBytes ||
      (off_t)dataOffset >= size) {
    // The width limit is 67108863, which keeps width times 32 bits within a signed 32-bit integer.
    unsupported("Image has an unsupported colour space");
    return nullptr;
  }
  auto* state = static_cast<BmpReadState*>(dvkCalloc(sizeof(BmpReadState), "BMPHeader"));
  auto* s = state ? static_cast<DVKImageStream*>(dvkCalloc(sizeof(DVKImageStream), "BMP stream")) : nullptr;
  if (!s) {
    // The state may be null here, which free accepts.
    free(state);
    return nullptr;
  }
  memcpy(state->header, header, kHeaderBytes);
  state->topDown = topDown ? 1 : 0;
  state->bitCount = bitCount;
  s->format = DVK_PICTURE_BMP;
  s->width = (int32_t)width;
  s->height = (int32_t)height;
  s->bits = bits;
  s->components = (uint32_t)components;
  s->bmpInvert = invert;
  s->formatState = state;
  s->file = file;
  return s;
}

// Writes bare pixel rows without any header: top row first, no padding, RGB order for colour. It
// seeks for each row, so the file position on entry does not matter. After a failure midway the
// partial output stays at path.
int dvkBMPWriteDataToFile(DVKImageStream* s, const char* path) {
  if (!s || !s->formatState) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "BMPHeader structure not allocated");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (!s->file) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "BMP file not open not allocated");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  auto* state = static_cast<BmpReadState*>(s->formatState);
  FILE* in = static_cast<FILE*>(s->file);
  const uint64_t bitCount = (uint64_t)state->bitCount;
  // Stored rows are padded to four bytes, output rows are not. Five pixels of 24 bits take 15
  // bytes, so stride is 16 and outBytes 15.
  const uint64_t stride = (((uint64_t)s->width * bitCount + 7) / 8 + 3) & ~(uint64_t)3;
  const uint64_t outBytes = ((uint64_t)s->width * (uint64_t)s->bits * s->components + 7) / 8;
  const uint64_t dataOffset = le32(state->header + 10);
  // A header may claim any size: the rows it names must be in the file before any is read.
  if (fseeko(in, 0, SEEK_END) != 0) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  const uint64_t fileSize = (uint64_t)ftello(in);
  // Dividing the remaining bytes by the stride avoids a product that might overflow. The offset
  // test must come first, or the unsigned subtraction would wrap.
  if (stride == 0 || dataOffset > fileSize || (fileSize - dataOffset) / stride < (uint64_t)s->height) {
    DVKERR(DVK_ERR_READ_FAILED, "BMP data is shorter than its header says (%d rows of %llu bytes)", s->height,
           (unsigned long long)stride);
    return DVK_ERR_READ_FAILED;
  }
  std::vector<uint8_t> row;
  try {
    row.resize((size_t)stride);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "BMP row");
    return DVK_ERR_NO_MEMORY;
  }
  // Opened after the size check and the row buffer, so a picture refused there leaves path
  // untouched.
  FILE* out = dvkFOpen(path, "wb");
  if (!out) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  int rc = 0;
  for (int64_t i = 0; i < s->height && !rc; i++) {
    // Bottom-up files hold the last row first: of 3 rows, output row 0 is stored row 2.
    int64_t stored = state->topDown ? i : s->height - 1 - i;
    uint64_t at = dataOffset + (uint64_t)stored * stride;
    if (at > (uint64_t)INT64_MAX || fseeko(in, (off_t)at, SEEK_SET) != 0 || fread(row.data(), 1, (size_t)stride, in) != stride) {
      DVKERR(DVK_ERR_READ_FAILED, "BMP row %lld is past the end of the file", (long long)i);
      rc = DVK_ERR_READ_FAILED;
      break;
    }
    uint8_t* p = row.data();
    // Packs four-byte pixels to three in place. Pixel 1 moves from bytes 4-6 to 3-5, hence
    // memmove; going upwards never overwrites a pixel still to be read.
    if (bitCount == 32)
      for (int32_t x = 0; x < s->width; x++) memmove(p + 3 * (size_t)x, p + 4 * (size_t)x, 3);
    // Blue, green, red becomes red, green, blue. 32-bit rows must already be packed, as this steps
    // by three bytes.
    if (bitCount >= 24)
      for (int32_t x = 0; x < s->width; x++) std::swap(p[3 * (size_t)x], p[3 * (size_t)x + 2]);
    if (s->bmpInvert)
      for (uint64_t k = 0; k < stride; k++) p[k] = (uint8_t)~p[k];
    if (fwrite(p, 1, (size_t)outBytes, out) != outBytes) rc = writeFailed();
  }
  // Closing flushes buffered data, so it can be the first to reveal a full disk. An earlier error
  // code is kept.
  if (fclose(out) != 0 && !rc) rc = writeFailed();
  return rc;
}

void dvkBMPStreamFree(DVKImageStream* s) {
  if (!s) return;
  // Enough for the reader's flat state. A DVKBMPWriter owns a palette as well and is released
  // through bmpClose.
  free(s->formatState);
  if (s->file) fclose(static_cast<FILE*>(s->file));
  free(s->alpha);
  free(s);
}

// ---- Writer ----------------------------------------------------------------------------------

DVKImageStream* dvkBMPStreamCreate() {
  // No file is opened yet: bmpBeginPage does that from the stream's path, which must be set by
  // then.
  auto* s = static_cast<DVKImageStream*>(dvkCalloc(sizeof(DVKImageStream), "BMP stream"));
  if (!s) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for bmp stream"));
    return nullptr;
  }
  s->format = DVK_PICTURE_BMP;
  s->beginPage = bmpBeginPage;
  s->writeRow = bmpWriteRow;
  s->endPage = bmpEndPage;
  s->close = bmpClose;
  return s;
}

DVKBMPWriter* dvkBMPWriterCreate(FILE* file, int32_t width, int32_t height, double resolution, int32_t bitsPerChannel,
                                 int32_t channels) {
  uint64_t bitCount = (uint64_t)bitsPerChannel * (uint64_t)channels;
  // The signs are tested first, so the division by height is sound. The row bytes plus up to 3 of
  // padding, times the height, must fit the header's 32-bit image size: 40000 pixels of 24 bits
  // need 120003, but 36000 rows allow 119304, so that is refused.
  if (width <= 0 || height <= 0 || bitsPerChannel <= 0 || channels <= 0 || bitCount > 32 ||
      ((uint64_t)width * bitCount + 7) / 8 + 3 > UINT32_MAX / (uint64_t)height) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "BMP of %d x %d pixels of %llu bits", width, height, (unsigned long long)bitCount);
    return nullptr;
  }
  auto* w = static_cast<DVKBMPWriter*>(dvkCalloc(sizeof(DVKBMPWriter), "BMP Info"));
  if (!w) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No room for BMP output"));
    return nullptr;
  }
  w->file = file;
  w->infoSize = 40;
  w->width = width;
  w->height = height;
  w->planes = 1;
  w->bitCount = (uint16_t)bitCount;
  int32_t perMetre = (int32_t)dvkPixelsPerMetre(resolution);
  w->xPixelsPerMetre = w->yPixelsPerMetre = perMetre;
  w->rowLength = (uint32_t)(((uint64_t)width * bitCount + 7) / 8);
  if (bitsPerChannel == 8 && channels == 1) {
    w->palette = static_cast<uint8_t*>(dvkMalloc(256 * 4, "BMP Palette"));
    if (!w->palette) {
      free(w);
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No room for BMP palette"));
      return nullptr;
    }
    for (int i = 0; i < 256; i++) {
      uint8_t* e = w->palette + 4 * i;
      // A grey ramp, so a grey sample serves directly as its palette index.
      e[0] = e[1] = e[2] = (uint8_t)i;
      e[3] = 0;
    }
    w->coloursUsed = 256;
  } else if (bitsPerChannel == 1 && channels == 1) {
    w->palette = static_cast<uint8_t*>(dvkCalloc(2 * 4, "tiny palette"));
    if (!w->palette) {
      free(w);
      return nullptr;
    }
    // Entry 0 stays black and entry 1 becomes white, so a set bit is white.
    memset(w->palette + 4, 255, 3);
    w->coloursUsed = 2;
  }
  return w;
}

// Fills the whole table for the bit depth: 5 entries at 4 bits still give 16, the rest black, and
// surplus entries are ignored. On failure the old palette stays in place.
int dvkBMPSetPalette(DVKBMPWriter* w, int32_t entries, const uint8_t* rgb) {
  uint32_t count = w->bitCount == 1 ? 2 : w->bitCount == 4 ? 16 : w->bitCount == 8 ? 256 : 0;
  if (!count) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Unsupported BMP colour palette"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  auto* palette = static_cast<uint8_t*>(dvkCalloc(count * 4, "BMP Palette"));
  if (!palette) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  uint32_t n = entries < 0 ? 0 : std::min<uint32_t>((uint32_t)entries, count);
  for (uint32_t i = 0; rgb && i < n; i++) {
    // RGB in, but the file stores blue, green, red and a zero byte.
    palette[4 * i] = rgb[3 * i + 2];
    palette[4 * i + 1] = rgb[3 * i + 1];
    palette[4 * i + 2] = rgb[3 * i];
  }
  free(w->palette);
  w->palette = palette;
  w->coloursUsed = count;
  return 0;
}

// Call it after the palette and the sign of the height are settled, and before the first row,
// because dvkBMPWriteRow relies on the padding worked out here.
int dvkBMPWriteHeader(DVKBMPWriter* w) {
  w->dataOffset = (uint32_t)kHeaderBytes + 4 * w->coloursUsed;
  // A row of 15 bytes gets 1 byte of padding, one of 16 gets none.
  w->padding = w->rowLength % 4 ? 4 - w->rowLength % 4 : 0;
  // Widened before negating, as the lowest 32-bit value has no positive counterpart.
  uint32_t rows = (uint32_t)(w->height < 0 ? -(int64_t)w->height : w->height);
  w->imageSize = (w->rowLength + w->padding) * rows;
  w->fileSize = w->imageSize + w->dataOffset;
  uint8_t h[kHeaderBytes] = {'B', 'M'};
  put32(h + 2, w->fileSize);
  put32(h + 10, w->dataOffset);
  put32(h + 14, w->infoSize);
  put32(h + 18, (uint32_t)w->width);
  // A negative height goes out in two's complement, -3 as FD FF FF FF, which the reader takes as
  // top-down.
  put32(h + 22, (uint32_t)w->height);
  put16(h + 26, w->planes);
  put16(h + 28, w->bitCount);
  put32(h + 30, w->compression);
  put32(h + 34, w->imageSize);
  put32(h + 38, (uint32_t)w->xPixelsPerMetre);
  put32(h + 42, (uint32_t)w->yPixelsPerMetre);
  put32(h + 46, w->coloursUsed);
  put32(h + 50, w->coloursImportant);
  errno = 0;
  if (fwrite(h, 1, sizeof h, w->file) != sizeof h) return writeFailed();
  if (w->coloursUsed && fwrite(w->palette, 4, w->coloursUsed, w->file) != w->coloursUsed) return writeFailed();
  return 0;
}

int dvkBMPWriteRow(DVKBMPWriter* w, uint8_t* row) {
  // Swaps red and blue in the caller's own buffer, which therefore holds blue first afterwards. A
  // caller that reuses the row must refill it.
  if (w->bitCount == 24)
    for (int32_t x = 0; x < w->width; x++) std::swap(row[3 * (size_t)x], row[3 * (size_t)x + 2]);
  static const uint8_t zeros[4] = {0, 0, 0, 0};
  errno = 0;
  if (fwrite(row, 1, w->rowLength, w->file) != w->rowLength) return writeFailed();
  if (w->padding && fwrite(zeros, 1, w->padding, w->file) != w->padding) return writeFailed();
  return 0;
}

// Leaves the file open: closing it is the caller's business.
void dvkBMPWriterFree(DVKBMPWriter* w) {
  if (!w) return;
  free(w->palette);
  free(w);
}
