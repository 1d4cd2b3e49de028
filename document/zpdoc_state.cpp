// The working state of a document: kept page records, modified state, autosave files.
#include "document/zpdoc_state.h"

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zppage_internal.h"
#include "document/zpdocundo.h"
#include "document/zprecordhooks.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include <algorithm>
#include <ctime>
#include <vector>

#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "pdf/zputils.h"
#include "platform/folders.h"
#include "runtime/file.h"
#include "document/zpdoc_view.h"

namespace {
}  // namespace

int zpDocKeepDeletedPage(ZPDoc* doc, ZPPage* page) {
  if (!doc || !page) return 0;
  // The list is made when the first page is kept, so a null deletedPages simply means that no page
  // has been kept yet, and the other functions here read it that way.
  if (!doc->deletedPages && !(doc->deletedPages = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return dvkBufferPutPointer(doc->deletedPages, page) ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
}

int zpDocHoldsDeletedPage(const ZPDoc* doc, const ZPPage* page) {
  if (!doc || !page || !doc->deletedPages) return 0;
  // The buffer counts bytes, so the number of entries is its length divided by the pointer size:
  // 24 bytes with 8-byte pointers are 3 pages.
  int64_t n = dvkBufferGetLength(doc->deletedPages) / static_cast<int64_t>(sizeof(ZPPage*));
  ZPPage* const* pages = reinterpret_cast<ZPPage* const*>(dvkBufferGetData(doc->deletedPages));
  for (int64_t i = 0; pages && i < n; i++)
    if (pages[i] == page) return 1;
  return 0;
}

void zpDocTakeBackDeletedPage(ZPDoc* doc, ZPPage* page) {
  if (!doc || !page || !doc->deletedPages) return;
  int64_t n = dvkBufferGetLength(doc->deletedPages) / static_cast<int64_t>(sizeof(ZPPage*));
  ZPPage** pages = reinterpret_cast<ZPPage**>(dvkBufferGetData(doc->deletedPages));
  // The slot is set to null instead of being closed up, so the length still counts it. Whoever
  // walks the list must therefore expect null entries, as zpDocFreeDeletedPages does.
  for (int64_t i = 0; pages && i < n; i++)
    if (pages[i] == page) pages[i] = nullptr;
}

void zpDocFreeDeletedPages(ZPDoc* doc) {
  if (!doc || !doc->deletedPages) return;
  int64_t n = dvkBufferGetLength(doc->deletedPages) / static_cast<int64_t>(sizeof(ZPPage*));
  ZPPage** pages = reinterpret_cast<ZPPage**>(dvkBufferGetData(doc->deletedPages));
  for (int64_t i = 0; i < n; i++) {
    ZPPage* page = pages[i];
    if (!page) continue;
    // The hook is told while the galleys are still attached to the page, before the release below
    // can free the record.
    if (page->galleys) zpPageHooksLayoutGoing(page);
    page->editCount = 0;
    // Undo records that still name the page must not outlive it.
    zpDocUndoForgetPage(doc->select, page);
    // Out of the list first, so that this release frees it.
    pages[i] = nullptr;
    // Whatever count the page still has is overridden: a page left at 3 goes to 1, so the single
    // release that follows is its last.
    page->refCount = 1;
    zpPageRelease(page);
  }
  // The buffer stays attached to the document, so a page kept later goes into the same one.
  dvkBufferClear(doc->deletedPages);
}

// ---- Modified state and modes ------------------------------------------------------------------

int zpDocSetIgnoreChanges(ZPDoc* doc, int on) {
  if (!doc) return 0;
  int old = zpDocChanges(doc)->ignoreChanges;
  zpDocChanges(doc)->ignoreChanges = on ? 1 : 0;
  // The previous value lets calls nest: a caller sets 1, does its work and passes the returned
  // value back, which leaves marking suspended if an outer caller had suspended it.
  return old;
}

int zpDocHasEditedPages(ZPDoc* doc) {
  if (!doc) return 0;
  for (int32_t i = 0; i < doc->pageCount; i++) {
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) {
      // A page that cannot be had counts as unedited. Its error is cleared so that it is not taken
      // for a failure of this question.
      dvkErrorClear();
      continue;
    }
    // The count is read before the reference is given back, because the record may not be used
    // after that.
    bool edited = page->editCount != 0;
    zpPageRelease(page);
    if (edited) return 1;
  }
  return 0;
}

void zpDocClearEdited(ZPDoc* doc) {
  if (!doc) return;
  // The page slots are read directly instead of through zpDocGetPage, so pages that are not loaded
  // are skipped and not loaded just to be cleared.
  for (int32_t i = 0; doc->pages && i < doc->pageCount; i++)
    if (doc->pages[i]) doc->pages[i]->editCount = 0;
  zpDocChanges(doc)->modified = 0;
}

int zpDocShowsChanges(ZPDoc* doc) { return doc && (zpDocChanges(doc)->showChanges1 || zpDocChanges(doc)->showChanges2) ? 1 : 0; }

int zpDocSetShowChanges(ZPDoc* doc, int /*reserved*/, int value) {
  if (!doc) return 0;
  zpDocChanges(doc)->showChanges1 = 0;
  // Just the low 16 bits are kept: 100000 is stored as -31072, which is not zero, so changes are
  // shown. A value of 65536 would be stored as 0 and turn showing off.
  zpDocChanges(doc)->showChanges2 = static_cast<int16_t>(value);
  return 0;
}

int zpDocMarksChange(ZPDoc* doc, uint16_t changeId) {
  if (!doc || changeId == 0 || !zpDocShowsChanges(doc)) return 0;
  const ZPDocChanges* c = zpDocChanges(doc);
  // The words are stored signed but compared as unsigned. A stored -31072 reads as 34464, so with
  // a first word of 0 the ids 1 to 34464 are marked and 34465 is not. Compared as signed, no id
  // could lie at or below the upper end.
  const auto first = static_cast<uint16_t>(c->showChanges1), last = static_cast<uint16_t>(c->showChanges2);
  return changeId > first && changeId <= last ? 1 : 0;
}

int zpDocSetOutputMode(ZPDoc* doc, int on) {
  if (!doc) return 0;
  int old = static_cast<int>(doc->outputMode);
  // The mode is stored as given, not reduced to 0 or 1 as the incremental-sign flag is, so
  // zpDocInOutputMode gives back the caller's own number.
  doc->outputMode = static_cast<uint32_t>(on);
  return old;
}

int zpDocInOutputMode(ZPDoc* doc) { return doc ? static_cast<int>(doc->outputMode) : 0; }

int zpDocSetIncrementalSign(ZPDoc* doc, int on) {
  if (!doc) return 0;
  int old = doc->incrementalSign;
  doc->incrementalSign = on ? 1 : 0;
  return old;
}

int zpDocGetIncrementalSign(ZPDoc* doc) { return doc ? doc->incrementalSign : 0; }

// ---- Autosave ----------------------------------------------------------------------------------

int zpDocMakeAutosavePath(char* out, const char* path) {
  if (!out || !path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocMakeAutosavePath");
    return DVK_ERR_INVALID_ARG;
  }
  // Emptied first, so an error return further down leaves an empty string in out and not what was
  // there before.
  out[0] = '\0';
  std::string whole(path);
  size_t slash = whole.find_last_of('/');
  std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  // The extension follows the last '.' that is not the first character of the name.
  size_t dot = name.find_last_of('.');
  // For "/a/report.v2.pdf" the base is "report.v2" and the extension "pdf", giving "report.v2
  // (autosave).pdf". A name without a dot, or with its only dot in front such as ".notes", is all
  // base; its extension is empty and the result ends in a dot.
  std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
  std::string file = base + " (autosave)." + ext;
  // Autosave files hold the document's content: they go to the user's own data folder, never to
  // a temporary folder that other users can see.
  char data[ZPDOC_AUTOSAVE_PATH_SIZE];
  if (int status = platUserDataFolder(data, sizeof(data))) {
    DVKERR(DVK_ERR_CREATE_FAILED, "No data folder for autosave files: %s", strerror(status));
    return DVK_ERR_CREATE_FAILED;
  }
  std::string result = std::string(data) + "/" + file;
  // The terminating zero needs a byte too: 511 characters still fit, 512 do not.
  if (result.size() >= ZPDOC_AUTOSAVE_PATH_SIZE) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "Autosave path too long");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  memcpy(out, result.c_str(), result.size() + 1);
  return 0;
}

int zpDocSetAutosaveName(ZPDoc* doc, const char* path) {
  if (!doc) return 0;
  if (!path) {
    // An empty string stands for "no explicit path"; zpDocAutosave and zpDocDeleteAutosave test
    // the first character to decide whether to derive the path instead.
    doc->autosavePath[0] = '\0';
    return 0;
  }
  size_t n = strlen(path);
  if (n >= sizeof(doc->autosavePath)) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "Autosave path too long");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  memcpy(doc->autosavePath, path, n + 1);
  return 0;
}

int zpDocAutosave(ZPDoc* doc, const char* path, int option1, ZPSaveOptions* options) {
  if (!doc) return 0;
  zpDocHooksAutosaving(doc);
  char target[ZPDOC_AUTOSAVE_PATH_SIZE];
  if (doc->autosavePath[0]) {
    memcpy(target, doc->autosavePath, sizeof(doc->autosavePath));
  } else {
    // An empty path is treated like a null one, and the document's own path is used.
    int rc = zpDocMakeAutosavePath(target, path && *path ? path : doc->file.path);
    if (rc) return rc;
  }
  // The file is the user's alone (0600, made exclusively); the save keeps the mode of the file it
  // replaces. A link or another user's file in its place is refused, never followed.
  struct stat status;
  // lstat looks at the name itself and not at what a link points to, so a symbolic link fails the
  // regular-file test below.
  if (lstat(target, &status) == 0) {
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
      DVKERR(DVK_ERR_CREATE_FAILED, "'%s' is not an autosave file of this user", target);
      return DVK_ERR_CREATE_FAILED;
    }
    // A file left with mode 0644 has 044 in these bits and is narrowed before the save, which
    // would otherwise carry the wider mode over to the new content.
    if ((status.st_mode & 077) != 0) chmod(target, 0600);
  } else {
    // O_EXCL makes this fail if something has appeared at the name since lstat looked. The
    // descriptor is closed at once because the save below works by path; the empty file just holds
    // the place with the right mode.
    int fd = open(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create '%s': %s", target, strerror(errno));
      return DVK_ERR_CREATE_FAILED;
    }
    close(fd);
  }
  ZPDict* encrypt = zpDocGetEncryptDict(doc);
  ZPDict* encryptCopy = encrypt ? zpDictCopy(encrypt) : nullptr;
  // This return comes before any setting is changed, so there is nothing to restore on it.
  if (encrypt && !encryptCopy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const ZPSecurityHooks* security = zpDocGetSecurityHooks();
  if (security && security->keepSaveSettings) security->keepSaveSettings(doc);
  // The call gives back the previous setting, which is put back after the save.
  int32_t pallex = zpSetAddPallexInfo(1);
  // The result is held, not returned at once, so that a failed save also goes through the three
  // restoring steps: the Pallex setting, the security settings and the entries of the encryption
  // dictionary.
  int rc = zpSerialise(target, doc, option1, 0, 1, 0, 0, options, 0);
  zpSetAddPallexInfo(pallex);
  if (security && security->restoreSaveSettings) security->restoreSaveSettings(doc);
  if (encrypt && encryptCopy) zpDictCopyEntries(encrypt, encryptCopy);
  return rc;
}

int zpDocAutosaveIsNewer(char* out, const char* path) {
  char autosave[ZPDOC_AUTOSAVE_PATH_SIZE];
  if (out) out[0] = '\0';
  if (!path || zpDocMakeAutosavePath(autosave, path) != 0) return 0;
  // The path is handed out before the files are looked at, so out is filled even when the answer
  // is 0 because no autosave file exists.
  if (out) memcpy(out, autosave, strlen(autosave) + 1);
  int64_t autosaveTime = 0;
  int64_t documentTime = 0;
  if (!dvkFileExists(autosave) || dvkFileSize(autosave) <= 0 || dvkFileModTime(autosave, &autosaveTime) != 0 ||
      dvkFileModTime(path, &documentTime) != 0)
    return 0;
  // Equal modification times do not count as newer.
  return autosaveTime > documentTime ? 1 : 0;
}

int zpDocDeleteAutosave(ZPDoc* doc, const char* path) {
  if (doc && doc->autosavePath[0]) return dvkUnlink(doc->autosavePath);
  char autosave[ZPDOC_AUTOSAVE_PATH_SIZE];
  // With neither a path nor a document, null goes on to zpDocMakeAutosavePath, which records
  // DVK_ERR_INVALID_ARG, and nothing is deleted.
  int rc = zpDocMakeAutosavePath(autosave, path ? path : (doc ? doc->file.path : nullptr));
  return rc ? rc : dvkUnlink(autosave);
}

// ---- Temporary files ---------------------------------------------------------------------------

namespace {
// Gives the entries inside the buffer's own storage and their number in n. Without a document or a
// list n is 0 and the result null, so the callers' loops do not run and need no check of their
// own.
char** tempEntries(ZPDoc* doc, int64_t* n) {
  *n = doc && doc->tempFiles ? dvkBufferGetLength(doc->tempFiles) / static_cast<int64_t>(sizeof(char*)) : 0;
  return *n ? reinterpret_cast<char**>(dvkBufferGetData(doc->tempFiles)) : nullptr;
}
}  // namespace

int zpDocCreateTempFile(ZPDoc* doc, char* out, size_t size) {
  if (!doc || !out) return 0;
  int rc = dvkTmpName(out, size);
  if (rc) return rc;
  rc = zpDocAddTempFile(doc, out);
  // A file that could not be registered would be missed by zpDocDeleteTempFiles, so it is removed
  // here.
  if (rc) dvkUnlink(out);
  return rc;
}

int zpDocIsTempFile(ZPDoc* doc, const char* path) {
  if (!path) return 0;
  int64_t n = 0;
  char** files = tempEntries(doc, &n);
  for (int64_t i = 0; i < n; i++)
    if (files[i] && strcmp(files[i], path) == 0) return 1;
  return 0;
}

void zpDocRemoveTempFile(ZPDoc* doc, const char* path) {
  if (!path) return;
  int64_t n = 0;
  char** files = tempEntries(doc, &n);
  for (int64_t i = 0; i < n; i++) {
    if (!files[i] || strcmp(files[i], path) != 0) continue;
    free(files[i]);
    // The later entries move down one place: removing index 1 of 4 moves 4 - 1 - 1 = 2 pointers.
    // The buffer length is in bytes and so shrinks by one pointer size. The path string belongs to
    // the list and is freed first.
    memmove(&files[i], &files[i + 1], static_cast<size_t>(n - i - 1) * sizeof(char*));
    doc->tempFiles->length -= static_cast<int64_t>(sizeof(char*));
    return;
  }
}

void zpDocDeleteTempFiles(ZPDoc* doc) {
  int64_t n = 0;
  char** files = tempEntries(doc, &n);
  // Since the entries stay in the list, a second call meets them again; the existence test passes
  // over files already gone.
  for (int64_t i = 0; i < n; i++)
    if (files[i] && dvkFileExists(files[i])) dvkUnlink(files[i]);
}

// ---- Grid and galley ids -----------------------------------------------------------------------

void zpDocSetGrid(ZPDoc* doc, float spacing, int32_t divisions) {
  if (!doc) return;
  zpDocView(doc)->gridSpacing = spacing;
  zpDocView(doc)->gridDivisions = divisions;
}

float zpDocGetGrid(ZPDoc* doc, int32_t* divisions) {
  if (!doc) return 72.0f;
  if (divisions) *divisions = zpDocView(doc)->gridDivisions;
  return zpDocView(doc)->gridSpacing;
}

int zpDocGetShowGrid(ZPDoc* doc) { return doc ? zpDocView(doc)->showGrid : 0; }
void zpDocSetShowGrid(ZPDoc* doc, int on) {
  if (doc) zpDocView(doc)->showGrid = on ? 1 : 0;
}
int zpDocGetShowGuides(ZPDoc* doc) { return doc ? zpDocView(doc)->showGuides : 0; }
void zpDocSetShowGuides(ZPDoc* doc, int on) {
  if (doc) zpDocView(doc)->showGuides = on ? 1 : 0;
}
int zpDocGetSnapToGrid(ZPDoc* doc) { return doc ? zpDocView(doc)->snapToGrid : 0; }
void zpDocSetSnapToGrid(ZPDoc* doc, int on) {
  if (doc) zpDocView(doc)->snapToGrid = on ? 1 : 0;
}

// ---- Kept source documents and structure flags -------------------------------------------------

namespace {
ZPDoc** keptEntries(ZPDoc* doc, int64_t* n) {
  *n = doc && doc->keptDocs ? dvkBufferGetLength(doc->keptDocs) / static_cast<int64_t>(sizeof(ZPDoc*)) : 0;
  return *n ? reinterpret_cast<ZPDoc**>(dvkBufferGetData(doc->keptDocs)) : nullptr;
}
}  // namespace

int zpDocAddSourceDoc(ZPDoc* doc, ZPDoc* source) {
  // A document in its own list would be closed by zpDocCloseSourceDocs, which is meant to close
  // just the others.
  if (!doc || !source || source == doc) return 0;
  int64_t n = 0;
  ZPDoc** kept = keptEntries(doc, &n);
  // Paths are compared as exact strings. A source refused as a duplicate gives 0 just as an added
  // one does, but it is not in the list, so zpDocCloseSourceDocs will not close that record.
  for (int64_t i = 0; i < n; i++)
    if (kept[i] == source || strcmp(kept[i]->file.path, source->file.path) == 0) return 0;
  if (!doc->keptDocs && !(doc->keptDocs = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return dvkBufferPutPointer(doc->keptDocs, source) ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
}

ZPDoc* zpDocFindSourceDoc(ZPDoc* doc, const char* path) {
  if (!path) return nullptr;
  int64_t n = 0;
  ZPDoc** kept = keptEntries(doc, &n);
  for (int64_t i = 0; i < n; i++)
    if (strcmp(kept[i]->file.path, path) == 0) return kept[i];
  return nullptr;
}

void zpDocCloseSourceDocs(ZPDoc* doc) {
  int64_t n = 0;
  ZPDoc** kept = keptEntries(doc, &n);
  for (int64_t i = 0; i < n; i++) zpDocClose(kept[i]);
  // Emptied after the closing, so that a second call does not close the same documents again.
  if (doc && doc->keptDocs) dvkBufferClear(doc->keptDocs);
}

int zpDocStructureWasInvalidated(ZPDoc* doc) { return doc ? zpDocChanges(doc)->structureInvalidated : 0; }

void zpDocSetStructureValid(ZPDoc* doc, int valid) {
  ZPDocChanges* changes = zpDocChanges(doc);
  if (!doc) return;
  // This has to look at the old flag before the next line overwrites it. Going from 1 to 0 records
  // the invalidation, 0 to 0 does not, and setting the flag to 1 again later leaves the record in
  // place.
  if (!valid && changes->structureValid) changes->structureInvalidated = 1;
  changes->structureValid = valid ? 1 : 0;
}

// ---- Change marking over pages -----------------------------------------------------------------

int zpDocMarkAllPagesEdited(ZPDoc* doc) {
  if (!doc) return 0;
  int first = 0;
  for (int32_t i = 0; i < doc->pageCount; i++) {
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) {
      // The first error code is saved before the error is cleared; later failures do not replace
      // it, and the loop goes on to the remaining pages.
      if (!first) first = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      dvkErrorClear();
      continue;
    }
    // A page whose contents are damaged is still counted: it is written again from what was read.
    if (zpPageLoadContents(page) != 0) dvkErrorClear();
    zpPageSetEdited(page);
    zpPageRelease(page);
  }
  return first;
}

void zpDocReleaseTextLayout(ZPDoc* doc) {
  forLoadedPages(doc, [](ZPPage* page) {
    if (page->galleys) zpPageHooksLayoutGoing(page);
    // Afterwards zpDocHasEditedPages finds no edits on these pages, while the document's modified
    // flag stays as it was.
    page->editCount = 0;
  });
}

// ---- Editing modes -----------------------------------------------------------------------------

// ---- Page callbacks ----------------------------------------------------------------------------

int zpDocSetPageCallback(ZPDoc* doc, const ZPPageCallbacks* callbacks) {
  if (!doc) return 0;
  if (!callbacks) {
    // Just the pointer is dropped. The copy was allocated from the document's pool and must not be
    // freed on its own.
    doc->pageCallback = nullptr;
    return 0;
  }
  // The copy lives in the document's pool, so it goes with the document; a replacement reuses it.
  auto* copy = doc->pageCallback;
  if (!copy) {
    copy = static_cast<ZPPageCallbacks*>(dvkChainAlloc(doc->file.pool, sizeof(ZPPageCallbacks)));
    if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    doc->pageCallback = copy;
  }
  *copy = *callbacks;
  return 0;
}

ZPPageCallbacks* zpDocGetPageCallback(ZPDoc* doc) {
  return doc ? doc->pageCallback : nullptr;
}

// ---- Text-layout and rendering bookkeeping -----------------------------------------------------

void zpDocSetEditChar(ZPDoc* doc, ZPVisual* visual, int32_t index) {
  if (!doc) return;
  doc->editChar = visual;
  doc->editCharIndex = index;
}

ZPVisual* zpDocGetEditChar(ZPDoc* doc, int32_t* index) {
  // The index is written even without a document, as 0, so the caller never reads an unset value.
  if (index) *index = doc ? doc->editCharIndex : 0;
  return doc ? doc->editChar : nullptr;
}

int32_t zpDocGetLayoutGeneration(ZPDoc* doc) { return doc ? doc->layoutGeneration : 0; }

ZPTagInfo* zpDocGetTagInfo(ZPDoc* doc) { return doc ? doc->tagInfo : nullptr; }

void zpDocGetPageQuadSpace(ZPDoc* doc, int32_t index, DVKQuadSpace* out) {
  if (!doc || !out || index < 0 || index >= doc->pageCount) return;
  ZPPage* page = zpDocGetPage(doc, index);
  if (!page) {
    dvkErrorClear();
    return;
  }
  // The values are copied while the page is still held. When the page has no quad space or cannot
  // be loaded, out keeps what it had, so the caller should set a default first.
  if (page->quadSpace) *out = *page->quadSpace;
  zpPageRelease(page);
}

// fclose must not be given a null pointer, so a null file is answered with 0, as if it had closed
// well.
int dvkFClose(FILE* file) { return file ? fclose(file) : 0; }
