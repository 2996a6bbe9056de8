// The renderer front end's viewport, projection, camera and matrix stack.
#include <cmath>
#include <cstring>

#include "engine/base/math/trig.h"
#include "tests/engine/graphics/frontend_fixture.h"

namespace {

using fetest::gCalls;

// Checks the state that places the viewer: viewport, field of view, camera, world origin and the
// matrix stack above them. Setters mostly store a value that takes effect at a later call, so the
// tests look at the state both before and after that call. Pushed frames are compared with
// positions worked out by hand, and pops must bring back the earlier state. The default render
// state is set after the base fixture's reset, which would otherwise undo it.
class Camera : public fetest::FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    CMini3D::setDefaultRenderState();
  }
};

void expectNear(const SVector3& a, const SVector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(Camera, FitFieldOfViewKeepsTheVerticalFieldOfAFourByThreeView) {
  float a, b;
  CMini3D::getProjection(&a, &b);
  EXPECT_NEAR(a, 0.75f, 1e-6f);
  EXPECT_NEAR(b, 1.3333334f, 1e-6f);

  const struct {
    int mode;
    float x1, y1, zoom, a, b;
  } kCases[] = {
      {0, 480, 272, 2.0f, 1.5f, 2.6666667f},                     // 16:9: A = zoom x 0.75
      {0, 480, 400, 2.0f, 2.0f, 2.0f * 480 / 400 * 1.0074074f},  // narrower than 4:3 keeps A = zoom
      {1, 480, 272, 2.0f, 2.0f, 3.5555556f},
      {2, 480, 272, 2.0f, 1.125f, 2.0f},
  };
  for (const auto& c : kCases) {
    CMini3D::setViewport(0, 0, c.x1, c.y1);
    CMini3D::setFieldOfView(c.mode, c.zoom);
    CMini3D::getProjection(&a, &b);
    EXPECT_NEAR(a, c.a, 1e-5f) << c.mode << " " << c.y1;
    EXPECT_NEAR(b, c.b, 1e-5f) << c.mode << " " << c.y1;
  }
  // A texture target has square pixels and a square picture, whatever viewport was set before.
  CMini3D::renderingToTexture = 1;
  EXPECT_EQ(CMini3D::getDisplayAspect(), 1.0f);
  EXPECT_EQ(CMini3D::getPixelAspect(), 1.0f);
}

TEST_F(Camera, ViewportReachesTheBackEndAtOnceTheProjectionAtTheCameraMatrix) {
  fetest::installRecorder();
  gCalls.clear();
  CMini3D::setViewport(10.5f, 20, 110.5f, 120);
  CMini3D::setFieldOfView(0, 1.0f);
  CMini3D::setClipPlanes(1, 4096);
  // The viewport is sent as position and size, with 10.5 cut to 10 and 110.5 - 10.5 = 100 as the
  // width. Neither the field of view nor the clip planes have caused a call yet.
  EXPECT_EQ(gCalls, std::vector<std::string>{"viewport 10 20 100 100"});
  int x0, y0, x1, y1;
  CMini3D::getViewportBounds(&x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, 10);
  // The bounds are inclusive: 10 + 100 - 1 = 109.
  EXPECT_EQ(x1, 109);
  EXPECT_EQ(y1, 119);
  CMini3D::setCameraAngles(SVector3{0, 0, 0});
  // The viewport is square, narrower than 4:3, so A stays at the zoom of 1 and B is the pixel
  // aspect alone.
  EXPECT_EQ(gCalls.back(), "projection 0 1.0000 1.0074 1.0 4096.0");
}

TEST_F(Camera, CameraPositionMovesTheViewAtTheNextWorldOrigin) {
  CMini3D::setCameraPosition(SVector3{1, 2, 3});
  // The new position is only stored so far; setting the world origin is what brings it into the
  // view.
  expectNear(CMini3D::getLocalEye(), {0, 0, 0});
  CMini3D::setWorldOrigin(SVector3{0, 0, 0});
  expectNear(CMini3D::getLocalEye(), {1, 2, 3});
  CMini3D::setWorldOrigin(SVector3{5, 5, 5});
  expectNear(CMini3D::getWorldOrigin(), {5, 5, 5});
  CMini3D::pushTranslation(SVector3{1, 0, 0});
  CMini3D::pushAngles(SVector3{0.3f, 0, 0}, SVector3{0, 2, 0});
  CMini3D::popMatrix();
  CMini3D::popMatrix();
  expectNear(CMini3D::getWorldOrigin(), {5, 5, 5});
}

TEST_F(Camera, StackLimits) {
  for (int i = 0; i < 4; ++i) CMini3D::pushMatrix();
  // The base entry has four more above it, and the fifth push must fail without changing the
  // depth.
  EXPECT_EQ(fatalOf([] { CMini3D::pushTranslation(SVector3{1, 0, 0}); }), "Matrix overflow");
  EXPECT_EQ(CMini3D::getMatrixStackDepth(), 4);
  for (int i = 0; i < 4; ++i) CMini3D::popMatrix();
  EXPECT_EQ(fatalOf([] { CMini3D::popMatrix(); }), "Matrix underflow");
  EXPECT_EQ(CMini3D::getMatrixStackDepth(), 0);
}

TEST_F(Camera, PushMatrixThenPopLeavesTheTopAsItWas) {
  CMini3D::setCameraAngles(SVector3{0.2f, 1.0f, 0.1f});
  matrixStackEntry before = *CMini3D::getMatrixStackTop();
  CMini3D::pushMatrix();
  EXPECT_EQ(CMini3D::getMatrixStackDepth(), 1);
  CMini3D::popMatrix();
  EXPECT_EQ(CMini3D::getMatrixStackDepth(), 0);
  // Compared as raw bytes: a pop has to restore the entry exactly, not recompute it with rounding.
  EXPECT_EQ(0, std::memcmp(&before, CMini3D::getMatrixStackTop(), sizeof before));
}

// An object pushed at P with rotation R: its local point l is the world point
// P + R l, both through the camera and through the derived matrices.
TEST_F(Camera, PushedFramesAgreeWithTheDerivedMatrices) {
  CMini3D::setCameraPosition(SVector3{1, 2, -10});
  CMini3D::setCameraAngles(SVector3{0.1f, 0.4f, 0.0f});
  CMini3D::setWorldOrigin(SVector3{0, 0, 0});
  CMatrix r;
  r.setAngles(SVector3{0.5f, -0.7f, 0.2f});
  const SVector3 p{3, -1, 4}, local{0.5f, 2, -1};
  SVector3 world{p.x + r.m[0] * local.x + r.m[1] * local.y + r.m[2] * local.z,
                 p.y + r.m[3] * local.x + r.m[4] * local.y + r.m[5] * local.z,
                 p.z + r.m[6] * local.x + r.m[7] * local.y + r.m[8] * local.z};
  // Measured before anything is pushed, while local space still equals world space, as the
  // reference for each way of pushing the object.
  float depthInWorld = CMini3D::getDepth(world);

  CMini3D::pushRotation(&r, p);
  EXPECT_NEAR(CMini3D::getDepth(local), depthInWorld, 1e-4f);
  SVector3 out;
  CMini3D::localToWorld(&out, &local);
  expectNear(out, world);
  CMini3D::worldToLocal(&out, &world);
  expectNear(out, local);
  CMini3D::popMatrix();

  SXform x;
  x.setModelFromMatrix(p, r);
  CMini3D::pushTransform(&x);
  EXPECT_NEAR(CMini3D::getDepth(local), depthInWorld, 1e-4f);
  CMini3D::popMatrix();

  // Pushing a copy of the current top must change nothing, so the world point keeps its depth.
  matrixStackEntry e = *CMini3D::getMatrixStackTop();
  CMini3D::pushEntry(&e);
  EXPECT_NEAR(CMini3D::getDepth(world), depthInWorld, 1e-4f);
}

TEST_F(Camera, ProjectorIsBiasedIntoTextureSpace) {
  SMatrix44 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  CMini3D::setProjector(&identity, nullptr);
  SVector3 world{1, 1, 1}, out;
  transformPointMatrix4(&out, world, *CMini3D::getLocalToProjectorBiased());
  // Projected y of 1 arrives at 0 while x of 1 stays at 1: the bias turns y over for texture
  // space.
  expectNear(out, {1.0f, 0.0f, 1.0f});
  CMini3D::setCameraPosition(SVector3{0, 0, 0});
  CMini3D::setWorldOrigin(SVector3{2, 0, 0});
  transformPointMatrix4(&out, SVector3{0, 0, 0}, *CMini3D::getLocalToProjector());
  // With an identity projector the result is the world position itself, so the local origin shows
  // the world origin of 2, 0, 0.
  expectNear(out, {2, 0, 0});
}

TEST_F(Camera, AxesAndCubeFaces) {
  expectNear(*CMini3D::getAxisDirection(3), {0, -1, 0});
  EXPECT_EQ(CMini3D::getAxisDirection(6), nullptr);
  CMatrix m;
  CMini3D::setAxisMatrix(0, &m);
  // Elements 2, 5 and 8 form the third column, which points along the chosen axis.
  expectNear({m.m[2], m.m[5], m.m[8]}, {1, 0, 0});
}

}  // namespace
