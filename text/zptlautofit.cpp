#include "text/zptlautofit.h"

#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

int zpGalleyGetAutofitMode(ZPTextGalley* box) {
  if (!box) return 0;
  ZPTLine* first = zpTLGetFirstLine(box->firstLine);
  ZPTextGalley* head = first && first->galley ? first->galley : box;
  if (head->vAlign == 'F') return 1;
  if (head->galleyId == 0 || !head->attribs) return 0;
  return zpStyleGetInt(head->attribs, "DoShrink") != 0 || zpStyleGetInt(head->attribs, "DoStretch") != 0 ? 3 : 0;
}

// The searches over spacing, leading, paragraph space, sizes and the font scale are not built yet.
int zpTLAutofitReflow(ZPTLine*, ZPJustifyFontCallback, void*) { return dvkErrorNotInVersion(__func__); }
