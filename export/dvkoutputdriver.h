// The output driver: an analysed page written through an output style into the run context's
// nozzles. It gathers the page's display items (galley chains, tables, pictures), orders them as
// the page reads, hands each to its writer (galleys to the galley writer, tables to the table
// model) and wraps the page, the text kinds and entities in their markup. The text primitives it
// writes with are export/dvkoutput.h.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKItemHeader;
struct DVKPage;
struct DVKStyle;

// The start (isStart) or end text of a text kind (DVK_SECTION_*) through the style. At an end whose
// reset bit the style sets, open character markup is closed first (markup mode 1) and the
// formatting state reset. With section output off (and the kind not forced) the text is expanded
// aside and written only when its expansion switched section output on. 0 or the error.
int outputSectionMarkup(DVKDoc* doc, DVKStyle* style, int32_t kind, int isStart);
// The start or end text of an entity of the run context; nothing for DVK_ENTITY_NONE. 0 or the
// error.
int outputEntityMarkup(DVKDoc* doc, DVKStyle* style, int32_t entity, int isStart);

// The display list of the page in the order it is written: the galley chains' heads and the
// galleys no chain reaches, outside table cells; the tables; the pictures when the document has
// "Illustrations". With "No Sorting" (and not "XY Sorting") in content-stream order; with "XY
// Sorting" in position order (ditemComparePosition); with a page-order mode above 1 by reading
// numbers (ditemCompareReadingOrder); otherwise in the analysis' reading order, each table and
// picture before the first galley that lies below its top. A new array (free()) with its count; NULL with count 0 and the
// error slot cleared when the page has no item, or error 4 "Failed to allocate display list".
DVKItemHeader** outputBuildDisplayList(DVKPage* page, int32_t* outCount);
// Position order of two display items: <0 when a comes first, >0 when b does, 0 for neither. With
// "Full Page Render Zone" a picture comes first; two items of one kind side by side (each one's
// vertical middle strictly inside the other's extent) read left first; otherwise the higher top
// comes first when the tops differ by more than a tolerance (10, or for two galleys the smaller of
// their first lines' heights / 2.5), the one further left when they do not.
int ditemComparePosition(const DVKItemHeader* a, const DVKItemHeader* b);
// The smaller reading number first when both have one (a galley's orderKey; a table's is that of
// its first cell's galley) and they differ; otherwise ditemComparePosition.
int ditemCompareReadingOrder(const DVKItemHeader* a, const DVKItemHeader* b);
// Puts every galley chain of the list's chain heads into the order, each continuation galley
// preceded by the tables and pictures that lie (more than 75 per cent) in the gap above it when it
// continues below the galley before it; a chain that takes such an item in is broken before the
// item (the galley's forward link cleared), so the rest is written as a galley of its own after it.
// Galleys of another page stand alone. A new array (free()) with its count in *inOutCount, the
// input freed; NULL (the input left) when memory runs out.
DVKItemHeader** sortBetweenGalleys(DVKItemHeader** items, int32_t* inOutCount, int32_t zone);

struct DVKStory;
// A story through the run context's "Story" pro-forma: its headlines, first galley, pictures,
// entity galleys, break-outs and byline become the display list the layout writes; the story is
// then marked dissolved. A dissolved story writes nothing. 0 or the error.
int outputStoryProForma(DVKPage* page, DVKStyle* style, DVKStory* story);
// One item of a zone's list: a galley that starts a story (its first galley or a headline) writes
// the whole story through the "Story" pro-forma, when the run context has one; any other item is
// written as itself (ditemOutput). 0 or the error.
int ditemOutputInZone(DVKItemHeader* item, DVKStyle* style);

// Writes the whole page (zone 0): the start of "PAGE", every item of its display list not written
// yet, the end of "PAGE". The items of a zone inside the page are written together, where the
// first of them comes in the page's order (a zone inside that one likewise). Other zones are
// written with the page. 0 or the first error.
int outputZone(DVKPage* page, DVKStyle* style, int32_t zone);

// An analysed export of a document: the start of "DOCUMENT", pages first..last (0-based, both
// included) each analysed and written, the end of "DOCUMENT", into the nozzles of the document's
// run context with the style as the run context's style. 0 or the first error.
int outputDocumentPages(DVKDoc* doc, DVKStyle* style, int32_t first, int32_t last);

// Installs the driver's answers to the analysis (analysis/pending_driver.h).
void outputInstallHooks();

struct DVKPrefs;
struct Runway;
// The run's VALUE table from the section "VALUES" of a configuration: each key names a value, its
// text the value (a template of its own, expanded where VALUE writes it). Nothing without the
// section. 0, or the error of a table that is full or a run without the VALUE macro.
int outputLoadValues(Runway* runway, const DVKPrefs* config);
// The entities' font rules from the section "ENTITY FONTS" of a configuration: each key is a font
// name pattern (wildcards * and ?), its text the entity's name, optionally followed by a size in
// points (none: any size): "Courier* =Headline;", "Times-Bold =SubHead 14;". The galleys of a page
// take the entity whose rule their main font matches. 0, or the error of an entity that cannot be
// added.
int outputLoadEntityFonts(Runway* runway, const DVKPrefs* config);
// Exports pages first..last of the document into the file at outPath through an export
// configuration: its LIMITS, CHAR MAP, DOCUMENT FEATURES and XFEATURES, VALUES and its style. Document text
// is escaped for the markup the configuration writes (HTML when its DOCUMENT text opens an "<html"
// element, RTF when it opens "{\rtf"). The file is written only when the export succeeds
// (otherwise it is removed). 0 or the first error.
int outputExportConfigured(DVKDoc* doc, const DVKPrefs* config, const char* outPath, int32_t first, int32_t last);
