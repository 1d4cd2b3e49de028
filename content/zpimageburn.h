// Burning boxes into an image's samples: every sample that a box touches takes one colour, in the
// image's own colour space and depth: in the image's object (every placement shows the new
// samples) or in a copy for one placement. Used by the redaction of images, which must leave
// no trace of the pixels under its marks in the saved file.
//
// A burn is prepared first (the samples decoded, painted in a copy and, for an image XObject,
// deflated into a temporary file of the document) and committed after: a caller that burns several
// images prepares them all before it changes any, so that a failure leaves the document as it was.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPImageBurn;
struct ZPPage;
struct ZPVisual;

// Prepares the burn of the boxes (convex quadrilaterals in the image's unit square, y up as the
// image matrix maps it) into the image visual (an image XObject or an inline image) in the colour
// rgb (components 0..1): grey, RGB and CMYK spaces (device, calibrated or ICC-based) take its
// components, an Indexed space its nearest palette entry, Separation and DeviceN spaces no ink or
// full ink, whichever shows nearer; a stencil mask paints the box. The image's soft mask is burnt
// opaque in the same boxes. Nothing of the image changes. A new record to commit or free; NULL
// with the error when the samples cannot be decoded whole or written back (JPEG 2000 and Lab
// images, joined strips, other colour spaces).
ZPImageBurn* zpImageBurnPrepare(ZPPage* page, ZPVisual* image, const ZPQuad* boxes, int32_t count, const float rgb[3]);
// The image visual the burn was prepared for.
ZPVisual* zpImageBurnVisual(const ZPImageBurn* burn);
// The number of samples (pixels) the prepared burn changes.
int64_t zpImageBurnPixelCount(const ZPImageBurn* burn);
// Puts the prepared samples in place of the image's: an XObject's data becomes the deflated new
// samples (its Decode entry goes when the samples carry its mapping) and its decoded pixels are
// released; an inline image's samples change where they are held. The page is marked edited. 0 or
// the error. The record stays the caller's to free.
int zpImageBurnCommit(ZPImageBurn* burn);
// Puts the prepared samples into a new image object for this placement alone (an inline image,
// which no other placement draws, takes them in place as zpImageBurnCommit does): the copy has
// the old dictionary's entries, a burnt copy of the soft mask and a details record of its own, and
// the old object, its pixels and every other placement stay as they were. 0 or the error.
int zpImageBurnCommitCopy(ZPImageBurn* burn);
void zpImageBurnFree(ZPImageBurn* burn);
