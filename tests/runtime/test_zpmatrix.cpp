/*
 * Checks the 2D matrix functions and the point, rectangle and quadrilateral helpers that go with
 * them. A matrix {a, b, c, d, e, f} maps a point to x' = a·x + c·y + e and y' = b·x + d·y + f, and
 * the expected numbers follow from that. Results that involve rounding are compared within a
 * tolerance, while memcmp is used where the bits must match or a value must stay untouched.
 * Several tests pass one object as both input and output, which the functions have to support.
 * Angles need care: the matrix builders take radians, the in-place rotate functions degrees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include "runtime/diag.h"
#include "runtime/zpmatrix.h"
#include "testutil.h"

namespace {

// Checks the six members separately, so one run reports every one that is off. A tolerance of 0
// asks for exact equality.
void expectMatrix(const ZPMatrix& m, float a, float b, float c, float d, float e, float f, float tol = 1e-5f) {
  EXPECT_NEAR(m.a, a, tol);
  EXPECT_NEAR(m.b, b, tol);
  EXPECT_NEAR(m.c, c, tol);
  EXPECT_NEAR(m.d, d, tol);
  EXPECT_NEAR(m.e, e, tol);
  EXPECT_NEAR(m.f, f, tol);
}

ZPPoint apply(const ZPMatrix& m, ZPPoint p) {
  ZPPoint out;
  zpMatrixTransformPoint(&out, &m, &p);
  return out;
}

// Centre for rotations and skews that should bring no translation with them.
const ZPPoint kOrigin{0, 0};

}  // namespace

TEST(ZPMatrix, ConcatAppliesFirstThenSecond) {
  const ZPMatrix first{2, 0, 0, 3, 5, 7};      // scale, then translate
  const ZPMatrix second{0, 1, -1, 0, 1, 2};    // quarter turn, then translate
  ZPMatrix out;
  // Order matters. The point (1, 0) goes to (7, 7) by first and then to (−6, 9) by second; the
  // other way round it would end at (7, 16).
  zpMatrixConcat(&out, &first, &second);
  for (const ZPPoint p : {ZPPoint{0, 0}, ZPPoint{1, 0}, ZPPoint{-4, 9.5f}}) {
    const ZPPoint viaOut = apply(out, p);
    const ZPPoint viaBoth = apply(second, apply(first, p));
    EXPECT_FLOAT_EQ(viaOut.x, viaBoth.x);
    EXPECT_FLOAT_EQ(viaOut.y, viaBoth.y);
  }
}

TEST(ZPMatrix, ConcatWithOutputAliasingEitherInput) {
  const ZPMatrix first{1.5f, 0.25f, -0.5f, 2, 10, -3};
  const ZPMatrix second{0.8f, -0.6f, 0.6f, 0.8f, 4, 5};
  ZPMatrix expected;
  zpMatrixConcat(&expected, &first, &second);

  ZPMatrix m = first;
  // The output is also the left input, so the function must not store a member that it still has
  // to read. Comparing bytes with a separately computed result would reveal even a small
  // difference.
  zpMatrixConcat(&m, &m, &second);
  EXPECT_EQ(0, std::memcmp(&m, &expected, sizeof m));

  m = second;
  // Now the right input is overwritten, which fails in different members if results are stored too
  // early.
  zpMatrixConcat(&m, &first, &m);
  EXPECT_EQ(0, std::memcmp(&m, &expected, sizeof m));

  // Both inputs and the output the same object: the square of the matrix.
  ZPMatrix square;
  zpMatrixConcat(&square, &first, &first);
  m = first;
  zpMatrixConcat(&m, &m, &m);
  EXPECT_EQ(0, std::memcmp(&m, &square, sizeof m));
}

TEST(ZPMatrix, InverseOfScaleAndTranslate) {
  ScopedGlobal g;
  const ZPMatrix m{2, 0, 0, 4, 10, 20};
  ZPMatrix inv;
  ASSERT_EQ(0, calcInverseMatrix(&inv, &m));
  // With b and c zero the inverse is 1/2 and 1/4 on the diagonal, and the translation becomes
  // −10/2 = −5 and −20/4 = −5.
  expectMatrix(inv, 0.5f, 0, 0, 0.25f, -5, -5);

  // A general matrix times its inverse is the identity, in either order; in place works too.
  const ZPMatrix general{0.8f, 0.6f, -1.2f, 1.6f, 33, -12};
  ZPMatrix gi = general;
  ASSERT_EQ(0, calcInverseMatrix(&gi, &gi));
  ZPMatrix product;
  zpMatrixConcat(&product, &general, &gi);
  // The identity check has a tolerance, so the rounding in the inverse and the product does not
  // matter.
  EXPECT_TRUE(zpMatrixIsIdentity(&product));
  zpMatrixConcat(&product, &gi, &general);
  EXPECT_TRUE(zpMatrixIsIdentity(&product));
}

TEST(ZPMatrix, InverseDeterminantThreshold) {
  ScopedGlobal g;
  struct Case {
    ZPMatrix m;
    bool invertible;
  } cases[] = {
      {{1, 0, 0, 0, 0, 0}, false},          // determinant 0
      {{2e-4f, 0, 0, 2e-4f, 0, 0}, true},   // 4e-8
      {{1e-4f, 0, 0, 1e-4f, 0, 0}, false},  // 1e-8
      {{3.1e-8f, 0, 0, 1, 0, 0}, true},     // just above 3e-8
      {{2.9e-8f, 0, 0, 1, 0, 0}, false},    // just below
      {{2, 4, 1, 2, 5, 5}, false},          // linearly dependent columns
      {{NAN, 0, 0, 1, 0, 0}, false},
  };
  // The determinant is a·d − b·c; the dependent columns give 2·2 − 4·1 = 0. NaN compares false
  // with any number, so a plain "too small" test would let it pass, yet it must be refused as
  // well.
  for (const auto& c : cases) {
    // Removes the error of the previous case, which could otherwise satisfy the code and message
    // checks of this one.
    dvkErrorClear();
    const ZPMatrix sentinel{9, 8, 7, 6, 5, 4};
    ZPMatrix out = sentinel;
    const int rc = calcInverseMatrix(&out, &c.m);
    if (c.invertible) {
      EXPECT_EQ(0, rc) << c.m.a;
    } else {
      EXPECT_EQ(DVK_ERR_OUT_OF_RANGE, rc) << c.m.a;
      EXPECT_EQ(DVK_ERR_OUT_OF_RANGE, dvkErrorGetCode());
      EXPECT_NE(nullptr, std::strstr(dvkErrorGetMessage(), "non-invertible matrix"));
      EXPECT_EQ(0, std::memcmp(&out, &sentinel, sizeof out)) << "output must be left unchanged";
    }
  }
}

TEST(ZPMatrix, InverseFailsWithoutGlobalContext) {
  // Even when no error slot exists the failure is reported, never success.
  const ZPMatrix singular{0, 0, 0, 0, 1, 1};
  ZPMatrix out{1, 2, 3, 4, 5, 6};
  // No ScopedGlobal is created in this test, so the return value has to carry the error by itself.
  EXPECT_EQ(DVK_ERR_OUT_OF_RANGE, calcInverseMatrix(&out, &singular));
  EXPECT_EQ(1, out.a);
}

TEST(ZPMatrix, ConstructorsAndScale) {
  ZPMatrix m;
  zpMatrixSetTranslate(&m, 3, -4);
  expectMatrix(m, 1, 0, 0, 1, 3, -4);
  zpMatrixSetTranslate(nullptr, 1, 1);  // no crash
  zpMatrixSetIdentity(&m);
  EXPECT_TRUE(zpMatrixIsIdentity(&m));

  // Rotation about a centre keeps the centre fixed and turns counter-clockwise.
  const ZPPoint centre{10, 20};
  zpMatrixMakeRotation(&m, dvkDegToRad(90), &centre);
  ZPPoint p = apply(m, centre);
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 20, 1e-4);
  // One unit to the right of the centre ends up one unit above it.
  p = apply(m, ZPPoint{11, 20});
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 21, 1e-4);

  // Horizontal skew about a centre: x' = x + tan(angle)·(y − cy).
  zpMatrixMakeSkew(&m, dvkDegToRad(45), &centre);
  // tan 45° is 1, so x becomes 5 + (23 − 20) = 8 and y stays as it is.
  p = apply(m, ZPPoint{5, 23});
  EXPECT_NEAR(p.x, 8, 1e-4);
  EXPECT_NEAR(p.y, 23, 1e-4);

  // Scale touches only a and d, even for a rotated matrix.
  zpMatrixMakeRotation(&m, 0.5, &centre);
  ZPMatrix scaled = m;
  // The rotation gives b and c non-zero values. Multiplying by a scale matrix would change them
  // too, so this call is not a replacement for zpMatrixConcat.
  zpMatrixScale(&scaled, 2, 3);
  expectMatrix(scaled, m.a * 2, m.b, m.c, m.d * 3, m.e, m.f, 0);

  EXPECT_DOUBLE_EQ(dvkDegToRad(180), 3.141592653589793);
  EXPECT_NEAR(dvkRadToDeg(dvkDegToRad(37.5)), 37.5, 1e-12);
}

TEST(ZPMatrix, TransformRectQuadAndPoint) {
  ZPMatrix r90;
  zpMatrixMakeRotation(&r90, dvkDegToRad(90), &kOrigin);
  // Only two corners are mapped: the result is not normalised.
  ZPRect rect{10, 0, 0, 20};
  // The quarter turn maps (x, y) to (−y, x). The corner (0, 0) stays and (20, 10) goes to (−10,
  // 20), so right ends up smaller than left. Callers that need ordered edges must sort them.
  zpMatrixTransformRect(&rect, &r90, &rect);
  EXPECT_NEAR(rect.top, 20, 1e-4);
  EXPECT_NEAR(rect.left, 0, 1e-4);
  EXPECT_NEAR(rect.bottom, 0, 1e-4);
  EXPECT_NEAR(rect.right, -10, 1e-4);

  ZPQuad q{{{0, 0}, {0, 10}, {20, 10}, {20, 0}}};
  zpMatrixTransformQuad(&q, &r90, &q);  // in place
  const ZPQuad expected{{{0, 0}, {-10, 0}, {-10, 20}, {0, 20}}};
  // The points keep their order. The comparison allows a small difference, needed because the
  // cosine of 90° does not come out as exactly zero.
  EXPECT_TRUE(zpQuadEqual(&q, &expected));

  float x = 0, y = 0;
  const ZPMatrix m{1, 2, 3, 4, 5, 6};
  // x = 1·1 + 3·1 + 5 = 9 and y = 2·1 + 4·1 + 6 = 12.
  zpMatrixTransform(&x, &y, &m, 1, 1);
  EXPECT_FLOAT_EQ(x, 9);
  EXPECT_FLOAT_EQ(y, 12);
}

TEST(ZPMatrix, RotateInPlace) {
  // Tiny angles: the quadrilateral is left exactly alone, a point still turns.
  const ZPQuad original{{{100, 100}, {100, 200}, {300, 200}, {300, 100}}};
  ZPQuad q = original;
  zpQuadRotate(&q, 0.0004, 0, 0);
  EXPECT_EQ(0, std::memcmp(&q, &original, sizeof q));
  ZPPoint p{300, 100};
  // At x = 300 this angle lifts y by about 0.002, far more than a float's step near 100. The
  // unchanged quadrilateral is therefore a deliberate shortcut and not a rounding effect.
  zpPointRotate(&p, 0.0004, 0, 0);
  EXPECT_NE(p.y, 100.0f);

  p = ZPPoint{2, 1};
  zpPointRotate(&p, 90, 1, 1);
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);

  ZPPoint seg[2] = {{1, 0}, {0, 1}};
  zpSegmentRotate(seg, 180, 0, 0);
  EXPECT_NEAR(seg[0].x, -1, 1e-5);
  EXPECT_NEAR(seg[1].y, -1, 1e-5);

  ZPRect r{10, 0, 0, 20};
  zpRectRotate(&r, 90, 0, 0);
  EXPECT_NEAR(r.top, 20, 1e-4);
  EXPECT_NEAR(r.right, -10, 1e-4);

  q = original;
  // Turning there and back about the middle of the shape adds rounding twice, so the result is
  // compared within the tolerance and not by bytes.
  zpQuadRotate(&q, 30, 200, 150);
  zpQuadRotate(&q, -30, 200, 150);
  EXPECT_TRUE(zpQuadEqual(&q, &original));
}

TEST(ZPMatrix, Decomposition) {
  ZPMatrix rot30;
  zpMatrixMakeRotation(&rot30, dvkDegToRad(30), &kOrigin);
  EXPECT_NEAR(zpMatrixGetRotation(&rot30), dvkDegToRad(30), 1e-6);
  float sx = 0, sy = 0;
  zpMatrixGetSignedScale(&sx, &sy, &rot30);
  EXPECT_NEAR(sx, 1, 1e-6);
  EXPECT_NEAR(sy, -1, 1e-6);  // c = −sin 30° is negative
  const ZPMatrix mirror{-1, 0, 0, 1, 0, 0};
  // Here c is zero and d positive, so the y scale stays positive, and only the negative a flips a
  // sign.
  zpMatrixGetSignedScale(&sx, &sy, &mirror);
  EXPECT_FLOAT_EQ(sx, -1);
  EXPECT_FLOAT_EQ(sy, 1);
  const ZPMatrix scaled{3, 4, 0, 2, 7, 7};
  // Each scale is the length of a pair: √(3² + 4²) = 5 from a and b, √(0² + 2²) = 2 from c and d.
  zpMatrixGetScale(&sx, &sy, &scaled);
  EXPECT_FLOAT_EQ(sx, 5);
  EXPECT_FLOAT_EQ(sy, 2);
  // Either result may matter alone; null for the x scale means that it is not wanted.
  zpMatrixGetScale(nullptr, &sy, &scaled);
  EXPECT_FLOAT_EQ(sy, 2);

  // Translation plays no part in the rotation.
  const ZPMatrix moved{0, 1, -1, 0, 50, 60};
  EXPECT_NEAR(zpMatrixGetRotation(&moved), std::numbers::pi / 2, 1e-9);

  const ZPMatrix skew20{1, 0, static_cast<float>(std::tan(dvkDegToRad(20))), 1, 0, 0};
  EXPECT_NEAR(zpMatrixGetSkew(&skew20), dvkDegToRad(20), 1e-6);
  EXPECT_NEAR(zpMatrixGetSkew(&rot30), 0, 1e-6);
  const ZPMatrix identity{1, 0, 0, 1, 0, 0};
  EXPECT_EQ(0, zpMatrixGetSkew(&identity));

  // A skew that is then rotated still reports the skew.
  ZPMatrix skewRot = skew20;
  // The skew is the first operand, so it is applied before the rotation. The output is again the
  // left input.
  zpMatrixConcat(&skewRot, &skewRot, &rot30);
  EXPECT_NEAR(zpMatrixGetSkew(&skewRot), dvkDegToRad(20), 1e-5);

  ZPMatrix m;
  zpMatrixMakeSkew(&m, dvkDegToRad(57), &kOrigin);
  // The limit lies between 57 and 58 degrees, so a false result does not mean that the matrix has
  // no skew.
  EXPECT_FALSE(zpMatrixIsSkewed(&m));
  zpMatrixMakeSkew(&m, dvkDegToRad(58), &kOrigin);
  EXPECT_TRUE(zpMatrixIsSkewed(&m));
}

TEST(ZPMatrix, IdentityTolerance) {
  ZPMatrix m{1.0004f, 0.0004f, -0.0004f, 0.9996f, 0.0004f, -0.0004f};
  EXPECT_TRUE(zpMatrixIsIdentity(&m));
  // Only f is moved, from 0.0004 to 0.0006 in size, so it alone turns the answer; the limit lies
  // between the two.
  m.f = 0.0006f;
  EXPECT_FALSE(zpMatrixIsIdentity(&m));
}

TEST(ZPMatrix, RectAndQuadBasics) {
  const ZPQuad q{{{5, -1}, {-2, 4}, {3, 9}, {10, 2}}};
  ZPRect r;
  // Takes the extremes over the four points, whatever their order: x runs from −2 to 10 and y from
  // −1 to 9. Top is the larger y, so the height is 9 − (−1) = 10.
  zpQuadBounds(&r, &q);
  EXPECT_FLOAT_EQ(r.top, 9);
  EXPECT_FLOAT_EQ(r.left, -2);
  EXPECT_FLOAT_EQ(r.bottom, -1);
  EXPECT_FLOAT_EQ(r.right, 10);
  EXPECT_FLOAT_EQ(zpRectWidth(&r), 12);
  EXPECT_FLOAT_EQ(zpRectHeight(&r), 10);
  EXPECT_FALSE(zpRectIsZero(&r));
  zpRectClear(&r);
  EXPECT_TRUE(zpRectIsZero(&r));
  zpRectClear(nullptr);  // no crash

  ZPQuad near = q;
  near.pt[2].x += 0.0004f;
  EXPECT_TRUE(zpQuadEqual(&q, &near));
  // The second step adds to the first, making the difference about 0.0008, which is over the
  // tolerance.
  near.pt[2].x += 0.0004f;
  EXPECT_FALSE(zpQuadEqual(&q, &near));
}
