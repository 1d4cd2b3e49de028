// Document font subsetting: which fonts the pages use, the values their text shows, and the
// subset or Widths completion of each.
#include "fonts/zpdocsubset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpunicode.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"

using namespace zpfont_detail;

namespace {

// One font met on one page.
struct FontUse {
  ZPFont* font;
  int32_t page;
  int32_t widthsOnly;
  uint8_t allGlyphs;
};

bool pageHasEdits(ZPPage* page) {
  return zpPageGetEditCount(page) > 0 || (page->dict && zpDictFind(page->dict, zpNameIntern("EditedPage")));
}

// Calls visit for every text visual of page n. A page not loaded is skipped unless load is set;
// a page is walked when it has edits or walkAll is set.
template <typename Visit>
void walkPageText(ZPDoc* doc, int32_t n, bool load, bool walkAll, Visit visit) {
  // A page without a record is not parsed: nothing to walk, and no record to make for it.
  if (!load && !(doc->pages && doc->pages[n])) return;
  ZPPage* page = zpDocGetPage(doc, n);
  if (!page) {
    dvkErrorClear();
    return;
  }
  if ((walkAll || pageHasEdits(page)) && (load || zpPageIsParsed(page))) {
    int status = 0;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_TEXT && !visit(v)) break;
    dvkErrorClear();
  }
  zpPageRelease(page);
}

// Appends a 16-bit value to a request's list when it is not there yet.
bool addUnique(DVKBuffer** list, int32_t* count, uint16_t value) {
  if (!*list && !(*list = dvkBufferCreateX())) return false;
  const auto* values = reinterpret_cast<const uint16_t*>(dvkBufferGetData(*list));
  if (values && std::find(values, values + *count, value) != values + *count) return true;
  if (dvkBufferAppend(*list, &value, sizeof value) != 0) return false;
  ++*count;
  return true;
}

// The font's Widths as 256 integers from code 0, MissingWidth where the table has nothing.
int completeWidths(ZPDoc* doc, ZPFont* font) {
  if (!font->dict || !zpDictProbe(font->dict, "Widths")) return 0;
  int32_t widths[256];
  std::fill(widths, widths + 256, static_cast<int32_t>(font->missingWidth));
  int32_t span = font->widthCount > 0 ? font->lastChar - font->firstChar + 1 : 0;
  for (int32_t i = 0; i < span && i < font->widthCount; ++i) {
    int32_t code = font->widths[i].code;
    if (code < 0 || code > 255) continue;
    int32_t w = static_cast<int32_t>(font->widths[i].width);
    widths[code] = w ? w : font->missingWidth;
  }
  ZPArray* array = zpArrayCreate(doc, 256);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t code = 0; code < 256; ++code) {
    ZPObj v{};
    if (int rc = zpArraySet(array, code, zpObjSetInt(widths[code], &v))) return rc;
  }
  if (int rc = zpDictPutArray(font->dict, "Widths", array)) return rc;
  zpDictPutInt(font->dict, "FirstChar", 0);
  zpDictPutInt(font->dict, "LastChar", 255);
  return 0;
}

// The font dicts of a resource dictionary and of the forms it draws (nested up to a depth).
struct ResourceFonts {
  static constexpr int kMaxDepth = 8;
  std::set<const void*> seen;
  std::set<ZPDict*> fonts;

  static std::vector<std::string> keys(ZPDict* dict) {
    std::vector<std::string> out;
    zpDictEnumContents(
        dict,
        [](const char* key, ZPObj*, void* user) {
          static_cast<std::vector<std::string>*>(user)->emplace_back(key);
          return 0;
        },
        &out);
    return out;
  }
  void resources(ZPDict* res, int depth) {
    if (!res || depth > kMaxDepth || !seen.insert(res).second) return;
    if (ZPDict* fontDict = zpDictProbeDict(res, "Font"))
      for (const std::string& key : keys(fontDict))
        if (ZPDict* font = zpDictProbeDict(fontDict, key.c_str())) fonts.insert(font);
    if (ZPDict* xobjects = zpDictProbeDict(res, "XObject"))
      for (const std::string& key : keys(xobjects)) stream(zpDictProbe(xobjects, key.c_str()), depth + 1);
  }
  void stream(ZPObj* value, int depth) {
    if (value && value->kind == ZPOBJ_STREAM && value->payload.stream && value->payload.stream->dict)
      resources(zpDictProbeDict(value->payload.stream->dict, "Resources"), depth);
  }
};

// The fonts that annotation appearances and the form's default resources use. What they show is
// not in the pages' display lists, so a subset made from the pages would lose their glyphs: they
// stay whole.
std::set<ZPDict*> fontsBeyondPages(ZPDoc* doc) {
  ResourceFonts found;
  if (ZPDict* form = doc->catalog ? zpDictProbeDict(doc->catalog, "AcroForm") : nullptr)
    found.resources(zpDictProbeDict(form, "DR"), 0);
  for (int32_t n = 0; n < doc->pageCount; ++n) {
    ZPDict* page = zpDocGetPageDict(doc, n);
    ZPObj* annots = page ? zpDictProbe(page, "Annots") : nullptr;
    if (!annots || annots->kind != ZPOBJ_ARRAY) continue;
    for (int32_t i = 0; i < zpArrayGetCount(annots->payload.array); ++i) {
      ZPObj* annot = zpArrayGet(annots->payload.array, i);
      ZPDict* ap = annot && annot->kind == ZPOBJ_DICT ? zpDictProbeDict(annot->payload.dict, "AP") : nullptr;
      if (!ap) continue;
      for (const char* which : {"N", "R", "D"}) {
        ZPObj* face = zpDictProbe(ap, which);
        if (face && face->kind == ZPOBJ_DICT) {
          for (const std::string& state : ResourceFonts::keys(face->payload.dict))
            found.stream(zpDictProbe(face->payload.dict, state.c_str()), 0);
        } else {
          found.stream(face, 0);
        }
      }
    }
  }
  dvkErrorClear();
  return found.fonts;
}

}  // namespace

ZPSubSetFontData* zpSubSetFontDataCreate(int32_t count, int32_t pageCount) {
  if (count <= 0) return nullptr;
  auto* requests = static_cast<ZPSubSetFontData*>(dvkCalloc(sizeof(ZPSubSetFontData) * static_cast<size_t>(count), "zpSubSetFontDataCreate fonts"));
  if (!requests) return nullptr;
  requests[0].requestCount = count;
  for (int32_t i = 0; i < count; ++i) {
    requests[i].pageCount = std::max(pageCount, 0);
    requests[i].pages = static_cast<uint32_t*>(dvkCalloc(sizeof(uint32_t) * static_cast<size_t>(std::max(pageCount, 1)), "zpSubSetFontDataCreate pages"));
    if (!requests[i].pages) {
      zpSubSetFontDataFree(requests);
      return nullptr;
    }
  }
  return requests;
}

void zpSubSetFontDataFree(ZPSubSetFontData* requests) {
  if (!requests) return;
  for (int32_t i = 0; i < requests[0].requestCount; ++i) {
    free(requests[i].pages);
    dvkBufferFree(requests[i].values);
    dvkBufferFree(requests[i].codes);
  }
  free(requests);
}

ZPSubSetFontData* zpDocCollectSubsetFonts(ZPDoc* doc, int32_t* count, int wholeDocument) {
  if (count) *count = 0;
  if (!doc) return nullptr;
  std::vector<FontUse> uses;
  // Found on the first font that could be subset: most saves have none.
  std::set<ZPDict*> beyondPages;
  bool beyondPagesFound = false;
  for (int32_t n = 0; n < doc->pageCount; ++n) {
    ZPFont* last = nullptr;
    walkPageText(doc, n, wholeDocument != 0, wholeDocument != 0, [&](ZPVisual* v) {
      ZPFont* font = reinterpret_cast<ZPText*>(v)->font;
      if (!font || font == last || (font->kind & ZPFONT_KIND_CONTROL)) return true;
      last = font;
      int64_t offDisc = 0;
      bool fromDisc = font->dict && probeInt(font->dict, "OffDisc", &offDisc);
      int kind = zpFontGetFileType(font);
      // In whole-document mode the TrueType programs that came with the document are subset too
      // (simple ones without Differences, whose codes keep their glyphs through the cmap).
      // CFF programs become CID fonts of the characters shown.
      bool documentTrueType = wholeDocument && ((kind == ZPFONT_FILE_TRUETYPE && !font->hasDifferences) ||
                                                kind == ZPFONT_FILE_CIDTYPE2 || kind == ZPFONT_FILE_CIDTYPE0 ||
                                                kind == ZPFONT_FILE_TYPE1C);
      if (!fromDisc && !documentTrueType) {
        if ((font->kind & ZPFONT_KIND_BUILTIN) && (kind == ZPFONT_FILE_TYPE1 || kind == ZPFONT_FILE_TYPE1C))
          uses.push_back({font, n, 1, 0});
        return true;
      }
      if (kind != ZPFONT_FILE_TRUETYPE && kind != ZPFONT_FILE_CIDTYPE0 && kind != ZPFONT_FILE_CIDTYPE2 &&
          !(documentTrueType && kind == ZPFONT_FILE_TYPE1C)) {
        if (fromDisc) zpDictPutBool(font->dict, "DravikFont", 1);
        return true;
      }
      if (!beyondPagesFound) {
        beyondPages = fontsBeyondPages(doc);
        beyondPagesFound = true;
      }
      if (beyondPages.count(font->dict)) {
        dvkTrace(__FILE__, __LINE__, "Font shown outside page content is left whole\n");
        return true;
      }
      uses.push_back({font, n, 0, static_cast<uint8_t>(!fromDisc)});
      return true;
    });
  }
  if (uses.empty()) return nullptr;
  std::stable_sort(uses.begin(), uses.end(), [](const FontUse& a, const FontUse& b) { return a.font < b.font; });
  int32_t fonts = 0;
  for (size_t i = 0; i < uses.size(); ++i) fonts += i == 0 || uses[i].font != uses[i - 1].font;
  ZPSubSetFontData* requests = zpSubSetFontDataCreate(fonts, doc->pageCount);
  if (!requests) return nullptr;
  int32_t r = -1;
  for (size_t i = 0; i < uses.size(); ++i) {
    if (i == 0 || uses[i].font != uses[i - 1].font) {
      ++r;
      requests[r].font = uses[i].font;
      requests[r].widthsOnly = uses[i].widthsOnly;
      requests[r].allGlyphs = uses[i].allGlyphs;
    }
    if (uses[i].page >= 0 && uses[i].page < doc->pageCount) requests[r].pages[uses[i].page] = 1;
  }
  if (count) *count = fonts;
  return requests;
}

int zpDocCollectSubsetValues(ZPDoc* doc, int32_t count, ZPSubSetFontData* requests, int loadPages) {
  if (!doc || !requests) return 0;
  for (int32_t r = 0; r < count; ++r) {
    ZPSubSetFontData& request = requests[r];
    if (request.widthsOnly) continue;
    ZPFont* font = request.font;
    char name[ZPFONT_NAME_WORK] = {0};
    zpFontGetName(font, name, sizeof name);
    bool rawCodes = loadPages || zpFontNameIsSymbolic(name, font->symbolFlag);
    for (int32_t n = 0; n < doc->pageCount && n < request.pageCount; ++n) {
      if (!request.pages[n]) continue;
      walkPageText(doc, n, loadPages != 0, request.allGlyphs != 0, [&](ZPVisual* v) {
        auto* text = reinterpret_cast<ZPText*>(v);
        if (text->font != font || !text->chars || text->chars->count == 0) return true;
        // Codes already turned into Unicode values (typed text) are no codes of the program.
        bool codesAreUnicode = (text->flags & ZPTEXT_UNICODE) != 0;
        bool ok = true;
        for (uint64_t i = 0; ok && i < text->chars->count; ++i) {
          const ZPChar& c = text->chars->chars[i];
          if (zpCharIsUnset(&c)) continue;
          // The codes the content shows, for the program that replaces the old one.
          if (!codesAreUnicode) ok = addUnique(&request.codes, &request.codeCount, c.code);
          uint16_t value = c.code;
          if (!rawCodes && !codesAreUnicode) {
            value = zpFontCodeToUnicode(font, c.code);
            if (value < 32) value = ' ';
          }
          if (value == 0) request.zeroUsed = 1;
          if (ok) ok = addUnique(&request.values, &request.valueCount, value);
        }
        dvkErrorClear();
        return ok;
      });
    }
  }
  return 0;
}

int zpDocSubsetFonts(ZPDoc* doc, int wholeDocument) {
  if (!doc) return 0;
  int32_t count = 0;
  ZPSubSetFontData* requests = zpDocCollectSubsetFonts(doc, &count, wholeDocument);
  if (!requests) return count == 0 && dvkErrorGetCode() == DVK_ERR_NO_MEMORY ? DVK_ERR_NO_MEMORY : 0;
  zpDocCollectSubsetValues(doc, count, requests, wholeDocument);
  DVKProgress* progress = zpGetTLocalProgress();
  int rc = 0;
  for (int32_t r = 0; r < count && !rc; ++r) {
    rc = requests[r].widthsOnly ? completeWidths(doc, requests[r].font)
                                : zpFontSubset(doc, &requests[r], wholeDocument, 0);
    if (progress) dvkProgressSetPosition(progress, 1, r + 1, count);
  }
  zpSubSetFontDataFree(requests);
  return rc;
}
