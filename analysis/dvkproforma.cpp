#include "analysis/dvkproforma.h"

#include <cstring>

#include "analysis/dvkentity.h"
#include "analysis/runway.h"

int32_t proformaEntityIds(Runway* runway, int32_t* ids, int32_t room) {
  if (!runway || !ids || room <= 0) return 0;
  const int32_t current = runwayGetProForma(runway);
  if (current < 0 || current >= runwayGetProFormaCount(runway)) return 0;
  const ichar* layout = nullptr;
  if (proformaGetLayout(runway, current, &layout) != 0 || !layout) return 0;
  const int32_t entities = entityGetCount(runway);
  int32_t n = 0;
  // The layout is bounded by its terminator; names longer than the buffer are cut.
  for (const ichar* p = layout; *p && n < room;) {
    if (*p != u'[') {
      p++;
      continue;
    }
    char name[128];
    int32_t length = 0;
    for (p++; *p && *p != u']'; p++)
      if (length < 127) name[length++] = *p < 128 ? static_cast<char>(*p) : '?';
    if (length && (name[length - 1] == '*' || name[length - 1] == '+' || name[length - 1] == '?')) length--;
    name[length] = 0;
    for (int32_t i = 0; length && i < entities; i++) {
      const char* entity = entityGetName(runway, i);
      if (entity && strncmp(entity, name, static_cast<size_t>(length)) == 0) {
        ids[n++] = i;
        break;
      }
    }
  }
  return n;
}
