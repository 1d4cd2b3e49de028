/*
 * Keeps a document's pages held while a command works on their form fields. takeAll must run
 * first, since anyDirty and refreshAppearances walk only the pages it took; the destructor
 * releases them.
 */
#include "tools/tvtool/formpages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "annots/zpacroform.h"
#include "annots/zpwidgetappear.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

TvFormPages::~TvFormPages() {
  for (ZPPage* page : pages) zpPageRelease(page);
}

int TvFormPages::takeAll(ZPDoc* doc, bool readFields) {
  for (int32_t n = 0, count = zpDocGetPageCount(doc); n < count; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    // Stored before its fields are read, so the destructor releases the page even if reading
    // fails.
    pages.push_back(page);
    if (readFields && zpPageReadFields(page)) return dvkErrorCodeOr(DVK_ERR_LIMIT_CHECK);
  }
  return 0;
}

bool TvFormPages::anyDirty() const {
  for (ZPPage* page : pages)
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
      if (zpAcroFormIsDirty(r)) return true;
  return false;
}

namespace {

// Whether the widget has a stream for the state its AS names.
bool showsItsState(ZPAcroForm* r) {
  // With AS /Yes, this holds if the N dictionary in AP has a Yes entry. Errors left by the lookups
  // are cleared, as a missing key is an ordinary answer here.
  ZPDict* widget = zpAcroFormGetWidgetDict(r);
  ZPObj* as = zpDictProbe(widget, "AS");
  ZPDict* ap = zpDictProbeDict(widget, "AP");
  ZPDict* n = ap ? zpDictProbeDict(ap, "N") : nullptr;
  dvkErrorClear();
  return as && as->kind == ZPOBJ_NAME && n && zpDictProbe(n, zpNameGetStr(as->payload.name));
}

}  // namespace

int TvFormPages::refreshAppearances(ZPDoc* doc, bool* asked) {
  if (asked) *asked = false;
  bool need = false;
  for (ZPPage* page : pages)
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) {
      if (!zpAcroFormIsDirty(r)) continue;
      const bool button = zpAcroFormGetType(r) == ZPFIELD_BUTTON && !(r->flags & ZPFIELD_PUSHBUTTON);
      // Rebuilding it would restyle a box that shows its state already.
      if (button && showsItsState(r)) {
        // Clearing the mark counts the widget as done, so anyDirty no longer reports it.
        r->dirty = 0;
        continue;
      }
      char* full = zpFieldGetFullName(zpAcroFormGetTerminalField(r));
      const std::string name = full ? full : "";
      free(full);
      dvkErrorClear();
      if (int rc = zpAcroFormUpdateAppearance(page, r); rc != 0) {
        // This one error doesn't stop the run: the widget stays dirty, and NeedAppearances, set
        // once after the loop, asks viewers to build the appearance. Other errors end the run at
        // once.
        if (rc != DVK_ERR_NOT_IN_VERSION) return rc;
        dvkErrorClear();
        need = true;
        continue;
      }
      r->dirty = 0;
      printf("appearance: %s written\n", name.c_str());
    }
  if (!need) return 0;
  if (int rc = zpDocSetNeedAppearances(doc, 1)) return rc;
  if (asked) *asked = true;
  return 0;
}
