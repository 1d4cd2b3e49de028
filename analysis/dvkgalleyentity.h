// Galleys given their entity by their main font: the entities' font rules (entityAddFontRule)
// decide which entity a galley of a font and size is, before the galleys are chained.
#pragma once
#include <cstdint>

struct DVKGalley;
struct DVKPage;

// The galley takes the entity of the rule at position occurrence among those its main font
// matches (findEntityForFont) and is marked entity-fixed; an entity that flows loses the galley's
// own links to its neighbours in the chain and the next galley's link back to it. Nothing when no
// rule matches. 0.
int galleyAssignEntity(DVKGalley* galley, int32_t occurrence);
// galleyAssignEntity (occurrence 0) for every galley of the page. 0.
int galleysAssignEntities(DVKPage* page);
