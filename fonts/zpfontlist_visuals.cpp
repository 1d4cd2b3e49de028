// Font lists and display lists: the fonts and characters of text visuals merged into the
// document list, text relinked to the list's fonts, and one font's text shown on a page.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "content/zpvisual.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "runtime/utils.h"
#include "fonts/zpdocfonts.h"

using namespace zpfont_detail;

namespace {

// Visuals of a display list, groups descended, at most this many (a damaged list cannot loop).
constexpr int64_t kWalkLimit = int64_t(1) << 26;

// The step to the next visual is taken after visit returns, so a visitor may change a visual but
// must not free it.
template <typename Visit>
void forEachVisual(ZPVisual* first, Visit visit) {
  int64_t walked = 0;
  for (ZPVisual* v = first; v && walked < kWalkLimit; v = zpVisualWalkNext(v), walked++) visit(v);
}

// The name a font goes by in a list: BaseFont, else Name.
std::string fontName(ZPFont* font) {
  char name[ZPFONTLIST_NAME_SIZE];
  return zpFontGetName(font, name, sizeof name) ? name : "";
}

// Looks for an embedded program under the three descriptor keys in this order and takes the first
// that is a stream with data. A value of another kind does not end the search.
ZPStream* programOfFont(ZPFont* font) {
  ZPDict* dict = font ? font->dict : nullptr;
  ZPDict* descriptor = dict ? zpDictProbeDict(dict, "FontDescriptor") : nullptr;
  for (const char* key : {"FontFile2", "FontFile3", "FontFile"}) {
    ZPObj* value = descriptor ? zpDictProbe(descriptor, key) : nullptr;
    if (value && value->kind == ZPOBJ_STREAM && value->payload.stream) return value->payload.stream;
  }
  dvkErrorClear();
  return nullptr;
}

}  // namespace

// Adds the characters of one text visual that the entry does not yet hold. Having nothing to add
// returns 0, like success; after a failed append the characters added before it stay.
int zpFontListEntryAddChars(ZPFontListEntry* entry, ZPVisual* textVisual) {
  ZPText* text = textVisual ? zpVisualAsText(textVisual) : nullptr;
  if (!entry || !text || !text->chars) return 0;
  if (!entry->chars && !(entry->chars = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (uint64_t i = 0; i < text->chars->count; i++) {
    const ZPChar& c = text->chars->chars[i];
    // A character without a Unicode value is recorded under its character code, so it is not lost
    // from the list.
    ichar value = c.unicode ? c.unicode : c.code;
    // Pointer and count are read again for each character, because the append below may move the
    // buffer.
    auto* held = reinterpret_cast<const ZPFontMappedChar*>(dvkBufferGetData(entry->chars));
    int64_t count = dvkBufferGetLength(entry->chars) / static_cast<int64_t>(sizeof(ZPFontMappedChar));
    bool present = false;
    for (int64_t k = 0; k < count && !present; k++) present = held[k].value == value;
    if (present) continue;
    ZPFontMappedChar record{value, text->font};
    int status = dvkBufferAppend(entry->chars, &record, sizeof record);
    if (status != 0) return status;
    // The count was taken before the append: with 3 records held, the new one makes 4.
    entry->charCount = static_cast<int32_t>(count + 1);
  }
  return 0;
}

ZPFontListEntry* zpDocGetFontListX(ZPDoc* doc, ZPVisual* displayList, int32_t* count) {
  if (count) *count = 0;
  if (!doc) return nullptr;
  int32_t oldCount = 0;
  ZPFontListEntry* old = zpDocGetFontList(doc, &oldCount);
  dvkErrorClear();
  // These are flat copies, so what the entries point to is shared with the old array until the new
  // list takes over. Without an old list the vector starts empty.
  std::vector<ZPFontListEntry> merged(old, old + (old ? oldCount : 0));
  // Each run of visuals in one font once; the characters of every visual go to its font's entry.
  ZPFont* runFont = nullptr;
  forEachVisual(displayList, [&](ZPVisual* v) {
    ZPText* text = zpVisualAsText(v);
    if (!text || !text->font) return;
    // Consecutive visuals often share a font, so the list is searched for it only when the font
    // changes.
    if (text->font != runFont) {
      runFont = text->font;
      bool known = false;
      for (const ZPFontListEntry& e : merged) known = known || e.font == runFont;
      if (!known) {
        ZPFontListEntry entry{};
        copyText(entry.name, fontName(runFont).c_str(), sizeof entry.name);
        entry.font = runFont;
        entry.fontDict = runFont->dict;
        entry.fontFile = programOfFont(runFont);
        merged.push_back(entry);
      }
    }
    for (ZPFontListEntry& e : merged)
      if (e.font == runFont && zpFontListEntryAddChars(&e, v) != 0) dvkErrorClear();
  });
  int32_t n = static_cast<int32_t>(merged.size());
  if (n == 0) return nullptr;
  // The removal of duplicates below looks only at the entry kept last, so it relies on the sort to
  // bring equal names together.
  zpFontListSort(merged.data(), n);
  auto* list = static_cast<ZPFontListEntry*>(dvkCalloc(static_cast<size_t>(n) * sizeof(ZPFontListEntry), "Font List Struct2"));
  if (!list) {
    DVKERR(DVK_ERR_NO_MEMORY, "Font List Struct2");
    // The old list keeps its entries with the characters added; the new entries go.
    if (old) zpFontListCopyEntries(old, merged.data(), oldCount);
    zpFontListFreeEntries(merged.data() + oldCount, n - oldCount);
    return nullptr;
  }
  int32_t kept = 0;
  for (ZPFontListEntry& e : merged) {
    // Both name and dictionary must be equal. Two fonts of one name with different dictionaries
    // both stay.
    if (kept > 0 && strcmp(e.name, list[kept - 1].name) == 0 && e.fontDict == list[kept - 1].fontDict) {
      zpFontListFreeEntries(&e, 1);
      continue;
    }
    // Whatever the entry points to now belongs to the new list, which is why a dropped duplicate
    // is freed and a kept entry is not.
    list[kept++] = e;
  }
  // The old array's entries moved into the new list; only the array itself goes.
  free(old);
  // Pointers to entries of the old array are dead from here on; callers go on with the returned
  // list.
  zpDocFonts(doc)->fontList = list;
  zpDocFonts(doc)->fontListCount = kept;
  if (count) *count = kept;
  return list;
}

// Points each text visual at the list's own font of the same name. It reads the stored list and
// does not build one, so the list has to be fetched beforehand.
int zpDocRelinkTextFonts(ZPDoc* doc, ZPVisual* visuals) {
  ZPFontListEntry* list = doc ? zpDocFonts(doc)->fontList : nullptr;
  int32_t count = doc ? zpDocFonts(doc)->fontListCount : 0;
  if (!list || count <= 0) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", zpGStrTr("No fonts in the document"));
    return DVK_ERR_DOES_NOT_EXIST;
  }
  forEachVisual(visuals, [&](ZPVisual* v) {
    ZPText* text = zpVisualAsText(v);
    if (!text || !text->font) return;
    std::string name = fontName(text->font);
    // The string stays in a local variable because the bare name may point into it.
    const char* bare = dvkFontNameSkipSubset(name.c_str());
    for (int32_t i = 0; i < count; i++) {
      // The first entry of that name with a font wins, so "ABCDEF+Arial" can be linked to a plain
      // "Arial". Text without a match keeps its font.
      if (list[i].font && strcmp(dvkFontNameSkipSubset(list[i].name), bare) == 0) {
        text->font = list[i].font;
        break;
      }
    }
  });
  return 0;
}

// Changes the visuals themselves and keeps no record of their former state, so the effect remains
// after the call.
int zpDocHighlightFont(ZPDoc* doc, const char* family, ZPVisual* visuals, const ZPRect* rect) {
  if (!doc || !family || !rect) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDocHighlightFont");
    return DVK_ERR_INVALID_ARG;
  }
  forEachVisual(visuals, [&](ZPVisual* v) {
    if (v->type == ZPVISUAL_GROUP || zpVisualIsClipPath(v)) return;  // groups are walked into
    ZPText* text = zpVisualAsText(v);
    bool inside = dvkRectIntersects(&v->bbox, rect);
    // Anything that is not text is hidden even inside the rectangle; text that only partly
    // overlaps it counts as inside.
    if (!text || !inside) {
      zpVisualSetHidden(v, 1);
      return;
    }
    char tidied[ZPFONTNAME_SIZE], textFamily[ZPFONTNAME_SIZE];
    std::string name = fontName(text->font);
    zpFontNameTidy(text->font, tidied, name.c_str(), textFamily, 1);
    if (dvkStricmp(textFamily, family) == 0) {
      // In PDF, text render mode 0 is plain fill, so matching text shows even if it was set to be
      // invisible. Bits outside the mask are kept.
      text->renderMode = static_cast<uint8_t>((text->renderMode & ~ZPTEXT_RENDER_MODE_MASK) | 0);
    } else {
      // Text of other families stays visible but faint, at a fifth of full opacity.
      v->alpha = 0.2f;
      v->alphaOverride = 1;
    }
  });
  return 0;
}
