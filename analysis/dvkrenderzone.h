// Render zones: boxes of a page that the export writes as pictures of the rendered page rather
// than as text and images (user image boxes, illustrations the analysis found).
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKPage;

// Render zone flag of a user-drawn image box.
enum : uint32_t { DVK_RENDER_ZONE_USER_BOX = 4 };

// Adds a picture item for box clipped to the page's crop box, with the document's next picture
// number and the page's next item number, flags added to its own. With "Full Page Render Zone" a
// box equal to the crop box is rendered as the whole page; with "Remove Rendered Text" the box
// becomes a dead zone of the analysis. 0 (nothing added for a box that misses the crop box), or
// DVK_ERR_NO_MEMORY.
int renderZoneAdd(DVKPage* page, const ZPRect* box, uint32_t flags);
