// tvtool fonts FILE [--programs] [--password PW]
//
// Lists the font dictionaries the pages use, once each, in the order the pages first use them:
// those of the page resources, of the forms and tiling patterns they reach, and of the
// annotations' appearances, as PDF readers' font lists walk them. Each font is
// loaded by the engine; the line gives its name, the type of its program in the words font lists
// use, whether the program is embedded and whether the engine read a ToUnicode map for it; with
// --programs, the program that draws it (a substitute's file for a font that is not embedded).
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "pdf/zpsettings.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"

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

// The BaseFont as a word: bytes outside printable ASCII and spaces as #XX, as in a PDF name.
std::string baseFontName(ZPDict* font) {
  const char* name = nameOf(zpDictProbe(font, "BaseFont"));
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

}  // namespace

int tvtoolFonts(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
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
    dvkErrorClear();
    std::string name = baseFontName(dict);
    ZPFont* font = zpFontLoadFromDict(doc, dict, nullptr);
    bool toUnicode;
    std::string program;
    if (font) {
      toUnicode = zpFontGetToUnicode(font) != nullptr;
      if (args.has("programs")) {
        ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
        program = !raw ? " program=none" : font->fontFilePath ? std::string(" program=") + font->fontFilePath
                                                               : " program=embedded";
      }
    } else {
      // Listed all the same, from its dictionary, with the engine's error.
      fprintf(stderr, "font %s: ", name.c_str());
      tvtoolError();
      failed++;
      toUnicode = zpFontDictHasToUnicode(dict) != 0;
    }
    dvkErrorClear();
    printf("%s %s emb=%s uni=%s%s\n", name.c_str(), zpFontDictGetTypeText(dict), zpFontDictIsEmbedded(dict) ? "yes" : "no",
           toUnicode ? "yes" : "no", program.c_str());
  }
  zpDocClose(doc);
  return failed ? 1 : 0;
}
