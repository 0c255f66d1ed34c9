/*
 * Checks the renderer's bookkeeping and camera arithmetic without drawing a frame. The package
 * tests write small header files, open and close them through the renderer, and then ask the ZR3
 * engine behind it which spaces are open and which data each one supplies to the view. The camera
 * tests prepare a view over no terrain, apply a gesture and compare the parameters requested next
 * with those of the prepared frame. GLU serves as the independent reference for the projection
 * matrices.
 */
#include "app/terrain/ZR3Renderer.h"

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

constexpr double kPi = 3.14159265358979;

// Lists the open spaces whether or not the view uses them. A cursor of -1 starts the walk and the
// engine moves it on.
std::vector<int> openSpaces(const ZR3Renderer& renderer)
{
    std::vector<int> open;
    int cursor = -1, space = -1;
    while (ZR3NextSpace(renderer.hZR3(), &cursor, &space))
        open.push_back(space);
    return open;
}

// The data types the view takes from a space, as a bit mask. All bits set means that the space is
// not attached to the view at all, which keeps that case apart from a mask of 0.
unsigned useOf(const ZR3Renderer& renderer, int space)
{
    unsigned mask = 0;
    return ZR3FindSpaceUse(renderer.hZR3(), renderer.iIDV(), space, &mask) ? mask : 0xFFFFFFFF;
}

// Space headers with one layer whose levels carry the given data flags.
class ZR3RendererPackages : public ::testing::Test {
protected:
    // Writes a header file named after its short name and returns the path. A level given twice
    // keeps the later flags. The optional subfolder is created when needed, as the bundle tests
    // look for their files in one.
    std::string header(const std::string& name, std::vector<std::pair<int, int32_t>> levelFlags,
                       bool brokenIntegrity = false, const std::string& subfolder = "")
    {
        HeaderSpec layout;
        layout.shortName = name;
        LayerSpec layer;
        for (auto [level, flags] : levelFlags)
            layer.flags[level] = flags;
        layout.layers.push_back(layer);
        std::vector<uint8_t> bytes = WriteSpaceHeader(layout);
        // Flips a single bit after the header is complete, so the file differs from a good one in
        // its last byte only.
        if (brokenIntegrity)
            bytes.back() ^= 0x40;
        const std::filesystem::path folder = std::filesystem::path(folder_.path()) / subfolder;
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (name + ".zr3")).string();
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    TemporaryFolder folder_;
    // Declared after the folder and so destroyed before it, while the files it opened still exist.
    ZR3Renderer renderer_;
};

// In the flags 0x1 is elevation, 0x4 mesh and 0x8 texture. The expected mask joins the flags of
// all levels and drops elevation: BOTH has 0x5 and 0x8, together 13, which leaves 12. Elevation
// alone leaves 0 and the package is refused, and texture without any elevation is refused as
// invalid.
TEST_F(ZR3RendererPackages, APackageIsUsedForTheMeshAndTextureItsLayersCarry)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int32_t>> flags;
        bool broken;
        int mask;  // 0: refused
        // Text that must appear in the log; null leaves the log unchecked.
        const char* message;
    };
    const Case cases[] = {
        {"ELEV", {{2, 0x1}, {5, 0x1}}, false, 0, nullptr},
        {"TEX", {{2, 0x1}, {4, 0x8}}, false, 8, "Renderer Loaded TEX"},
        {"MESH", {{2, 0x1 | 0x4}}, false, 4, "Renderer Loaded MESH"},
        {"BOTH", {{2, 0x1 | 0x4}, {6, 0x8}}, false, 12, "Renderer Loaded BOTH"},
        {"NOELEV", {{3, 0x8}}, false, 0, "This is an invalid file NOELEV.zr3"},
        {"BROKEN", {{2, 0x1}, {4, 0x8}}, true, 0, "This is an invalid file (invalid checksum ?) BROKEN.zr3"},
        // An elevation package needs no integrity word to be refused quietly.
        {"ELEVBAD", {{2, 0x1}}, true, 0, nullptr},
        // Loaded spaces are listed by name: a name that is no UTF-8 text cannot be.
        {"M\xFFSH", {{2, 0x1 | 0x4}}, false, 0, "This is an invalid file (its short name is no text)"},
    };
    // All cases share one renderer, so each has to end with no space open or the next one's check
    // for an empty list would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = header(c.name, c.flags, c.broken);
        Ref<NSMutableDictionary> loaded = NSMutableDictionary::dictionaryWithCapacity(1);
        // A new log for each case, so a message from an earlier package cannot satisfy this one.
        CapturingDiagnostics log;
        const int space = renderer_.addSpace(path, loaded.get());
        if (c.message) {
            EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
        }
        if (c.mask == 0) {
            // A refusal must leave no trace: no entry in the dictionary and no space left open in
            // the engine.
            EXPECT_EQ(space, -1);
            EXPECT_EQ(loaded->count(), 0u);
            EXPECT_TRUE(openSpaces(renderer_).empty());
            continue;
        }
        ASSERT_GE(space, 0);
        EXPECT_EQ(useOf(renderer_, space), static_cast<unsigned>(c.mask));
        // The dictionary maps the package's short name to the number of its space.
        auto* stored = dynamic_cast<NSNumber*>(loaded->objectForKey(NSString::stringWithUTF8String(c.name).get()).get());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->longLongValue(), space);
        // Closes the spaces listed in the dictionary and empties it too, so no stale number stays
        // behind.
        renderer_.removeSpaceAllSpaces(loaded.get());
        EXPECT_EQ(loaded->count(), 0u);
        EXPECT_TRUE(openSpaces(renderer_).empty());
    }
}

TEST_F(ZR3RendererPackages, LoadingAListNamesTheOnesThatFailed)
{
    Ref<NSMutableArray> paths = NSMutableArray::arrayWithCapacity(2);
    paths->addObject(NSString::stringWithUTF8String(header("GOOD", {{2, 0x1 | 0x4 | 0x8}}).c_str()));
    // FLAT carries elevation only, which is enough to be refused, so one of the two paths fails
    // while the other still loads.
    paths->addObject(NSString::stringWithUTF8String(header("FLAT", {{2, 0x1}}).c_str()));
    Ref<NSMutableDictionary> loaded = NSMutableDictionary::dictionaryWithCapacity(2);
    CapturingDiagnostics log;
    renderer_.loadSpaces(paths.get(), loaded.get());
    EXPECT_EQ(loaded->count(), 1u);
    EXPECT_NE(log.text().find("Adding 3D space GOOD.zr3"), std::string::npos);
    EXPECT_NE(log.text().find("Failed to load space FLAT.zr3"), std::string::npos);
    // The name of a package that loaded must not turn up among the failures.
    EXPECT_EQ(log.text().find("Failed to load space GOOD.zr3"), std::string::npos);
}

TEST_F(ZR3RendererPackages, BundledPackagesPassTheSameChecks)
{
    header("FLAT", {{2, 0x1}}, false, "3D");
    header("TEX", {{2, 0x1}, {4, 0x8}}, false, "3D");
    header("BROKEN", {{2, 0x1}, {4, 0x4}}, true, "3D");
    // The resource path is shared by the whole process, so it is set back at the end of the test.
    NSBundle::setResourcePath(folder_.path());
    EXPECT_EQ(renderer_.AddSpaceAuto("FLAT", "3D"), -1);
    EXPECT_TRUE(openSpaces(renderer_).empty());
    // Both ways of opening a bundled package check its integrity.
    EXPECT_EQ(renderer_.AddSpaceAuto("BROKEN", "3D"), -1);
    EXPECT_EQ(renderer_.NewSpace("BROKEN", "3D"), -1);
    EXPECT_EQ(renderer_.AddSpaceAuto("missing", "3D"), -1);
    // This path would lead to the existing TEX file, yet a name that climbs out of its folder is
    // refused.
    EXPECT_EQ(renderer_.AddSpaceAuto("../3D/TEX", "3D"), -1);
    EXPECT_TRUE(openSpaces(renderer_).empty());

    const int used = renderer_.AddSpaceAuto("TEX", "3D");
    ASSERT_GE(used, 0);
    // AddSpaceAuto attaches with elevation included, 1 + 8 = 9, where addSpace gives 8 for the
    // same flags.
    EXPECT_EQ(useOf(renderer_, used), 0x1u | 0x8u);  // all of its flags
    // NewSpace opens a package without attaching it to the view, and so accepts the elevation-only
    // one that AddSpaceAuto refused above. It counts as open but has no use mask.
    const int unattached = renderer_.NewSpace("FLAT", "3D");
    ASSERT_GE(unattached, 0);
    EXPECT_EQ(useOf(renderer_, unattached), 0xFFFFFFFFu);
    EXPECT_EQ(openSpaces(renderer_).size(), 2u);
    NSBundle::setResourcePath("");
}

TEST_F(ZR3RendererPackages, TakingDataTypesAwayDetachesASpaceOnlyWhenNoneIsLeft)
{
    const int space = renderer_.addSpace(header("BOTH", {{2, 0x1 | 0x4 | 0x8}}), nullptr);
    ASSERT_GE(space, 0);
    ASSERT_EQ(useOf(renderer_, space), 12u);
    // Removes one bit from the mask: 12 without 8 leaves 4, and the space stays attached for its
    // mesh.
    renderer_.UnuseSpaceFor(space, 8);
    EXPECT_EQ(useOf(renderer_, space), 4u);
    renderer_.UnuseSpaceFor(space, 4);
    EXPECT_EQ(useOf(renderer_, space), 0xFFFFFFFFu);  // detached, still open
    EXPECT_EQ(openSpaces(renderer_).size(), 1u);
    // Attaches the detached space again, for this data type alone; the next call adds to the mask
    // and does not replace it.
    renderer_.UseSpaceFor(space, 8);
    EXPECT_EQ(useOf(renderer_, space), 8u);
    renderer_.UseSpaceFor(space, 4);
    EXPECT_EQ(useOf(renderer_, space), 12u);

    renderer_.DelAllSpaces();
    EXPECT_TRUE(openSpaces(renderer_).empty());
    // Neither a number that was never valid nor that of a closed space may attach anything.
    renderer_.enableSpace(-1);
    renderer_.enableSpace(space);  // closed: nothing to attach
    EXPECT_EQ(useOf(renderer_, space), 0xFFFFFFFFu);
}

TEST(ZR3RendererTest, MarkersTakeTheirAltitudeInFeet)
{
    ZR3Renderer renderer;
    EXPECT_EQ(ZR3Renderer::getMaxTopoCount(), 40);
    // Latitude comes first, then longitude and the altitude in feet. The renderer counts 3.2808
    // feet to a metre, so 3280.8 becomes 1000. With 0.3048 metres to a foot it would be 999.988,
    // well outside the tolerance below.
    const int topo = renderer.createTopoAtLat(46.5, 7.25, 3280.8, 3);
    ASSERT_GE(topo, 0);
    szrTopo record{};
    int cursor = -1;
    ASSERT_TRUE(ZR3GetTopoList(renderer.hZR3(), renderer.iIDO(), &record, &cursor));
    EXPECT_NEAR(record.alt, 1000.0, 1e-9);
    EXPECT_DOUBLE_EQ(record.lon, 7.25);
    EXPECT_DOUBLE_EQ(record.lat, 46.5);
    EXPECT_EQ(record.priority, 3);
    renderer.updateTopo(topo, nullptr);  // no pixels: nothing
    renderer.deleteTopo(topo);
    // The first walk moved the cursor, so it goes back to -1 for the list to be read from the
    // start.
    cursor = -1;
    EXPECT_FALSE(ZR3GetTopoList(renderer.hZR3(), renderer.iIDO(), &record, &cursor));
}

// A camera with a distinct value in most fields, so that a test can tell which were taken over and
// which replaced. Fields not named here are zero.
szrViewPrmIn position(double altitude, double pitch, double roll)
{
    szrViewPrmIn p{};
    p.m_dG = 7.5;
    p.m_dL = 46.5;
    p.m_dInA = altitude;
    p.m_dH = 30;
    p.m_dP = pitch;
    p.m_dR = roll;
    p.m_dRes2D = 50;
    p.m_bOverGnd = 1;
    p.m_dOverGnd = 2;
    p.m_uiDataUse = 12;
    p.m_dSunHeading = 120;
    p.m_dSunPitch = 30;
    return p;
}

TEST(ZR3RendererTest, MapModesLookStraightDownFromTheAltitudeTheCameraHad)
{
    ZR3Renderer renderer;
    szrViewCfg config = renderer.Cfg();
    sInExt options = renderer.ExtPrm();
    // The first call, in the perspective mode, takes everything as given and leaves 2500 as the
    // altitude the map call will keep.
    renderer.SetZR3Param(config, position(2500, -10, 5), options);
    EXPECT_EQ(renderer.Prm().m_dInA, 2500);
    EXPECT_EQ(renderer.Prm().m_dP, -10);
    EXPECT_EQ(renderer.Prm().m_dSunHeading, 120);

    config.m_iVMode = 3;
    options.m_bLigHdg = true;
    // Map mode replaces the pitch of 20 by -90 and the roll of 15 by 0, ignores the new altitude
    // of 9000 and drops the height over ground. Position and resolution pass through.
    renderer.SetZR3Param(config, position(9000, 20, 15), options);
    const szrViewPrmIn taken = renderer.Prm();
    EXPECT_EQ(taken.m_dP, -90);
    EXPECT_EQ(taken.m_dR, 0);
    EXPECT_EQ(taken.m_dInA, 2500);
    EXPECT_EQ(taken.m_bOverGnd, 0);
    EXPECT_EQ(taken.m_dOverGnd, 0);
    EXPECT_EQ(taken.m_dG, 7.5);
    EXPECT_EQ(taken.m_dRes2D, 50);
    // With m_bLigHdg set, the sun's heading of 120 gives way to the camera's heading of 30.
    EXPECT_EQ(taken.m_dSunHeading, 30);  // lit from the heading
    EXPECT_EQ(taken.m_iSunMode, 1);
}

TEST(ZR3RendererTest, CleaningTwiceDoesNoHarm)
{
    ZR3Renderer renderer;
    renderer.Clean();
    EXPECT_EQ(renderer.hZR3(), nullptr);
    EXPECT_EQ(renderer.iIDV(), -1);
    EXPECT_EQ(renderer.iIDO(), -1);
    renderer.Clean();
    // After Clean the renderer has no engine handle, and calls that need one report failure and do
    // not crash.
    EXPECT_EQ(renderer.addSpace("/nowhere.zr3", nullptr), -1);
    EXPECT_EQ(renderer.createTopoAtLat(0, 0, 0, 0), -1);
    double height = 0;
    EXPECT_FALSE(renderer.getHeight(&height));
}  // the destructor cleans a third time

// A renderer with a prepared perspective frame over no terrain.
class ZR3RendererCamera : public ::testing::Test {
protected:
    // Sets the view, gives it a size and runs PreRender, after which PrmOut holds the camera as
    // computed. The gesture tests measure from those values. Other values than a pitch of 0 and
    // mode 0, which look level in perspective, have to be asked for.
    void prepare(int width, int height, double altitude, double pitch = 0, int mode = 0, double res = 50)
    {
        szrViewCfg config = renderer_.Cfg();
        config.m_iVMode = mode;
        sInExt options = renderer_.ExtPrm();
        options.m_fAng3D = 55;
        szrViewPrmIn p = position(altitude, pitch, 0);
        // position() switches the height over ground on; here the altitude has to count as given.
        p.m_bOverGnd = 0;
        p.m_dRes2D = res;
        renderer_.SetZR3Param(config, p, options);
        renderer_.SetSize(width, height);
        renderer_.PreRender();
        ASSERT_TRUE(renderer_.bPrmOut());
    }

    ZR3Renderer renderer_;
};

TEST_F(ZR3RendererCamera, TheFieldOfViewSpansTheLongerSide)
{
    // The longer side gets the full 55 degrees. The shorter one gets 768 / 1024 = 0.75 of its
    // half-angle tangent: 0.75 * tan(27.5) is about 0.390, whose arc tangent doubled is about 42.7
    // degrees.
    const double narrow = 2 * std::atan(0.75 * std::tan(27.5 * kPi / 180)) * 180 / kPi;
    prepare(1024, 768, 1000);
    EXPECT_NEAR(renderer_.getCamAngX(), 55, 1e-4);
    EXPECT_NEAR(renderer_.getCamAngY(), narrow, 1e-3);
    // Checks the expected value itself against a plain number, since the other checks rest on the
    // formula.
    EXPECT_NEAR(narrow, 42.7, 0.05);
    prepare(768, 1024, 1000);
    EXPECT_NEAR(renderer_.getCamAngX(), narrow, 1e-3);
    EXPECT_NEAR(renderer_.getCamAngY(), 55, 1e-4);
    EXPECT_GE(renderer_.fCamNear(), 1.0f);
    EXPECT_GT(renderer_.fCamFar(), renderer_.fCamNear());
}

TEST_F(ZR3RendererCamera, ADragOnTheRightEdgeClimbsByTheHeightAboveGround)
{
    struct Case {
        double altitude, climb;
    };
    // A drag of 10 pixels climbs by a tenth of the height, so 300 gives 30. Close to the ground
    // and far above it the step is limited: 20 gives 5, as 50 metres would, and 5000 gives 250, as
    // 2500 would.
    for (Case c : {Case{300, 30}, Case{20, 5}, Case{5000, 250}}) {
        SCOPED_TRACE(c.altitude);
        prepare(1000, 800, c.altitude);
        renderer_.setMouseMove(950, 400);
        ASSERT_EQ(renderer_.iMouseNav(), 1);
        renderer_.onMouseMove(0, 10);
        // Prm is what the gesture asked for; PrmOut still describes the prepared frame, as no
        // PreRender ran in between.
        EXPECT_NEAR(renderer_.Prm().m_dInA - renderer_.PrmOut().m_dA, c.climb, 1e-6);
    }
}

TEST_F(ZR3RendererCamera, TheEdgesChooseTheGesture)
{
    prepare(1000, 800, 500);
    struct Case {
        float x, y;
        int mode;
    };
    // At 1000 by 800 the first two points lie in a corner, where the side edge wins over the
    // bottom one. The bottom alone gives 2 and the middle 4.
    for (Case c : {Case{950, 790, 1}, Case{50, 790, 3}, Case{500, 790, 2}, Case{500, 400, 4}}) {
        renderer_.setMouseMove(c.x, c.y);
        EXPECT_EQ(renderer_.iMouseNav(), c.mode) << c.x << ", " << c.y;
    }
    // Halfway up the left edge a vertical drag changes the pitch, and 10000 pixels would carry it
    // far past the limit.
    renderer_.setMouseMove(50, 400);
    renderer_.onMouseMove(0, 10000);
    EXPECT_EQ(renderer_.Prm().m_dP, 90);  // pitch stops at straight up
}

TEST_F(ZR3RendererCamera, APinchMovesAlongTheViewDirection)
{
    struct Case {
        float ratio;
        double forward;
    };
    for (Case c : {Case{2, 1000}, Case{0.5f, -750}}) {
        SCOPED_TRACE(c.ratio);
        prepare(1000, 800, 1000, -30);
        // A copy of the camera before the gesture, from which the expected move is computed.
        const szrViewPrmOut start = renderer_.PrmOut();
        renderer_.setMouseStretch();
        ASSERT_EQ(renderer_.iMouseNav(), 6);
        // The turn of 45 degrees goes in along with the ratio, but the move is expected along the
        // heading the camera had at the start.
        renderer_.onMouseStretch(c.ratio, 45);
        double lon = 0, lat = 0;
        // A negative distance becomes a positive one in the opposite direction: -750 at heading 30
        // is 750 at -150. The ground distance is the full length, not shortened by the pitch.
        ZR3GeoDestination(start.m_dG, start.m_dL, c.forward >= 0 ? start.m_dH : start.m_dH - 180, std::fabs(c.forward),
                          &lon, &lat);
        EXPECT_NEAR(renderer_.Prm().m_dG, lon, 1e-9);
        EXPECT_NEAR(renderer_.Prm().m_dL, lat, 1e-9);
        // Rules out that both sides agree merely because nothing moved.
        EXPECT_GT(std::fabs(renderer_.Prm().m_dL - start.m_dL), 1e-3);
        // At a pitch of -30 the sine is -0.5, so 1000 forward sinks by 500 and 750 backward climbs
        // by 375.
        EXPECT_NEAR(renderer_.Prm().m_dInA - start.m_dA, c.forward * std::sin(start.m_dP * kPi / 180), 1e-3);
        EXPECT_NEAR(start.m_dP, -30, 1e-9);
    }
}

TEST_F(ZR3RendererCamera, OnAMapImageAPinchZoomsAndTurnsAndADragPansAcrossTheDateLine)
{
    prepare(800, 800, 1000, 0, 3, 100);
    renderer_.setMouseStretch();
    ASSERT_EQ(renderer_.iMouseNav(), 7);
    renderer_.onMouseStretch(2, 10);
    // The zoom is damped: a ratio of 2 divides the resolution by 1.65.
    EXPECT_NEAR(renderer_.Prm().m_dRes2D, 100 / 1.65, 1e-9);
    EXPECT_NEAR(renderer_.Prm().m_dH, renderer_.PrmOut().m_dH - 10, 1e-9);

    szrViewCfg config = renderer_.Cfg();
    szrViewPrmIn p = position(1000, 0, 0);
    p.m_dG = 179.5;
    p.m_dL = 0;
    p.m_dH = 0;
    p.m_dRes2D = 1000;
    // The configuration still holds mode 3 from prepare(), so this moves the map image to just
    // west of the date line.
    renderer_.SetZR3Param(config, p, renderer_.ExtPrm());
    renderer_.PreRender();
    renderer_.setMouseMove(400, 400);
    ASSERT_EQ(renderer_.iMouseNav(), 5);
    renderer_.onMouseMove(-60, 0);
    renderer_.onMouseMove(-40, 0);  // moves add up from where the drag began
    // 100 pixels at 1000 metres each are 100 km, about 0.8997 degrees at 111142.5 metres a degree.
    // Dragging left moves the view east to 180.3997, which wraps to -179.6003.
    EXPECT_NEAR(renderer_.Prm().m_dG, 179.5 + 100000 / 111142.5 - 360, 1e-4);
    EXPECT_NEAR(renderer_.Prm().m_dL, 0, 1e-9);
}

TEST_F(ZR3RendererCamera, WithoutGroundThereIsNoHeight)
{
    prepare(640, 480, 1000);
    double height = -1;
    EXPECT_FALSE(renderer_.getHeight(&height));
    // On failure the output is left alone, so the start value of -1 is still there.
    EXPECT_EQ(height, -1);
}

// GLU's projection over the renderer's own matrices is the oracle.
TEST_F(ZR3RendererCamera, ProjectionAgreesWithGLU)
{
    prepare(1024, 768, 1500, -20);
    const szrViewPrmOut camera = renderer_.PrmOut();
    float modelView[16];
    // A local frame on the ground beneath the camera, in which the points below are metres east,
    // north and up.
    ASSERT_TRUE(renderer_.GetLocalMV(camera.m_dG, camera.m_dL, 0, 0, 0, 0, modelView));
    GLdouble mv[16], proj[16];
    for (int i = 0; i < 16; ++i)
        mv[i] = modelView[i], proj[i] = renderer_.fMatProj()[i];
    const GLint viewport[4] = {0, 0, 1024, 768};
    int compared = 0;
    for (float east : {-400.0f, 0.0f, 300.0f})
        for (float north : {500.0f, 2000.0f, 6000.0f}) {
            float sx = 0, sy = 0, sz = 0;
            // The camera looks along heading 30, so some points of the grid may fall outside the
            // picture. They are skipped, and the count after the loops makes sure that enough were
            // compared.
            if (!renderer_.Get2D(east, north, 0, modelView, &sx, &sy, &sz, true))
                continue;
            GLdouble wx = 0, wy = 0, wz = 0;
            ASSERT_EQ(gluProject(east, north, 0, mv, proj, viewport, &wx, &wy, &wz), GL_TRUE);
            EXPECT_NEAR(sx, wx, 1e-3);
            EXPECT_NEAR(sy, wy, 1e-3);
            // GLU gives depth from 0 to 1 and Get2D from -1 to 1, so 0.5 corresponds to 0.
            EXPECT_NEAR(sz, 2 * wz - 1, 1e-5);
            float downX = 0, downY = 0;
            // The last argument chooses the direction of y: true counts from the bottom as GLU
            // does, false from the top. The depth may be left out.
            ASSERT_TRUE(renderer_.Get2D(east, north, 0, modelView, &downX, &downY, nullptr, false));
            EXPECT_NEAR(downY, 768 - wy, 1e-3);
            ++compared;
        }
    EXPECT_GE(compared, 3);
    // Behind the camera, or far out of the side: no place.
    EXPECT_FALSE(renderer_.Get2D(0, -500, 0, modelView, nullptr, nullptr, nullptr, true));
    EXPECT_FALSE(renderer_.Get2D(50000, 1000, 0, modelView, nullptr, nullptr, nullptr, true));
    // A null matrix is answered with false, as are null outputs for a point that has no place.
    EXPECT_FALSE(renderer_.Get2D(0, 1000, 0, nullptr, nullptr, nullptr, nullptr, true));
}

TEST(ZR3RendererTest, UnprojectingTheNearCornersGivesTheBoundsBack)
{
    struct Case {
        bool perspective;
        double l, r, b, t, n, f;
    };
    // Includes an off-centre frustum and orthographic volumes with a negative near plane, where
    // mistakes in sign or in the offset terms show up.
    const Case cases[] = {
        {true, -0.4, 0.4, -0.3, 0.3, 1, 5000},
        {true, -2, 1, -0.5, 1.5, 3, 90},
        {false, -0.5, 0.5, -0.375, 0.375, -200, 200},
        {false, -512, 512, -384, 384, -50, 10000},
    };
    const GLdouble identityMV[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLint viewport[4] = {0, 0, 100, 100};
    for (const Case& c : cases) {
        float m[16];
        (c.perspective ? ZR3Renderer::ComputeFrustum : ZR3Renderer::ComputeOrtho)(c.l, c.r, c.b, c.t, c.n, c.f, m);
        GLdouble proj[16];
        for (int i = 0; i < 16; ++i)
            proj[i] = m[i];
        GLdouble x = 0, y = 0, z = 0;
        // Depth 0 is the near plane, so the lower left window corner must give back l and b. z is
        // -n because GL looks along the negative z axis.
        ASSERT_EQ(gluUnProject(0, 0, 0, identityMV, proj, viewport, &x, &y, &z), GL_TRUE);
        // Matrices are floats, so the error allowed grows with the bounds: for 512 it is 0.0512,
        // and for small ones it stays at 0.0001.
        const double tolerance = 1e-4 * std::max({1.0, std::fabs(c.l), std::fabs(c.n)});
        EXPECT_NEAR(x, c.l, tolerance);
        EXPECT_NEAR(y, c.b, tolerance);
        EXPECT_NEAR(z, -c.n, tolerance);
        ASSERT_EQ(gluUnProject(100, 100, 0, identityMV, proj, viewport, &x, &y, &z), GL_TRUE);
        EXPECT_NEAR(x, c.r, tolerance);
        EXPECT_NEAR(y, c.t, tolerance);
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Bounds that enclose nothing would divide by zero. Each pair is made equal in turn, and both
    // functions must then write the identity matrix.
    for (auto compute : {ZR3Renderer::ComputeFrustum, ZR3Renderer::ComputeOrtho}) {
        float m[16];
        compute(1, 1, -1, 1, 1, 10, m);
        EXPECT_EQ(std::vector<float>(m, m + 16), std::vector<float>(identity, identity + 16));
        compute(-1, 1, 2, 2, 1, 10, m);
        EXPECT_EQ(std::vector<float>(m, m + 16), std::vector<float>(identity, identity + 16));
        compute(-1, 1, -1, 1, 7, 7, m);
        EXPECT_EQ(std::vector<float>(m, m + 16), std::vector<float>(identity, identity + 16));
    }
}

}  // namespace
