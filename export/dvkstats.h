// Font statistics of a document and the document-level bookkeeping of the export.
#pragma once
#include <cstdint>

struct DVKDoc;

// Analyses the page once and gathers its font statistics. 0 or an error code.
int statsGatherPage(DVKDoc* doc, int32_t page);
// Re-sorts the statistics when they changed.
void statsReorder(DVKDoc* doc);
// Registers the structure roles of a tagged document as entities of the run context. 0 or an
// error code.
int dvkDocRegisterRoleEntities(DVKDoc* doc);
// Frees each page's hyperlink destination list and the array.
void dvkDocFreeHyperDestLists(DVKDoc* doc);
