// Tab orders of fields and names of images (see zpnumbering.h).
#include "edit/zpnumbering.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlselect.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptlfield.h"
#include "content/zpdisplaylist.h"

void zpPageForEachField(ZPPage* page, void (*callback)(ZPTLSelect* run, void* user), void* user) {
  if (!page || !callback) return;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  // Each call marks one more field visited, so the walk ends; the last call clears the marks.
  while (zpDocFindNextField(page, &line, &index)) {
    ZPTLSelect* run = line ? zpTLSelectFieldAt(line, index) : nullptr;
    if (!run) continue;
    callback(run, user);
    free(run);
  }
}

int32_t zpPageClearTabOrders(ZPPage* page) {
  int32_t seen = 0;
  struct Walk {
    int32_t* seen;
  } walk{&seen};
  zpPageForEachField(
      page,
      [](ZPTLSelect* run, void* user) {
        zpStyleRemoveTabOrder(zpTLSelectGetFieldDict(run));
        (*static_cast<Walk*>(user)->seen)++;
      },
      &walk);
  dvkErrorClear();
  return seen;
}

char* zpFieldGetTabOrder(ZPDict* field) {
  if (!field) return nullptr;
  char* text = zpStyleGetStr(field, "TabOrder");
  if (!text) dvkErrorClear();
  return text;
}

int zpPageAssignTabOrder(ZPPage* page, ZPPoint point, int32_t number, ZPDict** field) {
  if (field) *field = nullptr;
  ZPVisual* character = page ? zpPageFindTextAt(page, point.x, point.y) : nullptr;
  ZPDict* dict = character ? zpTextGetFieldDict(character) : nullptr;
  if (!dict) return 0;
  // A field is numbered once: the first click on it counts.
  if (char* old = zpFieldGetTabOrder(dict)) {
    free(old);
    return 0;
  }
  const std::string text = std::to_string(number);
  if (zpStyleSetStr(dict, "TabOrder", text.c_str()) != 0) return 0;
  if (field) *field = dict;
  return 1;
}

int32_t zpPageNameImages(ZPPage* page, ZPVisual* const* visuals, int32_t count, const char* prefix, int32_t* counter,
                         int32_t scale) {
  if (!page || !visuals || !prefix || !counter) return 0;
  int32_t named = 0;
  for (int32_t i = 0; i < count; i++) {
    ZPVisual* v = visuals[i];
    if (!v || !zpVisualIsImage(v)) continue;
    // The first number of the prefix that no image of the page (inside groups too) has taken.
    std::string name;
    for (;;) {
      name = std::string(prefix) + "-" + std::to_string(*counter);
      if (!zpPageHasImageName(page, name.c_str()) || *counter == INT32_MAX) break;
      (*counter)++;
    }
    const char* old = zpImageGetName(v, 0);
    if (!old || !strstr(old, prefix)) {
      if (zpImageSetName(v, name.c_str()) == 0) {
        if (*counter < INT32_MAX) (*counter)++;
        named++;
      } else {
        dvkErrorClear();
      }
    }
    if (zpImageSetScale(v, scale) != 0) dvkErrorClear();
  }
  return named;
}
