// tvtool fonts FILE [--programs] [--password PW]
//
// Lists the font dictionaries the pages use, once each: the document's font list (the fonts of
// the page resources and of the forms they reach), then those of tiling patterns and of the
// annotations' appearances, as PDF readers' font lists walk them. Each font is loaded by the
// engine; the line gives its name, the type of its program in the words font lists use, whether
// the program is embedded, whether its name has a subset tag, whether the engine read a ToUnicode
// map for it, and the font dictionary's object number and generation; with --programs, the program
// that draws it (a substitute's file for a font that is not embedded).
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zprawfont.h"
#include "pdf/zpsettings.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"
#include "runtime/fontname.h"

#include "tools/tvtool/tvtool.h"

namespace {

// Forms inside forms deeper than this are not followed (a file may nest them without end).
constexpr int kMaxDepth = 32;

const char* nameOf(ZPObj* value) {
  if (!value || value->kind != ZPOBJ_NAME || !value->payload.name) return nullptr;
  return zpNameGetStr(value->payload.name);
}

bool isName(ZPObj* value, const char* text) {
  const char* name = nameOf(value);
  return name && strcmp(name, text) == 0;
}

std::vector<std::string> keysOf(ZPDict* dict) {
  std::vector<std::string> keys;
  zpDictEnumContents(
      dict,
      [](const char* key, ZPObj*, void* user) {
        static_cast<std::vector<std::string>*>(user)->emplace_back(key);
        return 0;
      },
      &keys);
  return keys;
}

// The dictionary of a value that is a dictionary or a stream.
ZPDict* dictOf(ZPObj* value) {
  if (!value) return nullptr;
  if (value->kind == ZPOBJ_DICT) return value->payload.dict;
  if (value->kind == ZPOBJ_STREAM && value->payload.stream) return value->payload.stream->dict;
  return nullptr;
}

struct FontWalk {
  std::set<const void*> seen;  // resources, forms and fonts walked, so that cycles end
  std::vector<ZPDict*> fonts;

  void resources(ZPDict* res, int depth) {
    if (!res || depth > kMaxDepth || !seen.insert(res).second) return;
    if (ZPDict* fonts = zpDictProbeDict(res, "Font")) {
      for (const std::string& key : keysOf(fonts)) {
        ZPDict* font = zpDictProbeDict(fonts, key.c_str());
        if (!font || !seen.insert(font).second) continue;
        // (Fonts that only a Type 3 font's glyph procedures use are not listed, as font lists
        // leave them out.)
        this->fonts.push_back(font);
      }
    }
    for (const char* category : {"XObject", "Pattern"}) {
      ZPDict* entries = zpDictProbeDict(res, category);
      if (!entries) continue;
      for (const std::string& key : keysOf(entries)) {
        ZPObj* value = zpDictProbe(entries, key.c_str());
        if (!value || value->kind != ZPOBJ_STREAM) continue;
        ZPDict* dict = dictOf(value);
        if (!dict || !seen.insert(dict).second) continue;
        if (strcmp(category, "XObject") == 0 && !isName(zpDictProbe(dict, "Subtype"), "Form")) continue;
        resources(zpDictProbeDict(dict, "Resources"), depth + 1);
      }
    }
  }

  // An appearance entry (N, R or D): one stream, or a dictionary of streams by state.
  void appearance(ZPObj* value) {
    if (!value) return;
    if (value->kind == ZPOBJ_STREAM) {
      ZPDict* dict = dictOf(value);
      if (dict && seen.insert(dict).second) resources(zpDictProbeDict(dict, "Resources"), 1);
      return;
    }
    if (value->kind != ZPOBJ_DICT) return;
    ZPDict* states = value->payload.dict;
    if (!seen.insert(states).second) return;
    for (const std::string& key : keysOf(states)) appearance(zpDictProbe(states, key.c_str()));
  }

  void annotations(ZPDict* page) {
    ZPObj* annots = zpDictProbe(page, "Annots");
    if (!annots || annots->kind != ZPOBJ_ARRAY) return;
    int32_t count = zpArrayGetCount(annots->payload.array);
    for (int32_t i = 0; i < count; i++) {
      ZPObj* annot = zpArrayGet(annots->payload.array, i);
      if (!annot || annot->kind != ZPOBJ_DICT) {
        dvkErrorClear();
        continue;
      }
      ZPDict* ap = zpDictProbeDict(annot->payload.dict, "AP");
      if (!ap) continue;
      for (const char* state : {"N", "R", "D"}) appearance(zpDictProbe(ap, state));
    }
  }
};

// The BaseFont (a name, or a string some producers write) as a word: bytes outside printable ASCII and spaces as #XX, as in a PDF name.
std::string baseFontName(ZPDict* font) {
  const char* name = zpFontDictProbeName(font, "BaseFont");
  if (!name || !*name) return "[none]";
  std::string out;
  for (const char* p = name; *p; p++) {
    auto c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c >= 0x7f || c == '#') {
      char hex[4];
      snprintf(hex, sizeof hex, "#%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// " program=..." for --programs: its own (embedded), the file of the machine that stands in for
// it, or none; empty without the option or the font.
std::string programOf(TvArgs& args, ZPFont* font) {
  if (!font || !args.has("programs")) return "";
  ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
  dvkErrorClear();
  if (!raw) return " program=none";
  return font->fontFilePath ? std::string(" program=") + font->fontFilePath : " program=embedded";
}

// One line: name, type, embedded, subset, ToUnicode, object number and generation (0 0 for a
// font written directly in its resources), then the program when asked for.
void printFont(ZPDict* dict, bool toUnicode, const std::string& program) {
  std::string name = baseFontName(dict);
  const char* base = zpFontDictProbeName(dict, "BaseFont");
  bool subset = base && dvkFontNameSkipSubset(base) != base;
  uint32_t ref = zpDictGetID(dict);
  printf("%s %s emb=%s sub=%s uni=%s %u %u%s\n", name.c_str(), zpFontDictGetTypeText(dict),
         zpFontDictIsEmbedded(dict) ? "yes" : "no", subset ? "yes" : "no", toUnicode ? "yes" : "no", zpRefNumber(ref),
         zpRefGen(ref), program.c_str());
}

}  // namespace

int tvtoolFonts(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
  // The document's font list first: the fonts of the pages' resources and of the forms they draw.
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  dvkErrorClear();
  std::set<ZPDict*> listed;
  for (int32_t i = 0; i < count; i++) {
    if (!list[i].fontDict || !listed.insert(list[i].fontDict).second) continue;
    printFont(list[i].fontDict, zpFontGetToUnicode(list[i].font) != nullptr, programOf(args, list[i].font));
  }
  // Then what the list leaves out: the fonts of annotation appearances and of patterns, fonts
  // past the list's size limit, and fonts the engine cannot load (listed with its error).
  FontWalk walk;
  int failed = 0;
  for (int32_t n = 0; n < doc->pageCount; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) {
      fprintf(stderr, "page %d: ", n + 1);
      tvtoolError();
      dvkErrorClear();
      failed++;
      continue;
    }
    walk.resources(zpPageGetResources(page), 0);
    walk.annotations(zpPageGetDict(page));
    zpPageRelease(page);
  }
  for (ZPDict* dict : walk.fonts) {
    if (listed.count(dict)) continue;
    dvkErrorClear();
    ZPFont* font = zpFontLoadFromDict(doc, dict, nullptr);
    bool toUnicode;
    if (font) {
      toUnicode = zpFontGetToUnicode(font) != nullptr;
    } else {
      fprintf(stderr, "font %s: ", baseFontName(dict).c_str());
      tvtoolError();
      failed++;
      toUnicode = zpFontDictHasToUnicode(dict) != 0;
    }
    dvkErrorClear();
    printFont(dict, toUnicode, programOf(args, font));
  }
  zpDocClose(doc);
  return failed ? 1 : 0;
}
