// The document record: opening a file (header, cross-reference data, decryption, catalog, page map),
// the bare document made in memory, and closing a document.
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zpdoc_view.h"
#include "document/zpprivdict.h"
#include "document/zpresourcepages.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc_internal.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "document/zprecordhooks.h"
#include "document/zpdoccollection.h"
#include "document/zptag.h"
#include "document/zpdocundo.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/randname.h"
#include "runtime/utils.h"

namespace {

// Catalog with an empty Pages tree, an Info dictionary, and the document's user dictionary.
int buildEmpty(ZPDoc* doc) {
  ZPDict* catalog = zpDictCreateIndirect(doc);
  ZPDict* pages = zpDictCreate(doc);
  ZPArray* kids = zpArrayCreateInPool(doc, 0, doc->file.pool);
  if (!catalog || !pages || !kids) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpDictPutName(catalog, "Type", "Catalog");
  if (!rc) rc = zpDictPutName(pages, "Type", "Pages");
  if (!rc) rc = zpDictPutArray(pages, "Kids", kids);
  if (!rc) rc = zpDictPutInt(pages, "Count", 0);
  if (!rc) rc = zpDictPutDict(catalog, "Pages", pages);
  if (rc) return rc;
  doc->catalog = catalog;

  ZPDict* info = zpDictCreateIndirect(doc);
  if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  rc = zpDictSetString(info, "Producer", zpGStrTr("TaveloPDF"));
  if (!rc) rc = zpDictSetCreationDate(info);
  if (rc) return rc;
  zpXRefSetRootInfo(doc, catalog->id, info->id);

  ZPDict* user = zpDictCreate(doc);
  if (!user) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpParseContextDictPush(doc->file.parseContext, user);
}

// ---- What the file record's reader asks of the document ----------------------------------------

int setupDecryption(ZPDoc* doc, ZPDict* trailer, ZPDict* encrypt) {
  const ZPSecurityHooks* hooks = zpDocGetSecurityHooks();
  if (!hooks || !hooks->setup) {
    DVKERR(DVK_ERR_NOT_READY, "%s", "no security layer to decrypt the file with");
    return DVK_ERR_NOT_READY;
  }
  return hooks->setup(doc, trailer, encrypt);
}

// Set up only once the file is encrypted, which needed the security layer's hooks.
int decryptString(ZPDoc* doc, ZPString* string, uint32_t number, uint32_t generation) {
  const ZPSecurityHooks* hooks = zpDocGetSecurityHooks();
  return hooks && hooks->decryptString ? hooks->decryptString(doc, string, number, generation) : 0;
}

int decryptStream(ZPDoc* doc, ZPStream* stream, uint32_t number, uint32_t generation) {
  const ZPSecurityHooks* hooks = zpDocGetSecurityHooks();
  return hooks && hooks->setupStreamDecrypt ? hooks->setupStreamDecrypt(doc, stream, number, generation) : 0;
}

bool encrypted(ZPDoc* doc) {
  const ZPSecurityHooks* hooks = zpDocGetSecurityHooks();
  return hooks && hooks->encrypted && hooks->encrypted(doc);
}

int tagPushed(ZPDoc* doc, const ZPObj* tag) { return zpTagCatalogueAdd(doc->tagInfo, tag); }

// After a repair the thread's saves write PDF 1.4 with a classic cross-reference table.
void rebuilt(ZPDoc* doc, ZPDict* catalog, bool madeCatalog) {
  doc->repaired = 1;
  if (madeCatalog) doc->pageTreeChanged = 1;
  if (catalog) doc->catalog = catalog;
  zpSetSavePDF14(1);
}

bool linkMarked(ZPDoc*, ZPDict* action) {
  const ZPPageLinkHooks* hooks = zpDocGetPageLinkHooks();
  return hooks && hooks->isMarkDest && hooks->isMarkDest(action);
}

constexpr ZPFileHooks kFileHooks = {setupDecryption, encrypted, decryptString, decryptStream, tagPushed, rebuilt,
                                    linkMarked};

// The record with its pool and parse context; NULL (error recorded) when one cannot be made.
// The parts last: their layers emptied them in the close hooks, and what ran since may have asked
// for one again.
// A document read from a file starts with the permissions of one that is not encrypted.
void fileReading(ZPDoc* doc) {
  const ZPSecurityHooks* hooks = zpDocGetSecurityHooks();
  if (hooks && hooks->fileReading) hooks->fileReading(doc);
}

void freeParts(ZPDoc* doc) {
  free(doc->securityPart);
  free(doc->fontPart);
  free(doc->textPart);
  free(doc->contentPart);
  free(doc->viewPart);
  free(doc->portfolioPart);
  free(doc->changePart);
}

ZPDoc* allocDoc(size_t poolBlock) {
  ZPDoc* doc = static_cast<ZPDoc*>(dvkCalloc(sizeof(ZPDoc), "ZPDoc"));
  if (!doc) return nullptr;
  doc->file.hooks = &kFileHooks;
  doc->file.pool = dvkChainCreate(poolBlock);
  if (!doc->file.pool) {
    free(doc);
    return nullptr;
  }
  doc->file.parseContext = zpParseContextCreate(doc, nullptr, doc->file.pool);
  if (!doc->file.parseContext) {
    dvkChainFree(doc->file.pool);
    free(doc);
    return nullptr;
  }
  zpParseContextReset(doc->file.parseContext);
  // The parts are made with the record, so that no accessor has to make one when memory is short.
  doc->viewPart = static_cast<ZPDocView*>(zpDocTryMakePart(sizeof(ZPDocView), "view settings"));
  doc->portfolioPart = static_cast<ZPDocPortfolio*>(zpDocTryMakePart(sizeof(ZPDocPortfolio), "portfolio"));
  doc->changePart = static_cast<ZPDocChanges*>(zpDocTryMakePart(sizeof(ZPDocChanges), "change state"));
  if (!doc->viewPart || !doc->portfolioPart || !doc->changePart || zpDocHooksMade(doc) != 0) {
    zpParseContextFree(doc->file.parseContext);
    dvkChainFree(doc->file.pool);
    freeParts(doc);
    free(doc);
    return nullptr;
  }
  return doc;
}

// The private dictionary of the catalog ("Pallex"), when the file has one.
ZPDict* privateDict(ZPDoc* doc) {
  if (!doc->catalog) return nullptr;
  ZPObj* value = zpDictGet(doc->catalog, "Pallex", ZPOBJ_DICT);
  return value ? value->payload.dict : nullptr;
}

// Writes the document path into the crash reporter's record of the open file.
void writeLastOpened(const char* path) {
  const char* record = zpGetLastOpenedFile();
  if (!record || !*record || !path) return;
  if (dvkStrFindNoCaseOffset(".pdf", path) < 0) return;
  FILE* file = dvkFOpen(record, "w");
  if (!file) return;
  fprintf(file, "%s", path);
  fclose(file);
}

}  // namespace

// ---- Header ------------------------------------------------------------------------------------

int zpDocCheckHeader(ZPDoc* doc) {
  if (!doc) return 0;
  ZPFeed* feed = doc->file.stream ? zpStreamGetFeed(doc->file.stream) : nullptr;
  // Lines as the feed's line reader cuts them (at LF, CR, a zero byte, or after 511 characters);
  // blank lines and leading white space do not count. "%PDF-" may follow junk, on its own line or
  // on the same one, within the first kHeaderLines lines.
  constexpr int kHeaderLines = 50;
  constexpr int kLineMax = 511;
  std::vector<char> chunk(65536);
  int64_t chunkStart = 0;
  int64_t chunkLength = 0;
  int64_t position = 0;  // file position of the next byte
  auto next = [&]() -> int {
    if (!feed->read) {  // a feed of single bytes only
      int c = zpFeedGetc(feed);
      if (c >= 0) position++;
      return c;
    }
    if (position >= chunkStart + chunkLength) {
      chunkStart = position;
      chunkLength = 0;
      int64_t got = zpFeedRead(feed, chunk.data(), static_cast<int64_t>(chunk.size()));
      if (got <= 0) return -1;
      chunkLength = got;
    }
    return static_cast<unsigned char>(chunk[static_cast<size_t>(position++ - chunkStart)]);
  };
  int64_t found = -1;
  std::string line;
  if (feed && zpFeedReset(feed) == 0) {
    zpFeedSeek(feed, 0, SEEK_SET);
    int lines = 0;
    bool atEnd = false;
    while (found < 0 && lines < kHeaderLines && !atEnd) {
      // One line: skip its leading white space, keep at most kLineMax characters.
      line.clear();
      int64_t lineStart = position;
      bool leading = true;
      int c;
      while ((c = next()) >= 0 && c != '\n' && c != '\r' && c != 0) {
        if (leading && isspace(c)) {
          lineStart = position;
          continue;
        }
        leading = false;
        line.push_back(static_cast<char>(c));
        if (line.size() == kLineMax) break;
      }
      atEnd = c < 0;
      if (line.empty()) continue;
      lines++;
      size_t at = line.find("%PDF-");
      if (at != std::string::npos) {
        found = lineStart + static_cast<int64_t>(at);
        doc->file.version = 0.0f;
        // Like atof: what does not parse gives 0.
        std::from_chars(line.data() + at + 5, line.data() + line.size(), doc->file.version);
      }
    }
  }
  if (found < 0) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Not a PDF document - '%s'"), doc->file.path);
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  doc->file.junkOffset = found;
  zpFeedReset(feed);
  zpFeedSeek(feed, 0, SEEK_SET);
  return 0;
}

// ---- Opening -----------------------------------------------------------------------------------

int zpDocLoad(ZPDoc* doc, const char* path) {
  if (!doc) return 0;
  writeLastOpened(path);
  fileReading(doc);

  // The engine has no active document of its own to fall back on, and a cut path would name
  // another file.
  if (!path || !*path || strlen(path) >= ZPDOC_PATH_SIZE) {
    DVKERR(DVK_ERR_BAD_FILENAME, zpGStrTr("Invalid file name '%.200s'"), path ? path : "");
    return DVK_ERR_BAD_FILENAME;
  }
  memcpy(doc->file.path, path, strlen(path) + 1);

  ZPFeed* feed = zpFileFeedCreate(path, 0, -1);
  if (!feed) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  doc->file.stream = zpStreamCreate(doc, doc->file.pool);
  if (!doc->file.stream) {
    zpFeedFree(feed);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  zpStreamSetFeed(doc->file.stream, feed);
  return zpDocLoadFromStream(doc);
}

int zpDocLoadFromStream(ZPDoc* doc) {
  if (!doc || !doc->file.stream) return 0;
  if (zpFeedReset(zpStreamGetFeed(doc->file.stream)) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!doc->file.objects) {
    doc->file.objects = zpObjArrayCreate();
    if (!doc->file.objects) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }

  int rc = zpDocCheckHeader(doc);
  if (rc) return rc;
  rc = zpDocReadXRef(doc);
  if (rc) return rc;

  // The catalog, with one rebuild of the cross-reference data when it does not load.
  ZPObj* root = zpDocGetObj(doc, zpDocGetRootRef(doc));
  if (!root && !doc->file.xrefRebuilt) {
    if (zpDocRebuildXRef(doc, doc->file.xref) == 0) root = zpDocGetObj(doc, zpDocGetRootRef(doc));
  }
  if (!root) {
    DVKERR(DVK_ERR_PARSING, "%s", zpGStrTr("Catalogue "));
    return DVK_ERR_PARSING;
  }
  if (root->kind != ZPOBJ_DICT || !root->payload.dict) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Catalogue "));
    return DVK_ERR_TYPE_CHECK;
  }
  doc->catalog = root->payload.dict;

  rc = zpDocLoadPageMap(doc);
  if (rc) return rc;
  if (doc->pageCount > 0) {
    size_t bytes = static_cast<size_t>(doc->pageCount) * sizeof(ZPPage*);
    doc->pages = static_cast<ZPPage**>(dvkChainAlloc(doc->file.pool, bytes));
    if (!doc->pages) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    memset(doc->pages, 0, bytes);
  }

  // A damaged structure tree or portfolio leaves the document readable without them; only a lack
  // of memory stops the open.
  rc = zpDocLoadStructTree(doc);
  if (rc == DVK_ERR_NO_MEMORY) return rc;

  // The document's user dictionary.
  ZPDict* user = zpDictCreate(doc);
  if (!user) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  rc = zpParseContextDictPush(doc->file.parseContext, user);
  if (rc) return rc;

  // An opened document always holds a private dictionary; a file without one gets an empty one in
  // memory (a plain save writes the private dictionary in any case, with the grid settings).
  if (!zpDocGetPrivateDict(doc)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!doc->select && !(doc->select = zpDocSelectCreate(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The layers above read what they keep of the file (the text layer its named styles, the
  // editor structure's stamp and the default tab stops).
  rc = zpDocHooksOpened(doc);
  if (rc) return rc;

  ZPDict* priv = privateDict(doc);
  int32_t changes = 0;
  if (priv) {
    ZPObj* list = zpDictGet(priv, "Changes", ZPOBJ_ARRAY);
    if (list) changes = zpArrayGetCount(list->payload.array);
  }
  zpDocChanges(doc)->changeNumber = static_cast<uint16_t>(changes + 1);

  ZPGlobal* global = zpGetGlobal();
  doc->fontEngine = global ? global->ftLibrary : nullptr;

  // A damaged open action or view setting leaves the defaults; only a lack of memory stops the open.
  rc = zpDocLoadViewSettings(doc);
  if (rc == DVK_ERR_NO_MEMORY) return rc;

  zpSetDocCounter(zpGetDocCounter() + 1);

  doc->pageKeyNotes = dvkBufferCreateX();
  if (!doc->pageKeyNotes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpDocLoadGridSettings(doc);

  rc = zpDocLoadCollection(doc);
  if (rc == DVK_ERR_NO_MEMORY) return rc;

  // The resource pages are loaded now: the page dictionaries the writer keeps are those of the page
  // map and the loaded resource pages, so unloaded ones would be left out of an optimised save.
  // Pages that cannot be loaded are not resource pages; the open goes on without them.
  if (priv) {
    int error = 0;
    zpDocGetResourcePages(doc, nullptr, &error);
    if (error == DVK_ERR_NO_MEMORY) return error;
  }

  // Warnings recorded while loading (missing optional keys, a repaired page map) do not survive.
  dvkErrorClear();
  return 0;
}

bool zpIsPdfFile(const char* path) {
  FILE* f = path ? dvkFOpen(path, "rb") : nullptr;
  if (!f) return false;
  char head[1024];
  const size_t n = fread(head, 1, sizeof head, f);
  fclose(f);
  for (size_t i = 0; i + 5 <= n; i++)
    if (memcmp(head + i, "%PDF-", 5) == 0) return true;
  return false;
}

ZPDoc* zpDocOpen(const char* path) {
  ZPDoc* doc = allocDoc(ZPDOC_POOL_BLOCK_OPENED);
  if (!doc) return nullptr;
  if (dvkRandomName(doc->file.importId, sizeof(doc->file.importId)) != 0 || zpDocLoad(doc, path) != 0) {
    zpDocClose(doc);
    return nullptr;
  }
  return doc;
}

ZPDoc* zpDocOpenStream(ZPFeed* feed, const char* name) {
  if (!feed) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocOpenStream");
    return nullptr;
  }
  ZPDoc* doc = allocDoc(ZPDOC_POOL_BLOCK_OPENED);
  if (!doc) {
    zpFeedFree(feed);
    return nullptr;
  }
  if (name) snprintf(doc->file.path, sizeof(doc->file.path), "%s", name);
  fileReading(doc);
  doc->file.stream = zpStreamCreate(doc, doc->file.pool);
  if (!doc->file.stream) {
    zpFeedFree(feed);
    zpDocClose(doc);
    return nullptr;
  }
  zpStreamSetFeed(doc->file.stream, feed);
  if (dvkRandomName(doc->file.importId, sizeof(doc->file.importId)) != 0 || zpDocLoadFromStream(doc) != 0) {
    zpDocClose(doc);
    return nullptr;
  }
  return doc;
}

int zpDocCanOpen(const char* path) {
  ZPDoc* doc = zpDocOpen(path);
  if (!doc) {
    dvkErrorClear();
    return 0;
  }
  zpDocClose(doc);
  return 1;
}

void zpDocResetParseContext(ZPDoc* doc) {
  if (doc) zpParseContextReset(doc->file.parseContext);
}

// ---- Creating ----------------------------------------------------------------------------------

ZPDoc* zpDocCreate() {
  ZPDoc* doc = allocDoc(ZPDOC_POOL_BLOCK_CREATED);
  if (!doc) return nullptr;
  ZPGlobal* global = zpGetGlobal();
  doc->fontEngine = global ? global->ftLibrary : nullptr;
  doc->file.objects = zpObjArrayCreate();
  if (!doc->file.objects || zpXRefCreate(doc) != 0 || buildEmpty(doc) != 0 ||
      dvkRandomName(doc->file.importId, sizeof(doc->file.importId)) != 0) {
    zpDocClose(doc);
    return nullptr;
  }
  size_t bytes = ZPDOC_PAGE_CAPACITY_CREATED * sizeof(int32_t);
  doc->pageRefs = static_cast<int32_t*>(dvkChainAlloc(doc->file.pool, bytes));
  if (!doc->pageRefs) {
    zpDocClose(doc);
    return nullptr;
  }
  memset(doc->pageRefs, 0, bytes);
  doc->pageCapacity = ZPDOC_PAGE_CAPACITY_CREATED;
  doc->pageCount = 0;
  zpDocChanges(doc)->structureValid = 1;
  doc->select = zpDocSelectCreate(doc);
  if (!doc->select) {
    zpDocClose(doc);
    return nullptr;
  }
  return doc;
}

// ---- Closing -----------------------------------------------------------------------------------

void zpDocClose(ZPDoc* doc) {
  if (!doc) return;
  // Closing a member of a portfolio closes the whole portfolio.
  for (int guard = 0; doc->portfolioPart && doc->portfolioPart->parent && guard < 64; guard++)
    doc = doc->portfolioPart->parent;
  zpDocFreeCollection(doc);

  // The undo records give back the pages they hold while the pages are still there.
  zpDocSelectFree(doc->select);
  doc->select = nullptr;
  if (doc->file.stream) zpStreamCloseFeeds(doc->file.stream);
  zpDocHooksClosing(doc);

  // Every loaded page goes, edited or not: the document is closing.
  if (doc->pages) {
    for (int32_t i = 0; i < doc->pageCount; i++) {
      ZPPage* page = doc->pages[i];
      if (!page) continue;
      page->editCount = 0;
      while (!zpPageRelease(page)) {
      }
      doc->pages[i] = nullptr;
    }
  }
  zpDocFreeResourcePages(doc);

  if (doc->keptDocs) {
    int64_t n = dvkBufferGetLength(doc->keptDocs) / static_cast<int64_t>(sizeof(ZPDoc*));
    ZPDoc** kept = reinterpret_cast<ZPDoc**>(doc->keptDocs->data);
    for (int64_t i = 0; i < n; i++) zpDocClose(kept[i]);
    dvkBufferFree(doc->keptDocs);
  }
  if (doc->autosavePath[0]) dvkUnlink(doc->autosavePath);
  // The layers above free what the document holds of theirs: the fonts' CMaps, faces and tables
  // and their temporary font files (before the list of temporary files goes), the font lists, the
  // colour lists and profiles, the security settings.
  zpDocHooksClosed(doc);
  if (doc->tempFiles) {
    int64_t n = dvkBufferGetLength(doc->tempFiles) / static_cast<int64_t>(sizeof(char*));
    char** files = reinterpret_cast<char**>(doc->tempFiles->data);
    for (int64_t i = 0; i < n; i++) {
      if (files[i] && dvkFileExists(files[i])) dvkUnlink(files[i]);
      free(files[i]);
    }
    dvkBufferFree(doc->tempFiles);
  }

  // Deleted pages still hold their records; they go before the objects they point into.
  zpDocFreeDeletedPages(doc);
  zpObjArrayFree(doc);
  if (doc->file.xref) zpXRefFreeImports(doc->file.xref);
  dvkBufferFree(doc->pageKeyNotes);
  dvkBufferFree(doc->deletedPages);
  zpParseContextFree(doc->file.parseContext);
  dvkChainFree(doc->file.pool);
  freeParts(doc);
  free(doc);
}

// ---- Parts -------------------------------------------------------------------------------------

void* zpDocTryMakePart(size_t size, const char* what) {
  void* part = dvkCalloc(size, what);
  if (!part) DVKERR(DVK_ERR_NO_MEMORY, "out of memory for a document's %s", what);
  return part;
}

// A record made without the layers' hooks (by a test) gets its parts on first use.
void* zpDocMakePart(size_t size, const char* what) {
  void* part = zpDocTryMakePart(size, what);
  if (!part) {
    fprintf(stderr, "out of memory for a document's %s\n", what);
    abort();
  }
  return part;
}

ZPDocView* zpDocView(ZPDoc* doc) {
  if (!doc) return nullptr;
  if (!doc->viewPart) doc->viewPart = static_cast<ZPDocView*>(zpDocMakePart(sizeof(ZPDocView), "view settings"));
  return doc->viewPart;
}

ZPDocPortfolio* zpDocPortfolio(ZPDoc* doc) {
  if (!doc) return nullptr;
  if (!doc->portfolioPart)
    doc->portfolioPart = static_cast<ZPDocPortfolio*>(zpDocMakePart(sizeof(ZPDocPortfolio), "portfolio"));
  return doc->portfolioPart;
}

ZPDocChanges* zpDocChanges(ZPDoc* doc) {
  if (!doc) return nullptr;
  if (!doc->changePart) doc->changePart = static_cast<ZPDocChanges*>(zpDocMakePart(sizeof(ZPDocChanges), "change state"));
  return doc->changePart;
}

// ---- Change state ------------------------------------------------------------------------------

void zpDocSetModified(ZPDoc* doc) {
  if (!doc || zpDocChanges(doc)->ignoreChanges) return;
  zpDocChanges(doc)->modified = 1;
  zpDocSelectCountChange(doc);
}
int zpDocIsModified(ZPDoc* doc) { return doc ? zpDocChanges(doc)->modified : 0; }
int zpDocIgnoresChanges(ZPDoc* doc) { return doc ? zpDocChanges(doc)->ignoreChanges : 0; }
int zpDocStructureIsValid(ZPDoc* doc) { return doc ? zpDocChanges(doc)->structureValid : 0; }
int zpDocWasRepaired(ZPDoc* doc) { return doc && doc->repaired ? 1 : 0; }

int zpDocAddTempFile(ZPDoc* doc, const char* path) {
  if (!doc || !path || !*path) return 0;
  if (!doc->tempFiles && !(doc->tempFiles = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  char* copy = static_cast<char*>(dvkMalloc(strlen(path) + 1, "zpDocAddTempFile"));
  if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memcpy(copy, path, strlen(path) + 1);
  if (dvkBufferPutPointer(doc->tempFiles, copy) != 0) {
    free(copy);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return 0;
}
