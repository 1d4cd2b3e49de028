// Taking back a picture that was edited in an outside program: its pixels go into the image
// XObject the picture was exported from, in place, or the picture is inserted in the image's place.
// The records of the page's edited images are the image record's (content/zpimage.h).
#pragma once
#include "runtime/quad.h"

struct ZPImageEditEntry;
struct ZPPage;
struct ZPVisual;

// Puts the picture file's pixels in place of the image XObject's data: the same stream object,
// dictionary and visual (every placement of the XObject shows the new pixels; the dictionary keeps
// its own entries such as the image's name and layer). Only for a picture of the image's pixel size:
// anything else gives DVK_ERR_MISMATCH and leaves the page as it was (the caller inserts the picture
// in the image's place instead). record, when given, must be the entry of that visual. Inline images
// have no XObject: DVK_ERR_INVALID_ARG. 0 or an error code; the page is marked edited.
int zpImageReplaceFromFile(ZPPage* page, const char* path, ZPVisual* image, ZPImageEditEntry* record);
// Takes the record's edited picture back into the page: in place (zpImageReplaceFromFile) when it
// can be, else inserted in the image's place, fitted to its frame by the image's own scale and
// alignment settings (one undo step). Either way the record then names the image that shows the
// picture, so that a later edit of the same file finds it. *inPlace (may be NULL) tells which was
// done; *changedArea (may be NULL) receives the area to draw again. 0 or the insertion's error.
int zpImageTakeBackEdited(ZPPage* page, ZPImageEditEntry* record, int* inPlace, ZPRect* changedArea);
