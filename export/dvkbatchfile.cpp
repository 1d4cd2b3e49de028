// Find and replace over one file that no window shows (see dvkbatchfile.h).
#include "export/dvkbatchfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "security/zpdocsecurity.h"
#include "document/zpdoccollection.h"
#include "document/zppage.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "analysis/dvkstats.h"
#include "text/zptlselect.h"
#include "document/zpprivdict.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "text/zptline.h"

namespace {

constexpr int32_t kContextChars = 30;
constexpr int32_t kPermissionModify = 8;

// The file opened as an editor document with every page held while the run edits them (what a
// replacement changes on a page lives in its display list until the save). Undo records hold
// pages: they go first, then the pages, the last page first.
struct BatchDoc {
  DVKDoc* doc = nullptr;
  std::vector<DVKPage*> pages;

  BatchDoc(Runway* runway, const char* path) { doc = dvkDocOpen(runway, path, 0); }
  ~BatchDoc() {
    if (!doc) return;
    zpSelectUndoFlush(zpDocGetSelect(core()));
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) dvkPageFree(*it);
    statsFree(doc);
    dvkDocFree(doc);
  }
  BatchDoc(const BatchDoc&) = delete;
  BatchDoc& operator=(const BatchDoc&) = delete;
  ZPDoc* core() const { return dvkDocGetZPDoc(doc); }
  int hold(int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; i++) {
      DVKPage* page = dvkDocGetPage(doc, i);
      if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      pages.push_back(page);
    }
    return 0;
  }
};

// The user stopped the search (31, with no message of its own).
int cancelled() {
  DVKERR(DVK_ERR_CANCEL, "%s", "");
  return DVK_ERR_CANCEL;
}

int openFailure(const char* path) {
  const int rc = dvkErrorGetCode();
  if (rc) return rc;
  DVKERR(DVK_ERR_OPEN_FAILED, "cannot open \"%s\"", path);
  return DVK_ERR_OPEN_FAILED;
}

// The search of the options over the document's pages; NULL with the error recorded.
DVKFind* makeFind(BatchDoc& file, const DVKBatchOptions* options, int32_t pageCount) {
  if (!options || !options->findText || !options->findText[0]) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "no text to find");
    return nullptr;
  }
  const int32_t last = options->lastPage < 0 ? pageCount - 1 : options->lastPage;
  if (options->firstPage < 0 || last >= pageCount || options->firstPage > last) {
    DVKERR(DVK_BATCH_ERR_RANGE, "%s", "Search Range exceeds the total no. of pages");
    return nullptr;
  }
  DVKFind* find = dvkFindCreate(file.doc, options->findText, options->matchCase, options->wholeWords);
  if (!find) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  dvkFindSetZPDoc(find, file.core());
  find->includeCropped = options->includeCropped ? 1 : 0;
  dvkFindSetPageRange(find, options->firstPage, last);
  if (options->wildcards) dvkFindSetWildcards(find, 1);
  if (options->oddEven == 1) dvkFindSetEvenPagesOnly(find);
  else if (options->oddEven == 2) dvkFindSetOddPagesOnly(find);
  if (options->progress) dvkFindSetCallback(find, options->progress, options->user);
  return find;
}

// Up to kContextChars characters before the match and the rest of its line and the next one.
std::u16string contextOf(ZPTLSelect* match) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  std::u16string out;
  if (!zpTLSelectGetStart(match, &line, &index) || !line) return out;
  for (int32_t i = index > kContextChars ? index - kContextChars : 0; i < index; i++)
    if (ichar c = zpTLGetUnichar(line, i)) out.push_back(char16_t(c));
  ZPTLine* l = line;
  for (int lines = 0; l && lines < 2 && int32_t(out.size()) < kContextChars * 3; lines++, l = l->next, index = 0) {
    for (int32_t i = index; i < l->count; i++)
      if (ichar c = zpTLGetUnichar(l, i)) out.push_back(char16_t(c));
    if (!l->next || l->next->galley != l->galley) break;
    out.push_back(u' ');
  }
  for (char16_t& c : out)
    if (c < 0x20) c = u' ';
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

// A temporary name beside target, so that the final rename stays on one file system; the file is
// created (mode 0600 by mkstemp) and closed. Empty with the error recorded.
std::string tempBeside(const char* target) {
  std::string pattern(target);
  pattern += ".tmpXXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, "Failed creating temporary file (%s)", strerror(errno));
    return std::string();
  }
  close(fd);
  return std::string(buffer.data());
}

int moveInto(const std::string& temp, const char* target) {
  if (rename(temp.c_str(), target) == 0) return 0;
  DVKERR(DVK_ERR_WRITE_FAILED, "cannot move the written file to \"%s\" (%s)", target, strerror(errno));
  return DVK_ERR_WRITE_FAILED;
}

// Pages the replacement changed get their content from their display lists; then the document is
// written to a temporary file and moved over the output.
int writeDocument(BatchDoc& file, const char* source, const char* output) {
  ZPDoc* doc = file.core();
  // Every page with edits, also one outside the window that a reflow carried text on to.
  for (int32_t i = 0; doc->pages && i < doc->pageCount; i++) {
    ZPPage* core = doc->pages[i];
    if (!core || zpPageGetEditCount(core) == 0) continue;
    if (int rc = zpSerialiseRewritePage(core, 0)) return rc;
    if (zpDocIsModified(doc))
      if (int rc = zpDocAddChangeInfo(doc)) return rc;
    zpPageClearEdited(core);
  }
  const std::string temp = tempBeside(output);
  if (temp.empty()) return DVK_ERR_CREATE_FAILED;
  const uint8_t pdf14 = zpSetSavePDF14(1);
  int rc = zpSerialise(temp.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
  zpSetSavePDF14(pdf14);
  if (rc) {
    if (dvkErrorGetCode() != rc) DVKERR(rc, "%s", "Unable to save document");
    unlink(temp.c_str());
    return rc;
  }
  // The new file keeps the permissions of the one it stands for (mkstemp makes it private).
  struct stat info{};
  if (stat(source, &info) == 0) chmod(temp.c_str(), info.st_mode & 07777);
  return moveInto(temp, output);
}

}  // namespace

namespace {

int findPlain(Runway* runway, const char* source, const DVKBatchOptions* options, DVKBatchHitFn hit, void* user,
              int32_t* count) {
  *count = 0;
  if (!source || !*source) {
    DVKERR(DVK_ERR_BAD_FILENAME, "%s", "Bad filename");
    return DVK_ERR_BAD_FILENAME;
  }
  dvkErrorClear();
  BatchDoc file(runway, source);
  if (!file.doc) return openFailure(source);
  std::unique_ptr<DVKFind, decltype(&dvkFindFree)> find(makeFind(file, options, zpDocGetPageCount(file.core())),
                                                         &dvkFindFree);
  if (!find) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  int32_t page = -1, ordinal = 0;
  if (options->hyperlinks) {
    dvkDocAddHyperLinks(file.doc);
    std::unique_ptr<ZPReplaceInfo, decltype(&zpReplaceInfoFree)> info(zpReplaceInfoCreate(), &zpReplaceInfoFree);
    if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    while (ZPReplaceChange* link = dvkFindNextLink(find.get(), info.get())) {
      ordinal = link->pageIndex == page ? ordinal + 1 : 1;
      page = link->pageIndex;
      ++*count;
      if (hit && hit(page, ordinal, options->findText, link->index, user)) return cancelled();
    }
    return find->cancelled ? cancelled() : dvkErrorGetCode();
  }
  while (ZPTLSelect* match = dvkFindNext(find.get())) {
    std::unique_ptr<ZPTLSelect, decltype(&free)> owned(match, &free);
    ZPTLine* line = nullptr;
    int32_t index = 0;
    if (!zpTLSelectGetStart(match, &line, &index) || !line) continue;
    const int32_t at = zpTLGetPageNum(line);
    ordinal = at == page ? ordinal + 1 : 1;
    page = at;
    ++*count;
    const std::u16string context = contextOf(match);
    if (hit && hit(at, ordinal, reinterpret_cast<const ichar*>(context.c_str()), -1, user)) return cancelled();
  }
  return find->cancelled ? cancelled() : dvkErrorGetCode();
}

int replacePlain(Runway* runway, const char* source, const char* output, const DVKBatchOptions* options,
                 int32_t* changes) {
  *changes = 0;
  if (!source || !*source || !output || !*output) {
    DVKERR(DVK_ERR_BAD_FILENAME, "%s", "Bad filename");
    return DVK_ERR_BAD_FILENAME;
  }
  if (!options) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "no text to find");
    return DVK_ERR_INVALID_ARG;
  }
  dvkErrorClear();
  const int32_t window = options->windowPages > 0 ? options->windowPages : 150;
  // Each window reads what the last one wrote; until something was written, that is the source.
  std::string current = source;
  bool written = false, overset = false;
  int32_t first = options->firstPage, last = -1;
  for (int32_t start = first;;) {
    BatchDoc file(runway, current.c_str());
    if (!file.doc) return openFailure(current.c_str());
    if (!(zpDocGetPermissions(file.core()) & kPermissionModify)) {
      DVKERR(DVK_BATCH_ERR_NO_EDIT, "%s",
             "The permissions set for this document do not allow editing.\nChoose Document->Security... to modify "
             "the permissions.");
      return DVK_BATCH_ERR_NO_EDIT;
    }
    const int32_t pageCount = zpDocGetPageCount(file.core());
    if (last < 0) {
      last = options->lastPage < 0 ? pageCount - 1 : options->lastPage;
      if (first < 0 || last >= pageCount || first > last) {
        DVKERR(DVK_BATCH_ERR_RANGE, "%s", "Search Range exceeds the total no. of pages");
        return DVK_BATCH_ERR_RANGE;
      }
    }
    const int32_t end = std::min(last, start + window - 1);
    DVKBatchOptions part = *options;
    part.firstPage = start;
    part.lastPage = end;
    std::unique_ptr<DVKFind, decltype(&dvkFindFree)> find(makeFind(file, &part, pageCount), &dvkFindFree);
    if (!find) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    if (int rc = file.hold(start, end)) return rc;
    std::unique_ptr<ZPReplaceInfo, decltype(&zpReplaceInfoFree)> info(zpReplaceInfoCreate(), &zpReplaceInfoFree);
    if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    static const ichar kEmpty[1] = {0};
    info->text = options->replaceText ? options->replaceText : kEmpty;
    info->reflowMode = ZPREPLACE_REFLOW_PARA;
    // Nobody is asked during a batch: a letter the font lacks comes from a substitute, as typing does.
    info->keepMissingChars = 1;
    int32_t made = 0;
    if (options->hyperlinks) {
      dvkDocAddHyperLinks(file.doc);
      int32_t objects = 0;
      if (int rc = dvkReplaceAllLinks(find.get(), info.get(), &objects, &made)) return rc;
    } else {
      if (int rc = dvkReplaceAll(find.get(), info.get())) return rc;
      made = zpReplaceInfoChangeCount(info.get());
    }
    overset = info->oversetResult != 0;
    if (made > 0) {
      if (int rc = writeDocument(file, source, output)) return rc;
      *changes += made;
      written = true;
      current = output;
    }
    if (end >= last) break;
    start = end + 1;
  }
  if (!written) {
    // Nothing matched: the source stays as it is; an output elsewhere gets the file unchanged.
    if (strcmp(source, output) == 0) return 0;
    return dvkBatchCopyFile(source, output, 1);
  }
  if (overset) {
    DVKERR(DVK_BATCH_ERR_OVERSET, "%s",
           "Some text has flowed off the bottom of a text box and has become invisible (overset).");
    return DVK_BATCH_ERR_OVERSET;
  }
  return 0;
}

// The source opened as a portfolio with its members (in its order); NULL when it is no portfolio
// (*status 0: a plain file for the plain step) or cannot be read (*status the recorded error).
ZPDoc* openPortfolio(const char* source, ZPExternalFile** files, int32_t* members, int* status) {
  *files = nullptr;
  *members = 0;
  *status = 0;
  ZPDoc* doc = zpDocOpen(source);
  if (!doc) {
    *status = openFailure(source);
    return nullptr;
  }
  if (int rc = zpDocLoadCollection(doc)) {
    *status = rc;
  } else if (zpDocIsCollection(doc)) {
    *files = zpDocGetCollectionFiles(doc, members);
    if (!*files && *members > 0) *status = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (*status || !*files) {
    zpDocClose(doc);
    return nullptr;
  }
  return doc;
}

// The options for one member: the range taken within its pages; false when the range starts past
// its last page (nothing of it is searched).
bool memberOptions(const DVKBatchOptions* options, const char* path, DVKBatchOptions* out) {
  *out = *options;
  ZPDoc* member = zpDocOpen(path);
  const int32_t pages = member ? zpDocGetPageCount(member) : 0;
  if (member) zpDocClose(member);
  dvkErrorClear();
  if (pages <= 0 || options->firstPage >= pages) return false;
  if (out->lastPage >= pages) out->lastPage = pages - 1;
  return true;
}

}  // namespace

int dvkBatchFindFile(Runway* runway, const char* source, const DVKBatchOptions* options, DVKBatchHitFn hit,
                     void* user, int32_t* count) {
  *count = 0;
  if (!source || !*source) {
    DVKERR(DVK_ERR_BAD_FILENAME, "%s", "Bad filename");
    return DVK_ERR_BAD_FILENAME;
  }
  dvkErrorClear();
  ZPExternalFile* files = nullptr;
  int32_t members = 0;
  int status = 0;
  ZPDoc* portfolio = openPortfolio(source, &files, &members, &status);
  if (!portfolio) return status ? status : findPlain(runway, source, options, hit, user, count);
  int rc = 0;
  for (int32_t i = 0; i < members && !rc; i++) {
    const ZPExternalFile& entry = files[i];
    DVKBatchOptions part;
    if (entry.kind != ZPEXTFILE_PDF || !options || !memberOptions(options, entry.openPath, &part)) continue;
    if (options->memberStarts) options->memberStarts(entry.name, options->user);
    int32_t found = 0;
    rc = findPlain(runway, entry.openPath, &part, hit, user, &found);
    *count += found;
  }
  zpDocClose(portfolio);
  return rc;
}

int dvkBatchReplaceFile(Runway* runway, const char* source, const char* output, const DVKBatchOptions* options,
                        int32_t* changes) {
  *changes = 0;
  if (!source || !*source || !output || !*output) {
    DVKERR(DVK_ERR_BAD_FILENAME, "%s", "Bad filename");
    return DVK_ERR_BAD_FILENAME;
  }
  dvkErrorClear();
  ZPExternalFile* files = nullptr;
  int32_t members = 0;
  int status = 0;
  ZPDoc* portfolio = openPortfolio(source, &files, &members, &status);
  if (!portfolio) return status ? status : replacePlain(runway, source, output, options, changes);
  // Each changed member is written to a file of the portfolio's own, which its entry then embeds.
  int rc = 0;
  bool overset = false;
  for (int32_t i = 0; i < members && (!rc || rc == DVK_BATCH_ERR_OVERSET); i++) {
    ZPExternalFile& entry = files[i];
    DVKBatchOptions part;
    if (entry.kind != ZPEXTFILE_PDF || !options || !memberOptions(options, entry.openPath, &part)) continue;
    overset = overset || rc == DVK_BATCH_ERR_OVERSET;
    rc = 0;
    char changed[ZPCOLLECTION_PATH_SIZE] = {};
    if (dvkTmpName(changed, sizeof changed) != 0 || zpDocAddTempFile(portfolio, changed) != 0) {
      rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
      break;
    }
    int32_t made = 0;
    rc = replacePlain(runway, entry.openPath, changed, &part, &made);
    if ((rc == 0 || rc == DVK_BATCH_ERR_OVERSET) && made > 0) {
      memcpy(entry.openPath, changed, sizeof entry.openPath);
      entry.openPath[sizeof entry.openPath - 1] = 0;
    }
    *changes += made;
  }
  overset = overset || rc == DVK_BATCH_ERR_OVERSET;
  if (rc == DVK_BATCH_ERR_OVERSET) rc = 0;
  if (!rc && *changes > 0) {
    // Written once, with every PDF member embedded again from its entry's file.
    const std::string temp = tempBeside(output);
    rc = temp.empty() ? DVK_ERR_CREATE_FAILED : 0;
    if (!rc) {
      const int32_t stamping = zpSetStampingPortfolio(1);
      rc = zpDocSaveCollection(temp.c_str(), portfolio, 0, 0, 0, 0, 0, nullptr);
      zpSetStampingPortfolio(stamping);
      if (rc) {
        if (dvkErrorGetCode() != rc) DVKERR(rc, "%s", "Unable to save document");
        unlink(temp.c_str());
      } else {
        struct stat info{};
        if (stat(source, &info) == 0) chmod(temp.c_str(), info.st_mode & 07777);
        rc = moveInto(temp, output);
      }
    }
  } else if (!rc && strcmp(source, output) != 0) {
    rc = dvkBatchCopyFile(source, output, 1);
  }
  zpDocClose(portfolio);
  if (!rc && overset) {
    DVKERR(DVK_BATCH_ERR_OVERSET, "%s",
           "Some text has flowed off the bottom of a text box and has become invisible (overset).");
    return DVK_BATCH_ERR_OVERSET;
  }
  return rc;
}

int dvkBatchCopyFile(const char* source, const char* target, int withTimes) {
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot open \"%s\" (%s)", source, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  struct stat info{};
  const bool haveTimes = fstat(in, &info) == 0;
  const std::string temp = tempBeside(target);
  if (temp.empty()) {
    close(in);
    return DVK_ERR_CREATE_FAILED;
  }
  const int out = open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  int rc = out < 0 ? DVK_ERR_CREATE_FAILED : 0;
  std::vector<char> buffer(1 << 16);
  while (!rc) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      rc = DVK_ERR_READ_FAILED;
      break;
    }
    for (ssize_t done = 0; done < n && !rc;) {
      const ssize_t w = write(out, buffer.data() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) rc = DVK_ERR_WRITE_FAILED;
      else done += w;
    }
  }
  if (out >= 0 && haveTimes) fchmod(out, info.st_mode & 07777);
  if (out >= 0 && !rc && withTimes && haveTimes) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(out, times);
  }
  if (out >= 0 && close(out) != 0 && !rc) rc = DVK_ERR_WRITE_FAILED;
  close(in);
  if (rc) {
    DVKERR(rc, "cannot copy \"%s\" to \"%s\"", source, target);
    unlink(temp.c_str());
    return rc;
  }
  return moveInto(temp, target);
}
