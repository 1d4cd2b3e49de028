// The reflow driver: lays the text of a galley chain into its boxes after an edit.
#pragma once

struct ZPPage;
struct ZPTLine;

// Reflows the galley chain that holds the line. 0 or an error code.
int zpTLReflow(ZPTLine* line, int option, void* reserved);
// Reflows the boxes of a page whose text lines were just built.
int zpPageReflowGalleys(ZPPage* page);
