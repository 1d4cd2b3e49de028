// Finding text by its font and size, and changing the size or the font of every such run of a
// document: the find-and-replace of font sizes and of fonts. A match is a run of characters whose
// font name (tidied, without a subset prefix) equals the name asked for ('*' and '?' make it a
// pattern) and whose size is within 0.1 point of the size asked for.
#pragma once
#include <cstdint>

struct DVKDoc;
struct DVKFind;
struct ZPDoc;

// A find over the whole document (from page 0, wrapping) with no search text, matching the
// format: fontName (UTF-8, tidied in place and kept, not copied: it must outlive the find; NULL or
// empty matches any font) and size (0 any). NULL on failure, with the error recorded.
DVKFind* dvkFindCreateByFont(DVKDoc* doc, ZPDoc* zpdoc, char* fontName, float size);

// Every run of the document in fromFont (NULL or "": any) and fromSize (0: any) takes toSize (when
// above 0) and the font named toFont (when not NULL or empty; an installed or a document font),
// each changed paragraph reflowed in its boxes, all as one undo step labelled "Replace All".
// *changes (optional) is the number of runs changed. 0, or the error (DVK_ERR_OUT_OF_RANGE when
// neither a size above 0 nor a font is given).
int dvkReplaceFontAttributes(DVKDoc* doc, const char* fromFont, float fromSize, const char* toFont, float toSize,
                             int32_t* changes);
