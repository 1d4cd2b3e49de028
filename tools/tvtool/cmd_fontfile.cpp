// tvtool embed-font IN OUT FONTFILE [--face N] [--simple] [--show TEXT] [--password PW]
//
// Loads FONTFILE as a new font of the document the way an installed font becomes one (converted to
// a Type 0 font with Identity-H encoding unless it is symbolic or --simple asks for a simple
// font), puts it into page 1's resources under a fresh name and saves, so that outside checkers can
// judge the font dictionary, descriptor, program, ToUnicode map and widths. With --show, a line of
// TEXT in the font is added to page 1 as a content stream of its own.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontfile.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// UTF-8 to code points; false for text that is not UTF-8.
bool decodeUtf8(const char* text, std::u32string* out) {
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) {
    uint32_t c = *p;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) return false;
    c &= more == 0 ? 0x7F : 0x3F >> more;
    ++p;
    for (int i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
      c = c << 6 | (*p & 0x3F);
    }
    out->push_back(c);
  }
  return true;
}

// The codes of the text in the font as a hexadecimal string: two bytes per character for a Type 0
// font (its codes are the characters' values), one for a simple font (WinAnsiEncoding covers
// ASCII). Characters the font's codes cannot carry are left out.
std::string hexCodes(const std::u32string& text, bool twoBytes) {
  std::string hex;
  char digits[8];
  for (char32_t c : text) {
    if (twoBytes && c <= 0xFFFF) snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(c));
    else if (!twoBytes && c >= 0x20 && c < 0x7F) snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(c));
    else continue;
    hex += digits;
  }
  return hex;
}

// Adds a content stream showing the codes to the page.
int showText(ZPDoc* doc, ZPDict* pageDict, const char* resourceName, const std::string& hex) {
  std::string ops = "BT /" + std::string(resourceName) + " 24 Tf 36 36 Td <" + hex + "> Tj ET\n";
  ZPString* data = zpStringCreate(nullptr, ops.data(), ops.size());
  ZPDict* dict = data ? zpDictCreate(doc) : nullptr;
  uint32_t ref = 0;
  if (!dict || !zpStreamCreateFromData(doc, dict, data, nullptr, &ref)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The page's streams as they are written (references stay references), then the new one.
  std::vector<ZPObj> items;
  ZPDictEntry* entry = zpDictFind(pageDict, zpNameIntern("Contents"));
  ZPObj* old = entry ? zpDictEntryGetObj(entry) : nullptr;
  if (old && old->kind == ZPOBJ_ARRAY && old->payload.array)
    items.assign(old->payload.array->items, old->payload.array->items + old->payload.array->count);
  else if (old && old->kind != ZPOBJ_NULL)
    items.push_back(*old);
  ZPObj value;
  items.push_back(*zpObjSetRef(ref, &value));
  ZPArray* contents = zpArrayCreate(doc, static_cast<int32_t>(items.size()));
  if (!contents) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (size_t i = 0; i < items.size(); ++i)
    if (zpArraySet(contents, static_cast<int32_t>(i), &items[i])) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (zpDictPutArray(pageDict, "Contents", contents)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}

}  // namespace

int tvtoolEmbedFont(TvArgs& args) {
  const char* fontFile = args.positional[2];
  long face = 0;
  if (const char* text = args.value("face")) {
    char* end = nullptr;
    errno = 0;
    face = strtol(text, &end, 10);
    if (errno || !*text || *end || face < 0 || face > INT32_MAX)
      return tvtoolUsageError(args.command, "--face '%s' is not a face number (0, 1, ...)", text);
  }
  std::u32string shown;
  if (const char* text = args.value("show"); text && !decodeUtf8(text, &shown))
    return tvtoolUsageError(args.command, "--show text is not UTF-8");
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    // The file as an installed-font entry: its name from the file, its face.
    ZPFontListEntry entry{};
    char* name = nullptr;
    int symbolic = 0;
    int rc = zpFontFileGetNames(fontFile, &name, nullptr, nullptr, static_cast<int32_t>(face), &symbolic);
    if (rc) return rc;
    snprintf(entry.name, sizeof entry.name, "%s", name);
    free(name);
    entry.filePath = const_cast<char*>(fontFile);
    entry.faceIndex = static_cast<uint32_t>(face);
    entry.symbolic = static_cast<uint32_t>(symbolic);
    ZPFontLoadRequest request{};
    request.doc = doc;
    request.list = &entry;
    request.index = 0;
    request.keepSimple = args.has("simple");
    ZPFont* font = zpLoadFontFileFont(&request);
    if (!font) return dvkErrorCodeOr(DVK_ERR_INTERNAL);

    ZPPage* page = zpDocGetPage(doc, 0);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    ZPDict* resources = zpPageGetResources(page);
    if (!resources) {
      resources = zpDictCreate(doc);
      if (!resources || zpDictPutDict(page->dict, "Resources", resources)) {
        zpPageRelease(page);
        return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      }
    }
    ZPDict* fonts = zpDictProbeDict(resources, "Font");
    if (!fonts && (!(fonts = zpDictCreate(doc)) || zpDictPutDict(resources, "Font", fonts))) {
      zpPageRelease(page);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    char resourceName[32];
    for (int n = 1;; ++n) {
      snprintf(resourceName, sizeof resourceName, "TvF%d", n);
      if (!zpDictProbe(fonts, resourceName)) break;
    }
    rc = zpDictPutRef(fonts, resourceName, zpDictGetID(font->dict));
    bool twoBytes = (font->kind & ZPFONT_KIND_CID) != 0;
    if (!rc && !shown.empty()) rc = showText(doc, page->dict, resourceName, hexCodes(shown, twoBytes));
    zpPageRelease(page);
    if (rc) return rc;
    char baseFont[512] = {0};
    zpFontDictGetName(font->dict, baseFont, sizeof baseFont);
    printf("font: %s %s resource=/%s\n", baseFont, zpFontDictGetTypeText(font->dict), resourceName);
    return 0;
  });
}
