// DCT decoder feed: JPEG through libjpeg (the 6.2 interface) with a source manager over the
// underlying feed and an error manager that records the error and jumps back to the call into the
// library. The functions that set a jump point hold no objects with destructors, so the jump never
// skips one.
#include "pdf/zpdctdecode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// Serves a JPEG as raw sample bytes, decoding one row at a time into a buffer that reads are
// copied from. Creating the feed only records its settings. A reset builds the libjpeg source,
// error and progress hooks, reads and checks the header and starts decompression; after that,
// reads pull rows from the library, which pulls compressed bytes from the underlying feed. Library
// errors come back by longjmp, so the jump buffer is armed again in each function that decodes.
// Reset, close and free share one release routine, which clears what it frees and so can run
// repeatedly.
constexpr size_t kSourceBuffer = 32768;
// Progressive JPEGs with thousands of scans take minutes to decode and are never made by encoders.
constexpr int kMaxScans = 1000;

// pub must stay the first member: libjpeg keeps a pointer to it, and the callbacks cast that
// pointer back to reach the jump buffer.
struct DCTError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// pub is first so that cinfo->src can be cast back to this type. buffer has room for size + 2
// bytes, and feed is borrowed: freeSource leaves it alone.
struct DCTSource {
  jpeg_source_mgr pub;
  ZPFeed* feed;
  JOCTET* buffer;
  size_t size;
};

// h must stay first, because the feed callbacks cast ZPFeed* to this type. The bytes of the row
// not yet read are rowPos to rowSize - 1; when the two are equal the next read has to decode a
// row.
struct DCTFeed {
  ZPFeed h;
  jpeg_decompress_struct cinfo;
  DCTError err;
  jpeg_progress_mgr progress;
  DCTSource* source;
  uint8_t created;  // jpeg_create_decompress was called
  uint8_t started;  // decompression runs and rows can be read
  uint8_t* row;
  size_t rowSize;
  size_t rowPos;
  ZPDCTParams params;
  // Bytes handed out since the last reset, compared with limit before another row is decoded.
  int64_t delivered;
  int64_t limit;
  uint8_t limitHit;
};

// libjpeg requires that error_exit does not return, so control leaves through the jump buffer
// armed by the function that made the library call.
void dctErrorExit(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  DVKERR(DVK_ERR_SYSTEM, "JPEG Engine error: %s", message);
  longjmp(reinterpret_cast<DCTError*>(cinfo->err)->jump, 1);
}

// Warnings (a premature end of the data among them) are not errors of ours.
void dctOutputMessage(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  dvkTrace(__FILE__, __LINE__, "JPEG: %s\n", message);
}

void dctProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // Scan 1000 still passes and scan 1001 stops the decoding. For a multi-scan file libjpeg reads
  // all scans inside jpeg_start_decompress, so the check has to sit in this callback and cannot
  // wait for the first row.
  if (d->input_scan_number > kMaxScans) {
    DVKERR(DVK_ERR_SYSTEM, "JPEG Engine error: more than %d scans", kMaxScans);
    longjmp(reinterpret_cast<DCTError*>(cinfo->err)->jump, 1);
  }
}

void sourceInit(j_decompress_ptr) {}

boolean sourceFill(j_decompress_ptr cinfo) {
  auto* s = reinterpret_cast<DCTSource*>(cinfo->src);
  int64_t n = zpFeedRead(s->feed, s->buffer, static_cast<int64_t>(s->size));
  if (n <= 0) {
    // The data ended early: an end-of-image marker lets libjpeg finish the image.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s->buffer[0] = 0xFF;
    s->buffer[1] = JPEG_EOI;
    n = 2;
  }
  // Both fields are set together on each path, and n is at least 1 here, as libjpeg expects from a
  // fill that returns TRUE.
  s->pub.next_input_byte = s->buffer;
  s->pub.bytes_in_buffer = static_cast<size_t>(n);
  return TRUE;
}

void sourceSkip(j_decompress_ptr cinfo, long count) {
  auto* s = reinterpret_cast<DCTSource*>(cinfo->src);
  if (count <= 0) return;
  // With 10000 bytes buffered and 50000 to skip, 40000 remain after the first pass, a full refill
  // of 32768 leaves 7232, and the next buffer is advanced by that much. A skip of exactly the
  // buffered amount leaves 0 bytes, and libjpeg asks for more when it needs them.
  while (count > static_cast<long>(s->pub.bytes_in_buffer)) {
    count -= static_cast<long>(s->pub.bytes_in_buffer);
    sourceFill(cinfo);
  }
  s->pub.next_input_byte += count;
  s->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void sourceTerm(j_decompress_ptr) {}

void freeSource(DCTFeed* f) {
  if (!f->source) return;
  std::free(f->source->buffer);
  std::free(f->source);
  f->source = nullptr;
  f->cinfo.src = nullptr;
}

// Ends the decompression and frees what the last reset made.
void releaseDecoder(DCTFeed* f) {
  if (f->created) {
    // Armed again because the abort may raise an error, and the buffer may still describe a
    // function that has already returned. After a jump the destroy below still runs.
    if (!setjmp(f->err.jump)) {
      jpeg_abort_decompress(&f->cinfo);
    }
    jpeg_destroy_decompress(&f->cinfo);
    f->created = 0;
  }
  freeSource(f);
  std::free(f->row);
  f->row = nullptr;
  f->rowSize = f->rowPos = 0;
  f->started = 0;
}

// Decodes the next row into the row buffer; false at the end or on an error.
bool readScanline(DCTFeed* f) {
  if (!f->started || f->cinfo.output_scanline >= f->cinfo.output_height) return false;
  // The setjmp of an earlier call is void once that call has returned, so each row arms its own.
  // An error clears started, which makes later calls return false without entering the library
  // again.
  if (setjmp(f->err.jump)) {
    f->started = 0;
    return false;
  }
  JSAMPROW rows[1] = {f->row};
  if (jpeg_read_scanlines(&f->cinfo, rows, 1) != 1) return false;
  f->rowPos = 0;
  return true;
}

int64_t dctRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* f = reinterpret_cast<DCTFeed*>(feed);
  if (!buffer || n <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  while (got < n) {
    if (f->rowPos >= f->rowSize) {
      // Checked only when a new row is needed, so output can pass the limit by less than one row:
      // with rows of 300 bytes and a limit of 1000, four rows (1200 bytes) are delivered before
      // the stop. limitHit keeps the error from being recorded again on later reads.
      if (f->delivered >= f->limit) {
        if (!f->limitHit) {
          f->limitHit = 1;
          DVKERR(DVK_ERR_LIMIT_CHECK, "Decoded data exceeds the limit of %lld bytes", static_cast<long long>(f->limit));
        }
        break;
      }
      if (!readScanline(f)) break;
    }
    int64_t take = static_cast<int64_t>(f->rowSize - f->rowPos);
    // A row may span several reads. With rows of 300 bytes, a read of 1000 takes three whole rows
    // and 100 bytes of the fourth, and the next read goes on at rowPos 100.
    if (take > n - got) take = n - got;
    std::memcpy(out + got, f->row + f->rowPos, static_cast<size_t>(take));
    f->rowPos += static_cast<size_t>(take);
    f->delivered += take;
    got += take;
  }
  // Only a short read sets the end flag: a read that takes exactly the last byte leaves it at 0,
  // and the following one returns 0 and sets it.
  if (got < n) f->h.ended = 1;
  return got;
}

int dctGetc(ZPFeed* feed) {
  uint8_t c;
  return dctRead(feed, &c, 1) == 1 ? c : -1;
}

int dctEof(ZPFeed* feed) { return feed->ended; }

void dctSeek(ZPFeed*, int64_t, int) {}

int64_t dctTell(ZPFeed*) { return 0; }

void dctFree(ZPFeed* feed) {
  if (!feed) return;
  auto* f = reinterpret_cast<DCTFeed*>(feed);
  releaseDecoder(f);
  std::free(f);
}

// The copy starts undecoded with the same parameters, scale included, and needs its own reset. If
// it cannot be made, the reopened underlying feed is freed here, as nothing else holds it.
ZPFeed* dctReopen(ZPFeed* feed, ZPStream* stream) {
  auto* f = reinterpret_cast<DCTFeed*>(feed);
  ZPFeed* under = zpFeedReopen(f->h.underlying, stream);
  if (!under) return nullptr;
  ZPFeed* copy = zpDCTFeedCreateParams(under, f->h.size, &f->params);
  if (!copy) zpFeedFree(under);
  return copy;
}

// The header checks of a reset: 0 or the error code (recorded).
int checkImage(DCTFeed* f) {
  const jpeg_decompress_struct& c = f->cinfo;
  int64_t pixels = int64_t(c.image_width) * c.image_height;
  // Measured on the full size from the header, before any scaling, with one byte per component.
  if (pixels <= 0 || pixels * c.num_components > f->limit) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "JPEG image of %u x %u x %d is too large", c.image_width, c.image_height,
           c.num_components);
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  // An image far larger than its dictionary says is never drawn whole: refuse to decode it.
  int64_t declared = int64_t(f->params.width) * f->params.height;
  // Both tests must hold. For a declared 1000 x 500 the bound is 2000000 pixels, so 2000 x 1000
  // passes and 2001 x 1000 is refused; up to 1048576 pixels pass whatever the dictionary says.
  if (f->params.width > 0 && f->params.height > 0 && pixels > 4 * declared && pixels > (int64_t(1) << 20)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "JPEG image of %u x %u does not match its image of %d x %d", c.image_width,
           c.image_height, f->params.width, f->params.height);
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  return 0;
}

}  // namespace

int zpDCTFeedReset(ZPFeed* feed) {
  if (!feed || feed->kind != ZPFEED_DCT) return 0;
  auto* f = reinterpret_cast<DCTFeed*>(feed);
  releaseDecoder(f);
  f->delivered = 0;
  f->limitHit = 0;
  f->h.ended = 1;  // until the decompression has started

  f->source = static_cast<DCTSource*>(dvkCalloc(sizeof(DCTSource), "jpeg Data feed"));
  if (!f->source) return DVK_ERR_NO_MEMORY;
  // One byte at a time for inline data (two bytes of room for the end-of-image marker).
  f->source->size = f->h.inlineData ? 1 : kSourceBuffer;
  f->source->buffer = static_cast<JOCTET*>(dvkMalloc(f->source->size + 2, "JPEG low level buffer"));
  if (!f->source->buffer) {
    freeSource(f);
    return DVK_ERR_NO_MEMORY;
  }
  f->source->feed = f->h.underlying;
  f->source->pub.init_source = sourceInit;
  f->source->pub.fill_input_buffer = sourceFill;
  f->source->pub.skip_input_data = sourceSkip;
  f->source->pub.resync_to_restart = jpeg_resync_to_restart;
  f->source->pub.term_source = sourceTerm;

  f->cinfo.err = jpeg_std_error(&f->err.pub);
  f->err.pub.error_exit = dctErrorExit;
  f->err.pub.output_message = dctOutputMessage;
  // Armed before the library object is made, since creating it can fail too; created is still 0
  // then, so the release skips the destroy.
  if (setjmp(f->err.jump)) {
    releaseDecoder(f);
    return DVK_ERR_SYSTEM;
  }
  jpeg_create_decompress(&f->cinfo);
  f->created = 1;
  f->cinfo.mem->max_memory_to_use = static_cast<long>(f->limit);
  // The hooks are attached after jpeg_create_decompress because that call zeroes the structure
  // except for err and the client data.
  f->progress.progress_monitor = dctProgress;
  f->cinfo.progress = &f->progress;
  f->cinfo.src = &f->source->pub;
  if (jpeg_read_header(&f->cinfo, TRUE) != JPEG_HEADER_OK) {
    DVKERR(DVK_ERR_SYSTEM, "JPEG Engine error: %s", "no image in the data");
    releaseDecoder(f);
    return DVK_ERR_SYSTEM;
  }
  int code = checkImage(f);
  if (code) {
    releaseDecoder(f);
    return code;
  }
  int components = f->cinfo.num_components;
  // 0 says the samples are stored untransformed, 1 that they are YCbCr or YCCK; other values keep
  // what libjpeg chose from the markers. This and the scale take effect only between reading the
  // header and starting.
  if (f->params.colorTransform == 0 && (components == 3 || components == 4)) {
    f->cinfo.jpeg_color_space = components == 3 ? JCS_RGB : JCS_CMYK;
    f->cinfo.out_color_space = components == 3 ? JCS_RGB : JCS_CMYK;
  } else if (f->params.colorTransform == 1 && (components == 3 || components == 4)) {
    f->cinfo.jpeg_color_space = components == 3 ? JCS_YCbCr : JCS_YCCK;
    f->cinfo.out_color_space = components == 3 ? JCS_RGB : JCS_CMYK;
  }
  int32_t denominator = f->params.scaleDenominator;
  if (denominator == 2 || denominator == 4 || denominator == 8) {
    f->cinfo.scale_num = 1;
    f->cinfo.scale_denom = static_cast<unsigned int>(denominator);
  }
  jpeg_start_decompress(&f->cinfo);
  f->rowSize = static_cast<size_t>(f->cinfo.output_width) * static_cast<size_t>(f->cinfo.output_components);
  f->row = static_cast<uint8_t*>(dvkMalloc(f->rowSize, "DCT ScanBuff"));
  if (!f->row) {
    releaseDecoder(f);
    return DVK_ERR_NO_MEMORY;
  }
  // Marks the buffer as used up, so the first read decodes row 0.
  f->rowPos = f->rowSize;
  f->started = 1;
  f->h.ended = 0;
  return 0;
}

void zpDCTFeedRelease(ZPFeed* feed) {
  if (!feed || feed->kind != ZPFEED_DCT) return;
  releaseDecoder(reinterpret_cast<DCTFeed*>(feed));
  feed->ended = 1;
}

int zpDCTFeedGetInfo(ZPFeed* feed, int32_t* width, int32_t* height, int32_t* components) {
  if (!feed || feed->kind != ZPFEED_DCT) return DVK_ERR_UNEXPECTED_FORMAT;
  auto* f = reinterpret_cast<DCTFeed*>(feed);
  // output_width stays 0 until decompression has been set up. After an error in a later row the
  // size can still be asked for, as created remains set until the release.
  if (!f->created || f->cinfo.output_width == 0) return DVK_ERR_UNEXPECTED_FORMAT;
  if (width) *width = static_cast<int32_t>(f->cinfo.output_width);
  if (height) *height = static_cast<int32_t>(f->cinfo.output_height);
  if (components) *components = f->cinfo.output_components;
  return 0;
}

void zpDCTParamsDefault(ZPDCTParams* params) {
  if (!params) return;
  params->colorTransform = -1;
  params->width = 0;
  params->height = 0;
  params->scaleDenominator = 1;
}

void zpDCTFeedSetScale(ZPFeed* feed, int32_t denominator) {
  if (!feed || feed->kind != ZPFEED_DCT) return;
  reinterpret_cast<DCTFeed*>(feed)->params.scaleDenominator = denominator;
}

ZPFeed* zpDCTFeedCreateParams(ZPFeed* underlying, int64_t size, const ZPDCTParams* params) {
  // Zeroed memory matters: created, source and row must be 0 for a free or first reset to find
  // nothing to release.
  auto* f = static_cast<DCTFeed*>(dvkCalloc(sizeof(DCTFeed), "DCT Feed"));
  if (!f) return nullptr;
  zpFeedInit(&f->h, ZPFEED_DCT);
  f->h.free = dctFree;
  f->h.reopen = dctReopen;
  f->h.eof = dctEof;
  f->h.getc = dctGetc;
  f->h.read = dctRead;
  f->h.seek = dctSeek;
  f->h.tell = dctTell;
  f->h.reset = zpDCTFeedReset;
  f->h.close = zpDCTFeedRelease;
  f->h.size = size;
  f->h.underlying = underlying;
  f->h.start = zpFeedTell(underlying);
  zpDCTParamsDefault(&f->params);
  if (params) f->params = *params;
  f->limit = zpDecoderGetOutputLimit();
  f->h.ended = 1;  // nothing to read before the first reset
  return &f->h;
}

ZPFeed* zpDCTFeedCreate(ZPFeed* underlying, int64_t size) { return zpDCTFeedCreateParams(underlying, size, nullptr); }
