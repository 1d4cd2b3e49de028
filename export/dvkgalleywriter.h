// The galley writer: one galley and the galleys linked after it written through an output style,
// line by line and run by run, with the paragraph, entity and galley markup around them, line
// breaks inside paragraphs, blank lines between paragraphs and galleys with "Para Gaps", words
// split by a hyphen at a line end joined again, every run's character formatting, and the words of
// the run context's "WordMap" replaced. The output driver (export/dvkoutputdriver.h) calls it for
// each galley.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKGalley;
struct DVKLine;
struct DVKOutputMap;
struct DVKPage;
struct DVKStyle;

// Writes the galley (not yet written) and its linked successors; marks each written. 0 or the
// first error of a markup text, a run or a nozzle.
int outputGalleyItem(DVKStyle* style, DVKGalley* galley);
// Forgets the galley written last, whose gap to the next galley gives blank lines between them.
void outputGalleyForget();
// Writes every run of one line with its formatting, without paragraph markup. 0 or the error.
int outputLineRuns(DVKPage* page, DVKStyle* style, DVKLine* line);
// Writes text from the document: through the output map, and what the map leaves as it is escaped
// for the markup of the nozzle on top (HTML, XML, RTF), so that no document character reads as
// markup. Never expanded as macros. 0 or the nozzles' error.
int outputDocumentText(DVKDoc* doc, DVKOutputMap* map, const ichar* text);
