// Font fixes over the audit records of a document.
#include "fonts/zpfontfix.h"

#include <cstdlib>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zpresourcepages.h"
#include "fonts/zpfontaudit.h"
#include "fonts/zpfontlist.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

namespace {

// The working document of a fix: a registered temporary file opened as a document. Closed, and
// the file deleted and forgotten, when it goes out of scope, so that a fix that stops leaves the
// document as it was.
struct WorkingCopy {
  ZPDoc* owner;
  char path[ZPDOC_PATH_SIZE] = {};
  ZPDoc* doc = nullptr;
  explicit WorkingCopy(ZPDoc* d) : owner(d) {}
  ~WorkingCopy() {
    zpDocClose(doc);
    if (path[0]) {
      dvkUnlink(path);
      zpDocRemoveTempFile(owner, path);
      platTempFileForget(path);
    }
  }
  WorkingCopy(const WorkingCopy&) = delete;
  WorkingCopy& operator=(const WorkingCopy&) = delete;

  // The resource pages, else the template, into a new temporary file, opened. 0 or the error code.
  int open(const char* templatePath, DVKProgress* progress) {
    if (int rc = zpDocCreateTempFile(owner, path, sizeof path)) {
      path[0] = '\0';
      return rc;
    }
    int rc = 0;
    if (zpDocHasResourcePages(owner)) {
      rc = zpDocExtractResourcePages(owner, path, 0);
    } else if (!templatePath || !templatePath[0]) {
      DVKERR(DVK_ERR_INVALID_ARG, "zpDocPerformFontFixes: no template");
      rc = DVK_ERR_INVALID_ARG;
    } else {
      rc = dvkCopyFile(templatePath, path, progress);
      if (rc) DVKERR(rc, "Cannot copy '%s'", templatePath);
    }
    if (rc) return rc;
    doc = zpDocOpen(path);
    return doc ? 0 : dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
};

// The name an installed font of the record goes by.
const char* recordFontName(const ZPFontAudit* audit) { return audit->fontName[0] ? audit->fontName : audit->name; }

}  // namespace

int zpFontAuditNeedsFix(const ZPFontAudit* audit) {
  if (!audit || !audit->onDisk) return 0;
  bool allUnembedded = audit->fontCount > 0 && audit->unembedded.count == audit->fontCount;
  return audit->missingCount > 0 || allUnembedded || audit->badWidths ? 1 : 0;
}

int zpDocPerformFontFixes(ZPDoc* doc, ZPFontAudit* audits, int32_t count, const char* charsetPath,
                          const char* templatePath, int* changed, DVKProgress* progress) {
  if (changed) *changed = 0;
  if (!doc || count < 0 || (count > 0 && !audits) || !charsetPath) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDocPerformFontFixes");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t fixCount = 0;
  for (int32_t i = 0; i < count; i++) fixCount += zpFontAuditNeedsFix(&audits[i]);
  if (fixCount == 0) {
    DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("Not an error"));
    return DVK_ERR_CANCEL;
  }
  ZPFontAudit** fixes =
      static_cast<ZPFontAudit**>(dvkMalloc(sizeof(ZPFontAudit*) * static_cast<size_t>(fixCount), "zpDocPerformFontFixes"));
  if (!fixes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t i = 0, n = 0; i < count; i++)
    if (zpFontAuditNeedsFix(&audits[i])) fixes[n++] = &audits[i];

  WorkingCopy work(doc);
  int rc = work.open(templatePath, progress);
  int32_t setCount = 0;
  ichar* charset = nullptr;
  if (!rc && dvkProgressCancelled(progress)) rc = DVK_ERR_CANCEL;
  if (!rc) {
    charset = loadCharacterSetFromPDF(charsetPath, &setCount);
    if (!charset || setCount <= 0) {
      if (dvkErrorGetCode() == 0) DVKERR(DVK_ERR_INVALID_DATA, "No character set in '%s'", charsetPath);
      rc = dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
    }
  }
  // A record whose font is not installed is passed over.
  ZPFont* font = nullptr;
  for (int32_t i = 0; !rc && !font && i < fixCount; i++) {
    font = zpFontListLoadFont(nullptr, 0, work.doc, recordFontName(fixes[i]), 1);
    if (!font) dvkErrorClear();
  }
  free(charset);
  free(fixes);
  if (rc) return rc;
  // The characters go into a text galley of the working copy's first page, one character insertion
  // each: neither exists in this version, so nothing is written and the document stays as it is.
  if (font) return dvkErrorNotInVersion("zpDocPerformFontFixes");
  return 0;
}
