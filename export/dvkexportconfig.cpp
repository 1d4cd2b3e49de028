/*
 * Brings a configuration into the form its writers produce: it loads the input into typed records,
 * saves those into a scratch store and then merges that store with the input. The input's section
 * list drives the merge and decides which sections appear, while the scratch store supplies the
 * contents wherever it has a section of the same name. Nothing reaches the output until the loads
 * and the scratch saves have succeeded.
 */
#include "export/dvkexportconfig.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "analysis/runway.h"
#include "export/dvkexportprefs.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/prefsread.h"

namespace {

// One deleter serves all the record types by overload. The export preferences need two steps,
// since dvkExportPrefsFree releases what the struct holds but not the struct itself, which came
// from new.
struct Free {
  void operator()(Runway* r) const { runwayFree(r); }
  void operator()(DVKOutputMap* m) const { dvkOutputMapFree(m); }
  void operator()(DVKInputMap* m) const { dvkInputMapFree(m); }
  void operator()(DVKStyle* s) const { dvkStyleFree(s); }
  void operator()(DVKPrefs* p) const { dvkPrefsFree(p); }
  void operator()(DVKExportPrefs* p) const {
    dvkExportPrefsFree(p);
    delete p;
  }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

// A null section copies nothing, and a null value is stored as an empty string. The first failing
// write ends the copy and leaves the earlier entries in place.
int copyEntries(DVKPrefs* out, const char* name, const DVKPrefsSection* from, bool skipExportKeys) {
  for (const DVKPrefsEntry* e = from ? from->entries : nullptr; e; e = e->next) {
    if (skipExportKeys && dvkExportPrefsIsKey(e->key)) continue;
    int rc = dvkPrefsSetIstr(out, name, e->key, e->value ? e->value : u"");
    if (rc) return rc;
  }
  return 0;
}

// Entries are appended, so a key the writer wrote twice keeps the writer's order; keys of a
// section are unique apart from FILTER: sections, which no record writes.

}  // namespace

int dvkExportConfigRewrite(const DVKPrefs* in, DVKPrefs* out) {
  if (!in || !out) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkExportConfigRewrite: no configuration");
    return DVK_ERR_INVALID_ARG;
  }
  Owned<Runway> runway(runwayCreate(nullptr));
  Owned<DVKOutputMap> charMap(dvkOutputMapCreate());
  Owned<DVKInputMap> fontMap(dvkInputMapCreate());
  Owned<DVKStyle> style(dvkStyleCreate());
  Owned<DVKExportPrefs> prefs(new (std::nothrow) DVKExportPrefs{});
  Owned<DVKPrefs> written(dvkPrefsCreate(in->owner, in->version));
  if (!runway || !charMap || !fontMap || !style || !prefs || !written) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);

  runwayLoadLimits(runway.get(), in);
  int rc = dvkOutputMapLoad(charMap.get(), in);
  if (!rc) rc = dvkInputMapLoad(fontMap.get(), in);
  if (!rc) rc = dvkStyleLoad(runway.get(), style.get(), in);
  if (!rc && dvkPrefsFindSection(in, "PREFS")) rc = dvkExportPrefsLoad(prefs.get(), in);
  if (rc) return rc;

  DVKPrefs* w = written.get();
  rc = runwaySaveLimits(runway.get(), w);
  if (!rc && dvkPrefsCountEntries(in, "CHAR MAP") > 0) rc = dvkOutputMapSave(charMap.get(), w);
  if (!rc) rc = dvkInputMapSave(fontMap.get(), w);
  if (!rc) rc = dvkStyleSave(style.get(), w);
  if (!rc && dvkPrefsFindSection(in, "PREFS")) rc = dvkExportPrefsSave(prefs.get(), w);
  if (rc) return rc;

  // The record keeps sections newest first and the writer writes them in that order; making the
  // last section of the file first gives the file's order back.
  for (const DVKPrefsSection* s = in->sections; s && !rc; s = s->next) {
    rc = dvkPrefsSetValue(out, s->name, nullptr, nullptr);
    const DVKPrefsSection* own = dvkPrefsFindSection(w, s->name);
    if (!rc && own) rc = copyEntries(out, s->name, own, false);
    // PREFS is the one section that can draw on both sources: with XScale and a foreign key Foo in
    // the input, XScale comes from the scratch store and Foo is added after it. Without a PREFS in
    // the scratch store nothing is skipped.
    bool carried = !own || std::string_view(s->name) == "PREFS";
    if (!rc && carried) rc = copyEntries(out, s->name, s, own != nullptr);
  }
  return rc;
}
