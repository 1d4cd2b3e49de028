#include "text/pending_autofit.h"

#include <algorithm>
#include <vector>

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

namespace {
// The documents whose switch is on; a document is edited by one thread at a time.
thread_local std::vector<const ZPDoc*> fixedReferenceDocs;
}  // namespace

int zpDocSetFixedReferenceSizes(ZPDoc* doc, int on) {
  if (!doc) return 0;
  auto at = std::find(fixedReferenceDocs.begin(), fixedReferenceDocs.end(), doc);
  const int was = at != fixedReferenceDocs.end() ? 1 : 0;
  if (on && !was) fixedReferenceDocs.push_back(doc);
  if (!on && was) fixedReferenceDocs.erase(at);
  return was;
}

int zpDocKeepsReferenceSizes(ZPDoc* doc) {
  return doc && std::find(fixedReferenceDocs.begin(), fixedReferenceDocs.end(), doc) != fixedReferenceDocs.end() ? 1
                                                                                                                  : 0;
}
