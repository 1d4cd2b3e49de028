/*
 * Allocates a display item as the zeroed structure its kind calls for and releases it again by
 * that same kind. Callers hold the common header, and the kind stored there at creation picks the
 * release routine later, so it must not change while the item lives. A kind that creation does not
 * know yields no item, while release still frees such a block plainly.
 */
#include "export/dvkdisplay.h"

#include <cstdlib>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvktextscan.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

// The size and the tag are chosen together, so a new kind needs a case here and, if it owns
// further memory, one in ditemFree. The cast relies on each structure beginning with the header.
DVKItemHeader* ditemCreate(int32_t kind, DVKPage* page) {
  size_t size = 0;
  const char* tag = nullptr;
  switch (kind) {
    case DITEM_GALLEY: size = sizeof(DVKGalley); tag = "Galley"; break;
    case DITEM_TABLE: size = sizeof(DVKTable); tag = "Table"; break;
    case DITEM_PICTURE: size = sizeof(DVKImage); tag = "Picture Info"; break;
    case DITEM_PARAINFO: size = sizeof(DVKParaInfo); tag = "ParaInfo DItem"; break;
    // Returns NULL without recording an error, unlike a failed allocation.
    default: return nullptr;
  }
  auto* item = static_cast<DVKItemHeader*>(dvkCalloc(size, tag));
  if (!item) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr(tag));
    return nullptr;
  }
  item->kind = kind;
  item->page = page;
  // "Text" and "Photo" come from the run context's entity table, which holds no entities yet:
  // every kind starts without one.
  item->entity = DVK_ENTITY_NONE;
  return item;
}

void ditemFree(DVKItemHeader* item) {
  if (!item) return;
  switch (item->kind) {
    case DITEM_GALLEY: galleyFree(reinterpret_cast<DVKGalley*>(item)); return;
    case DITEM_TABLE: tableFree(reinterpret_cast<DVKTable*>(item)); return;
    case DITEM_PICTURE: pictureFree(reinterpret_cast<DVKImage*>(item)); return;
    // The line chain and the node list belong to the paragraph info, so they are released before
    // the block that points at them.
    case DITEM_PARAINFO: {
      auto* para = reinterpret_cast<DVKParaInfo*>(item);
      lineChainFree(para->lines);
      itemNodeListFree(para->nodes);
      free(para);
      return;
    }
    default: free(item); return;
  }
}

// ---- Not built yet -------------------------------------------------------------------------

int ditemOutput(DVKItemHeader* /*item*/, DVKStyle* /*style*/, int /*noEntityMarkup*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

DVKGalley* ditemLinkChain(DVKItemHeader** /*items*/, int32_t /*n*/, DVKGalley* /*previousGalley*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int ditemMostlyInside(const ZPRect* /*box*/, const ZPRect* /*region*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t ditemCollectGalleysInRect(DVKBuffer* /*buffer*/, DVKPage* /*page*/, const ZPRect* /*rect*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t ditemCollectTablesInRect(DVKBuffer* /*buffer*/, DVKPage* /*page*/, const ZPRect* /*rect*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t ditemCollectPicturesInRect(DVKBuffer* /*buffer*/, DVKPage* /*page*/, const ZPRect* /*rect*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
