// The renderer front end's lights, projection, clip flags and picking.
#include <cmath>

#include "tests/engine/graphics/frontend_fixture.h"

namespace {

// Renderer state is static in CMini3D and would leak from one test into the next, so SetUp
// restores the defaults once the base fixture is ready. The tests count on them: view space equals
// world space, light 0 is on, and fog is off until a test enables it.
class Lights : public fetest::FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    CMini3D::setDefaultRenderState();  // identity camera at the origin, near 1, far 2550
  }
};

TEST_F(Lights, NearPlaneFlagsDependOnTheTest) {
  transformedVertex v{};
  // The depth is exactly the near distance of 1, where the checks part ways: the perspective
  // transform and the fog variant flag z <= near, getClipFlags and the orthographic transform only
  // z < near.
  const SVector3 atNear{0, 0, 1};
  CMini3D::transformVertex(&atNear, &v);
  EXPECT_EQ(v.clipFlags, kClipNear) << "perspective: not beyond near";
  EXPECT_EQ(CMini3D::getClipFlags(atNear), 0);
  EXPECT_EQ(CMini3D::getClipFlagsFog(atNear), kClipNear);
  CMini3D::setOrthographic(1);
  CMini3D::transformVertex(&atNear, &v);
  EXPECT_EQ(v.clipFlags, 0) << "orthographic: only nearer than near";
  EXPECT_EQ(CMini3D::getClipFlags(atNear), 0);
}

TEST_F(Lights, ProjectionAndItsInverse) {
  transformedVertex v{};
  CMini3D::projectPoint(SVector3{10, 0, 10}, &v);
  EXPECT_EQ(v.clipFlags, 0);
  EXPECT_FLOAT_EQ(v.x, 7.5f);  // camera x carries factor A
  // Factor A is 0.75, so x = 10 * 0.75 = 7.5, and from the screen centre (240, 136) sx = 240 + 240
  // * 7.5 / 10 = 420. The inverse has to divide the factor out again to return 10.
  EXPECT_FLOAT_EQ(v.sx, 420.0f);
  EXPECT_FLOAT_EQ(v.sy, 136.0f);
  EXPECT_FLOAT_EQ(v.rhw, 0.1f);
  SVector3 back;
  CMini3D::unprojectPointDepth(SVector3{v.sx, v.sy, 10}, &back);
  EXPECT_NEAR(back.x, 10, 1e-4f);
  EXPECT_NEAR(back.z, 10, 1e-4f);

  const struct {
    SVector3 p;
    int flags;
  } kCases[] = {{{20, 0, 10}, kClipRight},
                {{-20, 0, 10}, kClipLeft},
                {{0, 10, 10}, kClipTop},
                {{0, -10, 10}, kClipBottom},
                {{0, 0, -5}, kClipNear}};
  for (const auto& c : kCases) {
    CMini3D::projectPoint(c.p, &v);
    EXPECT_EQ(v.clipFlags, c.flags) << c.p.x << " " << c.p.y << " " << c.p.z;
  }
  // x = 20 becomes 15, outside z = 10 but inside 4 * 10; x = 80 becomes 60 and is past that too.
  EXPECT_EQ(CMini3D::getClipFlagsWide(SVector3{20, 0, 10}), 0) << "four times wider";
  EXPECT_EQ(CMini3D::getClipFlagsWide(SVector3{80, 0, 10}), kClipRight);
  EXPECT_EQ(CMini3D::isBehindCamera(SVector3{0, 0, 0}), kClipNear);
}

TEST_F(Lights, SpheresAndBoxes) {
  EXPECT_EQ(CMini3D::isSphereVisible(SVector3{0, 0, 100}, 1), 1);
  EXPECT_EQ(CMini3D::isSphereVisible(SVector3{0, 0, -5}, 1), 0);
  EXPECT_EQ(CMini3D::isSphereVisible(SVector3{0, 0, 3000}, 1), 0);
  EXPECT_EQ(CMini3D::isSphereVisibleFog(SVector3{0, 0, 1200}, 1), 0) << "fog end 1000";
  // With the 0.75 factor the centre lies (375 - 100) / 1.25 = 220 outside the right plane, so
  // radius 1 misses the view and radius 500 reaches it.
  EXPECT_EQ(CMini3D::isSphereVisible(SVector3{500, 0, 100}, 1), 0);
  EXPECT_EQ(CMini3D::isSphereVisible(SVector3{500, 0, 100}, 500), 1);

  // A return of 0 means the box is wholly outside, with the rejecting plane left in the mask. For
  // a visible box the mask names the planes it crosses, so 0 means no clipping is needed.
  EXPECT_EQ(CMini3D::clipBox(SVector3{-1, -1, 0.1f}, SVector3{1, 1, 0.5f}), 0);
  EXPECT_TRUE(CMini3D::getClipMask() & kClipNear);
  EXPECT_EQ(CMini3D::clipBox(SVector3{-1, -1, 5}, SVector3{1, 1, 10}), 1);
  EXPECT_EQ(CMini3D::getClipMask(), 0);
  EXPECT_EQ(CMini3D::clipBox(SVector3{-100, -1, 5}, SVector3{1, 1, 10}), 1);
  EXPECT_EQ(CMini3D::getClipMask(), kClipLeft);
  CMini3D::setFullClipMask();
  EXPECT_EQ(CMini3D::getClipMask(), 31);
  CMini3D::clearClipMask();
  EXPECT_EQ(CMini3D::getClipMask(), 0);
}

TEST_F(Lights, DirectionsColoursAndVertexLighting) {
  EXPECT_EQ(CMini3D::isLightActive(0), 1);
  EXPECT_EQ(CMini3D::isLightActive(1), 0);
  // The setter accepts an index past the last light, while isLightActive treats 3 as fatal. The
  // vector is normalised, so the length reads back as 1, not 2; a zero vector switches the light
  // off.
  CMini3D::setLightDirection(SVector3{0, 0, 2}, 7);
  EXPECT_EQ(CMini3D::isLightActive(2), 1) << "index 7 is light 2";
  SVector3 unit;
  float length;
  CMini3D::getLightDirection(&unit, &length, 2);
  EXPECT_FLOAT_EQ(unit.z, 1.0f);
  EXPECT_FLOAT_EQ(length, 1.0f);
  CMini3D::setLightDirection(SVector3{0, 0, 0}, 2);
  EXPECT_EQ(CMini3D::isLightActive(2), 0);
  EXPECT_EQ(fatalOf([] { CMini3D::isLightActive(3); }), "CMini3D::isLightActive - Bad index");

  CMini3D::setAmbient(0.1f, 0.2f, 0.3f);
  EXPECT_NEAR(CMini3D::getAmbientLevel(), 0.2f, 1e-6f);
  CMini3D::setAlpha(0.5f);
  float out[4];
  litVertex away{0, 0, 0, -1, -1, 1, 0, 0};  // along light 0's direction: unlit
  CMini3D::lightVertex(&away, out);
  // The output order is blue, green, red, alpha, so the ambient values come back reversed.
  EXPECT_FLOAT_EQ(out[0], 0.3f);
  EXPECT_FLOAT_EQ(out[1], 0.2f);
  EXPECT_FLOAT_EQ(out[2], 0.1f);
  EXPECT_FLOAT_EQ(out[3], 0.5f);

  CMini3D::setLightColor(0, 0.5f, 0.25f, 2.0f);
  const float s = 1 / std::sqrt(3.0f);
  // This unit normal is the exact opposite of light 0's direction, so the full light colour is
  // added to the ambient: blue 0.3 + 2.0 is cut to 1, green is 0.2 + 0.25 and red 0.1 + 0.5. The
  // stored light colour itself stays unclamped.
  litVertex facing{0, 0, 0, s, s, -s, 0, 0};
  CMini3D::lightVertex(&facing, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f) << "clamped above";
  EXPECT_NEAR(out[1], 0.45f, 1e-5f);
  EXPECT_NEAR(out[2], 0.6f, 1e-5f);
  float r, g, b;
  CMini3D::getLightColor(&r, &g, &b, 0);
  EXPECT_EQ(b, 2.0f);
}

TEST_F(Lights, FogAmounts) {
  CMini3D::setFog(0, 0, 0, 100, 1000, 0.8f);
  EXPECT_EQ(CMini3D::getFogAmount(SVector3{0, 0, 50}), 0.0f);
  // (550 - 100) / 900 = 0.5, scaled by the maximum of 0.8. This query works with fog disabled,
  // whereas fogVertex obeys fogEnable.
  EXPECT_NEAR(CMini3D::getFogAmount(SVector3{0, 0, 550}), 0.4f, 1e-6f);
  EXPECT_FLOAT_EQ(CMini3D::getFogAmount(SVector3{0, 0, 5000}), 0.8f);
  transformedVertex v{};
  v.z = 550;
  CMini3D::fogVertex(&v);
  EXPECT_EQ(v.fog, 0.0f) << "fog off";
  CMini3D::fogEnable = 1;
  CMini3D::fogVertex(&v);
  EXPECT_NEAR(v.fog, 0.4f, 1e-6f);
}

TEST_F(Lights, PickingAndCameraToWorld) {
  CMini3D::setCameraPosition(SVector3{1, 2, 3});
  CMini3D::setCameraAngles(SVector3{0, 0.5f, 0});
  SVector3 origin, direction;
  CMini3D::getPickRay(&origin, &direction, 240, 136);
  EXPECT_FLOAT_EQ(origin.x, 1);
  EXPECT_FLOAT_EQ(origin.z, 3);
  // The centre pixel looks straight ahead, and the camera's forward axis in world space is the
  // third column of the 3x3 matrix, elements 2, 5 and 8.
  CMatrix r = CMini3D::getCameraMatrix();
  EXPECT_NEAR(direction.x, r.m[2], 1e-5f);
  EXPECT_NEAR(direction.y, r.m[5], 1e-5f);
  EXPECT_NEAR(direction.z, r.m[8], 1e-5f);
  SVector3 w;
  CMini3D::cameraToWorld(SVector3{0, 0, 10}, &w);
  EXPECT_NEAR(w.x, 1 + 10 * r.m[2], 1e-4f);
  EXPECT_NEAR(w.z, 3 + 10 * r.m[8], 1e-4f);
}

TEST_F(Lights, ClipEdgesMeetTheirPlanes) {
  // The side planes are plain x = z and x = -z because a transformed x already carries the
  // projection factor. Texture coordinates and colours move along the edge with the same t as the
  // position.
  transformedVertex a{}, b{}, out{};
  a.x = 0, a.y = 1, a.z = 2, a.u = 0, a.red = 0;
  b.x = 6, b.y = 3, b.z = 2, b.u = 1, b.red = 1;
  CMini3D::clipEdgeX(&a, &b, &out);  // x = z at t = 1/3
  EXPECT_FLOAT_EQ(out.x, out.z);
  EXPECT_FLOAT_EQ(out.z, 2);
  EXPECT_NEAR(out.y, 1 + 2.0f / 3, 1e-6f);
  EXPECT_NEAR(out.u, 1.0f / 3, 1e-6f);
  EXPECT_NEAR(out.red, 1.0f / 3, 1e-6f);
  b.x = -6;
  CMini3D::clipEdgeNegX(&a, &b, &out);
  EXPECT_FLOAT_EQ(out.x, -out.z);
  a.y = 0, b.y = 6;
  CMini3D::clipEdgeY(&a, &b, &out);
  EXPECT_FLOAT_EQ(out.y, out.z);
  b.y = -6;
  CMini3D::clipEdgeNegY(&a, &b, &out);
  EXPECT_FLOAT_EQ(out.y, -out.z);
}

}  // namespace
