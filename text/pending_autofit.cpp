#include "text/pending_autofit.h"

#include <algorithm>
#include <vector>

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
