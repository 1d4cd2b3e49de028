// Opacity groups: forms marked transparency groups and the ExtGState of their opacity (see
// zpopacitygroup.h).
#include "content/zpopacitygroup.h"

#include <cmath>
#include <cstdio>

#include "content/zpgstate.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"

namespace {

// Follows one reference at most. A null value, another kind of object or a reference that does not
// lead to a dictionary gives null, so callers treat a malformed entry like an absent one.
ZPDict* dictOf(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

}  // namespace

int zpFormMakeTransparencyGroup(ZPDict* formDict) {
  if (!formDict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFormMakeTransparencyGroup");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = zpDictGetDoc(formDict);
  ZPDict* group = dictOf(doc, zpDictProbe(formDict, "Group"));
  // A missing Group is no failure here, so an error left by the lookup must not be the code
  // reported if the creation below fails.
  dvkErrorClear();
  if (!group) {
    group = zpDictCreateIndirect(doc);
    if (!group) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpDictPutRef(formDict, "Group", zpDictGetID(group))) return rc;
  }
  if (int rc = zpDictPutBool(group, "I", 0)) return rc;
  if (int rc = zpDictPutBool(group, "K", 0)) return rc;
  if (int rc = zpDictPutName(group, "S", "Transparency")) return rc;
  return zpDictPutName(group, "Type", "Group");
}

ZPDict* zpDocMakeOpacityExtGState(ZPDoc* doc, float opacity, int32_t blendMode) {
  if (!doc) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpDocMakeOpacityExtGState");
    return nullptr;
  }
  ZPDict* dict = zpDictCreateIndirect(doc);
  if (!dict) return nullptr;
  // The chain stops at the first put that returns nonzero. CA covers strokes and ca everything
  // else, so both carry the opacity; SMask None switches off a soft mask still in force.
  if (zpDictPutBool(dict, "AIS", 1) || zpDictPutBool(dict, "SA", 1) || zpDictPutBool(dict, "OP", 0) ||
      zpDictPutBool(dict, "op", 0) || zpDictPutInt(dict, "OPM", 1) || zpDictPutName(dict, "SMask", "None") ||
      zpDictPutName(dict, "Type", "ExtGState") || zpDictPutReal(dict, "CA", opacity) ||
      zpDictPutReal(dict, "ca", opacity) || zpDictPutName(dict, "BM", zpBlendModeName(blendMode)))
    return nullptr;
  return dict;
}

int zpFormSetOpacityGroup(ZPDoc* doc, ZPDict* formDict, ZPDict* resources, float opacity, int32_t blendMode,
                          char* nameOut, size_t nameSize) {
  // 24 bytes hold the longest name: 8 letters of DravikGS, up to 10 digits and the terminator make
  // 19.
  if (!doc || !formDict || !resources || !nameOut || nameSize < 24) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFormSetOpacityGroup");
    return DVK_ERR_INVALID_ARG;
  }
  // NaN passes both range comparisons, so it needs the isfinite test.
  if (!std::isfinite(opacity) || opacity < 0 || opacity > 1) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "opacity %g is not from 0 to 1", static_cast<double>(opacity));
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPDict* states = dictOf(doc, zpDictProbe(resources, "ExtGState"));
  dvkErrorClear();
  bool madeStates = false;
  if (!states) {
    states = zpDictCreate(doc);
    if (!states) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    madeStates = true;
  }
  char name[24];
  // With DravikGS1 and DravikGS3 taken, this stops at DravikGS2. An existing entry is never
  // reused, even for the same opacity.
  for (int n = 1;; n++) {
    snprintf(name, sizeof name, "DravikGS%d", n);
    if (!zpDictFind(states, zpNameIntern(name))) break;
  }
  ZPDict* gs = zpDocMakeOpacityExtGState(doc, opacity, blendMode);
  if (!gs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpDictPutRef(states, name, zpDictGetID(gs))) return rc;
  // A new ExtGState dictionary is hooked in only once it holds its entry, so a failure before this
  // point leaves resources untouched.
  if (madeStates)
    if (int rc = zpDictPutDict(resources, "ExtGState", states)) return rc;
  // The form is marked last, so that a failure of an earlier step leaves it unmarked. The name was
  // free before, so removing it cannot drop another entry.
  if (int rc = zpFormMakeTransparencyGroup(formDict)) {
    zpDictRemove(states, zpNameIntern(name));
    return rc;
  }
  snprintf(nameOut, nameSize, "%s", name);
  return 0;
}
