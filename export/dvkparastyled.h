// One analysed paragraph written through an output style: the style's paragraph markup around the
// paragraph's runs with their character formatting and link markup, a line feed between its lines
// and the forced break at a hard break. The title of a bookmark made from a heading is its
// paragraph as the current style writes it.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKLine;
struct DVKPage;
struct DVKStyle;

// The paragraph (its first line) as the style writes it, collected in a memory sink: a new text
// (free()) and its length in characters; NULL when the sink cannot be made or the writing failed
// (its error recorded). The document's current page is left on the paragraph's page.
ichar* dvkParaStyledText(DVKLine* para, DVKStyle* style, int64_t* outLength);
// Writes the paragraph that starts at the line to the run context's nozzles. 0 or the error.
int dvkPageOutputPara(DVKPage* page, DVKStyle* style, DVKLine* para);
// The title of a synthetic bookmark made from the heading paragraph: the paragraph written through
// the synthetic bookmark pass's own style (no markup, a new output map) made the run's style for
// the while, so that it holds the words as the galley writer joins them (hyphenated line ends
// joined, ligatures as letters) and none of the export style's markup, which the bookmark list
// adds when it writes the title. A new text (free()), or NULL with the error recorded. The export
// installs it as the analysis' title writer (dvkSynthSetTitleWriter).
ichar* dvkParaBookmarkTitle(DVKLine* para);
