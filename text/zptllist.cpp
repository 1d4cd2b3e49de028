// List labels during reflow.
#include "text/zptllist.h"

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

int zpTLChainApplyListLabels(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first || !zpGetDoBullets()) return 0;
  ZPDoc* doc = first->page ? first->page->doc : nullptr;
  if (zpArrayGetCount(zpDocGetNamedStyles(doc, zpNameIntern("Bullet"))) == 0) return 0;
  for (ZPTLine* para = first; para; para = zpTLGetNextPara(para)) {
    if (!para->needsReflow) continue;
    ZPObj* type = zpTLGetParaAttr(para, "ListType");
    if (type && zpObjGetInt(type) != 0) return dvkErrorNotInVersion(__func__);
  }
  return 0;
}

int zpTLSetListLevel(ZPTLine*, ZPDict*, int32_t, int32_t) {
  dvkErrorNotInVersion("zpTLSetListLevel");
  return 0;
}
