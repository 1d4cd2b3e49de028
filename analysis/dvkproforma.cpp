/*
 * Keeps the run context's table of pro-formas, each with a name, a layout text and a grammar held
 * as a linked list of scheme nodes. dvkProFormaCreate gives out an id, which is the index into the
 * table, and the functions that take an id check it with validId before they touch the record. The
 * table owns its records and a record owns its texts and nodes, so proformaFreeAll releases
 * everything. proformaEntityIds reads the layout text directly and does not need the grammar.
 */
#include "analysis/dvkproforma.h"

#include <cstdlib>
#include <cstring>

#include "analysis/dvkentity.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

bool validId(const Runway* runway, int32_t id) {
  // The count alone is not enough: the id must also lie inside the fixed table and its slot must
  // be filled, because callers use the entry without another null test.
  return runway && id >= 0 && id < runway->proformaCount && id < RUNWAY_MAX_PROFORMAS && runway->proformas[id];
}

int noRunway() {
  DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrTr("Runway NULL for dvkProFormaCreate"));
  return DVK_ERR_MISSING_ARGS;
}

}  // namespace

DVKSchemeNode* schemeNodeCreate(int32_t entity, int32_t kind) {
  auto* node = static_cast<DVKSchemeNode*>(dvkCalloc(sizeof(DVKSchemeNode), "Scheme"));
  if (!node) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Cannot create scheme"));
    return nullptr;
  }
  node->entity = entity;
  node->kind = kind;
  return node;
}

void schemeNodeFreeList(DVKSchemeNode* first) {
  while (first) {
    // The link is read before the node is freed, since the node's memory must not be touched
    // afterwards.
    DVKSchemeNode* next = first->next;
    free(first);
    first = next;
  }
}

DVKSchemeNode* schemeNodeFind(DVKSchemeNode* first, int32_t entity) {
  for (; first; first = first->next)
    if (first->entity == entity) return first;
  return nullptr;
}

void schemeNodeResetCounts(DVKSchemeNode* first) {
  for (; first; first = first->next) first->outputCount = 0;
}

int32_t schemeKindOfMark(ichar mark) {
  switch (mark) {
    case u'?': return DVK_SCHEME_OPTIONAL;
    case u'*': return DVK_SCHEME_ANY;
    case u'+': return DVK_SCHEME_SOME;
    default: return DVK_SCHEME_ONCE;
  }
}

int32_t dvkProFormaCreate(Runway* runway) {
  if (!runway) {
    noRunway();
    return -1;
  }
  // Every pro-forma is named Story, so a run context holds one.
  for (int32_t i = 0; i < runway->proformaCount && i < RUNWAY_MAX_PROFORMAS; i++)
    if (runway->proformas[i] && runway->proformas[i]->name && strcmp(runway->proformas[i]->name, "Story") == 0)
      return i;
  // The limit is one below the table size, so this function never fills the last slot.
  if (runway->proformaCount >= RUNWAY_MAX_PROFORMAS - 1) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("Too many proFormas"));
    return -1;
  }
  auto* proforma = static_cast<DVKProForma*>(dvkCalloc(sizeof(DVKProForma), "ProForma"));
  // Six bytes hold the five letters and the terminator. A failure of either allocation reaches the
  // one test below, where freeing a null pro-forma does nothing.
  char* name = proforma ? static_cast<char*>(dvkMalloc(6, "ProForma")) : nullptr;
  if (!name) {
    free(proforma);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for new proForma"));
    return -1;
  }
  memcpy(name, "Story", 6);
  proforma->name = name;
  // The id is taken before the count goes up, so it equals the slot index: the first pro-forma
  // gets id 0 and the count becomes 1.
  proforma->id = runway->proformaCount;
  runway->proformas[runway->proformaCount++] = proforma;
  return proforma->id;
}

const char* proformaGetName(Runway* runway, int32_t id) {
  if (!validId(runway, id)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("ProForma id out of range"));
    return nullptr;
  }
  return runway->proformas[id]->name;
}

int proformaGetLayout(Runway* runway, int32_t id, const ichar** text) {
  // Cleared first, so the caller holds null after an error. On success the text still belongs to
  // the pro-forma and is valid only until the layout is replaced or the pro-forma is freed.
  if (text) *text = nullptr;
  if (!validId(runway, id)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("ProForma id out of range"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (text) *text = runway->proformas[id]->layout;
  return 0;
}

int proformaSetLayout(Runway* runway, int32_t id, const ichar* layout) {
  if (!runway) return noRunway();
  if (!validId(runway, id)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("ProForma id out of range"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  ichar* copy = nullptr;
  if (layout) {
    // The copy is made before the old layout is freed. A failed copy so leaves the old text in
    // place, and a caller may pass the very pointer that proformaGetLayout returned. A null layout
    // skips the copy and clears the field.
    copy = istrdup(layout);
    if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  free(runway->proformas[id]->layout);
  runway->proformas[id]->layout = copy;
  return 0;
}

int proformaAddEntityNode(Runway* runway, int32_t id, DVKSchemeNode* node) {
  if (!validId(runway, id) || !node) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Invalid ProForma id"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The node's own link is overwritten, so nodes are added one at a time and not as a chain. From
  // here the grammar owns the node. Adding A and then B gives the list B, A.
  node->next = runway->proformas[id]->grammar;
  runway->proformas[id]->grammar = node;
  return 0;
}

DVKSchemeNode* proformaGetEntities(Runway* runway, int32_t id) {
  if (!validId(runway, id)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Invalid proforma id"));
    return nullptr;
  }
  return runway->proformas[id]->grammar;
}

void proformaClearGrammar(Runway* runway, int32_t id) {
  if (!validId(runway, id)) return;
  schemeNodeFreeList(runway->proformas[id]->grammar);
  runway->proformas[id]->grammar = nullptr;
}

void proformaFree(DVKProForma* proforma) {
  if (!proforma) return;
  schemeNodeFreeList(proforma->grammar);
  free(proforma->layout);
  free(proforma->spare);
  free(proforma->name);
  free(proforma);
}

void proformaFreeAll(Runway* runway) {
  if (!runway) return;
  for (int32_t i = 0; i < runway->proformaCount && i < RUNWAY_MAX_PROFORMAS; i++) {
    proformaFree(runway->proformas[i]);
    runway->proformas[i] = nullptr;
  }
  runway->proformaCount = 0;
}

int32_t proformaEntityIds(Runway* runway, int32_t* ids, int32_t room) {
  if (!runway || !ids || room <= 0) return 0;
  const int32_t current = runwayGetProForma(runway);
  if (current < 0 || current >= runwayGetProFormaCount(runway)) return 0;
  const ichar* layout = nullptr;
  if (proformaGetLayout(runway, current, &layout) != 0 || !layout) return 0;
  const int32_t entities = entityGetCount(runway);
  int32_t n = 0;
  // The layout is bounded by its terminator; names longer than the buffer are cut.
  for (const ichar* p = layout; *p && n < room;) {
    if (*p != u'[') {
      p++;
      continue;
    }
    char name[128];
    int32_t length = 0;
    // Leaves p on the closing bracket or on the terminator, so an unclosed bracket also ends the
    // outer loop. Units past the 127th are read but not stored, which keeps room for the
    // terminator.
    for (p++; *p && *p != u']'; p++)
      if (length < 127) name[length++] = *p < 128 ? static_cast<char>(*p) : '?';
    // One mark at most is dropped: "[Text*]" stores five characters, the length falls to 4 and
    // "Text" is compared.
    if (length && (name[length - 1] == '*' || name[length - 1] == '+' || name[length - 1] == '?')) length--;
    name[length] = 0;
    for (int32_t i = 0; length && i < entities; i++) {
      const char* entity = entityGetName(runway, i);
      // Only the length of the layout's name is compared, so "Text" also matches an entity
      // "TextBox" if that has the lower id. The break gives one id for each bracket; an entity
      // named in two brackets is listed twice.
      if (entity && strncmp(entity, name, static_cast<size_t>(length)) == 0) {
        ids[n++] = i;
        break;
      }
    }
  }
  return n;
}
