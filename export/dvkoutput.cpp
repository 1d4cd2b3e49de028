/*
 * Turns macro text, plain text, pages and outlines into characters and hands them to the nozzles
 * on a document's run context. Macro text passes through expandMacroText, which maps while it
 * expands, and is then written unmapped by outputToNozzles; plain text skips the expansion and is
 * mapped just before writing. The page functions borrow the run context: they set its document,
 * page or style, collect a new text for the caller, and then reset what they set.
 * outputStyleGalleys runs the output driver into a null nozzle for its side effects on the boxes.
 */
#include "export/dvkoutput.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "annots/dvkannot.h"
#include "annots/zpbookmarks.h"
#include "document/dvkdoc.h"
#include "fonts/dvkcharmap.h"
#include "export/dvknozzle.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkstyle.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "analysis/runway.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "export/dvklinkmacros.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// The text through the map (as it is without one), as a new text.
ichar* mapText(DVKOutputMap* map, const ichar* text, int64_t* length) {
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return nullptr;
  ichar* out = nullptr;
  if (dvkOutputMapAppend(map, buffer, text) == 0) {
    int64_t bytes = 0;
    out = reinterpret_cast<ichar*>(dvkBufferDupData(buffer, &bytes, "OutputText buff"));
    // The buffer counts bytes while callers count 16-bit characters, so 10 bytes give a length of
    // 5. On failure *length is left alone, which is why callers set it to 0 beforehand.
    if (out && length) *length = bytes / static_cast<int64_t>(sizeof(ichar));
  } else {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("macro expansion"));
  }
  dvkBufferFree(buffer);
  return out;
}

}  // namespace

// NULL has two meanings here: a NULL text clears the error first, while a failure leaves a code
// for dvkErrorCodeOr to pick up. The run context still points at doc on return, so a caller that
// borrowed it must reset that itself.
ichar* expandMacroText(DVKDoc* doc, DVKOutputMap* map, const ichar* text, int64_t* length) {
  if (length) *length = 0;
  if (!text) {
    dvkErrorClear();
    return nullptr;
  }
  if (!doc) return mapText(map, text, length);
  Runway* runway = doc->runway;
  runwaySetDoc(runway, doc);
  Srep* engine = runwayGetSrep(runway);
  if (!engine) {
    DVKERR(DVK_ERR_NOT_READY, "%s", zpGStrTr("The run context has no macro engine"));
    return nullptr;
  }
  // One expansion with room for what the doubling from MinBuffSize would reach: a retry would
  // run every macro of the text again (counters, written marks, pending destinations).
  const int64_t size = macroLargestBuffer(runwayGetLimit(runway, RUNWAY_LIMIT_MIN_BUFF_SIZE), 0x7fffff);
  if (size == 0) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, zpGStrTr("%d bytes required"), runwayGetLimit(runway, RUNWAY_LIMIT_MIN_BUFF_SIZE));
    return nullptr;
  }
  srepSetSchemeScan(engine, runwayIsSchemeScan(runway));
  ichar* out = srepExpandAlloc(engine, text, map, size - 1, length);
  if (!out) {
    const int code = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (code == DVK_ERR_BUFFER_TOO_SMALL) {
      // Reports the next doubling, twice the size that was just too small.
      DVKERR(code, zpGStrTr("%d bytes required"), static_cast<int>(size * 2));
    } else {
      // The message is copied because the DVKERR below records a new error while it is still
      // formatting the old text.
      const std::string message = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
      char* shown = istrtocAlloc(text);
      DVKERR(code, zpGStrTr("Macro %s in %s"), message.c_str(), shown ? shown : "");
      free(shown);
    }
  }
  return out;
}

// A failing nozzle doesn't keep the text from those below it; the first error is remembered and
// returned at the end. With mapIt 0 the map is ignored, as needed for text that expandMacroText
// has already mapped.
int outputToNozzles(DVKDoc* doc, DVKOutputMap* map, const ichar* text, int mapIt) {
  Runway* runway = doc ? doc->runway : nullptr;
  if (!runway || !text) return 0;
  ichar* mapped = nullptr;
  if (mapIt) {
    // Only mapped: text from the document is never read as macros.
    int64_t length = 0;
    mapped = mapText(map, text, &length);
    if (!mapped) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  const ichar* out = mapped ? mapped : text;
  int rc = 0;
  for (int32_t i = runway->nozzleTop; i >= 0; i--) {
    DVKNozzle* nozzle = runway->nozzles[i];
    if (!nozzle) continue;
    // The write stands before the rc test so that it still happens after an earlier nozzle has
    // failed.
    if (nozzle->writeText && nozzle->writeText(nozzle, out) < 0 && rc == 0) {
      rc = dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    }
    // Tested after the write, so the stopping nozzle gets the text itself, and it stops the walk
    // even when its write failed.
    if (nozzle->stop) break;
  }
  free(mapped);
  return rc;
}

int outputText(DVKDoc* doc, DVKOutputMap* map, const ichar* text) { return outputToNozzles(doc, map, text, 1); }

// The map is checked before the text, so a style without one is an error even for empty text. The
// style stays set on the run context afterwards.
int outputMacroText(DVKDoc* doc, DVKStyle* style, const ichar* text) {
  DVKOutputMap* map = dvkStyleGetOutputMap(style);
  if (!map) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("No output map set in style"));
    return DVK_ERR_SYNTAX;
  }
  if (!text || !*text) return 0;
  Runway* runway = doc ? doc->runway : nullptr;
  runwaySetStyle(runway, style);
  // Must come before the expansion, which copies this flag into the engine.
  runwaySetSchemeScan(runway, 0);
  int64_t length = 0;
  ichar* expanded = expandMacroText(doc, map, text, &length);
  if (!expanded) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The expansion has mapped the text already.
  int rc = outputToNozzles(doc, map, expanded, 0);
  free(expanded);
  return rc;
}

int outputMacroTextC(DVKDoc* doc, DVKStyle* style, const char* text) {
  // NULL is passed on rather than answered here, so that the check for an output map still
  // applies.
  if (!text) return outputMacroText(doc, style, nullptr);
  ichar* wide = istrFromC(text);
  if (!wide) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = outputMacroText(doc, style, wide);
  free(wide);
  return rc;
}

// ---- A page through a style ------------------------------------------------------------------

ichar* dvkPageExpandStyle(DVKPage* page, DVKStyle* style, int32_t* outLength) {
  if (outLength) *outLength = 0;
  if (!page || !page->document || !style) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPageExpandStyle");
    return nullptr;
  }
  DVKDoc* doc = page->document;
  Runway* runway = doc->runway;
  // The page is written into memory; whatever the run context writes to stays as it was.
  DVKNozzle* memory = dvkMemNozzleCreate(runway);
  if (!memory) return nullptr;
  // The text is escaped as it would be for the nozzle it stands in for.
  if (runway && runway->nozzleTop >= 0 && runway->nozzles[runway->nozzleTop])
    dvkNozzleSetMarkup(memory, runway->nozzles[runway->nozzleTop]->markup);
  if (runwayPushNozzle(runway, memory) != 0) {
    // A nozzle that was not pushed is still owned here; once pushed, the pop closes and frees it.
    memory->close(memory);
    return nullptr;
  }
  runwaySetDoc(runway, doc);
  const int rc = outputZone(page, style, 0);
  int64_t length = 0;
  // The text has to be copied out before the pop frees the nozzle. After an error the partial page
  // is dropped.
  ichar* out = rc ? nullptr : dvkMemNozzleGetText(memory, &length);
  runwayPopNozzle(runway);
  runwaySetDoc(runway, nullptr);
  if (!out) return nullptr;
  // Just the reported length is capped at INT32_MAX; the text itself is not shortened.
  if (outLength) *outLength = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
  return out;
}

ichar* dvkPageExpandMacros(DVKPage* page, DVKStyle* style, const ichar* text, int32_t* outLength) {
  if (outLength) *outLength = 0;
  if (!page || !page->document) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPageExpandMacros");
    return nullptr;
  }
  DVKDoc* doc = page->document;
  Runway* runway = doc->runway;
  // The page's macros read the current page; the run context gets its state back afterwards.
  DVKStyle* previous = runwayGetStyle(runway);
  runwaySetDoc(runway, doc);
  doc->currentPage = page->pageIndex;
  runwaySetStyle(runway, style);
  int64_t length = 0;
  ichar* out = expandMacroText(doc, dvkStyleGetOutputMap(style), text, &length);
  // There is no return between the setup and this point, so a failed expansion resets the run
  // context as well.
  doc->currentPage = -1;
  runwaySetStyle(runway, previous);
  runwaySetDoc(runway, nullptr);
  if (outLength) *outLength = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
  return out;
}

ichar* dvkPageExpandMacrosC(DVKPage* page, DVKStyle* style, const char* text8, int32_t* outLength) {
  if (outLength) *outLength = 0;
  // Tested before the page, so a NULL text gives NULL with no error recorded even when the page is
  // invalid.
  if (!text8) {
    dvkErrorClear();
    return nullptr;
  }
  ichar* wide = istrFromC(text8);
  if (!wide) return nullptr;
  ichar* out = dvkPageExpandMacros(page, style, wide, outLength);
  free(wide);
  return out;
}

// ---- The outline -----------------------------------------------------------------------------

int dvkDocExportOutline(DVKDoc* doc, DVKStyle* style) {
  // A style with bookmark markup writes the outline as a bookmark list; the loop below serves
  // styles that have none.
  if (dvkStyleHasBookmarkMarkup(style)) return dvkDocWriteBookmarks(doc, style);
  std::vector<ZPDict*> items;
  if (int rc = dvkDocGetOutlineItems(doc, &items)) return rc;
  DVKOutputMap* map = dvkStyleGetOutputMap(style);
  static const ichar kLineEnd[] = u"\n";
  for (ZPDict* item : items) {
    ZPObj value;
    ichar* title = zpBookmarkGetiTitle(zpObjSetDict(item, &value));
    int rc = title ? outputText(doc, map, title) : 0;
    free(title);
    // The line end goes out unmapped, so the map cannot replace it. An item without a title still
    // gets one and leaves an empty line.
    if (rc == 0) rc = outputToNozzles(doc, map, kLineEnd, 0);
    if (rc != 0) return rc;
  }
  return 0;
}

int dvkDocExportSynthBookmarks(DVKDoc* doc, DVKStyle* style) {
  if (!doc || !doc->synthBookmarks) return 0;
  return dvkDocWriteSynthBookmarks(doc, style);
}

int outputStyleGalleys(Runway* runway, DVKGalley** boxes, int32_t count) {
  if (!boxes || count <= 0) return 0;
  DVKOutputMap* map = dvkOutputMapCreate();
  DVKStyle* style = map ? dvkStyleCreate() : nullptr;
  // One test covers both allocations, since style is also NULL when the map could not be created.
  if (!style) {
    dvkOutputMapFree(map);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  auto** items = reinterpret_cast<DVKDItem**>(boxes);
  // What the pass writes is swallowed: only the styles it gives stay.
  DVKNozzle* sink = runway ? nullNozzleCreate() : nullptr;
  // Having no sink is an error just when there is a run context; without one, outputToNozzles
  // writes nothing anyway.
  int rc = runway && !sink ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
  // If the push fails the sink is closed here, and rc then skips the block whose pop would
  // otherwise free it.
  if (!rc && sink && (rc = runwayPushNozzle(runway, sink)) != 0 && sink->close) sink->close(sink);
  if (!rc) {
    rc = runwayAddDisplayItems(runway, items, count);
    dvkStyleSetOutputMap(style, map);
    for (int32_t i = 0; i < count && !rc; i++)
      if (boxes[i]) rc = ditemOutput(&boxes[i]->hdr, style, 0);
    // Reached after a failed item too, so the stack is left as it was found.
    if (sink) runwayPopNozzle(runway);
  }
  dvkStyleFree(style);
  dvkOutputMapFree(map);
  runwayResetDisplayList(runway);
  // outputBuildDisplayList leaves out items marked as written, so marks left by this pass would
  // keep the boxes out of a later export.
  ditemClearMarks(items, count);
  return rc;
}
