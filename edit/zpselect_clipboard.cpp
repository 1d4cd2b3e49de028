// The clipboard of selections: the in-memory copy kept for paste, the clipboard file (a one-page PDF
// of the selected visuals) and pasting either of them onto a page.
#include "edit/zpselect_clipboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "content/pictures/zpplace.h"
#include "edit/zpselect.h"
#include "edit/zpselect_copy.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselect_transform.h"
#include "edit/zpselectundo_objects.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zputils.h"
#include "platform/random.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/quad.h"
#include "content/zpdisplaylist.h"

namespace {

constexpr char kClipboardName[] = "pallexClipboard";
constexpr size_t kPathSize = 512;
// Clip groups nest no deeper than this on any page the engine builds.
constexpr int kMaxDepth = 64;

int failed(int code, const char* what, const std::string& path) {
  DVKERR(code, "%s: %s", what, path.c_str());
  return code;
}

// Opens the folder of the clipboard file, making it (mode 0700) when it is missing. Anything else
// than a real folder of ours closed to everyone else (a link, a file, a folder of another user or
// one that others may enter) is refused: the file written there would be theirs to swap or read.
// The descriptor, or -1 with the error recorded in *code.
int openPrivateFolder(const std::string& folder, int* code) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *code = failed(DVK_ERR_CREATE_FAILED, "Cannot make the clipboard folder", folder);
    return -1;
  }
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
      (status.st_mode & 0777) != 0700) {
    if (fd >= 0) close(fd);
    *code = failed(DVK_ERR_CREATE_FAILED, "The clipboard folder is not a private folder", folder);
    return -1;
  }
  return fd;
}

// A new file of a fresh name in the folder, created exclusively (a name that exists, link or not,
// is never opened). Its name, or "" with the error recorded in *code.
std::string createFresh(int folderFd, const std::string& folder, int* code) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 16; attempt++) {
    uint8_t bytes[8];
    if (platformRandomBytes(bytes, sizeof bytes) != 0) break;
    std::string name = std::string(".") + kClipboardName + "-";
    for (uint8_t b : bytes) name += kDigits[b % 36];
    int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    if (errno != EEXIST) break;
  }
  *code = failed(DVK_ERR_CREATE_FAILED, "Cannot create the clipboard file in", folder);
  return std::string();
}

ZPRect normalisedRect(const ZPRect& r) {
  ZPRect out = r;
  dvkRectNormalise(&out);
  return out;
}

ZPRect movedBy(const ZPRect& r, float dx, float dy) { return ZPRect{r.top + dy, r.left + dx, r.bottom + dy, r.right + dx}; }

// Moves the pasted selection from bounds to out; no move is a move already made.
int moveSelection(ZPSelect* select, const ZPRect& bounds, const ZPRect& out, int32_t pageIndex) {
  if (out.left == bounds.left && out.bottom == bounds.bottom) return 0;
  return zpSelectMove(select, &bounds, &out, pageIndex);
}

int selectRange(ZPPage* page, ZPSelect* select, ZPVisual* first, ZPVisual* stop, int depth) {
  for (ZPVisual* v = first; v && v != stop; v = v->next) {
    if (zpVisualIsGroup(v) && zpGroupIsClip(v)) {
      if (depth >= kMaxDepth) continue;
      if (int rc = selectRange(page, select, zpGroupGetFirstChild(v), nullptr, depth + 1)) return rc;
      continue;
    }
    if (!zpVisualIsSelectable(v) || zpVisualIsLocked(v) || zpVisualIsRemoved(v)) continue;
    int removed = 0;
    if (int rc = zpSelectToggleVisual(select, v, page, &removed)) return rc;
  }
  return 0;
}

// Takes what a failed paste linked after prev (the page's head when prev is NULL) off the page
// again, so that a paste either happens whole, with its undo record, or not at all.
void unlinkPasted(ZPSelect* select, ZPPage* page, ZPVisual* prev) {
  zpSelectClear(select);
  zpPageUnlinkVisualRange(page, prev ? prev : page->head, nullptr);
  zpPageUpdateLastVisual(page);
}

int pasteFile(ZPSelect* select, int32_t pageIndex, const char* path, const ZPRect* target, ZPRect* out, int options,
              ZPRect* placed) {
  ZPDoc* doc = select->doc;
  // The file may change or go once the paste is done (another copy overwrites it): the page
  // placed from it reads a private copy that lives as long as the document.
  char temp[kPathSize];
  const char* source = path;
  if (!zpDocIsTempFile(doc, path)) {
    if (dvkTmpName(temp, sizeof temp) != 0) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
    int rc = dvkCopyFile(path, temp, nullptr);
    if (!rc) rc = zpDocAddTempFile(doc, temp);
    if (rc) {
      dvkUnlink(temp);
      return dvkErrorCodeOr(rc);
    }
    source = temp;
  }
  ZPPage* page = zpDocGetPage(doc, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  struct Release {
    ZPPage* page;
    ~Release() { zpPageRelease(page); }
  } release{page};
  int status = 0;
  zpPageGetVisList(page, &status);
  if (status) return status;
  // An unedited page would have its display list dropped and read again by the placement, which
  // frees the visual remembered below and any selected ones: counted as edited, it gets the
  // placement as visuals of its list.
  uint32_t edits = zpPageGetEditCount(page);
  if (edits == 0) zpPageSetEditCount(page, 1);
  ZPVisual* lastBefore = zpPageGetLastVisual(page);
  ZPVisual* last = lastBefore == page->head ? nullptr : lastBefore;

  ZPRect rect = target ? *target : ZPRect{};
  ZPPagePlacement request{};
  request.doc = doc;
  request.pageIndex = static_cast<uint32_t>(pageIndex);
  request.sourcePath = source;
  request.placementRect = target ? &rect : nullptr;
  request.mode = static_cast<uint8_t>(options);
  int wasValid = zpDocStructureIsValid(doc);
  zpDocSetStructureValid(doc, 1);
  int rc = zpDocPlacePage(&request);
  // The flag is put back whatever the placement did: a failed one must not leave a document
  // counted as sound that was not.
  zpDocSetStructureValid(doc, wasValid);
  if (rc) {
    if (edits == 0 && zpPageGetLastVisual(page) == lastBefore) zpPageSetEditCount(page, 0);
    return dvkErrorCodeOr(rc);
  }
  if (placed) *placed = request.placedRect;

  // A selection of another page is left behind: it cannot be moved or measured with this one.
  if (zpSelectCount(select) && zpSelectGetPageNum(select) != pageIndex) zpSelectClear(select);
  ZPVisual* first = last ? last->next : page->head->next;
  rc = zpPageSelectVisuals(page, select, first, nullptr, 0);
  if (!rc) rc = zpSelectUndoStatus(zpSelectUndoSavePaste(select, pageIndex, last, nullptr));
  if (rc) {
    unlinkPasted(select, page, last);
    return rc;
  }
  if (out && !zpSelectGetBounds(select, pageIndex, out)) *out = ZPRect{};
  return 0;
}

int pasteCopy(ZPSelect* select, int32_t pageIndex, const ZPRect* target, ZPRect* out, int* mode) {
  if (!select->copyChain) return 0;
  ZPRect bounds{};
  zpVisualListGetBounds(&bounds, select->copyChain);
  bounds = normalisedRect(bounds);
  ZPPage* page = zpDocGetLoadedPage(select->doc, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  int status = 0;
  zpPageGetVisList(page, &status);
  if (status) return status;
  dvkErrorClear();
  ZPVisual* chain = zpPageCopyVisuals(page, select->copyChain);
  // Without an error nothing was there to paste (a copy of guides only).
  if (!chain) return dvkErrorGetCode();
  ZPVisual* end = chain;
  for (int64_t n = 0; end->next && n < (int64_t(1) << 28); n++) end = end->next;
  ZPVisual* prev = zpPageGetLastVisual(page);
  if (prev == page->head) prev = nullptr;
  zpPageMoveVisualsAfter(page, prev ? prev : page->head, chain, end);
  zpSelectClear(select);
  int rc = zpPageSelectVisuals(page, select, chain, nullptr, 0);

  ZPRect targetCrop{}, sourceCrop{};
  zpPageGetCropBox(page, &targetCrop);
  targetCrop = normalisedRect(targetCrop);
  sourceCrop = targetCrop;
  int32_t from = static_cast<int32_t>(select->copyPageNum);
  if (from != pageIndex && from >= 0 && from < zpDocPageMapCount(select->doc)) {
    if (ZPPage* source = zpDocGetPage(select->doc, from)) {
      zpPageGetCropBox(source, &sourceCrop);
      sourceCrop = normalisedRect(sourceCrop);
      zpPageRelease(source);
      // Pages of one size: the copy goes where it stood on its own page.
      if (mode && dvkRectEqual(&sourceCrop, &targetCrop)) *mode = 0;
    }
    dvkErrorClear();
  }
  zpPageSetEdited(page);
  ZPRect moved = bounds;
  if (!rc && mode && *mode) {
    rc = *mode == 1 ? zpSelectPasteCentre(select, page, &bounds, target, &moved, pageIndex)
                    : zpSelectPasteKeepOffset(select, page, &bounds, &sourceCrop, &moved, pageIndex);
  }
  if (!rc) rc = zpSelectUndoStatus(zpSelectUndoSavePaste(select, pageIndex, prev, nullptr));
  if (rc) {
    unlinkPasted(select, page, prev);
    return rc;
  }
  zpDocSetModified(select->doc);
  if (out) *out = moved;
  return 0;
}

}  // namespace

int zpSelectGetClipboardPath(char* buffer) {
  if (!buffer) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  buffer[0] = 0;
  char folder[kPathSize];
  if (int rc = dvkTmpFolder(folder)) return rc;
  int n = snprintf(buffer, kPathSize, "%s/%s", folder, kClipboardName);
  if (n < 0 || static_cast<size_t>(n) >= kPathSize) {
    buffer[0] = 0;
    return failed(DVK_ERR_CREATE_FAILED, "The clipboard path is too long", folder);
  }
  return 0;
}

int zpSelectWriteClipboard(ZPSelect* select, int32_t page, const char* path, int option) {
  if (!select || select->count <= 0) return 0;
  if (!path || !*path) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPPage* record = zpDocGetLoadedPage(select->doc, page);
  if (!record) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  std::string full = path;
  size_t slash = full.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return failed(DVK_ERR_BAD_FILENAME, "Not a file name", full);

  int code = 0;
  int folderFd = openPrivateFolder(folder, &code);
  if (folderFd < 0) return code;
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closer{folderFd};
  std::string fresh = createFresh(folderFd, folder, &code);
  if (fresh.empty()) return code;
  // Written under its fresh name and then renamed over the fixed one: whatever stood there (a file
  // or a link planted by someone) is replaced, never written through, and a reader never sees half
  // a file.
  std::string freshPath = (folder == "/" ? "" : folder) + "/" + fresh;
  int32_t slots = 0;
  ZPVisual** visuals = zpSelectGetSlots(select, &slots);
  int rc = zpPageExtractVisuals(record, freshPath.c_str(), visuals, slots, 2, option);
  if (!rc && renameat(folderFd, fresh.c_str(), folderFd, name.c_str()) != 0)
    rc = failed(DVK_ERR_WRITE_FAILED, "Cannot write the clipboard file", full);
  if (rc) unlinkat(folderFd, fresh.c_str(), 0);
  return rc;
}

int zpSelectCopy(ZPSelect* select, int32_t page, char* pathBuffer, int option) {
  if (pathBuffer) pathBuffer[0] = 0;
  if (!select || select->count <= 0) return 0;
  zpSelectFreeCopy(select);
  ZPPage* record = zpDocGetLoadedPage(select->doc, page);
  if (!record) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  int32_t count = 0;
  ZPVisual** array = zpSelectGetVisArray(select, &count);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpPageSortVisuals(record, array, count);
  int32_t index = 0;
  dvkErrorClear();
  select->copyChain = zpVisualsCopy(array, nullptr, &index, count);
  free(array);
  if (!select->copyChain) {
    if (int code = dvkErrorGetCode()) return code;
  }
  select->copyPageNum = static_cast<uint32_t>(page);
  // Copying changes nothing on the page, so it is not marked edited: a save writes it as it was.
  if (!pathBuffer) return 0;
  int rc = zpSelectGetClipboardPath(pathBuffer);
  if (!rc) rc = zpSelectWriteClipboard(select, page, pathBuffer, option);
  // A path is handed on only for a file that was written.
  if (rc) pathBuffer[0] = 0;
  return rc;
}

int zpSelectHasCopy(ZPSelect* select) { return select && select->copyChain ? 1 : 0; }

void zpSelectFreeCopy(ZPSelect* select) {
  if (!select || !select->copyChain) return;
  zpVisualChainFree(select->copyChain);
  select->copyChain = nullptr;
}

int zpSelectPaste(ZPSelect* select, int32_t page, const char* path, const ZPRect* target, ZPRect* out, int options,
                  int* mode, ZPRect* placed) {
  if (!select || !select->doc) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (path) return pasteFile(select, page, path, target, out, options, placed);
  return pasteCopy(select, page, target, out, mode);
}

int zpSelectPasteCentre(ZPSelect* select, ZPPage* page, const ZPRect* bounds, const ZPRect* target, ZPRect* out,
                        int32_t pageIndex) {
  if (!page || !bounds) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  crop = normalisedRect(crop);
  // The centre of the part of the target that lies on the page; the page's own without one.
  ZPRect area = crop;
  if (target) {
    ZPRect wanted = normalisedRect(*target);
    if (!dvkRectIntersect(&area, &wanted, &crop)) area = crop;
  }
  ZPRect from = normalisedRect(*bounds);
  float dx = (area.left + area.right) / 2 - (from.left + from.right) / 2;
  float dy = (area.bottom + area.top) / 2 - (from.bottom + from.top) / 2;
  ZPRect to = movedBy(from, dx, dy);
  if (out) *out = to;
  return moveSelection(select, from, to, pageIndex);
}

int zpSelectPasteKeepOffset(ZPSelect* select, ZPPage* page, const ZPRect* bounds, const ZPRect* sourceCrop,
                            ZPRect* out, int32_t pageIndex) {
  if (!page || !bounds || !sourceCrop) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  crop = normalisedRect(crop);
  ZPRect source = normalisedRect(*sourceCrop);
  ZPRect from = normalisedRect(*bounds);
  ZPRect to = movedBy(from, crop.left - source.left, crop.bottom - source.bottom);
  if (out) *out = to;
  return moveSelection(select, from, to, pageIndex);
}

int zpPageCopyImageXObject(ZPPage* page, ZPVisual* image) {
  auto* iv = reinterpret_cast<ZPImageVisual*>(image);
  if (!page || !page->doc || !page->dict || !image || image->type != ZPVISUAL_IMAGE || !iv->xobjectStream ||
      iv->object.kind != ZPOBJ_STREAM || !iv->object.payload.stream) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageCopyImageXObject: not an image XObject of the page");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = page->doc;
  ZPObj copy{};
  zpObjCopyToDoc(doc, doc, &iv->object, &copy, 0);
  if (copy.kind != ZPOBJ_STREAM || !copy.payload.stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // One identifier names one object: the copy is found by its reference alone.
  if (ZPDict* dict = zpStreamGetDict(copy.payload.stream)) zpDictRemove(dict, zpNameIntern("DVUID"));
  uint32_t ref = 0;
  ZPObj* stored = zpDocAddObj(doc, &copy, &ref);
  if (!stored || !ref || stored->kind != ZPOBJ_STREAM) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Resources inherited from the page tree are shared with other pages: the page gets its own
  // before the new name goes in.
  if (!page->resources || !zpDictFind(page->dict, zpNameIntern("Resources"))) {
    ZPDict* inherited = zpPageGetResources(page);
    dvkErrorClear();
    ZPDict* own = inherited ? zpDictCopy(inherited) : zpDictCreate(doc);
    if (!own || zpDictPutDict(page->dict, "Resources", own) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    page->resources = own;
  }
  const char* name = zpPageAddTmpResourceRef(page, doc, ref, "XObject");
  if (!name) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::string nameText = name;  // the map's names go with the flush
  if (int rc = zpPageFlushTmpResources(page)) return rc;
  iv->object = *stored;
  iv->xobjectStream = stored->payload.stream;
  iv->resourceName = zpNameIntern(nameText.c_str());
  zpPageSetEdited(page);
  return 0;
}

int zpPageSelectVisuals(ZPPage* page, ZPSelect* select, ZPVisual* first, ZPVisual* stop, int) {
  if (!page || !select) return 0;
  return selectRange(page, select, first, stop, 0);
}
