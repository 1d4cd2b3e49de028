// Extracting, inserting, importing and joining pages.
#include "document/zpdocmerge.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zpdocdest.h"
#include "document/zpdocform.h"
#include "document/zpdoccollection.h"
#include "document/zpdoc_restrict.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "document/zppagelabel.h"
#include "document/zprecordhooks.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpstring.h"
#include "pdf/zpsettings.h"
#include "pdf/zputils.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

int pageCountError(ZPDoc* doc) {
  DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Document only has %d pages\n"), doc->pageCount);
  return DVK_ERR_OUT_OF_RANGE;
}

void emptyProgressMessage() {
  if (DVKProgress* progress = zpGetTLocalProgress()) dvkProgressMessage(progress, 1, "%s", "");
}

bool nameIs(const ZPObj* value, const char* text) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name && strcmp(value->payload.name->text, text) == 0;
}

ZPObj* ownEntry(ZPDict* dict, const char* key) {
  ZPName* name = dict ? zpNameFind(key) : nullptr;
  ZPDictEntry* e = name ? zpDictFind(dict, name) : nullptr;
  return e ? &e->value : nullptr;
}

ZPObj* resolve(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) {
    value = zpDocGetObj(doc, value->payload.ref);
    if (!value) dvkErrorClear();
  }
  return value;
}

ZPDict* resolveDict(ZPDoc* doc, ZPObj* value) {
  value = resolve(doc, value);
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

ZPArray* resolveArray(ZPDoc* doc, ZPObj* value) {
  value = resolve(doc, value);
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

// ---- Page links ----------------------------------------------------------------------------------
//
// A link that points to a page of the source names that page's dictionary, which must become the
// copy's page in the target. The annotation layer's page link ids carry it (ZPPageLinkHooks): the
// copied pages of the source are marked before the copy, and after it the target's new pages and
// then the source are resolved, so the source comes back as it was; a link to a page that was not
// copied ends with a null page. A link that names its destination gets, for the copy, a
// destination array of its own in place of the name (the target has no names to look it up in):
// the array the name stands for, already marked. Without the hooks the copy is a plain one.

struct NamedLinks {
  // The holder, its key, the name (or destination) it held.
  struct Named {
    ZPDict* holder;
    ZPName* key;
    ZPObj name;
  };
  std::vector<Named> named;
};

// The destination array a name (a string of the Names/Dests tree, or a name of the catalog's
// Dests) stands for, or NULL; a dictionary found gives its D.
ZPArray* namedDestination(ZPDoc* doc, ZPObj* name) {
  ZPObj* found = nullptr;
  if (name->kind == ZPOBJ_STRING && name->payload.str) {
    const size_t length = std::min<size_t>(name->payload.str->length, 127);
    found = zpDocFindNamedDest(doc, name->payload.str->bytes, length);
  } else if (name->kind == ZPOBJ_NAME && name->payload.name) {
    ZPDict* catalog = zpDocGetCatalog(doc);
    ZPDict* dests = catalog ? resolveDict(doc, ownEntry(catalog, "Dests")) : nullptr;
    found = dests ? resolve(doc, ownEntry(dests, name->payload.name->text)) : nullptr;
  }
  dvkErrorClear();
  if (ZPDict* dict = resolveDict(doc, found)) found = resolve(doc, ownEntry(dict, "D"));
  return resolveArray(doc, found);
}

// Each Dest of the link, and D of its GoTo action, that names its destination: replaced by a copy
// of the array the name stands for.
void unnameDestinations(ZPDoc* doc, ZPDict* annot, NamedLinks* links) {
  auto unname = [&](ZPDict* holder, const char* key) {
    ZPObj* value = resolve(doc, ownEntry(holder, key));
    if (!value || (value->kind != ZPOBJ_STRING && value->kind != ZPOBJ_NAME)) return;
    ZPArray* dest = namedDestination(doc, value);
    if (!dest || dest->count < 1) return;
    ZPArray* copy = zpArrayCreate(doc, dest->count);
    if (!copy) return;
    for (int32_t i = 0; i < dest->count; i++) copy->items[i] = dest->items[i];
    ZPObj array;
    zpObjSetArray(copy, &array);
    ZPName* name = zpNameIntern(key);
    links->named.push_back({holder, name, *ownEntry(holder, key)});
    zpDictPut(holder, name, &array);
  };
  unname(annot, "Dest");
  ZPDict* action = resolveDict(doc, ownEntry(annot, "A"));
  if (action && nameIs(resolve(doc, ownEntry(action, "S")), "GoTo")) unname(action, "D");
}

void forEachAnnot(ZPDoc* doc, ZPDict* pageDict, const std::function<void(ZPDict*)>& visit) {
  ZPArray* annots = resolveArray(doc, ownEntry(pageDict, "Annots"));
  if (!annots) return;
  for (int32_t i = 0; i < annots->count; i++)
    if (ZPDict* annot = resolveDict(doc, &annots->items[i])) visit(annot);
}

// Without the link layer a link's Dest that names a page by reference is set aside for the copy
// (and put back with the names): the copy cannot carry it, and would otherwise take the page along
// as a stray copy of its own. The copy leaves out the D of actions itself.
void setAsidePageDests(ZPDoc* source, const std::vector<int32_t>& list, NamedLinks* links) {
  ZPName* key = zpNameIntern("Dest");
  for (int32_t index : list) {
    ZPDict* pageDict = index >= 0 && index < source->pageCount ? zpDocGetPageDict(source, index) : nullptr;
    if (!pageDict) continue;
    forEachAnnot(source, pageDict, [&](ZPDict* annot) {
      ZPArray* dest = resolveArray(source, ownEntry(annot, "Dest"));
      if (!dest || dest->count < 1 || dest->items[0].kind != ZPOBJ_REF) return;
      links->named.push_back({annot, key, *ownEntry(annot, "Dest")});
      zpDictRemove(annot, key);
    });
  }
  dvkErrorClear();
}

// Marks the links of the listed pages of source for a copy. A link that cannot be marked is copied
// as a plain copy would: its page destination is dropped.
void markLinks(ZPDoc* source, const std::vector<int32_t>& list, NamedLinks* links) {
  const ZPPageLinkHooks* hooks = zpDocGetPageLinkHooks();
  if (!hooks || !hooks->mark) return setAsidePageDests(source, list, links);
  for (int32_t index : list)
    if (index >= 0 && index < source->pageCount && hooks->mark(source, index, index + 1) != 0) dvkErrorClear();
  for (int32_t index : list) {
    ZPDict* pageDict = index >= 0 && index < source->pageCount ? zpDocGetPageDict(source, index) : nullptr;
    if (pageDict) forEachAnnot(source, pageDict, [&](ZPDict* annot) { unnameDestinations(source, annot, links); });
  }
  dvkErrorClear();
}

// The names (and set-aside destinations) the links of source held before the copy, put back.
void restoreNames(NamedLinks* links) {
  for (auto it = links->named.rbegin(); it != links->named.rend(); ++it) zpDictPut(it->holder, it->key, &it->name);
  links->named.clear();
}

// Turns the marks of pages first .. end - 1 of doc into references to the pages carrying them.
void resolveLinks(ZPDoc* doc, int32_t first, int32_t end) {
  const ZPPageLinkHooks* hooks = zpDocGetPageLinkHooks();
  if (hooks && hooks->resolve && hooks->resolve(doc, first, end) != 0) dvkErrorClear();
  dvkErrorClear();
}

// The source after a copy: the listed pages' links (and whatever pages lie between them, which
// hold no marks) get their references back before any id goes, since a listed page may lead to
// another; then no page keeps an id, not even a target that was not copied.
void resolveSource(ZPDoc* source, const std::vector<int32_t>& list) {
  const ZPPageLinkHooks* hooks = zpDocGetPageLinkHooks();
  if (!hooks || list.empty()) return;
  auto [low, high] = std::minmax_element(list.begin(), list.end());
  resolveLinks(source, std::max(*low, 0), std::min(*high + 1, source->pageCount));
  if (hooks->dropIds) hooks->dropIds(source);
  dvkErrorClear();
}

// ---- Copy lists --------------------------------------------------------------------------------

// While pages of doc are copied, only the listed page dictionaries may be copied when reached
// through a reference: a link or a form field that leads to another page must not drag that page
// (and everything on it) into the target as an orphan.
int setImportedPages(ZPDoc* doc, const std::vector<int32_t>& list) {
  zpDocFreeImportedPages(doc);
  size_t n = list.empty() ? 1 : list.size();
  auto* refs = static_cast<int32_t*>(dvkCalloc(n * sizeof(int32_t), "zpDocImportPagesForExtraction"));
  if (!refs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (size_t i = 0; i < list.size(); i++) refs[i] = static_cast<int32_t>(zpDocGetPageRef(doc, list[i]));
  doc->file.importPageRefs = refs;
  doc->file.importPageCount = static_cast<int32_t>(list.size());
  return 0;
}

// Copies the listed pages of doc to the end of target.
int copyPageList(ZPDoc* doc, ZPDoc* target, const std::vector<int32_t>& list, int annotMode) {
  int rc = setImportedPages(doc, list);
  if (rc) return rc;
  NamedLinks named;
  markLinks(doc, list, &named);
  int32_t base = target->pageCount;
  ZPName* annotsName = zpNameIntern("Annots");
  for (int32_t index : list) {
    if (index < 0 || index >= doc->pageCount) {
      rc = pageCountError(doc);
      break;
    }
    ZPPage* page = zpDocGetPage(doc, index);
    if (!page) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      break;
    }
    ZPObj annots{};
    bool removed = false;
    if ((annotMode == 1 || annotMode == 2) && page->dict) {
      if (ZPObj* own = ownEntry(page->dict, "Annots")) {
        annots = *own;
        removed = true;
        zpDictRemove(page->dict, annotsName);
      }
    }
    rc = zpDocCopyPageTo(doc, target, page);
    if (removed) zpDictPut(page->dict, annotsName, &annots);
    zpPageRelease(page);
    if (rc) break;
  }
  restoreNames(&named);
  resolveLinks(target, base, target->pageCount);
  resolveSource(doc, list);
  if (!rc) {
    std::vector<uint32_t> newRefs;
    for (int32_t i = base; i < target->pageCount; i++) newRefs.push_back(zpDocGetPageRef(target, i));
    rc = zpDocCarryForm(target, doc, newRefs.data(), static_cast<int32_t>(newRefs.size()));
  }
  zpDocFreeImportedPages(doc);
  emptyProgressMessage();
  return rc;
}

std::vector<int32_t> runOf(int32_t first, int32_t count) {
  std::vector<int32_t> list;
  for (int32_t i = 0; i < count; i++) list.push_back(first + i);
  return list;
}

// Whether the catalog names a PDF/A output intent.
bool hasPdfaOutputIntent(ZPDoc* doc) {
  ZPArray* intents = doc->catalog ? resolveArray(doc, ownEntry(doc->catalog, "OutputIntents")) : nullptr;
  for (int32_t i = 0; intents && i < intents->count; i++) {
    ZPDict* intent = resolveDict(doc, &intents->items[i]);
    ZPObj* s = intent ? resolve(doc, ownEntry(intent, "S")) : nullptr;
    if (s && s->kind == ZPOBJ_NAME && strstr(s->payload.name->text, "PDFA")) return true;
  }
  return false;
}

int saveExtract(ZPDoc* doc, ZPDoc* target, const char* path, int keep, ZPSaveOptions* options) {
  if (!hasPdfaOutputIntent(doc)) return zpSerialise(path, target, 0, 1, keep, 0, 0, options, 0);
  // A PDF/A source gives a PDF/A extract: saved as it is, reopened and converted.
  char temp[ZPDOC_PATH_SIZE];
  if (dvkTmpName(temp, sizeof temp) != 0) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  int rc = zpSerialise(temp, target, 0, 1, keep, 0, 0, options, 0);
  if (!rc) {
    ZPDoc* reopened = zpDocOpen(temp);
    if (!reopened) {
      rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    } else {
      uint8_t previous = zpSetSavePDFA(1);
      rc = zpSerialise(path, reopened, 0, 0, 0, 0, 0, options, 0);
      zpSetSavePDFA(previous);
      zpDocClose(reopened);
    }
  }
  unlink(temp);
  // While the engine cannot convert to PDF/A, the pages are still extracted, as they are.
  if (rc == DVK_ERR_NOT_AVAILABLE) {
    dvkErrorClear();
    rc = zpSerialise(path, target, 0, 1, keep, 0, 0, options, 0);
  }
  return rc;
}

// The extract shows its device colours as the source did: readers draw them through the source's
// output intents, which are copied into the extract's catalog.
int carryOutputIntents(ZPDoc* doc, ZPDoc* target) {
  ZPObj* intents = doc->catalog ? ownEntry(doc->catalog, "OutputIntents") : nullptr;
  if (!intents || !target->catalog) return 0;
  ZPObj copy;
  if (int rc = zpObjCopyToDoc(target, doc, intents, &copy, 0)) return rc;
  if (copy.kind == ZPOBJ_NULL) return 0;
  return zpDictPut(target->catalog, zpNameIntern("OutputIntents"), &copy);
}

// The extract shows each copied page with the label it had in doc (a document without labels
// gives an extract without them).
int carryLabels(ZPDoc* doc, ZPDoc* target, const std::vector<int32_t>& list) {
  std::vector<ZPPageLabelOf> labels;
  if (!zpDocGetPageLabelList(doc, &labels)) return 0;
  std::vector<ZPPageLabelOf> copied;
  for (int32_t index : list)
    if (index >= 0 && static_cast<size_t>(index) < labels.size()) copied.push_back(labels[static_cast<size_t>(index)]);
  if (copied.size() != static_cast<size_t>(target->pageCount)) return 0;  // the copy did not take every page
  return zpDocSetPageLabelList(target, copied);
}

// Whether the Contents the page has now were written from its display list at its current edit
// count (the writer's record in the page's writer dictionary).
bool contentsWritten(ZPPage* page) {
  ZPDict* record = page->writerDict;
  ZPObj* written = record ? ownEntry(record, "WrittenContents") : nullptr;
  ZPObj* edits = record ? ownEntry(record, "WrittenEdits") : nullptr;
  ZPObj* now = page->dict ? ownEntry(page->dict, "Contents") : nullptr;
  if (!written || !edits || !now || written->kind != ZPOBJ_REF || now->kind != ZPOBJ_REF) return false;
  return written->payload.ref == now->payload.ref &&
         static_cast<uint32_t>(zpObjGetInt64(edits)) == zpPageGetEditCount(page);
}

// Whether the page has edits of its display list that only a rewrite of its content stream can
// keep. A page never interpreted has no display list to write; an interpreted page without
// visuals and without Contents (a new blank page) is already what its contents say; a page whose
// Contents were written from its list since its last edit has nothing left to write.
bool hasUnwrittenEdits(ZPPage* page) {
  if (!page || zpPageGetEditCount(page) == 0 || !zpPageIsParsed(page)) return false;
  bool hasContents = page->dict && ownEntry(page->dict, "Contents") != nullptr;
  if (!hasContents && page->lastVisual == page->head) return false;
  return !contentsWritten(page);
}

int extractList(ZPDoc* doc, const char* path, const std::vector<int32_t>& list, int annotMode, int keep,
                ZPSaveOptions* options) {
  if (!doc || !path || list.empty()) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "zpDocExtractPages");
    return DVK_ERR_TYPE_CHECK;
  }
  for (int32_t index : list)
    if (index < 0 || index >= doc->pageCount) return pageCountError(doc);
  auto* slots = static_cast<ZPObj*>(dvkCalloc(list.size() * sizeof(ZPObj), "zpDocExtractPages page content refs"));
  if (!slots) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);

  // Edited pages get their display lists written first. Slots follow the list.
  int rc = 0;
  for (size_t k = 0; k < list.size() && !rc; k++) {
    ZPPage* page = zpDocGetPage(doc, list[k]);
    if (!page) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      break;
    }
    if (zpPageGetEditCount(page) > 0) {
      rc = zpDocRewritePageContents(doc, page, annotMode, slots, static_cast<int32_t>(k), options);
      if (rc) emptyProgressMessage();
    }
    zpPageRelease(page);
  }
  emptyProgressMessage();
  auto restore = [&]() {
    for (size_t k = 0; k < list.size(); k++) zpDocRestorePageContents(doc, list[k], 1, &slots[k]);
  };

  ZPDoc* target = rc ? nullptr : zpDocCreate();
  if (!rc && !target) rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  if (rc) {
    restore();
    free(slots);
    return rc;
  }
  zpDocSetShowGuides(target, zpDocGetShowGuides(doc));
  zpDocSetSnapToGrid(target, zpDocGetSnapToGrid(doc));
  zpDocSetShowGrid(target, zpDocGetShowGrid(doc));
  zpDocRestoreFontNames(doc);

  rc = copyPageList(doc, target, list, annotMode);
  zpDocRestoreFontNames(doc);
  if (!rc) rc = carryLabels(doc, target, list);
  if (!rc) rc = carryOutputIntents(doc, target);
  if (!rc) {
    emptyProgressMessage();
    // The extract is encrypted as its source was.
    const ZPSecurityHooks* security = zpDocGetSecurityHooks();
    if (security && security->carrySettings) security->carrySettings(target, doc);
    if (doc->file.xref && doc->file.xref->encryptRef) {
      ZPDict* encrypt = zpDocGetEncryptDict(doc);
      dvkErrorClear();
      if (encrypt) {
        ZPObj value;
        ZPObj copy;
        zpObjCopyToDoc(target, doc, zpObjSetDict(encrypt, &value), &copy, 0);
        uint32_t ref = 0;
        if (copy.kind != ZPOBJ_DICT || !zpDocAddObj(target, &copy, &ref)) {
          rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
        } else {
          zpXRefSetEncryptRef(target->file.xref, ref);
        }
      }
    }
  }
  if (!rc) {
    ichar* creator = zpDocGetInfoString(doc, "Creator");
    char* utf8 = creator ? istrtoUTF8Alloc(creator) : nullptr;
    dvkErrorClear();
    rc = zpDocResetInfo(target, utf8, nullptr);
    free(utf8);
    free(creator);
  }
  if (!rc) rc = saveExtract(doc, target, path, keep, options);
  restore();
  free(slots);
  zpDocClose(target);
  return rc;
}

// The kept source document of path, or the file opened and kept with doc. NULL with the error.
ZPDoc* sourceDocument(ZPDoc* doc, const char* path) {
  if (ZPDoc* kept = zpDocFindSourceDoc(doc, path)) return kept;
  ZPDoc* source = zpDocOpen(path);
  if (!source) return nullptr;
  if (zpDocAddSourceDoc(doc, source) != 0) {
    zpDocClose(source);
    return nullptr;
  }
  return source;
}

}  // namespace

// ---- Extraction --------------------------------------------------------------------------------

int zpDocExtractPages(ZPDoc* doc, const char* path, int32_t first, int32_t count, int annotMode, int keep,
                      ZPSaveOptions* options) {
  if (!doc || !path || count <= 0 || first < 0) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "zpDocExtractPages");
    return DVK_ERR_TYPE_CHECK;
  }
  if (static_cast<int64_t>(first) + count > doc->pageCount) return pageCountError(doc);
  return extractList(doc, path, runOf(first, count), annotMode, keep, options);
}

int zpDocExtractPageList(ZPDoc* doc, const char* path, const int32_t* pages, int32_t count, int annotMode,
                         int keep, ZPSaveOptions* options) {
  if (!doc || !path || !pages || count <= 0) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "zpDocExtractPages");
    return DVK_ERR_TYPE_CHECK;
  }
  return extractList(doc, path, std::vector<int32_t>(pages, pages + count), annotMode, keep, options);
}

int zpDocCopyPagesTo(ZPDoc* doc, ZPDoc* target, int32_t first, int32_t count, int annotMode) {
  if (!doc || !target) return 0;
  if (first < 0 || count < 0 || static_cast<int64_t>(first) + count > doc->pageCount) return pageCountError(doc);
  return copyPageList(doc, target, runOf(first, count), annotMode);
}

int zpDocCopyPageTo(ZPDoc* doc, ZPDoc* target, ZPPage* page) {
  if (!doc || !target || !page) return 0;
  int mode = zpDocSetOutputMode(doc, 1);
  ZPPage* clone = zpDocClonePage(target, doc, page, 0);
  int rc = clone ? 0 : dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  if (clone) {
    clone->index = target->pageCount;
    rc = zpDocAppendPageRef(target, clone);
    if (!rc) zpPageSetStructureValid(clone, 1);
    zpPageRelease(clone);
  }
  zpDocSetOutputMode(doc, mode);
  return rc;
}

int zpDocRewritePageContents(ZPDoc* doc, ZPPage* page, int annotMode, ZPObj* refs, int32_t slot,
                             ZPSaveOptions* options) {
  if (!doc || !page || !page->dict) return 0;
  if (!hasUnwrittenEdits(page)) return 0;
  // A page whose paragraphs have no galleys yet keeps its text structure only through the
  // editor's callbacks; without them it is left as it is.
  if (zpPageHasParaStyles(page) && !zpPageHasGalleys(page) && !options) return 0;

  int mode = zpDocSetOutputMode(doc, 1);
  ZPName* annotsKey = zpNameIntern("Annots");
  ZPObj annots{};
  bool tookAnnots = false;
  int32_t widgets = 0;
  if (annotMode == 1 || annotMode == 2) {
    if (ZPObj* held = ownEntry(page->dict, "Annots")) {
      annots = *held;
      tookAnnots = true;
      zpDictRemove(page->dict, annotsKey);
    }
    widgets = zpSetShowWidgets(0);
  }
  auto finish = [&](int rc) {
    if (tookAnnots) zpDictPut(page->dict, annotsKey, &annots);
    if (annotMode == 1 || annotMode == 2) zpSetShowWidgets(widgets);
    zpDocSetOutputMode(doc, mode);
    return rc;
  };

  if (!page->parsed) {
    if (int status = zpPageLoadContents(page)) return finish(status);
    dvkErrorClear();
  }

  char path[ZPPAGE_PATH_SIZE];
  if (dvkTmpName(path, sizeof path) != 0) return finish(dvkErrorCodeOr(DVK_ERR_CREATE_FAILED));
  if (zpDocAddTempFile(doc, path) != 0) {
    dvkUnlink(path);
    return finish(dvkErrorCodeOr(DVK_ERR_NO_MEMORY));
  }
  ZPStream* stream = nullptr;
  int rc = zpPageHooksListWrite(page, path, &stream);
  if (rc) return finish(rc);
  if (!stream) return finish(0);  // an empty list: the page's contents stay as they are
  if (!zpDocIsTempFile(doc, path)) zpDocAddTempFile(doc, path);
  if ((rc = zpPageFlushTmpResources(page))) return finish(rc);

  ZPName* contentsKey = zpNameIntern("Contents");
  if (refs && slot >= 0)
    if (ZPObj* now = ownEntry(page->dict, "Contents")) refs[slot] = *now;
  uint32_t ref = zpDictGetID(zpStreamGetDict(stream));
  ZPObj value;
  rc = zpDictPut(page->dict, contentsKey, zpObjSetRef(ref, &value));
  if (rc) return finish(rc);

  // The record that lets copies of the page see its Contents are its display list.
  if (!page->writerDict) page->writerDict = zpDictCreate(doc);
  if (!page->writerDict || zpDictPutRef(page->writerDict, "WrittenContents", ref) != 0 ||
      zpDictPutInt64(page->writerDict, "WrittenEdits", zpPageGetEditCount(page)) != 0)
    return finish(dvkErrorCodeOr(DVK_ERR_NO_MEMORY));
  return finish(0);
}

int zpDocRewriteEditedPages(ZPDoc* doc, int32_t first, int32_t count, int annotMode, ZPObj* refs,
                            ZPSaveOptions* options) {
  if (!doc) return 0;
  for (int32_t i = 0; i < count; i++) {
    int32_t index = first + i;
    if (index >= doc->pageCount) return pageCountError(doc);
    ZPPage* page = zpDocGetPage(doc, index);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int rc = 0;
    if (zpPageGetEditCount(page) > 0) rc = zpDocRewritePageContents(doc, page, annotMode, refs, i, options);
    zpPageRelease(page);
    if (rc) {
      emptyProgressMessage();
      return rc;
    }
  }
  emptyProgressMessage();
  return 0;
}

int zpDocRestorePageContents(ZPDoc* doc, int32_t first, int32_t count, ZPObj* refs) {
  if (!doc || !refs) return 0;
  ZPName* contents = zpNameIntern("Contents");
  for (int32_t i = 0; i < count; i++) {
    if (refs[i].kind == ZPOBJ_NULL) continue;
    ZPPage* page = zpDocGetPage(doc, first + i);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    if (zpPageGetEditCount(page) > 0 && page->dict) {
      ZPObj* now = ownEntry(page->dict, "Contents");
      if (now && now->kind == ZPOBJ_REF) zpDocFreeObj(doc, now->payload.ref);
      zpDictPut(page->dict, contents, &refs[i]);
    }
    zpPageRelease(page);
  }
  return 0;
}

int zpDocImportPagesForExtraction(ZPDoc* doc) {
  if (!doc) return 0;
  std::vector<int32_t> all = runOf(0, doc->pageCount);
  int rc = setImportedPages(doc, all);
  if (rc) return rc;
  // A page that cannot be had is not copied.
  for (int32_t i = 0; i < doc->pageCount; i++) {
    if (!zpDocGetPageDict(doc, i)) {
      doc->file.importPageRefs[i] = 0;
      dvkErrorClear();
    }
  }
  return 0;
}

void zpDocFreeImportedPages(ZPDoc* doc) {
  if (!doc) return;
  free(doc->file.importPageRefs);
  doc->file.importPageRefs = nullptr;
  doc->file.importPageCount = 0;
}

// ---- Page copies -------------------------------------------------------------------------------

ZPPage* zpDocClonePage(ZPDoc* doc, ZPDoc* source, ZPPage* page, int flags) {
  if (!doc || !source || !page || !page->dict) return nullptr;
  // A copy of the dictionary would silently drop edits of the display list: they are written
  // into the page's Contents first.
  if (hasUnwrittenEdits(page) && zpDocRewritePageContents(source, page, 0, nullptr, -1, nullptr) != 0) return nullptr;
  // Inherited attributes do not follow the copy (Parent is left out): they are written into the
  // page first.
  if (zpPageStoreBoxes(page) != 0) return nullptr;
  if (zpPageDictInheritAttr(page->dict, "Rotate") != 0) dvkErrorClear();
  ZPObj value;
  zpObjSetDict(page->dict, &value);
  uint32_t sourceRef = page->dict->id;

  uint32_t newRef = zpXRefNewRef(doc);
  if (!newRef) return nullptr;
  ZPObj null{};
  if (zpDocPutObj(doc, zpRefNumber(newRef), zpRefGen(newRef), &null) != 0) return nullptr;
  // References back to this page (an annotation's P) find the copy. A page copied a second time
  // into the same target is a new page; references keep the first copy.
  if (doc != source && sourceRef && !zpXRefMapImport(doc, source, sourceRef) &&
      zpXRefAddImport(doc, newRef, source, sourceRef) != 0)
    return nullptr;
  ZPObj copy;
  zpObjCopyToDoc(doc, source, &value, &copy, flags);
  if (copy.kind != ZPOBJ_DICT) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", zpGStrTr("Cannot create page"));
    return nullptr;
  }
  if (zpDocPutObj(doc, zpRefNumber(newRef), zpRefGen(newRef), &copy) != 0) return nullptr;
  ZPDict* dict = copy.payload.dict;
  if (doc->file.version < source->file.version) doc->file.version = source->file.version;

  ZPPage* clone = zpPageFromDict(doc, dict, page->index);
  if (!clone) return nullptr;
  clone->refCount = 1;
  ZPRect box;
  if (zpPageReadBox(clone, "MediaBox", &box) != 0) {
    dvkErrorClear();
    clone->mediaBox = page->mediaBox;
    zpPageWriteBoxArray(clone, "MediaBox", &page->mediaBox);
  }
  if (zpPageReadBox(clone, "CropBox", &box) != 0) {
    dvkErrorClear();
    clone->cropBox = page->cropBox;
    zpPageWriteBoxArray(clone, "CropBox", &page->cropBox);
  }
  return clone;
}

ZPPage* zpDocCopyPageFrom(ZPDoc* doc, ZPDoc* source, int32_t n, int flags) {
  if (!doc || !source) return nullptr;
  ZPPage* page = zpDocGetPage(source, n);
  if (!page) return nullptr;
  ZPPage* clone = zpDocClonePage(doc, source, page, flags);
  if (clone) clone->sourceObjId = page->dict ? page->dict->id : 0;
  zpPageRelease(page);
  return clone;
}

// ---- Insertion and import ----------------------------------------------------------------------

int zpDocInsertPages(ZPDoc* doc, const char* path, int32_t at, int before, int32_t* firstNew, int32_t from,
                     int32_t to, int markEdited) {
  if (firstNew) *firstNew = -1;
  if (!doc) return 0;
  if (!path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocInsertPages");
    return DVK_ERR_INVALID_ARG;
  }
  if (at < 0 || at > doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Bad pagenumber"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPDoc* source = sourceDocument(doc, path);
  if (!source) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  if (from < 0) from = 0;
  if (to < 0) to = source->pageCount - 1;
  if (to >= source->pageCount || from > to) {
    if (source->pageCount == 0 && to < from) {
      if (firstNew) *firstNew = at;
      return 0;
    }
    return pageCountError(source);
  }
  int32_t position = before || at >= doc->pageCount ? at : at + 1;
  std::vector<int32_t> list = runOf(from, to - from + 1);
  // The pages keep their labels: those of doc stay, the inserted ones bring theirs from source.
  std::vector<ZPPageLabelOf> labels, sourceLabels;
  bool labelled = zpDocGetPageLabelList(doc, &labels) != 0;
  bool sourceLabelled = zpDocGetPageLabelList(source, &sourceLabels) != 0;

  // Copy every page first: a cancel or a failure leaves the page map as it was.
  int rc = setImportedPages(source, list);
  if (rc) return rc;
  NamedLinks named;
  markLinks(source, list, &named);
  DVKProgress* progress = zpGetTLocalProgress();
  std::vector<ZPPage*> copies;
  auto giveBack = [&]() {
    for (ZPPage* page : copies) {
      zpPageClearEdited(page);
      zpPageRelease(page);
    }
    copies.clear();
  };
  int32_t total = static_cast<int32_t>(list.size());
  for (int32_t k = 0; k < total; k++) {
    if (progress) {
      dvkProgressMessage(progress, 1, zpGStrTr("Inserting page %d of %d..."), position + k + 1,
                         position + total);
      if (dvkProgressCancelled(progress)) {
        rc = DVK_ERR_CANCEL;
        break;
      }
    }
    ZPPage* copy = zpDocCopyPageFrom(doc, source, list[static_cast<size_t>(k)], 0);
    if (!copy) {
      rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
      break;
    }
    copies.push_back(copy);
  }
  // The copies carry the marks and ids: the source is put back at once, and comes back as it was.
  restoreNames(&named);
  resolveSource(source, list);
  zpDocFreeImportedPages(source);
  emptyProgressMessage();
  if (rc) {
    giveBack();
    return rc;
  }

  // The labels are written once at the end, in place of once for every page that goes in: the
  // tree is set aside meanwhile, and put back as it was when the insertion is taken back.
  ZPName* labelsKey = zpNameIntern("PageLabels");
  ZPObj* heldLabels = doc->catalog ? ownEntry(doc->catalog, "PageLabels") : nullptr;
  ZPObj savedLabels = heldLabels ? *heldLabels : ZPObj{};
  if (heldLabels) zpDictRemove(doc->catalog, labelsKey);
  std::vector<uint32_t> newRefs;
  for (int32_t k = 0; k < total; k++) {
    ZPPage* page = copies[static_cast<size_t>(k)];
    page->index = position + k;
    rc = zpDocInsertPageRef(doc, page, position + k);
    if (rc) {
      // Take back what went in, so that the map is as it was.
      for (int32_t j = k - 1; j >= 0; j--) zpDocDeletePage(doc, position + j);
      giveBack();
      if (heldLabels) zpDictPut(doc->catalog, labelsKey, &savedLabels);
      return rc;
    }
    newRefs.push_back(page->dict->id);
  }
  resolveLinks(doc, position, position + total);
  for (ZPPage* page : copies) {
    if (markEdited) zpPageSetEdited(page);
    zpPageRelease(page);
  }
  copies.clear();
  doc->pageTreeChanged = 1;
  zpDocSetModified(doc);
  if (firstNew) *firstNew = position;
  if ((rc = zpDocCarryForm(doc, source, newRefs.data(), total))) {
    if (heldLabels) zpDictPut(doc->catalog, labelsKey, &savedLabels);
    return rc;
  }
  if (!labelled && !sourceLabelled) {
    if (heldLabels) zpDictPut(doc->catalog, labelsKey, &savedLabels);  // whatever it was, it stays
    return 0;
  }
  if (!labelled)
    for (int32_t i = 0; i + total < doc->pageCount; i++) labels.push_back(zpPageLabelOfNumber(i + 1));
  std::vector<ZPPageLabelOf> inserted;
  for (int32_t k = 0; k < total; k++) {
    size_t from = static_cast<size_t>(list[static_cast<size_t>(k)]);
    inserted.push_back(sourceLabelled && from < sourceLabels.size() ? sourceLabels[from]
                                                                    : zpPageLabelOfNumber(position + k + 1));
  }
  if (static_cast<size_t>(position) > labels.size()) return 0;
  labels.insert(labels.begin() + position, inserted.begin(), inserted.end());
  return zpDocSetPageLabelList(doc, labels);
}

ZPPage* zpDocImportPageFromFile(ZPDoc* doc, const char* path, int32_t pageIndex, int invalidate) {
  if (!doc || !path) return nullptr;
  ZPDoc* source = sourceDocument(doc, path);
  return source ? zpDocImportPageFromDoc(doc, source, pageIndex, invalidate) : nullptr;
}

ZPPage* zpDocImportPageFromDoc(ZPDoc* doc, ZPDoc* source, int32_t pageIndex, int invalidate) {
  if (!doc || !source) return nullptr;
  if (invalidate) zpDocSetStructureValid(source, 0);
  return zpDocCopyPageFrom(doc, source, pageIndex, 0);
}
