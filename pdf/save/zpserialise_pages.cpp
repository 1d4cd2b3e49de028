// Page preparation before a save: resource tidying, the per-page steps that stand before writing,
// and the removal of a PDF/A output intent from a file saved without PDF/A mode.
//
// An edited page is written again from its display list by the content layer's writer, so that
// what the editor changed reaches the file.
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "content/zppagestream.h"
#include "content/zppagecontent.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise_internal.h"
#include "pdf/zpsettings.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "pdf/save/zpsave.h"

namespace {

// The category's dictionary in the resources (a reference resolved), or NULL.
ZPDict* category(ZPDoc* doc, ZPDict* resources, const char* key) {
  ZPObj* value = zpser::findResolved(doc, resources, key);
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

}  // namespace

int zpSaveRewritePage(ZPPage* page, int option1) {
  if (!page || !page->dict) return 0;
  zpDictRemove(page->dict, zpNameIntern("TextIsUnicode"));
  if (!zpPageIsParsed(page)) {
    int rc = zpPageLoadContents(page);
    if (rc) return rc;
  }
  if (option1 == 0) zpDictRemove(page->dict, zpNameIntern("BoxSpace"));
  return zpPageStreamModify(page);
}

namespace {

int tidyResourceTypes(ZPDoc* doc, ZPDict* resources) {
  if (!doc || !resources) return 0;
  struct Category {
    const char* key;
    int kind;  // expected kind; 0: any
  };
  static const Category kCategories[] = {
      {"ExtGState", ZPOBJ_DICT}, {"Font", ZPOBJ_DICT}, {"XObject", ZPOBJ_STREAM}, {"ColorSpace", 0}};
  for (const Category& c : kCategories) {
    ZPDict* dict = category(doc, resources, c.key);
    if (!dict) continue;
    std::vector<const char*> remove;
    for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
      ZPObj* value = &e->value;
      if (value->kind == ZPOBJ_REF) {
        if (!zpXRefIsUsed(doc, value->payload.ref)) {
          remove.push_back(e->key);
          continue;
        }
        // An object that is there but cannot be read stays named: the writer leaves it out and
        // reports it, where a removed name would lose it without a word.
        value = zpDocGetObj(doc, value->payload.ref);
        if (!value) continue;
      }
      if (c.kind && value->kind != c.kind) {
        remove.push_back(e->key);
        continue;
      }
      ZPDict* own = value->kind == ZPOBJ_DICT ? value->payload.dict
                    : value->kind == ZPOBJ_STREAM && value->payload.stream ? value->payload.stream->dict
                                                                            : nullptr;
      ZPObj* type = own ? zpser::findEntry(own, "Type") : nullptr;
      const char* expected = strcmp(c.key, "XObject") == 0 ? "XObject" : c.key;
      if (type && type->kind == ZPOBJ_NAME && !zpser::nameIs(type, expected)) remove.push_back(e->key);
    }
    for (const char* key : remove) zpDictRemove(dict, zpNameFind(key));
    if (!remove.empty()) zpDocSetModified(doc);
  }
  dvkErrorClear();
  return 0;
}

}  // namespace

int zpDocTidyPageResourceTypes(ZPPage* page) {
  return page ? tidyResourceTypes(page->doc, zpPageGetResources(page)) : 0;
}

int zpDocPreparePages(ZPDoc* doc, int option1, ZPSaveOptions* /*options*/) {
  if (!doc) return 0;
  (void)option1;  // decides the BoxSpace rule of a page rewrite
  DVKProgress* progress = zpGetTLocalProgress();
  ZPName* editedKey = zpNameIntern("EditedPage");
  const bool optimise = zpGetOptimise() != 0;
  for (int32_t i = 0; i < doc->pageCount; i++) {
    // A page without a record has no edits, annotation records, caches or temporary resources:
    // unless the save tidies resources or an earlier save marked it edited, there is nothing to
    // prepare, and making a record of each such page would cost a long document more than the save.
    // The tidying needs no record either where making one would change no more of the page
    // dictionary than zpPageDictSettle does: a record costs more than the rest of the page's
    // preparation (a parse context, the layers' parts), and a command that reads every page has
    // just let each go.
    if (!(doc->pages && doc->pages[i])) {
      ZPDict* dict = zpDocGetPageDict(doc, i);
      if (dict && !zpDictFind(dict, editedKey)) {
        ZPDict* resources = optimise ? zpPageDictSettle(doc, dict) : nullptr;
        if (!optimise || resources) {
          if (dvkProgressCancelled(progress)) {
            DVKERR(DVK_ERR_CANCEL, "%s", "");
            return DVK_ERR_CANCEL;
          }
          if (resources) {
            tidyResourceTypes(doc, resources);
            if (progress) {
              dvkProgressMessage(progress, 1, zpGStrTr("Processing page %d of %d"), i + 1, doc->pageCount);
              dvkProgressSetPosition(progress, 1, i, doc->pageCount);
            }
            if (int rc = zpPageDictFlushTmpResources(dict, resources)) return rc;
          }
          continue;
        }
      }
      dvkErrorClear();
    }
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) return zpser::failedWith(DVK_ERR_NO_SUCH_OBJECT, "Page cannot be had");
    if (dvkProgressCancelled(progress)) {
      zpPageRelease(page);
      DVKERR(DVK_ERR_CANCEL, "%s", "");
      return DVK_ERR_CANCEL;
    }
    if (zpGetOptimise()) zpDocTidyPageResourceTypes(page);
    if (progress) {
      dvkProgressMessage(progress, 1, zpGStrTr("Processing page %d of %d"), i + 1, doc->pageCount);
      dvkProgressSetPosition(progress, 1, i, doc->pageCount);
    }
    bool hadEdits = zpPageGetEditCount(page) > 0;
    if (ZPPageContent* part = page->contentPart; part && part->extGStateCache) {
      dvkBufferClear(part->extGStateCache);
      part->extGStateCount = 0;
    }
    zpPageSetStructureValid(page, 1);
    if (page->dict && zpDictFind(page->dict, editedKey)) {
      // A page marked by an earlier save that kept the document in use.
      zpDictRemove(page->dict, editedKey);
      zpPageSetEdited(page);
    }
    if (ZPAppearanceWriterFn writer = zpGetAppearanceWriter()) {
      if (int rc = writer(page)) {
        zpPageRelease(page);
        return rc;
      }
    }
    if (zpPageGetEditCount(page) > 0) {
      int rc = zpSaveRewritePage(page, option1);
      if (rc) {
        zpPageRelease(page);
        return rc;
      }
    }
    if (int rc = zpPageFlushTmpResources(page)) {
      zpPageRelease(page);
      return rc;
    }
    if (!hadEdits) zpPageSetEditCount(page, 0);
    zpPageRelease(page);
  }
  return 0;
}
