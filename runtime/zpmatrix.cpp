// Geometry value types and the matrix module.
#include "runtime/zpmatrix.h"

#include <cmath>
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// The comparison is strict, so a difference equal to the tolerance does not count as near, and a
// NaN is near nothing.
inline bool nearValue(double value, double target) {
  return std::fabs(value - target) < ZP_GEOM_TOLERANCE;
}

// The rotation matrix of the in-place rotate operations: degrees about (cx, cy).
ZPMatrix rotationAbout(double degrees, float cx, float cy) {
  ZPMatrix m;
  const ZPPoint centre{cx, cy};
  // The conversion is needed because zpMatrixMakeRotation takes radians, while the in-place rotate
  // functions take degrees.
  zpMatrixMakeRotation(&m, dvkDegToRad(degrees), &centre);
  return m;
}

// T(−centre), then core, then T(+centre).
void aboutCentre(ZPMatrix* out, const ZPMatrix* core, const ZPPoint* centre) {
  ZPMatrix toOrigin;
  ZPMatrix back;
  zpMatrixSetTranslate(&toOrigin, -centre->x, -centre->y);
  zpMatrixSetTranslate(&back, centre->x, centre->y);
  // The order matters, as zpMatrixConcat applies its first matrix first. Turning (2, 0) by 90
  // degrees about (1, 0) goes through (1, 0) and (0, 1) to (1, 1).
  zpMatrixConcat(out, &toOrigin, core);
  zpMatrixConcat(out, out, &back);
}

}  // namespace

double dvkDegToRad(double degrees) {
  // The factor is pi / 180, so 180 degrees give pi.
  return degrees * 0.017453292519943295;
}

double dvkRadToDeg(double radians) {
  return radians * 57.29577951308232;
}

void zpMatrixSetIdentity(ZPMatrix* matrix) {
  *matrix = ZPMatrix{1, 0, 0, 1, 0, 0};
}

void zpMatrixSetTranslate(ZPMatrix* matrix, float tx, float ty) {
  if (!matrix) return;
  *matrix = ZPMatrix{1, 0, 0, 1, tx, ty};
}

// Points are row vectors, so the product first × second applies first and then second; swapping
// the arguments changes the result.
void zpMatrixConcat(ZPMatrix* out, const ZPMatrix* first, const ZPMatrix* second) {
  // Copies first: out is often one of the inputs.
  const ZPMatrix F = *first;
  const ZPMatrix S = *second;
  ZPMatrix r;
  r.a = F.a * S.a + F.b * S.c;
  r.b = F.a * S.b + F.b * S.d;
  r.c = F.c * S.a + F.d * S.c;
  r.d = F.c * S.b + F.d * S.d;
  // The first translation passes through the second matrix. Moving by 10 and then scaling by 2
  // gives e = 20; scaling first and then moving gives e = 10.
  r.e = F.e * S.a + F.f * S.c + S.e;
  r.f = F.e * S.b + F.f * S.d + S.f;
  *out = r;
}

int calcInverseMatrix(ZPMatrix* out, const ZPMatrix* in) {
  // A 3×3 work matrix on the stack: nothing to allocate, so this cannot run out of memory.
  const double w[3][3] = {
      {in->a, in->b, 0.0},
      {in->c, in->d, 0.0},
      {in->e, in->f, 1.0},
  };
  // As the third column is 0, 0, 1, this comes down to a * d - b * c.
  const double det = w[0][0] * (w[1][1] * w[2][2] - w[1][2] * w[2][1]) -
                     w[0][1] * (w[1][0] * w[2][2] - w[1][2] * w[2][0]) +
                     w[0][2] * (w[1][0] * w[2][1] - w[1][1] * w[2][0]);
  // Written so that a NaN determinant is refused too.
  if (!(std::fabs(det) >= 3e-8)) {
    // A uniform scale of 0.0001 has a determinant of about 1e-8 and is refused, while 0.001 with
    // about 1e-6 is inverted. On refusal *out is not written.
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("non-invertible matrix"));
    // Always report the failure, even if no error slot could record it.
    return DVK_ERR_OUT_OF_RANGE;
  }
  const double inv = 1.0 / det;
  const double a = w[0][0], b = w[0][1], c = w[1][0], d = w[1][1], e = w[2][0], f = w[2][1];
  ZPMatrix r;
  r.a = static_cast<float>(d * inv);
  r.b = static_cast<float>(-b * inv);
  r.c = static_cast<float>(-c * inv);
  r.d = static_cast<float>(a * inv);
  // The translation is undone in the inverted axes. For scale 2 and e = 10 this gives (0 - 2 * 10)
  // / 4 = -5, which takes x = 10 back to 5 - 5 = 0.
  r.e = static_cast<float>((c * f - d * e) * inv);
  r.f = static_cast<float>((b * e - a * f) * inv);
  *out = r;
  return 0;
}

void zpMatrixMakeRotation(ZPMatrix* out, double angle, const ZPPoint* centre) {
  const ZPPoint c = *centre;
  const float cs = static_cast<float>(std::cos(angle));
  const float sn = static_cast<float>(std::sin(angle));
  // The angle is in radians, and a positive one turns the x axis towards the y axis.
  const ZPMatrix rotation{cs, sn, -sn, cs, 0, 0};
  aboutCentre(out, &rotation, &c);
}

void zpMatrixMakeSkew(ZPMatrix* out, double angle, const ZPPoint* centre) {
  const ZPPoint c = *centre;
  // Points move along x by tan(angle) times their height above the centre: at 45 degrees, a point
  // 1 above it moves 1 to the right.
  const ZPMatrix skew{1, 0, static_cast<float>(std::tan(angle)), 1, 0, 0};
  aboutCentre(out, &skew, &c);
}

void zpMatrixScale(ZPMatrix* matrix, float sx, float sy) {
  matrix->a *= sx;
  matrix->d *= sy;
}

void zpMatrixTransform(float* outX, float* outY, const ZPMatrix* matrix, float x, float y) {
  const ZPMatrix m = *matrix;
  const float rx = m.a * x + m.c * y + m.e;
  const float ry = m.b * x + m.d * y + m.f;
  *outX = rx;
  *outY = ry;
}

void zpMatrixTransformPoint(ZPPoint* out, const ZPMatrix* matrix, const ZPPoint* in) {
  const ZPPoint p = *in;
  zpMatrixTransform(&out->x, &out->y, matrix, p.x, p.y);
}

void zpMatrixTransformRect(ZPRect* out, const ZPMatrix* matrix, const ZPRect* in) {
  const ZPRect r = *in;
  ZPRect res;
  // Just these two corners are mapped, and they keep their names without being sorted. For the
  // upright bounds of a turned shape, map a quad and pass it to zpQuadBounds.
  zpMatrixTransform(&res.right, &res.top, matrix, r.right, r.top);
  zpMatrixTransform(&res.left, &res.bottom, matrix, r.left, r.bottom);
  *out = res;
}

void zpMatrixTransformQuad(ZPQuad* out, const ZPMatrix* matrix, const ZPQuad* in) {
  const ZPQuad q = *in;
  ZPQuad res;
  for (int i = 0; i < 4; ++i) zpMatrixTransformPoint(&res.pt[i], matrix, &q.pt[i]);
  *out = res;
}

void zpPointRotate(ZPPoint* point, double angle, float cx, float cy) {
  const ZPMatrix m = rotationAbout(angle, cx, cy);
  zpMatrixTransformPoint(point, &m, point);
}

// points must hold two entries, the ends of the segment; both are turned with the same matrix.
void zpSegmentRotate(ZPPoint* points, double angle, float cx, float cy) {
  const ZPMatrix m = rotationAbout(angle, cx, cy);
  zpMatrixTransformPoint(&points[0], &m, &points[0]);
  zpMatrixTransformPoint(&points[1], &m, &points[1]);
}

void zpRectRotate(ZPRect* rect, double angle, float cx, float cy) {
  const ZPMatrix m = rotationAbout(angle, cx, cy);
  zpMatrixTransformRect(rect, &m, rect);
}

void zpQuadRotate(ZPQuad* quad, double angle, float cx, float cy) {
  // A turn of nearly zero returns early, so the corners stay exactly as they are, without rounding
  // from the moves to the origin and back.
  if (nearValue(angle, 0.0)) return;
  const ZPMatrix m = rotationAbout(angle, cx, cy);
  zpMatrixTransformQuad(quad, &m, quad);
}

double zpMatrixGetRotation(const ZPMatrix* matrix) {
  // This is the direction in which the x axis ends up, in radians from -pi to pi; a quarter turn
  // has a = 0, b = 1 and gives pi / 2.
  return std::atan2(static_cast<double>(matrix->b), static_cast<double>(matrix->a));
}

void zpMatrixGetScale(float* sx, float* sy, const ZPMatrix* matrix) {
  const ZPMatrix m = *matrix;
  // The scale is the length of the mapped unit vector, so rotation does not affect it: scale 2
  // turned by 30 degrees has a = 1.73, b = 1 and gives 2. The squares are taken in double, where
  // float values cannot overflow.
  if (sx) *sx = static_cast<float>(std::sqrt(static_cast<double>(m.a) * m.a + static_cast<double>(m.b) * m.b));
  if (sy) *sy = static_cast<float>(std::sqrt(static_cast<double>(m.c) * m.c + static_cast<double>(m.d) * m.d));
}

void zpMatrixGetSignedScale(float* sx, float* sy, const ZPMatrix* matrix) {
  const ZPMatrix m = *matrix;
  float x = 0;
  float y = 0;
  zpMatrixGetScale(&x, &y, &m);
  if (m.a < 0 || m.b < 0) x = -x;
  if (m.c < 0 || m.d < 0) y = -y;
  if (sx) *sx = x;
  if (sy) *sy = y;
}

double zpMatrixGetSkew(const ZPMatrix* matrix) {
  if ((nearValue(matrix->b, 0) && nearValue(matrix->c, 0)) || zpMatrixIsIdentity(matrix)) return 0.0;
  ZPMatrix copy = *matrix;
  // The translation is dropped so that mapping (0, 1) below gives the direction of the y axis
  // alone.
  copy.e = 0;
  copy.f = 0;
  const double theta = zpMatrixGetRotation(&copy);
  if (!nearValue(theta, 0)) {
    const float cs = static_cast<float>(std::cos(-theta));
    const float sn = static_cast<float>(std::sin(-theta));
    const ZPMatrix unrotate{cs, sn, -sn, cs, 0, 0};
    // Turning back by theta lays the x axis flat again, so whatever lean the y axis still has is
    // skew and not rotation.
    zpMatrixConcat(&copy, &copy, &unrotate);
  }
  float x = 0;
  float y = 0;
  zpMatrixTransform(&x, &y, &copy, 0, 1);
  // With x as the first argument, the angle is measured from the y axis. A 45-degree skew maps (0,
  // 1) to (1, 1) and gives pi / 4.
  return std::atan2(static_cast<double>(x), static_cast<double>(y));
}

bool zpMatrixIsSkewed(const ZPMatrix* matrix) {
  return zpMatrixGetSkew(matrix) > 1.0;
}

bool zpMatrixIsIdentity(const ZPMatrix* matrix) {
  return nearValue(matrix->a, 1) && nearValue(matrix->b, 0) && nearValue(matrix->c, 0) &&
         nearValue(matrix->d, 1) && nearValue(matrix->e, 0) && nearValue(matrix->f, 0);
}

void zpQuadBounds(ZPRect* out, const ZPQuad* quad) {
  const ZPQuad q = *quad;
  // The bounds start from the first corner and not from zeros; otherwise a quad spanning x from 5
  // to 9 would get 0 as its left edge.
  ZPRect r{q.pt[0].y, q.pt[0].x, q.pt[0].y, q.pt[0].x};
  for (int i = 1; i < 4; ++i) {
    if (q.pt[i].y > r.top) r.top = q.pt[i].y;
    if (q.pt[i].y < r.bottom) r.bottom = q.pt[i].y;
    if (q.pt[i].x < r.left) r.left = q.pt[i].x;
    if (q.pt[i].x > r.right) r.right = q.pt[i].x;
  }
  *out = r;
}

// Corners are compared index by index, so the same shape listed from another starting corner is
// not equal.
bool zpQuadEqual(const ZPQuad* first, const ZPQuad* second) {
  for (int i = 0; i < 4; ++i) {
    if (!nearValue(first->pt[i].x, second->pt[i].x) || !nearValue(first->pt[i].y, second->pt[i].y))
      return false;
  }
  return true;
}

void zpRectClear(ZPRect* rect) {
  if (!rect) return;
  *rect = ZPRect{0, 0, 0, 0};
}

bool zpRectIsZero(const ZPRect* rect) {
  // This test is exact, without the tolerance used for matrices and quads.
  return rect->top == 0 && rect->left == 0 && rect->bottom == 0 && rect->right == 0;
}

float zpRectWidth(const ZPRect* rect) {
  return rect->right - rect->left;
}

float zpRectHeight(const ZPRect* rect) {
  // The y axis points up here, so the height is negative when top lies below bottom.
  return rect->top - rect->bottom;
}
