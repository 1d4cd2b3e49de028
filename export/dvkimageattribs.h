// What the picture properties dialog lists for an image of a page, and the picture extension that
// an extracted image's file name gets.
#pragma once
#include <cstdint>

struct ZPPage;
struct ZPVisual;

// At most this many texts come back.
enum { ZP_IMAGE_ATTRIBUTE_TEXTS_MAX = 100 };

// The image's properties as texts in pairs, a name and its value: "Colour space", "No of
// channels", "Bits per sample", "Size(pixels)", "Size(inches)", "DPI", "Memory", the base space
// and the colour table of an indexed image, the encoding, "Image mask", an empty pair, then the
// OPI entries. A text that stands alone (a note such as "Inline Image (not XObject)") comes with
// an empty value, so that names and values never slip out of step. A new array of dvkMalloc texts
// (free with zpImageAttributeTextsFree); NULL with *count 0 and the error recorded for something
// that is not an image.
char** zpImageAttributeTexts(ZPPage* page, ZPVisual* image, int32_t* count);
void zpImageAttributeTextsFree(char** texts, int32_t count);

// name (a dvkMalloc text the caller owns) with suffix appended unless it already ends with it,
// compared without case; a new text replaces name, which is freed. On allocation failure, or for
// a name of 512 bytes or more, name comes back as it was.
char* addSuffixToImageName(char* name, const char* suffix);
