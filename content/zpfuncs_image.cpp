// Image sample pre-loading, the per-document budget of decoded samples, the Decode inversion, pixel
// reads and the conversion of samples into the rasteriser's output colour space.
#include "content/zpfuncs_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "content/zpcolour.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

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

int64_t rowBytes(int64_t bits, int64_t components, int64_t width) { return (bits * components * width + 7) / 8; }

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

// Reads the Decode array (D in inline images) into the details record: at most 30 values; a pair
// the array leaves out keeps the default [0 1].
void readDecode(ZPStream* stream, ZPImageDetails* d) {
  ZPObj* decode = findEntry(stream->dict, "Decode");
  if (!decode && stream->isInline) decode = findEntry(stream->dict, "D");
  if (!decode || decode->kind != ZPOBJ_ARRAY || !decode->payload.array) {
    d->decodeFlag = 0;
    return;
  }
  for (int i = 0; i < ZP_IMAGE_DECODE_MAX && i < ZP_IMAGE_DECODE_VALUES; i++) d->decode[i] = static_cast<float>(i % 2);
  ZPArray* array = decode->payload.array;
  int32_t n = std::min<int32_t>(zpArrayGetCount(array), std::min<int>(ZP_IMAGE_DECODE_MAX, ZP_IMAGE_DECODE_VALUES));
  for (int32_t i = 0; i < n; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (item && (item->kind == ZPOBJ_INT || item->kind == ZPOBJ_REAL))
      d->decode[i] = item->kind == ZPOBJ_INT ? static_cast<float>(item->payload.i) : item->payload.f;
  }
  d->decodeFlag = 1;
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

}  // namespace

// ---- Budget ----------------------------------------------------------------------------------------

int64_t zpImageGetPreloadedTotal(ZPDoc* doc) { return doc ? doc->imageBytes : 0; }

void zpImageAddPreloadedTotal(ZPDoc* doc, int64_t delta) {
  if (doc) doc->imageBytes = std::max<int64_t>(0, doc->imageBytes + delta);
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
    for (ZPVisual* v = page->head.next; v; v = zpVisualWalkNext(v)) {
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

void zpImageApplyDecode(ZPVisual* image, int64_t n) {
  ZPImageDetails* d = detailsOf(image);
  if (!d || !d->decodeFlag || !d->data || n <= 0) return;
  n = std::min<int64_t>(n, d->dataLength);
  int bits = bitsOf(d);
  if (bits == 1) {
    if (d->decode[1] == 0)
      for (int64_t i = 0; i < n; i++) d->data[i] = static_cast<uint8_t>(~d->data[i]);
  } else if (bits == 8) {
    int comps = componentsOf(d);
    for (int c = 0; c < comps && 2 * c + 1 < ZP_IMAGE_DECODE_VALUES; c++) {
      if (d->decode[2 * c + 1] != 0) continue;
      for (int64_t i = c; i < n; i += comps) d->data[i] = static_cast<uint8_t>(~d->data[i]);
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
  int64_t row = rowBytes(bits, comps, width);
  int64_t bit = static_cast<int64_t>(x) * comps * bits;
  int64_t lastByte = static_cast<int64_t>(y) * row + (bit + static_cast<int64_t>(comps) * bits - 1) / 8;
  if (lastByte >= record->dataLength) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "zpImageGetPixel");
    return DVK_ERR_OUT_OF_RANGE;
  }
  const uint8_t* p = record->data + static_cast<int64_t>(y) * row;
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
  int rc = zpColourResolve(page, &device, pixel, nullptr);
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
  int outComps = std::clamp<int>(out.count, 1, ZP_COLOUR_MAX_COMPONENTS);

  uint32_t width = widthOf(iv->image), height = heightOf(iv->image);
  int64_t pixels = static_cast<int64_t>(width) * height;
  int64_t size = pixels * outComps;
  if (size == 0) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "imageConvertToOutputColourSpace image size is zero");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  if (pixels > ZP_IMAGE_CONVERT_MAX_PIXELS) return 0;
  if (zpImageCheckBudget(page->doc, image, size) != ZP_IMAGE_BUDGET_FITS) {
    dvkTrace(__FILE__, __LINE__, "Not enough RAM to pre-convert image colour space\n");
    return 0;
  }
  auto* data = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(size), "zpImageConvertToOutputColourSpace"));
  if (!data) return DVK_ERR_NO_MEMORY;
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

int zpImagePreLoad(ZPPage* page, ZPVisual* image, const ZPColour* output) {
  ZPImageVisual* iv = asImage(image);
  ZPImageDetails* d = detailsOf(image);
  ZPDoc* doc = page ? page->doc : nullptr;
  if (!doc || !iv || !d || d->data) return 0;
  ZPStream* stream = iv->object.kind == ZPOBJ_STREAM ? iv->object.payload.stream : nullptr;
  if (!stream) stream = iv->xobjectStream ? iv->xobjectStream : iv->inlineStream;
  if (!stream) return 0;

  if (!firstFilterIs(doc, stream, "JPXDecode") && !d->decodeFlag) readDecode(stream, d);

  int64_t row = rowBytes(bitsOf(d), componentsOf(d), widthOf(iv->image));
  int64_t size = row * heightOf(iv->image);
  // An empty image has nothing to load; the sample count is kept in 32 bits.
  if (size <= 0) return 0;
  if (size > INT32_MAX) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Image of %lld bytes cannot be loaded", static_cast<long long>(size));
    return DVK_ERR_LIMIT_CHECK;
  }
  if (zpImageCheckBudget(doc, image, size) == ZP_IMAGE_BUDGET_FULL)
    dvkTrace(__FILE__, __LINE__, "Out of memory for pre-loaded image\n");

  zpStreamReleaseFeeds(stream);
  int rc = zpStreamReset(stream);
  if (rc) return rc;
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
    // Nearly complete data: the image ends with the last complete row.
    if (got * 10 > size * 9) {
      uint32_t stated = iv->image.height;
      uint32_t rows = static_cast<uint32_t>(got / row);
      if (iv->image.gridHeight) iv->image.gridHeight = rows;
      else iv->image.height = rows;
      dvkTrace(__FILE__, __LINE__, "Reset imageHeight to %d actual from %d stated\n", static_cast<int>(rows),
               static_cast<int>(stated));
    }
  }
  d->data = data;
  d->dataLength = static_cast<int32_t>(got);
  if (!pooled) zpImageAddPreloadedTotal(doc, got);
  zpImageApplyDecode(image, got);

  if (output && image->type == ZPVISUAL_IMAGE && !d->stencil && !d->colourKeyMask &&
      d->colourSpace.kind != ZP_CS_SEPARATION && d->colourSpace.kind != ZP_CS_DEVICE_N)
    return zpImageConvertToOutputColourSpace(page, image, output);
  return 0;
}
