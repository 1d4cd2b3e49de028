// Taking back a picture that was edited in an outside program: its pixels go into the image
// XObject the picture was exported from, in place (see zpimage_edit.h).
#include "content/pictures/zpimage_edit.h"

#include <cstring>

#include "content/zpimage.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// Entries of an image dictionary that describe its data: they go with the old data. Everything
// else (name, layer, metadata, private settings) stays with the image.
constexpr const char* kDataKeys[] = {
    "Length",  "Filter", "DecodeParms", "F",      "FFilter",   "FDecodeParms", "DL",          "Width",
    "Height",  "BitsPerComponent", "ColorSpace", "Decode", "ImageMask", "Mask", "SMask", "SMaskInData",
    "Intent",  "Alternates", "DravikLength2", "PicInfo",
};

}  // namespace

ZPImageEditEntry* zpPageGetEditedImages(ZPPage* page, int32_t* outCount) { return zpPageGetEditEntries(page, outCount); }

int zpImageReplaceFromFile(ZPPage* page, const char* path, ZPVisual* image, ZPImageEditEntry* record) {
  auto* iv = reinterpret_cast<ZPImageVisual*>(image);
  if (!page || !page->doc || !path || !*path || !zpVisualIsImage(image) || image->type != ZPVISUAL_IMAGE ||
      !iv->xobjectStream || !zpStreamGetDict(iv->xobjectStream) || (record && record->visual != image)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageReplaceFromFile");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = page->doc;
  DVKImageStream* picture = zpImageFileOpen(doc, path);
  if (!picture) return dvkErrorCodeOr(DVK_ERR_UNEXPECTED_FORMAT);
  auto done = [&](int rc) {
    zpImageStreamRelease(picture);
    return rc;
  };
  // The new data as a stream of its own first: nothing of the image changes until it is whole.
  ZPDict* fresh = nullptr;
  ZPStream* made = zpImageCreateXObjectFromFile(page, picture, path, &fresh);
  if (!made) return done(dvkErrorCodeOr(DVK_ERR_NO_MEMORY));
  const uint32_t madeRef = zpDictGetID(fresh);
  // Only a picture of the image's pixel size goes in place; a strip chain is several XObjects.
  const ZPImage* format = zpVisualGetImage(image);
  const ZPObj* width = zpDictGet(fresh, "Width", ZPOBJ_INT);
  const ZPObj* height = zpDictGet(fresh, "Height", ZPOBJ_INT);
  if (!format || zpImageIsChained(image) || !width || !height || width->payload.i != int64_t(format->width) ||
      height->payload.i != int64_t(format->height)) {
    zpDocFreeObj(doc, madeRef);
    DVKERR(DVK_ERR_MISMATCH, "%s", zpGStrTr("Image dimensions are not the same"));
    return done(DVK_ERR_MISMATCH);
  }
  if (int rc = zpImageDecodeInvertedCmyk(doc, picture, fresh)) {
    zpDocFreeObj(doc, madeRef);
    return done(rc);
  }

  ZPStream* stream = iv->xobjectStream;
  ZPDict* dict = stream->dict;
  // The decoded pixels of the old data go (shared by every placement of the XObject), and the new
  // stream's chain of feeds moves over to the image's stream (a memory feed cannot be reopened).
  zpImageFreePixels(doc, image);
  zpStreamCloseFeeds(stream);
  stream->feed = made->feed;
  made->feed = nullptr;
  stream->length = made->length;
  stream->dataOffset = made->dataOffset;
  stream->created = 1;
  stream->isInline = 0;
  stream->cryptFilter = made->cryptFilter;
  // The data's own entries come from the new stream; the object keeps its number and dictionary.
  for (const char* key : kDataKeys) zpDictRemove(dict, zpNameIntern(key));
  for (ZPDictEntry* e = zpDictFirstEntry(fresh); e; e = zpDictNextEntry(e)) {
    if (strcmp(e->key, "PicInfo") == 0) continue;
    if (int rc = zpDictPutKey(dict, e->key, &e->value)) {
      zpDocFreeObj(doc, madeRef);
      return done(rc);
    }
  }
  // The new stream object is no longer needed: its data lives on in the image's own stream.
  zpDocFreeObj(doc, madeRef);
  if (int rc = zpImageAddSoftmask(doc, picture, image)) return done(rc);

  // The format record read again from the new entries; the image keeps its placement.
  ZPVisual* reread = zpImageCreateVisual(page, stream);
  if (!reread) return done(dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE));
  const ZPImage& now = reinterpret_cast<ZPImageVisual*>(reread)->image;
  ZPImageDetails* shared = iv->image.details;
  // Other placements on the page hold the same details record: they see the new format too.
  if (shared && now.details && shared != now.details) *shared = *now.details;
  iv->image.details = now.details;
  iv->image.width = now.width;
  iv->image.height = now.height;
  iv->image.savedWidth = now.savedWidth;
  iv->image.savedHeight = now.savedHeight;
  iv->image.gridWidth = now.gridWidth;
  iv->image.gridHeight = now.gridHeight;
  zpPageSetEdited(page);
  return done(0);
}

int zpImageTakeBackEdited(ZPPage* page, ZPImageEditEntry* record, int* inPlace, ZPRect* changedArea) {
  if (inPlace) *inPlace = 0;
  if (!page || !page->doc || !record || !record->visual || !record->path[0]) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageTakeBackEdited");
    return DVK_ERR_INVALID_ARG;
  }
  ZPVisual* image = record->visual;
  if (zpImageReplaceFromFile(page, record->path, image, record) == 0) {
    if (inPlace) *inPlace = 1;
    if (changedArea) *changedArea = image->bbox;
    return 0;
  }
  dvkErrorClear();
  ZPRect changed{};
  ZPImageInsert request{};
  request.doc = page->doc;
  request.pageIndex = static_cast<uint32_t>(page->index);
  request.visual = image;
  request.path = record->path;
  request.changedArea = &changed;
  const int32_t scale = zpImageGetScale(image);
  request.scaleMode = static_cast<uint8_t>(scale >= 0 && scale <= 3 ? scale : ZP_IMAGE_SCALE_DEFAULT);
  request.alignV = static_cast<uint8_t>(zpImageGetAlignV(image));
  request.alignH = static_cast<uint8_t>(zpImageGetAlignH(image));
  if (int rc = zpImageInsert(&request)) return rc;
  if (request.result) record->visual = request.result;
  if (changedArea) *changedArea = changed;
  return 0;
}
