// Pattern and shading colours of paths and their plain stand-ins.
#include "render/rendpattern.h"

#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "render/rendtype1pattern.h"
#include "runtime/diag.h"

namespace {

// PatternType of a Pattern colour's dictionary; 0 when there is none (shading operators too).
int patternTypeOf(const ZPColour* colour) {
  if (!colour || colour->kind != ZP_CS_PATTERN || !colour->patternDict) return 0;
  ZPObj* type = zpDictGet(colour->patternDict, "PatternType", ZPOBJ_INT);
  dvkErrorClear();
  return type ? static_cast<int>(type->payload.i) : 0;
}

}  // namespace

int ripPatternFillPath(RendStruct* rs, ZPVisual* path, const ZPColour* colour) {
  if (patternTypeOf(colour) == 1) return ripTilingPaintPath(rs, path, colour, 0);
  return dvkErrorNotInVersion("ripPatternFillColour");
}

int ripPatternStrokePath(RendStruct* rs, ZPVisual* path, const ZPColour* colour) {
  if (patternTypeOf(colour) == 1) return ripTilingPaintPath(rs, path, colour, 1);
  return dvkErrorNotInVersion("ripPatternStrokeColour");
}

int ripPatternPlainColour(RendStruct*, const ZPColour*, ZPColour*) {
  return dvkErrorNotInVersion("ripPatternFillColour");
}
