// Rendering to picture files: the image stream factory and the band writers of the file run.
#include "render/writeimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/dvkbmp.h"
#include "render/dvkimagestream.h"
#include "render/dvkjpeg.h"
#include "render/dvkpng.h"
#include "render/dvktiff.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

// Dividing by 0.0254 turns dots per inch into dots per metre, and adding 0.5 before trunc rounds
// to the nearest whole number: 72 gives 2834.65, then 2835.15, then 2835.
uint32_t dvkPixelsPerMetre(double resolution) {
  // 39.3701 inches to the metre, so that 72 dpi reads back as 28.35 pixels a centimetre.
  double v = std::trunc(resolution / 0.0254 + 0.5);
  // Written as a negated test so that NaN is caught with zero and negative values; v <= 0 would
  // let NaN through to the cast.
  if (!(v > 0)) return 0;
  // The limit is applied before the cast because converting a double that does not fit is
  // undefined. Infinity ends here too, and the result fits a signed 32-bit field.
  return v >= (double)INT32_MAX ? (uint32_t)INT32_MAX : (uint32_t)v;
}

DVKImageStream* dvkImageStreamCreate(uint32_t format, const char* path) {
  DVKImageStream* s = nullptr;
  // Bits outside 0x35 take no part in the choice, so a format with 0x400000 added picks the same
  // stream as one without it.
  switch (format & 0x35) {
    case DVK_PICTURE_JPEG: s = dvkJPEGStreamCreate(); break;
    case DVK_PICTURE_TIFF: s = dvkTIFFStreamCreate(); break;
    case DVK_PICTURE_PNG: s = dvkPNGStreamCreate(); break;
    case DVK_PICTURE_BMP: s = dvkBMPStreamCreate(); break;
    default:
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Unknown output format"));
      return nullptr;
  }
  if (!s) return nullptr;
  size_t length = path ? strlen(path) : 0;
  // A path as long as the field is refused too, since the terminating zero needs a byte. The
  // stream already exists here, so its own close has to release it, and the error is recorded
  // after that close so that it is the last one set.
  if (length >= sizeof s->path) {
    s->close(s);
    DVKERR(DVK_ERR_BAD_FILENAME, "output path of %zu bytes", length);
    return nullptr;
  }
  s->format = (uint8_t)(format & 0x35);
  if (length) memcpy(s->path, path, length);
  s->path[length] = 0;
  return s;
}

// A null stream counts as closed and gives 0. After a real close the pointer must not be used
// again, as the writers' close ends by freeing the stream.
int dvkImageStreamClose(DVKImageStream* s) { return s && s->close ? s->close(s) : 0; }

void dvkImageStreamSetQuality(DVKImageStream* s, int32_t quality) {
  if (s) s->quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
}

void dvkImageStreamSetInvert(DVKImageStream* s, uint32_t invert) {
  if (s) s->invert = invert;
}

// The stream keeps the caller's pointer and not a copy, so the table must stay alive while rows
// are written. Without a table the entry count is forced to 0, whatever was passed.
void dvkImageStreamSetPalette(DVKImageStream* s, const uint8_t* rgb, int32_t entries, int32_t indexBits) {
  if (!s) return;
  s->palette = rgb;
  s->paletteEntries = rgb ? std::max(0, entries) : 0;
  s->indexBits = indexBits;
}

void dvkImageStreamSetSampleBits(DVKImageStream* s, int32_t bits) {
  if (s) s->sampleBits = bits;
}

// At 32 bits the depth alone cannot tell RGBA from CMYK, so the device decides. Depths other than
// 1, 24 and 32 are taken as grey.
int32_t ripImageColourType(uint8_t bitsPerPixel, uint8_t device) {
  switch (bitsPerPixel) {
    case 1: return DVK_COLOUR_BITS1;
    case 24: return DVK_COLOUR_RGB;
    case 32: return device == RIP_DEVICE_RGBA ? DVK_COLOUR_RGBA : DVK_COLOUR_CMYK;
    default: return DVK_COLOUR_GREY;
  }
}

int ripImageFormatFromStyle(int32_t colourFormat, uint32_t formatFlags, int32_t alphaFlag, uint8_t* outDevice,
                            uint32_t* outFormat) {
  uint32_t format;
  // The first flag found wins, in the order JPEG, PNG, TIFF, BMP: flags 0x11 give JPEG. The
  // multipage flag is looked at only once TIFF has been chosen.
  if (formatFlags & DVK_PICSTYLE_JPEG) format = RIP_FORMAT_JPEG;
  else if (formatFlags & DVK_PICSTYLE_PNG) format = RIP_FORMAT_PNG;
  else if (formatFlags & DVK_PICSTYLE_TIFF)
    format = formatFlags & DVK_PICSTYLE_TIFF_MULTIPAGE ? RIP_FORMAT_TIFF_OPEN : RIP_FORMAT_TIFF;
  else if (formatFlags & DVK_PICSTYLE_BMP) format = RIP_FORMAT_BMP;
  else {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Unknown image output format specified"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  const bool tiff = format == RIP_FORMAT_TIFF || format == RIP_FORMAT_TIFF_OPEN;
  uint8_t device;
  const char* refused = nullptr;
  switch (colourFormat) {
    case 1: device = RIP_DEVICE_BILEVEL; if (format == RIP_FORMAT_JPEG) refused = "Bitmap output not available for JPEG"; break;
    case 2: device = RIP_DEVICE_DITHERED; if (format == RIP_FORMAT_JPEG) refused = "Dithered output not available for JPEG"; break;
    case 3: device = RIP_DEVICE_GREY; break;
    case 4: device = alphaFlag ? RIP_DEVICE_RGBA : RIP_DEVICE_RGB; break;
    case 5: device = RIP_DEVICE_CMYK; if (!tiff) refused = "CMYK images supported for Tiff output only"; break;
    default:
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Output format does not support colour depth requested"));
      return DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (refused) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr(refused));
    return DVK_ERR_INVALID_ARG;
  }
  // The outputs are written only after both choices have passed, so on an error the caller's
  // variables keep their old values. Either pointer may be null.
  if (outDevice) *outDevice = device;
  if (outFormat) *outFormat = format;
  return 0;
}

namespace {

// The first band: the stream and its page. 0 or the error.
int openPicture(RendStruct* rs, uint8_t formatCode) {
  const Rip* job = rs->job;
  DVKImageStream* s = nullptr;
  // Only a TIFF run can go on with a stream that the job holds open; the other formats create a
  // new file even if the job has one.
  bool fromJob = formatCode == DVK_PICTURE_TIFF && job->openStream;
  if (fromJob) {
    s = job->openStream;
  } else {
    if (!job->fileName[0]) {
      DVKERR(DVK_ERR_BAD_FILENAME, "%s", "a picture file needs a file name");
      return DVK_ERR_BAD_FILENAME;
    }
    s = dvkImageStreamCreate(formatCode, job->fileName);
    if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // Stored before beginPage can fail, so that ripImageWriterAbort finds the stream and the
  // ownership flag that tells it whether to close it.
  rs->out.stream = s;
  rs->out.ownsStream = fromJob ? 0 : 1;
  if (formatCode == DVK_PICTURE_TIFF) dvkImageStreamSetInvert(s, 1);
  if (formatCode == DVK_PICTURE_JPEG) dvkImageStreamSetQuality(s, job->jpegQuality);
  // An absent or empty text is passed as null. The UTF-8 copies are freed right after beginPage,
  // so a stream that needs them later must take its own copy during that call.
  char* caption = job->caption && job->caption[0] ? istrtoUTF8Alloc(job->caption) : nullptr;
  char* credit = job->credit && job->credit[0] ? istrtoUTF8Alloc(job->credit) : nullptr;
  double resolution = job->resolution ? (double)job->resolution : 72.0;
  int rc = s->beginPage(s, rs->geom.pixelWidth, rs->geom.pixelHeight, resolution, caption, credit,
                        ripImageColourType(rs->device.bitsPerPixel, rs->device.code));
  free(caption);
  free(credit);
  if (rc) return rc;
  s->components = rs->device.components;
  // A buffer left from an earlier picture is released first, as the pointer is about to be
  // overwritten.
  free(rs->band.rowBuffer);
  rs->band.rowBuffer = (uint8_t*)dvkMalloc((size_t)rs->geom.rowBytes + 8, "ImageWrite");
  if (!rs->band.rowBuffer) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "ImageWrite");
    return DVK_ERR_NO_MEMORY;
  }
  return 0;
}

// Rows of the band, first to end row, each copied into the row buffer (a stream may change a row
// it is given) and written.
int writeBand(RendStruct* rs, uint8_t formatCode) {
  // The stream test keeps band 1 from opening a second picture when one is already held. A later
  // band that finds no stream does not open one and fails below.
  if (rs->geom.bandIndex == 1 && !rs->out.stream) {
    if (int rc = openPicture(rs, formatCode)) return rc;
  }
  DVKImageStream* s = rs->out.stream;
  if (!s || !rs->band.rowBuffer) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "ImageWrite");
    return DVK_ERR_NO_MEMORY;
  }
  // The band's rows are rows of the drawing depth; dithered rows keep their bits at the start.
  const size_t stride = (size_t)rs->geom.rowBytes;
  // The bits of a row rounded up to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes at 1 bit
  // and (240 + 7) / 8 = 30 at 24 bits. The stride still sets the distance between rows.
  const size_t bytes = ((size_t)rs->device.bitsPerPixel * (size_t)rs->geom.pixelWidth + 7) / 8;
  const int32_t rows = rs->geom.endRow - rs->geom.firstRow;
  // Multiplied in 64 bits so that a large band cannot wrap and pass the test. A band with no rows
  // skips it, writes nothing and returns 0.
  if (rows > 0 && (int64_t)rows * (int64_t)stride > rs->geom.bandBytes) {
    DVKERR(DVK_ERR_INTERNAL, "band of %d rows larger than its bitmap", rows);
    return DVK_ERR_INTERNAL;
  }
  for (int32_t r = 0; r < rows; r++) {
    memcpy(rs->band.rowBuffer, rs->band.bitmap + (size_t)r * stride, bytes);
    if (int rc = s->writeRow(s, rs->band.rowBuffer)) return rc;
  }
  return 0;
}

}  // namespace

// The format code counts only in the band that opens the picture; later bands write to whichever
// stream the render holds.
int ripPngWriteBand(RendStruct* rs) { return writeBand(rs, DVK_PICTURE_PNG); }
int ripBmpWriteBand(RendStruct* rs) { return writeBand(rs, DVK_PICTURE_BMP); }
int ripTiffWriteBand(RendStruct* rs) { return writeBand(rs, DVK_PICTURE_TIFF); }
int ripJpegWriteBand(RendStruct* rs) { return writeBand(rs, DVK_PICTURE_JPEG); }

int ripImageWriterClose(RendStruct* rs) {
  free(rs->band.rowBuffer);
  rs->band.rowBuffer = nullptr;
  DVKImageStream* s = rs->out.stream;
  // Taken out of the render before it is closed, so that a later ripImageWriterAbort finds nothing
  // and cannot close it a second time.
  rs->out.stream = nullptr;
  if (!s) {
    // A run that drew no band made no picture.
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", "no picture was written");
    return DVK_ERR_WRITE_FAILED;
  }
  // The job's own stream stays open for its next page; the job closes it.
  if (!rs->out.ownsStream) return 0;
  return dvkImageStreamClose(s);
}

// A stream that belongs to the job is only let go of here, not closed.
void ripImageWriterAbort(RendStruct* rs) {
  DVKImageStream* s = rs->out.stream;
  rs->out.stream = nullptr;
  if (s && rs->out.ownsStream) {
    // The run's error stays the one recorded.
    int code = dvkErrorGetCode();
    // Copied into a string of its own because the close may record another error and replace the
    // message. With no error recorded beforehand, whatever the close reports is left standing.
    std::string message = code ? dvkErrorGetMessage() : "";
    dvkImageStreamClose(s);
    if (code) DVKERR(code, "%s", message.c_str());
  }
}

int dvkImageStreamCloseFile(DVKImageStream* s, int rc) {
  if (!s) return rc;
  // fclose stands before the test of rc, so the file is closed even when an earlier step failed;
  // that earlier error is then the one returned. The message reads the path, so the stream is
  // freed after it.
  if (s->file && fclose(static_cast<FILE*>(s->file)) != 0 && !rc) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write %s", s->path);
    rc = DVK_ERR_WRITE_FAILED;
  }
  free(s);
  return rc;
}
