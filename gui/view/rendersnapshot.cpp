#include "gui/view/rendersnapshot.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/view/secrettext.h"
#include "pdf/zpd.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zpxref.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/zpcrypto.h"
#include "pdf/save/zpsave.h"
#include "security/zpsecurity_save.h"

namespace {

void removeFile(const std::string& path) {
  if (path.empty()) return;
  unlink(path.c_str());
  platTempFileForget(path.c_str());
}

// The writer's marks on the document's objects, as the last real save left them: the objects it
// left out are what zpSerialiseListOmitted reports, and a snapshot must not change that answer.
class WriterMarks {
 public:
  explicit WriterMarks(ZPDoc* doc) : doc_(doc), omitted_(doc->saveOmitted) {
    if (ZPXRef* xref = doc->file.xref)
      for (int32_t i = 0; i < xref->count; i++)
        if (xref->entries[i].state) xrefStates_.emplace_back(xref->entries[i].ref, xref->entries[i].state);
    if (ZPObjArray* objects = doc->file.objects)
      for (int32_t i = 0; i < objects->count; i++)
        if (objects->entries[i].state) objectStates_.emplace_back(objects->entries[i].ref, objects->entries[i].state);
  }
  ~WriterMarks() {
    zpDocClearObjStates(doc_);
    for (const auto& [ref, state] : xrefStates_) zpXRefSetState(doc_, ref, state);
    for (const auto& [ref, state] : objectStates_) {
      // Set on the object table only: zpDocSetObjState would clear the entry's mark again.
      int32_t i = zpObjArrayFind(doc_, zpRefNumber(ref), zpRefGen(ref), 0);
      if (i >= 0) doc_->file.objects->entries[i].state = state;
    }
    doc_->saveOmitted = omitted_;
  }
  WriterMarks(const WriterMarks&) = delete;
  WriterMarks& operator=(const WriterMarks&) = delete;

 private:
  ZPDoc* doc_;
  int32_t omitted_;
  std::vector<std::pair<uint32_t, uint8_t>> xrefStates_, objectStates_;
};

}  // namespace

int RenderSnapshot::Write(ZPDoc* doc) {
  Clear();
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "RenderSnapshot::Write: no document");
    return DVK_ERR_INVALID_ARG;
  }
  char path[ZPSER_PATH_SIZE];
  if (int err = platTempFileCreate(".pdf", path, sizeof(path), nullptr)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot make a temporary file for the page view: %s", strerror(err));
    return DVK_ERR_OPEN_FAILED;
  }
  int rc = 0;
  // The file is written as it is (no preparation of pages), so the pages edited since they were
  // read get their content from their display lists first, as a save gives them; without it the
  // snapshot would show an edited page as it was.
  for (int32_t i = 0; doc->pages && i < doc->pageCount && rc == 0; i++) {
    ZPPage* page = doc->pages[i];
    if (page && zpPageGetEditCount(page) > 0) rc = zpSerialiseRewritePage(page, 0);
  }
  if (rc) {
    removeFile(path);
    return rc;
  }
  {
    WriterMarks marks(doc);
    // The snapshot is written as the document is: no PDF/A conversion, no rewriting of pages, no
    // progress shown for it (the user saves nothing), and the document stays in use.
    const uint8_t pdfa = zpSetSavePDFA(0);
    DVKProgress* progress = zpGetTLocalProgress();
    zpSetTLocalProgress(nullptr);
    rc = zpSerialise(path, doc, 0, 1, 1, 0, 0, nullptr, 0);
    zpSetTLocalProgress(progress);
    zpSetSavePDFA(pdfa);
  }
  if (rc) {
    removeFile(path);
    return rc;
  }
  path_ = path;
  ichar user[128];
  zpDocGetUserPassword(doc, user);
  AssignSecretUtf8(password_, user);
  zpSecWipe(user, sizeof user);
  return 0;
}

void RenderSnapshot::Clear() {
  removeFile(path_);
  path_.clear();
  WipeSecret(password_);
}
