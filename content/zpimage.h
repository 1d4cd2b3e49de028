// Image visuals (image XObjects and inline images): the per-stream format record, its shared
// details record, the image visual record, the set-up of an image visual from its dictionary, and
// the release of decoded samples.
#pragma once
#include <cstdint>
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "pdf/zpfobject.h"
#include "runtime/zpmatrix.h"

struct DVKChain;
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
  uint8_t codeStreamChannels;     // JPEG 2000: colour channels (decoder)
  uint8_t codeStreamOpacity;      // JPEG 2000: the data has an opacity channel (decoder)
  uint8_t stencil;                // ImageMask true
  uint8_t decodeFlag;             // Decode values were read
  float decode[ZP_IMAGE_DECODE_VALUES];  // min, max per component; decode[0] -1.0 when absent
  ZPColour colourSpace;           // kind and component count; the operand is remembered
  ZPArray* colourKeyMask;         // Mask array, NULL otherwise
  int32_t dataLength;             // bytes of decoded samples held
  uint8_t* data;                  // decoded samples (dvkMalloc), NULL until pre-loaded
  ZPImageDetails* converted;      // pixels converted for drawing (dvkMalloc record), or NULL
  uint32_t heldWidth;             // samples decoded smaller than the image for a small drawing:
  uint32_t heldHeight;            // their width and height; 0 when held at the image's own size
  uint32_t heldReduction;         // the fraction they were decoded at (2, 4 or 8); 0 at own size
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

// The data of an inline image as it stood between ID and EI, with what the samples decoded from it
// were, so that an image no edit has changed is written back as it was read.
struct ZPInlineEncoded {
  const uint8_t* bytes;           // in the pool of the samples
  int64_t length;
  uint64_t samplesHash;           // of the samples held after reading (Decode applied where it is)
  int32_t dataLength;
  uint32_t width;
  uint32_t height;
  uint8_t bitsPerComponent;
  uint8_t stencil;
  uint8_t spaceKind;
};

// The image visual (types 3 and 6).
struct ZPImageVisual {
  ZPVisual header;
  ZPObj object;                   // the image as a stream value
  ZPStream* inlineStream;         // inline images: the stream holding the inline dictionary
  ZPInlineEncoded* encoded;       // inline images read whole: their data as read; NULL otherwise
  ZPStream* xobjectStream;        // image XObjects: the image's stream
  ZPDict* opi;                    // OPI version dictionary, when any
  ZPName* resourceName;           // XObject resource name; NULL for inline images
  ZPImage image;
  ZPMatrix placedMatrix;          // CTM copy at placement
  ZPRect savedBox;                // own box before strips were joined
  ZPVisual* nextStrip;            // next image of a joined strip chain
};

// Private keys of an image XObject: defaults when absent.
enum : int32_t {
  ZP_IMAGE_SCALE_DEFAULT = 1,
  ZP_IMAGE_ALIGN_V_DEFAULT = 'M',
  ZP_IMAGE_ALIGN_H_DEFAULT = 'C',
};

// Backdrop of a luminosity soft mask: the group's colour-space kind, component count and BC.
struct ZPSoftMaskBackdrop {
  uint8_t kind;
  uint8_t count;                  // 0: no backdrop given
  float components[ZP_COLOUR_MAX_COMPONENTS];
};

// A masked image's samples interleaved with its soft mask's, in a temporary file, for picture
// writers that store an alpha channel. Filled by zpImagePrepareExportMask, released by
// zpImageReleaseExportMask.
struct ZPExportMask {
  char path[512];                 // the temporary file
  uint32_t components;            // output components, alpha included
  ZPStream* stream;               // reads the file
  ZPObj value;                    // stream value of stream (kind 0 when not prepared)
  uint8_t* buffer;                // interleaved samples (dvkMalloc)
  int32_t bufferLength;
  uint8_t* savedData;             // the image's own data pointer and length before the export
  int32_t savedDataLength;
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
// The data an inline image was read from, while its samples, size and colour space are still those
// it gave (no edit has written into them); NULL otherwise.
const ZPInlineEncoded* zpInlineImageGetEncoded(ZPVisual* visual);

// Frees the converted pixels (and, unless keepMain, the samples) of a details record, taking their
// bytes off the document's pre-loaded total.
void zpImageRecordFreePixels(ZPDoc* doc, ZPImageDetails* details, int keepMain);
// Releases an image visual's decoded pixels (inline images keep their data); image XObjects also
// lose their PicInfo cache entry.
void zpImageFreePixels(ZPDoc* doc, ZPVisual* visual);
// zpImageFreePixels for every image met depth-first from v, and the strips chained to each.
void zpVisualListFreePixels(ZPDoc* doc, ZPVisual* v);

// ---- Placement, look-ups and queries -------------------------------------------------------------

// Do of an image XObject: makes the image visual (layer: the innermost optional-content group; the
// XObject stream stored), sets it up with zpImageInitFromDict under the resource name, records the
// OPI version dictionary of the image or of the nearest enclosing form, and appends it to the page.
// 0 or an error code.
int zpDoImage(ZPParseContext* context, ZPStream* image, ZPName* name);
// The format record of an image stream outside any placement (cached in the stream's dictionary),
// completed by the JPEG 2000 decoder for JPX data; NULL on failure.
ZPImage* zpImageInfoFromStream(ZPPage* page, ZPObj* streamValue);
// An Image visual in the page's pool for a stream that fills a pattern: matrix [w 0 0 h 0 0].
ZPVisual* zpImageCreateVisual(ZPPage* page, ZPStream* stream);

ZPObj* zpImageGetObject(ZPVisual* visual);
ZPDict* zpImageGetOPI(ZPVisual* visual);
// The Mask entry of an image stream: a stencil-mask stream always; a colour-key array only for a
// 1-bit image, an image without BitsPerComponent/BPC, or when colourKey is 1.
ZPObj* zpImageGetMask(ZPStream* stream, int colourKey);
ZPObj* zpVisualGetImageMask(ZPVisual* visual, int colourKey);
// The mask an image XObject carries itself, applied as a soft mask: its SMask stream, else with
// SMaskInData its own stream (the opacity channel of its JPEG 2000 data), else an image-mask Mask
// stream; NULL when it has none (a colour-key Mask array is drawn with the image).
ZPObj* zpImageGetOwnMask(ZPVisual* visual);
// The SMask stream of the image XObject, or NULL.
ZPStream* zpImageGetSMask(ZPVisual* visual);
// The first filter name of the image's stream, or NULL.
ZPName* zpImageGetFilter(ZPVisual* visual);
// The OPI file name (folders and a final ".lay" dropped) as new text the caller frees, or NULL.
char* zpImageGetOPIName(ZPVisual* visual);

// Private keys (DravikName, DravikScale, DravikAlignV, DravikAlignH) kept in the XObject's
// dictionary. Setters: 0, or DVK_ERR_INVALID_IMAGE when the visual has no XObject dictionary.
int zpImageSetName(ZPVisual* visual, const char* name);
// The DravikName, else with orResource 1 "(NAME)" of the resource name in a buffer that the next
// call overwrites (thread-local), else NULL.
const char* zpImageGetName(ZPVisual* visual, int orResource);
int zpImageSetScale(ZPVisual* visual, int32_t scale);
int32_t zpImageGetScale(ZPVisual* visual);
int zpImageSetAlignV(ZPVisual* visual, int32_t align);
int32_t zpImageGetAlignV(ZPVisual* visual);
int zpImageSetAlignH(ZPVisual* visual, int32_t align);
int32_t zpImageGetAlignH(ZPVisual* visual);

// "image<page>-<ordinal>" for an image of the page (both counted from 1), else an empty text.
void zpImageMakeLabel(ZPPage* page, ZPVisual* visual, char* buffer, size_t size);
// 1 when an image of the page (in Select, Clip and Form groups too) has that zpImageGetName(v, 1).
int zpPageHasImageName(ZPPage* page, const char* name);
// Every Image visual (and InlineImage with withInline) of the page in display-list order, groups
// included, as a new array (dvkMalloc, the caller frees it); NULL with *count 0 when none.
ZPVisual** zpPageGetImageArray(ZPPage* page, int32_t* count, int withInline);
// 1 when another image visual of the page shows the same indirect XObject.
int zpImageIsShared(ZPPage* page, ZPVisual* visual);

// Pixels per inch across and down and the placed size in inches; a strip chain is measured by its
// box; with a page, a soft-masked image is measured by its mask composite. 0 or an error code.
int zpImageGetResolution(ZPPage* page, ZPVisual* visual, float* ppiX, float* ppiY, float* widthInches,
                         float* heightInches);

// ---- Soft masks and export -----------------------------------------------------------------------

// The visual's soft mask as a visual made in a new pool (*pool, the caller frees it): an image for
// an SMask stream (*kind 1), the run of a soft-mask group (*kind 1 when it made an image, else 2).
// NULL when there is none or it cannot be made.
ZPVisual* zpImageGetSoftMaskComposite(ZPPage* page, ZPVisual* visual, int* luminosity, DVKChain** pool,
                                      const ZPMatrix* matrix, int* kind, int* isolated,
                                      ZPSoftMaskBackdrop* backdrop);
// Runs the G form of a soft-mask dictionary into pool; NULL when there is none.
ZPVisual* zpSoftMaskRunGroup(ZPPage* page, ZPDict* softMask, DVKChain* pool, const ZPMatrix* matrix,
                             int* isolated, ZPSoftMaskBackdrop* backdrop);
int zpVisualHasLuminositySMask(ZPVisual* visual);
int zpVisualListHasLuminositySMask(ZPVisual* first);
// 1 when the image and its same-size 8-bit grey soft mask were interleaved into out, else 0.
int zpImagePrepareExportMask(ZPPage* page, ZPVisual* visual, int keepCMYK, ZPExportMask* out);
void zpImageReleaseExportMask(ZPExportMask* mask, ZPImageDetails* details);

// ---- Images edited in an outside program ---------------------------------------------------------

struct DVKBuffer;

// One image of a page exported for editing in an outside program.
struct ZPImageEditEntry {
  int32_t pageNumber;             // from 0
  ZPVisual* visual;
  char path[512];                 // the exported picture file
  int64_t modTime;                // its modification time when it was written or last taken back (seconds)
  int32_t takenBack;              // non-zero once an edited file was taken back into the page
};

// The page's list of ZPImageEditEntry records (made when absent) and their count; NULL with
// DVK_ERR_NO_MEMORY when it cannot be made.
DVKBuffer* zpPageGetEditList(ZPPage* page, int32_t* outCount);
// The entries of the page's list and their count; NULL (count 0) when it has none.
ZPImageEditEntry* zpPageGetEditEntries(ZPPage* page, int32_t* outCount);
// Deletes the file of every entry and frees the list (when the page record goes).
void zpPageFreeEditList(ZPPage* page);
// The page's edited-image records and their count, as zpPageGetEditEntries gives them.
ZPImageEditEntry* zpPageGetEditedImages(ZPPage* page, int32_t* outCount);
