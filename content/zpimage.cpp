#include "content/zpimage.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>
#include <unistd.h>
#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zppagecontent.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "content/zpcontentrun.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpfilefeed.h"
#include "content/zpfuncs_image.h"
#include "pdf/zpjp2000.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkbuffer.h"
#include "runtime/file.h"
#include "runtime/quad.h"
#include "content/zpdisplaylist.h"

namespace {

ZPImageVisual* asImage(ZPVisual* v) { return zpVisualIsImage(v) ? reinterpret_cast<ZPImageVisual*>(v) : nullptr; }

// A 64-bit FNV-1a digest of image samples: tells whether an edit has written into them.
uint64_t samplesHash(const uint8_t* data, int64_t n) {
  uint64_t h = 14695981039346656037ull;
  for (int64_t i = 0; data && i < n; i++) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

bool hasKey(ZPDict* dict, const char* key) { return dict && zpDictFind(dict, zpNameFind(key)) != nullptr; }

// The value of the first key present, references resolved.
ZPObj* firstOf(ZPDict* dict, const char* key, const char* abbreviation, int kind) {
  if (hasKey(dict, key)) return zpDictGet(dict, key, kind);
  if (abbreviation && hasKey(dict, abbreviation)) return zpDictGet(dict, abbreviation, kind);
  return nullptr;
}

// Width or height: an integer, else a real rounded up when it has a fraction. 0, or 34.
int readSize(ZPDict* dict, const char* key, const char* abbreviation, uint32_t* out) {
  for (const char* k : {key, abbreviation}) {
    ZPDictEntry* entry = zpDictFind(dict, zpNameFind(k));
    if (!entry) continue;
    ZPObj* value = zpDictGetNumber(dict, k);
    if (!value) continue;
    if (value->kind == ZPOBJ_INT) {
      *out = value->payload.i > 0 ? static_cast<uint32_t>(std::min<int64_t>(value->payload.i, UINT32_MAX)) : 0;
      return 0;
    }
    float f = value->payload.f;
    if (!(f > 0) || !std::isfinite(f)) {
      *out = 0;
      return 0;
    }
    // 2^32 - 1 is no float (it rounds up to 2^32, past the range): the largest float below 2^32
    // and anything above it give the largest size.
    if (f >= 4294967040.0f) {
      *out = UINT32_MAX;
      return 0;
    }
    auto whole = static_cast<uint32_t>(f);
    *out = static_cast<float>(whole) < f ? whole + 1 : whole;
    return 0;
  }
  DVKERR(DVK_ERR_MISSING_KEY, "Key '%s' missing", key);
  return DVK_ERR_MISSING_KEY;
}

void recordFill(ZPPage* page, ZPImage* image) {
  image->fillColour = page->run->gstate.fillColour;
  image->fillRGB = zpColourGetRGBValue(page, &page->run->gstate.fillColour);
}

ZPName* picInfoKey() { return zpNameIntern("PicInfo"); }

// JPEG 2000 data: the decoder gives the size, the reference-grid extent, the precision and the
// channel count. 0, or the decoder's error.
int completeFromJPX(ZPDoc* doc, ZPStream* stream, ZPImage* image) {
  ZPObj* filter = zpStreamGetFilter(doc, stream);
  if (filter && filter->kind == ZPOBJ_ARRAY) filter = zpArrayGet(filter->payload.array, 0);
  dvkErrorClear();
  if (!filter || filter->kind != ZPOBJ_NAME || strcmp(zpNameGetStr(filter->payload.name), "JPXDecode") != 0) return 0;
  if (zpStreamGetFeedKind(stream) != ZPFEED_JPX) return 0;
  ZPJP2Info info{};
  int rc = zpJP2FeedGetInfo(zpStreamGetFeed(stream), &info);
  zpStreamReleaseFeeds(stream);
  if (rc) return rc;
  if (info.width > 0) image->width = static_cast<uint32_t>(info.width);
  if (info.height > 0) image->height = static_cast<uint32_t>(info.height);
  image->gridWidth = static_cast<uint32_t>(info.fullWidth > 0 ? info.fullWidth : 0);
  image->gridHeight = static_cast<uint32_t>(info.fullHeight > 0 ? info.fullHeight : 0);
  image->details->codeStreamPrecision = static_cast<uint8_t>(info.bitsPerComponent);
  image->details->codeStreamChannels = static_cast<uint8_t>(info.channels);
  image->details->codeStreamOpacity = info.opacityChannels > 0 ? 1 : 0;
  return 0;
}

}  // namespace

void zpImageComputeQuad(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  if (!iv) return;
  static constexpr ZPPoint kUnit[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; i++) zpMatrixTransformPoint(&visual->quad.pt[i], &iv->image.matrix, &kUnit[i]);
  dvkQuadBounds(&visual->bbox, &visual->quad);
  dvkRectNormalise(&visual->bbox);
}

int zpImageInitFromDict(ZPParseContext* context, ZPVisual* visual, ZPStream* stream, ZPName* name) {
  ZPImageVisual* iv = asImage(visual);
  auto* page = static_cast<ZPPage*>(zpParseContextGetTarget(context));
  if (!iv || !stream || !page) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpImageInitFromDict: no image, stream or page");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = page->doc ? page->doc : zpStreamGetDoc(stream);
  ZPDict* dict = zpStreamGetDict(stream);
  if (!doc || !dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpImageInitFromDict: stream without dictionary");
    return DVK_ERR_INVALID_ARG;
  }
  visual->type = ZPVISUAL_IMAGE;
  int locked = 0, redacted = 0;
  if (ZPObj* tag = zpParseContextGetTagState(context, &locked, &redacted)) visual->tag = *tag;
  else memset(&visual->tag, 0, sizeof(visual->tag));
  if (locked) visual->locked = 1;
  int rc = zpGStateSetVisualExtGState(page, visual);
  if (rc) return rc;
  zpObjSetStream(stream, &iv->object);
  iv->resourceName = name;

  ZPDict* xdict = iv->xobjectStream ? zpStreamGetDict(iv->xobjectStream) : nullptr;
  if (xdict) {
    ZPDictEntry* cached = zpDictFind(xdict, picInfoKey());
    if (cached && cached->value.kind == ZPOBJ_OPERATOR && cached->value.payload.p) {
      iv->image = *static_cast<ZPImage*>(cached->value.payload.p);
      if (iv->image.savedHeight) iv->image.height = iv->image.savedHeight;
      if (iv->image.savedWidth) iv->image.width = iv->image.savedWidth;
      iv->image.savedHeight = 0;
      iv->image.savedWidth = 0;
      iv->image.matrix = page->run->gstate.ctm;
      iv->placedMatrix = page->run->gstate.ctm;
      zpImageComputeQuad(visual);
      recordFill(page, &iv->image);
      return 0;
    }
  }

  memset(&iv->image, 0, sizeof(iv->image));
  auto* details = static_cast<ZPImageDetails*>(dvkChainAlloc(doc->file.pool, sizeof(ZPImageDetails)));
  if (!details) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memset(details, 0, sizeof(*details));
  iv->image.details = details;

  if ((rc = readSize(dict, "Width", "W", &iv->image.width)) != 0) return rc;
  if ((rc = readSize(dict, "Height", "H", &iv->image.height)) != 0) return rc;
  if (ZPObj* oc = firstOf(dict, "OC", nullptr, ZPOBJ_DICT)) visual->ocMembership = oc->payload.dict;
  dvkErrorClear();

  details->bitsPerComponent = 1;
  if (ZPObj* bpc = firstOf(dict, "BitsPerComponent", "BPC", ZPOBJ_INT))
    details->bitsPerComponent = static_cast<uint8_t>(bpc->payload.i > 0 && bpc->payload.i <= 32 ? bpc->payload.i : 1);
  if (hasKey(dict, "ImageMask") || hasKey(dict, "IM")) {
    ZPObj* mask = firstOf(dict, "ImageMask", "IM", ZPOBJ_BOOL);
    details->stencil = mask && mask->payload.i ? 1 : 0;
    recordFill(page, &iv->image);
  }
  dvkErrorClear();

  if (details->stencil) {
    details->colourSpace.kind = ZP_CS_DEVICE_GRAY;
    details->colourSpace.count = 1;
  } else {
    ZPObj deviceGray{};
    ZPObj* space = nullptr;
    if (ZPDictEntry* e = zpDictFind(dict, zpNameFind("ColorSpace"))) space = &e->value;
    else if (ZPDictEntry* e2 = zpDictFind(dict, zpNameFind("CS"))) space = &e2->value;
    if (!space) space = zpObjSetName("DeviceGray", &deviceGray);
    if (space->kind == ZPOBJ_REF) {
      space = zpDocGetObj(zpDictGetDoc(dict) ? zpDictGetDoc(dict) : doc, space->payload.ref);
      if (!space) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    }
    if ((rc = zpColourSpaceFromObj(page, space, &details->colourSpace)) != 0) return rc;
    if (space->kind == ZPOBJ_NAME) details->colourSpace.spaceName = space->payload.name;
  }

  // Decode applies to the samples of every colour space, one pair per component. JPEG 2000 data
  // carries its own colour decoding: there Decode only applies to a stencil mask.
  details->decode[0] = -1.0f;
  bool jpx = false;
  if (ZPObj* filter = zpStreamGetFilter(doc, stream)) {
    if (filter->kind == ZPOBJ_ARRAY) filter = zpArrayGetCount(filter->payload.array) > 0 ? zpArrayGet(filter->payload.array, 0) : nullptr;
    jpx = filter && filter->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(filter->payload.name), "JPXDecode") == 0;
  }
  dvkErrorClear();
  if (!jpx || details->stencil) {
    if (ZPObj* decode = firstOf(dict, "Decode", "D", ZPOBJ_ARRAY)) {
      if ((rc = zpImageReadDecode(details, decode->payload.array)) != 0) return rc;
    }
  }
  dvkErrorClear();
  if (ZPDictEntry* e = zpDictFind(dict, zpNameFind("Mask")); e) {
    ZPObj* mask = zpDictGet(dict, "Mask", ZPOBJ_ARRAY);
    if (mask) details->colourKeyMask = mask->payload.array;
    dvkErrorClear();
  }

  iv->image.matrix = page->run->gstate.ctm;
  iv->placedMatrix = page->run->gstate.ctm;
  zpImageComputeQuad(visual);

  if (xdict && (rc = completeFromJPX(doc, stream, &iv->image)) != 0) return rc;
  if (jpx && !details->stencil && !zpDictFind(dict, zpNameFind("ColorSpace")) && !zpDictFind(dict, zpNameFind("CS"))) {
    // JPEG 2000 data without a ColorSpace entry carries its own: the family of its channel count.
    uint8_t channels = details->codeStreamChannels;
    const char* family = channels == 4 ? "DeviceCMYK" : channels == 3 ? "DeviceRGB" : "DeviceGray";
    ZPObj name{};
    if ((rc = zpColourSpaceFromObj(page, zpObjSetName(family, &name), &details->colourSpace)) != 0) return rc;
    details->colourSpace.spaceName = name.payload.name;
  }

  if (xdict) {
    // The cached record lives in the document, as long as the dictionary that names it.
    auto* cached = static_cast<ZPImage*>(dvkChainMemdup(doc->file.pool, &iv->image, sizeof(ZPImage)));
    if (!cached) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj marker{};
    marker.kind = ZPOBJ_OPERATOR;
    marker.payload.p = cached;
    if ((rc = zpDictPut(xdict, picInfoKey(), &marker)) != 0) return rc;
  }
  return 0;
}

ZPImage* zpVisualGetImage(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  return iv ? &iv->image : nullptr;
}

int zpVisualIsInlineImage(const ZPVisual* visual) { return visual && visual->type == ZPVISUAL_INLINE_IMAGE ? 1 : 0; }

ZPDict* zpImageGetDict(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  if (!iv) return nullptr;
  if (iv->xobjectStream) return zpStreamGetDict(iv->xobjectStream);
  return iv->inlineStream ? zpStreamGetDict(iv->inlineStream) : nullptr;
}

ZPVisual* zpImageGetNextStrip(const ZPVisual* visual) {
  return zpVisualIsImage(visual) ? reinterpret_cast<const ZPImageVisual*>(visual)->nextStrip : nullptr;
}

int zpImageIsChained(const ZPVisual* visual) { return zpImageGetNextStrip(visual) ? 1 : 0; }

int zpImageGetBitsPerComponent(const ZPVisual* visual) {
  if (!zpVisualIsImage(visual)) return 0;
  const ZPImageDetails* d = reinterpret_cast<const ZPImageVisual*>(visual)->image.details;
  return d ? d->bitsPerComponent : 0;
}

const ZPInlineEncoded* zpInlineImageGetEncoded(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  if (!iv || visual->type != ZPVISUAL_INLINE_IMAGE || !iv->encoded || !iv->image.details) return nullptr;
  const ZPInlineEncoded* e = iv->encoded;
  const ZPImageDetails* d = iv->image.details;
  // Any edit that recoloured, redacted or resized the image shows in its samples or its format.
  if (e->width != iv->image.width || e->height != iv->image.height || e->bitsPerComponent != d->bitsPerComponent ||
      e->stencil != d->stencil || e->spaceKind != d->colourSpace.kind || e->dataLength != d->dataLength ||
      e->samplesHash != samplesHash(d->data, d->dataLength))
    return nullptr;
  return e;
}

ZPImageDetails* zpImageGetPixels(ZPImage* image) {
  if (!image || !image->details) return nullptr;
  return image->details->converted ? image->details->converted : image->details;
}

// ---- Releasing pixels ---------------------------------------------------------------------------

void zpImageRecordFreePixels(ZPDoc* doc, ZPImageDetails* details, int keepMain) {
  if (!details) return;
  if (ZPImageDetails* converted = details->converted) {
    zpImageAddPreloadedTotal(doc, -static_cast<int64_t>(converted->dataLength));
    free(converted->data);
    free(converted);
    details->converted = nullptr;
  }
  if (!keepMain && details->data) {
    zpImageAddPreloadedTotal(doc, -static_cast<int64_t>(details->dataLength));
    free(details->data);
    details->data = nullptr;
    details->dataLength = 0;
    details->heldWidth = details->heldHeight = details->heldReduction = 0;
  }
}

void zpImageFreePixels(ZPDoc* doc, ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  if (!iv) return;
  // Inline samples belong to the content stream's pool.
  zpImageRecordFreePixels(doc, iv->image.details, visual->type == ZPVISUAL_INLINE_IMAGE);
  if (visual->type == ZPVISUAL_IMAGE && iv->xobjectStream)
    if (ZPDict* dict = zpStreamGetDict(iv->xobjectStream)) zpDictRemove(dict, picInfoKey());
}

void zpVisualListFreePixels(ZPDoc* doc, ZPVisual* v) {
  for (; v; v = zpVisualWalkNext(v)) {
    if (!zpVisualIsImage(v)) continue;
    int guard = 0;
    for (ZPVisual* strip = v; strip && guard < 100000; strip = zpImageGetNextStrip(strip), guard++)
      zpImageFreePixels(doc, strip);
  }
}

// ---- Inline images (BI ... ID data EI) ----------------------------------------------------------

namespace {

// Inline images are meant to be small; a dictionary claiming more samples than this is not read
// into memory (its data is skipped to EI), so that a hostile size cannot exhaust the pool.
constexpr int64_t kInlineImageMaxBytes = 64LL * 1048576;

bool isTextFilterName(const ZPObj* value) {
  if (!value || value->kind != ZPOBJ_NAME) return false;
  const char* n = zpNameGetStr(value->payload.name);
  return !strcmp(n, "AHx") || !strcmp(n, "ASCIIHexDecode") || !strcmp(n, "A85") || !strcmp(n, "ASCII85Decode");
}

bool hasTextFilter(const ZPObj* filter) {
  if (!filter) return false;
  if (filter->kind != ZPOBJ_ARRAY) return isTextFilterName(filter);
  for (int32_t i = 0; i < zpArrayGetCount(filter->payload.array); i++)
    if (isTextFilterName(zpArrayGet(filter->payload.array, i))) return true;
  return false;
}

bool isEndSpace(int c) { return c == '\n' || c == '\r' || c == ' '; }

// Reads up to and including "EI" followed by a line end or space (or the end of the feed). The
// bytes of the marker read (3, or 2 at the end of the feed), 0 when the feed ended without one.
int skipToEndMarker(ZPFeed* feed) {
  int c = zpFeedGetc(feed);
  while (c >= 0) {
    if (c != 'E') {
      c = zpFeedGetc(feed);
      continue;
    }
    c = zpFeedGetc(feed);
    if (c != 'I') continue;  // this byte is looked at again as a possible 'E'
    c = zpFeedGetc(feed);
    if (c < 0) return 2;
    if (isEndSpace(c)) return 3;
  }
  return 0;
}

// The data of an inline image as read is kept up to four times its samples and some room for
// headers and tables (ample for every filter on real pictures); past that, as when EI is missing, the
// image is written from its samples, and a hostile length of data holds no more memory than this.
int64_t encodedLimit(int64_t samples) { return 4 * samples + 65536; }

// A feed between the image's decoders and the content that keeps every byte they take from it, and
// the bytes up to EI, so that the data can be written back as it was.
struct RecordingFeed {
  ZPFeed h;
  ZPFeed* source;
  std::vector<uint8_t>* bytes;
  int64_t limit;
  uint8_t overflow;
};

int recordGetc(ZPFeed* feed) {
  auto* r = reinterpret_cast<RecordingFeed*>(feed);
  int c = zpFeedGetc(r->source);
  if (c < 0) return c;
  if (static_cast<int64_t>(r->bytes->size()) < r->limit) r->bytes->push_back(static_cast<uint8_t>(c));
  else r->overflow = 1;
  return c;
}

int64_t recordRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  for (int c; out && got < n && (c = recordGetc(feed)) >= 0;) out[got++] = static_cast<uint8_t>(c);
  return got > 0 ? got : -1;
}

int recordEof(ZPFeed* feed) { return zpFeedEof(reinterpret_cast<RecordingFeed*>(feed)->source); }

int64_t recordTell(ZPFeed* feed) { return static_cast<int64_t>(reinterpret_cast<RecordingFeed*>(feed)->bytes->size()); }

void recordingFeedInit(RecordingFeed* r, ZPFeed* source, std::vector<uint8_t>* bytes, int64_t limit) {
  zpFeedInit(&r->h, 0);
  r->h.getc = recordGetc;
  r->h.read = recordRead;
  r->h.eof = recordEof;
  r->h.tell = recordTell;
  r->source = source;
  r->bytes = bytes;
  r->limit = limit;
  r->overflow = 0;
}

// A byte a decoder pushed back was not data: it goes back to the content, out of the record.
void recordingFeedGiveBack(RecordingFeed* r) {
  if (!r->h.pushedBack) return;
  r->h.pushedBack = 0;
  zpFeedUngetc(r->source, r->h.pushedByte);
  if (!r->overflow && !r->bytes->empty()) r->bytes->pop_back();
}

bool isFlateName(const ZPObj* value) {
  if (!value || value->kind != ZPOBJ_NAME) return false;
  const char* n = zpNameGetStr(value->payload.name);
  return !strcmp(n, "Fl") || !strcmp(n, "FlateDecode");
}

// Whether the outermost decoder is Flate: its data ends with a checksum that comes after the last
// sample, and could hold "EI" followed by a space.
bool endsWithFlate(const ZPObj* filter) {
  if (!filter) return false;
  if (filter->kind != ZPOBJ_ARRAY) return isFlateName(filter);
  int32_t count = zpArrayGetCount(filter->payload.array);
  return count > 0 && isFlateName(zpArrayGet(filter->payload.array, count - 1));
}

// The record of the data read for an inline image and of the samples it gave, in pool.
ZPInlineEncoded* keepEncoded(DVKChain* pool, const ZPImageVisual* iv, const std::vector<uint8_t>& bytes,
                             int64_t length) {
  const ZPImageDetails* d = iv->image.details;
  auto* e = static_cast<ZPInlineEncoded*>(dvkChainAlloc(pool, sizeof(ZPInlineEncoded)));
  auto* copy = static_cast<uint8_t*>(dvkChainAlloc(pool, static_cast<size_t>(length > 0 ? length : 1)));
  if (!e || !copy) return nullptr;
  if (length > 0) memcpy(copy, bytes.data(), static_cast<size_t>(length));
  e->bytes = copy;
  e->length = length;
  e->samplesHash = samplesHash(d->data, d->dataLength);
  e->dataLength = d->dataLength;
  e->width = iv->image.width;
  e->height = iv->image.height;
  e->bitsPerComponent = d->bitsPerComponent;
  e->stencil = d->stencil;
  e->spaceKind = d->colourSpace.kind;
  return e;
}

}  // namespace

int zpInlineImageOp(ZPParseContext* context, ZPObj* op) {
  if (!context) return 0;
  auto* page = static_cast<ZPPage*>(zpParseContextGetTarget(context));
  ZPFeed* content = zpParseContextGetStream(context);
  // The parameters gathered since BI close like a dictionary.
  int rc = zpDictEndOp(context, op);
  if (rc) return rc;
  ZPObj* top = zpParseContextPop(context);
  if (!top || top->kind != ZPOBJ_DICT || !content) {
    if (content) skipToEndMarker(content);
    DVKERR(DVK_ERR_SYNTAX, "Inline image without its dictionary");
    return DVK_ERR_SYNTAX;
  }
  ZPDict* dict = top->payload.dict;
  if (!page || !page->doc) {
    skipToEndMarker(content);
    return 0;  // nothing to draw on: the data is passed over
  }
  ZPDoc* doc = page->doc;

  ZPStream* stream = zpStreamCreate(doc, nullptr);
  if (!stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpStreamSetDict(stream, dict);
  zpStreamMarkInline(stream);
  ZPObj* filter = zpStreamGetFilter(doc, stream);
  dvkErrorClear();

  // The white space after ID: all of it before text-encoded data (whose decoders pass over it, so
  // it is not data to keep), else exactly one byte (CR LF as one).
  if (hasTextFilter(filter)) {
    int c = zpFeedGetc(content);
    while (c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\f') c = zpFeedGetc(content);
    if (c >= 0) zpFeedUngetc(content, c);
  } else {
    int c = zpFeedGetc(content);
    if (c == '\r') {
      int next = zpFeedGetc(content);
      if (next != '\n' && next >= 0) zpFeedUngetc(content, next);
    }
  }

  ZPVisual* visual = zpVisualCreate(zpParseContextGetPool(context), ZPVISUAL_INLINE_IMAGE,
                                    static_cast<ZPDict*>(zpParseContextGetLayer(context)));
  if (!visual) {
    zpStreamFree(stream);
    skipToEndMarker(content);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  rc = zpImageInitFromDict(context, visual, stream, nullptr);
  visual->type = ZPVISUAL_INLINE_IMAGE;
  ZPImageVisual* iv = asImage(visual);
  ZPImageDetails* details = iv->image.details;

  int64_t expected = 0;
  if (!rc && details) {
    int64_t components = details->stencil ? 1 : details->colourSpace.count;
    if (details->colourSpace.kind == ZP_CS_INDEXED) components = 1;
    // -1 when the stated size does not even fit 63 bits.
    expected = zpImageSampleBytes(details->bitsPerComponent, components, iv->image.width, iv->image.height, nullptr);
    if (components <= 0 || expected <= 0 || expected > kInlineImageMaxBytes) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "Inline image of %lld bytes not read", static_cast<long long>(expected));
      rc = DVK_ERR_LIMIT_CHECK;
    }
  }

  iv->encoded = nullptr;
  if (!rc) {
    // The samples are decoded through the image's filters over the content feed, one byte at a
    // time, so that no decoder reads past the data into the operators that follow. The data read is
    // recorded on its way up to EI.
    std::vector<uint8_t> bytes;
    RecordingFeed recorder;
    recordingFeedInit(&recorder, content, &bytes, encodedLimit(expected));
    ZPFeed* source = &recorder.h;
    stream->feed = source;
    zpStreamSetLength(stream, expected);
    rc = filter ? zpStreamPushFilters(stream, filter) : 0;
    ZPFeed* feed = zpStreamGetFeed(stream);
    DVKChain* pool = zpParseContextGetPool(context);
    auto* data = rc ? nullptr : static_cast<uint8_t*>(dvkChainAlloc(pool, static_cast<size_t>(expected)));
    if (!rc && !data) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc) {
      // Every decoder reads its input a byte at a time, and starts from a reset as any stream's do.
      for (ZPFeed* f = feed; f && f != source; f = f->underlying) zpFeedSetInline(f, 1);
      if (feed != source) rc = zpFeedResetTo(feed, source);
      int64_t n = 0;
      for (int c; !rc && n < expected && (c = zpFeedGetc(feed)) >= 0;) data[n++] = static_cast<uint8_t>(c);
      // Flate's checksum follows the last sample: the decoder reads it, so that the search for EI
      // starts after it (a bounded read: what a damaged stream gives past its image is dropped).
      for (int extra = 0; !rc && n == expected && endsWithFlate(filter) && extra < 4096; extra++)
        if (zpFeedGetc(feed) < 0) break;
      for (ZPFeed* f = feed; f && f != source; f = f->underlying) zpFeedSetInline(f, 0);
      details->data = data;
      details->dataLength = static_cast<int32_t>(n);
      zpImageApplyDecode(visual, n);
    }
    zpStreamCloseFeedsTo(stream, source);
    stream->feed = nullptr;
    recordingFeedGiveBack(&recorder);
    int marker = skipToEndMarker(source);
    // Data that ended without EI, or past the size kept, is written from its samples.
    if (!rc && marker && !recorder.overflow && static_cast<int64_t>(bytes.size()) >= marker) {
      iv->encoded = keepEncoded(pool, iv, bytes, static_cast<int64_t>(bytes.size()) - marker);
      if (!iv->encoded) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
  } else {
    skipToEndMarker(content);
  }

  // The visual keeps a stream record of the document with the inline dictionary.
  ZPStream* kept = zpStreamCreate(doc, doc->file.pool);
  zpStreamFree(stream);
  if (!kept) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpStreamSetDict(kept, dict);
  zpStreamMarkInline(kept);
  iv->inlineStream = kept;
  zpObjSetStream(kept, &iv->object);
  if (rc) return rc;  // a damaged image is left out; the content goes on after EI
  zpPageAddVisual(page, visual);
  return 0;
}


// ---- Do, format records outside placements, pattern images --------------------------------------

int zpDoImage(ZPParseContext* context, ZPStream* image, ZPName* name) {
  auto* page = static_cast<ZPPage*>(zpParseContextGetTarget(context));
  if (!page || !image || !image->dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDoImage: no page or image");
    return DVK_ERR_INVALID_ARG;
  }
  // The visual lives with the display list, in the page's pool.
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, static_cast<ZPDict*>(zpParseContextGetLayer(context)));
  if (!v) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Xobject: Image"));
    return DVK_ERR_NO_MEMORY;
  }
  auto* iv = reinterpret_cast<ZPImageVisual*>(v);
  iv->xobjectStream = image;
  int rc = zpImageInitFromDict(context, v, image, name);
  if (rc) return rc;
  // OPI: the image's own, else that of the innermost form being run that has one.
  ZPDict* opi = zpDictProbeDict(image->dict, "OPI");
  for (int32_t i = std::min<int32_t>(page->run->formResourceTop, ZPPAGE_FORM_RESOURCE_STACK - 1); !opi && i >= 0; i--)
    opi = zpDictProbeDict(page->run->formResources[i], "OPI");
  if (opi) {
    iv->opi = zpDictProbeDict(opi, "1.3");
    if (!iv->opi) iv->opi = zpDictProbeDict(opi, "2.0");
  }
  dvkErrorClear();
  zpPageInsertVisualAfter(page, page->lastVisual ? page->lastVisual : page->head, v);
  return 0;
}

ZPImage* zpImageInfoFromStream(ZPPage* page, ZPObj* streamValue) {
  if (!page || !page->parseContext || !streamValue || streamValue->kind != ZPOBJ_STREAM || !streamValue->payload.stream ||
      !zpStreamGetDict(streamValue->payload.stream)) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpImageInfoFromStream: no image stream");
    return nullptr;
  }
  ZPStream* stream = streamValue->payload.stream;
  ZPDict* dict = zpStreamGetDict(stream);
  if (ZPDictEntry* cached = zpDictFind(dict, picInfoKey()))
    if (cached->value.kind == ZPOBJ_OPERATOR && cached->value.payload.p) return static_cast<ZPImage*>(cached->value.payload.p);
  // A visual of our own stands in for a placement; the record it leaves in the cache is the answer.
  ZPImageVisual scratch{};
  scratch.header.type = ZPVISUAL_IMAGE;
  scratch.header.extGStateTop = -1;
  scratch.xobjectStream = stream;
  void* target = zpParseContextGetTarget(page->parseContext);
  if (target != page) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpImageInfoFromStream: the page's parser serves another target");
    return nullptr;
  }
  if (zpImageInitFromDict(page->parseContext, &scratch.header, stream, nullptr) != 0) return nullptr;
  ZPDictEntry* cached = zpDictFind(dict, picInfoKey());
  if (!cached || cached->value.kind != ZPOBJ_OPERATOR) {
    DVKERR(DVK_ERR_INVALID_IMAGE, "Invalid image data");
    return nullptr;
  }
  auto* record = static_cast<ZPImage*>(cached->value.payload.p);
  zpMatrixSetIdentity(&record->matrix);
  return record;
}

ZPVisual* zpImageCreateVisual(ZPPage* page, ZPStream* stream) {
  if (!page || !page->parseContext || !stream) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpImageCreateVisual: no page or stream");
    return nullptr;
  }
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, static_cast<ZPDict*>(zpParseContextGetLayer(page->parseContext)));
  if (!v) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpImageCreateVisual");
    return nullptr;
  }
  auto* iv = reinterpret_cast<ZPImageVisual*>(v);
  iv->xobjectStream = stream;
  if (zpImageInitFromDict(page->parseContext, v, stream, zpNameIntern(zpGStrTr("THE NAME"))) != 0) return nullptr;
  ZPMatrix m{static_cast<float>(iv->image.width), 0, 0, static_cast<float>(iv->image.height), 0, 0};
  iv->image.matrix = m;
  iv->placedMatrix = m;
  zpImageComputeQuad(v);
  return v;
}

// ---- Look-ups -----------------------------------------------------------------------------------

ZPObj* zpImageGetObject(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  return iv ? &iv->object : nullptr;
}

ZPDict* zpImageGetOPI(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  return iv ? iv->opi : nullptr;
}

ZPObj* zpImageGetMask(ZPStream* stream, int colourKey) {
  ZPDict* dict = zpStreamGetDict(stream);
  ZPObj* mask = dict ? zpDictProbe(dict, "Mask") : nullptr;
  if (!mask) return nullptr;
  if (mask->kind == ZPOBJ_STREAM) return mask;
  if (mask->kind != ZPOBJ_ARRAY) return nullptr;
  if (colourKey == 1) return mask;
  ZPObj* bits = zpDictProbe(dict, "BitsPerComponent");
  if (!bits) bits = zpDictProbe(dict, "BPC");
  if (!bits || (bits->kind == ZPOBJ_INT && bits->payload.i == 1)) return mask;
  return nullptr;
}

ZPObj* zpVisualGetImageMask(ZPVisual* visual, int colourKey) {
  ZPImageVisual* iv = asImage(visual);
  return iv && iv->xobjectStream ? zpImageGetMask(iv->xobjectStream, colourKey) : nullptr;
}

ZPObj* zpImageGetOwnMask(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  ZPDict* dict = iv && iv->xobjectStream ? zpStreamGetDict(iv->xobjectStream) : nullptr;
  if (!dict) return nullptr;
  ZPObj* own = zpDictProbe(dict, "SMask");
  if (own && own->kind == ZPOBJ_STREAM) return dvkErrorClear(), own;
  // SMaskInData 1 (and 2, premultiplied data, which is drawn the same): the opacity channel.
  ZPObj* inData = zpDictProbe(dict, "SMaskInData");
  float flag = 0;
  if (zpObjGetFiniteNumber(inData, &flag) && flag != 0 && iv->image.details && iv->image.details->codeStreamOpacity &&
      iv->object.kind == ZPOBJ_STREAM)
    return dvkErrorClear(), &iv->object;
  own = zpDictProbe(dict, "Mask");
  dvkErrorClear();
  return own && own->kind == ZPOBJ_STREAM ? own : nullptr;
}

ZPStream* zpImageGetSMask(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  ZPDict* dict = iv && iv->xobjectStream ? zpStreamGetDict(iv->xobjectStream) : nullptr;
  ZPObj* smask = dict ? zpDictProbe(dict, "SMask") : nullptr;
  return smask && smask->kind == ZPOBJ_STREAM ? smask->payload.stream : nullptr;
}

ZPName* zpImageGetFilter(ZPVisual* visual) {
  ZPDict* dict = zpImageGetDict(visual);
  if (!dict) return nullptr;
  ZPObj* filter = zpDictProbe(dict, "Filter");
  if (!filter && zpVisualIsInlineImage(visual)) filter = zpDictProbe(dict, "F");
  if (filter && filter->kind == ZPOBJ_ARRAY)
    filter = zpArrayGetCount(filter->payload.array) > 0 ? zpArrayGet(filter->payload.array, 0) : nullptr;
  if (filter && filter->kind == ZPOBJ_REF) filter = zpDocGetObj(zpDictGetDoc(dict), filter->payload.ref);
  dvkErrorClear();
  return filter && filter->kind == ZPOBJ_NAME ? filter->payload.name : nullptr;
}

char* zpImageGetOPIName(ZPVisual* visual) {
  ZPDict* opi = zpImageGetOPI(visual);
  if (!opi) return nullptr;
  char text[ZPDICT_CSTRING_SIZE];
  int n = -1;
  if (ZPDict* file = zpDictProbeDict(opi, "F")) n = zpDictGetCString(file, "F", text);
  if (n < 0) n = zpDictGetCString(opi, "F", text);
  if (n < 0) n = zpDictGetCString(opi, "ID", text);
  dvkErrorClear();
  if (n < 0) return nullptr;
  std::string name(text, static_cast<size_t>(n));
  size_t cut = name.find_last_of("/:\\");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lay") == 0) name.resize(name.size() - 4);
  auto* out = static_cast<char*>(dvkMalloc(name.size() + 1, "opi image name"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "opi image name");
    return nullptr;
  }
  memcpy(out, name.c_str(), name.size() + 1);
  return out;
}

// ---- Private keys -------------------------------------------------------------------------------

namespace {

// The XObject dictionary that holds the private keys; NULL with error 17 for other images.
ZPDict* keyDict(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  ZPDict* dict = iv && iv->xobjectStream ? zpStreamGetDict(iv->xobjectStream) : nullptr;
  if (!dict) DVKERR(DVK_ERR_INVALID_IMAGE, "Invalid image data");
  return dict;
}

int32_t getIntKey(ZPVisual* visual, const char* key, int32_t absent) {
  ZPImageVisual* iv = asImage(visual);
  ZPDict* dict = iv && iv->xobjectStream ? zpStreamGetDict(iv->xobjectStream) : nullptr;
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  if (!value || value->kind != ZPOBJ_INT) return absent;
  return static_cast<int32_t>(value->payload.i);
}

int setIntKey(ZPVisual* visual, const char* key, int32_t value) {
  ZPDict* dict = keyDict(visual);
  return dict ? zpDictPutInt(dict, key, value) : DVK_ERR_INVALID_IMAGE;
}

}  // namespace

int zpImageSetName(ZPVisual* visual, const char* name) {
  ZPDict* dict = keyDict(visual);
  if (!dict) return DVK_ERR_INVALID_IMAGE;
  if (!name || !*name) {
    zpDictRemove(dict, zpNameIntern("DravikName"));
    return 0;
  }
  return zpDictPutName(dict, "DravikName", name);
}

const char* zpImageGetName(ZPVisual* visual, int orResource) {
  ZPImageVisual* iv = asImage(visual);
  if (!iv) return nullptr;
  ZPDict* dict = iv->xobjectStream ? zpStreamGetDict(iv->xobjectStream) : nullptr;
  ZPObj* name = dict ? zpDictProbe(dict, "DravikName") : nullptr;
  if (name && name->kind == ZPOBJ_NAME) return zpNameGetStr(name->payload.name);
  if (!orResource || !iv->resourceName) return nullptr;
  thread_local char buffer[256];
  snprintf(buffer, sizeof buffer, "(%s)", zpNameGetStr(iv->resourceName));
  return buffer;
}

int zpImageSetScale(ZPVisual* visual, int32_t scale) { return setIntKey(visual, "DravikScale", scale); }
int32_t zpImageGetScale(ZPVisual* visual) { return getIntKey(visual, "DravikScale", ZP_IMAGE_SCALE_DEFAULT); }
int zpImageSetAlignV(ZPVisual* visual, int32_t align) { return setIntKey(visual, "DravikAlignV", align); }
int32_t zpImageGetAlignV(ZPVisual* visual) { return getIntKey(visual, "DravikAlignV", ZP_IMAGE_ALIGN_V_DEFAULT); }
int zpImageSetAlignH(ZPVisual* visual, int32_t align) { return setIntKey(visual, "DravikAlignH", align); }
int32_t zpImageGetAlignH(ZPVisual* visual) { return getIntKey(visual, "DravikAlignH", ZP_IMAGE_ALIGN_H_DEFAULT); }

// ---- Page queries -------------------------------------------------------------------------------

namespace {

// Images chained under a head are never more than the images of a page; the bound ends a chain
// that a damaged list made circular.
constexpr int kMaxChain = 1 << 20;

// Calls f on the image v and then on each strip chained under it, in chain order.
template <typename F>
void forEachStrip(ZPVisual* v, F f) {
  int guard = 0;
  for (ZPVisual* strip = v; strip && guard < kMaxChain; strip = zpImageGetNextStrip(strip), guard++) f(strip);
}

}  // namespace

ZPVisual** zpPageGetImageArray(ZPPage* page, int32_t* count, int withInline) {
  if (count) *count = 0;
  if (!page) return nullptr;
  int status = 0;
  std::vector<ZPVisual*> found;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) {
    if (!zpVisualIsImage(v)) continue;
    // The strips joined under a head left the list but are images of the page all the same.
    forEachStrip(v, [&](ZPVisual* strip) {
      if (strip->type == ZPVISUAL_IMAGE || (withInline && strip->type == ZPVISUAL_INLINE_IMAGE)) found.push_back(strip);
    });
  }
  dvkErrorClear();
  if (found.empty()) return nullptr;
  auto* array = static_cast<ZPVisual**>(dvkMalloc(found.size() * sizeof(ZPVisual*), "zpPageGetImageArray"));
  if (!array) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpPageGetImageArray");
    return nullptr;
  }
  memcpy(array, found.data(), found.size() * sizeof(ZPVisual*));
  if (count) *count = static_cast<int32_t>(found.size());
  return array;
}

void zpImageMakeLabel(ZPPage* page, ZPVisual* visual, char* buffer, size_t size) {
  if (!buffer || !size) return;
  buffer[0] = 0;
  int32_t count = 0;
  ZPVisual** images = zpPageGetImageArray(page, &count, 1);
  for (int32_t i = 0; i < count; i++) {
    if (images[i] != visual) continue;
    snprintf(buffer, size, "%s%d-%d", "image", static_cast<int>(zpPageGetIndex(page)) + 1, static_cast<int>(i) + 1);
    break;
  }
  free(images);
}

namespace {

// Images among the list from v on, descending into Select, Clip and Form groups only.
bool hasImageNamed(ZPVisual* v, const char* name, int depth) {
  if (depth > 256) return false;
  for (; v; v = v->next) {
    if (zpVisualIsImage(v)) {
      bool named = false;
      forEachStrip(v, [&](ZPVisual* strip) {
        const char* own = zpImageGetName(strip, 1);
        named = named || (own && strcmp(own, name) == 0);
      });
      if (named) return true;
    } else if (zpVisualIsGroup(v)) {
      uint8_t kind = zpGroupGetKind(v);
      if ((kind == ZPGROUP_SELECT || kind == ZPGROUP_CLIP || kind == ZPGROUP_FORM) &&
          hasImageNamed(zpGroupGetFirstChild(v), name, depth + 1))
        return true;
    }
  }
  return false;
}

}  // namespace

int zpPageHasImageName(ZPPage* page, const char* name) {
  if (!page || !name) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  dvkErrorClear();
  return hasImageNamed(first, name, 0) ? 1 : 0;
}

int zpImageIsShared(ZPPage* page, ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  if (!page || !iv || !iv->xobjectStream) return 0;
  uint32_t id = zpStreamGetID(iv->xobjectStream);
  if (!id) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (!first) {
    dvkErrorClear();
    return 0;
  }
  bool shared = false;
  for (ZPVisual* v = first; v && !shared; v = zpVisualWalkNext(v)) {
    if (!zpVisualIsImage(v)) continue;
    forEachStrip(v, [&](ZPVisual* strip) {
      ZPImageVisual* other = asImage(strip);
      shared = shared || (strip != visual && strip->type == ZPVISUAL_IMAGE && other->xobjectStream &&
                          zpStreamGetID(other->xobjectStream) == id);
    });
  }
  return shared ? 1 : 0;
}

// ---- Resolution ---------------------------------------------------------------------------------

int zpImageGetResolution(ZPPage* page, ZPVisual* visual, float* ppiX, float* ppiY, float* widthInches,
                         float* heightInches) {
  ZPImageVisual* iv = asImage(visual);
  if (!iv) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpImageGetResolution: not an image");
    return DVK_ERR_INVALID_ARG;
  }
  // The placed size: a strip chain by its box, else the quad turned upright.
  ZPRect box{};
  if (iv->nextStrip) {
    box = visual->bbox;
  } else {
    ZPQuad quad = visual->quad;
    double angle = dvkQuadAngle(&quad);
    if (angle != 0) zpQuadRotate(&quad, -angle, 0, 0);
    dvkQuadBounds(&box, &quad);
  }
  dvkRectNormalise(&box);
  float w = (box.right - box.left) / 72.0f, h = (box.top - box.bottom) / 72.0f;
  if (widthInches) *widthInches = w;
  if (heightInches) *heightInches = h;

  // A soft-masked image is measured by what its mask composite shows.
  uint32_t across = std::max(iv->image.width, iv->image.gridWidth);
  uint32_t down = std::max(iv->image.height, iv->image.gridHeight);
  bool measured = true;
  if (page && zpImageGetSMask(visual) && !zpVisualGetImageMask(visual, 1)) {
    DVKChain* pool = nullptr;
    int luminosity = 0, kind = 0, isolated = 0;
    ZPSoftMaskBackdrop backdrop{};
    ZPVisual* composite = zpImageGetSoftMaskComposite(page, visual, &luminosity, &pool, &iv->image.matrix, &kind,
                                                      &isolated, &backdrop);
    if (composite) {
      if (ZPImageVisual* ci = asImage(composite)) {
        across = std::max(ci->image.width, ci->image.gridWidth);
        down = std::max(ci->image.height, ci->image.gridHeight);
        zpImageRecordFreePixels(page->doc, ci->image.details, 0);
      } else {
        measured = false;
      }
    }
    dvkErrorClear();
    if (pool) dvkChainFree(pool);
  }
  float x = 0, y = 0;
  if (measured) {
    x = w > 0 ? static_cast<float>(across) / w : 0;
    y = h > 0 ? static_cast<float>(down) / h : 0;
  }
  if (ppiX) *ppiX = x;
  if (ppiY) *ppiY = y;
  return 0;
}

// ---- Soft masks ---------------------------------------------------------------------------------

namespace {

// The visual's soft mask: an image's own mask, else the SMask of the innermost ExtGState in force
// that sets one (a dictionary; the name None ends the search with none).
ZPObj* softMaskOf(ZPVisual* visual) {
  if (!visual) return nullptr;
  if (ZPObj* own = zpImageGetOwnMask(visual)) return own;
  if (!visual->extGStateStack) return nullptr;
  for (int32_t i = visual->extGStateTop; i >= 0; i--) {
    ZPObj* smask = zpDictProbe(visual->extGStateStack[i], "SMask");
    if (!smask) continue;
    return smask->kind == ZPOBJ_DICT ? smask : nullptr;
  }
  return nullptr;
}

bool isLuminosity(ZPObj* smask) {
  if (!smask || smask->kind != ZPOBJ_DICT) return false;
  ZPObj* s = zpDictProbe(smask->payload.dict, "S");
  return s && s->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(s->payload.name), "Luminosity") == 0;
}

}  // namespace

int zpVisualHasLuminositySMask(ZPVisual* visual) { return isLuminosity(softMaskOf(visual)) ? 1 : 0; }

int zpVisualListHasLuminositySMask(ZPVisual* first) {
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (zpVisualHasLuminositySMask(v)) return 1;
  return 0;
}

namespace {

// Component count of a group colour space given by name (other spaces: by their family name).
uint8_t groupSpaceCount(ZPObj* cs, uint8_t* kind) {
  ZPObj* name = cs;
  if (cs && cs->kind == ZPOBJ_ARRAY && zpArrayGetCount(cs->payload.array) > 0) name = zpArrayGet(cs->payload.array, 0);
  const char* n = name && name->kind == ZPOBJ_NAME ? zpNameGetStr(name->payload.name) : "";
  if (!strcmp(n, "DeviceGray") || !strcmp(n, "CalGray") || !strcmp(n, "G")) return *kind = ZP_CS_DEVICE_GRAY, 1;
  if (!strcmp(n, "DeviceCMYK") || !strcmp(n, "CMYK")) return *kind = ZP_CS_DEVICE_CMYK, 4;
  if (!strcmp(n, "ICCBased") && cs->kind == ZPOBJ_ARRAY && zpArrayGetCount(cs->payload.array) > 1) {
    ZPObj* profile = zpArrayGet(cs->payload.array, 1);
    ZPObj* count = profile && profile->kind == ZPOBJ_STREAM ? zpDictProbe(zpStreamGetDict(profile->payload.stream), "N")
                                                           : nullptr;
    float c = 3;
    if (zpObjGetFiniteNumber(count, &c) && (c == 1 || c == 4))
      return *kind = c == 1 ? ZP_CS_DEVICE_GRAY : ZP_CS_DEVICE_CMYK, static_cast<uint8_t>(c);
  }
  *kind = ZP_CS_DEVICE_RGB;
  return 3;
}

}  // namespace

ZPVisual* zpSoftMaskRunGroup(ZPPage* page, ZPDict* softMask, DVKChain* pool, const ZPMatrix* matrix, int* isolated,
                             ZPSoftMaskBackdrop* backdrop) {
  if (isolated) *isolated = 0;
  if (backdrop) *backdrop = ZPSoftMaskBackdrop{};
  if (!page || !softMask || !pool) return nullptr;
  ZPObj* g = zpDictProbe(softMask, "G");
  if (!g || g->kind != ZPOBJ_STREAM || !g->payload.stream) {
    dvkErrorClear();
    return nullptr;
  }
  ZPStream* stream = g->payload.stream;
  ZPDict* dict = zpStreamGetDict(stream);
  if (!dict) return nullptr;
  // The group's own Matrix comes before the space the mask was set in.
  // A malformed one is dropped (the identity), as for the group's box in the renderer.
  ZPMatrix form;
  if (zpDictGetMatrix(dict, "Matrix", &form)) dvkErrorClear();
  ZPMatrix outer = matrix ? *matrix : ZPMatrix{1, 0, 0, 1, 0, 0};
  ZPMatrix ctm;
  zpMatrixConcat(&ctm, &form, &outer);
  if (ZPDict* group = zpDictProbeDict(dict, "Group")) {
    ZPObj* i = zpDictProbe(group, "I");
    if (isolated && i && i->kind == ZPOBJ_BOOL) *isolated = i->payload.i ? 1 : 0;
    if (backdrop) {
      uint8_t kind = ZP_CS_DEVICE_RGB;
      uint8_t count = groupSpaceCount(zpDictProbe(group, "CS"), &kind);
      backdrop->kind = kind;
      ZPObj* bc = zpDictProbe(softMask, "BC");
      // A BC that does not fit the group's space is ignored (black, the default backdrop).
      if (bc && bc->kind == ZPOBJ_ARRAY && zpArrayGetCount(bc->payload.array) == count) {
        bool ok = true;
        for (int k = 0; k < count && ok; k++)
          ok = zpObjGetFiniteNumber(zpArrayGet(bc->payload.array, k), &backdrop->components[k]);
        backdrop->count = ok ? count : 0;
      }
    }
  }
  dvkErrorClear();
  if (zpPagePushFormResources(page, dict) != 0) return nullptr;
  ZPVisual* run = zpContentRunToVisuals(page, stream, pool, &ctm, nullptr);
  zpPagePopFormResources(page);
  return run;
}

namespace {

// The soft mask of a JPEG 2000 image from the opacity channel of its data: a grey image of its own
// samples (not the stream's, whose feed gives the colour channels) in a new pool.
ZPVisual* opacityComposite(ZPPage* page, ZPVisual* visual, DVKChain** pool, const ZPMatrix* matrix, int* kind,
                           int* luminosity) {
  ZPStream* stream = asImage(visual)->xobjectStream;
  if (zpStreamGetFeedKind(stream) != ZPFEED_JPX) return nullptr;
  uint8_t* samples = nullptr;
  int32_t width = 0, height = 0;
  int rc = zpJP2FeedDecodeOpacity(zpStreamGetFeed(stream), &samples, &width, &height);
  zpStreamReleaseFeeds(stream);
  if (rc) return nullptr;
  DVKChain* chain = dvkChainCreate(16384);
  ZPVisual* v = chain ? zpVisualCreate(chain, ZPVISUAL_IMAGE, static_cast<ZPDict*>(zpParseContextGetLayer(page->parseContext)))
                      : nullptr;
  auto* details = chain ? static_cast<ZPImageDetails*>(dvkChainAlloc(chain, sizeof(ZPImageDetails))) : nullptr;
  if (!v || !details) {
    free(samples);
    if (chain) dvkChainFree(chain);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpImageGetSoftMaskComposite");
    return nullptr;
  }
  *pool = chain;
  memset(details, 0, sizeof(*details));
  details->bitsPerComponent = 8;
  details->colourSpace.kind = ZP_CS_DEVICE_GRAY;
  details->colourSpace.count = 1;
  details->decode[0] = -1.0f;
  details->data = samples;
  details->dataLength = width * height;
  zpImageAddPreloadedTotal(page->doc, details->dataLength);
  auto* mv = reinterpret_cast<ZPImageVisual*>(v);
  mv->image.details = details;
  mv->image.width = static_cast<uint32_t>(width);
  mv->image.height = static_cast<uint32_t>(height);
  mv->image.matrix = matrix ? *matrix : asImage(visual)->image.matrix;
  mv->placedMatrix = mv->image.matrix;
  zpColourSetGray(&mv->image.fillColour, 1.0f);
  mv->image.fillRGB = 0xFFFFFF;
  v->bbox = visual->bbox;
  v->quad = visual->quad;
  if (kind) *kind = 1;
  if (luminosity) *luminosity = 0;
  return v;
}

}  // namespace

ZPVisual* zpImageGetSoftMaskComposite(ZPPage* page, ZPVisual* visual, int* luminosity, DVKChain** pool,
                                      const ZPMatrix* matrix, int* kind, int* isolated,
                                      ZPSoftMaskBackdrop* backdrop) {
  if (pool) *pool = nullptr;
  if (kind) *kind = 0;
  ZPObj* smask = softMaskOf(visual);
  if (!page || !smask || !pool || !page->parseContext) return nullptr;
  if (smask->kind == ZPOBJ_DICT) {
    if (luminosity) *luminosity = isLuminosity(smask) ? 1 : 0;
    ZPMatrix own = matrix ? *matrix : ZPMatrix{1, 0, 0, 1, 0, 0};
    if (zpVisualIsFormGroup(visual))
      if (ZPMatrix* form = zpGroupGetMatrix(visual)) own = *form;
    DVKChain* chain = dvkChainCreate(16384);
    if (!chain) return nullptr;
    *pool = chain;
    ZPVisual* run = zpSoftMaskRunGroup(page, smask->payload.dict, chain, &own, isolated, backdrop);
    if (run && kind) *kind = zpVisualIsImage(run) ? 1 : 2;
    if (run && zpVisualIsImage(run)) zpImagePreLoad(page, run, nullptr);
    return run;
  }
  // The image's own SMask: a grey image drawn where the masked image is. An image-mask Mask is
  // drawn as a stencil in white over black: its painted samples are the places the image shows.
  ZPStream* mask = smask->payload.stream;
  ZPDict* maskDict = zpStreamGetDict(mask);
  if (!maskDict) return nullptr;
  if (mask == asImage(visual)->xobjectStream) return opacityComposite(page, visual, pool, matrix, kind, luminosity);
  ZPObj* smaskEntry = zpDictProbe(zpStreamGetDict(asImage(visual)->xobjectStream), "SMask");
  const bool stencil = !smaskEntry || smaskEntry->kind != ZPOBJ_STREAM || smaskEntry->payload.stream != mask;
  dvkErrorClear();
  DVKChain* chain = dvkChainCreate(16384);
  if (!chain) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpImageGetSoftMaskComposite");
    return nullptr;
  }
  *pool = chain;
  ZPVisual* v = zpVisualCreate(chain, ZPVISUAL_IMAGE, static_cast<ZPDict*>(zpParseContextGetLayer(page->parseContext)));
  if (!v) return nullptr;
  auto* mv = reinterpret_cast<ZPImageVisual*>(v);
  mv->xobjectStream = mask;
  // An SMask is grey whatever it says; the entry is put in only for the set-up and taken out again,
  // so that drawing leaves the document as it was (its identifier too: the puts do not stamp).
  // A Mask is an image mask whether or not it says so.
  int32_t savedStamp = zpSetNoUIDStamp(1);
  ZPName* key = zpNameIntern(stencil ? "ImageMask" : "ColorSpace");
  ZPDictEntry* entry = zpDictFind(maskDict, key);
  bool hadEntry = entry != nullptr;
  ZPObj savedEntry{};
  if (hadEntry) savedEntry = entry->value;  // as written, a reference kept as one
  if ((stencil ? zpDictPutBool(maskDict, "ImageMask", 1) : zpDictPutName(maskDict, "ColorSpace", "DeviceGray")) != 0) {
    zpSetNoUIDStamp(savedStamp);
    return nullptr;
  }
  int rc = zpImageInitFromDict(page->parseContext, v, mask, nullptr);
  if (hadEntry) zpDictPut(maskDict, key, &savedEntry);
  else zpDictRemove(maskDict, key);
  // The mask's record belongs to this composite only.
  zpDictRemove(maskDict, picInfoKey());
  zpSetNoUIDStamp(savedStamp);
  if (rc) return nullptr;
  zpColourSetGray(&mv->image.fillColour, 1.0f);
  mv->image.fillRGB = 0xFFFFFF;
  if (zpImagePreLoad(page, v, nullptr) != 0) dvkErrorClear();  // a mask without samples still measures
  v->bbox = visual->bbox;
  v->quad = visual->quad;
  if (matrix) {
    mv->image.matrix = *matrix;
    mv->placedMatrix = *matrix;
  }
  if (kind) *kind = 1;
  if (luminosity) *luminosity = 0;
  return v;
}

// ---- Export masks -------------------------------------------------------------------------------

int zpImagePrepareExportMask(ZPPage* page, ZPVisual* visual, int keepCMYK, ZPExportMask* out) {
  ZPImageVisual* iv = asImage(visual);
  if (!out) return 0;
  memset(out, 0, sizeof(*out));
  ZPImageDetails* d = iv ? iv->image.details : nullptr;
  if (!page || !d || d->stencil || d->bitsPerComponent != 8 || d->colourSpace.kind < ZP_CS_DEVICE_GRAY ||
      d->colourSpace.kind > ZP_CS_CAL_CMYK)
    return 0;
  DVKChain* pool = nullptr;
  int luminosity = 0, kind = 0, isolated = 0;
  ZPSoftMaskBackdrop backdrop{};
  ZPVisual* composite =
      zpImageGetSoftMaskComposite(page, visual, &luminosity, &pool, &iv->image.matrix, &kind, &isolated, &backdrop);
  ZPImageVisual* mask = kind == 1 ? asImage(composite) : nullptr;
  // Whatever happens, the composite's samples and pool go.
  auto release = [&](int result) {
    if (mask) zpImageRecordFreePixels(page->doc, mask->image.details, 0);
    if (pool) dvkChainFree(pool);
    dvkErrorClear();
    return result;
  };
  ZPImageDetails* md = mask ? mask->image.details : nullptr;
  if (!md || md->colourSpace.kind != ZP_CS_DEVICE_GRAY || md->bitsPerComponent != 8 ||
      mask->image.width != iv->image.width || mask->image.height != iv->image.height || !md->data)
    return release(0);
  if (zpImagePreLoad(page, visual, nullptr) != 0 || !d->data) return release(0);

  uint8_t space = d->colourSpace.kind;
  bool cmyk = space == ZP_CS_DEVICE_CMYK || space == ZP_CS_CAL_CMYK;
  int inComps = std::max<int>(1, d->colourSpace.count);
  bool toRGB = cmyk && !keepCMYK;
  int outComps = toRGB ? 4 : inComps + 1;
  int64_t pixels = static_cast<int64_t>(iv->image.width) * iv->image.height;
  int64_t size = pixels * outComps;
  if (pixels <= 0 || size > INT32_MAX || pixels * inComps > d->dataLength || pixels > md->dataLength) return release(0);
  auto* buffer = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(size), "zpImagePrepareExportMask"));
  if (!buffer) return release(0);
  uint8_t* q = buffer;
  for (int64_t p = 0; p < pixels; p++) {
    const uint8_t* s = d->data + p * inComps;
    if (toRGB) {
      ZPColour in{}, rgb{};
      zpColourSetCMYK(&in, s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f);
      zpColourToRGB(&rgb, &in);
      for (int c = 0; c < 3; c++) *q++ = static_cast<uint8_t>(std::clamp(rgb.components[c] * 255.0f + 0.5f, 0.0f, 255.0f));
    } else {
      memcpy(q, s, static_cast<size_t>(inComps));
      q += inComps;
    }
    *q++ = md->data[p];
  }
  // The interleaved samples go to a temporary file that a stream reads.
  int fd = -1;
  if (platTempFileCreate(".raw", out->path, sizeof out->path, &fd) != 0) {
    free(buffer);
    return release(0);
  }
  bool written = true;
  for (int64_t done = 0; done < size;) {
    ssize_t n = write(fd, buffer + done, static_cast<size_t>(size - done));
    if (n <= 0) {
      written = false;
      break;
    }
    done += n;
  }
  ::close(fd);
  ZPFeed* feed = written ? zpFileFeedCreate(out->path, 0, size) : nullptr;
  ZPStream* stream = feed ? zpStreamCreate(page->doc, nullptr) : nullptr;
  if (!stream) {
    if (feed) zpFeedFree(feed);
    unlink(out->path);
    platTempFileForget(out->path);
    free(buffer);
    memset(out, 0, sizeof(*out));
    return release(0);
  }
  zpStreamSetFeed(stream, feed);
  zpStreamSetLength(stream, size);
  out->components = static_cast<uint32_t>(outComps);
  out->stream = stream;
  zpObjSetStream(stream, &out->value);
  out->buffer = buffer;
  out->bufferLength = static_cast<int32_t>(size);
  out->savedData = d->data;
  out->savedDataLength = d->dataLength;
  return release(1);
}

void zpImageReleaseExportMask(ZPExportMask* mask, ZPImageDetails* details) {
  if (!mask || !mask->buffer) return;
  if (mask->stream) {
    zpStreamCloseFeeds(mask->stream);
    zpStreamFree(mask->stream);
  }
  if (mask->path[0]) {
    unlink(mask->path);
    platTempFileForget(mask->path);
  }
  free(mask->buffer);
  if (details) {
    details->data = mask->savedData;
    details->dataLength = mask->savedDataLength;
  }
  memset(mask, 0, sizeof(*mask));
}

// ---- Images edited in an outside program ---------------------------------------------------------

DVKBuffer* zpPageGetEditList(ZPPage* page, int32_t* outCount) {
  if (outCount) *outCount = 0;
  ZPPageContent* part = zpPageContent(page);
  if (!part) return nullptr;
  if (!part->editImages) {
    part->editImages = dvkBufferCreateX();
    part->editImageCount = 0;
    if (!part->editImages) return nullptr;
  }
  if (outCount) *outCount = part->editImageCount;
  return part->editImages;
}

ZPImageEditEntry* zpPageGetEditEntries(ZPPage* page, int32_t* outCount) {
  if (outCount) *outCount = 0;
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (!part || !part->editImages || part->editImageCount <= 0) return nullptr;
  // The count is held apart from the buffer; never read past what the buffer holds.
  int64_t held = dvkBufferGetLength(part->editImages) / int64_t(sizeof(ZPImageEditEntry));
  int32_t n = static_cast<int32_t>(std::min<int64_t>(held, part->editImageCount));
  if (outCount) *outCount = n;
  return n > 0 ? reinterpret_cast<ZPImageEditEntry*>(dvkBufferGetData(part->editImages)) : nullptr;
}

void zpPageFreeEditList(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (!part || !part->editImages) return;
  int32_t n = 0;
  ZPImageEditEntry* entries = zpPageGetEditEntries(page, &n);
  for (int32_t i = 0; i < n; i++)
    if (entries[i].path[0]) dvkUnlink(entries[i].path);
  dvkBufferFree(part->editImages);
  part->editImages = nullptr;
  part->editImageCount = 0;
}
