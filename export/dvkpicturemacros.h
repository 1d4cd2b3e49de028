// The picture macros of export templates and the writing of one picture display item: the item
// becomes its page's current picture while the style's "PIC" markup is expanded, and the macros
// read its numbers, file extension, colour space, depth, resolution, output size, byte counts,
// optional-content layer, OPI data and captions. Text taken from the document (OPI names and
// values, layer names) is escaped for the markup being written, so that a PDF cannot add markup.
#pragma once
#include <cstdint>

struct DVKImage;
struct DVKStyle;
struct Runway;
struct ZPDict;

// PIC_COUNT, PIC_NUM, PIC_SPACE, PIC_DEPTH, PICLAYER, PICLAYERVIS, CAPTION, PIX_WIDTH/PIX_HEIGHT,
// PIC_EXT, BYTES_PER_LINE, NUM_BYTES, PIC_DISP_NUM, OPI, OPINAME, PIC_REZ, in that order; a target
// that cannot be made is left out. 0, or DVK_ERR_INVALID_ARG without an engine.
int registerPicLinkMacros(Runway* runway);

// The annotation dictionary that labels the picture; NULL for none or a NULL picture.
ZPDict* dvkImageGetLabelAnnot(const DVKImage* picture);

// Writes the picture through the style: nothing (0) when it is written already, outside the
// page's crop box or smaller than the picture style's smallest size; otherwise the entity start
// text (unless noEntityMarkup), the "PIC" start text with the picture as the page's current
// picture, the entity end text. The item is marked written. 0 or the markup's error.
int outputPictureItem(DVKStyle* style, DVKImage* picture, int noEntityMarkup);

// The bits per component, colour components and colour-space kind of the picture's image (0 when
// it has none).
void dvkPicFacts(const DVKImage* picture, int32_t* bits, int32_t* components, int32_t* spaceKind);
