// TIFF to PDF and palette TIFF to RGB.
#include "render/dvktiff2pdf.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "render/dvkimagestream.h"
#include "render/dvktiff.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

namespace {

// Prefixes what this code reports, both through the library's handler and through DVKERR, so a
// message can be traced to the conversion.
constexpr const char* kModule = "tiff2pdf";
// A header may claim any size: one page's decoded samples and the number of pages are bounded.
constexpr uint64_t kMaxImageBytes = 1ull << 30;
// Bounds the directories pageList visits, the strip lists of old-style JPEG and the number of
// tiles of one page.
constexpr uint32_t kMaxPages = 65535;

// Reports through the input handle's own error handler, so the text lands in the error slot.
void t2pError(TIFF* tif, const char* format, ...) {
  // The format goes through zpGStrTr before it is expanded, so a replacement text must keep the
  // same conversions in the same order. Longer messages are cut at 1023 characters. Callers write
  // the call in a comma expression that ends in false, -1 or 1, which makes reporting and failing
  // one statement.
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, zpGStrTr(format), args);
  va_end(args);
  // The finished text is passed as an argument of "%s", so a percent sign in a file name is not
  // read as a conversion. Without a handle, before opening or after closing the input, the message
  // goes to DVKERR instead.
  if (tif)
    TIFFErrorExtR(tif, kModule, "%s", text);
  else
    DVKERR(DVK_ERR_TIFF_LIBRARY, "%s: %s", kModule, text);
}

// Links a place in the output to a directory of the input: the list is sorted by number, and
// directory is what leads back to the page's tags and data afterwards.
struct PageEntry {
  tdir_t directory;
  uint32_t number;
  uint32_t position;
};

// Picks the branch in colourSpace. An ICC profile or calibration refines gray and rgb there
// without changing this value.
enum class Space { gray, rgb, cmyk, palette, lab };
// Tells how PageImage::data is coded at the moment. It must change together with data, because
// writeImage derives the stream's /Filter entry from it; none means plain packed samples.
enum class Filter { none, g4, flate, dct };

// What one page becomes.
struct PageImage {
  // In a tile's copy these hold the tile's cut size, while the page's own entry keeps the size of
  // the whole picture, which placement divides by.
  uint32_t width = 0, length = 0;
  uint16_t bits = 0, samples = 0, photometric = 0, planar = 1, orientation = 1, compression = 1;
  // Dots per inch. The 300 stays in force when the file gives no positive resolution, so the
  // division that yields the page size never meets zero.
  float xres = 300, yres = 300;
  Space space = Space::gray;
  // Colour components the PDF image shows, whereas samples counts what the TIFF stores: an RGB
  // picture with alpha has samples 4 and components 3.
  int components = 1;
  bool inverted = false;      // a Decode array (or no BlackIs1) turns the samples round
  bool cmykInverted = false;  // four RGB samples without ExtraSamples
  int alpha = 0;              // 1 associated, 2 unassociated
  bool ycbcrRGBA = false;     // decoded through the library's RGBA reading
  bool labUnsigned = false;   // a and b bytes made unsigned
  // The smallest and largest a, then b, written as the Lab space's /Range. PDF spreads the sample
  // bytes linearly over these limits.
  int labRange[4] = {-127, 127, -127, 127};
  float whiteX = 0.3457f, whiteY = 0.3585f;
  // Holds 2^bits entries in index order, so a 4-bit RGB palette takes 16 * 3 = 48 bytes. Being
  // empty also means that no palette object gets a number.
  std::string palette;  // 3 or 4 bytes an entry
  int paletteBase = 3;
  std::string icc;
  // Empty, one table shared by all components, or exactly three. The object numbering and the /TR
  // entry both rely on no other count occurring.
  std::vector<std::string> transfer;  // one or three tables of 16-bit values, big-endian
  bool calibrated = false;            // white point (and primaries for RGB) given
  // Chromaticities as x, y pairs for red, green and blue. calibrated is set only when the three y
  // values are positive, since calibratedSpace divides by them.
  float primaries[6] = {};
  Filter filter = Filter::none;
  // The PDF /Predictor value for flate data passed through as stored; 0 leaves the /DecodeParms
  // entry out.
  int predictor = 0;
  bool dctRGB = false;  // JPEG samples stored as RGB, not YCbCr
  std::string data;
  // A tiled page shows one image per tile, each a copy of the page's state with the tile's size
  // (cut at the picture's edges), its place in the picture and its data.
  std::vector<PageImage> tiles;
  // The tile's top left corner in pixels, counted from the first stored column and row and
  // therefore before the orientation is applied.
  uint32_t tileX = 0, tileY = 0;
};

// Builds a PDF string in parentheses. Brackets and backslashes get a backslash, and bytes outside
// printable ASCII become octal: the byte 0xE9 turns into \351. Three digits are written even for
// small values, so a digit that follows in the text cannot be read as part of the escape.
std::string literal(const char* text) {
  std::string out = "(";
  char buffer[8];
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p < 32 || *p >= 127) {
      snprintf(buffer, sizeof buffer, "\\%.3o", *p);
      out += buffer;
    } else {
      if (*p == '(' || *p == ')' || *p == '\\') out += '\\';
      out += static_cast<char>(*p);
    }
  }
  return out + ")";
}

std::string format(const char* fmt, ...) DVK_PRINTF(1, 2);
std::string format(const char* fmt, ...) {
  // Results are limited to 511 characters. Text of unknown length, such as tag strings, tables and
  // page contents, is therefore joined with + and not passed through here.
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  // vsnprintf returns the length it would have needed, or a negative value on error. For a text of
  // 600 characters n is 600 and the result is cut to the 511 that were stored.
  return std::string(buffer, n < 0 ? 0 : std::min<size_t>(n, sizeof buffer - 1));
}

// The input file read directly, for what the library does not hand out: a colour map of four inks
// (the library keeps only three-table maps) and the tables and data of old-style JPEG.
struct RawFile {
  FILE* file = nullptr;
  uint64_t size = 0;
  bool big = false, swapped = false;  // BigTIFF; byte order other than little-endian
  // Opens the file a second time beside the library's handle. A failure is not reported here: file
  // stays null or size stays 0, and later reads then fail.
  explicit RawFile(const char* path) {
    file = dvkFOpen(path, "rb");
    if (!file) return;
    uint8_t header[4] = {};
    if (fseeko(file, 0, SEEK_END) != 0) return;
    off_t end = ftello(file);
    size = end > 0 ? static_cast<uint64_t>(end) : 0;
    if (fseeko(file, 0, SEEK_SET) != 0 || fread(header, 1, 4, file) != 4) size = 0;
    // The byte-order mark starts with M for big-endian files. It decides at which end of the next
    // two bytes the low byte of the version number lies, and 43 there means BigTIFF.
    swapped = header[0] == 'M';
    big = (swapped ? header[3] : header[2]) == 43;
  }
  ~RawFile() {
    if (file) fclose(file);
  }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  // length bytes at offset, only when all of them lie inside the file.
  bool read(uint64_t offset, uint64_t length, std::string* out) {
    // The order of the tests matters: offset is checked first, so size - offset cannot wrap round,
    // and length is compared with the remainder rather than added to offset, where a huge value
    // could overflow.
    if (!file || offset > size || length > size - offset || length > kMaxImageBytes) return false;
    out->resize(static_cast<size_t>(length));
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           fread(out->data(), 1, out->size(), file) == out->size();
  }
  // Puts together an unsigned number from width bytes. For the bytes 2C 01, a little-endian file
  // reads from the back and gets 0x012C = 300, while a big-endian file would get 0x2C01. The
  // caller makes sure that at + width lies inside bytes.
  uint64_t number(const std::string& bytes, size_t at, int width) const {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) {
      uint8_t b = static_cast<uint8_t>(bytes[at + (swapped ? i : width - 1 - i)]);
      v = v << 8 | b;
    }
    return v;
  }
  // The integer values of one tag of the directory at dirOffset; false when the tag is absent,
  // not an integer type or has more than maxCount values.
  bool tag(uint64_t dirOffset, uint16_t wanted, size_t maxCount, std::vector<uint64_t>* values) {
    std::string bytes;
    // BigTIFF widens the directory's entry count to 8 bytes, an entry to 20 and the value field to
    // 8; classic files use 2, 12 and 4.
    int countWidth = big ? 8 : 2, entrySize = big ? 20 : 12, inlineSize = big ? 8 : 4;
    if (!read(dirOffset, countWidth, &bytes)) return false;
    // The entry count comes from the file, so it is bounded before it is multiplied and used as a
    // read length.
    uint64_t entries = number(bytes, 0, countWidth);
    if (entries > 4096 || !read(dirOffset + countWidth, entries * entrySize, &bytes)) return false;
    for (uint64_t e = 0; e < entries; ++e) {
      size_t at = static_cast<size_t>(e * entrySize);
      if (number(bytes, at, 2) != wanted) continue;
      uint64_t type = number(bytes, at + 2, 2), count = number(bytes, at + 4, big ? 8 : 4);
      // Width in bytes of one value for the integer field types. Other types, such as text,
      // rationals and floats, give 0 and are refused below.
      int width = type == 1 || type == 7 ? 1 : type == 3 ? 2 : type == 4 || type == 13 ? 4 : type == 16 || type == 18 ? 8 : 0;
      // A tag of no values is as good as missing: callers read its first value.
      if (width == 0 || count == 0 || count > maxCount) return false;
      // Values that fit are stored in the entry itself, otherwise the field holds their offset. In
      // a classic file two 16-bit values take 4 bytes and stay inline, while three take 6 and are
      // fetched from elsewhere.
      std::string data = bytes.substr(at + (big ? 12 : 8), inlineSize);
      if (count * width > static_cast<uint64_t>(inlineSize) &&
          !read(number(bytes, at + (big ? 12 : 8), inlineSize), count * width, &data))
        return false;
      // The output is replaced only once the data have been read, so a failed lookup leaves the
      // caller's vector as it was.
      values->clear();
      for (uint64_t i = 0; i < count; ++i) values->push_back(number(data, static_cast<size_t>(i * width), width));
      return true;
    }
    return false;
  }
};

// The directories that are pages, in page-number order.
bool pageList(TIFF* in, const char* name, std::vector<PageEntry>* pages) {
  // Walks the directories by index and leaves the handle on the last one visited, so the caller
  // has to select a directory again before reading tags.
  tdir_t count = TIFFNumberOfDirectories(in);
  for (tdir_t d = 0; d < count && d < kMaxPages; ++d) {
    if (!TIFFSetDirectory(in, d)) {
      t2pError(in, "Can't set directory %u of input file %s", static_cast<unsigned>(d), name);
      return false;
    }
    uint16_t first = 0, second = 0;
    // A page number tag alone makes a directory a page. Without one the subfile type decides,
    // which keeps out reduced images and masks; a directory with neither tag counts as a page.
    bool numbered = TIFFGetField(in, TIFFTAG_PAGENUMBER, &first, &second) == 1;
    bool isPage = numbered;
    if (!numbered) {
      uint32_t subfile = 0;
      uint16_t old = 0;
      if (TIFFGetField(in, TIFFTAG_SUBFILETYPE, &subfile))
        isPage = (subfile & FILETYPE_PAGE) || subfile == 0;
      else if (TIFFGetField(in, TIFFTAG_OSUBFILETYPE, &old))
        isPage = old == OFILETYPE_IMAGE || old == OFILETYPE_PAGE;
      else
        isPage = true;
    }
    if (!isPage) continue;
    uint32_t position = static_cast<uint32_t>(pages->size());
    // The tag holds the page and the total. If the first value exceeds a nonzero second one, the
    // pair is taken as swapped: (7, 3) gives 3, while (7, 0), where the total is unknown, gives 7.
    // Directories without the tag use their position among the pages found so far.
    uint32_t number = numbered ? ((first > second && second != 0) ? second : first) : position;
    pages->push_back({d, number, position});
  }
  // Stable, so pages with equal numbers stay in file order. This matters for files that give every
  // page the same number or mix numbered and unnumbered pages.
  std::stable_sort(pages->begin(), pages->end(),
                   [](const PageEntry& a, const PageEntry& b) { return a.number < b.number; });
  return true;
}

// Reads the page's tags and decides its colour space and how its data travel.
bool readPageState(TIFF* in, const char* name, PageImage* p) {
  // Width and length start at 0 in PageImage, so an absent tag ends in the same refusal as a
  // stored zero.
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &p->width);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &p->length);
  if (p->width == 0) return t2pError(in, "No support for %s with zero width", name), false;
  if (p->length == 0) return t2pError(in, "No support for %s with zero length", name), false;
  TIFFGetFieldDefaulted(in, TIFFTAG_COMPRESSION, &p->compression);
  // Stops here when the linked library has no decoder for the scheme, which gives a clear message
  // instead of a failure in the middle of the data.
  if (!TIFFIsCODECConfigured(p->compression))
    return t2pError(in, "No support for %s with compression type %u:  not configured", name, p->compression), false;
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &p->bits);
  if (p->bits == 0) {
    TIFFWarningExtR(in, kModule, "Image %s has 0 bits per sample, assuming 1", name);
    p->bits = 1;
  }
  // Other depths, 16 bits among them, are refused. Later code relies on this: colour tables have
  // at most 256 entries, and planar samples are moved as whole bytes.
  if (p->bits != 1 && p->bits != 2 && p->bits != 4 && p->bits != 8)
    return t2pError(in, "No support for %s with %u bits per sample", name, p->bits), false;
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &p->samples);
  if (p->samples == 0) {
    TIFFWarningExtR(in, kModule, "Image %s has 0 samples per pixel, assuming 1", name);
    p->samples = 1;
  }
  if (p->samples > 4) return t2pError(in, "No support for %s with %u samples per pixel", name, p->samples), false;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  if (sampleFormat != SAMPLEFORMAT_UINT && sampleFormat != SAMPLEFORMAT_VOID)
    return t2pError(in, "No support for %s with sample format %u", name, sampleFormat), false;
  // Without a photometric tag the samples are read as gray with 0 as black.
  if (!TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &p->photometric)) p->photometric = PHOTOMETRIC_MINISBLACK;
  switch (p->photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      if (p->samples != 1)
        return t2pError(in, "No support for %s because it has %u samples per pixel", name, p->samples), false;
      p->space = Space::gray;
      // Marks that 0 stands for white. The samples are not changed; writeImage expresses it by a
      // /Decode array or, for Group 4, by leaving out /BlackIs1.
      p->inverted = p->photometric == PHOTOMETRIC_MINISWHITE;
      break;
    case PHOTOMETRIC_RGB: {
      p->space = Space::rgb;
      p->components = 3;
      if (p->samples == 3) break;
      if (p->samples != 4)
        return t2pError(in, "No support for RGB image %s with %u samples per pixel", name, p->samples), false;
      uint16_t extraCount = 0;
      uint16_t* extra = nullptr;
      // Exactly one declared extra sample makes the fourth channel alpha, and an unspecified type
      // is treated as unassociated. With no declaration, or another count, the four samples are
      // taken for inverted CMYK, which the /Decode array later turns round.
      if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount == 1) {
        if (extra[0] == EXTRASAMPLE_ASSOCALPHA) {
          p->alpha = 1;
        } else {
          if (extra[0] != EXTRASAMPLE_UNASSALPHA)
            TIFFWarningExtR(in, kModule, "RGB image %s has 4 samples per pixel, assuming RGBA", name);
          p->alpha = 2;
        }
      } else {
        TIFFWarningExtR(in, kModule, "RGB image %s has 4 samples per pixel, assuming inverse CMYK", name);
        p->space = Space::cmyk;
        p->components = 4;
        p->cmykInverted = true;
      }
      break;
    }
    case PHOTOMETRIC_PALETTE: {
      if (p->samples != 1)
        return t2pError(in, "No support for palettized image %s with not one sample per pixel", name), false;
      uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
      if (!TIFFGetField(in, TIFFTAG_COLORMAP, &r, &g, &b))
        return t2pError(in, "Palettized image %s has no color map", name), false;
      p->space = Space::palette;
      // Only the high byte of each 16-bit map value is kept, so 0xFFFF becomes 0xFF and 0x80FF
      // becomes 0x80.
      for (uint32_t i = 0; i < (1u << p->bits); ++i) {
        p->palette += static_cast<char>(r[i] >> 8);
        p->palette += static_cast<char>(g[i] >> 8);
        p->palette += static_cast<char>(b[i] >> 8);
      }
      break;
    }
    case PHOTOMETRIC_SEPARATED: {
      uint16_t indexed = 0, inkSet = INKSET_CMYK;
      TIFFGetField(in, TIFFTAG_INDEXED, &indexed);
      if (indexed) {
        if (p->samples != 1)
          return t2pError(in, "No support for palettized CMYK image %s with not one sample per pixel", name), false;
        // Four tables, cyan to black, of 2^bits values each: the library ignores a map of that
        // size, so it is read from the file.
        size_t entries = size_t{1} << p->bits;
        std::vector<uint64_t> map;
        RawFile raw(name);
        if (!raw.tag(TIFFCurrentDirOffset(in), TIFFTAG_COLORMAP, 4 * entries, &map) || map.size() != 4 * entries)
          return t2pError(in, "Palettized image %s has no color map", name), false;
        p->space = Space::palette;
        p->paletteBase = 4;
        // The file stores one whole table per ink, PDF wants the four inks of an entry side by
        // side. With 8 bits, entry 5 is gathered from map positions 5, 261, 517 and 773.
        for (size_t i = 0; i < entries; ++i)
          for (size_t ink = 0; ink < 4; ++ink) p->palette += static_cast<char>(map[ink * entries + i] >> 8 & 0xFF);
        break;
      }
      TIFFGetFieldDefaulted(in, TIFFTAG_INKSET, &inkSet);
      if (inkSet != INKSET_CMYK) return t2pError(in, "No support for %s because its inkset is not CMYK", name), false;
      if (p->samples != 4)
        return t2pError(in, "No support for %s because it has %u samples per pixel", name, p->samples), false;
      p->space = Space::cmyk;
      p->components = 4;
      break;
    }
    case PHOTOMETRIC_YCBCR:
      if (p->samples == 1) {
        p->space = Space::gray;
        break;
      }
      p->space = Space::rgb;
      p->components = 3;
      // Compressions other than JPEG may hold subsampled chrominance, which the scanline path does
      // not expand, so these pages go through the library's RGBA reading. ojpegPassThrough clears
      // the flag again when it can pass the stream on.
      if (p->compression != COMPRESSION_JPEG) p->ycbcrRGBA = true;
      break;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: {
      if (p->samples != 3 || p->bits != 8)
        return t2pError(in, "No support for %s because it has %u samples per pixel", name, p->samples), false;
      p->space = Space::lab;
      p->components = 3;
      // In the other two encodings a and b are signed bytes, while PDF counts samples from 0
      // upwards. finishSamples shifts them by flipping the top bit.
      p->labUnsigned = p->photometric != PHOTOMETRIC_ICCLAB;
      static const int ranges[3][4] = {{-127, 127, -127, 127}, {0, 255, 0, 255}, {-85, 85, -75, 124}};
      int which = p->photometric == PHOTOMETRIC_CIELAB ? 0 : p->photometric == PHOTOMETRIC_ICCLAB ? 1 : 2;
      std::copy(ranges[which], ranges[which] + 4, p->labRange);
      float* white = nullptr;
      if (TIFFGetField(in, TIFFTAG_WHITEPOINT, &white)) {
        p->whiteX = white[0];
        p->whiteY = white[1];
      }
      break;
    }
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV:
      return t2pError(in, "No support for %s with photometric interpretation LogL/LogLuv", name), false;
    default:
      return t2pError(in, "No support for %s with photometric interpretation %u", name, p->photometric), false;
  }
  TIFFGetFieldDefaulted(in, TIFFTAG_PLANARCONFIG, &p->planar);
  if (p->planar == 0) {
    TIFFWarningExtR(in, kModule, "Image %s has planar configuration 0, assuming 1", name);
    p->planar = PLANARCONFIG_CONTIG;
  }
  if (p->planar != PLANARCONFIG_CONTIG && p->planar != PLANARCONFIG_SEPARATE)
    return t2pError(in, "No support for %s with planar configuration %u", name, p->planar), false;
  // Planar data are interleaved one byte per sample, which works for 8-bit samples alone.
  if (p->planar == PLANARCONFIG_SEPARATE && p->bits != 8)
    return t2pError(in, "No support for %s with separated planar configuration and %u bits per sample", name, p->bits),
           false;
  if (p->planar == PLANARCONFIG_SEPARATE && p->compression == COMPRESSION_JPEG)
    return t2pError(in, "No support for %s with JPEG compression and separated planar configuration", name), false;
  if (p->planar == PLANARCONFIG_SEPARATE && p->compression == COMPRESSION_OJPEG)
    return t2pError(in, "No support for %s with OJPEG compression and separated planar configuration", name), false;
  TIFFGetFieldDefaulted(in, TIFFTAG_ORIENTATION, &p->orientation);
  if (p->orientation > 8) {
    TIFFWarningExtR(in, kModule, "Image %s has orientation %u, assuming 0", name, p->orientation);
    p->orientation = 0;
  }
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(in, TIFFTAG_RESOLUTIONUNIT, &unit);
  // The unit tag counts only when it says centimetres: 100 dots per centimetre become 254 per
  // inch. Without a unit the value is used as dots per inch.
  if (TIFFGetField(in, TIFFTAG_XRESOLUTION, &x) && x > 0) p->xres = unit == RESUNIT_CENTIMETER ? x * 2.54f : x;
  if (TIFFGetField(in, TIFFTAG_YRESOLUTION, &y) && y > 0) p->yres = unit == RESUNIT_CENTIMETER ? y * 2.54f : y;
  float* white = nullptr;
  float* primaries = nullptr;
  // Lab has read its white point already. Here the y value has to be positive because
  // calibratedSpace divides by it.
  if (p->space != Space::lab && TIFFGetField(in, TIFFTAG_WHITEPOINT, &white) && white && white[1] > 0) {
    p->whiteX = white[0];
    p->whiteY = white[1];
    // A bilevel picture stays DeviceGray: its two values need no calibration.
    if (p->space == Space::gray && p->samples == 1) {
      p->calibrated = p->bits > 1;
    } else if ((p->space == Space::rgb || (p->space == Space::palette && p->paletteBase == 3)) &&
               TIFFGetField(in, TIFFTAG_PRIMARYCHROMATICITIES, &primaries) && primaries) {
      std::copy(primaries, primaries + 6, p->primaries);
      // Colour is calibrated only with white point and primaries together. A palette of three-byte
      // entries counts as RGB here, since its entries are RGB values.
      p->calibrated = p->primaries[1] > 0 && p->primaries[3] > 0 && p->primaries[5] > 0;
    }
  }
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  // The library fills one pointer for a single-component image and three for colour; the null
  // start values tell these cases apart.
  if (TIFFGetField(in, TIFFTAG_TRANSFERFUNCTION, &red, &green, &blue) && red) {
    // Each table has an entry for every sample value.
    uint16_t* tables[3] = {red, green, blue};
    // Three pointers to the same table count as one, which saves two function objects and yields a
    // single /TR reference.
    int count = (green && blue && (green != red || blue != red)) ? 3 : 1;
    for (int t = 0; t < count; ++t) {
      std::string table;
      for (uint32_t v = 0; v < (1u << p->bits); ++v) {
        // High byte first, as PDF reads 16-bit samples of a function stream. An 8-bit image yields
        // 256 values and thus 512 bytes a table.
        table += static_cast<char>(tables[t][v] >> 8);
        table += static_cast<char>(tables[t][v] & 0xFF);
      }
      p->transfer.push_back(std::move(table));
    }
  }
  uint32_t iccLength = 0;
  void* icc = nullptr;
  // A profile is dropped for palette and Lab pages, where colourSpace has no place for it. For the
  // others the bytes are copied, because the library's buffer belongs to the handle and this state
  // outlives it.
  if (TIFFGetField(in, TIFFTAG_ICCPROFILE, &iccLength, &icc) && iccLength > 0 && p->space != Space::palette &&
      p->space != Space::lab)
    p->icc.assign(static_cast<const char*>(icc), iccLength);
  return true;
}

// The bytes of one strip as stored, bounded by the image size limit.
bool rawStrip(TIFF* in, const char* name, uint32_t strip, std::string* out) {
  uint64_t* counts = nullptr;
  if (!TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts)
    return t2pError(in, "Input file %s missing field: TIFFTAG_STRIPBYTECOUNTS", name), false;
  // The size comes from the file, so it is checked before memory is reserved. An empty strip
  // counts as an error, as there would be nothing to pass on.
  if (counts[strip] == 0 || counts[strip] > kMaxImageBytes)
    return t2pError(in, "Error on decoding strip %u of %s", strip, name), false;
  out->resize(counts[strip]);
  tmsize_t got = TIFFReadRawStrip(in, strip, out->data(), static_cast<tmsize_t>(out->size()));
  if (got <= 0) return t2pError(in, "Error on decoding strip %u of %s", strip, name), false;
  // The library may deliver fewer bytes than the tag promised. The string is cut to what arrived,
  // so that no filler ends up in the PDF stream.
  out->resize(static_cast<size_t>(got));
  return true;
}

// Where the parts of one strip's JPEG stream lie.
struct JpegParts {
  // Offsets count from the start of the parsed stream, its start marker included. Callers that cut
  // off those two bytes have to subtract 2.
  size_t sofHeight = 0;  // offset of the frame's height
  size_t sos = 0;        // offset of the scan header's marker
  size_t scan = 0;       // first byte of the coded data
  size_t end = 0;        // end of the coded data (the end marker, or the end of the strip)
  int maxH = 1, maxV = 1;
  bool restarts = false;
};

// Walks the marker segments from the start marker to the first scan header and notes where the
// parts lie, without touching the coded data. Succeeds only if a baseline, extended or progressive
// frame came before the scan. Other frame types are stepped over like unknown segments, so such
// streams end in false.
bool parseJpeg(const std::string& s, JpegParts* j) {
  auto at = [&s](size_t i) { return static_cast<uint8_t>(s[i]); };
  if (s.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return false;
  size_t pos = 2;
  while (pos + 4 <= s.size()) {
    if (at(pos) != 0xFF) return false;
    uint8_t marker = at(pos + 1);
    // A marker may be preceded by extra 0xFF fill bytes; moving on by one byte finds the real
    // marker code.
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    size_t length = static_cast<size_t>(at(pos + 2)) << 8 | at(pos + 3);
    // The length field counts itself but not the marker, hence the minimum of 2 and the step of 2
    // + length. Checking it against the stream's end keeps the reads below inside the string.
    if (length < 2 || pos + 2 + length > s.size()) return false;
    if (marker >= 0xC0 && marker <= 0xC2) {
      if (length < 8) return false;
      // Counted from the marker: 2 bytes marker, 2 length, 1 precision, then the height at 5, the
      // width at 7, the component count at 9 and three bytes per component from 10 on.
      j->sofHeight = pos + 5;
      size_t components = at(pos + 9);
      if (8 + 3 * components > length) return false;
      for (size_t c = 0; c < components; ++c) {
        // The sampling byte holds the horizontal factor in its high half and the vertical one in
        // its low half: 0x21 means 2 across and 1 down. The largest factors set the size of a
        // coded block group, 16 by 8 pixels in this case.
        j->maxH = std::max(j->maxH, at(pos + 11 + 3 * c) >> 4);
        j->maxV = std::max(j->maxV, at(pos + 11 + 3 * c) & 15);
      }
    } else if (marker == 0xDD) {
      j->restarts = true;
    } else if (marker == 0xDA) {
      j->sos = pos;
      j->scan = pos + 2 + length;
      // Leaves a closing end marker out of the range, so that callers can append further data and
      // write one end marker themselves.
      j->end =
          s.size() >= j->scan + 2 && at(s.size() - 2) == 0xFF && at(s.size() - 1) == 0xD9 ? s.size() - 2 : s.size();
      return j->sofHeight != 0;
    }
    pos += 2 + length;
  }
  return false;
}

// The strips' JPEG streams joined into one with the file's shared tables: the first strip's frame
// gets the image's height, and each further strip's coded data follow a restart marker, the
// restart interval being one strip. 1 done, 0 the data cannot be joined (they are decoded
// instead), -1 a strip cannot be read.
int jpegPassThrough(TIFF* in, const char* name, PageImage* p) {
  uint32_t strips = TIFFNumberOfStrips(in);
  uint32_t rowsPerStrip = p->length;
  TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  std::string strip, out;
  uint64_t total = 0;
  for (uint32_t i = 0; i < strips; ++i) {
    if (!rawStrip(in, name, i, &strip)) return -1;
    JpegParts j;
    // Strips with a restart interval of their own cannot be joined, since the interval and the
    // marker numbering here are already used up for the seams between strips.
    if (!parseJpeg(strip, &j) || j.restarts) return 0;
    if ((total += strip.size()) > kMaxImageBytes) return 0;
    if (i == 0) {
      uint64_t mcuRows = static_cast<uint64_t>(8) * j.maxV, mcuColumns = static_cast<uint64_t>(8) * j.maxH;
      // Coded block groups in one strip. A 1000 pixel wide image with 2 by 2 sampling and 16 rows
      // a strip has 63 groups across and 16 / 16 = 1 down, so the interval is 63.
      uint64_t interval = (p->width + mcuColumns - 1) / mcuColumns * (rowsPerStrip / mcuRows);
      // Joining needs strips that end on a block group boundary and an interval that fits its
      // 16-bit field. A single strip has no seams and skips the test.
      if (strips > 1 && (rowsPerStrip % mcuRows != 0 || interval == 0 || interval > 0xFFFF)) return 0;
      uint32_t tableLength = 0;
      void* tables = nullptr;
      if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &tableLength, &tables) && tableLength >= 4) {
        // The tables' stream without its end marker, then the strip without its start marker.
        const uint8_t* t = static_cast<const uint8_t*>(tables);
        uint32_t keep = tableLength;
        if (t[keep - 2] == 0xFF && t[keep - 1] == 0xD9) keep -= 2;
        out.assign(reinterpret_cast<const char*>(t), keep);
      } else {
        // Strips without shared tables carry their own, so the start marker alone opens the
        // stream.
        out = "\xFF\xD8";
      }
      std::string header = strip.substr(2, j.sos - 2);
      // The first strip's frame states the strip's height, but the joined stream holds the whole
      // picture. The index is lowered by 2 because header begins after the start marker.
      header[j.sofHeight - 2] = static_cast<char>(p->length >> 8 & 0xFF);
      header[j.sofHeight - 1] = static_cast<char>(p->length & 0xFF);
      if (p->length > 0xFFFF) return 0;
      out += header;
      if (strips > 1) {
        // The restart interval segment: marker, length 4, then the interval, high byte first. The
        // zero byte is added by itself because a string literal would end at it. The segment has
        // to stand before the scan header appended next.
        out += "\xFF\xDD";
        out += '\0';
        out += '\x04';
        out += static_cast<char>(interval >> 8);
        out += static_cast<char>(interval & 0xFF);
      }
      out.append(strip, j.sos, j.end - j.sos);
    } else {
      out += '\xFF';
      // Restart markers count from 0xD0 to 0xD7 and start over: strip 1 follows 0xD0, strip 8
      // follows 0xD7 and strip 9 again 0xD0. A decoder resets its DC prediction at each marker,
      // which fits strips that were coded independently.
      out += static_cast<char>(0xD0 + ((i - 1) & 7));
      out.append(strip, j.scan, j.end - j.scan);
    }
  }
  out += "\xFF\xD9";
  // The page is changed only now that every strip has been joined, so after a result of 0 the
  // decoding path finds it untouched.
  p->data = std::move(out);
  p->filter = Filter::dct;
  p->dctRGB = p->photometric == PHOTOMETRIC_RGB;
  return 1;
}

// Old-style JPEG as one JPEG stream: the interchange stream the file names (with the strips'
// data when it ends before its coded data), or a stream rebuilt from the tables the tags point at,
// the strips joined by restart markers. 1 done, 0 the data are decoded instead, -1 refused.
int ojpegPassThrough(TIFF* in, const char* name, PageImage* p) {
  // The tags are read from the file itself, using the offset of the handle's current directory, so
  // the page must have been selected before the call.
  RawFile raw(name);
  uint64_t dir = TIFFCurrentDirOffset(in);
  std::vector<uint64_t> offsets, counts, value;
  if (!raw.tag(dir, TIFFTAG_STRIPOFFSETS, kMaxPages, &offsets) || !raw.tag(dir, TIFFTAG_STRIPBYTECOUNTS, kMaxPages, &counts) ||
      counts.size() != offsets.size() || offsets.empty())
    return t2pError(in, "Input file %s missing field: TIFFTAG_STRIPBYTECOUNTS", name), -1;
  // Bounds the joined size in advance. The strips are then read one by one and each read is
  // checked against the file's real size.
  uint64_t total = 0;
  for (uint64_t c : counts) total += c;
  if (total > kMaxImageBytes) return 0;
  auto strip = [&](size_t i, std::string* out) {
    if (!raw.read(offsets[i], counts[i], out))
      return t2pError(in, "Error on decoding strip %u of %s", static_cast<unsigned>(i), name), false;
    return true;
  };
  std::string out, data;
  if (raw.tag(dir, TIFFTAG_JPEGIFOFFSET, 1, &value)) {
    // Kept before the next lookup, which overwrites value with the byte count.
    uint64_t at = value[0];
    if (!raw.tag(dir, TIFFTAG_JPEGIFBYTECOUNT, 1, &value))
      return t2pError(in, "Input file %s missing field: TIFFTAG_JPEGIFBYTECOUNT", name), -1;
    if (value[0] < 4 || !raw.read(at, value[0], &out) || out.compare(0, 2, "\xFF\xD8") != 0)
      return t2pError(in, "Input file %s has short JPEG interchange file byte count", name), -1;
    JpegParts j;
    if (!parseJpeg(out, &j)) return t2pError(in, "Can't process JPEG data in input file %s", name), -1;
    // Coded data inside the interchange stream win over the strips. Where the stream ends with its
    // scan header, a single strip can simply follow; with more strips the picture is decoded
    // instead, as nothing here supplies the restart markers between them.
    if (j.end <= j.scan) {
      // The stream stops at its scan header; the strips hold the coded data.
      out.resize(j.scan);
      for (size_t i = 0; i < offsets.size(); ++i) {
        if (!strip(i, &data)) return -1;
        if (offsets.size() > 1 && i > 0) return 0;
        out += data;
      }
    } else {
      out.resize(j.end);
    }
  } else {
    if (!raw.tag(dir, TIFFTAG_JPEGPROC, 1, &value)) return t2pError(in, "Missing JPEGProc field in OJPEG image %s", name), -1;
    uint64_t proc = value[0];
    if (proc != JPEGPROC_BASELINE && proc != JPEGPROC_LOSSLESS)
      return t2pError(in, "Bad JPEGProc field in OJPEG image %s", name), -1;
    // Without an interchange stream each component needs its own tables, so the table lists must
    // be as long as the number of samples. Baseline uses quantization, DC and AC tables; lossless
    // uses DC tables, predictors and point transforms.
    size_t components = p->samples;
    std::vector<uint64_t> q, dc, ac, predictors, transforms;
    if (proc == JPEGPROC_BASELINE) {
      if (!raw.tag(dir, TIFFTAG_JPEGQTABLES, 4, &q)) return t2pError(in, "Missing JPEGQTables field in OJPEG image %s", name), -1;
      if (q.size() != components) return t2pError(in, "Bad JPEGQTables field in OJPEG image %s", name), -1;
    }
    if (!raw.tag(dir, TIFFTAG_JPEGDCTABLES, 4, &dc)) return t2pError(in, "Missing JPEGDCTables field in OJPEG image %s", name), -1;
    if (proc == JPEGPROC_BASELINE && !raw.tag(dir, TIFFTAG_JPEGACTABLES, 4, &ac))
      return t2pError(in, "Missing JPEGACTables field in OJPEG image %s", name), -1;
    if (proc == JPEGPROC_LOSSLESS) {
      if (!raw.tag(dir, TIFFTAG_JPEGLOSSLESSPREDICTORS, 4, &predictors))
        return t2pError(in, "Missing JPEGLosslessPredictors field in OJPEG image %s", name), -1;
      if (!raw.tag(dir, TIFFTAG_JPEGPOINTTRANSFORM, 4, &transforms))
        return t2pError(in, "Missing JPEGPointTransform field in OJPEG image %s", name), -1;
    }
    if (dc.size() != components || (proc == JPEGPROC_BASELINE && ac.size() != components) ||
        (proc == JPEGPROC_LOSSLESS && (predictors.size() != components || transforms.size() != components)) ||
        p->width > 0xFFFF || p->length > 0xFFFF)
      return t2pError(in, "No support for OJPEG image %s with bad tables", name), -1;
    out = "\xFF\xD8";
    // Adds a marker segment. The stored length includes its own two bytes, so a quantization table
    // of 1 + 64 bytes is announced as 67.
    auto segment = [&out](uint8_t marker, const std::string& body) {
      out += '\xFF';
      out += static_cast<char>(marker);
      out += static_cast<char>((body.size() + 2) >> 8);
      out += static_cast<char>((body.size() + 2) & 0xFF);
      out += body;
    };
    for (size_t c = 0; c < q.size(); ++c) {
      if (!raw.read(q[c], 64, &data)) return t2pError(in, "No support for OJPEG image %s with bad tables", name), -1;
      // The leading byte has 0 in its high half for 8-bit values and the table's number in its low
      // half. Table c belongs to component c, which the frame header below relies on.
      segment(0xDB, std::string(1, static_cast<char>(c)) + data);
    }
    // A Huffman table: 16 counts, then as many values as they add up to (at most 256).
    auto huffman = [&](uint64_t at, int kind, size_t c) {
      std::string values;
      if (!raw.read(at, 16, &data)) return false;
      size_t n = 0;
      // The bytes must be widened as unsigned: a plain char may be negative and would make the sum
      // too small.
      for (char v : data) n += static_cast<uint8_t>(v);
      if (n == 0 || n > 256 || !raw.read(at + 16, n, &values)) return false;
      // The first byte joins the table class, 0 for DC and 1 for AC, with the table number: the AC
      // table of component 2 gets 0x12.
      segment(0xC4, std::string(1, static_cast<char>(kind << 4 | c)) + data + values);
      return true;
    };
    for (size_t c = 0; c < components; ++c)
      if (!huffman(dc[c], 0, c) || (proc == JPEGPROC_BASELINE && !huffman(ac[c], 1, c)))
        return t2pError(in, "No support for OJPEG image %s with bad tables", name), -1;
    // Luminance may be subsampled against chrominance; everything else is sampled alike.
    uint16_t h = 1, v = 1;
    if (p->photometric == PHOTOMETRIC_YCBCR && components == 3) TIFFGetFieldDefaulted(in, TIFFTAG_YCBCRSUBSAMPLING, &h, &v);
    if (h == 0 || h > 4 || v == 0 || v > 4) return t2pError(in, "No support for OJPEG image %s with bad tables", name), -1;
    std::string frame(6, '\0');
    // Frame header: precision 8, then height and width with the high byte first, then the
    // component count. Both sizes were checked against 0xFFFF above. The loop adds three bytes per
    // component, which makes 6 + 9 = 15 bytes for three.
    frame[0] = 8, frame[1] = static_cast<char>(p->length >> 8), frame[2] = static_cast<char>(p->length & 0xFF);
    frame[3] = static_cast<char>(p->width >> 8), frame[4] = static_cast<char>(p->width & 0xFF);
    frame[5] = static_cast<char>(components);
    std::string scan(1, static_cast<char>(components));
    for (size_t c = 0; c < components; ++c) {
      frame += static_cast<char>(c + 1);
      // With subsampling 2 by 2 the first component gets 0x22 and the others 0x11, so one
      // chrominance block covers four luminance blocks.
      frame += static_cast<char>(c == 0 ? (h << 4 | v) : 0x11);
      frame += static_cast<char>(proc == JPEGPROC_BASELINE ? c : 0);
      scan += static_cast<char>(c + 1);
      // The scan header names each component's DC table in the high half and its AC table in the
      // low half. Lossless data have no AC tables, so that half stays 0.
      scan += static_cast<char>(proc == JPEGPROC_BASELINE ? (c << 4 | c) : (c << 4));
    }
    if (proc == JPEGPROC_BASELINE) {
      // The scan covers coefficients 0 to 63 in one pass. The length is passed explicitly because
      // the text starts with a zero byte.
      scan += std::string("\x00\x3F\x00", 3);
    } else {
      scan += static_cast<char>(predictors[0]);
      scan += '\0';
      scan += static_cast<char>(transforms[0] & 15);
    }
    segment(proc == JPEGPROC_BASELINE ? 0xC0 : 0xC3, frame);
    uint64_t interval = 0;
    if (raw.tag(dir, TIFFTAG_JPEGRESTARTINTERVAL, 1, &value) && value[0]) interval = value[0];
    if (offsets.size() > 1) {
      // Each strip was coded on its own: a restart marker between strips, the interval being one strip.
      uint32_t rowsPerStrip = p->length;
      TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
      uint64_t mcuRows = 8ull * v, mcuColumns = 8ull * h;
      uint64_t perStrip = (p->width + mcuColumns - 1) / mcuColumns * (rowsPerStrip / mcuRows);
      // A file that already uses restart markers inside its strips is decoded instead: the markers
      // added at the seams would collide with its own numbering.
      if (interval || proc != JPEGPROC_BASELINE || rowsPerStrip % mcuRows != 0 || perStrip == 0 || perStrip > 0xFFFF) return 0;
      interval = perStrip;
    }
    // Must be written ahead of the scan header, since the scan's data start directly after that.
    if (interval) segment(0xDD, std::string{static_cast<char>(interval >> 8), static_cast<char>(interval & 0xFF)});
    segment(0xDA, scan);
    for (size_t i = 0; i < offsets.size(); ++i) {
      if (!strip(i, &data)) return -1;
      if (i > 0) {
        out += '\xFF';
        out += static_cast<char>(0xD0 + ((i - 1) & 7));
      }
      // A strip may end with its own end marker.
      if (data.size() >= 2 && data.compare(data.size() - 2, 2, "\xFF\xD9") == 0) data.resize(data.size() - 2);
      out += data;
    }
  }
  // Covers the branches above together: an interchange stream was cut before its end marker, and
  // strips lost theirs in the loop.
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\xFF\xD9") != 0) out += "\xFF\xD9";
  p->data = std::move(out);
  p->filter = Filter::dct;
  p->dctRGB = p->photometric == PHOTOMETRIC_RGB;
  // The data are a JPEG stream now and need no RGBA reading. If 0 was returned earlier, the flag
  // is still set and decodeSamples follows it.
  p->ycbcrRGBA = false;
  return 1;
}

// Encodes packed 1-bit rows as CCITT Group 4 through the library's encoder, into a scratch file.
bool encodeG4(TIFF* in, const char* name, const char* outPath, PageImage* p) {
  // The scratch file lies beside the output, so that directory has to be writable. Page and tile
  // images reuse the same name, which works because each one is removed before the next is made.
  std::string scratch = std::string(outPath) + ".g4.tif";
  TIFF* t = dvkTIFFOpenWithHandler(scratch.c_str(), "w");
  if (!t) return t2pError(in, "Error writing encoded strip to output PDF %s", outPath), false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p->width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, p->length);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  // The encoder codes 1 bits as black whatever the source meant. If 0 was black in the source,
  // writeImage adds /BlackIs1 true, and the reader gets back the same bits that went in.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // Puts the whole picture into one strip, so that strip 0 read back below is a complete Group 4
  // stream.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p->length);
  size_t rowBytes = (static_cast<size_t>(p->width) + 7) / 8;
  bool ok = true;
  for (uint32_t row = 0; row < p->length && ok; ++row)
    ok = TIFFWriteScanline(t, p->data.data() + row * rowBytes, row, 0) == 1;
  // Closing flushes the coded strip and writes the directory, so it has to come before the file is
  // opened again for reading.
  TIFFClose(t);
  if (ok) {
    t = dvkTIFFOpenWithHandler(scratch.c_str(), "r");
    // Replaces the packed rows by the coded bytes. When this fails the rows may already be lost,
    // and the callers give up the whole conversion.
    ok = t && rawStrip(t, name, 0, &p->data);
    if (t) TIFFClose(t);
  }
  // Runs after success and after failure alike, so no scratch file stays behind.
  unlink(scratch.c_str());
  if (!ok) return t2pError(in, "Error writing encoded strip to output PDF %s", outPath), false;
  p->filter = Filter::g4;
  return true;
}

// Alpha laid onto white or dropped, and the a and b bytes of Lab made unsigned.
void finishSamples(PageImage* p) {
  std::string& data = p->data;
  if (p->alpha) {
    // Four samples to three: associated alpha is dropped; unassociated alpha is laid onto white.
    // Samples of a damaged file may fall short of the picture: only whole pixels that are there.
    size_t pixels = std::min(static_cast<size_t>(p->width) * p->length, data.size() / 4);
    // Works in place: pixel i is read from i * 4 and written to i * 3, so writing never overtakes
    // reading, and the alpha byte is still intact for all three colours.
    for (size_t i = 0; i < pixels; ++i) {
      for (int c = 0; c < 3; ++c) {
        unsigned v = static_cast<uint8_t>(data[i * 4 + c]);
        unsigned a = static_cast<uint8_t>(data[i * 4 + 3]);
        // Blends with white and rounds: v = 100 with a = 128 gives (12800 + 32385 + 127) / 255 =
        // 177. Alpha 0 yields 255 and alpha 255 leaves v unchanged.
        if (p->alpha == 2) v = (v * a + 255 * (255 - a) + 127) / 255;
        data[i * 3 + c] = static_cast<char>(v);
      }
    }
    data.resize(pixels * 3);
  }
  if (p->labUnsigned)
    for (size_t i = 0; i + 2 < data.size(); i += 3)
      for (int c = 1; c < 3; ++c) data[i + c] = static_cast<char>(static_cast<uint8_t>(data[i + c]) ^ 0x80);
}

// Reads every tile into the rows of one picture; edge tiles are cut at the picture's edges.
bool decodeTiles(TIFF* in, const char* name, PageImage* p, size_t rowBytes) {
  uint32_t tileWidth = 0, tileLength = 0;
  TIFFGetField(in, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(in, TIFFTAG_TILELENGTH, &tileLength);
  tmsize_t tileBytes = TIFFTileSize(in);
  // Bits one pixel takes inside a decoded tile: with separate planes a tile carries one sample per
  // pixel, otherwise all of them.
  uint64_t pixelBits = static_cast<uint64_t>(p->bits) * (p->planar == PLANARCONFIG_SEPARATE ? 1 : p->samples);
  // decodeSamples has switched the JPEG decoder to RGB before calling, so its tiles hold three
  // bytes a pixel.
  if (p->compression == COMPRESSION_JPEG && p->photometric == PHOTOMETRIC_YCBCR) pixelBits = 24;
  if (tileWidth == 0 || tileLength == 0 || tileBytes <= 0 || static_cast<uint64_t>(tileBytes) > kMaxImageBytes ||
      (tileWidth * pixelBits) % 8 != 0)
    return t2pError(in, "Error on decoding tile %u of %s", 0u, name), false;
  size_t tileRow = static_cast<size_t>(tileWidth * pixelBits / 8);
  // Makes sure that the last row copied from the tile still lies inside the buffer the library
  // asked for.
  if (static_cast<uint64_t>(tileRow) * tileLength > static_cast<uint64_t>(tileBytes))
    return t2pError(in, "Error on decoding tile %u of %s", 0u, name), false;
  std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
  std::string& data = p->data;
  // The picture is allocated whole and zeroed, and each tile is written into its place, one plane
  // after the other.
  data.assign(rowBytes * p->length, '\0');
  uint16_t planes = p->planar == PLANARCONFIG_SEPARATE ? p->samples : 1;
  for (uint16_t s = 0; s < planes; ++s)
    for (uint32_t y = 0; y < p->length; y += tileLength)
      for (uint32_t x = 0; x < p->width; x += tileWidth) {
        if (TIFFReadTile(in, tile.data(), x, y, 0, s) < 0)
          return t2pError(in, "Error on decoding tile %u of %s", TIFFComputeTile(in, x, y, 0, s), name), false;
        // Tiles are stored at full size even at the edges. In a picture 1000 pixels wide, the 256
        // pixel tile at x = 768 contributes 232 columns.
        uint32_t rows = std::min(tileLength, p->length - y), columns = std::min(tileWidth, p->width - x);
        for (uint32_t r = 0; r < rows; ++r) {
          uint8_t* target = reinterpret_cast<uint8_t*>(&data[(y + r) * rowBytes]);
          const uint8_t* source = tile.data() + r * tileRow;
          if (planes > 1) {
            // Spreads one plane over the interleaved pixels: sample 2 of pixel 10 in a
            // three-sample picture goes to byte 10 * 3 + 2 = 32.
            for (uint32_t c = 0; c < columns; ++c) target[(x + c) * p->samples + s] = source[c];
          } else {
            size_t offset = static_cast<size_t>(x * pixelBits / 8);
            // The copy is limited to what is left of the row. With 3-byte pixels and a width of
            // 1000, the tile at 768 starts at byte 2304 and copies 696 bytes instead of 768.
            memcpy(target + offset, source, std::min(tileRow, rowBytes - offset));
          }
        }
      }
  return true;
}

// Decodes the samples into p->data, rows top first, packed as the PDF image wants them.
bool decodeSamples(TIFF* in, const char* name, PageImage* p) {
  // Rows are padded to whole bytes, as PDF images expect: 10 pixels of 1 bit take 2 bytes.
  uint64_t rowBits = static_cast<uint64_t>(p->width) * p->bits * p->samples;
  uint64_t total = (rowBits + 7) / 8 * p->length;
  // The second test covers the raster of four bytes a pixel that the RGBA reading below needs,
  // whatever the page's own sample size is.
  if (total > kMaxImageBytes || static_cast<uint64_t>(p->width) * p->length * 4 > kMaxImageBytes)
    return t2pError(in, "Can't allocate %u bytes of memory for t2p_read_tiff_image, %s",
                    static_cast<unsigned>(std::min<uint64_t>(total, UINT32_MAX)), name),
           false;
  size_t rowBytes = static_cast<size_t>((rowBits + 7) / 8);
  std::string& data = p->data;
  if (p->ycbcrRGBA) {
    // The library converts, upsamples and delivers top row first; alpha is dropped when the pixels
    // are packed into three bytes. finishSamples is not needed on this path.
    std::vector<uint32_t> rgba(static_cast<size_t>(p->width) * p->length);
    if (!TIFFReadRGBAImageOriented(in, p->width, p->length, rgba.data(), ORIENTATION_TOPLEFT, 0))
      return t2pError(in, "Can't use TIFFReadRGBAImageOriented to extract RGB image from %s", name), false;
    data.resize(rgba.size() * 3);
    for (size_t i = 0; i < rgba.size(); ++i) {
      data[i * 3] = static_cast<char>(TIFFGetR(rgba[i]));
      data[i * 3 + 1] = static_cast<char>(TIFFGetG(rgba[i]));
      data[i * 3 + 2] = static_cast<char>(TIFFGetB(rgba[i]));
    }
    return true;
  }
  if (p->compression == COMPRESSION_JPEG && p->photometric == PHOTOMETRIC_YCBCR) {
    // Has to be set before the scanline or tile size is asked for, because it changes the size the
    // library reports.
    TIFFSetField(in, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    rowBytes = static_cast<size_t>(p->width) * 3;
  }
  if (TIFFIsTiled(in)) return decodeTiles(in, name, p, rowBytes) && (finishSamples(p), true);
  tmsize_t scan = TIFFScanlineSize(in);
  if (scan <= 0) return t2pError(in, "Error on decoding strip %u of %s", 0u, name), false;
  // The extra rowBytes keep the reads below inside the buffer when the library's scanline is
  // shorter than the row expected here.
  std::vector<uint8_t> line(static_cast<size_t>(scan) + rowBytes);
  if (p->planar == PLANARCONFIG_SEPARATE) {
    data.assign(static_cast<size_t>(p->width) * p->samples * p->length, '\0');
    // Planes are read one after the other, each from top to bottom, which is the order they are
    // stored in, and then interleaved as PDF wants the samples.
    for (uint16_t s = 0; s < p->samples; ++s)
      for (uint32_t row = 0; row < p->length; ++row) {
        if (TIFFReadScanline(in, line.data(), row, s) != 1)
          return t2pError(in, "Error on decoding strip %u of %s", TIFFComputeStrip(in, row, s), name), false;
        for (uint32_t x = 0; x < p->width; ++x)
          data[(static_cast<size_t>(row) * p->width + x) * p->samples + s] = line[x];
      }
  } else {
    data.assign(rowBytes * p->length, '\0');
    for (uint32_t row = 0; row < p->length; ++row) {
      if (TIFFReadScanline(in, line.data(), row, 0) != 1)
        return t2pError(in, "Error on decoding strip %u of %s", TIFFComputeStrip(in, row, 0), name), false;
      memcpy(&data[row * rowBytes], line.data(), std::min<size_t>(rowBytes, static_cast<size_t>(scan)));
    }
  }
  finishSamples(p);
  return true;
}

// A tile's image, all but its data: the page's state (whose data the caller has taken out) with
// the tile's place and size.
PageImage tileImage(const PageImage& p, uint32_t x, uint32_t y, uint32_t tileWidth, uint32_t tileLength) {
  // Copies the complete state, so a tile can be written by the same writeImage as a page and
  // shares the page's palette and profile objects.
  PageImage t = p;
  t.tileX = x, t.tileY = y;
  t.width = std::min(tileWidth, p.width - x);
  t.length = std::min(tileLength, p.length - y);
  return t;
}

// Each JPEG tile as a JPEG stream with the file's tables, its frame given the tile's size cut at
// the picture's edges (only where the cut keeps the count of coded blocks, which decoders then
// crop); other tiles are decoded and cut. false when a tile cannot be read so (the whole picture
// is decoded instead).
bool jpegTiles(TIFF* in, uint32_t tileWidth, uint32_t tileLength, PageImage* p) {
  uint32_t tableLength = 0;
  void* tables = nullptr;
  // Every tile becomes a JPEG stream of its own and needs the shared tables in front, so they are
  // prepared once and reused.
  std::string prefix = "\xFF\xD8";
  if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &tableLength, &tables) && tableLength >= 4) {
    const uint8_t* t = static_cast<const uint8_t*>(tables);
    uint32_t keep = tableLength;
    if (t[keep - 2] == 0xFF && t[keep - 1] == 0xD9) keep -= 2;
    prefix.assign(reinterpret_cast<const char*>(t), keep);
  }
  uint64_t* counts = nullptr;
  if (!TIFFGetField(in, TIFFTAG_TILEBYTECOUNTS, &counts) || !counts) return false;
  std::vector<PageImage> tiles;
  uint64_t total = 0;
  for (uint32_t y = 0; y < p->length; y += tileLength)
    for (uint32_t x = 0; x < p->width; x += tileWidth) {
      // The page's filter is still none here, so a tile that ends up decoded keeps the right
      // value, and one passed through sets dct itself.
      PageImage t = tileImage(*p, x, y, tileWidth, tileLength);
      uint32_t tile = TIFFComputeTile(in, x, y, 0, 0);
      // counts holds one size per tile, and total grows over the tiles, so that many small claims
      // cannot exceed the limit together.
      if (counts[tile] == 0 || (total += counts[tile]) > kMaxImageBytes) return false;
      std::string raw(static_cast<size_t>(counts[tile]), '\0');
      tmsize_t got = TIFFReadRawTile(in, tile, raw.data(), static_cast<tmsize_t>(raw.size()));
      if (got <= 0) return false;
      raw.resize(static_cast<size_t>(got));
      JpegParts j;
      // The header is patched from sofHeight to sofHeight + 1 after its first two bytes are cut
      // off. The last test keeps these positions inside it.
      if (!parseJpeg(raw, &j) || j.sofHeight < 2 || j.sofHeight + 3 >= j.sos) return false;
      uint32_t mcuW = 8u * j.maxH, mcuH = 8u * j.maxV;
      // Compares block groups before and after the cut. With 256 pixel tiles and 16 pixel groups,
      // a cut to 250 still needs 16 groups and passes, while a cut to 232 needs 15 and the tile is
      // decoded.
      if ((t.width + mcuW - 1) / mcuW != (tileWidth + mcuW - 1) / mcuW ||
          (t.length + mcuH - 1) / mcuH != (tileLength + mcuH - 1) / mcuH) {
        // A frame of the cut size would leave coded blocks over: this tile is decoded and cut.
        if (p->photometric == PHOTOMETRIC_YCBCR) TIFFSetField(in, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        tmsize_t tileBytes = TIFFTileSize(in);
        size_t pixel = p->photometric == PHOTOMETRIC_YCBCR ? 3 : p->samples;
        if (tileBytes <= 0 || static_cast<uint64_t>(tileBytes) < uint64_t{tileWidth} * tileLength * pixel ||
            static_cast<uint64_t>(tileBytes) > kMaxImageBytes)
          return false;
        std::string decoded(static_cast<size_t>(tileBytes), '\0');
        if (TIFFReadTile(in, decoded.data(), x, y, 0, 0) < 0) return false;  // the whole picture is tried
        // The decoded tiles, like the picture, are bounded.
        if ((total += uint64_t{t.width} * t.length * pixel) > kMaxImageBytes) return false;
        // Rows are taken at the full tile's stride and cut to the visible width; surplus rows at
        // the bottom are left out by the loop's bound.
        for (uint32_t r = 0; r < t.length; ++r) t.data.append(decoded, r * tileWidth * pixel, t.width * pixel);
        tiles.push_back(std::move(t));
        continue;
      }
      std::string header = raw.substr(2, j.sos - 2);
      header[j.sofHeight - 2] = static_cast<char>(t.length >> 8 & 0xFF);
      header[j.sofHeight - 1] = static_cast<char>(t.length & 0xFF);
      header[j.sofHeight] = static_cast<char>(t.width >> 8 & 0xFF);
      header[j.sofHeight + 1] = static_cast<char>(t.width & 0xFF);
      t.data = prefix + header + raw.substr(j.sos, j.end - j.sos) + "\xFF\xD9";
      t.filter = Filter::dct;
      t.dctRGB = p->photometric == PHOTOMETRIC_RGB;
      tiles.push_back(std::move(t));
    }
  // Set after the loop, because tileImage copies the page: tiles stored earlier would be copied
  // into every further tile.
  p->tiles = std::move(tiles);
  p->filter = Filter::dct;
  return true;
}

// A tiled page: JPEG tiles pass as they are; other tiles are cut from the decoded picture, one-bit
// ones encoded as Group 4.
bool tiledData(TIFF* in, const char* name, const char* outPath, PageImage* p) {
  uint32_t tileWidth = 0, tileLength = 0;
  TIFFGetField(in, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(in, TIFFTAG_TILELENGTH, &tileLength);
  // Rounded up in 64 bits, so that adding the tile size cannot overflow. A zero tile size gives
  // zero tiles and is refused, which also keeps the loops below from standing still.
  uint64_t across = tileWidth ? (p->width + uint64_t{tileWidth} - 1) / tileWidth : 0;
  uint64_t down = tileLength ? (p->length + uint64_t{tileLength} - 1) / tileLength : 0;
  if (across == 0 || down == 0 || across * down > kMaxPages)
    return t2pError(in, "Error on decoding tile %u of %s", 0u, name), false;
  // If this returns false, the page has not been given tiles or a filter, so decoding the picture
  // can start afresh.
  if (p->compression == COMPRESSION_JPEG && p->planar == PLANARCONFIG_CONTIG &&
      jpegTiles(in, tileWidth, tileLength, p))
    return true;
  if (!decodeSamples(in, name, p)) return false;
  // Decoding has turned these pages into three bytes a pixel whatever the tags say, so the stride
  // must not be computed from the stored samples.
  bool converted = p->alpha || p->ycbcrRGBA || (p->compression == COMPRESSION_JPEG && p->photometric == PHOTOMETRIC_YCBCR);
  uint64_t pixelBits = converted ? 24 : uint64_t{p->bits} * p->samples;
  size_t rowBytes = static_cast<size_t>((p->width * pixelBits + 7) / 8);
  // Taken out of the page before the loop, as each tileImage call would otherwise copy the whole
  // picture along.
  std::string picture = std::move(p->data);
  p->data.clear();
  // Checks once that all rows are present; the append calls below then stay inside the picture.
  if (rowBytes * p->length > picture.size()) return t2pError(in, "Error on decoding tile %u of %s", 0u, name), false;
  bool bilevel = p->bits == 1 && p->samples == 1 && p->space == Space::gray;
  std::vector<PageImage> tiles;
  for (uint32_t y = 0; y < p->length; y += tileLength)
    for (uint32_t x = 0; x < p->width; x += tileWidth) {
      PageImage t = tileImage(*p, x, y, tileWidth, tileLength);
      // A tile has to start on a whole byte, as rows are cut by bytes and not shifted by bits.
      if (x * pixelBits % 8 != 0) return t2pError(in, "Error on decoding tile %u of %s", 0u, name), false;
      size_t offset = static_cast<size_t>(x * pixelBits / 8), bytes = static_cast<size_t>((t.width * pixelBits + 7) / 8);
      for (uint32_t r = 0; r < t.length; ++r) t.data.append(picture, (y + r) * rowBytes + offset, bytes);
      if (bilevel && !encodeG4(in, name, outPath, &t)) return false;
      tiles.push_back(std::move(t));
    }
  p->tiles = std::move(tiles);
  p->filter = bilevel ? Filter::g4 : Filter::none;
  return true;
}

// Gets the page's image data as the PDF will carry it.
bool pageData(TIFF* in, const char* name, const char* outPath, PageImage* p) {
  bool tiled = TIFFIsTiled(in);
  if (tiled) return tiledData(in, name, outPath, p);
  bool oneStrip = !tiled && TIFFNumberOfStrips(in) == 1;
  // One-bit gray pages are written as Group 4 in the end, either passed through or encoded anew.
  bool bilevel = p->bits == 1 && p->samples == 1 && p->space == Space::gray;
  // True when the stored samples already have the layout and meaning the PDF needs. Interleaving,
  // alpha, RGBA reading and the Lab shift all require decoded data.
  bool asStored = p->planar == PLANARCONFIG_CONTIG && !p->alpha && !p->ycbcrRGBA && !p->labUnsigned;
  // A PDF image has one data stream and each Group 4 strip is coded on its own, so this works with
  // a single strip only; more strips are decoded and encoded as one.
  if (oneStrip && asStored && p->compression == COMPRESSION_CCITTFAX4) {
    if (!rawStrip(in, name, 0, &p->data)) return false;
    uint16_t fill = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(in, TIFFTAG_FILLORDER, &fill);
    // PDF reads the highest bit of a byte first, so data stored the other way round are mirrored
    // byte by byte.
    if (fill == FILLORDER_LSB2MSB)
      TIFFReverseBits(reinterpret_cast<uint8_t*>(p->data.data()), static_cast<tmsize_t>(p->data.size()));
    p->filter = Filter::g4;
    return true;
  }
  if (p->compression == COMPRESSION_OJPEG && !tiled) {
    int joined = ojpegPassThrough(in, name, p);
    // 1 means done and -1 an error already reported. With 0 the page goes on to the decoding
    // below.
    if (joined != 0) return joined == 1;
  }
  if (p->compression == COMPRESSION_JPEG && !tiled) {
    int joined = jpegPassThrough(in, name, p);
    if (joined != 0) return joined == 1;
  }
  uint16_t predictor = PREDICTOR_NONE;
  if (p->compression == COMPRESSION_ADOBE_DEFLATE || p->compression == COMPRESSION_DEFLATE)
    TIFFGetFieldDefaulted(in, TIFFTAG_PREDICTOR, &predictor);
  uint16_t fill = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(in, TIFFTAG_FILLORDER, &fill);
  // A single deflate strip can be used as a FlateDecode stream unchanged, provided PDF knows its
  // predictor. Bilevel pages are left out because they become Group 4 further down.
  if (oneStrip && asStored && !bilevel && fill == FILLORDER_MSB2LSB &&
      (p->compression == COMPRESSION_ADOBE_DEFLATE || p->compression == COMPRESSION_DEFLATE) &&
      (predictor == PREDICTOR_NONE || predictor == PREDICTOR_HORIZONTAL)) {
    if (!rawStrip(in, name, 0, &p->data)) return false;
    p->filter = Filter::flate;
    // TIFF's horizontal differencing is PDF's predictor 2; writeImage then adds the columns,
    // colours and depth needed to undo it.
    p->predictor = predictor == PREDICTOR_HORIZONTAL ? 2 : 0;
    return true;
  }
  if (!decodeSamples(in, name, p)) return false;
  if (bilevel) return encodeG4(in, name, outPath, p);
  return true;
}

// CalGray from the white point, CalRGB from it and the primaries: the matrix's columns are the
// primaries' XYZ, scaled so that they add up to the white point.
std::string calibratedSpace(const PageImage& p) {
  // Turns the chromaticity into XYZ with Y = 1. For x = 0.3127 and y = 0.3290 this gives 0.9505, 1
  // and 1.0891.
  double xw = p.whiteX / p.whiteY, zw = (1.0 - p.whiteX - p.whiteY) / p.whiteY;
  std::string white = format("/WhitePoint [%.4f %.4f %.4f] \r", xw, 1.0, zw);
  if (p.space == Space::gray) return "[/CalGray << \r" + white + "/Gamma 2.2 \r>>] \r";
  double m[3][3];  // rows X, Y, Z; columns red, green, blue
  for (int c = 0; c < 3; ++c) {
    double x = p.primaries[2 * c], y = p.primaries[2 * c + 1];
    // Each primary starts with Y = 1; its true brightness is found below as a scale factor.
    m[0][c] = x / y, m[1][c] = 1.0, m[2][c] = (1.0 - x - y) / y;
  }
  auto det = [](double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  // The scales solve m * scale = w, so that red, green and blue at full strength add up to the
  // white point. If the primaries lie on one line the determinant is 0 and the scales stay 1.
  double d = det(m), w[3] = {xw, 1.0, zw}, scale[3] = {1, 1, 1};
  if (d != 0) {
    for (int c = 0; c < 3; ++c) {  // Cramer's rule
      double t[3][3];
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) t[r][k] = k == c ? w[r] : m[r][k];
      scale[c] = det(t) / d;
    }
  }
  std::string matrix = "/Matrix [";
  // PDF lists the matrix by primary: X, Y and Z of red, then of green, then of blue. The column is
  // therefore the outer loop.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) matrix += format(c == 0 && r == 0 ? "%.4f" : " %.4f", m[r][c] * scale[c]);
  return "[/CalRGB << \r" + white + matrix + "] \r/Gamma [2.2 2.2 2.2] \r>>] \r";
}

std::string colourSpace(const PageImage& p, uint32_t paletteObject, uint32_t iccObject) {
  const char* device = p.space == Space::cmyk   ? "/DeviceCMYK "
                       : p.space == Space::gray ? "/DeviceGray "
                                                : "/DeviceRGB ";
  switch (p.space) {
    case Space::palette: {
      // The base must match paletteBase, the number of bytes an entry takes. Calibration applies
      // to the entries, not to the indexes.
      std::string base = p.paletteBase == 4 ? "/DeviceCMYK \r" : p.calibrated ? calibratedSpace(p) : "/DeviceRGB \r";
      // The number after the base is the highest index and not the entry count: 15 for 4 bits.
      return "[ /Indexed " + base + format("%u %u 0 R ]\r", (1u << p.bits) - 1, paletteObject);
    }
    case Space::lab: {
      float z = 1.0f - p.whiteX - p.whiteY;
      return format("[/Lab << \r/WhitePoint [%.4f %.4f %.4f] \r/Range [%d %d %d %d] \r>>] \r", p.whiteX / p.whiteY, 1.0,
                    z / p.whiteY, p.labRange[0], p.labRange[1], p.labRange[2], p.labRange[3]);
    }
    default:
      // A profile goes before calibration, and calibration before the plain device space.
      if (!p.icc.empty()) return format("[/ICCBased %u 0 R] \r", iccObject);
      if (p.calibrated) return calibratedSpace(p);
      return std::string(device) + "\r";
  }
}

// The image's placement on its page for each orientation (page width w, height h).
// For a tile, the tile's part of the picture's square is mapped the same way.
std::string placement(const PageImage& p, double w, double h, bool state, const PageImage* tile = nullptr) {
  // Six numbers of a PDF matrix that maps the image's unit square, whose top row lies at v = 1,
  // onto the page. The caller has already swapped w and h for orientations 5 to 8, so both are
  // sizes as displayed.
  double m[6] = {w, 0, 0, h, 0, 0};
  switch (p.orientation) {
    case 2:
      m[0] = -w;
      m[4] = w;
      break;
    case 3:
      m[0] = -w;
      m[3] = -h;
      m[4] = w;
      m[5] = h;
      break;
    case 4:
      m[3] = -h;
      m[5] = h;
      break;
    case 5:
      m[0] = 0;
      m[1] = -h;
      m[2] = -w;
      m[3] = 0;
      m[4] = w;
      m[5] = h;
      break;
    case 6:
      // With u to the right and v upwards, a point goes to (w * v, h - h * u): the stored top left
      // corner (0, 1) lands at the page's top right, which turns the picture a quarter clockwise.
      m[0] = 0;
      m[1] = -h;
      m[2] = w;
      m[3] = 0;
      m[4] = 0;
      m[5] = h;
      break;
    case 7:
      m[0] = 0;
      m[1] = h;
      m[2] = w;
      m[3] = 0;
      break;
    case 8:
      m[0] = 0;
      m[1] = h;
      m[2] = -w;
      m[3] = 0;
      m[4] = w;
      break;
    default:
      break;
  }
  if (tile) {
    double du = static_cast<double>(tile->width) / p.width, dv = static_cast<double>(tile->length) / p.length;
    double u0 = static_cast<double>(tile->tileX) / p.width;
    // TIFF counts rows from the top and PDF upwards, so the tile's lower edge is measured from the
    // bottom. With 800 rows, a tile of 256 rows at row 0 starts at 1 - 256 / 800 = 0.68.
    double v0 = 1.0 - static_cast<double>(tile->tileY + tile->length) / p.length;
    // Applies the tile's scaling and shift first and the page's orientation after it, so tiles
    // meet at their edges in all orientations.
    double t[6] = {du * m[0], du * m[1], dv * m[2], dv * m[3], u0 * m[0] + v0 * m[2] + m[4], u0 * m[1] + v0 * m[3] + m[5]};
    std::copy(t, t + 6, m);
  }
  // The text ends in the middle of the image name: the caller appends the number, or number and
  // tile, followed by the drawing operator. q is closed by the Q added there, so matrices do not
  // pile up from tile to tile.
  return format(state ? "q /GS1 gs  %.4f %.4f %.4f %.4f %.4f %.4f cm /Im" : "q  %.4f %.4f %.4f %.4f %.4f %.4f cm /Im",
                m[0], m[1], m[2], m[3], m[4], m[5]);
}

std::string pdfDate(TIFF* in) {
  char* stamp = nullptr;
  if (TIFFGetField(in, TIFFTAG_DATETIME, &stamp) && stamp && strlen(stamp) > 18) {
    std::string digits = "D:";
    // Keeps the digits and skips separators. The 14 digits from year to seconds make 16 characters
    // with the prefix; a stamp with fewer digits falls through to the current time.
    for (const char* c = stamp; *c && digits.size() < 16; ++c)
      if (*c >= '0' && *c <= '9') digits += *c;
    if (digits.size() == 16) return digits;
  }
  time_t now = time(nullptr);
  struct tm local;
  // An empty result makes the caller leave both date entries out.
  if (!localtime_r(&now, &local)) return std::string();
  return format("D:%.4d%.2d%.2d%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec);
}

// Writes the PDF bytes while keeping each object's offset.
struct PdfWriter {
  // The whole document is built in memory, so an object's offset is simply the length of out when
  // it begins.
  std::string out;
  std::vector<size_t> offsets;
  void begin(uint32_t number) {
    // Objects may begin in any order, because the slot follows from the number. Each number handed
    // out has to begin once, or its cross-reference entry would point to offset 0.
    if (offsets.size() < number) offsets.resize(number, 0);
    offsets[number - 1] = out.size();
    out += format("%u 0 obj\r", number);
  }
  void end() { out += "endobj\r"; }
  void stream(uint32_t number, const std::string& dict, const std::string& data) {
    // Used for streams whose size is known when the dictionary is written. Images and page
    // contents refer to a separate length object instead.
    begin(number);
    out += "<< \r" + dict + format("/Length %zu \r", data.size()) + ">>\rstream\r\n" + data + "\rendstream\r";
    end();
  }
};

// One image XObject (a page's or a tile's) and the object holding its length.
void writeImage(PdfWriter* writer, const PageImage& p, uint32_t object, const std::string& name, uint32_t paletteObject,
                uint32_t iccObject) {
  PdfWriter& w = *writer;
  std::string dict =
      format("/Length %u 0 R \r/Type /XObject \r/Subtype /Image \r/Name /Im%s\r/Width %u\r/Height %u\r",
             object + 1, name.c_str(), p.width, p.length);
  // JPEG data and pages read as RGBA have 8 bits a sample, whatever depth the tags gave.
  int bits = p.filter == Filter::dct || p.ycbcrRGBA ? 8 : p.bits;
  dict += format("/BitsPerComponent %d\r/ColorSpace ", bits) + colourSpace(p, paletteObject, iccObject);
  // Reverses each component through the reader, without touching the data. Group 4 images are left
  // out here because /BlackIs1 already settles their meaning, and both together would invert
  // twice.
  if ((p.inverted || p.cmykInverted) && p.filter != Filter::g4) {
    dict += "/Decode [ ";
    for (int c = 0; c < p.components; ++c) dict += "1 0 ";
    dict += "]\r";
  }
  switch (p.filter) {
    case Filter::g4:
      dict += format("/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %u /Rows %u ", p.width, p.length);
      // By default the filter delivers black as 0, which DeviceGray shows as black. That suits a
      // source where 1 was black; where 0 was black, the bits must come back as they were.
      if (!p.inverted) dict += "/BlackIs1 true ";
      dict += ">>\r";
      break;
    case Filter::dct:
      dict += "/Filter /DCTDecode ";
      // JPEG data stored as RGB must not be taken for YCbCr.
      if (p.dctRGB) dict += "/DecodeParms << /ColorTransform 0 >>\r";
      break;
    case Filter::flate:
      dict += "/Filter /FlateDecode ";
      if (p.predictor)
        dict += format("/DecodeParms << /Predictor %d /Columns %u /Colors %u /BitsPerComponent %u >>\r", p.predictor,
                       p.width, static_cast<unsigned>(p.samples), static_cast<unsigned>(p.bits));
      break;
    case Filter::none:
      break;
  }
  w.begin(object);
  w.out += "<< \r" + dict + " >>\rstream\r\n" + p.data + "\rendstream\r";
  w.end();
  w.begin(object + 1);
  w.out += format("%zu\r", p.data.size());
  w.end();
}

bool writeFile(const char* path, const std::string& bytes) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and the result of closing counts too, since
  // buffered bytes may fail to reach the disk only then.
  return (fclose(f) == 0) && ok;
}

}  // namespace

// Returns 0 on success and 1 on failure. All pages are read and converted first, then the input is
// closed, and only then is the PDF put together. An error on any page therefore ends the
// conversion before the output is touched, and all image data are held in memory at once.
int dvkTIFFToPDF(const char* inPath, const char* outPath) {
  if (!inPath || !outPath) return t2pError(nullptr, "Can't initialize context"), 1;
  TIFF* in = dvkTIFFOpenWithHandler(inPath, "r");
  if (!in) return t2pError(nullptr, "Can't open input file %s for reading", inPath), 1;
  std::vector<PageEntry> pages;
  std::vector<PageImage> images;
  bool ok = pageList(in, inPath, &pages);
  PdfWriter w;
  std::string info;
  if (ok) {
    // The information object takes its entries from the first directory.
    TIFFSetDirectory(in, 0);
    std::string date = pdfDate(in);
    if (!date.empty()) info += "/CreationDate " + literal(date.c_str()) + "\r/ModDate " + literal(date.c_str()) + "\r";
    info += "/Producer " + literal(format("libtiff / tiff2pdf - %d / %s", 20201219, "d").c_str()) + "\r";
    char* text = nullptr;
    // The strings belong to the handle and to the current directory, so they are copied into info
    // before the page loop moves on.
    if (TIFFGetField(in, TIFFTAG_SOFTWARE, &text) && text) info += "/Creator " + literal(text) + "\r";
    if ((TIFFGetField(in, TIFFTAG_ARTIST, &text) || TIFFGetField(in, TIFFTAG_COPYRIGHT, &text)) && text)
      info += "/Author " + literal(text) + "\r";
    if (TIFFGetField(in, TIFFTAG_DOCUMENTNAME, &text) && text) info += "/Title " + literal(text) + "\r";
    if (TIFFGetField(in, TIFFTAG_IMAGEDESCRIPTION, &text) && text) info += "/Subject " + literal(text) + "\r";
  }
  int minor = 1;
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    images.emplace_back();
    PageImage& p = images.back();
    // The three steps depend on each other: selecting the directory, filling the state from its
    // tags, and fetching the data by that state. && stops at the first failure.
    ok = TIFFSetDirectory(in, pages[i].directory) && readPageState(in, inPath, &p) && pageData(in, inPath, outPath, &p);
  }
  TIFFClose(in);
  if (!ok || pages.empty()) {
    // The step that failed recorded its reason; one that did not gets the general message. A file
    // already at outPath stays as it was: the PDF is only written whole.
    if (ok || dvkErrorGetCode() == 0)
      t2pError(nullptr, "An error occurred in converting TIFF %s to PDF %s", inPath, outPath);
    return 1;
  }
  for (const PageImage& p : images) {
    // Raises the header's version to what the features used require: Flate and transfer functions
    // came with PDF 1.2, ICC based colour with 1.3.
    if (p.filter == Filter::flate) minor = std::max(minor, 2);
    if (!p.transfer.empty()) minor = std::max(minor, 2);
    if (!p.icc.empty()) minor = std::max(minor, 3);
  }
  // Object numbers: catalog 1, information 2, pages 3, then each page's objects in order.
  std::vector<uint32_t> first(images.size());
  uint32_t next = 4;
  for (size_t i = 0; i < images.size(); ++i) {
    first[i] = next;
    // Five objects are common to pages without tiles: page, contents, contents length, image and
    // image length. A palette page that comes first takes 4 to 9. Six tiles add 2 * 5 = 10 further
    // numbers. This sum has to agree with the numbering in the writing loop below.
    next += 5 + (images[i].transfer.empty() ? 0 : 1 + static_cast<uint32_t>(images[i].transfer.size())) +
            (images[i].palette.empty() ? 0 : 1) + (images[i].icc.empty() ? 0 : 1) +
            (images[i].tiles.empty() ? 0 : 2 * (static_cast<uint32_t>(images[i].tiles.size()) - 1));
  }
  w.out = format("%%PDF-1.%d \r%%\xE2\xE3\xCF\xD3\r\n", minor);
  w.begin(1);
  w.out += "<< \r/Type /Catalog \r/Pages 3 0 R \r>>\r";
  w.end();
  w.begin(2);
  w.out += "<< \r" + info + ">> \r";
  w.end();
  w.begin(3);
  w.out += "<< \r/Type /Pages \r/Kids [ ";
  for (size_t i = 0; i < images.size(); ++i) {
    w.out += format("%u 0 R ", first[i]);
    if ((i + 1) % 8 == 0) w.out += "\r";
  }
  w.out += format("] \r/Count %zu \r>> \r", images.size());
  w.end();
  for (size_t i = 0; i < images.size(); ++i) {
    const PageImage& p = images[i];
    uint32_t n = first[i];
    uint32_t contents = n + 1, extra = n + 3;
    // 0 means the page has no such object. The order used here, state with its tables, palette,
    // profile, then images, has to use up exactly the numbers reserved above.
    uint32_t stateObject = p.transfer.empty() ? 0 : extra;
    extra += p.transfer.empty() ? 0 : 1 + static_cast<uint32_t>(p.transfer.size());
    uint32_t paletteObject = p.palette.empty() ? 0 : extra++;
    uint32_t iccObject = p.icc.empty() ? 0 : extra++;
    uint32_t imageObject = extra;
    // A point is 1/72 inch, so 2550 pixels at 300 dots per inch give a page 612 points wide.
    double pw = p.width * 72.0 / p.xres, ph = p.length * 72.0 / p.yres;
    // Orientations 5 to 8 exchange rows and columns, so the page does so too. The resolutions were
    // applied before the swap, each to its own stored direction.
    if (p.orientation > 4) std::swap(pw, ph);
    unsigned number = static_cast<unsigned>(i + 1);
    w.begin(n);
    w.out += format("<<\r/Type /Page \r/Parent 3 0 R \r/MediaBox [%.4f %.4f %.4f %.4f] \r", 0.0, 0.0, pw, ph);
    w.out += format("/Contents %u 0 R \r/Resources << \r/XObject <<\r", contents);
    if (p.tiles.empty()) w.out += format("/Im%u %u 0 R ", number, imageObject);
    for (size_t t = 0; t < p.tiles.size(); ++t) {
      // Image objects come in pairs with their lengths, so tile t lies 2 * t after the first. The
      // names built here, such as Im1_2, must match those in the page's contents.
      w.out += format("/Im%u_%zu %zu 0 R ", number, t + 1, imageObject + 2 * t);
      if ((t + 1) % 4 == 0) w.out += "\r";
    }
    w.out += ">>\r";
    if (stateObject) w.out += format("/ExtGState <</GS1 %u 0 R >> \r", stateObject);
    bool grey = p.space == Space::gray;
    w.out += std::string("/ProcSet [ ") + (grey ? "/ImageB " : "/ImageC ") +
             (p.space == Space::palette ? "/ImageI " : "") + "]\r>>\r>>\r";
    w.end();
    std::string content;
    if (p.tiles.empty()) content = placement(p, pw, ph, stateObject != 0) + format("%u Do Q\r", number);
    for (size_t t = 0; t < p.tiles.size(); ++t)
      content += placement(p, pw, ph, stateObject != 0, &p.tiles[t]) + format("%u_%zu Do Q\r", number, t + 1);
    w.begin(contents);
    w.out += format("<< \r/Length %u 0 R \r >>\rstream\r\n", contents + 1) + content + "\rendstream\r";
    w.end();
    w.begin(contents + 1);
    w.out += format("%zu\r", content.size());
    w.end();
    if (stateObject) {
      w.begin(stateObject);
      w.out += "<< /Type /ExtGState \r/TR ";
      if (p.transfer.size() == 1) {
        w.out += format("%u 0 R ", stateObject + 1);
      } else {
        w.out += "[ ";
        // An array for /TR needs four functions. The three tables serve the colours and the fourth
        // place gets the identity.
        for (uint32_t t = 0; t < 3; ++t) w.out += format("%u 0 R ", stateObject + 1 + t);
        w.out += "/Identity ] ";
      }
      w.out += " >> \r";
      w.end();
      for (size_t t = 0; t < p.transfer.size(); ++t)
        w.stream(stateObject + 1 + static_cast<uint32_t>(t),
                 format("/FunctionType 0 \r/Domain [0.0 1.0] \r/Range [0.0 1.0] \r/Size [%u] \r/BitsPerSample 16 \r",
                        1u << p.bits),
                 p.transfer[t]);
    }
    if (paletteObject) w.stream(paletteObject, "", p.palette);
    if (iccObject)
      w.stream(iccObject,
               format("/N %u \r/Alternate ", static_cast<unsigned>(p.components)) +
                   (p.components == 1   ? "/DeviceGray"
                    : p.components == 4 ? "/DeviceCMYK"
                                        : "/DeviceRGB") +
                   " \r",
               p.icc);
    if (p.tiles.empty()) {
      writeImage(&w, p, imageObject, format("%u", number), paletteObject, iccObject);
    } else {
      for (size_t t = 0; t < p.tiles.size(); ++t)
        writeImage(&w, p.tiles[t], imageObject + 2 * static_cast<uint32_t>(t), format("%u_%zu", number, t + 1),
                   paletteObject, iccObject);
    }
  }
  size_t xref = w.out.size();
  // The table covers the free entry 0 and all objects, hence the + 1. Each entry has to be exactly
  // 20 bytes long, line end included, because readers compute an entry's position from its number.
  w.out += format("xref\r0 %zu \r0000000000 65535 f\r\n", w.offsets.size() + 1);
  for (size_t offset : w.offsets) w.out += format("%.10zu 00000 n\r\n", offset);
  // Each conversion gets an identifier of its own, also across runs of a program.
  std::random_device random;
  std::string id;
  // Sixteen random bytes as 32 hexadecimal digits. The trailer carries the same identifier twice,
  // as is usual for a file that has not been updated.
  for (int i = 0; i < 16; ++i) id += format("%.2X", static_cast<unsigned>(random() & 0xFF));
  w.out += format("trailer\r<<\r/Size %zu\r/Root 1 0 R \r/Info 2 0 R \r/ID[<", w.offsets.size() + 1) + id + "><" + id +
           ">]\r>>\rstartxref\r" + format("%zu", xref) + "\r%%EOF\r";
  // Written beside the output and renamed over it, so that a failed write leaves no part of a PDF.
  std::string part = std::string(outPath) + ".part";
  if (!writeFile(part.c_str(), w.out) || dvkRename(outPath, part.c_str()) != 0) {
    // Removes the partial file when writing or renaming failed.
    unlink(part.c_str());
    t2pError(nullptr, "Can't open output file %s for writing", outPath);
    return 1;
  }
  return 0;
}

namespace {

// Names the C type that the library's variable argument list expects for a tag. The compiler
// cannot check it there, so a wrong kind would read or write a value of the wrong size.
enum class TagKind { u16, u32, flt, str, u16pair, floats };
struct CopiedTag {
  uint32_t tag;
  TagKind kind;
  int count;  // values of a float array
};

// The tags an RGB copy keeps from its palette original.
constexpr CopiedTag kCopiedTags[] = {
    {TIFFTAG_IMAGEWIDTH, TagKind::u32, 1},
    {TIFFTAG_IMAGELENGTH, TagKind::u32, 1},
    {TIFFTAG_BITSPERSAMPLE, TagKind::u16, 1},
    {TIFFTAG_COMPRESSION, TagKind::u16, 1},
    {TIFFTAG_FILLORDER, TagKind::u16, 1},
    {TIFFTAG_ROWSPERSTRIP, TagKind::u32, 1},
    {TIFFTAG_GROUP3OPTIONS, TagKind::u32, 1},
    {TIFFTAG_SUBFILETYPE, TagKind::u32, 1},
    {TIFFTAG_THRESHHOLDING, TagKind::u16, 1},
    {TIFFTAG_DOCUMENTNAME, TagKind::str, 1},
    {TIFFTAG_IMAGEDESCRIPTION, TagKind::str, 1},
    {TIFFTAG_MAKE, TagKind::str, 1},
    {TIFFTAG_MODEL, TagKind::str, 1},
    {TIFFTAG_ORIENTATION, TagKind::u16, 1},
    {TIFFTAG_MINSAMPLEVALUE, TagKind::u16, 1},
    {TIFFTAG_MAXSAMPLEVALUE, TagKind::u16, 1},
    {TIFFTAG_XRESOLUTION, TagKind::flt, 1},
    {TIFFTAG_YRESOLUTION, TagKind::flt, 1},
    {TIFFTAG_PAGENAME, TagKind::str, 1},
    {TIFFTAG_XPOSITION, TagKind::flt, 1},
    {TIFFTAG_YPOSITION, TagKind::flt, 1},
    {TIFFTAG_GROUP4OPTIONS, TagKind::u32, 1},
    {TIFFTAG_RESOLUTIONUNIT, TagKind::u16, 1},
    {TIFFTAG_PAGENUMBER, TagKind::u16pair, 2},
    {TIFFTAG_SOFTWARE, TagKind::str, 1},
    {TIFFTAG_DATETIME, TagKind::str, 1},
    {TIFFTAG_ARTIST, TagKind::str, 1},
    {TIFFTAG_HOSTCOMPUTER, TagKind::str, 1},
    {TIFFTAG_WHITEPOINT, TagKind::floats, 2},
    {TIFFTAG_PRIMARYCHROMATICITIES, TagKind::floats, 6},
    {TIFFTAG_HALFTONEHINTS, TagKind::u16pair, 2},
    {TIFFTAG_BADFAXLINES, TagKind::u32, 1},
    {TIFFTAG_CLEANFAXDATA, TagKind::u16, 1},
    {TIFFTAG_CONSECUTIVEBADFAXLINES, TagKind::u32, 1},
    {TIFFTAG_INKSET, TagKind::u16, 1},
    {TIFFTAG_INKNAMES, TagKind::str, 1},
    {TIFFTAG_DOTRANGE, TagKind::u16pair, 2},
    {TIFFTAG_TARGETPRINTER, TagKind::str, 1},
    {TIFFTAG_SAMPLEFORMAT, TagKind::u16, 1},
    {TIFFTAG_YCBCRCOEFFICIENTS, TagKind::floats, 3},
    {TIFFTAG_YCBCRSUBSAMPLING, TagKind::u16pair, 2},
    {TIFFTAG_YCBCRPOSITIONING, TagKind::u16, 1},
    {TIFFTAG_REFERENCEBLACKWHITE, TagKind::floats, 6},
};

// Copies a tag only if the input has it, so the output receives no made-up defaults. The library
// copies strings and arrays when they are set, so the output does not depend on the input's
// memory.
void copyTag(TIFF* in, TIFF* out, const CopiedTag& t) {
  switch (t.kind) {
    case TagKind::u16: {
      uint16_t v;
      if (TIFFGetField(in, t.tag, &v)) TIFFSetField(out, t.tag, v);
      break;
    }
    case TagKind::u32: {
      uint32_t v;
      if (TIFFGetField(in, t.tag, &v)) TIFFSetField(out, t.tag, v);
      break;
    }
    case TagKind::flt: {
      float v;
      if (TIFFGetField(in, t.tag, &v)) TIFFSetField(out, t.tag, v);
      break;
    }
    case TagKind::str: {
      char* v = nullptr;
      if (t.tag == TIFFTAG_INKNAMES) return;  // needs its count of names; the ink set says enough
      if (TIFFGetField(in, t.tag, &v) && v) TIFFSetField(out, t.tag, v);
      break;
    }
    case TagKind::u16pair: {
      uint16_t a, b;
      if (TIFFGetField(in, t.tag, &a, &b)) TIFFSetField(out, t.tag, a, b);
      break;
    }
    case TagKind::floats: {
      float* v = nullptr;
      if (TIFFGetField(in, t.tag, &v) && v) TIFFSetField(out, t.tag, v);
      break;
    }
  }
}

}  // namespace

// Returns 0 on success, -1 when the input is unsuitable or unreadable and -2 when the output
// cannot be created or written. No directory is selected, so just the one that is current after
// opening gets converted.
int dvkPaletteTIFFToRGB(const char* inPath, const char* outPath) {
  TIFF* in = inPath ? dvkTIFFOpenWithHandler(inPath, "r") : nullptr;
  if (!in) return -1;
  uint16_t photometric = 0, bits = 0, samples = 1;
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // Only 8-bit, single-sample palette images are accepted. Each byte of a scanline is then one
  // index below 256, which fits the map's size.
  if (!TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_PALETTE ||
      !TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue) || !TIFFGetField(in, TIFFTAG_BITSPERSAMPLE, &bits) ||
      bits != 8 || samples != 1) {
    TIFFClose(in);
    return -1;
  }
  TIFF* out = outPath ? dvkTIFFOpenWithHandler(outPath, "w") : nullptr;
  if (!out) {
    TIFFClose(in);
    return -2;
  }
  // Goes first so that the settings below can override copied ones. Within the list the
  // compression precedes the fax options, which the library knows only once their codec is set.
  for (const CopiedTag& t : kCopiedTags) copyTag(in, out, t);
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(in, TIFFTAG_COMPRESSION, &compression);
  uint16_t outPhotometric = PHOTOMETRIC_RGB;
  if (compression == COMPRESSION_JPEG) {
    TIFFSetField(out, TIFFTAG_JPEGQUALITY, 85);
    // Rows are handed over as RGB while the file stores YCbCr; the codec converts between the two.
    TIFFSetField(out, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    outPhotometric = PHOTOMETRIC_YCBCR;
  }
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, outPhotometric);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The copied value was chosen for one sample a pixel. The library picks a new one for three,
  // which is why the sample count must have been set already.
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, UINT32_MAX));
  // A map whose values all fit a byte was written as 8-bit; otherwise each 16-bit value is scaled.
  uint8_t map[3][256];
  // Without this test such a map would turn nearly black: 255 * 255 / 65535 is 0 in whole numbers.
  // On the normal path 65535 becomes 255 and 32768 becomes 127.
  bool eightBit = true;
  for (int i = 0; i < 256; ++i)
    if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) eightBit = false;
  if (eightBit) fputs("Warning, assuming 8-bit colormap.\n", stderr);
  for (int i = 0; i < 256; ++i) {
    map[0][i] = static_cast<uint8_t>(eightBit ? red[i] : red[i] * 255u / 65535u);
    map[1][i] = static_cast<uint8_t>(eightBit ? green[i] : green[i] * 255u / 65535u);
    map[2][i] = static_cast<uint8_t>(eightBit ? blue[i] : blue[i] * 255u / 65535u);
  }
  uint32_t width = 0, length = 0;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &length);
  tmsize_t scan = TIFFScanlineSize(in);
  int result = 0;
  // The loop below reads width bytes from each scanline, so a shorter one is refused before any
  // row is read.
  if (scan <= 0 || static_cast<uint64_t>(scan) < width) result = -1;
  std::vector<uint8_t> line(scan > 0 ? static_cast<size_t>(scan) : 0);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
  for (uint32_t row = 0; result == 0 && row < length; ++row) {
    if (TIFFReadScanline(in, line.data(), row, 0) != 1) {
      result = -1;
      break;
    }
    for (uint32_t x = 0; x < width; ++x) {
      rgb[x * 3] = map[0][line[x]];
      rgb[x * 3 + 1] = map[1][line[x]];
      rgb[x * 3 + 2] = map[2][line[x]];
    }
    // A failed write sets -2, which ends the loop through its condition.
    if (TIFFWriteScanline(out, rgb.data(), row, 0) != 1) result = -2;
  }
  TIFFClose(in);
  TIFFClose(out);
  // The output is closed before it is removed, so that a failed conversion leaves no partial
  // picture behind.
  if (result != 0) unlink(outPath);
  return result;
}
