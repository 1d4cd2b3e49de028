// Inserting picture files into pages.
#include "content/zpimageinsert.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/dvkwand.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zpplace.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

// Records the error with the file's name and hands its code back, so that a caller can report and
// return in one statement.
int notSupported(const char* path) {
  DVKERR(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("The file: \"%s\" is not a valid/supported format"), path);
  return DVK_ERR_UNEXPECTED_FORMAT;
}

// ---- JPEG header -------------------------------------------------------------------------------

struct JpegFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
  uint32_t precision = 0;
  // The second byte of the SOFn marker, which tells the coding process; passesThrough picks by it.
  // The zero defaults are no valid frame, so a record that was never filled does not pass.
  uint8_t marker = 0;
};

// The frame header of a JPEG file: the markers are walked from the start to the first SOFn.
bool readJpegFrame(const uint8_t* d, size_t n, JpegFrame* frame) {
  // Starts behind the two bytes of the start-of-image marker, which are not checked here:
  // zpImageFileOpen calls this only for data already sniffed as JPEG. The loop needs four readable
  // bytes, a marker and its length, so a truncated file ends in false.
  size_t i = 2;
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return false;
    uint8_t marker = d[i + 1];
    if (marker == 0xFF) {  // fill byte
      // Steps one byte, not two: the second 0xFF may itself be the start of the real marker, as in
      // FF FF C0.
      i++;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      i += 2;
      continue;
    }
    // Behind a scan header comes entropy-coded data, which cannot be walked as marker segments.
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or scan before any frame
    size_t length = (size_t{d[i + 2]} << 8) | d[i + 3];
    // The length counts its own two bytes, so less than 2 is malformed. The second test keeps the
    // whole segment inside the buffer, which lets the reads below go unchecked.
    if (length < 2 || i + 2 + length > n) return false;
    // 0xC4, 0xC8 and 0xCC lie in the SOF range but are not frame headers: Huffman tables, a
    // reserved code and arithmetic coding conditioning.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Length 8 covers the fields up to the component count: the last byte read, at i + 9, is
      // then the segment's last. Sizes are big-endian, so the height bytes 04 38 give 4 * 256 + 56
      // = 1080.
      if (length < 8) return false;
      frame->marker = marker;
      frame->precision = d[i + 4];
      frame->height = (uint32_t{d[i + 5]} << 8) | d[i + 6];
      frame->width = (uint32_t{d[i + 7]} << 8) | d[i + 8];
      frame->components = d[i + 9];
      return true;
    }
    // Two marker bytes plus the length, which includes its own field: a segment at 2 with length
    // 16 puts the next marker at 20.
    i += 2 + length;
  }
  return false;
}

// Whether a PDF viewer takes the JPEG data as it is: baseline, extended or progressive Huffman
// coding of 8-bit samples with 1, 3 or 4 components.
bool passesThrough(const JpegFrame& f) {
  // A height of 0 is legal in a JPEG frame, the line count then following later in the data, but
  // the image dictionary needs the real number, so such a file is refused here.
  return (f.marker == 0xC0 || f.marker == 0xC1 || f.marker == 0xC2) && f.precision == 8 && f.width > 0 &&
         f.height > 0 && (f.components == 1 || f.components == 3 || f.components == 4);
}

// ---- Decoded pictures --------------------------------------------------------------------------

uint32_t formatCode(int wandFormat) {
  // Any wand format without a case of its own is reported as GIF. zpImageFileOpen has turned away
  // DVKWAND_FORMAT_NONE before it calls this.
  switch (wandFormat) {
    case DVKWAND_FORMAT_JPEG: return DVKIMAGE_JPEG;
    case DVKWAND_FORMAT_PNG: return DVKIMAGE_PNG;
    case DVKWAND_FORMAT_TIFF: return DVKIMAGE_TIFF;
    case DVKWAND_FORMAT_BMP: return DVKIMAGE_BMP;
    default: return DVKIMAGE_GIF;
  }
}

// Fills the record with the picture's 8-bit samples (grey, RGB or CMYK) and its alpha channel
// when it has one that is not fully opaque.
int decodePicture(ZPPictureFile* image, const char* path) {
  // The wand is freed on every path from here, but buffers already stored in the record stay there
  // on failure: the caller releases them with dvkImageStreamFree.
  MagickWand* wand = dvkWandRead(path, 1);
  if (!wand) {
    // A file none of the readers takes is "not a supported format", whatever the library said.
    int code = dvkErrorGetCode();
    // Only the invalid-image code is reworded; other causes, such as a failed read or no memory,
    // keep the code already recorded.
    return code == DVK_ERR_INVALID_IMAGE ? notSupported(path) : dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  }
  int rc = 0;
  size_t width = MagickGetImageWidth(wand);
  size_t height = MagickGetImageHeight(wand);
  ColorspaceType space = MagickGetImageColorspace(wand);
  ImageType type = MagickGetImageType(wand);
  const char* map = "RGB";
  if (space == CMYKColorspace) {
    map = "CMYK";
    image->components = 4;
    image->photometric = 5;
  } else if (space == GRAYColorspace || type == BilevelType || type == GrayscaleType || type == GrayscaleMatteType) {
    map = "I";
    image->components = 1;
    image->photometric = 1;
  } else {
    // Spaces other than grey, RGB and CMYK, Lab for example, are converted first, because the
    // export map below asks for red, green and blue.
    if (space != sRGBColorspace && space != RGBColorspace) MagickTransformImageColorspace(wand, sRGBColorspace);
    image->components = 3;
    image->photometric = 2;
  }
  uint64_t pixels = static_cast<uint64_t>(width) * height;
  // The sides must fit the signed 32-bit Width and Height that imageDict writes. The sample total
  // is capped at 2^40 bytes by dividing the limit instead of multiplying the pixels, so the test
  // cannot overflow; it also comes before the product is used as an allocation size.
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX ||
      pixels > (uint64_t{1} << 40) / image->components) {
    dvkWandFree(wand, 1);
    return notSupported(path);
  }
  image->width = static_cast<uint32_t>(width);
  image->height = static_cast<uint32_t>(height);
  image->bitsPerComponent = 8;
  image->dataLength = static_cast<int64_t>(pixels * image->components);
  image->data = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(image->dataLength), "zpImageFileOpen samples"));
  if (!image->data) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // CharPixel writes one byte per letter of the map with no row padding, which is exactly the
  // pixels * components bytes allocated: a 10 x 4 RGB picture takes 120.
  if (!rc && MagickExportImagePixels(wand, 0, 0, width, height, map, CharPixel, image->data) != MagickTrue)
    rc = notSupported(path);
  if (!rc && MagickGetImageAlphaChannel(wand) == MagickTrue) {
    // Says that the file has an alpha channel and stays 1 even if the plane is dropped below.
    // Whether there is a mask to write is decided by the alpha pointer, as in zpImageAddSoftmask.
    image->alphaFlag = 1;
    image->alpha = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(pixels), "zpImageFileOpen alpha"));
    if (!image->alpha) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc && MagickExportImagePixels(wand, 0, 0, width, height, "A", CharPixel, image->alpha) != MagickTrue)
      rc = notSupported(path);
    // A fully opaque plane would only add a soft mask that changes nothing. With the pointer back
    // at NULL, zpImageAddSoftmask writes none.
    if (!rc && std::all_of(image->alpha, image->alpha + pixels, [](uint8_t a) { return a == 255; })) {
      free(image->alpha);
      image->alpha = nullptr;
    }
  }
  dvkWandFree(wand, 1);
  return rc;
}

// ---- Streams of the document -------------------------------------------------------------------


// The bytes deflated into a new heap string; NULL with the error recorded.
ZPString* deflateBytes(const uint8_t* bytes, int64_t n) {
  // Checked before the cast to size_t, which would turn -1 into an enormous length.
  if (n < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "deflateBytes");
    return nullptr;
  }
  DVKBuffer packed{};
  ZPString* result = nullptr;
  if (zpFlateCompress(bytes, static_cast<size_t>(n), &packed, ZPFLATE_DEFAULT_LEVEL) == 0)
    result = zpStringCreate(nullptr, packed.data, static_cast<size_t>(packed.length));
  // The packed buffer is released whether or not the compression and the string succeeded; result
  // is still NULL if either failed.
  free(packed.data);
  return result;
}

// An image dictionary of the picture's size with 8 bits per component.
ZPDict* imageDict(ZPDoc* doc, uint32_t width, uint32_t height, const char* colourSpace) {
  ZPDict* dict = zpDictCreate(doc);
  if (!dict) return nullptr;
  // Each call returns nonzero on failure and the chain stops at the first one, so a dictionary
  // lacking an entry is never returned. The casts to int32_t hold because decodePicture limits the
  // sides to INT32_MAX and a JPEG frame has 16-bit sides.
  if (zpDictPutName(dict, "Type", "XObject") || zpDictPutName(dict, "Subtype", "Image") ||
      zpDictPutInt(dict, "Width", static_cast<int32_t>(width)) ||
      zpDictPutInt(dict, "Height", static_cast<int32_t>(height)) ||
      zpDictPutInt(dict, "BitsPerComponent", 8) || zpDictPutName(dict, "ColorSpace", colourSpace))
    return nullptr;
  return dict;
}

const char* deviceSpace(uint32_t components) {
  // Any count but 1 and 4 is taken as RGB; the opening code above produces only 1, 3 and 4.
  return components == 1 ? "DeviceGray" : components == 4 ? "DeviceCMYK" : "DeviceRGB";
}

// ---- Content text ------------------------------------------------------------------------------

// A number for a content stream: fixed notation, at most four decimals, no trailing zeros.
void appendNumber(std::string& out, double x) {
  // Infinity and NaN have no form in a content stream, and magnitudes below half of the last
  // decimal would print as zeros, possibly with a minus sign: both become a plain 0.
  if (!std::isfinite(x) || std::fabs(x) < 0.00005) x = 0;
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 4);
  // Fails when the text outgrows the buffer, as a double like 1e300 would. The largest float needs
  // 39 digits, a point and four decimals, which fits.
  if (ec != std::errc()) {
    out += '0';
  } else {
    std::string text(buffer, end);
    // Four decimals are always printed, so the stripping stops at the point at the latest and
    // cannot eat zeros of the whole part: 12.5000 becomes 12.5, and 100.0000 becomes "100." and
    // then 100.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    out += text;
  }
  // The trailing space separates operands, so callers can append the next number or operator
  // directly.
  out += ' ';
}

ZPString* heapString(const std::string& text) { return zpStringCreate(nullptr, text.data(), text.size()); }

ZPRect normalised(const ZPRect& r) {
  // The members run top, left, bottom, right, with y upwards, so top gets the larger value: {10,
  // 200, 50, 20} becomes {50, 20, 10, 200}. Widths and heights computed from the result are never
  // negative.
  return ZPRect{std::max(r.top, r.bottom), std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right)};
}

// Appends the drawing to the page's Contents. Existing contents are kept and wrapped in q/Q so that
// a state they leave behind (an unbalanced cm, a clip) does not move or cut the new image.
int appendContents(ZPPage* page, const std::string& drawing) {
  ZPDoc* doc = page->doc;
  ZPName* key = zpNameIntern("Contents");
  ZPDictEntry* entry = zpDictFind(page->dict, key);
  // Taken by value, since this original reference is also what goes into the new array when
  // Contents is a single stream.
  ZPObj old = entry ? entry->value : ZPObj{};
  ZPObj* resolved = old.kind == ZPOBJ_REF ? zpDocGetObj(doc, old.payload.ref) : &old;
  ZPArray* items = nullptr;
  int32_t count = 0;
  bool single = false;
  if (resolved && resolved->kind == ZPOBJ_ARRAY && resolved->payload.array) {
    items = resolved->payload.array;
    count = zpArrayGetCount(items);
  } else if (resolved && resolved->kind == ZPOBJ_STREAM && old.kind == ZPOBJ_REF) {
    single = true;
    count = 1;
  }
  if (old.kind != ZPOBJ_NULL && count == 0) dvkErrorClear();  // no usable contents: the drawing stands alone

  uint32_t drawRef = 0;
  ZPDict* drawDict = zpDictCreate(doc);
  // The leading Q closes the q of the separate stream put in front below. Without old contents
  // there is no such q, so the Q is left out.
  if (!drawDict || !zpStreamCreateFromData(doc, drawDict, heapString((count ? "Q\n" : "") + drawing), nullptr, &drawRef))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value{};
  if (count == 0) return zpDictPut(page->dict, key, zpObjSetRef(drawRef, &value));

  uint32_t saveRef = 0;
  ZPDict* saveDict = zpDictCreate(doc);
  if (!saveDict || !zpStreamCreateFromData(doc, saveDict, heapString("q\n"), nullptr, &saveRef))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A new array is built instead of extending the old one, which may be an object that other pages
  // refer to. The page dictionary changes only in the last step, so a failure before it leaves
  // Contents as it was.
  ZPArray* array = zpArrayCreateInPool(doc, 0, doc->file.pool);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpArrayAppend(array, zpObjSetRef(saveRef, &value));
  // The order is save stream, old streams, drawing. After a second insertion the page reads q, q,
  // old, Q image 1, Q image 2, which still balances.
  for (int32_t i = 0; !rc && i < count; i++) rc = zpArrayAppend(array, single ? &old : zpArrayGet(items, i));
  if (!rc) rc = zpArrayAppend(array, zpObjSetRef(drawRef, &value));
  if (!rc) rc = zpDictPut(page->dict, key, zpObjSetArray(array, &value));
  return rc;
}

// When the page's display list is loaded, the drawing is interpreted into visuals at its end, so
// that the list shows what the contents now hold; the new image visual, or NULL.
ZPVisual* addToDisplayList(ZPPage* page, const std::string& drawing, const ZPGState* state) {
  // Not a failure: without a loaded list there is nothing to bring up to date, and the insertion
  // still succeeds with a NULL result.
  if (!page->parsed) return nullptr;
  ZPString* text = heapString(drawing);
  ZPFeed* feed = text ? zpMemFeedCreate(text, 1) : nullptr;
  ZPStream* stream = feed ? zpStreamCreate(page->doc, nullptr) : nullptr;
  if (!stream) {
    // Once a feed exists it is what has to be freed; the bare string is freed here only when no
    // feed was made from it.
    if (feed) zpFeedFree(feed);
    else free(text);
    // The contents already hold the drawing at this point, so a failure to show it is dropped
    // instead of being reported as a failed insertion.
    dvkErrorClear();
    return nullptr;
  }
  zpStreamSetFeed(stream, feed);
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  // The drawing is interpreted by itself, from the identity matrix and without the Q that
  // appendContents puts before it, because no q precedes it here.
  ZPVisual* chain = zpPageParseStreamToVisuals(page, stream, page->visPool, &identity, state);
  zpStreamCloseFeeds(stream);
  zpStreamFree(stream);
  if (!chain) {
    dvkErrorClear();
    return nullptr;
  }
  // The chain goes at the end of the list, so the walk from it meets only its own visuals.
  zpPageInsertVisualAfter(page, zpPageGetLastVisual(page), chain);
  // The first image visual of the chain is the one handed back; the chain may hold visuals of
  // other types.
  for (ZPVisual* v = chain; v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_IMAGE) return v;
  return nullptr;
}

// Whether the file is a PDF file (its header within the first 1024 bytes). 0 no, 1 yes, or -1 with
// the error recorded when it cannot be read.
int isPdfFile(const char* path) {
  FILE* f = dvkFOpen(path, "rb");
  if (!f) return -1;
  char head[1024];
  size_t n = fread(head, 1, sizeof head, f);
  fclose(f);
  // The header may be preceded by other bytes, so every offset is tried. Written as i + 5 <= n,
  // the test also covers files shorter than five bytes, where n - 5 would wrap around.
  for (size_t i = 0; i + 5 <= n; i++)
    if (memcmp(head + i, "%PDF-", 5) == 0) return 1;
  return 0;
}

}  // namespace

// ---- Opening picture files ----------------------------------------------------------------------

ZPPictureFile* zpImageFileOpen(ZPDoc* doc, const char* path) {
  // The file is loaded whole and sniffed by content, not by its extension. A suitable JPEG keeps
  // its bytes; anything else is read again from the path by decodePicture. The caller releases the
  // result with dvkImageStreamFree.
  if (!doc || !path || !*path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageFileOpen");
    return nullptr;
  }
  size_t size = 0;
  uint8_t* bytes = dvkWandLoadFile(path, &size);
  if (!bytes) return nullptr;
  int format = dvkWandSniffFormat(bytes, static_cast<long>(size));
  if (format == DVKWAND_FORMAT_NONE) {
    free(bytes);
    notSupported(path);
    return nullptr;
  }
  auto* image = static_cast<ZPPictureFile*>(dvkCalloc(sizeof(ZPPictureFile), "zpImageFileOpen"));
  if (!image) {
    free(bytes);
    return nullptr;
  }
  image->format = formatCode(format);
  JpegFrame frame;
  if (format == DVKWAND_FORMAT_JPEG && readJpegFrame(bytes, size, &frame) && passesThrough(frame)) {
    image->width = frame.width;
    image->height = frame.height;
    image->components = frame.components;
    image->bitsPerComponent = 8;
    // The loaded buffer now belongs to the record and is freed with it, so this path must not free
    // bytes.
    image->data = bytes;
    image->dataLength = static_cast<int64_t>(size);
    return image;
  }
  // Everything else (a JPEG a viewer would not take as it is, too) is decoded into samples.
  free(bytes);
  if (decodePicture(image, path) != 0) {
    // The record may be half filled, for instance with samples but no alpha; the release takes
    // care of whatever is there.
    dvkImageStreamFree(image);
    return nullptr;
  }
  return image;
}

void dvkImageStreamFree(ZPPictureFile* image) {
  // Accepts NULL and partly filled records, since free ignores null members. A convertedPath that
  // is set names a file that is deleted together with the record.
  if (!image) return;
  if (image->convertedPath[0]) dvkUnlink(image->convertedPath);
  free(image->data);
  free(image->alpha);
  free(image->iccProfile);
  free(image);
}

// ---- Image XObjects -----------------------------------------------------------------------------

ZPStream* zpImageCreateXObjectFromFile(ZPPage* page, ZPPictureFile* image, const char* path, ZPDict** outDict) {
  // Cleared before the checks, so the caller finds NULL there after any failure.
  if (outDict) *outDict = nullptr;
  if (!page || !page->doc || !image || !image->data || image->dataLength <= 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageCreateXObjectFromFile");
    return nullptr;
  }
  ZPDoc* doc = page->doc;
  ZPDict* dict = imageDict(doc, image->width, image->height, deviceSpace(image->components));
  if (!dict) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  ZPString* data = nullptr;
  const char* filter = "FlateDecode";
  if (image->format == DVKIMAGE_JPEG) {
    filter = "DCTDecode";
    data = zpStringCreate(nullptr, image->data, static_cast<size_t>(image->dataLength));
    if (data && image->components == 4) {
      // CMYK JPEG files are written with inverted samples.
      ZPArray* decode = zpArrayCreateInPool(doc, 8, doc->file.pool);
      ZPObj v{};
      // Gives 1 0 1 0 1 0 1 0, one pair for each of the four components: a sample of 0 then reads
      // as full ink and 255 as none.
      for (int32_t i = 0; decode && i < 8; i++) zpArraySet(decode, i, zpObjSetInt(i % 2 == 0 ? 1 : 0, &v));
      if (!decode || zpDictPutArray(dict, "Decode", decode) != 0) {
        // No stream has taken the string yet, so it has to be freed here.
        free(data);
        return nullptr;
      }
    }
  } else {
    data = deflateBytes(image->data, image->dataLength);
  }
  if (!data) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  uint32_t ref = 0;
  ZPStream* stream = zpStreamCreateFromData(doc, dict, data, filter, &ref);
  if (!stream) {
    DVKLOG("cannot make the image object of '%s'", path ? path : "");
    return nullptr;
  }
  // Handed out so that the caller can still add entries, such as the SMask of zpImageAddSoftmask,
  // and get the object's number from it.
  if (outDict) *outDict = dict;
  return stream;
}

int zpImageAddSoftmask(ZPDoc* doc, ZPPictureFile* image, ZPDict* dict) {
  if (!doc || !image || !dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageAddSoftmask");
    return DVK_ERR_INVALID_ARG;
  }
  // A picture without alpha is a success that leaves the dictionary untouched, so callers need not
  // test for it.
  if (!image->alpha) return 0;
  ZPDict* maskDict = imageDict(doc, image->width, image->height, "DeviceGray");
  if (!maskDict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // One byte per pixel, 0 for transparent and 255 for opaque, as a soft mask expects. The cast
  // comes before the multiplication because 70000 x 70000 pixels exceed 32 bits.
  ZPString* data = deflateBytes(image->alpha, static_cast<int64_t>(image->width) * image->height);
  uint32_t ref = 0;
  if (!data || !zpStreamCreateFromData(doc, maskDict, data, "FlateDecode", &ref)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The image dictionary refers to the mask only once the mask's stream exists.
  return zpDictPutRef(dict, "SMask", ref);
}

// ---- Placement ----------------------------------------------------------------------------------

ZPMatrix zpImagePlacementMatrix(float width, float height, const ZPRect* rect, int scaleMode, int alignV, int alignH,
                                const ZPRect* frame) {
  // An image is drawn in the unit square, so a and d are its size on the page and e and f its
  // lower left corner. This default shows one unit per pixel at the origin.
  ZPMatrix m{width, 0, 0, height, 0, 0};
  if (width <= 0 || height <= 0) return m;
  if (!rect) {
    if (!frame) return m;
    ZPRect f = normalised(*frame);
    float fw = f.right - f.left;
    float fh = f.top - f.bottom;
    float w = width;
    float h = height;
    // A picture that fits the frame keeps one unit per pixel; it is never enlarged.
    if (w > fw || h > fh) {
      // The direction that overflows more fits; the other follows proportionally.
      float s = (w - fw >= h - fh) ? fw / w : fh / h;
      w *= s;
      h *= s;
    }
    // Centres the result: 200 x 100 in a 600 x 800 frame at the origin gives e = (600 - 200) / 2 =
    // 200 and f = (800 - 100) / 2 = 350.
    return ZPMatrix{w, 0, 0, h, f.left + (fw - w) / 2, f.bottom + (fh - h) / 2};
  }
  ZPRect r = normalised(*rect);
  float rw = r.right - r.left;
  float rh = r.top - r.bottom;
  // The factors that would fill the rectangle's width and height. A 100 x 100 picture in a 200 x
  // 100 rectangle, used as the example below, has fx = 2 and fy = 1.
  float fx = rw / width;
  float fy = rh / height;
  switch (scaleMode) {
    case 0:
      return ZPMatrix{width, 0, 0, height, r.left, r.bottom};
    // Covers the rectangle with the proportions kept: the larger factor, 2, gives 200 x 200, and
    // centring puts it 50 below the bottom and 50 above the top. zpImageInsert clips that overhang
    // unless noClip is set.
    case 1: {
      float s = std::max(fx, fy);
      float w = width * s;
      float h = height * s;
      return ZPMatrix{w, 0, 0, h, r.left + (rw - w) / 2, r.bottom + (rh - h) / 2};
    }
    // Fits inside with the proportions kept: the smaller factor, 1, leaves 100 units free across
    // the width.
    case 2: {
      float s = std::min(fx, fy);
      float w = width * s;
      float h = height * s;
      float x = r.left;
      float y = r.bottom;
      // The smaller factor fills its own direction exactly, so only one alignment matters. In the
      // example fx is larger, so alignH decides: L gives x = left, R gives right - 100 and M, C or
      // 0 give left + 50.
      if (fx <= fy) {  // room left over vertically
        if (alignV == 'T') y = r.top - h;
        else if (alignV == 'B') y = r.bottom;
        else if (alignV == 'M' || alignV == 'C' || alignV == 0) y = r.bottom + (rh - h) / 2;
        else y = 0;
      } else {
        if (alignH == 'R') x = r.right - w;
        else if (alignH == 'L') x = r.left;
        else if (alignH == 'M' || alignH == 'C' || alignH == 0) x = r.left + (rw - w) / 2;
        else x = 0;
      }
      return ZPMatrix{w, 0, 0, h, x, y};
    }
    // Stretches to the rectangle exactly, so the proportions change: the example becomes 200 x
    // 100.
    case 3:
      return ZPMatrix{rw, 0, 0, rh, r.left, r.bottom};
    default:
      return m;
  }
}

int zpImageInsert(ZPImageInsert* request) {
  if (!request || !request->doc || !request->path || !*request->path || (request->inRect && !request->placementRect)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageInsert");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = request->doc;
  const char* path = request->path;
  // Reset before any work, so a failed call cannot leave the visual of an earlier one in the
  // request.
  request->result = nullptr;
  // A given visual means replacement, and this is decided before the file is looked at; PDF files
  // then branch off before the picture reader, which handles only raster formats.
  if (request->visual) return zpImageReplace(request);
  int pdf = isPdfFile(path);
  if (pdf < 0) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  if (pdf) return zpImageInsertPdfPage(request);
  // The index counts from 0, so in a three-page document 3 is already out of range.
  if (request->pageIndex >= static_cast<uint32_t>(doc->pageCount)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Document only has %d pages\n"), doc->pageCount);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The page is held from here on, and every way out below has to release it.
  ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(request->pageIndex));
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  if (!page->dict || !page->resources) {
    zpPageRelease(page);
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "zpImageInsert");
    return DVK_ERR_MISSING_KEY;
  }
  ZPPictureFile* image = zpImageFileOpen(doc, path);
  if (!image) {
    zpPageRelease(page);
    return dvkErrorCodeOr(DVK_ERR_UNEXPECTED_FORMAT);
  }
  auto fail = [&](int fallback) {
    // The recorded error is read before the cleanup, which might otherwise disturb it. Every
    // failure after this point goes through here, so that both the picture and the page are
    // released.
    int rc = dvkErrorCodeOr(fallback);
    dvkImageStreamFree(image);
    zpPageRelease(page);
    return rc;
  };

  ZPDict* dict = nullptr;
  ZPStream* stream = zpImageCreateXObjectFromFile(page, image, path, &dict);
  if (!stream) return fail(DVK_ERR_NO_MEMORY);
  if (zpImageAddSoftmask(doc, image, dict) != 0) return fail(DVK_ERR_NO_MEMORY);

  ZPMatrix m;
  if (request->inRect) {
    m = zpImagePlacementMatrix(static_cast<float>(image->width), static_cast<float>(image->height),
                               request->placementRect, request->scaleMode, request->alignV, request->alignH, nullptr);
  } else {
    // Without a rectangle the picture is centred in the crop box, narrowed to its overlap with
    // limitRect: a crop box from 0 to 600 across and a limit from 100 to 900 leave 100 to 600. If
    // the two do not overlap, the whole crop box is used.
    ZPRect frame = normalised(page->cropBox);
    if (request->limitRect) {
      ZPRect limit = normalised(*request->limitRect);
      ZPRect cut{std::min(frame.top, limit.top), std::max(frame.left, limit.left), std::max(frame.bottom, limit.bottom),
                 std::min(frame.right, limit.right)};
      if (cut.top > cut.bottom && cut.right > cut.left) frame = cut;
    }
    m = zpImagePlacementMatrix(static_cast<float>(image->width), static_cast<float>(image->height), nullptr, 0, 0, 0,
                               &frame);
  }

  // A resource name the page does not use yet.
  char name[32];
  // Tries Im1, Im2 and so on. Reusing a taken name would make drawings already on the page show
  // this picture.
  for (int n = 1;; n++) {
    snprintf(name, sizeof name, "Im%d", n);
    if (!zpPageFindResource(page, "XObject", name)) break;
  }
  ZPObj ref{};
  zpObjSetRef(zpDictGetID(dict), &ref);
  // The name is registered before the drawing that uses it is appended and interpreted, so that Do
  // can find the image.
  if (zpResDictPutInCategory(page->resources, zpNameIntern(name), &ref, "XObject") != 0)
    return fail(DVK_ERR_NO_MEMORY);

  std::string drawing = "q ";
  // The clip is written before cm because the rectangle is in page units, not in the picture's
  // unit square. W n sets it without painting, and the closing Q ends it.
  if (request->inRect && request->scaleMode == 1 && !request->noClip) {
    ZPRect r = normalised(*request->placementRect);
    appendNumber(drawing, r.left);
    appendNumber(drawing, r.bottom);
    appendNumber(drawing, r.right - r.left);
    appendNumber(drawing, r.top - r.bottom);
    drawing += "re W n ";
  }
  // For an unclipped picture the text comes out like "q 200 0 0 100 50 60 cm /Im1 Do Q".
  for (float x : {m.a, m.b, m.c, m.d, m.e, m.f}) appendNumber(drawing, x);
  drawing += "cm /";
  drawing += name;
  drawing += " Do Q\n";
  int rc = appendContents(page, drawing);
  if (rc) return fail(rc);

  // The order is top, left, bottom, right. The size can be read straight off a and d because every
  // placement matrix has b = c = 0. With a clip this is still the box of the whole picture,
  // overhang included.
  ZPRect box{m.f + m.d, m.e, m.f, m.e + m.a};
  if (request->changedArea) *request->changedArea = box;
  // NULL here does not mean failure: the picture is in the contents even when no display list
  // shows it, so callers must go by the return code.
  request->result = addToDisplayList(page, drawing, request->graphicsState);
  zpPageSetEdited(page);
  zpDocSetModified(doc);
  dvkImageStreamFree(image);
  zpPageRelease(page);
  return 0;
}
