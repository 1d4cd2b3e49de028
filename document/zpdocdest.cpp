/*
 * Walks from the catalog through Names to Dests and returns the value as found: a dictionary's D
 * is left for the caller to unwrap.
 */
#include "document/zpdocdest.h"

#include "document/zpdocapi.h"
#include "pdf/zpfdict.h"
#include "pdf/zpnametree.h"
#include "runtime/diag.h"

ZPObj* zpDocFindNamedDest(ZPDoc* doc, const char* name, size_t count) {
  ZPDict* names = zpDictProbeDict(zpDocGetCatalog(doc), "Names");
  if (!names) return nullptr;
  ZPDict* dests = zpDictProbeDict(names, "Dests");
  if (!dests) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "No '%s' name tree", "Dests");
    return nullptr;
  }
  ZPObj* value = nullptr;
  // An error the lookup records stays set; namedDestination, for one, clears it afterwards.
  if (zpNameTreeLookupBytes(dests, name, count, &value) != ZPTREE_FOUND) return nullptr;
  return value;
}
