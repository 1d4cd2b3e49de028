// Complex-script shaping: the document's list of text-shaping error records.
#pragma once

struct ZPDoc;

// Frees the document's text-shaping error records; NULL is ignored.
void zpDocFreeShapingErrors(ZPDoc* doc);
