// The save driver: settles the document for writing, runs the writer over every object and puts
// everything it changed for the save back, also when the save fails.
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/zpdoc.h"
#include "fonts/zpcidgiduni.h"
#include "fonts/zpdocsubset.h"
#include "fonts/zppdfafonts.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "document/zprecordhooks.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "document/zpdoccollection.h"
#include "pdf/zpsettings.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "pdf/save/zpoptimise.h"
#include "pdf/save/zppdfa.h"
#include "pdf/save/zpsave.h"
#include "pdf/save/zpsave_internal.h"
#include "security/zpsecurity_save.h"

namespace {

// What the driver changes on the document and the thread for one save, put back when it ends.
struct SaveScope {
  ZPDoc* doc;
  int32_t pallex;
  int32_t rebuilt;
  int outputMode;
  uint8_t pdf14;
  bool restoreRebuilt = false;
  explicit SaveScope(ZPDoc* d)
      : doc(d), pallex(zpGetAddPallexInfo()), rebuilt(d->file.xrefRebuilt), outputMode(zpDocInOutputMode(d)),
        pdf14(zpGetSavePDF14()) {}
  ~SaveScope() {
    zpSetSavePDF14(pdf14);
    if (restoreRebuilt) doc->file.xrefRebuilt = rebuilt;
    zpDocSetOutputMode(doc, outputMode);
    zpDocRestoreHiddenEntries(doc);
    zpDocRestoreFontNames(doc);
    zpSetAddPallexInfo(pallex);
  }
};

int notAvailable(const char* what) {
  DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", zpGStrTr(what));
  return DVK_ERR_NOT_AVAILABLE;
}

// Pages with unsaved edits keep them through a save that leaves the document in use.
void markEditedPages(ZPDoc* doc) {
  for (int32_t i = 0; doc->pages && i < doc->pageCount; i++) {
    ZPPage* page = doc->pages[i];
    if (!page || !page->dict || zpPageGetEditCount(page) == 0) continue;
    zpDictPutInt(page->dict, "EditedPage", 1);
  }
}

}  // namespace

int32_t zpSerialiseListOmitted(const ZPDoc* doc, uint32_t* refs, int32_t max) {
  int32_t n = 0;
  for (int32_t i = 0; doc && doc->file.xref && i < doc->file.xref->count; i++) {
    const ZPXRefEntry& entry = doc->file.xref->entries[i];
    if (!entry.inUse || entry.state != ZPSTATE_OMITTED) continue;
    if (refs && n < max) refs[n] = entry.ref;
    n++;
  }
  return n;
}

void zpSerialiseOmittedPages(ZPDoc* doc, const uint32_t* refs, int32_t count, int32_t* pages) {
  if (!refs || !pages || count <= 0) return;
  std::unordered_map<uint32_t, int32_t> wanted;
  for (int32_t k = 0; k < count; k++) {
    pages[k] = -1;
    wanted.emplace(refs[k], k);
  }
  if (!doc || !doc->pageRefs) return;
  // One walk over the pages in order: an object met under an earlier page is that page's, so what
  // was visited once needs no second visit.
  std::unordered_set<uint32_t> visited;
  std::unordered_set<const void*> entered;
  std::unordered_set<uint32_t> pageSet(doc->pageRefs, doc->pageRefs + doc->pageCount);
  size_t found = 0;
  for (int32_t p = 0; p < doc->pageCount && found < wanted.size(); p++) {
    std::vector<ZPObj> stack;
    ZPObj start;
    zpObjSetRef(static_cast<uint32_t>(doc->pageRefs[p]), &start);
    stack.push_back(start);
    while (!stack.empty()) {
      ZPObj v = stack.back();
      stack.pop_back();
      if (v.kind == ZPOBJ_REF) {
        uint32_t ref = v.payload.ref;
        if (!visited.insert(ref).second) continue;
        if (auto it = wanted.find(ref); it != wanted.end()) {
          if (pages[it->second] < 0) {
            pages[it->second] = p;
            found++;
          }
          continue;
        }
        // Another page's objects are that page's.
        if (ref != static_cast<uint32_t>(doc->pageRefs[p]) && pageSet.count(ref)) continue;
        ZPObj* resolved = zpXRefIsUsed(doc, ref) ? zpDocGetObj(doc, ref) : nullptr;
        dvkErrorClear();
        if (!resolved) continue;
        v = *resolved;
      }
      ZPDict* dict = v.kind == ZPOBJ_DICT ? v.payload.dict
                     : v.kind == ZPOBJ_STREAM && v.payload.stream ? v.payload.stream->dict
                                                                  : nullptr;
      if (dict) {
        if (!entered.insert(dict).second) continue;
        for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e))
          if (strcmp(e->key, "Parent") != 0) stack.push_back(e->value);
      } else if ((v.kind == ZPOBJ_ARRAY || v.kind == ZPOBJ_PROC) && v.payload.array) {
        if (!entered.insert(v.payload.array).second) continue;
        for (int32_t i = 0; i < v.payload.array->count; i++) stack.push_back(v.payload.array->items[i]);
      }
    }
  }
}

void zpSerialiseDisableOptimise(ZPDoc* doc) {
  if (!doc || doc->pageCount <= 500) return;
  zpSetOptimise(0);
  zpSetTidyResources(0);
}

int zpSaveDocument(const char* path, ZPDoc* doc, int option1, int option2, int option3, int option4, int option5,
                ZPSaveOptions* options, int option6) {
  if (!doc || !path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSerialise: no document or path");
    return DVK_ERR_INVALID_ARG;
  }
  ZPSerialiser* ctx = zpSerialiserCreate(path, doc);
  if (!ctx) return zpser::failedWith(DVK_ERR_OPEN_FAILED, "zpSerialise");
  zpSerialiseSetOptions(ctx, option1, option2, option3, option4, option5, option6);
  ctx->optionsRecord = options;
  zpDocSetOutputMode(doc, option3);
  int rc = zpSerialiseRun(ctx);
  zpDocSetOutputMode(doc, 0);
  return rc;
}

int zpSerialiseRun(ZPSerialiser* ctx) {
  if (!ctx) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSerialiseRun: no context");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = ctx->doc;
  const int* opt = ctx->options;
  if (doc->incrementalSign) {
    zpSerialiserFree(ctx);
    return notAvailable("Incremental signature updates are not available");
  }
  doc->saveOmitted = 0;
  SaveScope scope(doc);
  zpSerialiseDisableOptimise(doc);
  zpDocClearObjStates(doc);
  dvkErrorClear();

  auto failed = [&](int code) {
    zpSerialiserFree(ctx);
    return code ? code : DVK_ERR_INTERNAL;
  };

  // A context marked pdfa before the run asks for the PDF/A font step alone; the file claims no
  // conformance (the header takes the mode from the thread's save-as-PDF/A setting).
  const int32_t pdfaMode = zpGetSavePDFA();
  const bool pdfaFonts = ctx->pdfa != 0 || pdfaMode != 0;
  if (pdfaMode) {
    int32_t part = 1;
    zpPDFAGetPart(pdfaMode, &part, nullptr);
    // A part 1 file is a PDF 1.4 file: a classic cross-reference table, no object streams.
    if (part == 1) zpSetSavePDF14(1);
    if (opt[ZPSAVE_OPT_AS_IS]) return failed(notAvailable("A PDF/A save writes the document again; saving as it is"));
  }
  if (!opt[ZPSAVE_OPT_MEMBER] && (zpDocPortfolio(doc)->parent || zpDocPortfolio(doc)->count > 0)) {
    // The portfolio save re-embeds the changed members and then saves the portfolio as a member
    // save, which comes back here without the hand-off.
    char path[ZPSER_PATH_SIZE];
    memcpy(path, ctx->path, sizeof(path));
    int options[5] = {opt[0], opt[1], opt[2], opt[3], opt[4]};
    ZPSaveOptions* record = ctx->optionsRecord;
    zpSerialiserFree(ctx);
    return zpDocSaveCollection(path, doc, options[0], options[1], options[2], options[3], options[4], record);
  }

  // What the layers hold only in memory (new form fields) goes into the objects to be written.
  if (int entered = zpDocHooksSaving(doc)) return failed(entered);

  // Every object of the file is tried before anything changes: one that needs the repair scan
  // rebuilds the table now, so that the save writes what a reader finds, and the table settles
  // before the save makes or changes objects.
  zpser::probeObjects(ctx);
  scope.rebuilt = doc->file.xrefRebuilt;

  // The conversion reads the pages as they are shown, before the save's output mode applies.
  if (pdfaMode) {
    int converted = zpDocConvertToPDFA(doc, ctx->pdfaRender, ctx->pdfaInline, ctx->editorDoc);
    if (!converted && ctx->pdfaImage) converted = ctx->pdfaImage(doc, ctx->editorDoc);
    if (converted) return failed(converted);
  }
  int keep = opt[ZPSAVE_OPT_KEEP] | zpGetSaveRetainObjects();
  zpDocSetOutputMode(doc, keep);

  // The output intent stays: only the claim goes from a file that is not written as PDF/A.
  int rc = pdfaMode ? 0 : zpDocRemovePDFAClaim(doc);
  if (!rc) rc = zpEncryptSetup(doc, zpDocGetSecurity(doc, 1));
  if (rc) return failed(rc);

  if (zpGetSaveFinal()) {
    zpDocLoadDocUid(doc);
    zpDocLoadTargetLang(doc);
    if (doc->catalog) zpDictRemove(doc->catalog, zpNameIntern("Pallex"));
    dvkErrorClear();
  } else {
    rc = zpDocSaveGridSettings(doc);
    if (rc) return failed(rc);
  }
  zpDocRestoreFontNames(doc);
  if (doc->pageTreeChanged) {
    rc = zpDocNormalisePageTree(doc, 1);
    if (!rc) rc = zpDocRebuildPagesTree(doc);
    if (rc) return failed(rc);
  }

  if (!opt[ZPSAVE_OPT_AS_IS]) {
    // Fonts are subset before the pages are prepared; option SUBSET takes in every page.
    if (!opt[ZPSAVE_OPT_KEEP] && !opt[ZPSAVE_OPT_KEEP_FONTS] && zpGetSubsetFonts() &&
        (rc = zpDocSubsetFonts(doc, opt[ZPSAVE_OPT_SUBSET])) != 0)
      return failed(rc);
    if (pdfaFonts && (rc = zpDocConvertFontsForPdfa(doc)) != 0) return failed(rc);
    int32_t widgets = zpSetShowWidgets(0);
    rc = zpDocPreparePages(doc, opt[ZPSAVE_OPT_PAGE], ctx->optionsRecord);
    zpSetShowWidgets(widgets);
    if (rc) return failed(rc);
    if (keep) {
      markEditedPages(doc);
      zpDocRemovePerms(doc);
    }
  }
  if (opt[ZPSAVE_OPT_AS_IS] || !keep) zpDocRemovePerms(doc);
  // A PDF/A file holds only what its catalog and pages reach: an object nothing refers to any more
  // (content the conversion drew as a picture) would still be read against the file's rules.
  if (!opt[ZPSAVE_OPT_AS_IS] && ((zpGetOptimise() && !keep) || pdfaMode)) {
    int32_t rebuilt = doc->file.xrefRebuilt;
    doc->file.xrefRebuilt = 1;
    rc = zpDocPruneForSave(doc);
    doc->file.xrefRebuilt = rebuilt;
    if (rc) return failed(rc);
  }
  zpser::markStructureObjects(doc);
  // Fonts that took new characters write their changed CIDToGIDMap and ToUnicode data.
  if ((rc = zpDocRebuildChangedFontMaps(doc)) != 0) return failed(rc);

  // No rebuild of the cross-reference data while objects are written: an object that cannot be
  // loaded is left out instead of shifting the table under the writer.
  scope.restoreRebuilt = true;
  doc->file.xrefRebuilt = 1;
  // Whatever went before, a file without its pages is no save.
  if ((rc = zpDocCheckSavedPageTree(doc)) != 0) return failed(rc);
  if (!zpSerialiseHeader(ctx, nullptr, doc)) return failed(zpser::failedWith(DVK_ERR_WRITE_FAILED, "Header"));

  DVKProgress* progress = zpGetTLocalProgress();
  int32_t count = ctx->entryCount;
  int lastPercent = -1;
  bool cancelled = false;
  int objectError = 0;
  for (int32_t i = 0; i < count; i++) {
    int percent = count > 0 ? static_cast<int>(static_cast<int64_t>(i) * 100 / count) : 100;
    if (progress && percent > lastPercent) {
      lastPercent = percent;
      dvkProgressMessage(progress, 1, zpGStrTr("Saving file %d%% complete"), percent);
      dvkProgressSetPosition(progress, 1, i, count);
      if (dvkProgressCancelled(progress)) {
        cancelled = true;
        break;
      }
    }
    uint32_t ref = zpXRefGetRef(doc, i);
    if (!ref) continue;
    objectError = zpSerialiseObj(ctx, ref);
    if (objectError) break;
  }

  doc->saveOmitted = zpSerialiseListOmitted(doc, nullptr, 0);
  if (objectError || cancelled) {
    // The file never takes the target's place.
    ctx->discard = 1;
  }
  std::string message = objectError ? dvkErrorGetMessage() : "";
  rc = zpSerialiseXRef(ctx, keep);  // frees the context
  if (objectError) {
    // The object's own message is the save's.
    DVKERR(objectError, "%s", message.c_str());
    rc = objectError;
  } else if (cancelled) {
    rc = DVK_ERR_CANCEL;
    DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("User cancelled operation"));
  }
  return rc;
}

int32_t zpSerialiseGetOmitted(const ZPDoc* doc) { return doc ? doc->saveOmitted : 0; }
