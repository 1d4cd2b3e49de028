// Font previews: see dvkfontpreview.h.
#include "export/dvkfontpreview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <strings.h>

#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "edit/dvktextblock.h"
#include "edit/zpcharedit_type.h"
#include "export/dvkpagerender.h"
#include "export/dvkstyle.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpunicode.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "runtime/zpcrypto.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

// Draws a sample line for one font, or for a run of fonts of one family, on page 1 of a scratch
// document and renders that page to a PNG. The path is worked out first, and a picture already
// there ends the work, so the creating call deletes it before asking for a render. Otherwise the
// fonts are lent to the document, lines are placed, the page is rendered and the placed text is
// unlinked. Folder mode derives the file name from hashed names, and the deleting and rendering
// steps must derive it alike.
const ichar kDvkFontPreviewSample[] =
    u"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG the quick brown fox jumps over the lazy dog 123 456 7890";

namespace {

bool hashPart(ZPSha256State* state, std::string_view part) {
  // The length first, so that ("ab", "c") and ("a", "bc") never give the same digest.
  uint8_t length[8];
  uint64_t n = part.size();
  // Lowest byte first by shifting, so the digest does not depend on the machine's byte order: a
  // length of 300 (0x012C) goes in as 2C 01 and six zero bytes.
  for (int i = 0; i < 8; i++) length[i] = static_cast<uint8_t>(n >> (8 * i));
  return zpSha256Process(state, length, sizeof length) == 0 &&
         zpSha256Process(state, reinterpret_cast<const uint8_t*>(part.data()), part.size()) == 0;
}

// The entry's font in the scratch document for the length of one preview; the entry gets back the
// font and dictionary it held (those of another document, or none) when the preview ends.
struct LentFont {
  ZPFontListEntry* entry = nullptr;
  ZPFont* savedFont = nullptr;
  ZPDict* savedDict = nullptr;
  ZPFont* font = nullptr;
  LentFont(ZPDoc* doc, ZPFontListEntry* list, int32_t index) : entry(zpFontListEntryAt(list, index)) {
    // Without an entry font stays null, which the caller takes as a failed load, and the
    // destructor has nothing to put back.
    if (!entry) return;
    savedFont = entry->font;
    savedDict = entry->fontDict;
    // Loading comes after both saves. A failed load still leaves a constructed object, so the
    // destructor restores the entry in that case too.
    font = zpFontListLoadEntry(doc, list, index, 0);
  }
  ~LentFont() {
    if (!entry) return;
    entry->font = savedFont;
    entry->fontDict = savedDict;
  }
};

// The page's visuals after `last` (all of them without it) taken off the page again.
void unlinkAfter(ZPPage* page, ZPVisual* last) {
  // A null last means the page was empty before the preview, so everything on it now is preview
  // text.
  if (last) {
    zpPageUnlinkVisualRange(page, last, nullptr);
    return;
  }
  while (ZPVisual* v = zpPageGetFirstVisual(page)) zpPageUnlinkVisual(page, v);
}

// One line of the picture: its font's sample, or the font's own six characters when it cannot
// show the sample and the request asks for glyph samples.
int placeLine(DVKFontPreview* request, DVKPage* page, ZPFont* font, const ZPRect& box, float size, int alignment) {
  ZPTLine* line = zpPageAddTextGalleyAt(page, &box, font, size);
  if (!line) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // 0 and 'L' leave the line's alignment as it was created.
  if (alignment && alignment != 'L')
    if (int rc = zpTLSetParaAlign(line, alignment)) return rc;
  const ichar* text = request->sample && *request->sample ? request->sample : kDvkFontPreviewSample;
  std::u16string samples;
  // The test is made for each font, so in a family picture one line may show the sample and
  // another its own glyphs. An empty result keeps the sample.
  if (request->glyphSamples && !dvkFontShowsText(font, text)) samples = dvkFontGlyphSamples(font);
  if (!samples.empty()) text = samples.c_str();
  if (zpTLInsertString(line, 0, text, font, size, nullptr, nullptr) < 0) return dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
  // Fitting needs the text in the line, so it follows the insertion; the reflow comes last and its
  // code is the result.
  if (request->fitted)
    if (int rc = dvkGalleyFitToBox(line)) return rc;
  return zpTLReflow(line, 0, nullptr);
}

int renderPage(DVKFontPreview* request, const std::vector<ZPFont*>& fonts, const char* path) {
  ZPDoc* core = dvkDocGetZPDoc(request->doc);
  const float width = static_cast<float>(request->width), height = static_cast<float>(request->height);
  // The order is top, left, bottom, right, with y growing upwards from the bottom of the page.
  const ZPRect box{height, 0, 0, width};
  {
    ZPPage* page = zpDocGetPage(core, 0);
    if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    int rc = zpPageSetMediaBox(page, &box);
    if (!rc) rc = zpPageSetBox(page, &box, "CropBox");
    // Released before rc is looked at, so a box that could not be set does not leave the page
    // held.
    zpPageRelease(page);
    if (rc) return rc;
  }
  DVKPage* page = dvkDocGetPage(request->doc, 0);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  ZPPage* corePage = page->corePage;
  int status = 0;
  zpPageGetVisList(corePage, &status);
  // Marks the end of what the page held before; whatever comes after it is removed at the end.
  ZPVisual* last = zpPageGetLastVisual(corePage);
  const float size = static_cast<float>(request->fontSize > 0 ? request->fontSize : DVK_FONTPREVIEW_DEFAULT_SIZE);
  int rc = status;
  const float lines = static_cast<float>(fonts.size());
  for (size_t i = 0; i < fonts.size() && !rc; i++) {
    const float row = height / lines;
    if (request->fitted) {
      // The line's share of the picture; the text is scaled to fill it.
      const int alignment = request->alignment ? request->alignment : 'C';
      const float inset = alignment == 'L' ? 10 : 0;
      // With a height of 300 and three fonts row is 100, so the second font gets the band from 200
      // down to 100.
      const ZPRect fit{height - row * float(i), inset, height - row * float(i + 1), width};
      rc = placeLine(request, page, fonts[i], fit, size, alignment);
    } else {
      // One line a font, its em box centred on its share of the height; what does not fit is cut
      // at the edge.
      const float top = height - row * float(i) - row / 2 + size * 0.6f;
      // The box reaches far beyond the right and bottom edges, so a long sample has room to run on
      // instead of being broken at the picture's width.
      const ZPRect line{top, 10, top - size * 4 - 1000, width * 4 + 1000};
      rc = placeLine(request, page, fonts[i], line, size, 0);
    }
  }
  // After a failed line no style is made and rendering is skipped, but control still goes on to
  // the clean-up below.
  DVKStyle* style = rc ? nullptr : dvkStyleCreate();
  DVKPicStyle* picture = style ? dvkPicStyleCreate() : nullptr;
  if (!rc && !picture) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    dvkStyleSetPicStyle(style, picture, 1);
    dvkPicStyleSetFlags(picture, DVK_PICFMT_PNG);
    dvkPicStyleSetColourFormat(picture, DVK_COLFMT_COLOUR);
    dvkPicStyleSetResolution(picture, width, height, DVK_PICRES_PIXELS);
    // The record points at the local box, the style and the path, so these must stay alive until
    // the render returns.
    const DVKRenderRecord record{core, corePage, &box, style, path, nullptr, 0, 1, 1};
    rc = dvkPageRenderZone(&record);
  } else if (picture) {
    dvkPicStyleFree(picture);
  }
  dvkStyleFree(style);
  // Done whether or not the render succeeded, and before the page that corePage was taken from is
  // freed.
  unlinkAfter(corePage, last);
  dvkPageFree(page);
  return rc;
}

// The entries a picture shows: the requested one, and in family mode the entries after it of the
// same family, up to the request's family count.
int previewedEntries(const DVKFontPreview* request, std::vector<int32_t>* out) {
  // The requested entry always comes first, and outside family mode it is the only one, so a
  // missing family name matters only in family mode.
  out->assign(1, request->index);
  if (!request->familyMode) return 0;
  const ZPFontListEntry* first = zpFontListEntryAt(request->list, request->index);
  if (!first->family || !*first->family) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "Unable to locate font for preview, cannot load family name");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  // Stops at the first entry of another family, so only an unbroken run is shown. From index 4
  // with a family count of 3, and entries 4 to 8 of one family, the result is 4, 5, 6.
  for (int32_t i = request->index + 1; i < request->count; i++) {
    if (request->familyCount > 0 && int32_t(out->size()) >= request->familyCount) break;
    const ZPFontListEntry* e = zpFontListEntryAt(request->list, i);
    if (!e || !e->family || strcasecmp(e->family, first->family) != 0) break;
    out->push_back(i);
  }
  return 0;
}

}  // namespace

int dvkFontPreviewCachePath(const char* folder, std::string_view family, std::string_view style,
                            std::string_view suffix, char* out, size_t size) {
  // Emptied before any check, so every failure leaves an empty string rather than an old path.
  if (out && size) out[0] = '\0';
  if (!folder || !*folder || !out) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkFontPreviewCachePath: no folder");
    return DVK_ERR_INVALID_ARG;
  }
  ZPSha256State state{};
  uint8_t digest[32];
  if (family.empty()) family = "<Unknown>";
  // The order family, style, suffix is part of the file name: changing it would make pictures
  // already in a folder unfindable.
  if (zpSha256Init(&state) || !hashPart(&state, family) || !hashPart(&state, style) || !hashPart(&state, suffix) ||
      zpSha256Done(&state, digest))
    return dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
  char hex[65];
  // Each call writes two digits and a terminator that the next call overwrites; the last one lands
  // in hex[64].
  for (int i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  int n = snprintf(out, size, "%s/%s.png", folder, hex);
  // snprintf returns the length it wanted, so a result equal to size already means a cut path. A
  // folder of 6 characters gives 6 + 1 + 64 + 4 = 75 and needs 76 bytes.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    out[0] = '\0';
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "font preview path too long");
    return DVK_ERR_OUT_OF_RANGE;
  }
  return 0;
}

int dvkFontPreviewCreate(DVKFontPreview* request) {
  if (!request) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkFontPreviewCreate: no request");
    return DVK_ERR_INVALID_ARG;
  }
  if (!request->folderMode && request->path && dvkFileExists(request->path)) unlink(request->path);
  // The name is built from the same parts as in dvkPageRenderFontPreview; a part added there must
  // be added here, or the old picture would survive and be returned as the new one. A path that
  // cannot be built is passed over here, since the render call builds it again and reports the
  // error.
  if (request->folderMode) {
    ZPFontListEntry* entry = zpFontListEntryAt(request->list, request->index);
    char path[DVK_FONTPREVIEW_PATH_SIZE];
    if (entry && request->index < request->count &&
        dvkFontPreviewCachePath(request->path, entry->family ? entry->family : "", entry->style ? entry->style : "",
                                request->example ? "example" : (request->suffix ? request->suffix : ""), path,
                                sizeof path) == 0 &&
        dvkFileExists(path))
      unlink(path);
  }
  return dvkPageRenderFontPreview(request);
}

int dvkPageRenderFontPreview(DVKFontPreview* request) {
  if (!request || !request->doc || !request->path || !*request->path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPageRenderFontPreview: no document or path");
    return DVK_ERR_INVALID_ARG;
  }
  // Cleared before the range checks, so a request they refuse does not carry the path of an
  // earlier picture.
  request->written[0] = '\0';
  if (request->index < 0 || request->index >= request->count || !request->list) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "font %d is not in the list of %d", request->index, request->count);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Pictures past the rasteriser's comfort are refused rather than drawn for minutes.
  if (request->width < 1 || request->height < 1 || request->width > 4000 || request->height > 4000) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "font preview of %d x %d pixels", request->width, request->height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPFontListEntry* entry = zpFontListEntryAt(request->list, request->index);
  char path[DVK_FONTPREVIEW_PATH_SIZE];
  if (request->folderMode) {
    if (int rc = dvkFontPreviewCachePath(request->path, entry->family ? entry->family : "",
                                         entry->style ? entry->style : "",
                                         request->example ? "example" : (request->suffix ? request->suffix : ""),
                                         path, sizeof path))
      return rc;
    if (int rc = dvkMakePath(request->path)) return rc;
  } else if (snprintf(path, sizeof path, "%s", request->path) >= static_cast<int>(sizeof path)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "font preview path too long");
    return DVK_ERR_OUT_OF_RANGE;
  }
  std::vector<int32_t> shown;
  if (int rc = previewedEntries(request, &shown)) return rc;
  // Set before the picture exists, so the return code, not this field, tells whether there is a
  // file.
  snprintf(request->written, sizeof request->written, "%s", path);
  // Returns before a font is loaded, so missing characters are not collected for a picture that
  // was already there.
  if (dvkFileExists(path)) return 0;
  // Held by pointer because a growing vector moves its elements: a copied LentFont would run its
  // destructor early and take the font back from the entry while it is in use.
  std::vector<std::unique_ptr<LentFont>> lent;
  std::vector<ZPFont*> fonts;
  for (int32_t i : shown) {
    lent.push_back(std::make_unique<LentFont>(dvkDocGetZPDoc(request->doc), request->list, i));
    // One font that does not load fails the whole picture; those lent so far are given back as the
    // vector goes.
    if (!lent.back()->font) return dvkErrorCodeOr(DVK_ERR_NOT_AVAILABLE);
    fonts.push_back(lent.back()->font);
  }
  int rc = renderPage(request, fonts, path);
  // Must run while the fonts are still lent, since it reads entry->font. In family mode only the
  // requested entry is examined.
  if (!rc && request->missingChars) {
    const ichar* text = request->sample && *request->sample ? request->sample : kDvkFontPreviewSample;
    rc = dvkFontPreviewMissingChars(request, entry, text);
  }
  return rc;
}

int dvkFontPreviewMissingChars(DVKFontPreview* request, ZPFontListEntry* entry, const ichar* text) {
  if (!request || !entry || !entry->font) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkFontPreviewMissingChars: no font");
    return DVK_ERR_INVALID_ARG;
  }
  // Frees the previous result, so the field must be null or a heap string on entry; hence the
  // zeroed request.
  free(request->missing);
  request->missing = nullptr;
  std::u16string missing;
  for (const ichar* c = text; c && *c; c++) {
    if (*c == u' ' || *c == u'\n' || *c == u'\r' || *c == u'\t') continue;
    // Each character is kept once, in order of first appearance: "AbbA" in a font without b gives
    // "b".
    if (!zpFontShowsChar(entry->font, *c) && missing.find(*c) == std::u16string::npos) missing.push_back(*c);
  }
  // A character the font lacks is a finding here, not a failure, so no error from the lookups is
  // left recorded.
  dvkErrorClear();
  if (missing.empty()) return 0;
  request->missing = istrtoUTF8Alloc(missing.c_str());
  return request->missing ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}
