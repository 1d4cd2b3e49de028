// Picture output: one picture item of an export page written as a file of its own, at the size
// its output style's picture style asks for, under a name built from a macro template expanded in
// the picture's scope; the picture's names as the export writes them, and the picture macros
// IMAGE_NUM, IMAGE_TAG and IMAGE_XID.
//
// A file name is the output's own: the template is expanded for the picture and the result is cut
// to one plain file name (no folder separator, no control character, no leading dot), which is
// put in the folder the caller gives. Nothing a PDF holds (an OPI file name, an image's name) can
// reach a file outside that folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/dvktypes.h"

struct DVKImage;
struct DVKItemHeader;
struct DVKPage;
struct DVKPicStyle;
struct DVKStyle;
struct Runway;
struct ZPRect;

// The output pixel size and resolution (dots per inch) of the picture under the picture style's
// size mode (0 native, 1 pixel size, 2 fit within, 3 percentages, 4 fixed resolution; V1 and V2
// its two resolution values). The outputs are left as they are for a picture placed without width
// or height, or whose resolution comes out 0.
void dvkPicStyleComputeSize(const DVKPicStyle* picStyle, const DVKImage* picture, int32_t* width, int32_t* height,
                            int32_t* resolution);
// "jpeg", "tiff", "png" or "bmp" by the first format bit set (JPEG, TIFF, PNG, BMP); "png" with none.
const char* dvkPicStyleGetExtension(const DVKPicStyle* picStyle);
// The file extension with its dot of the first format bit set (JPEG, EPS, TIFF, PNG, BMP): ".jpg",
// ".eps", ".tif", ".png", ".bmp"; empty with none.
const char* dvkPicStyleFileExtension(const DVKPicStyle* picStyle);

// The picture style pictures of the style are written with: the style's own, else one made for it
// (owned by the style) that writes PNG, which holds every depth and colour type losslessly. NULL
// with the error when memory runs out.
DVKPicStyle* dvkPicStyleForOutput(DVKStyle* style);

// The template expanded with the picture as its page's current picture, its box the current box,
// its page the current page, style the run's current style; the page's current picture is cleared
// afterwards. A new text (free) with its length; NULL with the error (15 "No valid text to parse"
// and length -1 for a NULL template).
ichar* dvkPicExpandText(DVKImage* picture, DVKStyle* style, const ichar* text, int64_t* length);
// The same for any display item, with an 8-bit (UTF-8) template.
ichar* dvkDitemExpandText(DVKItemHeader* item, DVKStyle* style, const char* text, int64_t* length);

// One plain file name made of name: folder separators, control characters and the characters
// that file systems refuse become '_', a leading dot becomes '_', and a name longer than 200
// bytes is cut (at a whole character, keeping a short extension). An empty name gives "picture".
std::string dvkPicSafeFileName(const std::string& name);

// Writes the picture into folder under the name template expanded for it (dvkPicSafeFileName
// applied), the name recorded in the run's list of image names; the path written into path
// (size bytes; may be NULL). The picture style's size and format bits choose the writer (JPEG,
// TIFF, BMP, PNG in that order): none gives 19 "Unknown image output format specified". A rendered
// region (a picture without image) is drawn from the page at that size. A picture without pixels,
// or a rendered region of a document without "Illustrations" (and not from a user-drawn image
// box), writes nothing and gives 0 (path empty). 0 or the error.
int dvkPicWriteFile(DVKImage* picture, DVKStyle* style, const char* folder, const char* nameTemplate, char* path,
                    size_t size);

// Whether the output writes the picture: not dropped, inside the page's crop box, and at least
// the picture style's smallest width and height (2 x 2 without a picture style).
bool dvkPicIsWritten(const DVKImage* picture, const DVKPicStyle* picStyle);

// The region box of the picture (top, bottom, left, right); 0, or DVK_ERR_INVALID_ARG.
int dvkPicGetRegion(const DVKImage* picture, ZPRect* box);
// The item's flags; 0 for NULL.
uint32_t dvkDitemGetFlags(const DVKItemHeader* item);
// The first picture of the page whose region lies within box (tolerance 0.1), or NULL.
DVKImage* dvkPageFindPicByRect(DVKPage* page, const ZPRect* box);

// IMAGE_NUM, IMAGE_TAG and IMAGE_XID on the run context's engine, in that order. They read the
// current page's current picture. 0 or the first failure.
int registerImageMacros(Runway* runway);

// While a file name is expanded the picture macros that write text from the document write it as
// it is (the name is made safe afterwards); otherwise they escape it for the markup being written.
bool dvkPicNameExpansion();
