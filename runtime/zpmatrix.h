// Geometry value types of the engine (points, rectangles, quadrilaterals, affine matrices)
// and the matrix module. Everything is in PDF user space with y growing upwards.
//
// Every function that writes a result through a pointer accepts one of its inputs as that
// output: inputs are read (or copied) before anything is written.
#pragma once
#include <cstdint>

struct ZPPoint {
  float x;
  float y;
};

// Edge order is top, left, bottom, right. Normalised means top >= bottom and right >= left;
// nothing enforces it (see dvkRectNormalise in runtime/quad.h).
struct ZPRect {
  float top;
  float left;
  float bottom;
  float right;
};

// Corners in the quadrilateral's own unrotated frame: 0 bottom-left, 1 top-left,
// 2 top-right, 3 bottom-right. Its angle is that of the bottom edge (corner 0 to corner 3).
struct ZPQuad {
  ZPPoint pt[4];
};

// The PDF matrix [a b c d e f]: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct ZPMatrix {
  float a;
  float b;
  float c;
  float d;
  float e;
  float f;
};

// The engine's standard geometric tolerance: values are equal when they differ by less than this.
constexpr double ZP_GEOM_TOLERANCE = 5e-4;

// Angle conversion.
double dvkDegToRad(double degrees);
double dvkRadToDeg(double radians);

// Construction and arithmetic.
void zpMatrixSetIdentity(ZPMatrix* matrix);
// Identity with e = tx, f = ty; nothing for a null matrix.
void zpMatrixSetTranslate(ZPMatrix* matrix, float tx, float ty);
// out = first followed by second (the PDF product first × second); out may be either input.
void zpMatrixConcat(ZPMatrix* out, const ZPMatrix* first, const ZPMatrix* second);
// out = inverse of in; 0, or DVK_ERR_OUT_OF_RANGE ("non-invertible matrix", |determinant| < 3e-8)
// with out unchanged.
int calcInverseMatrix(ZPMatrix* out, const ZPMatrix* in);
// Rotation by angle (radians, counter-clockwise) about centre.
void zpMatrixMakeRotation(ZPMatrix* out, double angle, const ZPPoint* centre);
// Horizontal skew about centre: x' = x + tan(angle)·(y − centre.y), y' = y.
void zpMatrixMakeSkew(ZPMatrix* out, double angle, const ZPPoint* centre);
// a *= sx, d *= sy; b, c, e, f unchanged.
void zpMatrixScale(ZPMatrix* matrix, float sx, float sy);

// Transformation.
void zpMatrixTransform(float* outX, float* outY, const ZPMatrix* matrix, float x, float y);
void zpMatrixTransformPoint(ZPPoint* out, const ZPMatrix* matrix, const ZPPoint* in);
// Maps (right, top) and (left, bottom) only: the result is not normalised and, under rotation
// or skew, not the bounds of the image (transform the quadrilateral for bounds).
void zpMatrixTransformRect(ZPRect* out, const ZPMatrix* matrix, const ZPRect* in);
void zpMatrixTransformQuad(ZPQuad* out, const ZPMatrix* matrix, const ZPQuad* in);

// Rotation in place about (cx, cy); angles in degrees, counter-clockwise.
void zpPointRotate(ZPPoint* point, double angle, float cx, float cy);
// Rotates points[0] and points[1].
void zpSegmentRotate(ZPPoint* points, double angle, float cx, float cy);
// Rotates the corners (right, top) and (left, bottom), as zpMatrixTransformRect does.
void zpRectRotate(ZPRect* rect, double angle, float cx, float cy);
// Does nothing when the angle is within 5e-4 of 0.
void zpQuadRotate(ZPQuad* quad, double angle, float cx, float cy);

// Decomposition and tests.
// atan2(b, a): direction of the image of the x axis, radians.
double zpMatrixGetRotation(const ZPMatrix* matrix);
// sx = √(a² + b²), sy = √(c² + d²); either output may be null.
void zpMatrixGetScale(float* sx, float* sy, const ZPMatrix* matrix);
// As zpMatrixGetScale; sx negative when a < 0 or b < 0, sy when c < 0 or d < 0.
void zpMatrixGetSignedScale(float* sx, float* sy, const ZPMatrix* matrix);
// Skew angle in radians left once rotation and translation are removed.
double zpMatrixGetSkew(const ZPMatrix* matrix);
// zpMatrixGetSkew > 1.0 radian.
bool zpMatrixIsSkewed(const ZPMatrix* matrix);
// Each entry within 5e-4 of the identity's.
bool zpMatrixIsIdentity(const ZPMatrix* matrix);

// Rectangle and quadrilateral basics.
// top = largest y, left = smallest x, bottom = smallest y, right = largest x of the corners.
void zpQuadBounds(ZPRect* out, const ZPQuad* quad);
// Every corner agrees within 5e-4 in x and y.
bool zpQuadEqual(const ZPQuad* first, const ZPQuad* second);
// All edges 0; nothing for a null rectangle.
void zpRectClear(ZPRect* rect);
// All four edges exactly 0.
bool zpRectIsZero(const ZPRect* rect);
float zpRectWidth(const ZPRect* rect);
float zpRectHeight(const ZPRect* rect);
