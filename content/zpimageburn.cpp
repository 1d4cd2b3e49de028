// Burning boxes into an image's samples (see zpimageburn.h).
#include "content/zpimageburn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpfuncs_image.h"
#include "content/zpimage.h"
#include "content/zppagestream.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkbuffer.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

namespace {

// A box edge that only touches a row or column of samples leaves it alone.
constexpr double kTouch = 1e-3;

// One sample stream to burn: the image's own, or its soft mask's.
struct Layer {
  ZPVisual* visual = nullptr;
  ZPStream* stream = nullptr;  // NULL for an inline image
  uint32_t width = 0, height = 0;
  int bits = 0, components = 0;
  int64_t rowBytes = 0;
  std::vector<uint8_t> samples;
  bool dropDecode = false;      // the samples carry the Decode mapping: the entry goes
  char path[ZPPAGE_PATH_SIZE] = {};  // the deflated samples of an XObject
};

// The image named as a user knows it: its own name, its resource name, else its place on the page.
int refuse(ZPPage* page, ZPVisual* image, const char* why) {
  char label[64] = {};
  if (const char* name = zpImageGetName(image, 1)) snprintf(label, sizeof label, "%s", name);
  else zpImageMakeLabel(page, image, label, sizeof label);
  DVKERR(DVK_ERR_INVALID_IMAGE, zpGStrTr("The redaction cannot be burnt into image %s: %s"), label, zpGStrTr(why));
  return DVK_ERR_INVALID_IMAGE;
}

ZPImageVisual* asImage(ZPVisual* v) {
  return zpVisualIsImage(v) ? reinterpret_cast<ZPImageVisual*>(v) : nullptr;
}

// The stream's filters (a name or an array of them), NULL entries for what is not a name.
std::vector<const char*> filtersOf(ZPDoc* doc, ZPStream* stream) {
  std::vector<const char*> names;
  ZPObj* filter = stream ? zpStreamGetFilter(doc, stream) : nullptr;
  if (!filter) return names;
  if (filter->kind != ZPOBJ_ARRAY || !filter->payload.array) {
    names.push_back(filter->kind == ZPOBJ_NAME ? zpNameGetStr(filter->payload.name) : nullptr);
    return names;
  }
  for (int32_t i = 0; i < zpArrayGetCount(filter->payload.array); i++) {
    ZPObj* entry = zpArrayGet(filter->payload.array, i);
    if (entry && entry->kind == ZPOBJ_REF) entry = zpDocGetObj(doc, entry->payload.ref);
    names.push_back(entry && entry->kind == ZPOBJ_NAME ? zpNameGetStr(entry->payload.name) : nullptr);
  }
  return names;
}

// The filters whose data the stream reader decodes; it passes any other name's data on as it is,
// which would be taken for samples. JPEG 2000 is decoded, but its samples are not the colour
// space's (their own channels and precision).
bool decodable(const char* name) {
  static const char* const kDecoded[] = {"ASCIIHexDecode", "AHx", "ASCII85Decode", "A85", "FlateDecode", "Fl",
                                         "LZWDecode", "LZW", "RunLengthDecode", "RL", "CCITTFaxDecode", "CCF",
                                         "DCTDecode", "DCT", "JBIG2Decode", "Crypt"};
  for (const char* known : kDecoded)
    if (name && strcmp(name, known) == 0) return true;
  return false;
}

float distance2(const float* a, const float* b) {
  float s = 0;
  for (int i = 0; i < 3; i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

// The sample values of one burnt pixel, one per stored component. 0 or the error.
int burnValues(ZPPage* page, ZPVisual* image, const ZPImageDetails* d, int bits, bool opaque, const float rgb[3],
               std::vector<uint32_t>* out) {
  const uint32_t top = bits >= 16 ? 0xFFFFu : (1u << bits) - 1;
  auto level = [&](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * float(top))); };
  out->clear();
  // A stencil mask paints where its (decoded) samples are 0; a soft mask is opaque at its top.
  if (d->stencil) return out->push_back(0), 0;
  if (opaque) return out->push_back(top), 0;
  const ZPColour& space = d->colourSpace;
  ZPColour given{};
  zpColourSetRGB(&given, rgb[0], rgb[1], rgb[2]);
  ZPColour device{};
  const int count = space.count;
  const bool icc = space.kind == ZP_CS_ICC_BASED;
  if (space.kind == ZP_CS_DEVICE_GRAY || space.kind == ZP_CS_CAL_GRAY || (icc && count == 1)) {
    zpColourToGray(&device, &given);
    out->push_back(level(device.components[0]));
  } else if (space.kind == ZP_CS_DEVICE_RGB || space.kind == ZP_CS_CAL_RGB || (icc && count == 3)) {
    for (int c = 0; c < 3; c++) out->push_back(level(rgb[c]));
  } else if (space.kind == ZP_CS_DEVICE_CMYK || space.kind == ZP_CS_CAL_CMYK || (icc && count == 4)) {
    zpColourToCMYK(&device, &given);
    for (int c = 0; c < 4; c++) out->push_back(level(device.components[c]));
  } else if (space.kind == ZP_CS_INDEXED) {
    ZPColour indexed = space;
    if (zpColourLoadLookup(page, &indexed) != 0) return refuse(page, image, "its palette cannot be read");
    uint32_t best = 0;
    float bestDistance = 1e9f;
    for (uint32_t i = 0; i < indexed.lookupCount && i <= top; i++) {
      indexed.components[0] = float(i);
      float shown[3];
      zpColourGetRGB(page, shown, &indexed);
      if (float dd = distance2(shown, rgb); dd < bestDistance) bestDistance = dd, best = i;
    }
    out->push_back(best);
  } else if ((space.kind == ZP_CS_SEPARATION || space.kind == ZP_CS_DEVICE_N) && count > 0) {
    // The colorants' own colours are unknown here: no ink or full ink, whichever looks nearer.
    float nearest = 0, bestDistance = 1e9f;
    for (float tint : {0.0f, 1.0f}) {
      ZPColour inked = space;
      for (int c = 0; c < count && c < ZP_COLOUR_MAX_COMPONENTS; c++) inked.components[c] = tint;
      float shown[3];
      zpColourGetRGB(page, shown, &inked);
      if (float dd = distance2(shown, rgb); dd < bestDistance) bestDistance = dd, nearest = tint;
    }
    for (int c = 0; c < count; c++) out->push_back(level(nearest));
  } else {
    return refuse(page, image, "its colour space is not supported");
  }
  return 0;
}

// The convex polygon cut to the rows between y0 and y1.
std::vector<ZPPoint> cutToBand(const std::vector<ZPPoint>& polygon, double y0, double y1) {
  auto cut = [](const std::vector<ZPPoint>& in, double y, bool keepBelow) {
    std::vector<ZPPoint> out;
    auto inside = [&](const ZPPoint& p) { return keepBelow ? p.y <= y : p.y >= y; };
    for (size_t i = 0; i < in.size(); i++) {
      const ZPPoint& a = in[i];
      const ZPPoint& b = in[(i + 1) % in.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b)) {
        double t = (y - a.y) / double(b.y - a.y);
        out.push_back(ZPPoint{float(a.x + t * (b.x - a.x)), float(y)});
      }
    }
    return out;
  };
  return cut(cut(polygon, y0, false), y1, true);
}

void putSample(uint8_t* row, int64_t index, int bits, uint32_t value) {
  if (bits == 8) {
    row[index] = uint8_t(value);
  } else if (bits == 16) {
    row[2 * index] = uint8_t(value >> 8);
    row[2 * index + 1] = uint8_t(value);
  } else {
    // Sub-byte samples are packed from the most significant bit.
    const int64_t bit = index * bits;
    const int shift = 8 - bits - int(bit % 8);
    const auto mask = uint8_t(((1u << bits) - 1) << shift);
    row[bit / 8] = uint8_t((row[bit / 8] & ~mask) | ((value << shift) & mask));
  }
}

// Paints every sample of the layer that a box touches; the number of pixels painted.
int64_t paint(Layer& layer, const ZPQuad* boxes, int32_t count, const std::vector<uint32_t>& values) {
  const double w = layer.width, h = layer.height;
  std::vector<std::vector<ZPPoint>> polygons;
  for (int32_t i = 0; i < count; i++) {
    std::vector<ZPPoint> p;
    bool finite = true;
    // Rows of samples run from the top of the unit square down. A box far outside the image is
    // cut to a margin around it first, so that its corners stay finite floats.
    for (const ZPPoint& corner : boxes[i].pt) {
      const double x = std::clamp(double(corner.x), -4.0, 5.0) * w;
      const double y = (1.0 - std::clamp(double(corner.y), -4.0, 5.0)) * h;
      finite = finite && std::isfinite(x) && std::isfinite(y);
      p.push_back(ZPPoint{float(x), float(y)});
    }
    if (finite) polygons.push_back(std::move(p));
  }
  int64_t painted = 0;
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (uint32_t y = 0; y < layer.height; y++) {
    spans.clear();
    for (const auto& polygon : polygons) {
      std::vector<ZPPoint> band = cutToBand(polygon, y, y + 1.0);
      if (band.size() < 3) continue;
      double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
      for (const ZPPoint& p : band) {
        minX = std::min<double>(minX, p.x), maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y), maxY = std::max<double>(maxY, p.y);
      }
      if (maxY - minY < kTouch) continue;
      const auto from = int64_t(std::clamp(std::floor(minX + kTouch), 0.0, w));
      const auto to = int64_t(std::clamp(std::ceil(maxX - kTouch), 0.0, w));
      if (to > from) spans.emplace_back(from, to);
    }
    std::sort(spans.begin(), spans.end());
    uint8_t* row = layer.samples.data() + int64_t(y) * layer.rowBytes;
    int64_t done = 0;  // columns before it are painted
    for (auto [from, to] : spans) {
      for (int64_t x = std::max(from, done); x < to; x++) {
        for (int c = 0; c < layer.components; c++)
          putSample(row, x * layer.components + c, layer.bits, values[size_t(c)]);
        painted++;
      }
      done = std::max(done, to);
    }
  }
  return painted;
}

// Decodes the layer's samples at full size into a copy. 0 or the error.
int loadLayer(ZPPage* page, ZPVisual* image, Layer& layer) {
  ZPImageVisual* iv = asImage(layer.visual);
  ZPImageDetails* d = iv ? iv->image.details : nullptr;
  if (!d) return refuse(page, image, "it has no samples");
  ZPDoc* doc = page->doc;
  if (zpImageIsChained(layer.visual)) return refuse(page, image, "it is drawn in joined strips");
  // An inline image is written with the content that holds it, and a form's content is written
  // as it was read.
  if (layer.visual->type == ZPVISUAL_INLINE_IMAGE)
    for (ZPVisual* p = zpVisualGetParent(layer.visual); p; p = zpVisualGetParent(p))
      if (zpVisualIsFormGroup(p)) return refuse(page, image, "it is an inline image inside a form");
  for (const char* name : filtersOf(doc, layer.stream ? layer.stream : iv->inlineStream)) {
    if (name && strcmp(name, "JPXDecode") == 0) return refuse(page, image, "JPEG 2000 data cannot be written back");
    if (!decodable(name)) return refuse(page, image, "its data is in a filter this version cannot decode");
  }
  if (d->codeStreamPrecision || iv->image.gridWidth)
    return refuse(page, image, "JPEG 2000 data cannot be written back");
  if (!d->stencil && d->colourSpace.kind == ZP_CS_LAB) return refuse(page, image, "Lab samples cannot be written back");
  layer.width = iv->image.width;
  layer.height = iv->image.height;
  layer.bits = d->stencil ? 1 : d->bitsPerComponent;
  layer.components = d->stencil || d->colourSpace.kind == ZP_CS_INDEXED ? 1 : std::max<int>(1, d->colourSpace.count);
  if (layer.bits != 1 && layer.bits != 2 && layer.bits != 4 && layer.bits != 8 && layer.bits != 16)
    return refuse(page, image, "its sample depth is not supported");
  const int64_t size = zpImageSampleBytes(layer.bits, layer.components, layer.width, layer.height, &layer.rowBytes);
  if (size <= 0) return refuse(page, image, "it has no samples");
  // Samples decoded smaller for a drawing are decoded again whole.
  if (int rc = zpImagePreLoad(page, layer.visual, nullptr)) return rc;
  // A stream that ends early (the image shortened to its last whole row) or that no filter can
  // read cannot be written back as it shows.
  ZPDict* dict = layer.stream ? zpStreamGetDict(layer.stream) : nullptr;
  const ZPObj* stated = dict ? zpDictGet(dict, "Height", ZPOBJ_INT) : nullptr;
  if (!d->data || d->heldWidth || d->dataLength < size || (stated && stated->payload.i != int64_t(layer.height))) {
    dvkErrorClear();
    return refuse(page, image, "its data cannot be decoded whole");
  }
  layer.samples.assign(d->data, d->data + size);
  layer.dropDecode = zpImageDecodeApplied(d) != 0;
  return 0;
}

// The layer's new samples deflated into a temporary file of the document. 0 or the error.
int deflateLayer(ZPDoc* doc, Layer& layer) {
  std::unique_ptr<DVKBuffer, decltype(&dvkBufferFree)> packed(dvkBufferCreateX(), &dvkBufferFree);
  if (!packed) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpDeflateContent(layer.samples.data(), layer.samples.size(), packed.get())) return rc;
  if (dvkTmpName(layer.path, sizeof layer.path) != 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("unable to create temporary file [%s]"), "zpImageBurnPrepare");
    return DVK_ERR_CREATE_FAILED;
  }
  if (int rc = zpDocAddTempFile(doc, layer.path)) return rc;
  FILE* f = dvkFOpen(layer.path, "wb");
  if (!f) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", layer.path);
    return DVK_ERR_CREATE_FAILED;
  }
  const auto n = size_t(dvkBufferGetLength(packed.get()));
  bool ok = n == 0 || fwrite(dvkBufferGetData(packed.get()), 1, n, f) == n;
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", layer.path);
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// Entries of an image dictionary that describe the old data and do not hold for the new.
constexpr const char* kOldDataKeys[] = {"DecodeParms", "F", "FFilter", "FDecodeParms", "DL", "DravikLength2"};

// Puts the XObject layer's deflated samples in place of its stream's data. 0 or the error.
int commitStream(ZPDoc* doc, Layer& layer) {
  ZPDict* dict = zpStreamGetDict(layer.stream);
  for (const char* key : kOldDataKeys) zpDictRemove(dict, zpNameIntern(key));
  if (layer.dropDecode) zpDictRemove(dict, zpNameIntern("Decode"));
  // The new data is the document's own: no crypt filter of the old one applies.
  layer.stream->cryptFilter = nullptr;
  if (!zpStreamFromFlateFile(doc, layer.path, layer.stream)) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  return 0;
}

// A new stream of the document holding the layer's deflated samples, with a copy of the old
// stream's dictionary (less what described the old data) as its own. NULL with the error.
ZPStream* copyStream(ZPDoc* doc, Layer& layer) {
  ZPDict* dict = zpDictCopy(zpStreamGetDict(layer.stream));
  if (!dict) return nullptr;
  for (const char* key : kOldDataKeys) zpDictRemove(dict, zpNameIntern(key));
  zpDictRemove(dict, zpNameIntern("PicInfo"));
  if (layer.dropDecode) zpDictRemove(dict, zpNameIntern("Decode"));
  ZPStream* stream = zpStreamCreate(doc, doc->file.pool);
  if (!stream) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  zpStreamSetDict(stream, dict);
  if (!zpStreamFromFlateFile(doc, layer.path, stream)) {
    dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    return nullptr;
  }
  return stream;
}

}  // namespace

struct ZPImageBurn {
  ZPPage* page = nullptr;
  ZPVisual* image = nullptr;
  Layer main;
  std::unique_ptr<Layer> mask;
  int64_t pixels = 0;
};

ZPImageBurn* zpImageBurnPrepare(ZPPage* page, ZPVisual* image, const ZPQuad* boxes, int32_t count, const float rgb[3]) {
  ZPImageVisual* iv = asImage(image);
  if (!page || !page->doc || !iv || !iv->image.details || count < 0 || (count > 0 && !boxes) || !rgb ||
      (image->type == ZPVISUAL_IMAGE && !iv->xobjectStream)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageBurnPrepare");
    return nullptr;
  }
  auto burn = std::make_unique<ZPImageBurn>();
  burn->page = page;
  burn->image = image;
  burn->main.visual = image;
  burn->main.stream = image->type == ZPVISUAL_IMAGE ? iv->xobjectStream : nullptr;
  if (loadLayer(page, image, burn->main) != 0) return nullptr;
  std::vector<uint32_t> values;
  if (burnValues(page, image, iv->image.details, burn->main.bits, false, rgb, &values) != 0) return nullptr;
  burn->pixels = paint(burn->main, boxes, count, values);
  if (!burn->main.stream) return burn.release();
  if (deflateLayer(page->doc, burn->main) != 0) return nullptr;

  // The soft mask holds the shape of what it shows: it is burnt opaque under the boxes too.
  if (ZPStream* smask = zpImageGetSMask(image)) {
    burn->mask = std::make_unique<Layer>();
    Layer& mask = *burn->mask;
    mask.stream = smask;
    mask.visual = zpImageCreateVisual(page, smask);
    if (!mask.visual || loadLayer(page, image, mask) != 0) {
      if (!mask.visual) refuse(page, image, "its soft mask cannot be read");
      return nullptr;
    }
    ZPImageDetails* md = asImage(mask.visual)->image.details;
    if (burnValues(page, image, md, mask.bits, true, rgb, &values) != 0) return nullptr;
    paint(mask, boxes, count, values);
    // The mask's decoded samples served only this copy.
    zpImageFreePixels(page->doc, mask.visual);
    if (deflateLayer(page->doc, mask) != 0) return nullptr;
  }
  return burn.release();
}

ZPVisual* zpImageBurnVisual(const ZPImageBurn* burn) { return burn ? burn->image : nullptr; }

int64_t zpImageBurnPixelCount(const ZPImageBurn* burn) { return burn ? burn->pixels : 0; }

int zpImageBurnCommit(ZPImageBurn* burn) {
  if (!burn || !burn->page || !burn->image) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageBurnCommit");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPage* page = burn->page;
  ZPDoc* doc = page->doc;
  auto* iv = reinterpret_cast<ZPImageVisual*>(burn->image);
  ZPImageDetails* d = iv->image.details;
  if (!burn->main.stream) {
    // An inline image is written from its samples once they differ from what was read.
    if (!d || !d->data || size_t(d->dataLength) < burn->main.samples.size()) {
      DVKERR(DVK_ERR_INVALID_IMAGE, "%s", "zpImageBurnCommit: the inline image lost its samples");
      return DVK_ERR_INVALID_IMAGE;
    }
    memcpy(d->data, burn->main.samples.data(), burn->main.samples.size());
    zpPageSetEdited(page);
    return 0;
  }
  // Every placement holds the same details record: its old pixels go, and with them the Decode
  // mapping the new samples already carry.
  zpImageFreePixels(doc, burn->image);
  if (int rc = commitStream(doc, burn->main)) return rc;
  if (burn->main.dropDecode && d) {
    d->decodeFlag = 0;
    d->decode[0] = -1.0f;
  }
  if (burn->mask) {
    zpImageFreePixels(doc, burn->mask->visual);
    if (int rc = commitStream(doc, *burn->mask)) return rc;
  }
  zpPageSetEdited(page);
  return 0;
}

int zpImageBurnCommitCopy(ZPImageBurn* burn) {
  if (!burn || !burn->page || !burn->image) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageBurnCommitCopy");
    return DVK_ERR_INVALID_ARG;
  }
  if (!burn->main.stream) return zpImageBurnCommit(burn);
  ZPPage* page = burn->page;
  ZPDoc* doc = page->doc;
  auto* iv = reinterpret_cast<ZPImageVisual*>(burn->image);
  ZPImageDetails* old = iv->image.details;
  if (!old) return dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE);
  ZPStream* copy = copyStream(doc, burn->main);
  if (!copy) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  if (burn->mask) {
    ZPStream* mask = copyStream(doc, *burn->mask);
    if (!mask) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    if (int rc = zpDictPutRef(zpStreamGetDict(copy), "SMask", zpDictGetID(zpStreamGetDict(mask)))) return rc;
    zpImageFreePixels(doc, burn->mask->visual);
  }
  // The copy has a details record of its own: the old one still serves the other placements.
  auto* details = static_cast<ZPImageDetails*>(dvkChainMemdup(doc->file.pool, old, sizeof(ZPImageDetails)));
  if (!details) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  details->data = nullptr;
  details->dataLength = 0;
  details->converted = nullptr;
  details->heldWidth = details->heldHeight = details->heldReduction = 0;
  if (burn->main.dropDecode) {
    details->decodeFlag = 0;
    details->decode[0] = -1.0f;
  }
  // The old record's samples, loaded for the burn, go with this placement: no other placement
  // may hold the record, and those that do load them again when they draw.
  zpImageFreePixels(doc, burn->image);
  iv->image.details = details;
  iv->xobjectStream = copy;
  zpObjSetStream(copy, &iv->object);
  // The writer names the copy in the page's resources when it writes the placement.
  iv->resourceName = nullptr;
  zpPageSetEdited(page);
  return 0;
}

void zpImageBurnFree(ZPImageBurn* burn) { delete burn; }
