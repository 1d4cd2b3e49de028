// Picture records of a page's images and the four picture writers.
#include "render/picexport.h"

#include <fcntl.h>
#include <tiffio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpfuncs_image.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "render/dvkimagestream.h"
#include "render/dvkjpeg.h"
#include "render/dvktiff.h"
#include "render/imagefeed.h"
#include "render/ripthinimages.h"
#include "render/writeimage.h"
#include "runtime/diag.h"
#include "runtime/dvkcolor.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"

namespace {

const char* kindName(uint8_t kind) {
  switch (kind) {
    case ZP_CS_DEVICE_GRAY: return "DeviceGray";
    case ZP_CS_DEVICE_RGB: return "DeviceRGB";
    case ZP_CS_DEVICE_CMYK: return "DeviceCMYK";
    case ZP_CS_CAL_GRAY: return "CalGray";
    case ZP_CS_CAL_RGB: return "CalRGB";
    case ZP_CS_CAL_CMYK: return "CalCMYK";
    case ZP_CS_LAB: return "Lab";
    case ZP_CS_ICC_BASED: return "ICCBased";
    case ZP_CS_SEPARATION: return "Separation";
    case ZP_CS_DEVICE_N: return "DeviceN";
    case ZP_CS_INDEXED: return "Indexed";
    case ZP_CS_PATTERN: return "Pattern";
    default: return "";
  }
}

// The family a colour of this kind and component count is written as: grey, RGB, CMYK, Lab, or an
// ink (Separation, one-colorant DeviceN); 0 for none the writers take.
enum Family { FAMILY_NONE, FAMILY_GREY, FAMILY_RGB, FAMILY_CMYK, FAMILY_LAB, FAMILY_INK };

Family familyOf(uint8_t kind, int components) {
  switch (kind) {
    case ZP_CS_DEVICE_GRAY: case ZP_CS_CAL_GRAY: return FAMILY_GREY;
    case ZP_CS_DEVICE_RGB: case ZP_CS_CAL_RGB: return FAMILY_RGB;
    case ZP_CS_DEVICE_CMYK: case ZP_CS_CAL_CMYK: return FAMILY_CMYK;
    case ZP_CS_LAB: return FAMILY_LAB;
    case ZP_CS_ICC_BASED:
      return components == 1 ? FAMILY_GREY : components == 3 ? FAMILY_RGB : components == 4 ? FAMILY_CMYK : FAMILY_NONE;
    case ZP_CS_SEPARATION: return FAMILY_INK;
    case ZP_CS_DEVICE_N: return components == 1 ? FAMILY_INK : FAMILY_NONE;
    default: return FAMILY_NONE;
  }
}

bool lightGrey(uint32_t rgb) {
  uint8_t r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  return r == g && g == b && r >= 128;
}

uint8_t sampleAt(const uint8_t* row, int64_t index, int bits) {
  switch (bits) {
    case 8: return row[index];
    case 16: return row[index * 2];  // the high byte
    default: {
      int perByte = 8 / bits;
      int shift = 8 - bits * static_cast<int>(index % perByte + 1);
      return static_cast<uint8_t>((row[index / perByte] >> shift) & ((1 << bits) - 1));
    }
  }
}

uint8_t to8(uint8_t v, int bits) {
  if (bits >= 8) return v;
  return static_cast<uint8_t>(v * 255 / ((1 << bits) - 1) + 0.5);
}

struct Writer {
  uint8_t format;             // DVK_PICTURE_*
  const char* name;
  ZPPage* page;
  DVKPicInfo* picture;
  const DVKPicWriteOptions* options;
  DVKProgress* progress;
  float share;                // of the run's progress that this picture takes
  ZPExportMask mask{};
  ZPImageDetails* details = nullptr;
  ImageFeed* feed = nullptr;
  DVKImageStream* stream = nullptr;

  ~Writer() {
    imageFeedFree(feed);
    if (stream) {
      // A picture stopped part-way: the stop's error stays the one recorded, not the close's.
      const int code = dvkErrorGetCode();
      const std::string message = dvkErrorGetMessage();
      dvkImageStreamClose(stream);
      if (code) DVKERR(code, "%s", message.c_str());
    }
    if (mask.buffer) zpImageReleaseExportMask(&mask, details);
  }
};

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// Writing a picture spends the page's content work limit as reading the page does: a unit for
// every row and strip and for every kPixelsPerWorkUnit pixels, so that no page's pictures can keep
// an export going for minutes. 0, or DVK_ERR_LIMIT_CHECK (recorded).
constexpr int64_t kPixelsPerWorkUnit = 16;

int spendWork(ZPPage* page, int64_t units) {
  return zpParseContextSpendContent(page ? page->parseContext : nullptr, units);
}

// Strips of a chain counted for its work; a chain longer than this (or looping) counts this many.
constexpr int64_t kMaxCountedStrips = 1 << 20;

int64_t stripCount(ZPVisual* head) {
  int64_t n = 0;
  for (ZPVisual* v = head; v && n < kMaxCountedStrips; v = zpImageGetNextStrip(v)) n++;
  return n;
}

// CCITT fax data that a TIFF holds as it stands: the image XObject's one filter is CCITTFaxDecode,
// its rows are the image's width, and the data are the file's own (not encrypted). Group 4 rows
// aligned to bytes and Group 3 rows without end-of-line codes have no TIFF form that readers
// decode; they are written from the samples instead.
struct FaxData {
  uint16_t compression = 0;  // COMPRESSION_CCITTFAX3 (K >= 0) or COMPRESSION_CCITTFAX4 (K < 0)
  uint32_t t4Options = 0;    // Group 3: 2-D coding (K > 0), fill bits (EncodedByteAlign)
  bool blackIs1 = false;
  ZPStream* stream = nullptr;
};

ZPObj* resolved(ZPDoc* doc, ZPObj* value) {
  return value && value->kind == ZPOBJ_REF ? zpDocGetObj(doc, value->payload.ref) : value;
}

bool faxDataOf(ZPPage* page, ZPVisual* visual, const ZPImage& image, FaxData* out) {
  auto* iv = zpVisualIsImage(visual) ? reinterpret_cast<ZPImageVisual*>(visual) : nullptr;
  ZPDoc* doc = page ? zpPageGetDoc(page) : nullptr;
  ZPDict* dict = iv && iv->xobjectStream ? zpImageGetDict(visual) : nullptr;
  if (!dict || !doc || zpDocFileEncrypted(doc)) return false;
  ZPObj* filter = resolved(doc, zpDictProbe(dict, "Filter"));
  if (filter && filter->kind == ZPOBJ_ARRAY)
    filter = zpArrayGetCount(filter->payload.array) == 1 ? resolved(doc, zpArrayGet(filter->payload.array, 0)) : nullptr;
  const char* name = filter && filter->kind == ZPOBJ_NAME ? zpNameGetStr(filter->payload.name) : nullptr;
  if (!name || (strcmp(name, "CCITTFaxDecode") != 0 && strcmp(name, "CCF") != 0)) return false;
  ZPDict* parms = zpStreamGetDecodeParms(iv->xobjectStream, 0);
  auto number = [&](const char* key, int fallback) {
    ZPObj* v = parms ? resolved(doc, zpDictProbe(parms, key)) : nullptr;
    return v ? zpObjGetInt(v) : fallback;
  };
  auto flag = [&](const char* key) {
    ZPObj* v = parms ? resolved(doc, zpDictProbe(parms, key)) : nullptr;
    return v && zpObjGetBool(v) != 0;
  };
  const int k = number("K", 0), columns = number("Columns", 1728), rows = number("Rows", 0);
  const bool byteAlign = flag("EncodedByteAlign"), endOfLine = flag("EndOfLine");
  dvkErrorClear();
  if (columns != static_cast<int>(image.width) || (rows > 0 && rows != static_cast<int>(image.height))) return false;
  if (k < 0 ? byteAlign : !endOfLine) return false;
  out->compression = k < 0 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3;
  out->t4Options = (k > 0 ? GROUP3OPT_2DENCODING : 0) | (byteAlign ? GROUP3OPT_FILLBITS : 0);
  out->blackIs1 = flag("BlackIs1");
  out->stream = iv->xobjectStream;
  dvkErrorClear();
  return true;
}

// Writes the fax data as the one strip of a bi-level TIFF at the image's own size, with the
// photometric that shows its black runs as the page shows them. 0 or the error.
int writeFaxTIFF(Writer& w, const FaxData& fax, const char* path, int32_t width, int32_t height, double resolution) {
  const ZPImageDetails* d = w.picture->image.details;
  // The raw sample that shows dark: 0 unless Decode inverts it; a stencil mask painted in a light
  // colour shows its painted samples light.
  int dark = d->decodeFlag && d->decode[0] >= 0.5f ? 1 : 0;
  if (d->stencil && lightGrey(w.picture->image.fillRGB)) dark = 1 - dark;
  // The black runs of the code are samples of 1 with BlackIs1, else of 0; a TIFF reader shows
  // them black under MinIsWhite.
  const uint16_t photometric = (fax.blackIs1 ? 1 : 0) == dark ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
  if (!zpStreamGetBaseFeed(fax.stream) && zpStreamOpenFile(zpPageGetDoc(w.page), fax.stream, nullptr) != 0)
    return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  int64_t length = 0;
  uint8_t* data = zpStreamGetRawData(fax.stream, &length);
  zpStreamReset(fax.stream);  // the chain above the raw data reads from the start again
  if (!data) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  TIFF* tif = dvkTIFFOpenWithHandler(path, "w");
  if (!tif) {
    free(data);
    return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  }
  const float dpi = static_cast<float>(resolution);
  const char* caption = w.options && w.options->caption ? w.options->caption : "Image";
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) && TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric) && TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi) && TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi) &&
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, fax.compression) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height)) &&
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, caption);
  if (ok && fax.compression == COMPRESSION_CCITTFAX3) ok = TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, fax.t4Options);
  if (ok && length > 0) ok = TIFFWriteRawStrip(tif, 0, data, static_cast<tmsize_t>(length)) >= 0;
  free(data);
  ok = ok && TIFFFlush(tif);
  TIFFClose(tif);
  if (!ok) return dvkErrorCodeOr(DVK_ERR_TIFF_LIBRARY);
  dvkProgressMessage(w.progress, 0, "%s", "");
  return 0;
}

int writePicture(Writer& w, const char* path, int32_t width, int32_t height, double resolution, int32_t colourFormat) {
  DVKPicInfo* pic = w.picture;
  if (!pic || !path || height == 0 || (w.format == DVK_PICTURE_TIFF && width == 0) || width < 0 || height < 0)
    return fail(DVK_ERR_OUT_OF_RANGE, w.name);
  ZPPage* page = w.page ? w.page : pic->page;
  // A picture drawn as thin strips is the strips rendered together; without a render colour
  // format it takes the colours of its first strip (grey or RGB).
  if (pic->visual && zpImageGetNextStrip(pic->visual)) {
    int32_t depth = colourFormat;
    if (depth < 1 || depth > 5) {
      const ZPImageDetails* d = pic->image.details;
      depth = d && !d->stencil && familyOf(d->colourSpace.kind, d->colourSpace.count) == FAMILY_GREY ? 3 : 4;
    }
    const int64_t units = stripCount(pic->visual) + static_cast<int64_t>(width) * height / kPixelsPerWorkUnit;
    if (int r = spendWork(page, units); r != 0) return r;
    return ripThinImages(page, pic->visual, path, w.format, depth);
  }
  if (!pic->visual || !page) return dvkErrorNotInVersion("picture export of an image without its page");
  if (int r = zpImagePreLoad(page, pic->visual, nullptr); r != 0) return r;
  ZPImage* placed = zpVisualGetImage(pic->visual);
  ZPImageDetails* d = placed ? placed->details : nullptr;
  if (!d || !d->data) return fail(dvkErrorCodeOr(DVK_ERR_READ_FAILED), "the image has no samples");
  // CCITT fax data go into a TIFF asked for fax compression as they are, when the picture is the
  // image at its own size and orientation.
  FaxData fax;
  if (w.format == DVK_PICTURE_TIFF && w.options && (w.options->flags & (DVK_PICOUT_TIFF_G3 | DVK_PICOUT_TIFF_G4)) &&
      !pic->flipVertical && !pic->flipHorizontal && d->bitsPerComponent == 1 &&
      width == static_cast<int32_t>(pic->image.width) && height == static_cast<int32_t>(pic->image.height) &&
      (d->stencil || (familyOf(d->colourSpace.kind, d->colourSpace.count) == FAMILY_GREY)) &&
      faxDataOf(page, pic->visual, pic->image, &fax)) {
    if (int r = spendWork(page, 1 + static_cast<int64_t>(width) * height / kPixelsPerWorkUnit / 8); r != 0) return r;
    return writeFaxTIFF(w, fax, path, width, height, resolution);
  }
  w.details = d;
  // The samples as held: their own size unless they were decoded smaller.
  ZPImage image = pic->image;
  image.details = d;
  if (d->heldWidth && d->heldHeight) {
    image.width = d->heldWidth;
    image.height = d->heldHeight;
  }
  const bool stencil = d->stencil != 0;
  int bits = stencil ? 1 : d->bitsPerComponent;
  int comps = stencil ? 1 : std::max<int>(1, d->colourSpace.count);
  uint8_t kind = stencil ? static_cast<uint8_t>(ZP_CS_DEVICE_GRAY) : d->colourSpace.kind;
  const uint8_t* data = d->data;
  int64_t length = d->dataLength;
  bool alpha = false;

  // An 8-bit image with a same-size grey soft mask keeps it as alpha where the format has one.
  if ((w.format == DVK_PICTURE_PNG || w.format == DVK_PICTURE_TIFF) && !(w.options && w.options->noAlpha) &&
      zpImagePrepareExportMask(page, pic->visual, 0, &w.mask) == 1) {
    data = w.mask.buffer;
    length = w.mask.bufferLength;
    comps = static_cast<int>(w.mask.components);
    alpha = true;
  }

  // What each pixel becomes.
  std::vector<uint8_t> palette;  // entries of paletteComps bytes, already in the output family
  int paletteComps = 0;
  Family family = FAMILY_NONE;
  if (kind == ZP_CS_INDEXED && !alpha) {
    if (int r = loadColorLookUpTable(pic); r != 0) return r;
    Family base = familyOf(zpColourSpaceKindFromName(pic->paletteBaseName, nullptr), pic->paletteBaseComponents);
    if (strcmp(pic->paletteBaseName, "ICCBased") == 0)
      base = familyOf(ZP_CS_ICC_BASED, pic->paletteBaseComponents);
    if (base != FAMILY_GREY && base != FAMILY_RGB && base != FAMILY_LAB)
      return fail(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Cannot output paletted image of this colour space"));
    paletteComps = base == FAMILY_GREY ? 1 : 3;
    palette.assign(pic->palette, pic->palette + static_cast<int64_t>(pic->paletteEntries) * pic->paletteBaseComponents);
    if (base == FAMILY_LAB) convertLabtoRGB(palette.data(), palette.data(), palette.size());
    family = base == FAMILY_GREY ? FAMILY_GREY : FAMILY_RGB;
  } else if (alpha) {
    family = comps == 2 ? FAMILY_GREY : FAMILY_RGB;
  } else {
    family = familyOf(kind, comps);
    if (family == FAMILY_NONE) return fail(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Cannot output image of this colour space"));
  }
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
    return fail(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Unsupported bits per component"));

  // The stream's colour format.
  colourFormat = DVK_COLOUR_GREY;
  const bool oneBitGrey = bits == 1 && palette.empty() && (family == FAMILY_GREY || family == FAMILY_INK) && !alpha;
  // Indexed pictures stay indexed where the format has a palette (PNG, TIFF, BMP): the indices are
  // written as they are and the table goes with them in red, green and blue. A BMP has no 2-bit
  // indices: they are written in 4.
  const bool keepIndexed = !palette.empty() && w.format != DVK_PICTURE_JPEG && bits <= 8;
  const int indexBits = keepIndexed && w.format == DVK_PICTURE_BMP && bits == 2 ? 4 : bits;
  std::vector<uint8_t> rgbPalette;
  if (keepIndexed) {
    colourFormat = DVK_COLOUR_INDEXED;
    for (int i = 0; i < pic->paletteEntries; i++)
      for (int c = 0; c < 3; c++) rgbPalette.push_back(palette[static_cast<size_t>(i) * paletteComps + (paletteComps == 3 ? c : 0)]);
  } else if (oneBitGrey && w.format != DVK_PICTURE_JPEG) colourFormat = DVK_COLOUR_BITS1;
  else if (alpha) colourFormat = DVK_COLOUR_RGBA;
  else if (family == FAMILY_CMYK && w.format == DVK_PICTURE_TIFF) colourFormat = DVK_COLOUR_CMYK;
  else if (family == FAMILY_RGB || family == FAMILY_CMYK || family == FAMILY_LAB) colourFormat = DVK_COLOUR_RGB;
  const int outComps = colourFormat == DVK_COLOUR_RGBA ? 4 : colourFormat == DVK_COLOUR_CMYK ? 4
                     : colourFormat == DVK_COLOUR_RGB ? 3 : 1;
  // Grey of 2, 4 or 16 bits and colour of 16 keep their own depth where the format holds it (PNG
  // and TIFF; PNG colour has no 2 or 4 bits): the samples go out as the image holds them.
  const bool keepDepth =
      (w.format == DVK_PICTURE_PNG || w.format == DVK_PICTURE_TIFF) && palette.empty() && !alpha &&
      family != FAMILY_LAB && comps == outComps &&
      (colourFormat == DVK_COLOUR_GREY ? (bits == 2 || bits == 4 || bits == 16)
       : colourFormat == DVK_COLOUR_RGB || colourFormat == DVK_COLOUR_CMYK ? bits == 16
                                                                           : false);

  // Samples are inverted where they hold ink (Separation: 1 is full ink, shown dark) and for a
  // stencil mask whose painted samples would otherwise come out in the wrong shade.
  bool invert = family == FAMILY_INK;
  if (stencil) {
    const int paintedValue = zpImageDecodeApplied(d) && d->decode[0] >= 0.5f ? 1 : 0;
    invert = (paintedValue == 1) != lightGrey(pic->image.fillRGB);
  }

  int64_t rowBytesLong = 0;
  if (zpImageSampleBytes(bits, comps, image.width, 1, &rowBytesLong) < 0 || rowBytesLong > INT32_MAX)
    return fail(DVK_ERR_OUT_OF_RANGE, w.name);
  w.feed = imageFeedCreate(nullptr, &image, static_cast<int32_t>(rowBytesLong), data, length);
  if (!w.feed) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  imageFeedSetFlags(w.feed, (pic->flipVertical ? uint32_t{IMAGE_FEED_BOTTOM_UP} : 0u) | (invert ? uint32_t{IMAGE_FEED_INVERT} : 0u));
  if (int r = imageFeedSetOutput(w.feed, width, height, comps, bits, palette.empty() ? IMAGE_FEED_AVERAGE : IMAGE_FEED_NEAREST); r != 0)
    return r;

  w.stream = dvkImageStreamCreate(w.format, path);
  if (!w.stream) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  if (w.options) {
    dvkImageStreamSetQuality(w.stream, std::clamp(w.options->quality, 5, 100));
    w.stream->progressive = (w.options->flags & DVK_PICOUT_PROGRESSIVE) ? 1 : 0;
  }
  // An exported picture is a copy of the image, not a photograph of the page: its colour samples
  // are kept whole, so palette drawings keep their hard colour edges.
  dvkJPEGStreamSetFullColour(w.stream, 1);
  // 1-bit TIFF pages are MinIsWhite: the grey samples (1 = white) are stored inverted.
  if (colourFormat == DVK_COLOUR_BITS1 && w.format == DVK_PICTURE_TIFF) dvkImageStreamSetInvert(w.stream, 1);
  const char* caption = w.options && w.options->caption ? w.options->caption : "Image";
  const char* credit = w.options && w.options->credit ? w.options->credit : "";
  if (keepIndexed) dvkImageStreamSetPalette(w.stream, rgbPalette.data(), pic->paletteEntries, indexBits);
  if (keepDepth) dvkImageStreamSetSampleBits(w.stream, bits);
  if (int r = w.stream->beginPage(w.stream, width, height, resolution, credit, caption, colourFormat); r != 0) return r;

  std::vector<uint8_t> in(static_cast<size_t>(w.feed->outRowBytes) + 8, 0);
  const int64_t outRowBytes = colourFormat == DVK_COLOUR_BITS1 ? (width + 7) / 8
                              : keepIndexed ? (static_cast<int64_t>(width) * indexBits + 7) / 8
                              : keepDepth   ? (static_cast<int64_t>(width) * outComps * bits + 7) / 8
                                            : static_cast<int64_t>(width) * outComps;
  std::vector<uint8_t> out(static_cast<size_t>(outRowBytes) + 8, 0);
  const int last = palette.empty() ? 0 : pic->paletteEntries - 1;
  char text[64];
  snprintf(text, sizeof text, zpGStrTr("Writing image %d..."), pic->pagePictureNumber + 1);
  const int64_t rowWork = 1 + width / kPixelsPerWorkUnit;
  for (int32_t y = 0; y < height; y++) {
    if (int r = spendWork(page, rowWork); r != 0) return r;
    if (int r = imageFeedReadRow(w.feed, in.data()); r != 0) return r;
    if (keepIndexed) {
      std::fill(out.begin(), out.end(), 0);
      const int perByte = 8 / indexBits;
      for (int32_t x = 0; x < width; x++) {
        const int index = std::min<int>(sampleAt(in.data(), x, bits), last);
        const int32_t at = pic->flipHorizontal ? width - 1 - x : x;
        out[static_cast<size_t>(at / perByte)] |= static_cast<uint8_t>(index << (8 - indexBits * (at % perByte + 1)));
      }
    } else if (keepDepth && bits == 16) {
      memcpy(out.data(), in.data(), static_cast<size_t>(outRowBytes));
      if (pic->flipHorizontal) imageRowMirror(out.data(), width, 2 * outComps);
    } else if (keepDepth) {
      // Grey of 2 or 4 bits: repacked sample by sample, which mirrors it too.
      std::fill(out.begin(), out.end(), 0);
      const int perByte = 8 / bits;
      for (int32_t x = 0; x < width; x++) {
        const int32_t at = pic->flipHorizontal ? width - 1 - x : x;
        out[static_cast<size_t>(at / perByte)] |= static_cast<uint8_t>(sampleAt(in.data(), x, bits) << (8 - bits * (at % perByte + 1)));
      }
    } else if (colourFormat == DVK_COLOUR_BITS1) {
      memcpy(out.data(), in.data(), static_cast<size_t>(outRowBytes));
      if (pic->flipHorizontal) imageRowMirrorBits(out.data(), width);
    } else {
      uint8_t* o = out.data();
      for (int32_t x = 0; x < width; x++, o += outComps) {
        uint8_t px[5] = {0, 0, 0, 0, 255};
        if (!palette.empty()) {
          int index = std::min<int>(sampleAt(in.data(), x, bits), last);
          memcpy(px, palette.data() + static_cast<int64_t>(index) * paletteComps, static_cast<size_t>(paletteComps));
        } else {
          for (int k = 0; k < comps && k < 5; k++) px[k] = to8(sampleAt(in.data(), static_cast<int64_t>(x) * comps + k, bits), bits);
        }
        if (family == FAMILY_CMYK && colourFormat != DVK_COLOUR_CMYK) convertCMYKtoRGB(px, px, 4);
        else if (family == FAMILY_LAB) convertLabtoRGB(px, px, 3);
        if (colourFormat == DVK_COLOUR_RGBA) {
          const uint8_t a = px[comps - 1];
          if (comps == 2) px[1] = px[2] = px[0];
          px[3] = a;
        }
        memcpy(o, px, static_cast<size_t>(outComps));
      }
      if (pic->flipHorizontal) imageRowMirror(out.data(), width, outComps);
    }
    if (int r = w.stream->writeRow(w.stream, out.data()); r != 0) return r;
    // A cancel is recorded here and acted on by the caller once the picture is whole.
    dvkProgressStep(w.progress, w.share / static_cast<float>(height));
    dvkProgressShowPercent(w.progress, 0, text, height, y + 1);
  }
  dvkProgressMessage(w.progress, 0, "%s", "");
  DVKImageStream* stream = w.stream;
  w.stream = nullptr;
  return dvkImageStreamClose(stream);
}

int runWriter(uint8_t format, const char* name, ZPPage* page, DVKPicInfo* picture, const DVKPicWriteOptions* options,
              const char* path, DVKProgress* progress, int32_t width, int32_t height, double resolution, float share,
              int32_t colourFormat) {
  Writer w{format, name, page, picture, options, progress, share};
  return writePicture(w, path, width, height, resolution > 0 ? resolution : 72.0, colourFormat);
}

}  // namespace

int loadColorLookUpTable(DVKPicInfo* picture) {
  ZPImageDetails* d = picture ? picture->image.details : nullptr;
  if (!d || !picture->page || d->colourSpace.kind != ZP_CS_INDEXED) return dvkErrorNotInVersion("loadColorLookUpTable");
  ZPColour* space = &d->colourSpace;
  if (int r = zpColourLoadLookup(picture->page, space); r != 0) return r;
  ZPColour* base = space->base;
  if (!base || !base->lookup) return 0;
  free(picture->palette);
  picture->palette = nullptr;
  const int entries = space->lookupCount;
  const int perEntry = std::max<int>(1, base->count);
  const bool cmyk = base->kind == ZP_CS_DEVICE_CMYK || base->kind == ZP_CS_CAL_CMYK ||
                    (base->kind == ZP_CS_ICC_BASED && base->count == 4);
  const int outPer = cmyk ? 3 : perEntry;
  auto* table = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(entries) * outPer + 1, "loadColorLookUpTable clut"));
  if (!table) return fail(DVK_ERR_NO_MEMORY, zpGStrTr("No room for the colour table"));
  if (cmyk) {
    convertCMYKtoRGB(table, base->lookup, static_cast<size_t>(entries) * 4);
    picture->paletteBaseName = "DeviceRGB";
  } else {
    memcpy(table, base->lookup, static_cast<size_t>(entries) * perEntry);
    picture->paletteBaseName = kindName(base->kind);
  }
  picture->palette = table;
  picture->paletteBaseComponents = outPer;
  picture->paletteEntries = entries;
  return 0;
}

DVKPicInfo* dvkPicInfoCreate(ZPPage* page, ZPVisual* visual, int keepOrientation) {
  ZPImage* image = zpVisualGetImage(visual);
  if (!page || !image || !image->details) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPicInfoCreate");
    return nullptr;
  }
  auto* p = static_cast<DVKPicInfo*>(dvkMalloc(sizeof(DVKPicInfo), "DVKPicInfo"));
  if (!p) return nullptr;
  memset(p, 0, sizeof *p);
  p->page = page;
  p->visual = visual;
  p->image = *image;
  p->matrix = image->matrix;
  p->components = image->details->stencil ? 1 : std::max<int>(1, image->details->colourSpace.count);
  // Placed size: the lengths of the unit square's sides through the matrix (page units at 72 dpi).
  const ZPMatrix& m = image->matrix;
  p->pixelWidth = std::max(1, static_cast<int32_t>(std::lround(std::hypot(m.a, m.b))));
  p->pixelHeight = std::max(1, static_cast<int32_t>(std::lround(std::hypot(m.c, m.d))));
  if (!keepOrientation) {
    p->flipVertical = m.d < -0.001 ? 1 : 0;
    p->flipHorizontal = m.a < -0.001 ? 1 : 0;
  }
  // A chain of thin strips is rendered upright at the size of its widest strip.
  if (zpImageGetNextStrip(visual)) {
    p->flipVertical = p->flipHorizontal = 0;
    if (ripThinImagesSize(visual, &p->pixelWidth, &p->pixelHeight) != 0) {
      dvkPicInfoFree(p);
      return nullptr;
    }
  }
  return p;
}

void dvkPicInfoFree(DVKPicInfo* picture) {
  if (!picture) return;
  free(picture->palette);
  free(picture);
}

void dvkPicInfoListFree(DVKPicInfo* list) {
  for (int guard = 0; list && guard < DVK_PIC_PAGE_COMPLEXITY + 1; guard++) {
    DVKPicInfo* next = list->next;
    dvkPicInfoFree(list);
    list = next;
  }
}

int dvkPicEnumPage(ZPPage* page, DVKPicInfo** out, DVKProgress* progress) {
  if (!out) return DVK_ERR_INVALID_ARG;
  *out = nullptr;
  int32_t count = 0;
  ZPVisual** visuals = zpPageGetImageArray(page, &count, 1);
  // The strips joined under a head are in the array too; the head stands for its chain.
  std::unordered_set<const ZPVisual*> joined;
  for (int32_t i = 0; i < count; i++)
    if (ZPVisual* next = zpImageGetNextStrip(visuals[i])) joined.insert(next);
  int32_t shown = 0;
  for (int32_t i = 0; i < count; i++)
    if (!visuals[i]->hidden && visuals[i]->removed == 0 && !joined.count(visuals[i])) shown++;
  if (shown > DVK_PIC_PAGE_COMPLEXITY) {
    dvkProgressMessage(progress, 0, "%s", zpGStrTr("Aborting image scan due to page complexity"));
    free(visuals);
    return 0;
  }
  int32_t number = 0;
  for (int32_t i = 0; i < count; i++) {
    // A cancel ends the scan with the pictures made so far; it stays recorded in the progress.
    if (i > 0 && dvkProgressCancelled(progress)) break;
    if (visuals[i]->hidden || visuals[i]->removed != 0 || joined.count(visuals[i])) continue;
    DVKPicInfo* p = dvkPicInfoCreate(page, visuals[i], 0);
    if (!p) {
      free(visuals);
      dvkPicInfoListFree(*out);
      *out = nullptr;
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    p->pagePictureNumber = number++;
    p->next = *out;
    *out = p;
  }
  free(visuals);
  return 0;
}

const char* dvkPicInfoGetColourSpace(const DVKPicInfo* picture) {
  if (!picture || !picture->image.details) return "";
  if (picture->image.details->stencil) return "DeviceGray";
  return kindName(picture->image.details->colourSpace.kind);
}

int generateBMP(DVKPicInfo* picture, const char* path, DVKProgress* progress, int32_t width, int32_t height,
                double resolution, float share, int32_t colourFormat) {
  return runWriter(DVK_PICTURE_BMP, "generateBMP", picture ? picture->page : nullptr, picture, nullptr, path, progress,
                   width, height, resolution, share, colourFormat);
}

int generateJPEG(DVKPicInfo* picture, const DVKPicWriteOptions* options, const char* path, DVKProgress* progress,
                 int32_t width, int32_t height, double resolution, float share, int32_t colourFormat) {
  return runWriter(DVK_PICTURE_JPEG, "processImage", picture ? picture->page : nullptr, picture, options, path,
                   progress, width, height, resolution, share, colourFormat);
}

int generatePNG(ZPPage* page, DVKPicInfo* picture, const DVKPicWriteOptions* options, const char* path,
                DVKProgress* progress, int32_t width, int32_t height, double resolution, float share,
                int32_t colourFormat) {
  return runWriter(DVK_PICTURE_PNG, "generatePNG", page, picture, options, path, progress, width, height, resolution,
                   share, colourFormat);
}

int generateTIFF(ZPPage* page, DVKPicInfo* picture, const DVKPicWriteOptions* options, const char* path,
                 DVKProgress* progress, int32_t width, int32_t height, double resolution, float share,
                 int32_t colourFormat) {
  return runWriter(DVK_PICTURE_TIFF, "generateTIFF", page, picture, options, path, progress, width, height,
                   resolution, share, colourFormat);
}

namespace {

// A temporary name beside path (the same folder, so that a rename puts it in place) made with
// mkostemp, into temp. 0 or DVK_ERR_OPEN_FAILED (recorded).
int makeTempBeside(const char* path, std::string* temp) {
  const std::string target = path;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::vector<char> name(folder.size() + base.size() + 10);
  snprintf(name.data(), name.size(), "%s.%s.XXXXXX", folder.c_str(), base.c_str());
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "'%s', reason: %s", path, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  // Readable as a picture written in place would be (mkostemp gives the owner alone).
  fchmod(fd, 0644);
  close(fd);
  *temp = name.data();
  return 0;
}

int writeByFlags(ZPPage* page, DVKPicInfo* picture, const DVKPicWriteOptions* options, const char* path,
                 int32_t width, int32_t height, double resolution, DVKProgress* progress, float share) {
  const uint32_t flags = options ? options->flags : DVK_PICOUT_PNG;
  if (flags & DVK_PICOUT_JPEG) return generateJPEG(picture, options, path, progress, width, height, resolution, share, 0);
  if (flags & DVK_PICOUT_TIFF)
    return generateTIFF(page, picture, options, path, progress, width, height, resolution, share, 0);
  if (flags & DVK_PICOUT_BMP) return generateBMP(picture, path, progress, width, height, resolution, share, 0);
  if (flags & DVK_PICOUT_PNG)
    return generatePNG(page, picture, options, path, progress, width, height, resolution, share, 0);
  return fail(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Unknown image output format specified"));
}

}  // namespace

int dvkPicWrite(ZPPage* page, DVKPicInfo* picture, const DVKPicWriteOptions* options, const char* path,
                int32_t width, int32_t height, double resolution, DVKProgress* progress, float share) {
  if (!path || !*path) return fail(DVK_ERR_OUT_OF_RANGE, "dvkPicWrite: no file");
  // The picture is written under a temporary name and takes its own once whole: a picture stopped
  // part-way (the work limit, a full disk, a damaged image) leaves no half-written file.
  std::string temp;
  if (int rc = makeTempBeside(path, &temp)) return rc;
  int rc = writeByFlags(page, picture, options, temp.c_str(), width, height, resolution, progress, share);
  if (rc == 0 && rename(temp.c_str(), path) != 0) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Cannot replace '%s': %s", path, strerror(errno));
    rc = DVK_ERR_WRITE_FAILED;
  }
  if (rc != 0) unlink(temp.c_str());
  return rc;
}

int dvkPicExportPage(ZPPage* page, const DVKPicWriteOptions* options, DVKProgress* progress,
                     const DVKPicExportSink* sink) {
  if (!page || !sink || !sink->name) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPicExportPage: no page or file names");
    return DVK_ERR_INVALID_ARG;
  }
  DVKPicInfo* pictures = nullptr;
  if (int rc = dvkPicEnumPage(page, &pictures, progress)) return rc;
  // The list runs in reverse display order.
  std::vector<DVKPicInfo*> inOrder;
  for (DVKPicInfo* p = pictures; p && inOrder.size() <= DVK_PIC_PAGE_COMPLEXITY; p = p->next) inOrder.push_back(p);
  std::reverse(inOrder.begin(), inOrder.end());
  int result = 0;
  if (dvkProgressCancelled(progress)) result = DVK_ERR_CANCEL;
  const float share = progress && !inOrder.empty()
                          ? std::max(0.0f, progress->total - progress->done) / static_cast<float>(inOrder.size())
                          : 0;
  for (size_t i = 0; i < inOrder.size() && result != DVK_ERR_CANCEL; i++) {
    DVKPicInfo* p = inOrder[i];
    // At the image's own size and orientation, as its samples are stored; a chain of strips at the
    // size its render takes.
    p->flipHorizontal = p->flipVertical = 0;
    int32_t width = static_cast<int32_t>(p->image.width), height = static_cast<int32_t>(p->image.height);
    if (p->visual && zpImageGetNextStrip(p->visual)) {
      width = p->pixelWidth;
      height = p->pixelHeight;
    }
    char path[512] = "";
    dvkErrorClear();
    int rc = sink->name(sink->user, p, static_cast<int32_t>(i), path, sizeof path);
    if (!rc) rc = dvkPicWrite(page, p, options, path, width, height, 72.0, progress, share);
    if (sink->done) sink->done(sink->user, p, static_cast<int32_t>(i), path, width, height, rc);
    if (rc && !result) result = rc;
    // A spent work limit ends the page: every later picture would fail for it.
    if (rc == DVK_ERR_LIMIT_CHECK) {
      result = rc;
      break;
    }
    // The picture is whole; now the cancel its rows recorded ends the page.
    if (dvkProgressCancelled(progress)) result = DVK_ERR_CANCEL;
  }
  dvkPicInfoListFree(pictures);
  return result;
}
