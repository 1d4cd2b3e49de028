// Geometric transforms of the selection: move, stretch, rotate, skew, align, distribute, line end
// points, and the pattern matrices that follow their paths.
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPDoc;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

// Each operation works on the selected visuals of the page (0-based index), recording them for undo
// inside one group under its label, and gives 0 or the first failure's error code (its group left
// open). Angles are in radians.
int zpSelectMove(ZPSelect* select, const ZPRect* from, const ZPRect* to, int32_t page);
int zpSelectMoveBy(ZPSelect* select, float dx, float dy, int32_t page);
int zpSelectApplyMove(ZPSelect* select, const ZPMatrix* matrix, ZPPage* page);
// Stretches the selection frame from one quad to another about the fixed anchor.
int zpSelectScale(ZPSelect* select, ZPPoint anchor, const ZPQuad* from, const ZPQuad* to, int32_t page, int recordUndo,
                  int scaleText);
int zpSelectScaleBy(ZPSelect* select, ZPPoint anchor, float sx, float sy, ZPPoint centre, int32_t page, int recordUndo);
int zpSelectRotate(ZPSelect* select, double angle, ZPPoint centre, int32_t page);
// Sets the skew to angle (not adding to the current one).
int zpSelectSkew(ZPSelect* select, double angle, ZPPoint centre, int32_t page);
// Align codes 'L', 'C', 'R', 'T', 'M', 'B'; a single selected visual aligns to the crop box, which is
// written back to reference.
int zpSelectAlign(ZPSelect* select, ZPRect* reference, int32_t page, char code);
// direction 1 horizontal, 2 vertical.
int zpSelectDistribute(ZPSelect* select, int32_t page, int direction);
int zpSelectRepositionLine(ZPSelect* select, ZPPoint oldStart, ZPPoint oldEnd, ZPPoint newStart, ZPPoint newEnd,
                           int32_t page);
int zpSelectTakeSignatureMatrix(ZPPage* page, ZPSelect* select, ZPMatrix* out, const char* name);
int zpPagePlaceSignatureGroup(ZPPage* page, ZPVisual* group, const ZPMatrix* matrix, const ZPRect* target,
                              ZPRect* out);
// Places the first page of the signature PDF at path on the loaded page pageIndex as a Signature
// group whose SignatureID is label (a hand-written signature), turned and scaled by matrix about
// its corner and centred in target (page coordinates) as zpPagePlaceSignatureGroup does. The group
// goes to outGroup and its box to out (either may be NULL), and is the document's selection.
// 0 or the error code.
int zpPageInsertSignature(ZPDoc* doc, int32_t pageIndex, const char* path, const char* label,
                          const ZPMatrix* matrix, const ZPRect* target, ZPVisual** outGroup, ZPRect* out);
