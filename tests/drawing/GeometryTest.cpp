/*
 * Checks the affine matrix and the distance from a point to a segment against results worked out
 * by hand. The matrix tests cover inversion, composition order, rotation direction and
 * decomposition, and pin the fallback values for matrices that cannot be inverted or decomposed.
 * Mapped points are compared through ExpectNear, because rotations and inverses carry rounding
 * errors.
 */
#include "drawing/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pathlib;

namespace {

void ExpectNear(Point got, Point want, double eps = 1e-9) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
}

TEST(AffineMatrix2D, SingularOrNotFiniteInversesAreTheIdentity) {
  // The fallback is the full identity: the translation of 5, 5 is dropped too.
  EXPECT_EQ((AffineMatrix2D{0, 0, 0, 0, 5, 5}.Inverse()), AffineMatrix2D{});
  EXPECT_EQ((AffineMatrix2D{NAN, 0, 0, 1, 0, 0}.Inverse()), AffineMatrix2D{});
  // The entries are finite, but their product, the determinant, overflows to infinity.
  EXPECT_EQ((AffineMatrix2D{1e300, 0, 0, 1e300, 0, 0}.Inverse()), AffineMatrix2D{});
}

TEST(AffineMatrix2D, InverseUndoesTheMatrix) {
  const AffineMatrix2D m{2, 0.5, -1, 3, 7, -4};
  const Point p{3.5, -2};
  ExpectNear(m.Inverse().Map(m.Map(p)), p);
  ExpectNear((m.Inverse() * m).Map(p), p);
}

TEST(AffineMatrix2D, RotationTurnsClockwiseOnScreenAboutItsCentre) {
  const AffineMatrix2D r = AffineMatrix2D::Rotation({10, 10}, 90);
  // With y pointing down, a quarter turn takes the point on the right to below the centre.
  ExpectNear(r.Map({20, 10}), {10, 20});
  ExpectNear(r.Map({10, 10}), {10, 10});
}

TEST(AffineMatrix2D, ProductAppliesTheRightFactorFirst) {
  const AffineMatrix2D t = AffineMatrix2D::Translation(5, 0);
  const AffineMatrix2D s = AffineMatrix2D::Scaling(2, 2);
  // Here (1, 1) moves to (6, 1) and then doubles to (12, 2). In the other order it doubles to (2,
  // 2) and then moves to (7, 2).
  ExpectNear((s * t).Map({1, 1}), {12, 2});
  ExpectNear((t * s).Map({1, 1}), {7, 2});
}

TEST(AffineMatrix2D, Decompose) {
  struct Case {
    AffineMatrix2D m;
    MatrixDecomposition want;
  } cases[] = {
      {{2, 0, 0, -3, 0, 0}, {2, 3, 0, 0, true}},
      {{1, 0, 0, 1, 9, 9}, {1, 1, 0, 0, true}},
      {AffineMatrix2D::Rotation({0, 0}, 30), {1, 1, 0, 30, true}},
      {{1, 0.5, 0, 1, 0, 0}, {1, 1, 0.5, 0, true}},
      {{0, 1, 0, 1, 0, 0}, {}},      // first column vanishes
      {{1, 1, 1, 1, 0, 0}, {}},      // singular
  };
  for (const Case& c : cases) {
    const MatrixDecomposition d = c.m.Decompose();
    EXPECT_EQ(d.valid, c.want.valid);
    EXPECT_NEAR(d.scaleX, c.want.scaleX, 1e-9);
    EXPECT_NEAR(d.scaleY, c.want.scaleY, 1e-9);
    EXPECT_NEAR(d.shear, c.want.shear, 1e-9);
    EXPECT_NEAR(d.rotation, c.want.rotation, 1e-9);
  }
}

TEST(DistanceToSegment, ClampsToTheEndsAndHandlesAPoint) {
  EXPECT_DOUBLE_EQ(DistanceToSegment({5, 3}, {0, 0}, {10, 0}), 3);
  EXPECT_DOUBLE_EQ(DistanceToSegment({-3, 4}, {0, 0}, {10, 0}), 5);
  // Both ends coincide, so the result is the plain distance to that point.
  EXPECT_DOUBLE_EQ(DistanceToSegment({3, 4}, {0, 0}, {0, 0}), 5);
}

}  // namespace
