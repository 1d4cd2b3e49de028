// tvtool installed-fonts [--cache FILE | --no-cache] [--folder DIR]
//
// Builds the installed font list as the engine does for a document (fontconfig's outline fonts,
// or the font files of one folder) and prints one line per face, sorted:
//   FAMILY<TAB>STYLE<TAB>FILE<TAB>FACE
// The list is read from the cache file when it is up to date, else built from the font files and
// the cache written anew.
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

int tvtoolInstalledFonts(TvArgs& args) {
  if (args.has("cache") && args.has("no-cache"))
    return tvtoolUsageError(args.command, "--cache and --no-cache exclude each other");
  EngineScope engine;
  if (engine.status) return tvtoolError();
  ZPFontListFilter enumerator = zpFontEnumInstalled;
  if (const char* folder = args.value("folder")) {
    if (zpSetSystemFontPath(&folder, 1) != 0) return tvtoolError();
    int32_t kept = 0;
    zpGetSystemFontPath(&kept);
    if (kept == 0) return tvtoolUsageError(args.command, "--folder %s: no such folder", folder);
    enumerator = nullptr;
  }
  char cache[512] = "";
  if (const char* path = args.value("cache")) {
    snprintf(cache, sizeof cache, "%s", path);
  } else if (!args.has("no-cache") && zpFontCacheDefaultPath(cache, sizeof cache) != 0) {
    return tvtoolError();
  }
  zpSetFontCacheFolder(cache);
  dvkErrorClear();
  int32_t count = 0;
  ZPFontListEntry* list = zpSystemFontListGet(nullptr, &count, enumerator);
  if (!list && dvkErrorGetCode()) return tvtoolError();
  std::vector<std::tuple<std::string, std::string, std::string, uint32_t>> lines;
  for (int32_t i = 0; i < count; ++i) {
    const ZPFontListEntry& e = list[i];
    lines.emplace_back(e.family ? e.family : "", e.style ? e.style : "", e.filePath ? e.filePath : "", e.faceIndex);
  }
  zpFontListFree(list, count);
  std::sort(lines.begin(), lines.end());
  for (const auto& [family, style, file, face] : lines)
    printf("%s\t%s\t%s\t%u\n", family.c_str(), style.c_str(), file.c_str(), face);
  return 0;
}
