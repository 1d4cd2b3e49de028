#include "content/zpimage.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "content/zpgstate.h"
#include "document/zpdoc.h"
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
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/quad.h"

namespace {

ZPImageVisual* asImage(ZPVisual* v) { return zpVisualIsImage(v) ? reinterpret_cast<ZPImageVisual*>(v) : nullptr; }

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
    if (f >= 4294967295.0f) f = 4294967295.0f;
    auto whole = static_cast<uint32_t>(f);
    *out = static_cast<float>(whole) < f ? whole + 1 : whole;
    return 0;
  }
  DVKERR(DVK_ERR_MISSING_KEY, "Key '%s' missing", key);
  return DVK_ERR_MISSING_KEY;
}

void recordFill(ZPPage* page, ZPImage* image) {
  image->fillColour = page->gstate.fillColour;
  image->fillRGB = zpColourGetRGBValue(page, &page->gstate.fillColour);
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
      iv->image.matrix = page->gstate.ctm;
      iv->placedMatrix = page->gstate.ctm;
      zpImageComputeQuad(visual);
      recordFill(page, &iv->image);
      return 0;
    }
  }

  memset(&iv->image, 0, sizeof(iv->image));
  auto* details = static_cast<ZPImageDetails*>(dvkChainAlloc(doc->pool, sizeof(ZPImageDetails)));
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

  details->decode[0] = -1.0f;
  uint8_t kind = details->colourSpace.kind;
  if (kind == ZP_CS_DEVICE_GRAY || kind == ZP_CS_CAL_GRAY) {
    if (ZPObj* decode = firstOf(dict, "Decode", "D", ZPOBJ_ARRAY)) {
      float pair[2] = {};
      for (int i = 0; i < 2; i++) {
        if (getRealFromObj(&pair[i], zpArrayGet(decode->payload.array, i)) != 0) {
          DVKERR(DVK_ERR_NO_SUCH_OBJECT, "image decode array\n");
          return DVK_ERR_NO_SUCH_OBJECT;
        }
      }
      details->decode[0] = pair[0];
      details->decode[1] = pair[1];
      details->decodeFlag = 1;
    }
  }
  dvkErrorClear();
  if (ZPDictEntry* e = zpDictFind(dict, zpNameFind("Mask")); e) {
    ZPObj* mask = zpDictGet(dict, "Mask", ZPOBJ_ARRAY);
    if (mask) details->colourKeyMask = mask->payload.array;
    dvkErrorClear();
  }

  iv->image.matrix = page->gstate.ctm;
  iv->placedMatrix = page->gstate.ctm;
  zpImageComputeQuad(visual);

  if (xdict && (rc = completeFromJPX(doc, stream, &iv->image)) != 0) return rc;

  if (xdict) {
    // The cached record lives in the document, as long as the dictionary that names it.
    auto* cached = static_cast<ZPImage*>(dvkChainMemdup(doc->pool, &iv->image, sizeof(ZPImage)));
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

// Reads up to and including "EI" followed by a line end or space (or the end of the feed).
void skipToEndMarker(ZPFeed* feed) {
  int c = zpFeedGetc(feed);
  while (c >= 0) {
    if (c != 'E') {
      c = zpFeedGetc(feed);
      continue;
    }
    c = zpFeedGetc(feed);
    if (c != 'I') continue;  // this byte is looked at again as a possible 'E'
    c = zpFeedGetc(feed);
    if (c < 0 || isEndSpace(c)) return;
  }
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

  // The white space after ID: line ends before text-encoded data, else exactly one byte (CR LF as
  // one).
  if (hasTextFilter(filter)) {
    int c = zpFeedGetc(content);
    while (c == '\r' || c == '\n') c = zpFeedGetc(content);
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
    int64_t rowBits = components * static_cast<int64_t>(iv->image.width) * details->bitsPerComponent;
    expected = (rowBits + 7) / 8 * static_cast<int64_t>(iv->image.height);
    if (components <= 0 || expected <= 0 || expected > kInlineImageMaxBytes) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "Inline image of %lld bytes not read", static_cast<long long>(expected));
      rc = DVK_ERR_LIMIT_CHECK;
    }
  }

  if (!rc) {
    // The samples are decoded through the image's filters over the content feed, one byte at a
    // time, so that no decoder reads past the data into the operators that follow.
    stream->feed = content;
    zpStreamSetLength(stream, expected);
    rc = filter ? zpStreamPushFilters(stream, filter) : 0;
    ZPFeed* feed = zpStreamGetFeed(stream);
    auto* data = rc ? nullptr : static_cast<uint8_t*>(dvkChainAlloc(zpParseContextGetPool(context), static_cast<size_t>(expected)));
    if (!rc && !data) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc) {
      if (feed != content) zpFeedSetInline(feed, 1);
      int64_t n = 0;
      for (int c; n < expected && (c = zpFeedGetc(feed)) >= 0;) data[n++] = static_cast<uint8_t>(c);
      if (feed != content) zpFeedSetInline(feed, 0);
      details->data = data;
      details->dataLength = static_cast<int32_t>(n);
      zpImageApplyDecode(visual, n);
    }
    zpStreamCloseFeedsTo(stream, content);
    stream->feed = nullptr;
  }
  skipToEndMarker(content);

  // The visual keeps a stream record of the document with the inline dictionary.
  ZPStream* kept = zpStreamCreate(doc, doc->pool);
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

// ---- Not yet written ----------------------------------------------------------------------------

int zpDoImage(ZPParseContext*, ZPStream*, ZPName*) { return dvkErrorNotInVersion("zpDoImage"); }
ZPImage* zpImageInfoFromStream(ZPPage*, ZPObj*) {
  dvkErrorNotInVersion("zpImageInfoFromStream");
  return nullptr;
}
ZPVisual* zpImageCreateVisual(ZPPage*, ZPStream*) {
  dvkErrorNotInVersion("zpImageCreateVisual");
  return nullptr;
}
ZPObj* zpImageGetObject(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  return iv ? &iv->object : nullptr;
}
ZPDict* zpImageGetOPI(ZPVisual* visual) {
  ZPImageVisual* iv = asImage(visual);
  return iv ? iv->opi : nullptr;
}
ZPObj* zpImageGetMask(ZPStream*, int) {
  dvkErrorNotInVersion("zpImageGetMask");
  return nullptr;
}
ZPObj* zpVisualGetImageMask(ZPVisual*, int) {
  dvkErrorNotInVersion("zpVisualGetImageMask");
  return nullptr;
}
ZPStream* zpImageGetSMask(ZPVisual*) {
  dvkErrorNotInVersion("zpImageGetSMask");
  return nullptr;
}
ZPName* zpImageGetFilter(ZPVisual*) {
  dvkErrorNotInVersion("zpImageGetFilter");
  return nullptr;
}
char* zpImageGetOPIName(ZPVisual*) {
  dvkErrorNotInVersion("zpImageGetOPIName");
  return nullptr;
}
int zpImageSetName(ZPVisual*, const char*) { return dvkErrorNotInVersion("zpImageSetName"); }
const char* zpImageGetName(ZPVisual*, int) {
  dvkErrorNotInVersion("zpImageGetName");
  return nullptr;
}
int zpImageSetScale(ZPVisual*, int32_t) { return dvkErrorNotInVersion("zpImageSetScale"); }
int32_t zpImageGetScale(ZPVisual*) { return ZP_IMAGE_SCALE_DEFAULT; }
int zpImageSetAlignV(ZPVisual*, int32_t) { return dvkErrorNotInVersion("zpImageSetAlignV"); }
int32_t zpImageGetAlignV(ZPVisual*) { return ZP_IMAGE_ALIGN_V_DEFAULT; }
int zpImageSetAlignH(ZPVisual*, int32_t) { return dvkErrorNotInVersion("zpImageSetAlignH"); }
int32_t zpImageGetAlignH(ZPVisual*) { return ZP_IMAGE_ALIGN_H_DEFAULT; }
void zpImageMakeLabel(ZPPage*, ZPVisual*, char* buffer, size_t size) {
  if (buffer && size) buffer[0] = 0;
  dvkErrorNotInVersion("zpImageMakeLabel");
}
int zpPageHasImageName(ZPPage*, const char*) {
  dvkErrorNotInVersion("zpPageHasImageName");
  return 0;
}
ZPVisual** zpPageGetImageArray(ZPPage*, int32_t* count, int) {
  if (count) *count = 0;
  dvkErrorNotInVersion("zpPageGetImageArray");
  return nullptr;
}
int zpImageIsShared(ZPPage*, ZPVisual*) { return 0; }
int zpImageGetResolution(ZPPage*, ZPVisual*, float*, float*, float*, float*) {
  return dvkErrorNotInVersion("zpImageGetResolution");
}
ZPVisual* zpImageGetSoftMaskComposite(ZPPage*, ZPVisual*, int*, DVKChain**, const ZPMatrix*, int*, int*,
                                      ZPSoftMaskBackdrop*) {
  dvkErrorNotInVersion("zpImageGetSoftMaskComposite");
  return nullptr;
}
ZPVisual* zpSoftMaskRunGroup(ZPPage*, ZPDict*, DVKChain*, const ZPMatrix*, int*, ZPSoftMaskBackdrop*) {
  dvkErrorNotInVersion("zpSoftMaskRunGroup");
  return nullptr;
}
int zpVisualHasLuminositySMask(ZPVisual*) { return 0; }
int zpVisualListHasLuminositySMask(ZPVisual*) { return 0; }
int zpImagePrepareExportMask(ZPPage*, ZPVisual*, int, ZPExportMask*) {
  dvkErrorNotInVersion("zpImagePrepareExportMask");
  return 0;
}
void zpImageReleaseExportMask(ZPExportMask*, ZPImageDetails*) {}
