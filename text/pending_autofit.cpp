#include "text/pending_autofit.h"

#include "edit/zpcharedit.h"
#include "text/zptext.h"
#include "text/zptline.h"

int32_t zpTLRemoveTabChars(ZPTLine* line) {
  int32_t removed = 0;
  // A paragraph whose lines run into each other still ends: no more lines than a page could hold.
  int32_t guard = 1 << 20;
  for (ZPTLine* l = zpTLGetParaFirstLine(line); l && guard-- > 0; l = l->next) {
    for (int32_t i = l->count; i-- > 0;)
      if (zpTextIsTabChar(l->chars[i])) {
        if (int rc = zpTLDropChar(l, i)) return -rc;
        removed++;
      }
    if (zpTLEndsWithParaMark(l)) break;
  }
  return removed;
}
