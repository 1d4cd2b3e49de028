// Decoration records are not kept on characters yet: what can be answered without them is that a
// page without stored decoration marks, and without ruled lines to take over, has nothing to do.
#include "text/zptldecorate.h"

#include <cstring>

#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zptline.h"

namespace {

bool isDecorationMark(const ZPVisual* v) {
  if (v->type != ZPVISUAL_DP && v->type != ZPVISUAL_MP) return false;
  if (v->tag.kind != ZPOBJ_NAME || !v->tag.payload.name) return false;
  const char* tag = v->tag.payload.name->text;
  return strcmp(tag, "DvkTDD") == 0 || strcmp(tag, "DvkTDA") == 0;
}

// Whether any line of the chain holds a character outside the control font.
bool chainHasText(ZPTLine* first) {
  int64_t guard = 1 << 20;
  for (ZPTLine* line = zpTLGetFirstLine(first); line && guard-- > 0; line = line->next)
    for (int32_t i = 0; i < line->count; i++)
      if (line->chars[i] && !zpTextIsSpecialFontChar(line->chars[i])) return true;
  return false;
}

}  // namespace

int zpTLDetectDecorations(ZPTLine* first) {
  ZPPage* page = zpTLGetPage(first);
  if (!page || page->tooComplex) return 0;
  bool paths = false;
  for (ZPVisual* v = page->head.next; v; v = zpVisualWalkNext(v)) {
    if (isDecorationMark(v)) return dvkErrorNotInVersion(__func__);
    if (v->type == ZPVISUAL_PATH) paths = true;
  }
  if (paths && zpGetDetectUnderlines() && chainHasText(first)) return dvkErrorNotInVersion(__func__);
  return 0;
}
