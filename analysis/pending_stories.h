// Stand-ins for services of other modules that the story and illustration steps need before those
// modules exist: the render zones of the picture service, the annotation item search, the entity
// table and pro-forma entities of the export, the document's analysis confidence and picture
// counter, the heading test and the de-hyphenation decision.
#pragma once
#include <cstdint>

#include "analysis/pending_galleys.h"
#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKAnnot;
struct DVKDoc;
struct DVKGalley;
struct DVKPage;
struct Runway;

// Render zone flag of a user-drawn image box.
enum : uint32_t { DVK_RENDER_ZONE_USER_BOX = 4 };

// A picture item for box clipped to the crop box, with the document's next picture number and the
// page's next item number; the dead zone and full-page rules of the document's features. 0, 0 for
// a box that misses the crop box, or 4.
int renderZoneAdd(DVKPage* page, const ZPRect* box, uint32_t flags);

// The first item from item on whose kind is kind (any kind for NULL) and whose range covers page
// of a document of pageCount pages; its box (core order) and count into the outputs (either may be
// NULL). NULL when none.
DVKAnnot* dvkAnnotListFind(DVKAnnot* item, const char* kind, int32_t page, int32_t pageCount, ZPRect* box,
                           int32_t* count);
DVKAnnot* dvkAnnotGetNext(DVKAnnot* item);

// Entities of the run context (the standard table of a fresh run context, ids 0 to 6).
const char* entityGetName(Runway* runway, int32_t id);
// The entity ids that the current pro-forma's layout names, in layout order, at most room; the
// count (0 without a pro-forma).
int32_t proformaEntityIds(Runway* runway, int32_t* ids, int32_t room);

// The document's analysis confidence (100 until a check stores one).
void dvkDocSetAnalysisConfidence(DVKDoc* doc, int32_t value);
int32_t dvkDocGetAnalysisConfidence(DVKDoc* doc);
// The document's running picture number: the next one (wrapping at 1000000).
int32_t dvkDocNextPictureNumber(DVKDoc* doc);
// Forgets what the stand-ins keep for the document.
void pendingStoriesForget(DVKDoc* doc);

// The heading rank of a font size and name in the document's statistics; 0 for none.
int32_t statsFontRank(DVKDoc* doc, float size, const char* name);
// The page's text direction mode: 1 while the word list holds reversed word texts (after the
// right-to-left re-ordering), which runs of Latin words reverse back.
int32_t dvkPageDirectionMode(const DVKPage* page);
// 1 when a hyphen between lastWord and the next line's text goes and the halves join.
int dehyphenJoin(Runway* runway, const ichar* lastWord, const ichar* nextText);
