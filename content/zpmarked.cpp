#include "content/zpmarked.h"
#include <cstring>
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"

namespace {
int pushBool(ZPParseContext* context, int flag) {
  ZPObj value;
  return zpParseContextPush(context, zpObjSetBool(flag, &value));
}
}  // namespace

int zpfTrue(ZPParseContext* context, ZPObj*) { return pushBool(context, 1); }
int zpfFalse(ZPParseContext* context, ZPObj*) { return pushBool(context, 0); }

int zpMCPushLayer(ZPParseContext* context, ZPDict* dict) {
  if (!context || !dict) return 0;
  ZPObj* type = zpDictFind(dict, zpNameFind("Type")) ? zpDictGet(dict, "Type", ZPOBJ_NAME) : nullptr;
  const char* kind = type ? zpNameGetStr(type->payload.name) : "";
  if (strcmp(kind, "OCG") != 0 && strcmp(kind, "OCMD") != 0) {
    dvkErrorClear();
    return 0;
  }
  // The private mark lets EMC know that its properties pushed a layer; the writer leaves it out.
  ZPObj mark{};
  mark.kind = ZPOBJ_OPERATOR;
  zpDictPut(dict, zpNameIntern("Is_OCG"), &mark);
  if (context->layerTop >= 0) {
    for (int32_t i = 0; i <= context->layerTop; i++) {
      if (context->layerStack[i] == dict) {
        dvkTrace(__FILE__, __LINE__, "Layer already in OC stack\n");
        return 1;
      }
    }
    // An indirect parent is stored as a reference, so that the written file never nests layers
    // inside each other.
    auto* parent = static_cast<ZPDict*>(context->layerStack[context->layerTop]);
    ZPObj value{};
    if (uint32_t id = zpDictGetID(parent)) {
      zpObjSetRef(id, &value);
    } else {
      zpObjSetDict(parent, &value);
    }
    if (parent != dict) zpDictPut(dict, zpNameIntern("Parent"), &value);
  }
  if (context->layerTop + 1 >= ZP_LAYERSTACK_SIZE) {
    dvkTrace(__FILE__, __LINE__, "*** Layer Stack Overflow ***\n");
    return 1;
  }
  context->layerStack[++context->layerTop] = dict;
  return 1;
}
