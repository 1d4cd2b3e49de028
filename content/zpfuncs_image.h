// Image sample pre-loading: an image's samples are decoded once through its stream's filter chain
// and kept with the image visual, within a memory budget per document; the Decode mapping, reading
// one pixel, and the one-time conversion of the samples into the rasteriser's output colour space.
#pragma once
#include <cstdint>

struct ZPArray;
struct ZPColour;
struct ZPDoc;
struct ZPImageDetails;
struct ZPPage;
struct ZPVisual;

// Bytes of pre-loaded and converted samples a document may hold before others are freed.
constexpr int64_t ZP_IMAGE_BUDGET = 150LL * 1048576;
// Images with more pixels than this are never converted to the output colour space.
constexpr int64_t ZP_IMAGE_CONVERT_MAX_PIXELS = 0x200000;
// Values of a Decode array read into an image record.
enum { ZP_IMAGE_DECODE_MAX = 30 };

// Answers of zpImageCheckBudget.
enum { ZP_IMAGE_BUDGET_FITS = 0, ZP_IMAGE_BUDGET_FULL = 1, ZP_IMAGE_BUDGET_EXEMPT = 31 };

// Bytes of height rows of width samples of components x bits each, every row rounded up to whole
// bytes; rowBytes (may be NULL) receives one row's bytes. -1 when a size is negative or the bytes
// do not fit 63 bits: the sizes come from a file and may be anything.
int64_t zpImageSampleBytes(int64_t bits, int64_t components, int64_t width, int64_t height, int64_t* rowBytes);
// Loads the samples of an image visual (kind Image or InlineImage) when they are not loaded yet,
// and, with an output colour, converts them once for it. 0 or an error code.
int zpImagePreLoad(ZPPage* page, ZPVisual* image, const ZPColour* output);
// zpImagePreLoad for a placement that spans columns x rows device pixels along the picture's
// columns and rows (0: unknown). A JPEG image XObject is decoded at 1/2, 1/4 or 1/8 of its size,
// the largest reduction that still leaves at least one sample a pixel each way; samples held
// coarser than the placement needs are decoded anew. The size held is the details record's
// heldWidth and heldHeight.
int zpImagePreLoadDrawn(ZPPage* page, ZPVisual* image, const ZPColour* output, int64_t columns, int64_t rows);
// 0 when size more bytes fit the document's budget (samples of other images on its loaded pages
// may be freed to make room), 31 for inline images and image masks, 1 when they cannot fit.
int zpImageCheckBudget(ZPDoc* doc, ZPVisual* image, int64_t size);
// Reads a Decode array into the details record: one pair per component (1 for stencil masks and
// Indexed images), at most ZP_IMAGE_DECODE_MAX values; pairs the array leaves out keep the default
// ([0 1], [0 2^bits-1] for Indexed). Sets the decode flag. 0, or DVK_ERR_NO_SUCH_OBJECT when a
// value is not a number.
int zpImageReadDecode(ZPImageDetails* details, ZPArray* decode);
// Maps the first n sample bytes through the image's Decode array (every colour space except Lab,
// whose decoded values are not component fractions; 1, 2, 4, 8 and 16 bits), rows padded as stored.
void zpImageApplyDecode(ZPVisual* image, int64_t n);
// 1 when samples held in the record carry its Decode mapping already (a writer then writes them
// without Decode); 0 when there is no Decode or the samples keep their coded values (Lab, JPEG 2000).
int zpImageDecodeApplied(const ZPImageDetails* details);
// The components of pixel (x, y) of an image that is width pixels wide, as floats from 0 to 1
// (palette indexes for Indexed images). 0, or DVK_ERR_OUT_OF_RANGE when the pixel lies outside the
// samples.
int zpImageGetPixel(const ZPImageDetails* record, float* components, uint32_t x, uint32_t y, uint32_t width);
// Makes the converted copy of the image's samples in the output's colour space. 0 or an error code;
// a conversion that does not fit the budget is skipped (0).
int zpImageConvertToOutputColourSpace(ZPPage* page, ZPVisual* image, const ZPColour* output);
// Resolves a pixel colour to a device colour and converts it to the output colour's family
// (RGB, CMYK or grey). 0 or an error code.
int zpColourToOutput(ZPPage* page, const ZPColour* output, ZPColour* pixel);

// The document's running total of bytes held by pre-loaded and converted samples, and its change
// by delta (never below 0).
int64_t zpImageGetPreloadedTotal(ZPDoc* doc);
void zpImageAddPreloadedTotal(ZPDoc* doc, int64_t delta);

// Bytes of decoded image data held for the document.
int64_t zpDocGetImageBytes(ZPDoc* doc);
