// Text-shaping error records of a document.
#include "text/zpshaping.h"

#include "document/zpdoc.h"

void zpDocFreeShapingErrors(ZPDoc* doc) {
  // Shaping records are made by the shaping engine; no document holds any before it runs.
  if (doc) doc->shapingErrors = nullptr;
}
