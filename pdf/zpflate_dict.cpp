// Decode parameters of the Flate feed read from dictionaries.
#include "pdf/zpfdict.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"

namespace {
// The entry when the dictionary holds the key, without recording an error for a missing one.
bool hasKey(ZPDict* dict, const char* key) {
  // A key text that was never interned cannot be in a dictionary, because entries are looked up by
  // ZPName. zpNameFind answers that without adding the text to the name table.
  if (!dict) return false;
  ZPName* name = zpNameFind(key);
  return name && zpDictFind(dict, name);
}
}  // namespace

int zpDecodeParmHas(ZPDict* dict, const char* key) { return hasKey(dict, key) ? 1 : 0; }

int32_t zpDecodeParmInt(ZPDict* dict, const char* key, int32_t def) {
  if (!hasKey(dict, key)) return def;
  // The key is known to exist here, so a NULL value means it is not a usable number, and def
  // stands in. A real 2.9 gives 2.
  ZPObj* value = zpDictGetNumber(dict, key);
  return value ? zpObjGetInt(value) : def;
}

int zpDecodeParmBool(ZPDict* dict, const char* key, int def) {
  if (!hasKey(dict, key)) return def;
  ZPObj* value = zpDictGet(dict, key, ZPOBJ_BOOL);
  return value ? (zpObjGetBool(value) ? 1 : 0) : def;
}

int zpFlateParamsFromDict(ZPDict* parms, ZPFlateParams* params) {
  if (!params) return 0;
  zpFlateParamsDefault(params);
  params->predictor = zpDecodeParmInt(parms, "Predictor", 1);
  // With predictor 1 the other three keys are not looked at, so a malformed Columns beside it
  // records no error and the defaults set above remain.
  if (params->predictor != 1) {
    params->columns = zpDecodeParmInt(parms, "Columns", 1);
    params->colors = zpDecodeParmInt(parms, "Colors", 1);
    params->bitsPerComponent = zpDecodeParmInt(parms, "BitsPerComponent", 8);
  }
  return 0;
}

ZPFeed* zpFlateFeedCreate(ZPFeed* underlying, int64_t size, ZPDict* parms) {
  ZPFlateParams params;
  zpFlateParamsFromDict(parms, &params);
  return zpFlateFeedCreateParams(underlying, size, &params);
}
