#include "fonts/zpcmap.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"

int zpCMapPopOp(ZPParseContext* context, ZPObj*) {
  if (zpParseContextCount(context) < 1) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "pop");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  zpParseContextPop(context);
  return 0;
}

int zpCMapDupOp(ZPParseContext* context, ZPObj*) {
  if (zpParseContextCount(context) < 1) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "dup");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  // Copied first: the push may grow the stack and move the top.
  ZPObj top = *zpParseContextPeek(context, 0);
  return zpParseContextPush(context, &top);
}
