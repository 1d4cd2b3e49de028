/*
 * Runs the layouts through the macro engine without an output text, so that layout errors show up
 * when a run context is set up. schemeScan swaps a zeroed document into the run context and raises
 * the scan flag in both context and engine, since each keeps its own; all three are put back on
 * success and on failure. proformaAddDefault needs an engine already in place, because it ends
 * with a scan of all pro-formas, not just the new one.
 */
#include "macros/dvkschemescan.h"

#include <cstdlib>
#include <string>

#include "analysis/dvkproforma.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "fonts/dvkcharmap.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

int schemeScan(Runway* runway) {
  auto* engine = runway ? static_cast<Srep*>(runway->macroEngine) : nullptr;
  if (!engine) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "schemeScan");
    return DVK_ERR_INVALID_ARG;
  }
  DVKOutputMap* map = dvkOutputMapCreate();
  if (!map) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  auto* blank = static_cast<DVKDoc*>(dvkCalloc(sizeof(DVKDoc), "Dummy Document"));
  if (!blank) {
    dvkOutputMapFree(map);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No room for blank document"));
    return DVK_ERR_NO_MEMORY;
  }
  blank->runway = runway;
  DVKDoc* previous = runwayGetDoc(runway);
  runwaySetDoc(runway, blank);
  runwaySetSchemeScan(runway, 1);
  srepSetSchemeScan(engine, 1);
  int rc = 0;
  for (int32_t id = 0; id < runwayGetProFormaCount(runway); id++) {
    const ichar* layout = nullptr;
    if (proformaGetLayout(runway, id, &layout) != 0 || !layout) {
      dvkErrorClear();
      break;
    }
    runway->currentProForma = id;
    // Clears what an earlier scan recorded, so a repeated scan starts from an empty grammar.
    proformaClearGrammar(runway, id);
    int64_t length = 0;
    rc = srepExpand(engine, nullptr, &length, layout, map);
    if (rc != 0) {
      // Copied first, because DVKERR replaces the error this message belongs to.
      const std::string message = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
      const char* name = proformaGetName(runway, id);
      DVKERR(rc, zpGStrTr("Scheme failed in '%s'; %s\n"), name ? name : "", message.c_str());
      break;
    }
  }
  dvkOutputMapFree(map);
  free(blank);
  runwaySetDoc(runway, previous);
  runwaySetSchemeScan(runway, 0);
  srepSetSchemeScan(engine, 0);
  return rc;
}

int proformaAddDefault(Runway* runway) {
  const int32_t id = dvkProFormaCreate(runway);
  if (id < 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = proformaSetLayout(runway, id, u"[Headline*][SubHead*][Byline][Text*][Photo*]")) return rc;
  return schemeScan(runway);
}
