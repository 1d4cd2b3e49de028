// PNG files through libpng: reader and writer stream.
//
// libpng reports its errors by a long jump; every function below that calls the library sets its
// jump point in its own frame, where nothing has a destructor, and never jumps across our frames.
#include "render/dvkpng.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "render/dvkimagestream.h"
#include "render/writeimage.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

namespace {

// The largest picture a reader holds whole (interlaced rows, the alpha plane); a header may claim
// a million pixels square.
constexpr uint64_t kMaxWholeBytes = 1u << 30;

struct PngReadState {
  png_structp png;
  png_infop info;
  png_infop endInfo;
  FILE* file;
  uint8_t rowsRead;      // the image data was read (the end chunks follow)
  int passes;            // 7 for an interlaced picture
  int errorCode;         // code the error function records
};

// libpng expects an error function not to return. The jump lands in the function that last set the
// jump point, which must still be running.
void readError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
  DVKERR(state ? state->errorCode : DVK_ERR_INVALID_IMAGE, "PNG: %s", message ? message : "error");
  png_longjmp(png, 1);
}

void quietWarning(png_structp, png_const_charp) {}

void writeError(png_structp png, png_const_charp message) {
  DVKERR(DVK_ERR_WRITE_FAILED, "%s: %s", zpGStrTr("PNG engine failed"), message ? message : "");
  png_longjmp(png, 1);
}

void destroyRead(PngReadState* state) {
  if (state->png) png_destroy_read_struct(&state->png, &state->info, &state->endInfo);
  state->png = nullptr;
  state->info = state->endInfo = nullptr;
}

// The header read and the transformations set; 1, or 0 after a library error (recorded).
int readHeader(PngReadState* state, DVKImageStream* s, uint8_t* alphaPlane, int* firstPassKind) {
  if (setjmp(png_jmpbuf(state->png))) return 0;
  png_structp png = state->png;
  png_infop info = state->info;
  png_init_io(png, state->file);
  // The caller has already read the 8 signature bytes; without this libpng would look for them
  // again and reject the file.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
  if (depth == 16) {
    png_set_strip_16(png);
    depth = 8;
  }
  s->width = (int32_t)width;
  s->height = (int32_t)height;
  s->bits = depth;
  *firstPassKind = 0;
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: s->components = 1; break;
    case PNG_COLOR_TYPE_RGB: s->components = 3; break;
    case PNG_COLOR_TYPE_PALETTE:
      // Palette indices of any depth become 8-bit red, green and blue, so a 4-bit indexed file is
      // reported with 8 bits and 3 components.
      png_set_palette_to_rgb(png);
      s->bits = 8;
      s->components = 3;
      if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        // The expansion turns the table into alpha: kept for the first pass, stripped after it.
        png_set_tRNS_to_alpha(png);
        if (alphaPlane) png_set_strip_alpha(png);
        else *firstPassKind = 6;
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      s->components = 1;
      // With a plane already supplied the alpha is dropped from the rows. Otherwise it stays in,
      // and kind 4 tells the caller to collect it first.
      if (alphaPlane) png_set_strip_alpha(png);
      else *firstPassKind = 4;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      s->components = 3;
      if (alphaPlane) png_set_strip_alpha(png);
      else *firstPassKind = 6;
      break;
    default: png_error(png, "unknown colour type");
  }
  // Gives 7 for an interlaced file and 1 otherwise. The update after it fixes the row layout, so
  // the transformations must be requested by then; forEachRow sizes its buffer from that layout.
  state->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return 1;
}

// Hands each decoded row, top first, to take (user data, row, bytes); 0 or an error code. An
// interlaced picture is decoded whole first.
typedef int (*RowFn)(void* user, const uint8_t* row, size_t bytes);

// Decodes either the whole interlaced picture or the next single row. In whole mode each pass goes
// over every row of the same buffer, because a pass fills in just its own pixels and needs those
// of the earlier passes to stay there.
int readRowsInto(PngReadState* state, uint8_t* rows, size_t rowBytes, uint32_t height, int whole) {
  if (setjmp(png_jmpbuf(state->png))) return dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE);
  if (whole) {
    for (int pass = 0; pass < state->passes; pass++)
      for (uint32_t y = 0; y < height; y++) png_read_row(state->png, rows + (size_t)y * rowBytes, nullptr);
  } else {
    png_read_row(state->png, rows, nullptr);
  }
  return 0;
}

// The rows can be taken once, as libpng decodes the file forward. The callback borrows each row
// until it returns, since the buffer is reused or freed; a nonzero answer from it stops the loop
// and becomes the result.
int forEachRow(DVKImageStream* s, RowFn take, void* user) {
  auto* state = static_cast<PngReadState*>(s->readerState);
  if (state->rowsRead) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "the PNG rows were read already");
    return DVK_ERR_INVALID_ARG;
  }
  // Set before decoding, so that a failed attempt cannot be repeated on a half-read file.
  state->rowsRead = 1;
  size_t rowBytes = png_get_rowbytes(state->png, state->info);
  uint32_t height = (uint32_t)s->height;
  int whole = state->passes > 1;
  // An interlaced picture needs all its rows in memory, others one row. RGB of 20000 x 20000
  // pixels at 8 bits has rows of 60000 bytes: read row by row it passes, interlaced it needs
  // 1200000000 bytes and exceeds the limit of 1073741824.
  uint64_t bytes = (uint64_t)rowBytes * (whole ? height : 1);
  if (rowBytes == 0 || bytes > kMaxWholeBytes) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "PNG of %d x %d pixels", s->width, s->height);
    return DVK_ERR_LIMIT_CHECK;
  }
  // Zeroed: libpng leaves the padding bits of a row of sub-byte pixels as they were.
  auto* rows = static_cast<uint8_t*>(dvkCalloc((size_t)bytes, "PNG Data row"));
  if (!rows) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  if (whole) {
    rc = readRowsInto(state, rows, rowBytes, height, 1);
    for (uint32_t y = 0; y < height && !rc; y++) rc = take(user, rows + (size_t)y * rowBytes, rowBytes);
  } else {
    for (uint32_t y = 0; y < height && !rc; y++) {
      rc = readRowsInto(state, rows, rowBytes, height, 0);
      if (!rc) rc = take(user, rows, rowBytes);
    }
  }
  free(rows);
  return rc;
}

int writeRowToFile(void* user, const uint8_t* row, size_t bytes) {
  if (fwrite(row, 1, bytes, static_cast<FILE*>(user)) == bytes) return 0;
  // errno may still be 0 after a short write; EIO then supplies the text.
  DVKERR(DVK_ERR_WRITE_FAILED, "%s", strerror(errno ? errno : EIO));
  return DVK_ERR_WRITE_FAILED;
}

struct AlphaCollector {
  uint8_t* plane;
  size_t at;
  int step;              // bytes of a pixel: 2 grey with alpha, 4 RGB with alpha
  int32_t width;
};

// Takes the last byte of each pixel, which is its alpha. With step 4, pixel 2 is read from byte 2
// * 4 + 3 = 11; with step 2, from byte 5. readHeader has reduced 16-bit samples to 8 bits, so a
// sample is one byte here.
int collectAlpha(void* user, const uint8_t* row, size_t bytes) {
  auto* c = static_cast<AlphaCollector*>(user);
  if (bytes < (size_t)c->width * c->step) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  for (int32_t x = 0; x < c->width; x++) c->plane[c->at++] = row[(size_t)x * c->step + c->step - 1];
  return 0;
}

// ---- Writer stream ---------------------------------------------------------------------------

struct PngWriteState {
  png_structp png;
  png_infop info;
};

// Whatever describes the picture must be set before png_write_info, which writes the chunks that
// precede the rows. An error in any step jumps back to the top and gives DVK_ERR_WRITE_FAILED,
// already recorded by writeError.
int pngSetUp(DVKImageStream* s, PngWriteState* w, int32_t width, int32_t height, double resolution, const char* notice,
             const char* comment, int depth, int type) {
  if (setjmp(png_jmpbuf(w->png))) return DVK_ERR_WRITE_FAILED;
  png_init_io(w->png, static_cast<FILE*>(s->file));
  png_set_IHDR(w->png, w->info, (png_uint_32)width, (png_uint_32)height, depth, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_color colours[256];
    // Limits the table to what the index depth can reach: 20 entries at depth 4 become 16. The
    // largest case, 256 entries at depth 8, just fills the array.
    const int entries = std::min(s->paletteEntries, 1 << depth);
    for (int i = 0; i < entries; i++)
      colours[i] = png_color{s->palette[3 * i], s->palette[3 * i + 1], s->palette[3 * i + 2]};
    png_set_PLTE(w->png, w->info, colours, entries);
  }
  png_uint_32 perMetre = dvkPixelsPerMetre(resolution);
  png_set_pHYs(w->png, w->info, perMetre, perMetre, PNG_RESOLUTION_METER);
  // Rendered pages are mostly runs of one colour, which the Sub filter turns into runs of zeros
  // that run-length matching packs nearly as well as a full search, at a fraction of its time.
  png_set_filter(w->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(w->png, 1);
  png_set_compression_strategy(w->png, Z_RLE);
  png_text text[2] = {};
  text[0].compression = PNG_TEXT_COMPRESSION_NONE;
  text[0].key = const_cast<char*>("Comment");
  text[0].text = const_cast<char*>(comment ? comment : "");
  text[1].compression = PNG_TEXT_COMPRESSION_NONE;
  text[1].key = const_cast<char*>("Copyright");
  text[1].text = const_cast<char*>(notice ? notice : "");
  png_set_text(w->png, w->info, text, 2);
  png_write_info(w->png, w->info);
  return 0;
}

// Chooses the PNG depth and colour type and checks the arguments before opening the file, since
// "wb" empties an existing one. After the stream holds the file and the state, a failed setup
// leaves both for pngClose to release.
int pngBeginPage(DVKImageStream* s, int32_t width, int32_t height, double resolution, const char* notice,
                 const char* comment, int32_t colourFormat) {
  int depth = 8, type = PNG_COLOR_TYPE_GRAY;
  uint32_t components = 1;
  switch (colourFormat) {
    case DVK_COLOUR_BITS1: case DVK_COLOUR_BITS1_ALT: depth = 1; break;
    // 0 is the unset value and stands for 8. The depthHeld test below decides whether the depth
    // suits the colour type: 4 bits pass for grey and are refused for RGB.
    case DVK_COLOUR_GREY: depth = s->sampleBits ? s->sampleBits : 8; break;
    case DVK_COLOUR_RGB: type = PNG_COLOR_TYPE_RGB; components = 3; depth = s->sampleBits ? s->sampleBits : 8; break;
    case DVK_COLOUR_RGBA: type = PNG_COLOR_TYPE_RGB_ALPHA; components = 4; break;
    case DVK_COLOUR_INDEXED:
      type = PNG_COLOR_TYPE_PALETTE;
      depth = s->indexBits;
      if (!s->palette || s->paletteEntries < 1 || (depth != 1 && depth != 2 && depth != 4 && depth != 8)) {
        DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Bad colour palette for PNG"));
        return DVK_ERR_UNEXPECTED_FORMAT;
      }
      break;
    default:
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Bad colour format for PNG"));
      return DVK_ERR_UNEXPECTED_FORMAT;
  }
  // PNG grey has 1, 2, 4, 8 and 16 bits a sample, its colour types 8 and 16 only.
  const bool depthHeld = type == PNG_COLOR_TYPE_GRAY ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                         : type == PNG_COLOR_TYPE_RGB ? (depth == 8 || depth == 16)
                                                      : true;
  if (!depthHeld) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Bad colour format for PNG"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (s->formatState || s->file) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "a PNG file holds one page");
    return DVK_ERR_INVALID_ARG;
  }
  if (width <= 0 || height <= 0 || (uint64_t)width > PNG_UINT_31_MAX || (uint64_t)height > PNG_UINT_31_MAX) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "PNG of %d x %d pixels", width, height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  FILE* file = dvkFOpen(s->path, "wb");
  if (!file) {
    int code = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("PNG stream '%s' : %s"), s->path, dvkErrorCodeText(code));
    return DVK_ERR_CREATE_FAILED;
  }
  auto* w = static_cast<PngWriteState*>(dvkCalloc(sizeof(PngWriteState), "PNG stream"));
  if (w) w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, writeError, quietWarning);
  if (w && w->png) w->info = png_create_info_struct(w->png);
  // The info record is made after the png record, so a null info also covers a failure to make the
  // latter.
  if (!w || !w->info) {
    if (w && w->png) png_destroy_write_struct(&w->png, nullptr);
    free(w);
    fclose(file);
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("Failed to create PNG structures"));
    return DVK_ERR_OPEN_FAILED;
  }
  s->file = file;
  s->formatState = w;
  s->width = width;
  s->height = height;
  // Bits of a whole pixel, not of a sample: 16-bit RGB gives 48.
  s->bits = depth * (int32_t)components;
  s->components = components;
  s->rowCount = 0;
  return pngSetUp(s, w, width, height, resolution, notice, comment, depth, type);
}

// Sets a jump point for this one row, because the one in pngSetUp is no longer valid once that
// function has returned.
int pngWriteOne(PngWriteState* w, uint8_t* row) {
  if (setjmp(png_jmpbuf(w->png))) return DVK_ERR_WRITE_FAILED;
  png_write_row(w->png, row);
  return 0;
}

int pngWriteRow(DVKImageStream* s, uint8_t* row) {
  auto* w = static_cast<PngWriteState*>(s->formatState);
  if (!w) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (s->rowCount >= s->height) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "row %d of a picture of %d rows", s->rowCount + 1, s->height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  int rc = pngWriteOne(w, row);
  if (!rc) s->rowCount++;
  return rc;
}

void pngEndPage(DVKImageStream*) {}

int pngFinish(PngWriteState* w) {
  if (setjmp(png_jmpbuf(w->png))) return DVK_ERR_WRITE_FAILED;
  png_write_end(w->png, nullptr);
  return 0;
}

int pngClose(DVKImageStream* s) {
  int rc = 0;
  auto* w = static_cast<PngWriteState*>(s->formatState);
  if (w) {
    // A picture without all its rows is not whole (libpng would fail on it anyway).
    if (s->rowCount != s->height) {
      DVKERR(DVK_ERR_WRITE_FAILED, "PNG picture closed after %d of %d rows", s->rowCount, s->height);
      rc = DVK_ERR_WRITE_FAILED;
    } else {
      rc = pngFinish(w);
    }
    png_destroy_write_struct(&w->png, &w->info);
    free(w);
  }
  return dvkImageStreamCloseFile(s, rc);
}

}  // namespace

// ---- Reader ----------------------------------------------------------------------------------

DVKImageStream* dvkPNGFileDecompress(FILE* file, uint8_t* alphaPlane) {
  if (!file) return nullptr;
  uint8_t signature[8];
  if (fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return nullptr;
  auto* state = static_cast<PngReadState*>(dvkCalloc(sizeof(PngReadState), "PNG decompression struct"));
  auto* s = state ? static_cast<DVKImageStream*>(dvkCalloc(sizeof(DVKImageStream), "PNG stream")) : nullptr;
  if (!s) {
    free(state);
    return nullptr;
  }
  state->file = file;
  state->errorCode = DVK_ERR_INVALID_IMAGE;
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, readError, quietWarning);
  if (state->png) state->info = png_create_info_struct(state->png);
  if (state->info) state->endInfo = png_create_info_struct(state->png);
  s->format = DVK_PICTURE_PNG;
  s->readerState = state;
  s->file = file;
  int kind = 0;
  if (!state->endInfo || !readHeader(state, s, alphaPlane, &kind)) {
    if (!state->endInfo) DVKERR(DVK_ERR_NO_MEMORY, "%s", "PNG decompression struct");
    // The 0 keeps the caller's file open. The stream does not hold the supplied plane yet, so
    // whoever passed one still has to free it.
    dvkPNGStreamFree(s, 0);
    return nullptr;
  }
  // A supplied plane marks the second pass over a file with alpha. The first call, without one,
  // collects the alpha into a plane and calls this function again with it; this branch then hands
  // the plane to the stream and ends the recursion. The rows of that second stream hold colour
  // alone.
  if (alphaPlane) {
    s->alpha = alphaPlane;
    return s;
  }
  if (!kind) return s;
  // First pass: the alpha plane; then the file is read again with the alpha stripped.
  uint8_t* plane = createPNGAlphaFile(s, kind);
  // A libpng reader cannot be rewound, so the first one is thrown away and the file goes back to
  // its start for a new one.
  dvkPNGStreamFree(s, 0);
  if (!plane) return nullptr;
  if (fseeko(file, 0, SEEK_SET) != 0) {
    free(plane);
    DVKERR(DVK_ERR_READ_FAILED, "%s", "cannot read the PNG again");
    return nullptr;
  }
  DVKImageStream* again = dvkPNGFileDecompress(file, plane);
  if (!again) free(plane);
  return again;
}

// Uses up the rows of a stream whose alpha was left in and returns a plane of one byte a pixel,
// which the caller must free. The kind gives the layout: 4 for grey with alpha, 6 for RGB with
// alpha.
uint8_t* createPNGAlphaFile(DVKImageStream* s, int kind) {
  if (!s || !s->readerState || (kind != 4 && kind != 6)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "createPNGAlphaFile");
    return nullptr;
  }
  // Multiplied in 64 bits, since 50000 x 50000 = 2500000000 does not fit a signed 32-bit number;
  // such a picture is over the limit and is refused.
  uint64_t pixels = (uint64_t)s->width * (uint64_t)s->height;
  if (pixels == 0 || pixels > kMaxWholeBytes) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "PNG of %d x %d pixels", s->width, s->height);
    return nullptr;
  }
  AlphaCollector c{static_cast<uint8_t*>(dvkMalloc((size_t)pixels, "createPNGAlphaFile")), 0, kind == 4 ? 2 : 4,
                   s->width};
  if (!c.plane) return nullptr;
  if (forEachRow(s, collectAlpha, &c) != 0) {
    free(c.plane);
    return nullptr;
  }
  return c.plane;
}

// Writes the decoded rows as they come, top first, with no header of its own. It uses up the
// stream's rows, so a second call on the same stream fails.
int dvkPNGWriteDataToFile(DVKImageStream* s, const char* path) {
  if (!s || !s->readerState) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "PNGStream structure not allocated");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  FILE* out = dvkFOpen(path, "wb");
  if (!out) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  // Cleared so that a failed write is not explained by an older errno value.
  errno = 0;
  int rc = forEachRow(s, writeRowToFile, out);
  // Buffered data may reach the disk just now, so a failing close counts as a write error. An
  // earlier error keeps its own code.
  if (fclose(out) != 0 && !rc) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write %s", path);
    rc = DVK_ERR_WRITE_FAILED;
  }
  return rc;
}

namespace {
// Reads the chunks after the image data; a damaged end is no reason to fail a picture whose rows
// were read.
void readEnd(PngReadState* state) {
  if (setjmp(png_jmpbuf(state->png))) {
    // The jump came through readError, which recorded an error; it is cleared so that the picture
    // still counts as read.
    dvkErrorClear();
    return;
  }
  png_read_end(state->png, state->endInfo);
}
}  // namespace

void dvkPNGStreamFree(DVKImageStream* s, int closeFile) {
  if (!s) return;
  if (auto* state = static_cast<PngReadState*>(s->readerState)) {
    // Skipped while an error is pending, because readEnd clears the error record on failure and
    // would wipe out the earlier one. Skipped too when no rows were read, as the end chunks come
    // after them.
    if (state->rowsRead && state->png && dvkErrorGetCode() == 0) readEnd(state);
    destroyRead(state);
    free(state);
  }
  if (closeFile && s->file) fclose(static_cast<FILE*>(s->file));
  free(s->alpha);
  free(s);
}

// ---- Writer ----------------------------------------------------------------------------------

DVKImageStream* dvkPNGStreamCreate() {
  // The zero fill carries meaning: sampleBits 0 stands for 8 bits, and a null file and state tell
  // pngBeginPage that no page has begun.
  auto* s = static_cast<DVKImageStream*>(dvkCalloc(sizeof(DVKImageStream), "PNG stream"));
  if (!s) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for png stream"));
    return nullptr;
  }
  s->format = DVK_PICTURE_PNG;
  s->beginPage = pngBeginPage;
  s->writeRow = pngWriteRow;
  s->endPage = pngEndPage;
  s->close = pngClose;
  return s;
}
