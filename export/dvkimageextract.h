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
  DVK_EXTRACT_BMP = 3,
};

// Writes the image visual of the page into path in the format. 0; DVK_ERR_INVALID_IMAGE (17) for an
// image that cannot be extracted (no samples, a stencil mask, a picture record that cannot be
// made); DVK_ERR_INVALID_ARG for a null argument or another format; or the writer's error.
int dvkImageExtractVisual(ZPPage* page, ZPVisual* visual, const char* path, int format);

struct DVKPage;
struct ZPObj;
// What dvkImageExtract writes: one image of a page, named by its visual (with the export page or
// the page record) or by its image stream (with the page record).
struct DVKImageExtractArgs {
  DVKPage* exportPage;     // or NULL
  ZPVisual* visual;        // or NULL
  ZPPage* page;            // the page record the image is on (taken from exportPage when NULL)
  const ZPObj* image;      // the image stream, or NULL
  const char* path;
  int format;              // 0 JPEG, 1 TIFF, 3 BMP, anything else PNG
  const char* comment;     // the second text written into the picture's information (NULL: none)
  const char* title;       // the document's title in the first text ("Taken from page N of TITLE")
  int noAlpha;             // the image is written without its soft mask
  int maskRefusal;         // -1: an image with a soft mask is refused
};
// Writes the image at its own size in samples. 0 and nothing written without an image (neither a
// stream nor a visual with its page) or without a path; DVK_ERR_INVALID_IMAGE (17, no message)
// for an image with a soft mask under mask refusal -1; otherwise as dvkImageExtractVisual.
int dvkImageExtract(const DVKImageExtractArgs* args);
