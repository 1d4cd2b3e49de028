// Font names as shown to people.
#include <cstring>

#include "runtime/fontname.h"
#include "runtime/global.h"

const char* dvkFontDisplayName(const char* name) {
  char* out = dvkGlobalScratch()->fontName;
  const size_t room = sizeof dvkGlobalScratch()->fontName - 1;
  size_t o = 0;
  if (name) {
    auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    for (size_t i = 0; name[i] && name[i] != ',' && o < room; i++) {
      char c = name[i];
      // A space before a capital that starts a word; none after a space already there.
      if (i > 0 && isUpper(c) && !isUpper(name[i - 1]) && name[i - 1] != '-' && name[i - 1] != ' ') {
        if (o + 1 >= room) break;
        out[o++] = ' ';
      }
      out[o++] = c;
    }
  }
  out[o] = 0;
  return out;
}

const char* dvkFontNameSkipSubset(const char* name) {
  if (!name) return nullptr;
  if (strnlen(name, 7) == 7 && name[6] == '+' && strcmp(name + 6, "+TVEF") != 0) return name + 7;
  return name;
}
