// What the export writes of an editor document through a style: macro texts, the outline or the
// synthetic bookmarks into memory, and pro-forma layouts.
#include "export/dvkdocoutput.h"

#include <cstdlib>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkproforma.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkentityoutput.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkstyle.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

// The document and the style are set in the run context and stay set after the return; page -1
// means that no page is current meanwhile. A NULL text also gives NULL, but with the error
// cleared, so a caller can tell it from a failure.
ichar* dvkDocExpandMacrosIStr(DVKDoc* dvkdoc, DVKStyle* style, const ichar* text, int64_t* length) {
  if (length) *length = 0;
  if (!text) {
    dvkErrorClear();
    return nullptr;
  }
  if (!dvkdoc) return nullptr;
  Runway* runway = dvkdoc->runway;
  runwaySetDoc(runway, dvkdoc);
  dvkdoc->currentPage = -1;
  runwaySetStyle(runway, style);
  runwaySetSchemeScan(runway, 0);
  return expandMacroText(dvkdoc, dvkStyleGetOutputMap(style), text, length);
}

ichar* dvkDocExpandMacros(DVKDoc* dvkdoc, DVKStyle* style, const char* text, int64_t* length) {
  if (length) *length = 0;
  if (!text) {
    dvkErrorClear();
    return nullptr;
  }
  if (!dvkdoc) return nullptr;
  ichar* wide = istrFromC(text);
  if (!wide) return nullptr;
  ichar* out = dvkDocExpandMacrosIStr(dvkdoc, style, wide, length);
  free(wide);
  return out;
}

int dvkDocOutputMacroText(DVKDoc* dvkdoc, DVKStyle* style, const char* text) {
  if (!dvkdoc) return 0;
  Runway* runway = dvkdoc->runway;
  // The document that was current is put back whether or not the output succeeded, so this can run
  // while another document is being written.
  DVKDoc* previous = runwayGetDoc(runway);
  runwaySetDoc(runway, dvkdoc);
  int rc = outputMacroTextC(dvkdoc, style, text);
  runwaySetDoc(runway, previous);
  return rc;
}

ichar* dvkDocExportToMemory(DVKDoc* dvkdoc, DVKStyle* style, int64_t* length, int mode) {
  if (length) *length = 0;
  if (!dvkdoc) return nullptr;
  Runway* runway = dvkdoc->runway;
  DVKNozzle* nozzle = dvkMemNozzleCreate(runway);
  if (!nozzle) return nullptr;
  if (runwayPushNozzle(runway, nozzle) != 0) {
    // A nozzle that was not pushed is closed directly; after a successful push the pop at the end
    // is its one release here.
    nozzle->close(nozzle);
    return nullptr;
  }
  runwaySetDoc(runway, dvkdoc);
  runwaySetStyle(runway, style);
  int rc = mode ? dvkDocExportSynthBookmarks(dvkdoc, style) : dvkDocExportOutline(dvkdoc, style);
  ichar* text = nullptr;
  if (rc == 0) {
    int64_t n = 0;
    // Taken before the pop, since the nozzle must not be used after it. On failure the length
    // stays 0.
    text = dvkMemNozzleGetText(nozzle, &n);
    if (text && length) *length = n;
  }
  runwayPopNozzle(runway);
  return text;
}

int dvkDocApplyProForma(DVKDoc* dvkdoc, int32_t id, DVKStyle* style) {
  if (!dvkdoc) return 0;
  Runway* runway = dvkdoc->runway;
  if (id < 0 || id >= runwayGetProFormaCount(runway)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("ProForma id out of range"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (!runway || runway->displayCount <= 0 || !runway->displayList) return 0;
  // Writing a layout anew needs the marks gone at several depths: the items of the display list
  // here, then the paragraphs and words taken out of galleys.
  ditemClearMarks(runway->displayList, runway->displayCount);
  runway->currentProForma = id;
  if (runway->displayList[0]) dvkdoc->currentPage = runway->displayList[0]->pageIndex;
  runwayClearDisplayMarks(runway);
  // The grammar is re-armed too: a layout written again writes its once-only entities again.
  entityClearGatherMarks(runway);
  // entityMacroWrite refuses another item to a non-repeating node whose count is above 0, so the
  // counts start over.
  schemeNodeResetCounts(proformaGetEntities(runway, id));
  const ichar* layout = nullptr;
  int rc = proformaGetLayout(runway, id, &layout);
  if (rc != 0) return rc;
  return outputMacroText(dvkdoc, style, layout);
}
