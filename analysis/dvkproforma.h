// Pro-formas: the story layouts of the run context ("[Headline*][SubHead*][Byline][Text*]"), which
// name entities in the order their display items are written. Scanning a layout in the macro
// engine's scheme-scan mode gives its grammar: one node per entity macro with its repetition mark.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct Runway;

// Repetition kinds, from the mark after an entity name.
enum { DVK_SCHEME_OPTIONAL = 0, DVK_SCHEME_ONCE = 1, DVK_SCHEME_ANY = 2, DVK_SCHEME_SOME = 3 };

// One entity macro of a layout.
struct DVKSchemeNode {
  int32_t entity;
  int32_t kind;
  int32_t outputCount;   // items written through the node since the last reset
  DVKSchemeNode* next;
};

struct DVKProForma {
  int32_t id;
  char* name;            // "Story"
  ichar* layout;         // owned; NULL until set
  DVKSchemeNode* grammar;
  char* spare;           // owned; nothing sets it yet
};

// ---- Grammar nodes ------------------------------------------------------------------------------
// NULL with DVK_ERR_NO_MEMORY "Cannot create scheme" when memory runs out.
DVKSchemeNode* schemeNodeCreate(int32_t entity, int32_t kind);
void schemeNodeFreeList(DVKSchemeNode* first);
DVKSchemeNode* schemeNodeFind(DVKSchemeNode* first, int32_t entity);
void schemeNodeResetCounts(DVKSchemeNode* first);
// '?' optional, '*' any number, '+' one or more; anything else once.
int32_t schemeKindOfMark(ichar mark);

// ---- The run context's pro-formas ----------------------------------------------------------------
// The id of the Story pro-forma, made when missing; -1 with DVK_ERR_MISSING_ARGS for a NULL run
// context, DVK_ERR_LIMIT_CHECK "Too many proFormas", DVK_ERR_NO_MEMORY "No memory for new proForma".
int32_t dvkProFormaCreate(Runway* runway);
// The name, or NULL with DVK_ERR_OUT_OF_RANGE "ProForma id out of range".
const char* proformaGetName(Runway* runway, int32_t id);
// proformaGetLayout is declared with the run context (analysis/runway.h).
// Stores a copy of the layout. 0, DVK_ERR_MISSING_ARGS, DVK_ERR_OUT_OF_RANGE or DVK_ERR_NO_MEMORY.
int proformaSetLayout(Runway* runway, int32_t id, const ichar* layout);
// Puts the node at the head of the grammar (which so lists the layout from its last entity).
// 0 or DVK_ERR_OUT_OF_RANGE "Invalid ProForma id" (the node is then the caller's).
int proformaAddEntityNode(Runway* runway, int32_t id, DVKSchemeNode* node);
// The first grammar node, or NULL (DVK_ERR_OUT_OF_RANGE "Invalid proforma id" for a bad id).
DVKSchemeNode* proformaGetEntities(Runway* runway, int32_t id);
// Frees the pro-forma's grammar and empties it; a bad id is left alone.
void proformaClearGrammar(Runway* runway, int32_t id);
void proformaFree(DVKProForma* proforma);
// Frees every pro-forma of the run context and empties its table.
void proformaFreeAll(Runway* runway);

// The entity ids that the current pro-forma's layout names, in layout order, at most room; the
// count (0 without a pro-forma or layout). Each bracketed name, its repetition mark ('?', '*' or
// '+') dropped, stands for the first entity (in id order) whose name begins with it; a name that
// begins none is skipped.
int32_t proformaEntityIds(Runway* runway, int32_t* ids, int32_t room);
