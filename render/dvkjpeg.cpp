// JPEG files through libjpeg: header reader and writer stream.
//
// libjpeg's error exit is replaced by one that records the error and jumps back to the call that
// set its jump point; those frames hold nothing with a destructor.
#include "render/dvkjpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "render/dvkimagestream.h"
#include "render/writeimage.h"
#include "runtime/diag.h"
#include "runtime/dvkcolor.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

namespace {

// The manager must stay first: libjpeg hands errorExit a pointer to it, which is cast back to the
// whole record to reach the jump point.
struct JpegErrors {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// libjpeg requires this function not to return, because the code that reported the error cannot go
// on. The message is recorded before the jump; the function that set the jump point then turns the
// jump into its failure result.
void errorExit(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  DVKERR(DVK_ERR_SYSTEM, zpGStrTr("JPEG Compression Engine : %s"), message);
  longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Replaces the library's printing of warnings and trace messages. Damage that libjpeg treats as a
// warning therefore neither shows up nor stops the read.
void quietMessage(j_common_ptr, int) {}

struct JpegReadState {
  JpegErrors errors;
  jpeg_decompress_struct decompressor;
};

int readHeader(JpegReadState* state, FILE* file) {
  if (setjmp(state->errors.jump)) return 0;
  jpeg_create_decompress(&state->decompressor);
  jpeg_stdio_src(&state->decompressor, file);
  jpeg_read_header(&state->decompressor, TRUE);
  return 1;
}

// ---- Writer stream ---------------------------------------------------------------------------

struct JpegWriteState {
  JpegErrors errors;
  jpeg_compress_struct compressor;
  // Set once the compressor exists, so that jpegClose destroys it even when a later step of the
  // setup failed.
  uint8_t created;
  uint8_t started;
  int32_t colourFormat;
  uint8_t* rgbRow;       // CMYK rows converted to RGB
};

// The writer stream with the choices the image-stream record has no field for.
struct JpegStream {
  DVKImageStream base;   // first: the stream is freed through its base
  uint8_t fullColour;    // colour samples at full resolution (4:4:4)
};

static_assert(offsetof(JpegStream, base) == 0, "the stream is freed through its base");

int jpegClose(DVKImageStream* s);

int jpegSetUp(DVKImageStream* s, JpegWriteState* w, int32_t width, int32_t height, double resolution,
              const char* notice, const char* comment) {
  if (setjmp(w->errors.jump)) return DVK_ERR_SYSTEM;
  jpeg_compress_struct* c = &w->compressor;
  jpeg_create_compress(c);
  w->created = 1;
  jpeg_stdio_dest(c, static_cast<FILE*>(s->file));
  c->image_width = (JDIMENSION)width;
  c->image_height = (JDIMENSION)height;
  bool grey = w->colourFormat == DVK_COLOUR_GREY;
  c->input_components = grey ? 1 : 3;
  c->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults are derived from the colour space, so that has to be set first. They also
  // overwrite sampling, density and quantization, so those choices follow.
  jpeg_set_defaults(c);
  // Pictures of hard-edged drawings keep their colour edges only without halved colour samples.
  if (!grey && reinterpret_cast<JpegStream*>(s)->fullColour)
    for (int i = 0; i < c->num_components; i++) c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
  // Rounds to whole dots per inch for the 16-bit density fields: 299.6 gives 300, while 0 or 70000
  // falls back to 72.
  unsigned dpi = resolution > 0 && resolution < 65535 ? (unsigned)(resolution + 0.5) : 72;
  c->density_unit = 1;
  c->X_density = c->Y_density = (UINT16)dpi;
  if (s->progressive) jpeg_simple_progression(c);
  jpeg_set_quality(c, s->quality, TRUE);
  jpeg_start_compress(c, TRUE);
  // Set before the markers: if writing one fails, jpegClose finds compression begun with no rows
  // written and reports an incomplete picture.
  w->started = 1;
  // Comment markers must come after the start of compression and before the first row. A null or
  // empty text writes none.
  if (notice && *notice) jpeg_write_marker(c, JPEG_COM, (const JOCTET*)notice, (unsigned)strlen(notice));
  if (comment && *comment) jpeg_write_marker(c, JPEG_COM, (const JOCTET*)comment, (unsigned)strlen(comment));
  return 0;
}

// The arguments are checked before the file is opened, since opening with "wb" empties a file
// already at that path. Once the file and state are stored in the stream, a failure leaves them
// there for jpegClose; before that, this function releases them itself.
int jpegBeginPage(DVKImageStream* s, int32_t width, int32_t height, double resolution, const char* notice,
                  const char* comment, int32_t colourFormat) {
  if (colourFormat != DVK_COLOUR_GREY && colourFormat != DVK_COLOUR_RGB && colourFormat != DVK_COLOUR_CMYK) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Invalid bit depth for jpeg stream"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (s->formatState || s->file) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "a JPEG file holds one page");
    return DVK_ERR_INVALID_ARG;
  }
  if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "JPEG of %d x %d pixels", width, height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  FILE* file = dvkFOpen(s->path, "wb");
  if (!file) {
    DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("JPEG file '%s'"), s->path);
    return DVK_ERR_CREATE_FAILED;
  }
  auto* w = static_cast<JpegWriteState*>(dvkCalloc(sizeof(JpegWriteState), "Pic Info"));
  if (!w) {
    fclose(file);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (colourFormat == DVK_COLOUR_CMYK) {
    // Four bytes a pixel, because the CMYK row is copied in whole and then converted in place.
    w->rgbRow = static_cast<uint8_t*>(dvkMalloc((size_t)width * 4, "Pic Info"));
    if (!w->rgbRow) {
      free(w);
      fclose(file);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
  }
  w->colourFormat = colourFormat;
  w->compressor.err = jpeg_std_error(&w->errors.manager);
  w->errors.manager.error_exit = errorExit;
  w->errors.manager.emit_message = quietMessage;
  s->file = file;
  s->formatState = w;
  s->width = width;
  s->height = height;
  s->components = colourFormat == DVK_COLOUR_GREY ? 1 : 3;
  s->bits = 8 * (int32_t)s->components;
  s->rowCount = 0;
  return jpegSetUp(s, w, width, height, resolution, notice, comment);
}

// A separate function so that the jump point is set anew for each row; the one from jpegSetUp died
// when that function returned.
int jpegWriteOne(JpegWriteState* w, uint8_t* row) {
  if (setjmp(w->errors.jump)) return DVK_ERR_SYSTEM;
  JSAMPROW rows[1] = {row};
  jpeg_write_scanlines(&w->compressor, rows, 1);
  return 0;
}

int jpegWriteRow(DVKImageStream* s, uint8_t* row) {
  auto* w = static_cast<JpegWriteState*>(s->formatState);
  if (!w || !w->started) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (s->rowCount >= s->height) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "row %d of a picture of %d rows", s->rowCount + 1, s->height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (w->colourFormat == DVK_COLOUR_CMYK) {
    // Works on a copy, so the caller's row keeps its CMYK samples. For 2 pixels, 8 bytes are
    // copied and libjpeg then reads the first 6 as RGB.
    memcpy(w->rgbRow, row, (size_t)s->width * 4);
    convertCMYKtoRGB(w->rgbRow, w->rgbRow, (size_t)s->width * 4);
    row = w->rgbRow;
  }
  int rc = jpegWriteOne(w, row);
  // Rows the library failed on are not counted, as jpegClose compares the count with the height.
  if (!rc) s->rowCount++;
  return rc;
}

// The end-page slot abandons the picture (the system never calls it).
void jpegEndPage(DVKImageStream* s) {
  auto* w = static_cast<JpegWriteState*>(s->formatState);
  if (w && w->created) jpeg_abort_compress(&w->compressor);
  if (w) w->started = 0;
}

int jpegFinish(JpegWriteState* w) {
  if (setjmp(w->errors.jump)) return DVK_ERR_SYSTEM;
  jpeg_finish_compress(&w->compressor);
  return 0;
}

int jpegClose(DVKImageStream* s) {
  int rc = 0;
  if (auto* w = static_cast<JpegWriteState*>(s->formatState)) {
    if (w->started && s->rowCount == s->height) {
      rc = jpegFinish(w);
    } else if (w->started || s->rowCount != s->height) {
      // A setup that failed before compression began also ends here, as no rows were counted: a
      // page of 100 rows reports 0 of 100.
      DVKERR(DVK_ERR_WRITE_FAILED, "JPEG picture closed after %d of %d rows", s->rowCount, s->height);
      rc = DVK_ERR_WRITE_FAILED;
    }
    if (w->created) jpeg_destroy_compress(&w->compressor);
    free(w->rgbRow);
    free(w);
  }
  return dvkImageStreamCloseFile(s, rc);
}

}  // namespace

DVKImageStream* dvkJPEGFileDecompress(FILE* file) {
  if (!file) return nullptr;
  auto* state = static_cast<JpegReadState*>(dvkCalloc(sizeof(JpegReadState), "JPEG Decode Feed"));
  auto* s = state ? static_cast<DVKImageStream*>(dvkCalloc(sizeof(DVKImageStream), "JPEG stream")) : nullptr;
  if (!s) {
    free(state);
    return nullptr;
  }
  state->decompressor.err = jpeg_std_error(&state->errors.manager);
  state->errors.manager.error_exit = errorExit;
  state->errors.manager.emit_message = quietMessage;
  if (!readHeader(state, file)) {
    // Works even if creating the decompressor failed early, since libjpeg skips a record whose
    // memory manager is still null.
    jpeg_destroy_decompress(&state->decompressor);
    free(state);
    free(s);
    return nullptr;
  }
  s->format = DVK_PICTURE_JPEG;
  s->readerState = state;
  s->width = (int32_t)state->decompressor.image_width;
  s->height = (int32_t)state->decompressor.image_height;
  s->components = (uint32_t)state->decompressor.num_components;
  s->bits = 8;
  return s;
}

void dvkJPEGStreamFree(DVKImageStream* s) {
  if (!s) return;
  if (auto* state = static_cast<JpegReadState*>(s->readerState)) {
    jpeg_destroy_decompress(&state->decompressor);
    free(state);
  }
  free(s);
}

DVKImageStream* dvkJPEGStreamCreate() {
  // Allocated at the larger size although callers see the base; jpegSetUp and
  // dvkJPEGStreamSetFullColour cast back to it. The zero fill gives halved colour samples and a
  // non-progressive file.
  auto* js = static_cast<JpegStream*>(dvkCalloc(sizeof(JpegStream), "JPEG stream"));
  DVKImageStream* s = js ? &js->base : nullptr;
  if (!s) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for jpeg stream"));
    return nullptr;
  }
  s->format = DVK_PICTURE_JPEG;
  s->quality = 85;
  s->beginPage = jpegBeginPage;
  s->writeRow = jpegWriteRow;
  s->endPage = jpegEndPage;
  s->close = jpegClose;
  return s;
}

void dvkJPEGStreamSetFullColour(DVKImageStream* s, int on) {
  // The close function identifies a stream made by dvkJPEGStreamCreate; the plain record of
  // another format has no fullColour field to write.
  if (s && s->close == jpegClose) reinterpret_cast<JpegStream*>(s)->fullColour = on ? 1 : 0;
}
