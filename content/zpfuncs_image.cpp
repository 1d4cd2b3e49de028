// Image sample pre-loading, the per-document budget of decoded samples, the Decode mapping, pixel
// reads and the conversion of samples into the rasteriser's output colour space.
#include "content/zpfuncs_image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpiccprofile.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpdctdecode.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "content/zpdoccontent.h"

namespace {

ZPImageVisual* asImage(ZPVisual* v) {
  return v && (v->type == ZPVISUAL_IMAGE || v->type == ZPVISUAL_INLINE_IMAGE) ? reinterpret_cast<ZPImageVisual*>(v)
                                                                               : nullptr;
}

ZPImageDetails* detailsOf(ZPVisual* v) {
  ZPImageVisual* iv = asImage(v);
  return iv ? iv->image.details : nullptr;
}

bool isExempt(ZPVisual* v) {
  ZPImageDetails* d = detailsOf(v);
  return v->type == ZPVISUAL_INLINE_IMAGE || (d && d->stencil);
}

// Components of one sample as stored: decoded values (JPEG 2000) when set, else the stated ones.
int componentsOf(const ZPImageDetails* d) {
  if (d->stencil) return 1;
  if (d->codeStreamChannels) return d->codeStreamChannels;
  return d->colourSpace.count ? d->colourSpace.count : 1;
}

int bitsOf(const ZPImageDetails* d) {
  if (d->stencil) return 1;
  if (d->codeStreamPrecision) return d->codeStreamPrecision;
  return d->bitsPerComponent ? d->bitsPerComponent : 1;
}

// The actual width and height when known, else the stated ones.
uint32_t widthOf(const ZPImage& image) { return image.gridWidth ? image.gridWidth : image.width; }
uint32_t heightOf(const ZPImage& image) { return image.gridHeight ? image.gridHeight : image.height; }
// The size of the samples held: smaller than the image's when decoded for a small drawing.
uint32_t heldWidthOf(const ZPImageVisual* iv) {
  const ZPImageDetails* d = iv->image.details;
  return d && d->heldWidth ? d->heldWidth : widthOf(iv->image);
}
uint32_t heldHeightOf(const ZPImageVisual* iv) {
  const ZPImageDetails* d = iv->image.details;
  return d && d->heldHeight ? d->heldHeight : heightOf(iv->image);
}

ZPObj* findEntry(ZPDict* dict, const char* key) {
  if (!dict) return nullptr;
  ZPDictEntry* entry = zpDictFind(dict, zpNameIntern(key));
  if (!entry) return nullptr;
  ZPObj* value = &entry->value;
  if (value->kind == ZPOBJ_REF) value = zpDocGetObj(dict->doc, value->payload.ref);
  return value;
}

bool firstFilterIs(ZPDoc* doc, ZPStream* stream, const char* name) {
  ZPObj* filter = zpStreamGetFilter(doc, stream);
  if (filter && filter->kind == ZPOBJ_ARRAY && filter->payload.array)
    filter = zpArrayGetCount(filter->payload.array) > 0 ? zpArrayGet(filter->payload.array, 0) : nullptr;
  return filter && filter->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(filter->payload.name), name) == 0;
}

// Reads the Decode array (D in inline images) into the details record; an unreadable array leaves
// the samples as they are.
void readDecode(ZPStream* stream, ZPImageDetails* d) {
  ZPObj* decode = findEntry(stream->dict, "Decode");
  if (!decode && stream->isInline) decode = findEntry(stream->dict, "D");
  d->decodeFlag = 0;
  if (!decode || decode->kind != ZPOBJ_ARRAY || !decode->payload.array) return;
  if (zpImageReadDecode(d, decode->payload.array) != 0) {
    d->decodeFlag = 0;
    dvkErrorClear();
  }
}

// Components that one Decode pair each maps.
int decodeComponents(const ZPImageDetails* d) {
  if (d->stencil || d->colourSpace.kind == ZP_CS_INDEXED) return 1;
  return std::clamp<int>(componentsOf(d), 1, ZP_IMAGE_DECODE_MAX / 2);
}

// Reads up to size decoded bytes; the count read.
int64_t readAll(ZPStream* stream, uint8_t* buffer, int64_t size) {
  int64_t total = 0;
  while (total < size) {
    int64_t n = zpStreamRead(stream, buffer + total, size - total);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

uint8_t toByte(float value) {
  float v = value * 255.0f;
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// The samples of an image in an embedded profile's space into out, zpIccProfileOutputCount bytes
// a pixel, a row at a time. 0, or the error of a pixel outside the samples.
int convertThroughProfile(const ZPImageDetails* d, const ZPIccProfile* profile, uint32_t width, uint32_t height,
                          uint8_t* out) {
  int comps = componentsOf(d);
  int outCount = zpIccProfileOutputCount(profile);
  std::vector<uint8_t> row(static_cast<size_t>(width) * comps);
  float components[ZP_COLOUR_MAX_COMPONENTS];
  for (uint32_t y = 0; y < height; y++) {
    for (uint32_t x = 0; x < width; x++) {
      if (int rc = zpImageGetPixel(d, components, x, y, width)) return rc;
      // Whole levels: 8-bit samples come back as they were.
      for (int c = 0; c < comps; c++)
        row[static_cast<size_t>(x) * comps + c] =
            static_cast<uint8_t>(std::lround(std::clamp(components[c], 0.0f, 1.0f) * 255.0f));
    }
    zpIccProfileConvertRow(profile, row.data(), out + static_cast<size_t>(y) * width * outCount, width);
  }
  return 0;
}

}  // namespace

// ---- Sizes -----------------------------------------------------------------------------------------

int64_t zpImageSampleBytes(int64_t bits, int64_t components, int64_t width, int64_t height, int64_t* rowBytes) {
  if (rowBytes) *rowBytes = 0;
  int64_t rowBits = 0, total = 0;
  if (bits < 0 || components < 0 || width < 0 || height < 0 || __builtin_mul_overflow(bits, components, &rowBits) ||
      __builtin_mul_overflow(rowBits, width, &rowBits) || rowBits > INT64_MAX - 7)
    return -1;
  int64_t row = (rowBits + 7) / 8;
  if (__builtin_mul_overflow(row, height, &total)) return -1;
  if (rowBytes) *rowBytes = row;
  return total;
}

// ---- Budget ----------------------------------------------------------------------------------------

int64_t zpImageGetPreloadedTotal(ZPDoc* doc) { return doc ? zpDocContent(doc)->imageBytes : 0; }

void zpImageAddPreloadedTotal(ZPDoc* doc, int64_t delta) {
  if (doc) zpDocContent(doc)->imageBytes = std::max<int64_t>(0, zpDocContent(doc)->imageBytes + delta);
}

int zpImageCheckBudget(ZPDoc* doc, ZPVisual* image, int64_t size) {
  if (!image) return ZP_IMAGE_BUDGET_FULL;
  if (isExempt(image)) return ZP_IMAGE_BUDGET_EXEMPT;
  if (zpImageGetPreloadedTotal(doc) + size < ZP_IMAGE_BUDGET) return ZP_IMAGE_BUDGET_FITS;
  if (size >= ZP_IMAGE_BUDGET || !doc || !doc->pages) return ZP_IMAGE_BUDGET_FULL;
  ZPImageDetails* mine = detailsOf(image);
  for (int32_t i = 0; i < doc->pageCount; i++) {
    ZPPage* page = doc->pages[i];
    if (!page) continue;
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) {
      if (v == image || v->type != ZPVISUAL_IMAGE) continue;
      ZPImageDetails* d = detailsOf(v);
      if (!d || d == mine || (!d->data && !d->converted)) continue;
      zpImageFreePixels(doc, v);
      if (zpImageGetPreloadedTotal(doc) + size < ZP_IMAGE_BUDGET) return ZP_IMAGE_BUDGET_FITS;
    }
  }
  return ZP_IMAGE_BUDGET_FULL;
}

// ---- Decode and pixels -----------------------------------------------------------------------------

int zpImageReadDecode(ZPImageDetails* d, ZPArray* decode) {
  if (!d) return 0;
  int comps = decodeComponents(d);
  bool indexed = !d->stencil && d->colourSpace.kind == ZP_CS_INDEXED;
  int bits = bitsOf(d);
  float top = indexed && bits <= 16 ? static_cast<float>((1u << bits) - 1) : 1.0f;
  for (int i = 0; i < ZP_IMAGE_DECODE_MAX && i < ZP_IMAGE_DECODE_VALUES; i++) d->decode[i] = i % 2 ? top : 0.0f;
  int32_t n = decode ? std::min<int32_t>(zpArrayGetCount(decode), 2 * comps) : 0;
  for (int32_t i = 0; i < n; i++) {
    float value = 0;
    if (getRealFromObj(&value, zpArrayGet(decode, i)) != 0 || !std::isfinite(value)) {
      d->decode[0] = -1.0f;
      d->decodeFlag = 0;
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "image decode array\n");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    d->decode[i] = value;
  }
  d->decodeFlag = 1;
  return 0;
}

int zpImageDecodeApplied(const ZPImageDetails* d) {
  if (!d || !d->decodeFlag) return 0;
  if (!d->stencil && (d->colourSpace.kind == ZP_CS_LAB || d->codeStreamPrecision)) return 0;
  int bits = bitsOf(d);
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 ? 1 : 0;
}

void zpImageApplyDecode(ZPVisual* image, int64_t n) {
  ZPImageVisual* iv = asImage(image);
  ZPImageDetails* d = detailsOf(image);
  if (!iv || !d || !d->data || n <= 0 || !zpImageDecodeApplied(d)) return;
  n = std::min<int64_t>(n, d->dataLength);
  int bits = bitsOf(d);
  int comps = decodeComponents(d);
  int stored = d->stencil ? 1 : std::max(1, componentsOf(d));
  if (d->colourSpace.kind == ZP_CS_INDEXED) stored = 1;
  bool indexed = !d->stencil && d->colourSpace.kind == ZP_CS_INDEXED;
  const uint32_t top = (1u << bits) - 1;
  // Sample value v of component c becomes the stored value of Dmin + v (Dmax - Dmin) / top, a
  // component fraction (an index for Indexed images) scaled back to the sample's range.
  bool identity = true;
  for (int c = 0; c < comps; c++) {
    float want = indexed ? static_cast<float>(top) : 1.0f;
    if (d->decode[2 * c] != 0.0f || d->decode[2 * c + 1] != want) identity = false;
  }
  if (identity) return;
  auto map = [&](int c, uint32_t v) -> uint32_t {
    int k = std::min(c, comps - 1);
    double lo = d->decode[2 * k], hi = d->decode[2 * k + 1];
    double x = lo + static_cast<double>(v) * (hi - lo) / top;
    if (!indexed) x *= top;
    x = std::floor(x + 0.5);
    if (!(x > 0)) return 0;
    return x >= top ? top : static_cast<uint32_t>(x);
  };
  if (bits == 16) {
    for (int64_t i = 0; i + 1 < n; i += 2) {
      int c = static_cast<int>((i / 2) % stored);
      uint32_t v = map(c, static_cast<uint32_t>(d->data[i]) << 8 | d->data[i + 1]);
      d->data[i] = static_cast<uint8_t>(v >> 8);
      d->data[i + 1] = static_cast<uint8_t>(v);
    }
    return;
  }
  // A table per component; rows start on a byte, so the component of a sample counts from each
  // row's start.
  uint8_t table[ZP_IMAGE_DECODE_MAX / 2][256];
  int tables = std::min(stored, ZP_IMAGE_DECODE_MAX / 2);
  for (int c = 0; c < tables; c++)
    for (uint32_t v = 0; v <= top; v++) table[c][v] = static_cast<uint8_t>(map(c, v));
  int perByte = 8 / bits;
  int64_t samplesPerRow = static_cast<int64_t>(heldWidthOf(iv)) * stored;
  int64_t row = 0;
  if (zpImageSampleBytes(bits, stored, heldWidthOf(iv), 1, &row) <= 0) return;
  for (int64_t start = 0; start < n; start += row) {
    int64_t sample = 0;
    for (int64_t i = start; i < std::min(n, start + row); i++) {
      uint8_t byte = d->data[i], out = 0;
      for (int k = 0; k < perByte; k++, sample++) {
        int shift = 8 - bits * (k + 1);
        uint32_t v = (byte >> shift) & top;
        int c = static_cast<int>(std::min<int64_t>(sample, samplesPerRow - 1) % stored);
        uint32_t m = sample < samplesPerRow ? table[std::min(c, tables - 1)][v] : v;  // padding kept
        out = static_cast<uint8_t>(out | m << shift);
      }
      d->data[i] = out;
    }
  }
}

int zpImageGetPixel(const ZPImageDetails* record, float* components, uint32_t x, uint32_t y, uint32_t width) {
  if (!record || !components || !record->data || x >= width) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "zpImageGetPixel");
    return DVK_ERR_OUT_OF_RANGE;
  }
  int bits = bitsOf(record);
  int comps = componentsOf(record);
  if (comps > ZP_COLOUR_MAX_COMPONENTS || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "zpImageGetPixel");
    return DVK_ERR_OUT_OF_RANGE;
  }
  int64_t row = 0;
  // Rows before y; a pixel whose row starts past the samples (or past 63 bits) is outside.
  int64_t rowStart = zpImageSampleBytes(bits, comps, width, y, &row);
  int64_t bit = static_cast<int64_t>(x) * comps * bits;
  if (rowStart < 0 || rowStart >= record->dataLength ||
      rowStart + (bit + static_cast<int64_t>(comps) * bits - 1) / 8 >= record->dataLength) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "zpImageGetPixel");
    return DVK_ERR_OUT_OF_RANGE;
  }
  const uint8_t* p = record->data + rowStart;
  bool indexed = record->colourSpace.kind == ZP_CS_INDEXED;
  static const float kTwoBit[4] = {0.0f, 0.33f, 0.66f, 1.0f};
  for (int c = 0; c < comps; c++, bit += bits) {
    uint32_t value;
    if (bits == 16) {
      const uint8_t* s = p + bit / 8;
      value = static_cast<uint32_t>(s[0]) << 8 | s[1];
    } else if (bits == 8) {
      value = p[bit / 8];
    } else {
      // Sub-byte samples are packed from the most significant bit.
      int shift = 8 - bits - static_cast<int>(bit % 8);
      value = (p[bit / 8] >> shift) & ((1u << bits) - 1);
    }
    if (indexed)
      components[c] = static_cast<float>(value);
    else if (bits == 2)
      components[c] = kTwoBit[value];
    else
      components[c] = static_cast<float>(value) / static_cast<float>((1u << bits) - 1);
  }
  return 0;
}

// ---- Conversion to the output colour space --------------------------------------------------------

int zpColourToOutput(ZPPage* page, const ZPColour* output, ZPColour* pixel) {
  if (!output || !pixel) return 0;
  ZPColour device{};
  int rc = zpColourResolveFor(page, &device, pixel, nullptr, output->kind);
  if (rc) return rc;
  switch (output->kind) {
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB: zpColourToRGB(pixel, &device); break;
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK: zpColourToCMYK(pixel, &device); break;
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY: zpColourToGray(pixel, &device); break;
    default: break;
  }
  return 0;
}

int zpImageConvertToOutputColourSpace(ZPPage* page, ZPVisual* image, const ZPColour* output) {
  ZPImageVisual* iv = asImage(image);
  ZPImageDetails* d = detailsOf(image);
  if (!page || !iv || !d || !output || !d->data) return 0;
  int bits = bitsOf(d);
  if (d->converted || (d->colourSpace.kind == output->kind && bits != 1 && bits != 4)) return 0;
  ZPColour out = *output;
  if (d->colourSpace.kind == ZP_CS_DEVICE_GRAY && componentsOf(d) == 1 && out.count == 3) {
    out.kind = ZP_CS_DEVICE_GRAY;
    out.count = 1;
  }
  // An RGB device takes the samples of an embedded profile in sRGB (grey for grey profiles),
  // converted a row at a time; other devices convert them pixel by pixel below.
  ZPIccProfile* profile = nullptr;
  if (d->colourSpace.kind == ZP_CS_ICC_BASED && d->colourSpace.profileStream &&
      (out.kind == ZP_CS_DEVICE_RGB || out.kind == ZP_CS_CAL_RGB))
    profile = zpIccProfileOf(d->colourSpace.profileStream, componentsOf(d));
  if (profile) {
    out.kind = zpIccProfileOutputCount(profile) == 1 ? ZP_CS_DEVICE_GRAY : ZP_CS_DEVICE_RGB;
    out.count = static_cast<uint8_t>(zpIccProfileOutputCount(profile));
  }
  int outComps = std::clamp<int>(out.count, 1, ZP_COLOUR_MAX_COMPONENTS);

  uint32_t width = heldWidthOf(iv), height = heldHeightOf(iv);
  int64_t pixels = zpImageSampleBytes(8, 1, width, height, nullptr);
  int64_t size = zpImageSampleBytes(8, outComps, width, height, nullptr);
  if (size == 0) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "imageConvertToOutputColourSpace image size is zero");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  // Pixels past 63 bits are past the limit too.
  if (pixels < 0 || size < 0 || pixels > ZP_IMAGE_CONVERT_MAX_PIXELS) return 0;
  if (zpImageCheckBudget(page->doc, image, size) != ZP_IMAGE_BUDGET_FITS) {
    dvkTrace(__FILE__, __LINE__, "Not enough RAM to pre-convert image colour space\n");
    return 0;
  }
  auto* data = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(size), "zpImageConvertToOutputColourSpace"));
  if (!data) return DVK_ERR_NO_MEMORY;
  if (profile) {
    if (int rc = convertThroughProfile(d, profile, width, height, data)) {
      free(data);
      return rc;
    }
  } else {
    uint8_t* q = data;
    for (uint32_t y = 0; y < height; y++) {
      for (uint32_t x = 0; x < width; x++) {
        ZPColour pixel = d->colourSpace;
        int rc = zpImageGetPixel(d, pixel.components, x, y, width);
        if (rc == 0) rc = zpColourToOutput(page, &out, &pixel);
        if (rc) {
          free(data);
          return rc;
        }
        for (int c = 0; c < outComps; c++) *q++ = toByte(pixel.components[c]);
      }
    }
  }
  auto* copy = static_cast<ZPImageDetails*>(dvkMalloc(sizeof(ZPImageDetails), "ImageConvertToOutputColourSpace"));
  if (!copy) {
    free(data);
    return DVK_ERR_NO_MEMORY;
  }
  *copy = *d;
  copy->colourSpace = out;
  copy->bitsPerComponent = 8;
  copy->codeStreamPrecision = 0;
  copy->codeStreamChannels = 0;
  copy->decodeFlag = 0;  // the samples are already decoded
  copy->data = data;
  copy->dataLength = static_cast<int32_t>(size);
  copy->converted = nullptr;
  d->converted = copy;
  zpImageAddPreloadedTotal(page->doc, size);
  return 0;
}

// ---- Pre-loading -----------------------------------------------------------------------------------

namespace {

// 2, 4 or 8 when an image's samples may be decoded that much smaller for a placement of columns x
// rows device pixels and still give each pixel a sample of its own; 1 otherwise.
int32_t drawnReduction(ZPImageVisual* iv, ZPStream* stream, int64_t columns, int64_t rows) {
  const ZPImageDetails* d = iv->image.details;
  if (columns <= 0 || rows <= 0 || iv->header.type != ZPVISUAL_IMAGE) return 1;
  // Averaged samples would blur colour keys, palette indexes and stencil bits; JPEG 2000 grids and
  // joined strips are read at sizes of their own.
  if (d->stencil || d->colourKeyMask || bitsOf(d) != 8 || d->colourSpace.kind == ZP_CS_INDEXED ||
      iv->image.gridWidth || iv->image.gridHeight || iv->image.savedWidth || iv->image.savedHeight || iv->nextStrip)
    return 1;
  ZPFeed* top = zpStreamGetFeed(stream);
  if (!top || top->kind != ZPFEED_DCT) return 1;
  int64_t width = iv->image.width, height = iv->image.height;
  for (int32_t r = 8; r > 1; r /= 2)
    if ((width + r - 1) / r >= columns && (height + r - 1) / r >= rows) return r;
  return 1;
}

// Loads the samples, reduced by the placement when it may (columns and rows 0: at full size).
int loadSamples(ZPPage* page, ZPVisual* image, const ZPColour* output, int64_t columns, int64_t rows) {
  ZPImageVisual* iv = asImage(image);
  ZPImageDetails* d = detailsOf(image);
  ZPDoc* doc = page ? page->doc : nullptr;
  if (!doc || !iv || !d) return 0;
  if (d->data) {
    // Samples at full size serve every placement; reduced ones only those they cover.
    bool enough = columns > 0 && rows > 0 && d->heldWidth >= columns && d->heldHeight >= rows;
    if (!d->heldWidth || enough) return 0;
    zpImageRecordFreePixels(doc, d, 0);
  }
  ZPStream* stream = iv->object.kind == ZPOBJ_STREAM ? iv->object.payload.stream : nullptr;
  if (!stream) stream = iv->xobjectStream ? iv->xobjectStream : iv->inlineStream;
  if (!stream) return 0;

  if (!firstFilterIs(doc, stream, "JPXDecode") && !d->decodeFlag) readDecode(stream, d);

  int32_t reduction = drawnReduction(iv, stream, columns, rows);
  ZPFeed* dct = reduction > 1 ? zpStreamGetFeed(stream) : nullptr;
  uint32_t width = 0, height = 0;
  int64_t row = 0, size = 0;
  int rc = 0;
  // A JPEG whose size is not its dictionary's is read whole, as it always was.
  for (;;) {
    width = widthOf(iv->image);
    height = heightOf(iv->image);
    if (reduction > 1) {
      width = (width + reduction - 1) / reduction;
      height = (height + reduction - 1) / reduction;
    }
    size = zpImageSampleBytes(bitsOf(d), componentsOf(d), width, height, &row);
    // An empty image has nothing to load; the sample count is kept in 32 bits.
    if (size == 0) return 0;
    if (size < 0 || size > INT32_MAX) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "Image of %u x %u samples cannot be loaded", width, height);
      return DVK_ERR_LIMIT_CHECK;
    }
    zpStreamReleaseFeeds(stream);
    if (dct) zpDCTFeedSetScale(dct, reduction);
    rc = zpStreamReset(stream);
    if (!dct) break;
    // Later readers of the stream decode it whole.
    zpDCTFeedSetScale(dct, 1);
    int32_t w = 0, h = 0, c = 0;
    if (rc == 0 && zpDCTFeedGetInfo(dct, &w, &h, &c) == 0 && uint32_t(w) == width && uint32_t(h) == height &&
        c == componentsOf(d))
      break;
    dvkErrorClear();
    reduction = 1;
    dct = nullptr;
  }
  if (rc) return rc;
  if (zpImageCheckBudget(doc, image, size) == ZP_IMAGE_BUDGET_FULL)
    dvkTrace(__FILE__, __LINE__, "Out of memory for pre-loaded image\n");

  // The samples of an inline image live with the display list, as its data does: releasing an
  // inline image's pixels keeps them, and a new parse empties the pool. They are exempt from the
  // budget and are not counted in the document's total.
  bool pooled = image->type == ZPVISUAL_INLINE_IMAGE && page->visPool;
  auto* data = static_cast<uint8_t*>(pooled ? dvkChainAllocr(page->visPool, static_cast<size_t>(size))
                                            : dvkMalloc(static_cast<size_t>(size), "zpImagePreLoad"));
  if (!data) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int64_t got = readAll(stream, data, size);
  if (got <= 0) {
    if (!pooled) free(data);
    return dvkErrorGetCode();
  }
  if (got < size) {
    dvkTrace(__FILE__, __LINE__, "Asked for %d bytes of image data, read %d\n", static_cast<int>(size),
             static_cast<int>(got));
    // Nearly complete data: the image ends with the last complete row (reduced samples keep their
    // size: the drawing shows the rows they hold).
    if (got * 10 > size * 9 && reduction == 1) {
      uint32_t stated = iv->image.height;
      uint32_t kept = static_cast<uint32_t>(got / row);
      if (iv->image.gridHeight) iv->image.gridHeight = kept;
      else iv->image.height = kept;
      dvkTrace(__FILE__, __LINE__, "Reset imageHeight to %d actual from %d stated\n", static_cast<int>(kept),
               static_cast<int>(stated));
    }
  }
  d->data = data;
  d->dataLength = static_cast<int32_t>(got);
  d->heldWidth = reduction > 1 ? width : 0;
  d->heldHeight = reduction > 1 ? height : 0;
  d->heldReduction = reduction > 1 ? static_cast<uint32_t>(reduction) : 0;
  if (!pooled) zpImageAddPreloadedTotal(doc, got);
  zpImageApplyDecode(image, got);

  if (output && image->type == ZPVISUAL_IMAGE && !d->stencil && !d->colourKeyMask &&
      d->colourSpace.kind != ZP_CS_SEPARATION && d->colourSpace.kind != ZP_CS_DEVICE_N)
    return zpImageConvertToOutputColourSpace(page, image, output);
  return 0;
}

}  // namespace

int zpImagePreLoad(ZPPage* page, ZPVisual* image, const ZPColour* output) {
  return loadSamples(page, image, output, 0, 0);
}

int zpImagePreLoadDrawn(ZPPage* page, ZPVisual* image, const ZPColour* output, int64_t columns, int64_t rows) {
  return loadSamples(page, image, output, columns, rows);
}

int64_t zpDocGetImageBytes(ZPDoc* doc) { return zpImageGetPreloadedTotal(doc); }

