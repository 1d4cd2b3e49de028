// Thin images: a picture that a document holds as a chain of thin image strips (joined by the
// content layer's strip joining, zpthinimage.h) is exported by rendering the chain alone into the
// picture file, so that the strips come out as the one picture they show.
#pragma once
#include <cstdint>

struct ZPPage;
struct ZPVisual;

// The picture ripThinImages makes of the chain headed by group: as wide as its widest strip in
// samples, as high as that width keeps the chain's box in proportion (each at least 1). 0, or
// DVK_ERR_INVALID_ARG (recorded) for a visual that is no image.
int ripThinImagesSize(ZPVisual* group, int32_t* width, int32_t* height);

// Renders the chain of strips headed by group, and nothing else of the page, into the picture file
// at path: format a picture format code (DVK_PICTURE_JPEG, _TIFF, _PNG or _BMP), depth a render
// colour format (1 bi-level, 2 dithered, 3 grey, 4 RGB, 5 CMYK; JPEG takes 3 and 4 only, CMYK TIFF
// only), at 72 dots per inch. The page is left as it was: every visual keeps its own removed mark
// and the chain its shape. 0, or the error (recorded); a failed file is deleted.
int ripThinImages(ZPPage* page, ZPVisual* group, const char* path, uint32_t format, int32_t depth);
