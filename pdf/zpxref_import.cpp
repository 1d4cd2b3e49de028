// Import maps of the cross-reference table: which objects of another document already have a copy
// in this one, so that copying pages between documents copies every object once per target.
#include <cstdlib>
#include <cstring>

#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zputils.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/randname.h"
#include "runtime/utils.h"

namespace {

ZPXRefImport* findNode(ZPXRef* table, const char* importId) {
  for (ZPXRefImport* node = table ? table->imports : nullptr; node; node = node->next)
    if (strncmp(node->importId, importId, sizeof(node->importId)) == 0) return node;
  return nullptr;
}

// The reference paired with sourceRef in the node; 0 when none. A node whose buffer does not hold
// exactly its counted pairs is not trusted.
uint32_t lookUp(ZPXRefImport* node, uint32_t sourceRef) {
  if (!node->pairs || node->count < 0) return 0;
  if (dvkBufferGetLength(node->pairs) != static_cast<int64_t>(node->count) * 8) return 0;
  const char* data = dvkBufferGetData(node->pairs);
  for (int32_t i = 0; i < node->count; i++) {
    uint32_t pair[2];
    memcpy(pair, data + static_cast<size_t>(i) * 8, sizeof pair);
    if (pair[0] == sourceRef) return pair[1];
  }
  return 0;
}

}  // namespace

int zpXRefAddImport(ZPDoc* doc, uint32_t newRef, ZPDoc* source, uint32_t sourceRef) {
  if (!doc || !source || !zpDocFile(doc)->xref) return 0;
  ZPXRef* table = zpDocFile(doc)->xref;
  // A document made in memory has no import identifier until it first serves as a source.
  char* sourceId = zpDocFile(source)->importId;
  if (!sourceId[0] && dvkRandomName(sourceId, ZPFILE_IMPORT_ID_SIZE) != 0)
    return dvkErrorCodeOr(DVK_ERR_SYSTEM);
  ZPXRefImport* node = findNode(table, sourceId);
  if (!node) {
    node = static_cast<ZPXRefImport*>(dvkCalloc(sizeof(ZPXRefImport), "XRefImports"));
    if (!node) return DVK_ERR_NO_MEMORY;
    node->pairs = dvkBufferCreateX();
    if (!node->pairs) {
      free(node);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    memcpy(node->importId, sourceId, sizeof(node->importId) - 1);
    node->importId[sizeof(node->importId) - 1] = 0;
    node->next = table->imports;
    table->imports = node;
  }
  if (lookUp(node, sourceRef)) return 0;
  uint32_t pair[2] = {sourceRef, newRef};
  if (dvkBufferAppend(node->pairs, pair, sizeof pair) != 0)
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  node->count++;
  return 0;
}

uint32_t zpXRefMapImport(ZPDoc* doc, ZPDoc* source, uint32_t sourceRef) {
  if (!doc || !source || !sourceRef) return 0;
  if (doc == source) return sourceRef;
  ZPXRef* table = zpDocFile(doc)->xref;
  const char* sourceId = zpDocFile(source)->importId;
  for (ZPXRefImport* node = table && sourceId[0] ? table->imports : nullptr; node; node = node->next) {
    if (strncmp(node->importId, sourceId, sizeof(node->importId)) != 0) continue;
    if (uint32_t found = lookUp(node, sourceRef)) return found;
  }
  // An object that carries a DVUID this document already holds is that object.
  ZPObj* value = zpDocGetObj(source, sourceRef);
  ZPDict* dict = nullptr;
  if (value && value->kind == ZPOBJ_DICT) dict = value->payload.dict;
  if (value && value->kind == ZPOBJ_STREAM && value->payload.stream) dict = zpStreamGetDict(value->payload.stream);
  if (!value) dvkErrorClear();
  if (!dict) return 0;
  char uid[ZPDICT_UID_LENGTH + 1];
  if (!zpDictGetUID(uid, sizeof uid, dict) || !uid[0]) {
    dvkErrorClear();
    return 0;
  }
  ZPDict* own = zpDocFindDictByUID(doc, uid);
  if (!own || !own->id) return 0;
  if (zpXRefAddImport(doc, own->id, source, sourceRef) != 0) return 0;
  return own->id;
}
