// Inserting picture files into pages.
#include "content/pictures/zpinsertimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/pictures/dvkwand.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppagestream.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "document/zpdocapi.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "content/pictures/zpplace.h"
#include "document/zpdocundo.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpstring.h"
#include "pdf/zputils.h"
#include "render/dvkbmp.h"
#include "render/dvkimagestream.h"
#include "render/dvkjpeg.h"
#include "render/dvkpng.h"
#include "render/dvktiff.h"
#include "render/dvktiff2pdf.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "content/zpdisplaylist.h"

namespace {

// Records the error and returns its code, so that a caller with an int result can pass it straight
// on, while those that return a pointer drop the value and return nullptr.
int notSupported(const char* path) {
  DVKERR(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("The file: \"%s\" is not a valid/supported format"), path);
  return DVK_ERR_UNEXPECTED_FORMAT;
}

// The members run top, left, bottom, right, and top is the greater y. A box given as {0, 100, 50,
// 20} comes out as {50, 20, 0, 100}. The width and height sums in this code count on that order,
// so boxes go through here before they are measured.
ZPRect normalised(const ZPRect& r) {
  return ZPRect{std::max(r.top, r.bottom), std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right)};
}

// The crop box cut by the limit rectangle when the two meet.
ZPRect freeFrame(ZPPage* page, const ZPRect* limitRect) {
  ZPRect frame{};
  zpPageGetCropBox(page, &frame);
  frame = normalised(frame);
  if (limitRect) {
    ZPRect limit = normalised(*limitRect);
    ZPRect cut{std::min(frame.top, limit.top), std::max(frame.left, limit.left), std::max(frame.bottom, limit.bottom),
               std::min(frame.right, limit.right)};
    // A limit that misses the crop box, or only touches its edge, has no area in common with it
    // and is ignored: the frame then stays the whole crop box. With a crop box {792, 0, 0, 612}, a
    // limit {700, -50, 100, 300} gives {700, 0, 100, 300}.
    if (cut.top > cut.bottom && cut.right > cut.left) frame = cut;
  }
  return frame;
}

// ---- JPEG frame -------------------------------------------------------------------------------

struct JpegFrame {
  uint32_t components = 0;
  uint32_t precision = 0;
  // Stays 0 until a frame header is found; passesThrough() refuses that value.
  uint8_t marker = 0;
};

// The frame header of a JPEG file: the markers are walked from the start to the first SOFn.
bool readJpegFrame(const uint8_t* d, size_t n, JpegFrame* frame) {
  // The first two bytes are skipped unchecked. From there i stands on the 0xFF of a marker, and
  // the loop asks for four bytes: the marker and the length that may follow it.
  size_t i = 2;
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return false;
    uint8_t marker = d[i + 1];
    if (marker == 0xFF) {  // fill byte
      i++;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or scan before any frame
    // The length is big-endian and counts its own two bytes but not the marker. Bytes 00 11 mean
    // 17, so the next marker is 19 bytes after this one. A length below 2 could not cover its own
    // field and is refused.
    size_t length = (size_t{d[i + 2]} << 8) | d[i + 3];
    if (length < 2 || i + 2 + length > n) return false;
    // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditions), which are stepped over like any other segment.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Together with the check of the segment's end above, a length of 8 keeps the reads inside
      // the buffer: the segment then ends at i + 10 or later, and the last byte read is i + 9.
      // Height and width lie between the precision and the component count and are not needed
      // here.
      if (length < 8) return false;
      frame->marker = marker;
      frame->precision = d[i + 4];
      frame->components = d[i + 9];
      return true;
    }
    i += 2 + length;
  }
  return false;
}

// Whether a PDF viewer takes the JPEG data as it is: baseline, extended or progressive Huffman
// coding of 8-bit samples with 1, 3 or 4 components.
bool passesThrough(const JpegFrame& f) {
  // Lossless frames (C3), arithmetic coding (C9 and up) and 12-bit samples fail here, since the
  // file's bytes are stored undecoded and the viewer has to read them itself.
  return (f.marker == 0xC0 || f.marker == 0xC1 || f.marker == 0xC2) && f.precision == 8 &&
         (f.components == 1 || f.components == 3 || f.components == 4);
}

// Any count other than 1 and 4 gives DeviceRGB, so the count has to be checked beforehand, as
// zpImageCreateXObjectFromFile does.
const char* deviceSpace(uint32_t components) {
  return components == 1 ? "DeviceGray" : components == 4 ? "DeviceCMYK" : "DeviceRGB";
}

// The picture entries of an image dictionary.
int putImageEntries(ZPDict* dict, int32_t width, int32_t height, int32_t bits, const char* colourSpace) {
  // The chain stops at the first entry that fails, and those already put stay in the dictionary. A
  // caller that gets an error has to give up the whole stream.
  if (zpDictPutName(dict, "Type", "XObject") || zpDictPutName(dict, "Subtype", "Image") ||
      zpDictPutInt(dict, "Width", width) || zpDictPutInt(dict, "Height", height) ||
      zpDictPutInt(dict, "BitsPerComponent", bits) || zpDictPutName(dict, "ColorSpace", colourSpace))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}

// A temporary file registered with the document (deleted when it closes). 0 or the error.
int docTempFile(ZPDoc* doc, char* path) {
  // The name is written into path, so the buffer must hold ZPPAGE_PATH_SIZE bytes.
  if (dvkTmpName(path, ZPPAGE_PATH_SIZE) != 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("unable to create temporary file [%s]"), "zpinsertimage");
    return DVK_ERR_CREATE_FAILED;
  }
  return zpDocAddTempFile(doc, path);
}

// The file at path deflated into a new stream object of the document; the file (renamed when the
// deflate needed to) stays registered with the document. NULL with the error.
ZPStream* deflatedStream(ZPDoc* doc, char* path, const char* caller) {
  // path is both input and output: the compression may rename the file and write the new name
  // back, which is why callers pass a buffer they can change.
  ZPStream* stream = _compressFile(doc, path, nullptr, caller);
  // A retried rename gives the file a new name: that one must go at close too.
  if (stream && zpDocAddTempFile(doc, path) != 0) return nullptr;
  return stream;
}

// Bytes written into a new temporary file of the document. 0 or the error.
int writeTempBytes(ZPDoc* doc, char* path, const uint8_t* bytes, size_t n) {
  if (int rc = docTempFile(doc, path)) return rc;
  FILE* f = dvkFOpen(path, "wb");
  if (!f) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", path);
    return DVK_ERR_CREATE_FAILED;
  }
  bool ok = fwrite(bytes, 1, n, f) == n;
  // The file is closed even when the write fell short, since fclose stands before the &&. Its
  // result counts too, because buffered bytes may reach the disk only on closing.
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", path);
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// Whether the file starts like a TIFF (either byte order, classic or big).
bool isTiffFile(const char* path) {
  FILE* f = dvkFOpen(path, "rb");
  if (!f) return false;
  unsigned char head[4] = {};
  size_t n = fread(head, 1, 4, f);
  fclose(f);
  // The number 42 marks a classic TIFF and 43 a big one, stored in the byte order the first two
  // letters name: "II" 42 0 or "MM" 0 42. A file of fewer than four bytes is no TIFF.
  return n == 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                    (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)));
}

// Whether the file is a PDF file: its header within the first 1024 bytes.
bool isGifFile(const char* path) {
  FILE* f = dvkFOpen(path, "rb");
  if (!f) return false;
  unsigned char head[8] = {};
  size_t n = fread(head, 1, sizeof head, f);
  fclose(f);
  // Only the bytes really read are handed to the sniffer, so a file shorter than eight bytes is
  // judged by what it has.
  return dvkWandSniffFormat(head, static_cast<long>(n)) == DVKWAND_FORMAT_GIF;
}

// A picture the readers do not take (GIF) through MagickWand as a PNG copy (registered with the
// document) at 8 bits a sample at most, read by the PNG reader. NULL with the error.
DVKImageStream* openAsPngCopy(ZPDoc* doc, const char* path) {
  // The PNG copy is written under a name ending in .png and then renamed to the registered
  // temporary name, so that the document's list of files to delete names the file that exists.
  MagickWand* wand = dvkWandRead(path, 1);
  if (!wand) return nullptr;
  char copy[ZPPAGE_PATH_SIZE];
  int rc = docTempFile(doc, copy);
  if (!rc) {
    // The copy is named for its format: the writer takes the format from the extension.
    char named[ZPPAGE_PATH_SIZE + 8];
    snprintf(named, sizeof named, "%s.png", copy);
    rc = dvkWandWrite(wand, named, 0);
    if (!rc && rename(named, copy) != 0) {
      // The .png name is not registered with the document, so nothing else would remove the file
      // when the rename fails.
      dvkUnlink(named);
      DVKERR(DVK_ERR_CREATE_FAILED, "%s", copy);
      rc = DVK_ERR_CREATE_FAILED;
    }
  }
  dvkWandFree(wand, 1);
  if (rc) return nullptr;
  FILE* f = dvkFOpen(copy, "rb");
  DVKImageStream* s = f ? dvkPNGFileDecompress(f, nullptr) : nullptr;
  // A stream from the PNG reader keeps the open file, so the file is closed here only when no
  // stream came of it.
  if (!s && f) fclose(f);
  // The message names the picture the caller asked for, not the temporary copy.
  if (!s) notSupported(path);
  return s;
}

// A TIFF the reader refuses (more than 8 bits a sample, a palette) still converts to PDF: a stream
// of no samples stands for it, which placement sends to the conversion.
DVKImageStream* tiffForConversion() {
  // The zeroed record has no alpha and no size. zpImageCreateXObjectFromFile refuses it for its
  // zero width, so only a caller that goes through convertsOnly(), as zpImagePlaceNew does, can
  // use it.
  auto* s = static_cast<DVKImageStream*>(dvkCalloc(sizeof(DVKImageStream), "zpImageFileOpen TIFF"));
  if (s) s->format = DVK_PICTURE_TIFF;
  return s;
}

bool convertsOnly(const DVKImageStream* image) {
  // A TIFF with alpha, or one the reader can deliver directly, takes the same way as the other
  // pictures; the rest go through zpImageInsertTiff.
  return image->format == DVK_PICTURE_TIFF && !image->alphaFlag && !dvkTIFFStreamIsDirect(image);
}

// The page of the request, loaded, with a reference held; NULL with the error.
ZPPage* loadedPage(ZPDoc* doc, uint32_t index) {
  // Page numbers count from 0, so in a document of 3 pages index 3 is already out of range.
  if (index >= static_cast<uint32_t>(doc->pageCount)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Document only has %d pages\n"), doc->pageCount);
    return nullptr;
  }
  ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(index));
  if (!page) return nullptr;
  if (int rc = zpPageLoadContents(page)) {
    zpPageRelease(page);
    DVKERR(rc, "%s", "zpImageInsert: the page cannot be read");
    return nullptr;
  }
  // The reference goes to the caller, who has to call zpPageRelease on every way out.
  return page;
}

// The image matrix moved so that its box starts at the origin.
void toOrigin(ZPImageVisual* iv) {
  ZPVisual* v = &iv->header;
  // The box must be fresh before it is read, and is computed again after the move so that quad and
  // box match the new matrix. A box with its lower left corner at (30, 40) takes 30 off e and 40
  // off f.
  zpImageComputeQuad(v);
  ZPRect box = normalised(v->bbox);
  iv->image.matrix.e -= box.left;
  iv->image.matrix.f -= box.bottom;
  iv->placedMatrix = iv->image.matrix;
  zpImageComputeQuad(v);
}

// Keeps three things in step: the image's matrix, the matrix it was placed with, and the quad and
// box computed from them. Code that changes the matrix directly has to do all of this itself.
void setMatrix(ZPVisual* v, const ZPMatrix& m) {
  auto* iv = reinterpret_cast<ZPImageVisual*>(v);
  iv->image.matrix = m;
  iv->placedMatrix = m;
  zpImageComputeQuad(v);
}

void growChanged(ZPRect* changed, const ZPRect& oldBox, const ZPRect& newBox) {
  // The area is the union of the old and new boxes with 4 units added on each side. It overwrites
  // what *changed held instead of adding to it.
  if (!changed) return;
  ZPRect a = normalised(oldBox);
  ZPRect b = normalised(newBox);
  *changed = ZPRect{std::max(a.top, b.top) + 4, std::min(a.left, b.left) - 4, std::min(a.bottom, b.bottom) - 4,
                    std::max(a.right, b.right) + 4};
}

// The new visual takes the request's graphics state's ExtGState stack.
int takeStateExtGState(ZPPage* page, ZPVisual* v, const ZPGState* state) {
  if (!state || state->extGStateTop < 0) return 0;
  // extGStateTop is the index of the last entry, with a negative value for an empty stack: a top
  // of 2 means 3 entries. The count is held to the stack's fixed size so that the copy stays
  // inside the source array.
  int32_t n = std::min<int32_t>(state->extGStateTop + 1, ZP_EXTGSTATE_STACK_SIZE);
  // The array comes from the page's own pool, so the visual does not point into the request's
  // graphics state. Only the pointers are copied; the dictionaries are shared.
  auto** stack = static_cast<ZPDict**>(dvkChainAlloc(page->visPool, sizeof(ZPDict*) * static_cast<size_t>(n)));
  if (!stack) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::copy(state->extGStateStack, state->extGStateStack + n, stack);
  v->extGStateStack = stack;
  v->extGStateTop = static_cast<int16_t>(n - 1);
  return 0;
}

// A new image of w x h samples placed as the request asks (in its rectangle, else centred in the
// free frame) with the request's ExtGState stack, and linked into the page's list.
int placeAsNew(ZPPage* page, ZPVisual* v, float w, float h, const ZPImageInsert* request) {
  const ZPRect frame = freeFrame(page, request->limitRect);
  const ZPMatrix m = request->inRect ? zpImagePlacementMatrix(w, h, request->placementRect, request->scaleMode,
                                                              request->alignV, request->alignH, nullptr)
                                     : zpImagePlacementMatrix(w, h, nullptr, 0, 0, 0, &frame);
  setMatrix(v, m);
  // Done before the visual is linked, so that a failure leaves the page's list as it was.
  if (int rc = takeStateExtGState(page, v, request->graphicsState)) return rc;
  zpPageAddVisual(page, v);
  // setMatrix has already computed the box. A new image covers nothing old, so its own box is the
  // whole area, without the margin that growChanged adds.
  if (request->changedArea) *request->changedArea = normalised(v->bbox);
  return 0;
}

}  // namespace

// ---- Opening picture files ----------------------------------------------------------------------

DVKImageStream* zpImageFileOpen(ZPDoc* doc, const char* path) {
  // The formats are tried in turn: JPEG, PNG, TIFF, BMP, then GIF by way of a PNG copy. The
  // content decides, not the extension. The stream that comes back belongs to the caller and goes
  // to zpImageStreamRelease.
  if (!doc || !path || !*path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageFileOpen");
    return nullptr;
  }
  FILE* f = dvkFOpen(path, "rb");
  if (!f) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot open %s"), path);
    return nullptr;
  }
  // JPEG: only the header is read; the file's own bytes become the image data.
  DVKImageStream* s = dvkJPEGFileDecompress(f);
  fclose(f);
  if (s) {
    if (s->components == 1 || s->components == 3 || s->components == 4) return s;
    // A JPEG with another number of components ends the search: the other readers are not tried on
    // it.
    dvkJPEGStreamFree(s);
    notSupported(path);
    return nullptr;
  }
  // PNG and BMP streams keep the file they read.
  if ((f = dvkFOpen(path, "rb"))) {
    s = dvkPNGFileDecompress(f, nullptr);
    if (s) return s;
    fclose(f);
  }
  char converted[512] = {};
  // Cleared so that the code read after the TIFF attempt is that reader's own and not one left by
  // the JPEG or PNG reader.
  dvkErrorClear();
  s = dvkTIFFFileDecompress(path, converted);
  // Registered before the result is looked at, so that a file the reader names here is deleted
  // with the document even when no stream came back.
  if (converted[0]) zpDocAddTempFile(doc, converted);
  if (s) return s;
  int tiffCode = dvkErrorGetCode();
  // The error code alone is not enough: the file must also start like a TIFF before it is left to
  // the conversion. Otherwise the BMP and GIF attempts still follow.
  if ((tiffCode == DVK_ERR_PICTURE_UNSUPPORTED || tiffCode == DVK_ERR_NOT_IN_VERSION) && isTiffFile(path)) {
    dvkErrorClear();
    return tiffForConversion();
  }
  // Without this the test after the BMP attempt could take the TIFF reader's
  // DVK_ERR_PICTURE_UNSUPPORTED for the BMP reader's.
  dvkErrorClear();
  if ((f = dvkFOpen(path, "rb"))) {
    s = dvkBMPFileDecompress(f, path);
    if (s) return s;
    fclose(f);
  }
  if (dvkErrorGetCode() == DVK_ERR_PICTURE_UNSUPPORTED) return nullptr;  // the BMP reader's verdict stands
  if (isGifFile(path)) return openAsPngCopy(doc, path);
  notSupported(path);
  return nullptr;
}

// Each reader allocates its stream in its own way, so the format picks the function that frees it.
// A stream of another format is freed member by member.
void zpImageStreamRelease(DVKImageStream* image) {
  if (!image) return;
  switch (image->format) {
    case DVK_PICTURE_JPEG: dvkJPEGStreamFree(image); break;
    case DVK_PICTURE_PNG: dvkPNGStreamFree(image, 1); break;
    case DVK_PICTURE_TIFF: dvkTIFFStreamFree(image); break;
    case DVK_PICTURE_BMP: dvkBMPStreamFree(image); break;
    default:
      free(image->alpha);
      free(image->iccProfile);
      free(image);
      break;
  }
}

// ---- Image XObjects -----------------------------------------------------------------------------

ZPStream* zpImageCreateXObjectFromFile(ZPPage* page, DVKImageStream* image, const char* path, ZPDict** outDict) {
  // Cleared first and set only on the last lines, so after any failure *outDict is nullptr when
  // outDict is given.
  if (outDict) *outDict = nullptr;
  if (!page || !page->doc || !image || image->width <= 0 || image->height <= 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageCreateXObjectFromFile");
    return nullptr;
  }
  ZPDoc* doc = page->doc;
  const uint32_t components = image->components;
  if (components != 1 && components != 3 && components != 4) {
    notSupported(path ? path : "");
    return nullptr;
  }
  int32_t bits = image->bits;
  ZPStream* stream = nullptr;
  if (image->format == DVK_PICTURE_JPEG) {
    size_t size = 0;
    // A JPEG is read again from path, since the opened stream carries only its header. For the
    // other formats the samples come from the stream and path serves only for messages.
    uint8_t* bytes = path ? dvkWandLoadFile(path, &size) : nullptr;
    if (!bytes) {
      if (!path) DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageCreateXObjectFromFile");
      return nullptr;
    }
    JpegFrame frame;
    // The header is checked before anything is added to the document, so a refused JPEG leaves no
    // object behind.
    if (!readJpegFrame(bytes, size, &frame) || !passesThrough(frame)) {
      free(bytes);
      notSupported(path);
      return nullptr;
    }
    ZPString* data = zpStringCreate(nullptr, bytes, size);
    free(bytes);
    ZPDict* dict = data ? zpDictCreate(doc) : nullptr;
    uint32_t ref = 0;
    stream = dict ? zpStreamCreateFromData(doc, dict, data, "DCTDecode", &ref) : nullptr;
    if (!stream) {
      // The string is freed here only when there was no dictionary, that is, before it was handed
      // to zpStreamCreateFromData.
      if (!dict) free(data);
      dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      return nullptr;
    }
    bits = 8;
  } else {
    char samples[ZPPAGE_PATH_SIZE];
    if (docTempFile(doc, samples) != 0) return nullptr;
    int rc = 0;
    const char* caller = "zpInsertBMPFileStream";
    switch (image->format) {
      case DVK_PICTURE_PNG:
        rc = dvkPNGWriteDataToFile(image, samples);
        caller = "zpInsertPNGFileStream";
        break;
      case DVK_PICTURE_TIFF:
        rc = dvkTIFFWriteDataToFile(image, samples);
        caller = "zpInsertTIFFAlphaFileStream";
        // The TIFF samples are described as 8 bits each, whatever depth the stream gives.
        bits = 8;
        break;
      case DVK_PICTURE_BMP:
        rc = dvkBMPWriteDataToFile(image, samples);
        break;
      default:
        rc = notSupported(path ? path : "");
        break;
    }
    if (rc) return nullptr;
    stream = deflatedStream(doc, samples, caller);
    if (!stream) return nullptr;
    if (image->format == DVK_PICTURE_PNG || image->format == DVK_PICTURE_BMP)
      bits = image->bits;  // the rows as the reader delivers them: 1, 2, 4 or 8 bits a sample
  }
  ZPDict* dict = zpStreamGetDict(stream);
  if (putImageEntries(dict, image->width, image->height, bits, deviceSpace(components))) return nullptr;
  // This has to follow putImageEntries: the profile's colour space replaces the device colour
  // space just written. The other way round, the device name would overwrite the profile.
  if (image->format == DVK_PICTURE_TIFF && zpImageAddIccProfile(doc, stream, image) != 0) return nullptr;
  if (outDict) *outDict = dict;
  return stream;
}

int zpImageAddSoftmask(ZPDoc* doc, DVKImageStream* image, ZPVisual* imageVisual) {
  ZPDict* dict = zpImageGetDict(imageVisual);
  if (!doc || !image || !dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageAddSoftmask");
    return DVK_ERR_INVALID_ARG;
  }
  // No alpha is a success and leaves the dictionary untouched, so callers can call this for every
  // picture.
  if (!image->alpha) return 0;
  char path[ZPPAGE_PATH_SIZE];
  // One alpha byte for each pixel. Both factors are widened before they are multiplied, as 50000 x
  // 50000 pixels is 2.5 billion and would overflow a 32-bit int.
  const size_t n = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  if (int rc = writeTempBytes(doc, path, image->alpha, n)) return rc;
  ZPStream* mask = deflatedStream(doc, path, "zpImageAddSoftmask");
  if (!mask) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPDict* maskDict = zpStreamGetDict(mask);
  if (int rc = putImageEntries(maskDict, image->width, image->height, 8, "DeviceGray")) return rc;
  // The mask is linked only when it is complete, so a failure above never leaves the image
  // pointing to a half-described mask.
  return zpDictPutRef(dict, "SMask", zpDictGetID(maskDict));
}

int zpImageAddIccProfile(ZPDoc* doc, ZPStream* imageStream, DVKImageStream* image) {
  ZPDict* dict = imageStream ? zpStreamGetDict(imageStream) : nullptr;
  if (!doc || !dict || !image) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageAddIccProfile");
    return DVK_ERR_INVALID_ARG;
  }
  uint32_t length = 0;
  const uint8_t* profile = dvkTIFFStreamGetICC(image, &length);
  // A picture without a profile keeps the device colour space it has.
  if (!profile || length == 0) return 0;
  char path[ZPPAGE_PATH_SIZE];
  if (int rc = writeTempBytes(doc, path, profile, length)) return rc;
  ZPStream* stream = deflatedStream(doc, path, "addIccProfieToStreamDict");
  if (!stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPDict* iccDict = zpStreamGetDict(stream);
  // N tells the viewer how many components the profile takes, and Alternate names the device space
  // of the same count for a viewer that cannot use the profile.
  if (zpDictPutInt(iccDict, "N", static_cast<int32_t>(image->components)) ||
      zpDictPutName(iccDict, "Alternate", deviceSpace(image->components)))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPArray* space = zpArrayCreateInPool(doc, 2, doc->file.pool);
  if (!space) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj item{};
  zpArraySet(space, 0, zpObjSetName("ICCBased", &item));
  zpArraySet(space, 1, zpObjSetRef(zpDictGetID(iccDict), &item));
  uint32_t ref = 0;
  // The array becomes an object of its own. The image's ColorSpace refers to it, and it in turn
  // refers to the profile stream: ColorSpace, then [ICCBased, profile], then the data.
  if (!zpDocAddObj(doc, zpObjSetArray(space, &item), &ref)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutRef(dict, "ColorSpace", ref);
}

// The buffer that comes back belongs to the caller, who frees it. A nullptr with a size of 0 may
// simply mean that the image has no ICC profile: a device colour space or an array of another kind
// sets no error here.
uint8_t* zpImageDictGetIccStream(ZPDoc* doc, ZPDict* imageDict, int64_t* outSize) {
  if (outSize) *outSize = 0;
  if (!doc || !imageDict || !outSize) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageDictGetIccStream");
    return nullptr;
  }
  ZPObj* space = zpDictProbe(imageDict, "ColorSpace");
  if (!space || space->kind != ZPOBJ_ARRAY || zpArrayGetCount(space->payload.array) != 2) return nullptr;
  ZPObj* name = zpArrayGet(space->payload.array, 0);
  ZPObj* value = zpArrayGet(space->payload.array, 1);
  // Names are interned, so comparing the pointers compares the names.
  if (!name || name->kind != ZPOBJ_NAME || zpObjGetName(name) != zpNameIntern("ICCBased") || !value) return nullptr;
  if (value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
  if (!value || value->kind != ZPOBJ_STREAM || !value->payload.stream) {
    // A reference that leads to no stream counts as an image without a profile, so the error of
    // the failed lookup is not left standing.
    dvkErrorClear();
    return nullptr;
  }
  ZPStream* stream = value->payload.stream;
  // Counted first, so that the buffer is made once at its size.
  constexpr int64_t kChunk = 65536;
  auto* chunk = static_cast<uint8_t*>(dvkMalloc(kChunk, "zpImageDictGetIccStream loadStreamToBuffer tempBuff"));
  if (!chunk) return nullptr;
  int64_t total = 0;
  if (zpStreamReset(stream) != 0) {
    free(chunk);
    zpStreamReleaseFeeds(stream);
    return nullptr;
  }
  // The first pass only counts and overwrites the same chunk. A profile of 150000 bytes takes
  // reads of at most 65536 bytes, such as 65536, 65536 and 18928, before a read gives 0.
  for (int64_t n; (n = zpStreamRead(stream, chunk, kChunk)) > 0;) total += n;
  free(chunk);
  uint8_t* buffer = nullptr;
  // The stream stands at its end after counting and has to be reset before the second pass. An
  // empty profile makes no buffer.
  if (total > 0 && zpStreamReset(stream) == 0) {
    buffer = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(total), "zpImageDictGetIccStream loadStreamToBuffer buff"));
    int64_t got = 0;
    while (buffer && got < total) {
      int64_t n = zpStreamRead(stream, buffer + got, total - got);
      if (n <= 0) break;
      got += n;
    }
    // If the second pass delivers fewer bytes than were counted, the partial profile is thrown
    // away and reported as a read error.
    if (buffer && got != total) {
      free(buffer);
      buffer = nullptr;
      DVKERR(DVK_ERR_READ_FAILED, "%s", "zpImageDictGetIccStream");
    }
  }
  zpStreamReleaseFeeds(stream);
  if (buffer) *outSize = total;
  return buffer;
}

// ---- Placement ----------------------------------------------------------------------------------

ZPMatrix zpImagePlacementMatrix(float width, float height, const ZPRect* rect, int scaleMode, int alignV, int alignH,
                                const ZPRect* frame) {
  // An image is drawn in the unit square, so a and d are its width and height on the page, and e
  // and f its lower left corner. This first matrix, natural size at the origin, is also the answer
  // when there is no size, no place to put it, or an unknown scale mode.
  ZPMatrix m{width, 0, 0, height, 0, 0};
  if (width <= 0 || height <= 0) return m;
  if (!rect) {
    if (!frame) return m;
    ZPRect f = normalised(*frame);
    float fw = f.right - f.left;
    float fh = f.top - f.bottom;
    float w = width;
    float h = height;
    // A picture that fits both ways keeps its size: it is never enlarged to the frame. One of 800
    // x 700 in a frame of 400 x 600 overflows by 400 and by 100, so the width decides: s is 0.5,
    // the picture becomes 400 x 350 and stands 125 above the frame's bottom.
    if (w > fw || h > fh) {
      // The direction that overflows more fits; the other follows proportionally.
      float s = (w - fw >= h - fh) ? fw / w : fh / h;
      w *= s;
      h *= s;
    }
    return ZPMatrix{w, 0, 0, h, f.left + (fw - w) / 2, f.bottom + (fh - h) / 2};
  }
  ZPRect r = normalised(*rect);
  float rw = r.right - r.left;
  float rh = r.top - r.bottom;
  float fx = rw / width;
  float fy = rh / height;
  switch (scaleMode) {
    // Natural size in the lower left corner; the alignment is not looked at.
    case 0:
      return ZPMatrix{width, 0, 0, height, r.left, r.bottom};
    // Fills the rectangle: the larger factor covers both directions and the excess hangs over
    // equally on both sides. A 200 x 100 picture in a 100 x 100 rectangle has factors 0.5 and 1,
    // stays 200 wide and starts 50 left of the rectangle. zpImageInsert adds the clip that hides
    // the overhang.
    case 1: {
      float s = std::max(fx, fy);
      float w = width * s;
      float h = height * s;
      return ZPMatrix{w, 0, 0, h, r.left + (rw - w) / 2, r.bottom + (rh - h) / 2};
    }
    // Fits inside the rectangle: the smaller factor fills one direction and leaves room in the
    // other, so only one of the two alignments matters. A 200 x 100 picture in a 100 x 100
    // rectangle becomes 100 x 50, and with alignV 'M' it stands 25 above the bottom.
    case 2: {
      float s = std::min(fx, fy);
      float w = width * s;
      float h = height * s;
      float x = r.left;
      float y = r.bottom;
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
    // Stretches each direction on its own, so the proportions are not kept.
    case 3:
      return ZPMatrix{rw, 0, 0, rh, r.left, r.bottom};
    default:
      return m;
  }
}

int zpImageReplaceInFrame(ZPPage* page, ZPVisual* old, ZPVisual* image, ZPRect* changedArea, ZPImageInsert* request) {
  if (!page || !old || !image || !request || image->type != ZPVISUAL_IMAGE) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageReplaceInFrame");
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = zpVisualUngroupForms(page, old)) return rc;
  // The frame: the old image's box, or what of it the clipping path that governs it shows. Only
  // the part of the clip over the image counts: a clip round the whole page would otherwise blow
  // the new picture up to the page.
  ZPRect oldBox = normalised(old->bbox);
  // Taken while the old image is still in the page, since its place is given to the new one below.
  // oldBox stays whole for the area to redraw, even when the frame shrinks to the clip.
  ZPRect frame = oldBox;
  if (!request->useOwnQuad) {
    if (ZPVisual* clip = zpVisualGetClipPath(old)) {
      ZPRect c = normalised(clip->bbox);
      ZPRect shown{std::min(c.top, frame.top), std::max(c.left, frame.left), std::max(c.bottom, frame.bottom),
                   std::min(c.right, frame.right)};
      // The clip counts only when it overlaps the image and cuts more than 0.1 off some side;
      // smaller differences are taken as rounding and the full box is kept.
      if (shown.top > shown.bottom && shown.right > shown.left &&
          (std::fabs(shown.left - frame.left) > 0.1f || std::fabs(shown.right - frame.right) > 0.1f ||
           std::fabs(shown.top - frame.top) > 0.1f || std::fabs(shown.bottom - frame.bottom) > 0.1f))
        frame = shown;
    }
  }
  // With insertAfter set to 1 the old image stays in the page and the new one follows it;
  // otherwise the new one takes its place.
  if (request->insertAfter == 1) zpPageInsertVisualAfter(page, old, image);
  else zpPageReplaceVisualOne(page, old, image);

  auto* iv = reinterpret_cast<ZPImageVisual*>(image);
  // The scaling below works from the origin. With the box's lower left corner there, the picture
  // lands exactly at x, y; from anywhere else its offset would be scaled too.
  toOrigin(iv);
  ZPRect own = normalised(image->bbox);
  const float w = own.right - own.left, h = own.top - own.bottom;
  const float fw = frame.right - frame.left, fh = frame.top - frame.bottom;
  // A box without width or height gets the factor 1, which avoids a division by zero.
  float sx = w > 0 ? fw / w : 1, sy = h > 0 ? fh / h : 1;
  switch (request->scaleMode) {
    case 2: sx = sy = std::min(sx, sy); break;
    case 1: sx = sy = std::max(sx, sy); break;
    case 3: break;
    default: sx = sy = 1; break;
  }
  const float nw = w * sx, nh = h * sy;
  float x = frame.left, y = frame.bottom;
  // Equal whole units count as a filled height, so that rounding does not matter; then alignH
  // decides, else alignV. In a 300 x 200 frame a 100 x 100 picture fitted by mode 2 becomes 200 x
  // 200 and is centred 50 from the left. Filled by mode 1 it becomes 300 x 300 and starts 50 below
  // the bottom.
  if (std::trunc(nh) == std::trunc(fh)) {
    if (request->alignH == 'L') x = frame.left;
    else if (request->alignH == 'R') x = frame.right - nw;
    else x = frame.left + (fw - nw) / 2;
  } else {
    if (request->alignV == 'B') y = frame.bottom;
    else if (request->alignV == 'T') y = frame.top - nh;
    else y = frame.bottom + (fh - nh) / 2;
  }
  ZPMatrix place{sx, 0, 0, sy, x, y};
  ZPMatrix m;
  // The image's own matrix comes first and the placement second, so a turn already in the image
  // matrix is kept and scaled with it.
  zpMatrixConcat(&m, &iv->image.matrix, &place);
  setMatrix(image, m);
  if (!request->keepExtGState) zpVisualCopyExtGState(old, image);
  growChanged(changedArea, oldBox, image->bbox);
  return 0;
}

int zpImageReplaceInQuad(ZPPage* page, ZPVisual* old, ZPVisual* image, ZPRect* changedArea, ZPImageInsert* request) {
  if (!page || !old || !image || !request || image->type != ZPVISUAL_IMAGE) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageReplaceInQuad");
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = zpVisualUngroupForms(page, old)) return rc;
  zpPageReplaceVisualOne(page, old, image);
  // A copy, so the work below does not change the caller's quad. The old image's own quad serves
  // when it is asked for or when no target is given.
  ZPQuad target = request->useOwnQuad || !request->targetQuad ? old->quad : *request->targetQuad;
  auto* iv = reinterpret_cast<ZPImageVisual*>(image);

  // The new image centred on the origin.
  zpImageComputeQuad(image);
  ZPPoint centre{};
  dvkQuadCentre(&centre, &image->quad);
  ZPMatrix m = iv->image.matrix;
  // Scaling and turning both act about the origin. With the image's centre there, the centre stays
  // put until the last step moves it to the target's centre.
  m.e -= centre.x;
  m.f -= centre.y;
  setMatrix(image, m);

  double angle = dvkQuadAngle(&target);
  const ZPPoint* p = target.pt;
  // An upright quad whose corners run the other way round is not turned.
  if (std::fabs(std::fabs(angle) - 180) < 0.0005 && std::fabs(p[0].y - p[3].y) < 0.0005f &&
      std::fabs(p[1].y - p[2].y) < 0.0005f)
    angle = 0;
  ZPPoint targetCentre{};
  dvkQuadCentre(&targetCentre, &target);
  ZPQuad upright = target;
  // The target is turned back upright before it is measured. A 200 x 100 frame turned by 90
  // degrees has bounds of 100 x 200; turned back, its bounds give the true sides again.
  if (angle != 0) zpQuadRotate(&upright, -angle, targetCentre.x, targetCentre.y);
  ZPRect bounds{};
  zpQuadBounds(&bounds, &upright);
  bounds = normalised(bounds);
  ZPRect own = normalised(image->bbox);
  const float w = own.right - own.left, h = own.top - own.bottom;
  const float sx = w > 0 ? (bounds.right - bounds.left) / w : 1;
  const float sy = h > 0 ? (bounds.top - bounds.bottom) / h : 1;
  ZPMatrix scale{sx, 0, 0, sy, 0, 0};
  zpMatrixConcat(&m, &m, &scale);
  // The turn comes after the scaling. With unequal factors, scaling an already turned picture
  // would skew it.
  if (angle != 0) {
    ZPMatrix turn;
    ZPPoint origin{0, 0};
    zpMatrixMakeRotation(&turn, dvkDegToRad(angle), &origin);
    zpMatrixConcat(&m, &m, &turn);
  }
  m.e += targetCentre.x;
  m.f += targetCentre.y;
  setMatrix(image, m);
  zpVisualCopyExtGState(old, image);
  image->alpha = old->alpha;
  image->alphaOverride = old->alphaOverride;
  ZPRect oldBox = old->bbox;
  growChanged(changedArea, oldBox, image->bbox);

  // The old image's mask goes with it: a Mask in any form, else its soft mask.
  ZPDict* dict = zpImageGetDict(image);
  auto* oldImage = reinterpret_cast<ZPImageVisual*>(old);
  if (dict && old->type == ZPVISUAL_IMAGE && oldImage->xobjectStream) {
    if (ZPObj* mask = zpImageGetMask(oldImage->xobjectStream, 1)) {
      ZPDict* maskDict = mask->kind == ZPOBJ_STREAM ? zpStreamGetDict(mask->payload.stream) : nullptr;
      // Only a mask with an object number can be referred to. The new image then shares the old
      // image's mask object instead of getting a copy.
      if (maskDict && zpDictGetID(maskDict)) return zpDictPutRef(dict, "Mask", zpDictGetID(maskDict));
      // A mask given as an array has no stream to refer to, so the array itself is put in the new
      // dictionary.
      if (mask->kind == ZPOBJ_ARRAY) return zpDictPut(dict, zpNameIntern("Mask"), mask);
    } else if (ZPStream* smask = zpDictProbe(dict, "SMask") ? nullptr : zpImageGetSMask(old)) {
      // A picture with alpha of its own keeps its soft mask.
      if (uint32_t id = zpDictGetID(zpStreamGetDict(smask))) return zpDictPutRef(dict, "SMask", id);
    }
  }
  return 0;
}

int zpImageInsertTiff(ZPImageInsert* request) {
  ZPDoc* doc = request ? request->doc : nullptr;
  if (!doc || !request->path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageInsertTiff");
    return DVK_ERR_INVALID_ARG;
  }
  char pdfPath[ZPPAGE_PATH_SIZE];
  if (int rc = docTempFile(doc, pdfPath)) return rc;
  if (dvkTIFFToPDF(request->path, pdfPath) != 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", zpGStrTr("Unable to convert tiff to pdf"));
    // zpImagePlaceNew takes this code as the sign that the conversion refused the file and tries a
    // PNG copy instead; other codes it passes on.
    return DVK_ERR_CREATE_FAILED;
  }
  ZPDoc* source = zpDocOpen(pdfPath);
  if (!source) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  ZPStream* found = nullptr;
  if (ZPPage* first = source->pageCount > 0 ? zpDocGetPage(source, 0) : nullptr) {
    int status = 0;
    // The walk ends at the first image that has an XObject; an image without one leaves found
    // empty and the search goes on. Only the converted file's first page is looked at.
    for (ZPVisual* v = zpPageGetVisList(first, &status); v && !found; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_IMAGE) found = reinterpret_cast<ZPImageVisual*>(v)->xobjectStream;
    zpPageRelease(first);
  }
  uint32_t sourceRef = found ? zpDictGetID(zpStreamGetDict(found)) : 0;
  // Without an object number there is nothing to copy by reference, so the source is closed and
  // the insertion ends here.
  if (!sourceRef) {
    zpDocClose(source);
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "zpImageInsertTiff");
    return DVK_ERR_TYPE_CHECK;
  }
  // The copy reads the converted file when the document is written: the source stays with it.
  uint32_t ref = zpDocCopyRef(doc, source, sourceRef, 0);
  // On success the document owns the source, which must not be closed here any more, even when a
  // later step fails. Only a failed hand-over leaves it to this function.
  if (int rc = zpDocAddSourceDoc(doc, source)) {
    zpDocClose(source);
    return rc;
  }
  ZPObj* copied = ref ? zpDocGetObj(doc, ref) : nullptr;
  if (!copied || copied->kind != ZPOBJ_STREAM) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);

  ZPPage* page = loadedPage(doc, request->pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  int rc = 0;
  ZPVisual* v = zpImageCreateVisual(page, copied->payload.stream);
  if (!v) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // v may be nullptr here, but then rc is set and iv is not used.
  auto* iv = reinterpret_cast<ZPImageVisual*>(v);
  if (!rc && request->visual) {
    rc = zpImageReplaceInFrame(page, request->visual, v, request->changedArea, request);
  } else if (!rc) {
    // A rectangle asked for is kept to, as for every other picture.
    rc = placeAsNew(page, v, static_cast<float>(iv->image.width), static_cast<float>(iv->image.height), request);
  }
  if (!rc) {
    request->result = v;
    zpPageSetEdited(page);
  }
  zpPageRelease(page);
  return rc;
}

int zpImagePlaceNew(ZPImageInsert* request, DVKImageStream* image) {
  if (!request || !request->doc || !image) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImagePlaceNew");
    return DVK_ERR_INVALID_ARG;
  }
  if (convertsOnly(image)) {
    int rc = zpImageInsertTiff(request);
    if (rc != DVK_ERR_CREATE_FAILED) return rc;
    // What the conversion refuses (16 bits a sample) is still a picture: read at 8 bits.
    const int code = dvkErrorGetCode();
    // The message is copied because the PNG attempt may record an error of its own. If that fails
    // too, the conversion's error is put back, as it says more about the file.
    const std::string message = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
    DVKImageStream* copy = openAsPngCopy(request->doc, request->path);
    if (!copy) {
      DVKERR(code, "%s", message.c_str());
      return rc;
    }
    // The second call takes the ordinary way, since convertsOnly() is true only for a TIFF.
    // request->path still names the TIFF, but for a PNG stream the samples come from the stream
    // and not from the path.
    rc = zpImagePlaceNew(request, copy);
    zpImageStreamRelease(copy);
    return rc;
  }
  ZPDoc* doc = request->doc;
  ZPPage* page = loadedPage(doc, request->pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  auto done = [&](int rc) {
    zpPageRelease(page);
    return rc;
  };
  ZPDict* dict = nullptr;
  ZPStream* stream = zpImageCreateXObjectFromFile(page, image, request->path, &dict);
  if (!stream) return done(dvkErrorCodeOr(DVK_ERR_NO_MEMORY));
  if (int rc = zpImageDecodeInvertedCmyk(doc, image, dict)) return done(rc);
  ZPVisual* v = zpImageCreateVisual(page, stream);
  if (!v) return done(dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE));
  // The soft mask is put in the dictionary of the visual's image, so the visual has to exist
  // first.
  if (int rc = zpImageAddSoftmask(doc, image, v)) return done(rc);

  auto* iv = reinterpret_cast<ZPImageVisual*>(v);
  const auto w = static_cast<float>(image->width), h = static_cast<float>(image->height);
  // One unit for each pixel. This is only a starting size that the placement below scales or
  // replaces.
  setMatrix(v, ZPMatrix{w, 0, 0, h, 0, 0});
  int rc = 0;
  if (request->visual && request->keepOrientation) {
    rc = zpImageReplaceInQuad(page, request->visual, v, request->changedArea, request);
  } else if (request->visual) {
    // On a turned page the picture is turned with it, so that it shows upright.
    const int32_t turn = ((zpPageGetRotate(page) % 360) + 360) % 360;
    if (turn == 90 || turn == 180 || turn == 270) {
      ZPMatrix rotation;
      ZPPoint centre{w / 2, h / 2};
      zpMatrixMakeRotation(&rotation, dvkDegToRad(turn), &centre);
      ZPMatrix m;
      zpMatrixConcat(&m, &iv->image.matrix, &rotation);
      setMatrix(v, m);
    }
    toOrigin(iv);
    rc = zpImageReplaceInFrame(page, request->visual, v, request->changedArea, request);
  } else {
    rc = placeAsNew(page, v, w, h, request);
  }
  if (rc) return done(rc);
  // Set only after the placement succeeded, so a failed request names no image.
  request->result = v;
  zpPageSetEdited(page);
  return done(0);
}

int zpImageInsertFromFile(ZPImageInsert* request) {
  if (!request || !request->doc || !request->path || !*request->path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageInsertFromFile");
    return DVK_ERR_INVALID_ARG;
  }
  DVKImageStream* image = zpImageFileOpen(request->doc, request->path);
  if (!image) return dvkErrorCodeOr(DVK_ERR_UNEXPECTED_FORMAT);
  int rc = zpImagePlaceNew(request, image);
  // The picture's data is in the document by now, so the stream can go whether or not the
  // placement succeeded.
  zpImageStreamRelease(image);
  // One record undoes a replacement too: it puts the old image back where the new one is.
  if (!rc && !request->noUndo && request->result)
    rc = zpDocUndoSaveInsertImage(zpDocGetSelect(request->doc), request->result, request->visual,
                                     static_cast<int32_t>(request->pageIndex));
  return rc;
}

int zpImageInsert(ZPImageInsert* request) {
  if (!request || !request->doc || !request->path || !*request->path || (request->inRect && !request->placementRect)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageInsert");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = request->doc;
  // Cleared so that a request used a second time cannot show the image of an earlier call after a
  // failure.
  request->result = nullptr;
  if (!dvkFileExists(request->path)) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot open %s"), request->path);
    return DVK_ERR_OPEN_FAILED;
  }
  // A PDF file's page is placed by the page placement, which clips it itself.
  if (zpIsPdfFile(request->path)) return zpImageInsertPdfPage(request);
  ZPPage* page = loadedPage(doc, request->pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  ZPVisual* old = request->visual;
  // The visual is looked up in the page before it is used as a place in the page's list; a visual
  // of another page is refused.
  if (old && (!zpVisualIsImage(old) || !zpPageHasVisual(page, old))) {
    zpPageRelease(page);
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageInsert: the image is not on the page");
    return DVK_ERR_INVALID_ARG;
  }
  // Where a fill placement's clip begins: after the old image's place, or after the page's last
  // visual for a new image.
  ZPVisual* clipAfter = nullptr;
  ZPVisual* clipStop = nullptr;
  int intoGroup = 0;
  ZPRect clipRect{};
  if (old) {
    ZPVisual* prev = zpVisualGetPrev(old);
    // When the old image is its parent's first child, the visual before it is the group itself.
    // The flag tells the clip to begin inside that group and not after it.
    intoGroup = prev && zpGroupGetFirstChild(prev) == old ? 1 : 0;
    clipAfter = request->insertAfter == 1 ? old : prev;
    if (request->insertAfter == 1) intoGroup = 0;
    // The neighbours and the rectangle are taken before the insertion, because afterwards the old
    // image may no longer be in the list to ask.
    clipStop = zpVisualGetNext(old);
    clipRect = request->placementRect ? normalised(*request->placementRect) : normalised(old->bbox);
  } else if (request->inRect && request->scaleMode == 1) {
    // The last visual may lie deep in nested groups. Climbing to its outermost parent puts the
    // clip at the top level of the page, and an empty page starts from its head.
    clipAfter = zpPageGetLastVisual(page);
    while (clipAfter && zpVisualGetParent(clipAfter)) clipAfter = zpVisualGetParent(clipAfter);
    if (!clipAfter) clipAfter = page->head;
    clipRect = normalised(*request->placementRect);
  }
  int rc = zpImageInsertFromFile(request);
  // Only mode 1 lets a picture hang over its rectangle, so only that mode needs a clip. It is made
  // after the insertion has succeeded, from the places noted above.
  if (!rc && !request->noClip && request->scaleMode == 1 && (old || request->inRect) && clipAfter)
    rc = zpPageClipToRect(page, clipAfter, clipStop, &clipRect, intoGroup);
  if (!rc) zpPageSetEdited(page);
  zpPageRelease(page);
  return rc;
}

// ---- Replacement data and pictures as pages -------------------------------------------------------

int zpImageDecodeInvertedCmyk(ZPDoc* doc, const DVKImageStream* picture, ZPDict* dict) {
  if (!doc || !picture || !dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageDecodeInvertedCmyk");
    return DVK_ERR_INVALID_ARG;
  }
  // Only JPEG data is stored as it stands in the file; for other formats and other component
  // counts nothing is added and the call succeeds.
  if (picture->format != DVK_PICTURE_JPEG || picture->components != 4) return 0;
  ZPArray* decode = zpArrayCreateInPool(doc, 8, doc->file.pool);
  ZPObj value{};
  // Gives [1 0 1 0 1 0 1 0], a pair for each of the four inks. It maps sample 0 to full ink and
  // 255 to none, the reverse of the default.
  for (int32_t i = 0; decode && i < 8; i++) zpArraySet(decode, i, zpObjSetInt(i % 2 == 0 ? 1 : 0, &value));
  if (!decode || zpDictPutArray(dict, "Decode", decode) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}

int zpImageReplaceData(ZPPage* page, const char* path, ZPVisual* image, ZPVisual** outVisual) {
  if (outVisual) *outVisual = nullptr;
  if (!page || !page->doc || !path || !zpVisualIsImage(image) || image->type != ZPVISUAL_IMAGE) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageReplaceData");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = page->doc;
  DVKImageStream* picture = zpImageFileOpen(doc, path);
  if (!picture) return dvkErrorCodeOr(DVK_ERR_UNEXPECTED_FORMAT);
  auto done = [&](int rc) {
    zpImageStreamRelease(picture);
    return rc;
  };
  const ZPImage* record = zpVisualGetImage(image);
  // Only the proportions have to agree, not the pixel counts. An 800 x 600 picture may replace one
  // of 1600 x 1200, both 1.333, while 800 x 650 gives 1.231 and is refused. The -1 for a picture
  // without height can never match, as the old ratio is not negative.
  const double oldRatio = record && record->height ? double(record->width) / record->height : 0;
  const double newRatio = picture->height > 0 ? double(picture->width) / picture->height : -1;
  if (!record || std::fabs(oldRatio - newRatio) > 0.05) {
    DVKERR(DVK_ERR_MISMATCH, "%s", zpGStrTr("Image dimensions are not the same"));
    return done(DVK_ERR_MISMATCH);
  }
  ZPDict* dict = nullptr;
  ZPStream* stream = zpImageCreateXObjectFromFile(page, picture, path, &dict);
  if (!stream) return done(dvkErrorCodeOr(DVK_ERR_NO_MEMORY));
  if (int rc = zpImageDecodeInvertedCmyk(doc, picture, dict)) return done(rc);
  // A new visual in the old one's place, matrix, layer and mark that shows the new data.
  ZPVisual* fresh = zpImageCreateVisual(page, stream);
  if (!fresh) return done(dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE));
  const auto* oldImage = reinterpret_cast<const ZPImageVisual*>(image);
  fresh->ocMembership = image->ocMembership;
  fresh->tag = image->tag;
  // The matrix maps the unit square, so the new picture covers the same area of the page whatever
  // its pixel count.
  setMatrix(fresh, oldImage->image.matrix);
  if (int rc = zpImageAddSoftmask(doc, picture, fresh)) return done(rc);
  if (int rc = zpVisualUngroupForms(page, image)) return done(rc);
  // The page's list is changed only after the steps that can fail, so an error before this leaves
  // the old image in place.
  zpPageReplaceVisualOne(page, image, fresh);
  zpVisualCopyExtGState(image, fresh);
  zpPageSetEdited(page);
  if (outVisual) *outVisual = fresh;
  return done(0);
}

// Fits the picture into the first page's crop box and then cuts the crop box down to the picture.
// On a 612 x 792 page a 1000 x 500 picture is scaled by 0.612 to 612 x 306 and centred, so the
// page ends up running from 243 to 549.
int zpPageInsertImageFile(ZPDoc* doc, const char* path) {
  if (!doc || !path || doc->pageCount < 1) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageInsertImageFile");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPage* page = zpDocGetPage(doc, 0);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  crop = normalised(crop);
  ZPRect changed{};
  ZPImageInsert request{};
  request.doc = doc;
  request.path = path;
  request.placementRect = &crop;
  request.changedArea = &changed;
  request.inRect = 1;
  // Mode 2 with both alignments left at 0 centres the picture in the direction that has room left.
  request.scaleMode = 2;
  request.noUndo = 1;
  int rc = zpImageInsert(&request);
  if (!rc && request.result) {
    ZPRect box = normalised(request.result->bbox);
    rc = zpPageSetCropBox(page, &box);
  }
  zpPageRelease(page);
  return rc;
}

int zpImageFileToPDF(const char* picturePath, const char* templatePath, const char* outputPath) {
  if (!picturePath || !templatePath || !outputPath) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageFileToPDF");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = zpDocOpen(templatePath);
  if (!doc) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  int rc = zpPageInsertImageFile(doc, picturePath);
  // Nothing is written when the picture could not be inserted. The result goes to outputPath, and
  // the document is closed either way.
  if (!rc) rc = zpSerialise(outputPath, doc, 0, 0, 0, 0, 0, nullptr, 0);
  zpDocClose(doc);
  return rc;
}
