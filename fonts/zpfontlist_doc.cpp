// The document font list: the fonts the resource pages and the pages use, one entry per font
// dictionary, sorted by tidied name, with clashing subset names made unique.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>
#include "document/zpdocapi.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "document/zpresfonts.h"
#include "document/zpresourcepages.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontfile.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/fontname.h"
#include "runtime/gstr.h"
#include "fonts/zpdocfonts.h"
#include "fonts/zpfontaudit.h"
#include "document/zpdoc.h"

using namespace zpfont_detail;

namespace {

// What the walk over the fonts collects: entries in the order met, and the counter of names given
// to nameless Type 3 fonts.
struct Builder {
  ZPDoc* doc = nullptr;
  std::vector<ZPFontListEntry> entries;
  int32_t type3Count = 0;
  int status = 0;
  std::unordered_set<const ZPDict*> walked;  // resource dictionaries whose fonts were taken
};

// The resources a page's dictionary has or inherits, read without a page record: making a record
// for each page of a long document to list its fonts took seconds and copied the inherited
// resources into every page.
ZPDict* pageResources(ZPDict* pageDict) {
  std::unordered_set<const ZPDict*> seen;
  for (ZPDict* node = pageDict; node && seen.insert(node).second;) {
    if (ZPDict* own = zpDictProbeDict(node, "Resources")) return own;
    node = zpDictProbeDict(node, "Parent");
  }
  dvkErrorClear();
  return nullptr;
}

// The embedded program stream of a font dictionary: FontFile2, FontFile3 or FontFile of its
// descriptor, else of its single descendant's descriptor.
ZPStream* programOf(ZPDict* fontDict) {
  auto fromDescriptor = [](ZPDict* dict) -> ZPStream* {
    ZPDict* descriptor = dict ? zpDictProbeDict(dict, "FontDescriptor") : nullptr;
    if (!descriptor) return nullptr;
    for (const char* key : {"FontFile2", "FontFile3", "FontFile"}) {
      ZPObj* value = zpDictProbe(descriptor, key);
      if (value && value->kind == ZPOBJ_STREAM && value->payload.stream) return value->payload.stream;
    }
    return nullptr;
  };
  if (ZPStream* own = fromDescriptor(fontDict)) return own;
  ZPObj* descendants = zpDictProbe(fontDict, "DescendantFonts");
  if (!descendants || descendants->kind != ZPOBJ_ARRAY || zpArrayGetCount(descendants->payload.array) != 1) {
    dvkErrorClear();
    return nullptr;
  }
  ZPObj* first = zpArrayGet(descendants->payload.array, 0);
  ZPDict* descendant = first ? zpDocGetDict(fontDict->doc, first) : nullptr;
  dvkErrorClear();
  return fromDescriptor(descendant);
}

// The name a font dictionary goes by in the list: BaseFont (name or string), else Name; a font
// with neither (a Type 3 font) is given the Name "type3FontN" before it is loaded.
void nameOf(Builder& builder, ZPDict* dict, char* out, size_t size) {
  if (zpFontDictGetName(dict, out, size) > 0) return;
  snprintf(out, size, "type3Font%d", builder.type3Count++);
  if (zpDictPutName(dict, "Name", out) != 0) dvkErrorClear();
}

void freeEntries(std::vector<ZPFontListEntry>& entries) {
  if (!entries.empty()) zpFontListFreeEntries(entries.data(), static_cast<int32_t>(entries.size()));
  entries.clear();
}

void recordFont(Builder& builder, ZPDict* dict) {
  char name[ZPFONTLIST_NAME_SIZE];
  nameOf(builder, dict, name, sizeof name);
  ZPStream* program = programOf(dict);
  for (const ZPFontListEntry& e : builder.entries)
    if (e.fontDict == dict && e.fontFile == program && strcmp(e.name, name) == 0) return;

  ZPFont* font = zpFontLoadFromDict(builder.doc, dict, nullptr);
  if (!font) {
    // One damaged font does not hide the others: it is left out of the list.
    dvkTrace(__FILE__, __LINE__, "Font '%s' left out of the font list\n", name);
    dvkErrorClear();
    return;
  }
  char loadedName[ZPFONTLIST_NAME_SIZE];
  if (zpFontGetName(font, loadedName, sizeof loadedName) > 0) copyText(name, loadedName, sizeof name);
  ZPFontListEntry entry{};
  copyText(entry.name, name, sizeof entry.name);
  entry.fontDict = dict;
  entry.font = font;
  entry.fontFile = program;
  builder.entries.push_back(entry);
}

int recordValue(const char* /*key*/, ZPObj* value, void* user) {
  auto* state = static_cast<ZPFontEnumState*>(user);
  auto* builder = static_cast<Builder*>(state->user);
  if (!value) return 0;
  ZPDict* dict = nullptr;
  if (value->kind == ZPOBJ_REF) {
    uint32_t ref = value->payload.ref;
    dict = zpDocGetDict(builder->doc, value);
    dvkErrorClear();
    // Each font object once per build (the mark holds once the object is loaded).
    if (zpDocGetObjState(builder->doc, ref) != 0) return 0;
    zpDocSetObjState(builder->doc, ref, 2);
  } else if (value->kind == ZPOBJ_DICT) {
    dict = value->payload.dict;
  }
  if (dict) recordFont(*builder, dict);
  return 0;
}

int walkResources(Builder& builder, ZPDict* resources, ZPDict* owner) {
  if (!resources) return 0;
  // Pages that share their fonts (inherited resources, a shared dictionary) are walked once.
  if (zpDictProbeDict(resources, "Font") && !builder.walked.insert(resources).second) return 0;
  ZPFontEnumState state{nullptr, &builder};
  return zpResourcesEnumFonts(resources, owner, recordValue, &state);
}

// The font takes name: its BaseFont and its descriptor's FontName. 0 or the error code.
int takeName(ZPFontListEntry* entry, const char* name) {
  int status = zpDictPutName(entry->fontDict, "BaseFont", name);
  ZPDict* descriptor = zpDictProbeDict(entry->fontDict, "FontDescriptor");
  if (status == 0 && descriptor) status = zpDictPutName(descriptor, "FontName", name);
  dvkErrorClear();
  if (status != 0) return status;
  copyText(entry->name, name, sizeof entry->name);
  return 0;
}

}  // namespace

ZPFontListEntry* zpDocBuildFontList(ZPDoc* doc, int32_t* count) {
  if (count) *count = 0;
  if (!doc) return nullptr;
  if (zpDocFonts(doc)->fontList) {
    if (count) *count = zpDocFonts(doc)->fontListCount;
    return zpDocFonts(doc)->fontList;
  }
  DVKProgress* progress = zpGetTLocalProgress();
  if (progress) dvkProgressMessage(progress, 1, "%s", "");
  Builder builder;
  builder.doc = doc;
  zpDocClearObjStates(doc);

  int32_t resourceCount = 0;
  int error = 0;
  ZPPage** resourcePages = zpDocGetResourcePages(doc, &resourceCount, &error);
  dvkErrorClear();
  for (int32_t i = 0; i < resourceCount && builder.status == 0; i++)
    if (resourcePages[i]) builder.status = walkResources(builder, zpPageGetResources(resourcePages[i]), nullptr);
  for (ZPFontListEntry& e : builder.entries) e.resourcePageFont = 1;

  for (int32_t i = 0; i < zpDocPageMapCount(doc) && builder.status == 0; i++) {
    if (progress) {
      dvkProgressMessage(progress, 1, zpGStrTr("Recording fonts from page %d / %d"), i + 1, zpDocPageMapCount(doc));
      dvkProgressSetPosition(progress, 1, i, zpDocPageMapCount(doc));
    }
    // A loaded page's record holds its resources as edited; any other page's are in its dictionary.
    if (ZPPage* page = zpDocGetLoadedPage(doc, i)) {
      builder.status = walkResources(builder, zpPageGetResources(page), zpPageGetDict(page));
    } else if (ZPDict* pageDict = zpDocGetPageDict(doc, i)) {
      builder.status = walkResources(builder, pageResources(pageDict), pageDict);
    } else {
      // A page that cannot be read has no fonts to give; the others still do.
      dvkErrorClear();
    }
    if (static_cast<int32_t>(builder.entries.size()) > ZPFONTLIST_MAX_COLLECTED) break;
  }
  zpDocClearObjStates(doc);
  if (builder.status != 0) {
    freeEntries(builder.entries);
    return nullptr;
  }

  int32_t n = static_cast<int32_t>(builder.entries.size());
  if (n == 0) return nullptr;
  zpFontListSort(builder.entries.data(), n);
  ZPFontListEntry* list = static_cast<ZPFontListEntry*>(
      dvkCalloc(static_cast<size_t>(n) * sizeof(ZPFontListEntry), "Font List Struct2"));
  if (!list) {
    DVKERR(DVK_ERR_NO_MEMORY, "Font List Struct2");
    freeEntries(builder.entries);
    return nullptr;
  }
  // Runs of one name: the same dictionary twice is one font; two programs under one subset name
  // would be taken for one font, so each program after the first takes a fresh tag of its own
  // (dictionaries that share a program share its name).
  std::vector<ZPFontListEntry> kept;
  kept.reserve(builder.entries.size());
  std::vector<std::pair<ZPStream*, std::string>> runNames;  // program -> name within the run
  std::string runName;
  for (ZPFontListEntry& e : builder.entries) {
    if (kept.empty() || runName != e.name) {
      runName = e.name;
      runNames.assign(1, {e.fontFile, runName});
    } else {
      bool same = false;
      for (size_t k = kept.size(); k-- > 0 && !same;) same = kept[k].fontDict == e.fontDict;
      if (same) {
        zpFontListFreeEntries(&e, 1);
        continue;
      }
      std::string* name = nullptr;
      for (auto& [program, given] : runNames)
        if (program == e.fontFile) name = &given;
      char fresh[ZPFONTLIST_NAME_SIZE];
      int status = 0;
      if (name) {
        if (*name != e.name) status = takeName(&e, name->c_str());
      } else if ((status = zpFontMakeUniqueName(doc, e.fontDict, zpDictProbeDict(e.fontDict, "FontDescriptor"),
                                                 e.name, 1)) == 0) {
        zpFontDictGetName(e.fontDict, fresh, sizeof fresh);
        copyText(e.name, fresh, sizeof e.name);
        runNames.push_back({e.fontFile, fresh});
      }
      if (status != 0) {
        dvkTrace(__FILE__, __LINE__, "Font '%s' kept under its clashing name\n", e.name);
        dvkErrorClear();
      }
    }
    kept.push_back(e);
  }
  int32_t keptCount = static_cast<int32_t>(kept.size());
  zpFontListCopyEntries(list, kept.data(), keptCount);
  zpDocFonts(doc)->fontList = list;
  zpDocFonts(doc)->fontListCount = keptCount;
  if (count) *count = keptCount;
  return list;
}

ZPFontListEntry* zpDocGetFontList(ZPDoc* doc, int32_t* count) { return zpDocBuildFontList(doc, count); }

// ---- Fonts of the resource pages -----------------------------------------------------------

namespace {

bool hasResourcePages(ZPDoc* doc) { return doc && doc->resourcePages && doc->resourcePageCount > 0; }

bool offDisc(const ZPFont* font) { return font && font->dict && zpDictProbe(font->dict, "OffDisc"); }

}  // namespace

int zpDocIsResourcePageFont(ZPDoc* doc, ZPFont* font) {
  if (!hasResourcePages(doc) || offDisc(font)) return 1;
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  for (int32_t i = 0; list && i < count; i++)
    if (list[i].resourcePageFont && list[i].font == font) return 1;
  return 0;
}

ZPFont* zpDocFindResourcePageFont(ZPFont* font, ZPDoc* doc, int* found) {
  if (found) *found = 0;
  if (!font || !hasResourcePages(doc) || offDisc(font)) return font;
  char name[512] = {0};
  if (zpFontGetName(font, name, sizeof name) == 0 || !name[0]) return font;
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  for (int32_t i = 0; list && i < count; i++) {
    if (!list[i].resourcePageFont || !list[i].font) continue;
    char other[512] = {0};
    if (zpFontGetName(list[i].font, other, sizeof other) == 0) continue;
    if (zpFontNameCompare(name, other) == 1) {
      if (found) *found = 1;
      return list[i].font;
    }
  }
  return font;
}

ZPFont* zpFontFindResourcePageFont(ZPFont* font, ZPDoc* doc, int* found) {
  return zpDocFindResourcePageFont(font, doc, found);
}
