// Image visuals (image XObjects and inline images): the per-stream format record, its shared
// details record, the image visual record, the set-up of an image visual from its dictionary, and
// the release of decoded samples.
#pragma once
#include <cstdint>
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "pdf/zpfobject.h"
#include "runtime/zpmatrix.h"

struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPName;
struct ZPPage;
struct ZPParseContext;
struct ZPStream;

enum { ZP_IMAGE_DECODE_VALUES = 30 };

// Shared details of one image stream: copied by pointer into every placement.
struct ZPImageDetails {
  uint8_t bitsPerComponent;       // 1 when the dictionary gives none
  uint8_t codeStreamPrecision;    // JPEG 2000: precision of the first component (decoder)
  uint8_t codeStreamChannels;     // JPEG 2000: channels (decoder)
  uint8_t stencil;                // ImageMask true
  uint8_t decodeFlag;             // Decode values were read
  float decode[ZP_IMAGE_DECODE_VALUES];  // min, max per component; decode[0] -1.0 when absent
  ZPColour colourSpace;           // kind and component count; the operand is remembered
  ZPArray* colourKeyMask;         // Mask array, NULL otherwise
  int32_t dataLength;             // bytes of decoded samples held
  uint8_t* data;                  // decoded samples (dvkMalloc), NULL until pre-loaded
  ZPImageDetails* converted;      // pixels converted for drawing (dvkMalloc record), or NULL
};

// Format record of one image stream, copied into every visual that shows it.
struct ZPImage {
  uint32_t width;
  uint32_t height;
  uint32_t savedHeight;           // before strips were joined; 0 otherwise
  uint32_t savedWidth;
  uint32_t gridWidth;             // JPEG 2000 reference-grid extent (decoder); 0 otherwise
  uint32_t gridHeight;
  ZPMatrix matrix;                // unit square to page: the CTM at placement
  uint32_t fillRGB;               // stencil masks: fill colour 0xRRGGBB at placement
  ZPColour fillColour;            // stencil masks: the fill colour record at placement
  ZPImageDetails* details;        // shared
};

// The image visual (types 3 and 6).
struct ZPImageVisual {
  ZPVisual header;
  ZPObj object;                   // the image as a stream value
  ZPStream* inlineStream;         // inline images: the stream holding the inline dictionary
  ZPStream* xobjectStream;        // image XObjects: the image's stream
  ZPDict* opi;                    // OPI version dictionary, when any
  ZPName* resourceName;           // XObject resource name; NULL for inline images
  ZPImage image;
  ZPMatrix placedMatrix;          // CTM copy at placement
  ZPRect savedBox;                // own box before strips were joined
  ZPVisual* nextStrip;            // next image of a joined strip chain
};

// Sets an image visual up from its stream's dictionary and the page's graphics state: Width,
// Height, OC, BitsPerComponent, ImageMask, colour space, Decode and Mask (abbreviated inline keys
// too), the format record (cached in the stream dictionary as PicInfo for XObjects), matrix, quad
// and bounds. 0 or an error code.
int zpImageInitFromDict(ZPParseContext* context, ZPVisual* visual, ZPStream* stream, ZPName* name);
// Quad = unit square mapped by the image matrix; bounds = the quad's bounds.
void zpImageComputeQuad(ZPVisual* visual);
ZPImage* zpVisualGetImage(ZPVisual* visual);
int zpVisualIsInlineImage(const ZPVisual* visual);
ZPDict* zpImageGetDict(ZPVisual* visual);
ZPVisual* zpImageGetNextStrip(const ZPVisual* visual);
int zpImageIsChained(const ZPVisual* visual);
int zpImageGetBitsPerComponent(const ZPVisual* visual);
ZPImageDetails* zpImageGetPixels(ZPImage* image);

// Frees the converted pixels (and, unless keepMain, the samples) of a details record, taking their
// bytes off the document's pre-loaded total.
void zpImageRecordFreePixels(ZPDoc* doc, ZPImageDetails* details, int keepMain);
// Releases an image visual's decoded pixels (inline images keep their data); image XObjects also
// lose their PicInfo cache entry.
void zpImageFreePixels(ZPDoc* doc, ZPVisual* visual);
// zpImageFreePixels for every image met depth-first from v, and the strips chained to each.
void zpVisualListFreePixels(ZPDoc* doc, ZPVisual* v);
