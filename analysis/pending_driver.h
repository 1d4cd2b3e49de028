// Least forms of services the page analysis driver needs from layers that do not have them yet:
// the box-item search, the image scan of a page, and the steps of bookmarks and article threads.
// Each does the whole work where that is small, and otherwise does nothing only where
// nothing is the right result for what the document holds today (no article threads, no bookmark
// font filters); any other case reports "not available in this version".
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKAnnot;
struct DVKDoc;
struct DVKPage;
struct ZPDict;


// The integer "Flags" of the action "A" of a Link annotation (0 when absent); error 35 "Invalid
// annotation type, not a link" and 0 for another annotation.
int32_t zpAnnotGetLinkFlags(ZPDict* annot);

// Records a picture item for every image and inline-image visual of the page that is not hidden,
// unless there are more than the PageComplexity limit of them. 0, or 4 when memory runs out.
int picScanImages(DVKPage* page);
// Sets the heading marks of the page's lines when the document has bookmark font filters
// (dvkSynthBookmarkMarkHeadings). 0 or an error.
int dvkLinkMarkHeadingLines(DVKPage* page);
// Synthetic bookmarks of the page (dvkSynthBookmarkFind). 0 or an error code.
int dvkPageMakeBookmarks(DVKPage* page);
// Gathers the article beads that lie on the page. 0 or an error code.
int dvkPageGatherThreadBeads(DVKPage* page);
// The output driver forgets the line it wrote last.
void outputForgetPosition();

// ---- What the output driver answers ------------------------------------------------------------
// The export writes galleys, pictures and the markup of text kinds; the display items and tables of
// the analysis reach it through these, which the export installs at the engine's set-up
// (zpExportInstallHooks). Without them writing a galley or a picture is not available.
struct DVKGalley;
struct DVKImage;
struct DVKStyle;
struct DVKOutputHooks {
  int (*galleyOutput)(DVKStyle* style, DVKGalley* galley);
  int (*pictureOutput)(DVKStyle* style, DVKImage* picture, int noEntityMarkup);
  // The start (isStart) or end text of a text kind of the style, and of an entity.
  int (*sectionMarkup)(DVKDoc* doc, DVKStyle* style, int32_t kind, int isStart);
  int (*entityMarkup)(DVKDoc* doc, DVKStyle* style, int32_t entity, int isStart);
  // Forgets the galley written last (a page analysed again holds other galleys).
  void (*forgetPosition)();
};
// Installs the answers for the whole process (NULL: none).
void dvkInstallOutputHooks(const DVKOutputHooks* hooks);
const DVKOutputHooks* dvkOutputHooks();
