/*
 * Ties the macro engine to a run context's lifetime. macrosRunwayAttach creates the engine, stores
 * it in runway->macroEngine, registers the families and then scans the layouts; macrosRunwayDetach
 * frees it. Between the two, runwayExpandMacros widens a text, expands it in that engine and
 * narrows the result. gUpperFamilies is shared by all run contexts, so a registrar reaches those
 * attached after it is set.
 */
#include "macros/dvkrunwaymacros.h"

#include <cstdlib>

#include "analysis/runway.h"
#include "macros/dvkbylinemacros.h"
#include "macros/dvkcontrolmacros.h"
#include "macros/dvkdocinfomacros.h"
#include "macros/dvkentitymacro.h"
#include "macros/dvkincludemacros.h"
#include "macros/dvkindentmacros.h"
#include "macros/dvkpagenummacros.h"
#include "macros/dvkparamacros.h"
#include "macros/dvkposmacros.h"
#include "macros/dvkrtfmacros.h"
#include "macros/dvkschemescan.h"
#include "macros/dvkwidgetmacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {
int (*gUpperFamilies)(Runway*) = nullptr;
}  // namespace

void macrosSetUpperFamilies(int (*registrar)(Runway* runway)) { gUpperFamilies = registrar; }

Srep* runwayGetSrep(const Runway* runway) { return runway ? static_cast<Srep*>(runway->macroEngine) : nullptr; }

int runwayRegisterMacros(Runway* runway) {
  if (!runway) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "runwayRegisterMacros");
    return DVK_ERR_INVALID_ARG;
  }
  Srep* engine = srepCreate();
  if (!engine) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The engine must be in the context before the registrations, because registrars that receive
  // just the run context, such as registerRtfMacros, reach the engine through it.
  runway->macroEngine = engine;
  // The families' fixed order; those of later issues take their places between these.
  registerControlMacros(runway);
  registerParaMacros(runway);
  registerWidgetMacros(engine);
  registerPageNumMacros(runway);
  registerIndentMacros(runway);
  addEntityMacro(runway);
  registerDocInfoMacros(runway);
  addBylineMacro(runway);
  addStoryNumMacro(runway);
  addValueMacro(runway);
  addPosMacros(runway);
  addMediaChangeMacros(runway);
  registerRtfMacros(runway);
  addAlignmentMacro(runway);
  registerIncludeMacros(runway);
  if (gUpperFamilies) gUpperFamilies(runway);
  // The registrars' results are not checked, so an error one of them left is cleared here and does
  // not pass for a failure of the attach.
  dvkErrorClear();
  return 0;
}

// Comparing with limit / 2 before doubling keeps size within limit and free of overflow: first
// 1000 with limit 2,072,575 doubles up to 2,048,000 and stops, as that exceeds 1,036,287.
int64_t macroLargestBuffer(int64_t first, int64_t limit) {
  int64_t size = first < 1 ? 1 : first;
  if (size > limit) return 0;
  while (size <= limit / 2) size *= 2;
  return size;
}

char* runwayExpandMacros(Runway* runway, const char* text, int64_t* outLength) {
  if (outLength) *outLength = 0;
  Srep* engine = runwayGetSrep(runway);
  if (!engine || !text) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "runwayExpandMacros");
    return nullptr;
  }
  // The capacity the doubling from MinBuffSize would end at, while below 2,072,576; the text is
  // expanded once in it, so no macro runs again on a retry.
  const int64_t size = macroLargestBuffer(runwayGetLimit(runway, RUNWAY_LIMIT_MIN_BUFF_SIZE), 0x1fa000 - 1);
  if (size == 0) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr("macro expansion"));
    return nullptr;
  }
  ichar* wide = istrFromC(text);
  if (!wide) return nullptr;
  srepSetSchemeScan(engine, runwayIsSchemeScan(runway));
  int64_t length = 0;
  ichar* out = srepExpandAlloc(engine, wide, nullptr, size - 1, &length);
  free(wide);
  if (!out) return nullptr;
  char* result = istrtocAlloc(out);
  free(out);
  if (result && outLength) *outLength = length;
  return result;
}

int macrosRunwayAttach(Runway* runway) {
  if (int rc = runwayRegisterMacros(runway)) return rc;
  srepSetSchemeScan(runwayGetSrep(runway), 0);
  return proformaAddDefault(runway);
}

void macrosRunwayDetach(Runway* runway) {
  if (!runway) return;
  srepFree(runwayGetSrep(runway));
  runway->macroEngine = nullptr;
}
