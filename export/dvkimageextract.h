// Writing one image visual of a page into a picture file at its own size in samples, as the
// samples are stored (no turn or flip of its placement), through the picture writers of
// render/picexport.h.
#pragma once

struct ZPPage;
struct ZPVisual;

// Picture formats of dvkImageExtractVisual.
enum : int {
  DVK_EXTRACT_JPEG = 0,
  DVK_EXTRACT_TIFF = 1,
  DVK_EXTRACT_PNG = 2,
};

// Writes the image visual of the page into path in the format. 0; DVK_ERR_INVALID_IMAGE (17) for an
// image that cannot be extracted (no samples, a stencil mask, a picture record that cannot be
// made); DVK_ERR_INVALID_ARG for a null argument or another format; or the writer's error.
int dvkImageExtractVisual(ZPPage* page, ZPVisual* visual, const char* path, int format);
