// tvtool remap IN OUT --font NAME --map CODE=HEX... [--password PW]
//
// Remaps glyphs of a document font: each CODE (decimal) of every font of the document whose name
// is NAME (a subset prefix aside) reads as the Unicode character HEX afterwards when text is
// copied, found or exported; what the codes draw stays as it was. The changes are written into
// the font's ToUnicode map and the document is saved as OUT. Prints
//   font NAME: N codes remapped     (for each font changed)
//   saved: OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/zpdoc.h"
#include "fonts/dvkcharmap.h"
#include "export/dvkfontremap.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// "CODE=HEX": a code from 0 to 65535 and a character from U+0001 to U+FFFF.
bool parseMapping(const char* text, std::pair<uint32_t, ichar>* out) {
  const char* equals = strchr(text, '=');
  if (!equals || equals == text || !equals[1]) return false;
  int32_t code = 0;
  if (!tvtoolParseInt(std::string(text, equals).c_str(), 0, 0xFFFF, &code)) return false;
  char* end = nullptr;
  unsigned long u = strtoul(equals + 1, &end, 16);
  if (*end || u == 0 || u > 0xFFFF || strchr(equals + 1, '-') || strchr(equals + 1, ' ')) return false;
  *out = {uint32_t(code), ichar(u)};
  return true;
}

// The font's name without a subset prefix ("ABCDEF+").
std::string withoutSubset(const char* name) {
  const char* plus = strchr(name, '+');
  return plus && plus - name == 6 ? plus + 1 : name;
}

int run(TvArgs& args) {
  const char* fontName = args.value("font");
  if (!fontName || !*fontName) return tvtoolUsageError(args.command, "--font NAME is needed");
  std::vector<std::pair<uint32_t, ichar>> mappings;
  for (const auto& option : args.options) {
    if (option.first != "map") continue;
    std::pair<uint32_t, ichar> m;
    if (!parseMapping(option.second[0], &m))
      return tvtoolUsageError(args.command, "--map '%s' is not CODE=HEX (a code to 65535, a character to FFFF)",
                              option.second[0]);
    mappings.push_back(m);
  }
  if (mappings.empty()) return tvtoolUsageError(args.command, "at least one --map CODE=HEX is needed");
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    DVKInputMap* const before = zpGetInputMap();
    int32_t count = 0;
    ZPFontListEntry* list = zpDocGetFontList(doc, &count);
    const std::string wanted = withoutSubset(fontName);
    int changed = 0, rc = 0;
    std::vector<ZPFont*> done;
    for (int32_t i = 0; list && i < count && !rc; i++) {
      ZPFont* font = list[i].font;
      if (!font || withoutSubset(list[i].name) != wanted) continue;
      bool seen = false;
      for (ZPFont* f : done) seen = seen || f == font;
      if (seen) continue;
      done.push_back(font);
      for (const auto& [code, ch] : mappings)
        if ((rc = dvkFontRemapCode(font, code, ch)) != 0) break;
      if (!rc) rc = dvkFontRemapCommit(doc, font);
      if (!rc) {
        printf("font %s: %zu codes remapped\n", list[i].name, mappings.size());
        changed++;
      }
    }
    // An input map made for the changes goes with them.
    if (!before) dvkInputMapFree(zpSetInputMap(nullptr));
    if (rc) return rc;
    if (!changed) {
      tvtoolUsageError(args.command, "the document has no font named %s", fontName);
      return TVTOOL_USAGE_REFUSED;
    }
    return 0;
  });
}

}  // namespace

static TvCommandRegistration reg({
    "remap", "IN OUT --font NAME --map CODE=HEX... [--password PW]",
    "make codes of a document font read as other characters, keeping what they draw, and save",
    "Every font of the document named NAME (a subset prefix aside) reads each CODE (decimal) as the\n"
    "Unicode character HEX when text is copied, found or exported; the glyphs drawn stay. The\n"
    "changes are written as the font's ToUnicode map and the document is saved as OUT.",
    {"IN", "OUT"}, 2, 2, {{"map", 1, nullptr, true}, {"font", 1, nullptr}}, true, run});
