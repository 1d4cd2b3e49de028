// tvtool char-image FILE PAGE FONT CODE OUT.png [--size PT]: one character of a font of the page's
// resources as a grey PNG picture, the glyph 200 pixels inside white margins.
// tvtool char-scale FILE PAGE FONT CELLH CELLW: the scale and baseline that fit the font's glyphs
// into a cell of the character map.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "platform/tempfiles.h"
#include "render/ripcharimage.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "tools/tvtool/tvtool.h"

namespace {

// A whole number in decimal or, after "0x", hexadecimal.
bool parseCode(const char* text, int32_t* out) {
  // from_chars takes no "0x" prefix itself, so the prefix is skipped here and the base chosen by
  // hand: "0x41" and "65" both give 65.
  const char* first = text;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    first += 2;
    base = 16;
  }
  const char* last = text + strlen(text);
  auto [end, ec] = std::from_chars(first, last, *out, base);
  // The whole text must be used up: "65x" stops early, a bare "0x" has no digits, and a number too
  // large for int32_t sets ec. A minus sign does pass, so callers check the range themselves.
  return first != last && ec == std::errc() && end == last;
}

bool parseReal(const char* text, float* out) {
  double value = 0;
  if (!tvtoolParseReal(text, &value)) return false;
  *out = static_cast<float>(value);
  // A value can be finite as a double yet too large for a float, such as 1e39, so the test is made
  // after the narrowing.
  return std::isfinite(*out);
}

// The page and the font its resources name, or the error recorded.
struct FontOnPage {
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;
  ZPFont* font = nullptr;
  // The page goes back before its document is closed. Either may be null when open() stopped half
  // way.
  ~FontOnPage() {
    if (page) zpPageRelease(page);
    if (doc) zpDocClose(doc);
  }
  // Returns 0 or an error code. On failure the members keep what was reached, so a null doc tells
  // the caller that the file itself did not open.
  int open(const char* file, int32_t pageNumber, const char* name) {
    doc = zpDocOpen(file);
    if (!doc) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    page = zpDocGetPage(doc, pageNumber - 1);
    if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    ZPDict* fonts = zpDictProbeDict(zpPageGetResources(page), "Font");
    ZPDict* dict = fonts ? zpDictProbeDict(fonts, name) : nullptr;
    // Drops what the probes recorded, so that the error reported is the one set below or by the
    // font loader.
    dvkErrorClear();
    if (!dict) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "page %d has no font %s", pageNumber, name);
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    font = zpFontLoadFromDict(doc, dict, nullptr);
    return font ? 0 : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  }
};

}  // namespace

int tvtoolCharImage(TvArgs& args) {
  int32_t pageNumber = 0, code = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[1], &pageNumber)) return 2;
  if (!parseCode(args.positional[3], &code) || code < 0 || code > 0xFFFF)
    return tvtoolUsageError(args.command, "CODE '%s' is not a code from 0 to 65535 (decimal or 0xHH)",
                            args.positional[3]);
  float size = 100;
  if (const char* text = args.value("size")) {
    if (!parseReal(text, &size) || !(size > 0) || size > 1000)
      return tvtoolUsageError(args.command, "--size '%s' is not a size in points (above 0, at most 1000)", text);
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  // Declared after engine and so destroyed before it: the page and document are released while the
  // engine scope still exists, on every return path.
  FontOnPage at;
  if (at.open(args.positional[0], pageNumber, args.positional[2])) return at.doc ? tvtoolError() : tvtoolOpenError();
  int32_t width = 0, height = 0, baseline = 0;
  // This bitmap only supplies the sizes and baseline for the printed line. The picture comes from
  // a second call below with the same code and size.
  uint8_t* map = ripGetCharacterBitmap(at.page, at.font, code, size, 0, &width, &height, &baseline);
  if (!map) return tvtoolError();
  free(map);
  char* path = ripGetCharacterImage(at.page, at.font, code, size, 0);
  if (!path) return tvtoolError();
  int status = dvkCopyFile(path, args.positional[4], nullptr);
  // The temporary picture is removed and its path forgotten before the copy's status is looked at,
  // so a failed copy leaves no file behind.
  unlink(path);
  platTempFileForget(path);
  free(path);
  if (status) return tvtoolError();
  printf("glyph %d x %d pixels, baseline %d\n", width, height, baseline);
  return 0;
}

int tvtoolCharScale(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[1], &pageNumber)) return 2;
  float cellHeight = 0, cellWidth = 0;
  // The sign is tested on the float: a tiny value such as 1e-60 becomes 0 there and is refused.
  if (!parseReal(args.positional[3], &cellHeight) || !(cellHeight > 0))
    return tvtoolUsageError(args.command, "CELLH '%s' is not a height above 0", args.positional[3]);
  if (!parseReal(args.positional[4], &cellWidth) || !(cellWidth > 0))
    return tvtoolUsageError(args.command, "CELLW '%s' is not a width above 0", args.positional[4]);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  FontOnPage at;
  if (at.open(args.positional[0], pageNumber, args.positional[2])) return at.doc ? tvtoolError() : tvtoolOpenError();
  // The characters of the font: the codes of its width table.
  int32_t first = 0, last = -1;
  zpFontGetCharRange(at.font, &first, &last);
  std::vector<RipCharCode> chars;
  // Codes are clamped to 0 to 65535, with both ends included: a range of 32 to 126 gives 95
  // entries. A last below first gives an empty list.
  for (int32_t c = std::max(first, 0); c <= last && c <= 0xFFFF; c++) chars.push_back(RipCharCode{at.font, c});
  int32_t baseline = 0;
  dvkErrorClear();
  float scale = ripGetCharacterScale(at.page, at.font, cellHeight, cellWidth, &baseline, chars.data(),
                                     static_cast<int32_t>(chars.size()));
  printf("scale %g baseline %d\n", scale, baseline);
  return 0;
}
