// JPX decoder feed: JPEG 2000 through OpenJPEG, reading the stream data from memory through
// OpenJPEG's stream callbacks. The decoded components are delivered row by row, interleaved.
#include "pdf/zpjp2000.h"

#include <openjpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

constexpr int64_t kProbeBytes = int64_t(9) << 20;  // image queries reduce images of this size
constexpr uint32_t kMaxComponents = 64;

struct JP2Feed {
  ZPFeed h;
  int32_t dictWidth;
  int32_t dictHeight;
  int reduction;        // resolution levels dropped; kept across resets
  uint8_t probe;        // decode the header only and choose the reduction
  uint8_t failed;       // OpenJPEG reported a failure
  uint8_t blank;        // nothing decodable: bytes of 255 stand in
  uint8_t decoded;
  uint8_t refused;      // the header broke a bound: no other format is tried
  uint8_t opacity;      // deliver the first opacity channel alone, as 8-bit samples
  uint64_t cdefOpacity; // components the file's channel definitions name opacity (bit per component)
  opj_image_t* image;
  ZPJP2Info info;
  uint32_t channel[kMaxComponents];  // the components delivered, in order
  int bits;             // bits per delivered sample: 1, 2, 4 or 8
  uint8_t* row;
  size_t rowSize;
  size_t rowPos;
  int32_t nextRow;
  int64_t blankLeft;
  int64_t delivered;
  int64_t limit;
  uint8_t limitHit;
};

struct MemStream {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

OPJ_SIZE_T memRead(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* m = static_cast<MemStream*>(user);
  if (m->pos >= m->size) return static_cast<OPJ_SIZE_T>(-1);
  size_t take = m->size - m->pos < n ? m->size - m->pos : n;
  std::memcpy(buffer, m->data + m->pos, take);
  m->pos += take;
  return take;
}

OPJ_OFF_T memSkip(OPJ_OFF_T n, void* user) {
  auto* m = static_cast<MemStream*>(user);
  if (n < 0) {
    OPJ_OFF_T back = static_cast<OPJ_OFF_T>(m->pos) < -n ? static_cast<OPJ_OFF_T>(m->pos) : -n;
    m->pos -= static_cast<size_t>(back);
    return -back;
  }
  size_t left = m->size - m->pos;
  size_t take = static_cast<uint64_t>(n) < left ? static_cast<size_t>(n) : left;
  m->pos += take;
  return static_cast<OPJ_OFF_T>(take);
}

OPJ_BOOL memSeek(OPJ_OFF_T position, void* user) {
  auto* m = static_cast<MemStream*>(user);
  if (position < 0 || static_cast<uint64_t>(position) > m->size) return OPJ_FALSE;
  m->pos = static_cast<size_t>(position);
  return OPJ_TRUE;
}

void onError(const char* message, void* user) {
  if (message && std::strstr(message, "Failed")) static_cast<JP2Feed*>(user)->failed = 1;
}

void onQuiet(const char*, void*) {}

bool versionAtLeast(const char* version, int major, int minor) {
  int a = 0, b = 0;
  if (!version || std::sscanf(version, "%d.%d", &a, &b) != 2) return false;
  return a > major || (a == major && b >= minor);
}

void releaseImage(JP2Feed* f) {
  if (f->image) opj_image_destroy(f->image);
  f->image = nullptr;
  std::free(f->row);
  f->row = nullptr;
  f->rowSize = f->rowPos = 0;
  f->decoded = 0;
}

inline int32_t ceilShift(uint32_t v, int r) { return static_cast<int32_t>((uint64_t(v) + (uint64_t(1) << r) - 1) >> r); }

// Resolution levels of the first tile's first component, 0 when unknown.
int resolutionLevels(opj_codec_t* codec) {
  opj_codestream_info_v2_t* cs = opj_get_cstr_info(codec);
  if (!cs) return 0;
  int levels = cs->m_default_tile_info.tccp_info ? static_cast<int>(cs->m_default_tile_info.tccp_info[0].numresolutions) : 0;
  opj_destroy_cstr_info(&cs);
  return levels;
}

// Checks a read header against the bounds: 0 or error 14 (recorded).
int checkHeader(JP2Feed* f, const opj_image_t* image) {
  if (!image || image->numcomps < 1 || image->numcomps > kMaxComponents || image->x1 <= image->x0 ||
      image->y1 <= image->y0)
    return DVK_ERR_UNEXPECTED_FORMAT;
  int64_t pixels = int64_t(image->x1 - image->x0) * (image->y1 - image->y0);
  // OpenJPEG holds every sample as a 32-bit value.
  int64_t samples = 0;
  for (uint32_t i = 0; i < image->numcomps; ++i) {
    const opj_image_comp_t& c = image->comps[i];
    if (c.prec < 1 || c.prec > 31) return DVK_ERR_UNEXPECTED_FORMAT;
    samples += int64_t(c.w) * c.h;
  }
  if (samples * 4 > f->limit) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "JPEG2000 image of %u x %u x %u is too large", image->x1 - image->x0,
           image->y1 - image->y0, image->numcomps);
    f->refused = 1;
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  int64_t declared = int64_t(f->dictWidth) * f->dictHeight;
  if (f->dictWidth > 0 && f->dictHeight > 0 && pixels > 4 * declared && pixels > (int64_t(1) << 20)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "JPEG2000 image of %u x %u does not match its image of %d x %d",
           image->x1 - image->x0, image->y1 - image->y0, f->dictWidth, f->dictHeight);
    f->refused = 1;
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  return 0;
}

// The components that a JP2 file's channel definition box (jp2h/cdef) names opacity or
// premultiplied opacity, a bit per component; 0 for a codestream or a file without the box.
uint64_t cdefOpacityOf(const uint8_t* data, size_t size) {
  auto be32 = [](const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; };
  auto be16 = [](const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; };
  // Boxes of [from, to): calls each (type, body, body size); a box that runs past the end ends the walk.
  auto walk = [&](size_t from, size_t to, auto&& each) {
    while (from + 8 <= to) {
      uint64_t length = be32(data + from);
      size_t header = 8;
      if (length == 1) {
        if (from + 16 > to) return;
        length = uint64_t(be32(data + from + 8)) << 32 | be32(data + from + 12);
        header = 16;
      } else if (length == 0) {
        length = to - from;
      }
      if (length < header || length > to - from) return;
      if (each(data + from + 4, from + header, static_cast<size_t>(length) - header)) return;
      from += static_cast<size_t>(length);
    }
  };
  uint64_t mask = 0;
  walk(0, size, [&](const uint8_t* type, size_t body, size_t bodySize) {
    if (std::memcmp(type, "jp2h", 4) != 0) return false;
    walk(body, body + bodySize, [&](const uint8_t* inner, size_t at, size_t n) {
      if (std::memcmp(inner, "cdef", 4) != 0 || n < 2) return false;
      uint32_t count = be16(data + at);
      for (uint32_t k = 0; k < count && 2 + 6 * (k + 1) <= n; ++k) {
        const uint8_t* e = data + at + 2 + 6 * k;
        uint32_t channel = be16(e), type = be16(e + 2);
        if ((type == 1 || type == 2) && channel < 64) mask |= uint64_t(1) << channel;
      }
      return true;
    });
    return true;
  });
  return mask;
}

// Sizes of the image at the current reduction.
void fillInfo(JP2Feed* f, const opj_image_t* image) {
  int r = f->reduction;
  f->info.fullWidth = static_cast<int32_t>(image->x1 - image->x0);
  f->info.fullHeight = static_cast<int32_t>(image->y1 - image->y0);
  f->info.width = ceilShift(image->x1, r) - ceilShift(image->x0, r);
  f->info.height = ceilShift(image->y1, r) - ceilShift(image->y0, r);
  f->info.reduction = r;
  // The colour components are delivered; opacity channels (named so by the file's channel
  // definitions) are the image's soft mask, delivered alone when asked for.
  // The decoder marks them once it has decoded; a header read alone has the file's definitions.
  bool marked = false;
  for (uint32_t i = 0; i < image->numcomps; ++i) marked = marked || image->comps[i].alpha;
  uint32_t colour = 0, opacity = 0;
  for (uint32_t i = 0; i < image->numcomps; ++i) {
    if (marked ? image->comps[i].alpha != 0 : (i < 64 && (f->cdefOpacity >> i & 1))) {
      if (opacity++ == 0 && f->opacity) f->channel[0] = i;
    } else if (!f->opacity) {
      f->channel[colour++] = i;
    }
  }
  if (!f->opacity && colour == 0)  // nothing but opacity: delivered as it is
    for (uint32_t i = 0; i < image->numcomps; ++i) f->channel[colour++] = i;
  f->info.opacityChannels = static_cast<int32_t>(opacity);
  f->info.channels = static_cast<int32_t>(f->opacity ? (opacity ? 1 : 0) : colour);
  // Components of 1, 2, 4 or 8 bits alike are packed as they are; anything else becomes 8 bits.
  // Opacity is always delivered in 8 bits.
  int prec = f->info.channels > 0 ? static_cast<int>(image->comps[f->channel[0]].prec) : 8;
  bool same = !f->opacity;
  for (int32_t i = 1; i < f->info.channels; ++i)
    same = same && static_cast<int>(image->comps[f->channel[i]].prec) == prec;
  f->bits = same && (prec == 1 || prec == 2 || prec == 4 || prec == 8) ? prec : 8;
  f->info.bitsPerComponent = f->bits;
}

// One attempt with a codec format; the image or NULL.
opj_image_t* tryFormat(JP2Feed* f, OPJ_CODEC_FORMAT format, const uint8_t* data, size_t size) {
  opj_codec_t* codec = opj_create_decompress(format);
  if (!codec) return nullptr;
  opj_set_error_handler(codec, onError, f);
  opj_set_warning_handler(codec, onQuiet, f);
  opj_set_info_handler(codec, onQuiet, f);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  params.cp_reduce = static_cast<OPJ_UINT32>(f->reduction);
  MemStream mem{data, size, 0};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  opj_image_t* image = nullptr;
  f->failed = 0;
  if (stream) {
    opj_stream_set_user_data(stream, &mem, nullptr);
    opj_stream_set_user_data_length(stream, size);
    opj_stream_set_read_function(stream, memRead);
    opj_stream_set_skip_function(stream, memSkip);
    opj_stream_set_seek_function(stream, memSeek);
  }
  if (stream && opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image)) {
    if (checkHeader(f, image) != 0) {
      opj_image_destroy(image);
      image = nullptr;
    } else if (f->probe) {
      // Reduce until the image falls below the probe size, while the codestream has the levels.
      int levels = resolutionLevels(codec);
      for (;;) {
        fillInfo(f, image);
        int64_t bytes = (int64_t(f->info.width) * f->info.channels * f->bits + 7) / 8 * f->info.height;
        if (bytes < kProbeBytes || f->reduction + 1 >= levels) break;
        ++f->reduction;
      }
    } else {
      bool ok = opj_set_decode_area(codec, image, 0, 0, 0, 0) && !f->failed &&
                opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
      // A failure that OpenJPEG reports as such drops the image; otherwise what was decoded stays.
      bool usable = ok || !f->failed;
      for (uint32_t i = 0; usable && i < image->numcomps; ++i) usable = image->comps[i].data != nullptr;
      if (!usable) {
        opj_image_destroy(image);
        image = nullptr;
      }
    }
  } else if (image) {
    opj_image_destroy(image);
    image = nullptr;
  }
  if (stream) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  return image;
}

// Packs the next row of samples into the row buffer.
void packRow(JP2Feed* f) {
  const opj_image_t* image = f->image;
  int32_t width = f->info.width, height = f->info.height, y = f->nextRow++;
  std::memset(f->row, 0, f->rowSize);
  int64_t bit = 0;
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t c = 0; c < f->info.channels; ++c) {
      const opj_image_comp_t& comp = image->comps[f->channel[c]];
      // Subsampled components cover the image with fewer samples.
      int64_t cx = comp.w == static_cast<OPJ_UINT32>(width) ? x : int64_t(x) * comp.w / width;
      int64_t cy = comp.h == static_cast<OPJ_UINT32>(height) ? y : int64_t(y) * comp.h / height;
      if (cx >= comp.w) cx = comp.w - 1;
      if (cy >= comp.h) cy = comp.h - 1;
      int64_t v = comp.data[cy * comp.w + cx];
      int prec = static_cast<int>(comp.prec);
      if (comp.sgnd) v += int64_t(1) << (prec - 1);
      int64_t top = (int64_t(1) << prec) - 1;
      if (v < 0) v = 0;
      if (v > top) v = top;
      uint32_t sample;
      if (f->bits == prec)
        sample = static_cast<uint32_t>(v);
      else if (prec > 8)
        sample = static_cast<uint32_t>(v >> (prec - 8));
      else
        sample = static_cast<uint32_t>(v * 255 / top);
      if (f->bits == 8) {
        f->row[bit >> 3] = static_cast<uint8_t>(sample);
      } else {
        int shift = 8 - f->bits - static_cast<int>(bit & 7);
        f->row[bit >> 3] |= static_cast<uint8_t>(sample << shift);
      }
      bit += f->bits;
    }
  }
  f->rowPos = 0;
}

int64_t jp2Read(ZPFeed* feed, void* buffer, int64_t n) {
  auto* f = reinterpret_cast<JP2Feed*>(feed);
  if (!buffer || n <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  if (f->blank) {
    got = n < f->blankLeft ? n : f->blankLeft;
    std::memset(out, 0xFF, static_cast<size_t>(got));
    f->blankLeft -= got;
  } else {
    while (got < n && f->decoded) {
      if (f->rowPos >= f->rowSize) {
        if (f->nextRow >= f->info.height) break;
        packRow(f);
      }
      int64_t take = static_cast<int64_t>(f->rowSize - f->rowPos);
      if (take > n - got) take = n - got;
      std::memcpy(out + got, f->row + f->rowPos, static_cast<size_t>(take));
      f->rowPos += static_cast<size_t>(take);
      got += take;
    }
  }
  f->delivered += got;
  if (got < n) f->h.ended = 1;
  return got;
}

int jp2Getc(ZPFeed* feed) {
  uint8_t c;
  return jp2Read(feed, &c, 1) == 1 ? c : -1;
}

int jp2Eof(ZPFeed* feed) { return feed->ended; }

void jp2Seek(ZPFeed*, int64_t, int) {}

int64_t jp2Tell(ZPFeed*) { return 0; }

void jp2Free(ZPFeed* feed) {
  if (!feed) return;
  releaseImage(reinterpret_cast<JP2Feed*>(feed));
  std::free(feed);
}

ZPFeed* jp2Reopen(ZPFeed* feed, ZPStream* stream) {
  auto* f = reinterpret_cast<JP2Feed*>(feed);
  ZPFeed* under = zpFeedReopen(f->h.underlying, stream);
  if (!under) return nullptr;
  ZPFeed* copy = zpJP2FeedCreateSized(under, f->h.size, f->dictWidth, f->dictHeight);
  if (!copy) {
    zpFeedFree(under);
    return nullptr;
  }
  reinterpret_cast<JP2Feed*>(copy)->reduction = f->reduction;
  return copy;
}

// Makes the feed deliver bytes of 255 for as much as the image dictionary calls for.
int goBlank(JP2Feed* f, int code) {
  f->blank = 1;
  f->blankLeft = f->dictWidth > 0 && f->dictHeight > 0 ? int64_t(f->dictWidth) * f->dictHeight * 4 : 0;
  if (f->blankLeft > f->limit) f->blankLeft = f->limit;
  f->h.ended = f->blankLeft == 0;
  return code;
}

// The whole stream data in a new block; its size in *size. NULL when there is none.
uint8_t* readAllData(JP2Feed* f, size_t* size) {
  size_t capacity = 65536, used = 0;
  auto* data = static_cast<uint8_t*>(dvkMalloc(capacity + 1, "zpJP2FeedReset"));
  if (!data) return nullptr;
  for (;;) {
    if (used == capacity) {
      if (static_cast<int64_t>(capacity) >= f->limit) break;  // raw data beyond the bound is not read
      auto* bigger = static_cast<uint8_t*>(dvkRealloc(data, capacity * 2 + 1, "zpJP2FeedReset"));
      if (!bigger) {
        std::free(data);
        return nullptr;
      }
      data = bigger;
      capacity *= 2;
    }
    int64_t n = zpFeedRead(f->h.underlying, data + used, static_cast<int64_t>(capacity - used));
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  // A Length that runs past the end of the stream: the data ends before "endstream".
  static const char kEnd[] = "endstream";
  if (used >= sizeof kEnd - 1) {
    for (size_t i = 0; i + sizeof kEnd - 1 <= used; ++i)
      if (data[i] == 'e' && std::memcmp(data + i, kEnd, sizeof kEnd - 1) == 0) {
        used = i;
        break;
      }
  }
  *size = used;
  return data;
}

}  // namespace

int zpJP2FeedReset(ZPFeed* feed) {
  if (!feed || feed->kind != ZPFEED_JPX) return 0;
  auto* f = reinterpret_cast<JP2Feed*>(feed);
  releaseImage(f);
  f->blank = 0;
  f->nextRow = 0;
  f->delivered = 0;
  f->limitHit = 0;
  f->h.ended = 1;

  if (!versionAtLeast(opj_version(), 2, 3)) {
    DVKERR(DVK_ERR_SYSTEM, "OpenJpeg library is not '%s' but '%s'", "2.3.0 or later", opj_version());
    return goBlank(f, DVK_ERR_SYSTEM);
  }
  size_t size = 0;
  uint8_t* data = readAllData(f, &size);
  if (!data) return goBlank(f, DVK_ERR_NO_MEMORY);

  // The signature decides the first format to try; the others follow.
  static const uint8_t kJ2KMagic[] = {0xFF, 0x4F, 0xFF, 0x51};
  OPJ_CODEC_FORMAT order[3] = {OPJ_CODEC_JP2, OPJ_CODEC_J2K, OPJ_CODEC_JPT};
  if (size >= 4 && std::memcmp(data, kJ2KMagic, 4) == 0) {
    order[0] = OPJ_CODEC_J2K;
    order[1] = OPJ_CODEC_JP2;
  }
  opj_image_t* image = nullptr;
  f->refused = 0;
  f->cdefOpacity = cdefOpacityOf(data, size);
  for (OPJ_CODEC_FORMAT format : order) {
    if (size == 0 || f->refused) break;
    image = tryFormat(f, format, data, size);
    if (image) break;
  }
  std::free(data);
  if (!image) {
    if (f->refused) return goBlank(f, DVK_ERR_UNEXPECTED_FORMAT);
    DVKERR(DVK_ERR_OPEN_FAILED, "Unsupported type of JPEG2000 image");
    return goBlank(f, DVK_ERR_OPEN_FAILED);
  }
  fillInfo(f, image);
  if (f->probe) {
    // The query needs the sizes only.
    opj_image_destroy(image);
    return 0;
  }
  f->image = image;
  // The decoded components give the size actually delivered.
  f->info.width = static_cast<int32_t>(image->comps[0].w);
  f->info.height = static_cast<int32_t>(image->comps[0].h);
  for (uint32_t i = 1; i < image->numcomps; ++i) {
    if (static_cast<int32_t>(image->comps[i].w) > f->info.width) f->info.width = static_cast<int32_t>(image->comps[i].w);
    if (static_cast<int32_t>(image->comps[i].h) > f->info.height) f->info.height = static_cast<int32_t>(image->comps[i].h);
  }
  f->rowSize = static_cast<size_t>((int64_t(f->info.width) * f->info.channels * f->bits + 7) / 8);
  f->row = static_cast<uint8_t*>(dvkMalloc(f->rowSize ? f->rowSize : 1, "JP2 ScanBuff"));
  if (!f->row || f->info.width <= 0 || f->info.height <= 0 || f->info.channels <= 0) {
    int code = f->row ? DVK_ERR_UNEXPECTED_FORMAT : DVK_ERR_NO_MEMORY;
    releaseImage(f);
    return goBlank(f, code);
  }
  f->rowPos = f->rowSize;
  f->decoded = 1;
  f->h.ended = 0;
  return 0;
}

void zpJP2FeedRelease(ZPFeed* feed) {
  if (!feed || feed->kind != ZPFEED_JPX) return;
  releaseImage(reinterpret_cast<JP2Feed*>(feed));
  feed->ended = 1;
}

int zpJP2FeedGetInfo(ZPFeed* feed, ZPJP2Info* info) {
  if (!feed || feed->kind != ZPFEED_JPX) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Unable to load image");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  auto* f = reinterpret_cast<JP2Feed*>(feed);
  f->probe = 1;
  int code = zpFeedReset(feed);
  f->probe = 0;
  if (code || f->blank) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Unable to load image");
    zpJP2FeedRelease(feed);
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (info) *info = f->info;
  zpJP2FeedRelease(feed);
  return 0;
}

ZPFeed* zpJP2FeedCreateSized(ZPFeed* underlying, int64_t size, int32_t width, int32_t height) {
  auto* f = static_cast<JP2Feed*>(dvkCalloc(sizeof(JP2Feed), "JP2 Feed"));
  if (!f) return nullptr;
  zpFeedInit(&f->h, ZPFEED_JPX);
  f->h.free = jp2Free;
  f->h.reopen = jp2Reopen;
  f->h.eof = jp2Eof;
  f->h.getc = jp2Getc;
  f->h.read = jp2Read;
  f->h.seek = jp2Seek;
  f->h.tell = jp2Tell;
  f->h.reset = zpJP2FeedReset;
  f->h.close = zpJP2FeedRelease;
  f->h.size = size;
  f->h.underlying = underlying;
  f->h.start = zpFeedTell(underlying);
  f->dictWidth = width;
  f->dictHeight = height;
  f->limit = zpDecoderGetOutputLimit();
  f->h.ended = 1;
  return &f->h;
}

ZPFeed* zpJP2FeedCreate(ZPFeed* underlying, int64_t size) { return zpJP2FeedCreateSized(underlying, size, 0, 0); }

int zpJP2FeedDecodeOpacity(ZPFeed* feed, uint8_t** samples, int32_t* width, int32_t* height) {
  *samples = nullptr;
  *width = *height = 0;
  if (!feed || feed->kind != ZPFEED_JPX) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Unable to load image");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  auto* f = reinterpret_cast<JP2Feed*>(feed);
  f->opacity = 1;
  int code = zpFeedReset(feed);
  if (code == 0 && (f->blank || !f->decoded || f->info.opacityChannels == 0)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "JPEG2000 image without an opacity channel");
    code = DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (code == 0) {
    int64_t size = int64_t(f->info.width) * f->info.height;
    auto* data = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(size), "JP2 opacity"));
    if (!data) {
      code = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    } else {
      int64_t got = jp2Read(feed, data, size);
      // Samples the decoder did not give are transparent.
      if (got < size) std::memset(data + (got > 0 ? got : 0), 0, static_cast<size_t>(size - (got > 0 ? got : 0)));
      *samples = data;
      *width = f->info.width;
      *height = f->info.height;
    }
  }
  zpJP2FeedRelease(feed);
  f->opacity = 0;
  return code;
}
