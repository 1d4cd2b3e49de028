// Stand-ins for services below the analysis that the paragraph passes need and the engine does not
// offer yet.
#pragma once
#include <cstdint>

struct ZPFont;

// 1 when the font carries its raw-code mark and has no second encoding table. Font records keep
// no raw-code mark yet, so no font has it.
int zpFontIsRawCoded(const ZPFont* font);

struct DVKPage;
struct DVKLine;
struct ZPRect;

// The id of the run context's entity of that name; DVK_ENTITY_NONE (255) when it has none. The run
// context keeps no entity table yet, so every item starts without entity and "Text" is none.
int32_t paraEntityId(const DVKPage* page, const char* name);
// Entity marks: no entity carries the caption or byline mark while the run context has no
// entities.
int paraEntityIsCaption(const DVKPage* page, int32_t entity);
int paraEntityIsByline(const DVKPage* page, int32_t entity);
// 1 when a near-vertical text-gap line of the page crosses the segment from (x1, y1) to (x2, y2).
// Pages keep no text-gap lines yet, so none does.
int paraGapLineCrosses(DVKPage* page, float x1, float y1, float x2, float y2);
