/*
 * Draws small synthetic terrain packages with real GL calls and judges the result by its pixels.
 * In most tests a package is written to a temporary folder and opened in a renderer, the view is
 * prepared until its tiles stop changing, and one frame goes into an off-screen framebuffer, to be
 * compared with a colour ramp, a sky vertex, a texel or another frame. One test skips that path,
 * fills a tile by hand and calls the renderer's drawing steps itself. All of it relies on one GL
 * context that stays current from SetUp to TearDown, since both the renderers and the read-back
 * work on the current context.
 */
#include "app/terrain/ZR3Renderer.h"

#include <gtest/gtest.h>

#include <GL/glu.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/terrain/TerrainRamps.h"
#include "platform/gl/CAEAGLLayer.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/OESFramebuffer.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIImage.h"
#include "tools/terrain_package/PackageWriter.h"
#include "tools/terrain_package/TextureEncoder.h"

namespace {

using Rgb = std::array<int, 3>;

// Frames of a renderer over synthetic 3D packages, drawn off screen into a
// framebuffer with a depth buffer and read back pixel by pixel.
class ZR3RendererFrame : public ::testing::Test {
protected:
    // One side serves the layer, the depth buffer, the viewport and the read-back alike. The two
    // attachments must be equal in size or the framebuffer is incomplete.
    static constexpr int kSide = 96;
    static constexpr uint8_t kClear[3] = {51, 51, 71};  // the clear colour (0.2, 0.2, 0.28)
    // The middle of the package that plateau() writes: 6.95 to 7.15 east and 45.95 to 46.15 north.
    static constexpr double kLon = 7.05, kLat = 46.05;

    // The order matters: the context is current before the first GL call, and the colour
    // renderbuffer is bound last, because the layer's storage goes to whichever renderbuffer is
    // bound. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        context_ = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
        ASSERT_TRUE(context_) << "no OpenGL ES 1.1 context from Mesa's surfaceless EGL";
        ASSERT_TRUE(EAGLContext::setCurrentContext(context_.get()));
        layer_ = CAEAGLLayer::layer();
        layer_->setBounds(CGRectMake(0, 0, kSide, kSide));
        layer_->setContentsScale(1);
        layer_->setOpaque(true);
        const OESFramebuffer& gl = OESFramebuffer::functions();
        gl.glGenFramebuffersOES(1, &framebuffer_);
        gl.glGenRenderbuffersOES(1, &colour_);
        gl.glGenRenderbuffersOES(1, &depth_);
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer_);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, depth_);
        gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, kSide, kSide);
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth_);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, colour_);
        // The colour buffer takes its size from the layer, 96 points at scale 1, which gives the
        // 96 pixels the depth buffer was allocated with.
        ASSERT_TRUE(context_->renderbufferStorage(GL_RENDERBUFFER_OES, layer_.get()));
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colour_);
        ASSERT_EQ(gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    }

    // Renderers are cleaned first, while their GL names can still be deleted in the current
    // context; the framebuffer follows and the context is released last. Without a context nothing
    // was created, so there is nothing to undo.
    void TearDown() override
    {
        if (!context_)
            return;
        for (ZR3Renderer* renderer : renderers_)
            renderer->Clean();
        const OESFramebuffer& gl = OESFramebuffer::functions();
        gl.glDeleteFramebuffersOES(1, &framebuffer_);
        gl.glDeleteRenderbuffersOES(1, &colour_);
        gl.glDeleteRenderbuffersOES(1, &depth_);
        EAGLContext::setCurrentContext(nullptr);
    }

    // A renderer cleaned while the context is still current.
    ZR3Renderer& renderer()
    {
        // Each renderer sits behind its own pointer, so a reference handed out earlier stays valid
        // when the vector grows.
        owned_.push_back(std::make_unique<ZR3Renderer>());
        renderers_.push_back(owned_.back().get());
        return *owned_.back();
    }

    // A flat 3D package at that height, its checkerboard textureSize texels a side.
    std::string plateau(ZR3Renderer& r, const std::string& name, double metres, int textureSize = 16)
    {
        PackageSpec layout;
        layout.shortName = name;
        layout.threeD = true;
        layout.textureSize = textureSize;
        layout.surface = RampSurface(metres, kLon, kLat, 0, 0);
        layout.west = 6.95;
        layout.south = 45.95;
        layout.east = 7.15;
        layout.north = 46.15;
        // Level 6 is the level frame() pins the view to, so these are the tiles it asks for.
        layout.levels = {{6, TileStorage::Loose, 5}};
        const std::string header = WritePackage(folder_.path(), layout);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return the path.
        EXPECT_FALSE(header.empty());
        EXPECT_GE(r.addSpace(header, nullptr), 0);
        return header;
    }

    // The defaults give a map image, mode 3, centred on the plateau at 40 metres a pixel. Mode 0
    // is the perspective view, where altitude and pitch take effect.
    struct Camera {
        double lon = kLon;
        int mode = 3;
        double altitude = 15000;
        double pitch = -90;
        double res = 40;
        bool night = false;
    };

    // Switches the colouring, lighting and sky options off in a copy, so that a test can turn on
    // just the one it measures. The other options, such as buffer objects, keep the renderer's
    // values.
    static sInExt flat(sInExt o)
    {
        o.m_bImgTex = o.m_bZTex = o.m_bNoTex = o.m_bNoTexSea = o.m_bElvTex = false;
        o.m_bLigFrom = o.m_bLigHdg = o.m_bSky = false;
        return o;
    }

    // Prepares frames with every tile request decoded at once until the view
    // is loaded, then draws one frame into the framebuffer.
    void frame(ZR3Renderer& r, const Camera& camera, const sInExt& options)
    {
        szrViewCfg config = r.Cfg();
        config.m_iVMode = camera.mode;
        // Pins the lowest and highest level of detail to 6, so the tile level does not depend on
        // the altitude or resolution of the camera.
        config.m_bUsrLodMin = config.m_bUsrLodMax = 1;
        config.m_iUsrIDLMin = config.m_iUsrIDLMax = 6;
        szrViewPrmIn p = r.Prm();
        p.m_dG = camera.lon;
        p.m_dL = kLat;
        p.m_dInA = camera.altitude;
        p.m_dH = 0;
        p.m_dP = camera.pitch;
        p.m_dR = 0;
        p.m_bOverGnd = 0;
        p.m_dRes2D = camera.res;
        p.m_bDawn = camera.night ? 1 : 0;
        // A map keeps the altitude the camera had.
        szrViewCfg perspective = config;
        perspective.m_iVMode = 0;
        // The perspective call comes first to hand over camera.altitude, which the map mode would
        // otherwise ignore in favour of the previous one. For a mode 0 camera the two calls are
        // the same.
        r.SetZR3Param(perspective, p, options);
        r.SetZR3Param(config, p, options);
        r.SetSize(kSide, kSide);
        settle(r);
        draw(r);
    }

    // Prepares the view again, decoding every request at once on this
    // thread, until the tiles ready to draw stop changing (bounded).
    static void settle(ZR3Renderer& r)
    {
        // Works on a copy of the renderer's parameters and fills in the picture size itself, as
        // the view is set here directly and not through PreRender.
        szrViewPrmIn position = r.Prm();
        position.m_iWidth2D = position.m_iHeight2D = kSide;
        const szrViewCfg config = r.Cfg();
        ZR3SetParam(r.hZR3(), r.iIDV(), &config);
        ZR3SetView(r.hZR3(), r.iIDV(), &position);
        int previous = -1;
        for (int round = 0; round < 40; ++round) {
            ZR3PreRender(r.hZR3(), r.iIDV(), 0);
            auto tile = std::make_unique<szrViewTile>();
            // A tile counts once for its mesh and once more for its texture, so a texture that
            // arrives later still changes the sum. Tiles not drawn or without a mesh count
            // nothing.
            int cursor = -1, ready = 0;
            while (ZR3GetDrawList(r.hZR3(), r.iIDV(), tile.get(), &cursor, nullptr, 0, 0))
                ready += tile->draw && (tile->flags & kDataMesh) ? 1 + ((tile->flags & kDataTexture) ? 1 : 0) : 0;
            // Two equal rounds in a row end the wait, but not while nothing is ready: counts of 0,
            // 0, 3, 6, 6 stop at the fifth round, not the second.
            if (ready > 0 && ready == previous)
                return;
            previous = ready;
        }
        // Reached after 40 rounds without a stable count. The failure is recorded and the test
        // goes on to draw what there is.
        ADD_FAILURE() << "the view never loaded";
    }

    // Runs the renderer's own frame sequence: prepare, load tiles, draw. The framebuffer is bound
    // again just before PostRender so that the drawing lands in it, and glFinish completes the
    // frame before it is read.
    void draw(ZR3Renderer& r)
    {
        r.PreRender();
        r.PreLoadTile();
        OESFramebuffer::functions().glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer_);
        r.PostRender();
        glFinish();
    }

    // A pixel of the frame, x from the left and y from the top.
    static Rgb pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL counts rows from the bottom, so y = 0 reads row 95 and y = 95 reads row 0.
        glReadPixels(x, kSide - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    // The whole frame as RGBA bytes, bottom row first, unlike pixel(), which counts from the top.
    // That makes no difference to callers that count pixels or compare two pictures with each
    // other.
    static std::vector<uint8_t> picture()
    {
        std::vector<uint8_t> rgba(4 * kSide * kSide);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    static void expectNear(const Rgb& seen, const Rgb& expected, int tolerance)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(seen[c], expected[c], tolerance) << "channel " << c;
    }

    Ref<EAGLContext> context_;
    Ref<CAEAGLLayer> layer_;
    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
    // Members are destroyed in reverse order, so the renderers declared below go before the folder
    // that holds their packages.
    TemporaryFolder folder_;
    std::vector<std::unique_ptr<ZR3Renderer>> owned_;
    // Plain pointers to the renderers in owned_, which keeps the ownership; TearDown walks them to
    // clean each one.
    std::vector<ZR3Renderer*> renderers_;
};

TEST_F(ZR3RendererFrame, HeightColouringFollowsTheRamp)
{
    struct Case {
        const char* name;
        double metres;
    };
    for (Case c : {Case{"LOW", -500}, Case{"MID", 1500}, Case{"HIGH", 9500}}) {
        SCOPED_TRACE(c.name);
        // A fresh renderer for each height, so that only one plateau is open in it although all
        // three cover the same ground.
        ZR3Renderer& r = renderer();
        plateau(r, c.name, c.metres);
        sInExt options = flat(r.ExtPrm());
        options.m_bZTex = true;
        frame(r, Camera{}, options);
        // Every pixel of terrain takes the ramp's colour of the plateau's height.
        const auto ramp = TerrainRamps::heightColour(c.metres);
        const std::vector<uint8_t> rgba = picture();
        int terrain = 0, off = 0;
        // A pixel that matches the clear colour on all three channels is background. For the rest,
        // each channel more than 2 off the ramp is counted, so one wrong pixel can add up to 3.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            if (rgba[i] == kClear[0] && rgba[i + 1] == kClear[1] && rgba[i + 2] == kClear[2])
                continue;
            ++terrain;
            for (int k = 0; k < 3; ++k)
                off += std::abs(rgba[i + k] - ramp[k]) > 2 ? 1 : 0;
        }
        // At least 1152 of the 9216 pixels must be terrain; otherwise an empty picture would pass
        // the colour check below with no pixel compared.
        EXPECT_GT(terrain, kSide * kSide / 8) << terrain;
        EXPECT_EQ(off, 0);
    }
    // The loop takes its expectation from the ramp itself, so these fixed limits pin the ramp's
    // ends separately: a blue at -500 metres and white at 9500.
    const auto lowest = TerrainRamps::heightColour(-500);
    EXPECT_GT(lowest[0], 55);
    EXPECT_LT(lowest[0], 100);
    EXPECT_GT(lowest[2], 180);
    EXPECT_LT(lowest[2], 255);
    EXPECT_EQ(TerrainRamps::heightColour(9500), (std::array<uint8_t, 3>{255, 255, 255}));
}

// The colour of the sky vertex nearest the direction through a pixel: the
// dome is drawn with the vertices' own colours, smoothly shaded.
Rgb skyColourThrough(const ZR3Renderer& r, double x, double yUp, int side)
{
    double model[16], projection[16];
    for (int i = 0; i < 16; ++i) {
        // GLU works on doubles, while the renderer keeps its matrices as floats.
        model[i] = r.PrmOut().m_fSkyMat[i];
        projection[i] = r.fMatProj()[i];
    }
    const GLint viewport[4] = {0, 0, side, side};
    double nearPoint[3], farPoint[3];
    // The same window point at depth 0 and at depth 1 gives two points on one line of sight, and
    // their difference is the direction looked along.
    gluUnProject(x, yUp, 0, model, projection, viewport, &nearPoint[0], &nearPoint[1], &nearPoint[2]);
    gluUnProject(x, yUp, 1, model, projection, viewport, &farPoint[0], &farPoint[1], &farPoint[2]);
    double direction[3], length = 0;
    for (int k = 0; k < 3; ++k) {
        direction[k] = farPoint[k] - nearPoint[k];
        // Sums the squares only; the root is taken where the dot product is divided by it.
        length += direction[k] * direction[k];
    }
    const float* sky = r.PrmOut().mp_fSkyVtx3fCol3f;
    // The largest dot product marks the smallest angle, provided the vertices lie equally far from
    // the dome's centre. The start value of -2 is below any cosine, so the first vertex of a unit
    // dome replaces it.
    double best = -2;
    Rgb colour{};
    for (uint32_t v = 0; v < r.PrmOut().m_iNbSkyV; ++v) {
        // Six floats a vertex: the position, then a colour from 0 to 1 that is scaled to a byte,
        // so 0.2 becomes 51.
        const float* vertex = sky + 6 * v;
        const double dot = (vertex[0] * direction[0] + vertex[1] * direction[1] + vertex[2] * direction[2])
                           / std::sqrt(length);
        if (dot > best) {
            best = dot;
            for (int k = 0; k < 3; ++k)
                colour[k] = static_cast<int>(std::lround(vertex[3 + k] * 255));
        }
    }
    return colour;
}

TEST_F(ZR3RendererFrame, TheSkyTakesItsVerticesColoursByDayAndAtNight)
{
    struct Case {
        bool night, buffers;
        std::array<float, 4> ambient;
    };
    const Case cases[] = {
        {false, true, {0.75f, 0.75f, 0.9f, 1}},
        {false, false, {0.75f, 0.75f, 0.9f, 1}},
        {true, true, {0.1f, 0.1f, 0.25f, 1}},
        {true, false, {0.1f, 0.1f, 0.25f, 1}},
    };
    // One renderer serves all four cases, so the change from day to night and from buffers to
    // client memory happens on a live view.
    ZR3Renderer& r = renderer();
    plateau(r, "SKY", 500);
    const float* daySky = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "night " << c.night << " buffers " << c.buffers);
        sInExt options = flat(r.ExtPrm());
        options.m_bNoTex = options.m_bSky = options.m_bLigFrom = true;
        options.m_bBO = c.buffers;
        // A pitch of 5 degrees looks slightly upwards, which fills the top row of the picture with
        // sky.
        frame(r, Camera{.mode = 0, .altitude = 1500, .pitch = 5, .night = c.night}, options);
        // The day cases come first in the table, so daySky is set by the time a night case
        // compares its vertex array with it.
        if (!c.night)
            daySky = r.PrmOut().mp_fSkyVtx3fCol3f;
        else
            EXPECT_NE(r.PrmOut().mp_fSkyVtx3fCol3f, daySky) << "the night palette";
        // Samples the top row near both edges and in the middle. The half pixel added to x, and
        // 95.5 for y, aim at the pixel's centre. The tolerance of 12 allows for shading between
        // vertices, as the expected colour is that of a single one.
        for (int x : {4, kSide / 2, kSide - 5})
            expectNear(pixel(x, 0), skyColourThrough(r, x + 0.5, kSide - 0.5, kSide), 12);
        // Reads the ambient light that the frame just drawn left in the GL state.
        GLfloat ambient[4] = {};
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(ambient[k], c.ambient[k]);
    }
}

TEST_F(ZR3RendererFrame, BufferObjectsOffDrawTheSameImage)
{
    ZR3Renderer& r = renderer();
    plateau(r, "BUF", 500);
    // The renderer's own options are kept here, without flat(), so that texture, light and sky all
    // take part in the comparison.
    sInExt options = r.ExtPrm();
    options.m_bBO = true;
    frame(r, Camera{.mode = 0, .altitude = 1500, .pitch = -15}, options);
    const std::vector<uint8_t> withBuffers = picture();
    options.m_bBO = false;
    frame(r, Camera{.mode = 0, .altitude = 1500, .pitch = -15}, options);
    const std::vector<uint8_t> withoutBuffers = picture();
    int differing = 0;
    // Alpha is left out, and a difference of 1 in a channel passes as rounding.
    for (size_t i = 0; i < withBuffers.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            differing += std::abs(withBuffers[i + k] - withoutBuffers[i + k]) > 1 ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // Sky at the top, ground at the bottom: neither is the clear colour.
    for (int y : {0, kSide - 1}) {
        // Two blank pictures would also be equal, so this makes sure that something was drawn at
        // both ends of the middle column.
        const Rgb seen = pixel(kSide / 2, y);
        EXPECT_FALSE(seen[0] == kClear[0] && seen[1] == kClear[1] && seen[2] == kClear[2]) << "row " << y;
    }
    // The frame as a person sees it: sky above, lit checkerboard below.
    ASSERT_TRUE(context_->presentRenderbuffer(GL_RENDERBUFFER_OES));
    ASSERT_TRUE(layer_->contents());
    EXPECT_TRUE(layer_->contents()->writePNG(BuildFolders::snapshots() + "/terrain-3d-perspective.png"));
}

TEST_F(ZR3RendererFrame, ASecondIdenticalFrameUploadsNoTexture)
{
    ZR3Renderer& r = renderer();
    plateau(r, "TWICE", 500);
    frame(r, Camera{}, flat(r.ExtPrm()));
    EXPECT_EQ(r.textureUploads(), 0) << "nothing to upload without image textures";
    sInExt options = flat(r.ExtPrm());
    options.m_bImgTex = true;
    frame(r, Camera{}, options);
    // The counter runs on over the renderer's life, so the second frame is judged by its not
    // rising further. draw() alone is called for it, which leaves the view and the options as they
    // were.
    const long first = r.textureUploads();
    EXPECT_GT(first, 0);
    draw(r);
    EXPECT_EQ(r.textureUploads(), first);
}

// North up in the map image: the tile's texel nearest the north-west corner
// of the picture shows the checkerboard's colour of that texel, in GL's
// read-back and in the PNG a person opens (top row first).
TEST_F(ZR3RendererFrame, TheCheckerboardsNorthWestTexelLiesWhereTheMapPutsIt)
{
    ZR3Renderer& r = renderer();
    const double metres = 500;
    plateau(r, "NORTH", metres);
    sInExt options = flat(r.ExtPrm());
    options.m_bImgTex = true;
    // West of the package's centre, so that a tile's north-west corner shows.
    frame(r, Camera{.lon = kLon - 0.04, .res = 300}, options);

    auto tile = std::make_unique<szrViewTile>();
    int cursor = -1;
    const szrTileTex* slot = nullptr;
    // slot is tested first, so the walk ends before another call could refill the tile that slot
    // points into.
    while (!slot && ZR3GetDrawList(r.hZR3(), r.iIDV(), tile.get(), &cursor, r.fMatProj(), 1, 0)) {
        if (!tile->draw || !tile->inView || !tile->texFound[tile->level])
            continue;
        // Each level owns four texture slots, for level 6 those from 24 to 27. They are searched
        // from the last one down, and a slot counts only when it has a GL name, which means its
        // texture was uploaded.
        for (int k = 3; k >= 0 && !slot; --k) {
            const szrTileTex& candidate = tile->tex[4 * tile->level + k];
            if (candidate.glName && *candidate.glName != 0)
                slot = &candidate;
        }
    }
    ASSERT_NE(slot, nullptr);
    const int level = tile->level;
    // The 16 texels are plateau()'s default; the check arithmetic further down depends on them.
    ASSERT_EQ(slot->width, 16);
    const float* m = slot->matrix;
    double model[16], projection[16];
    for (int i = 0; i < 16; ++i) {
        model[i] = tile->localMV[i];
        projection[i] = r.fMatProj()[i];
    }
    const GLint viewport[4] = {0, 0, kSide, kSide};
    struct Corner {
        int i, j;
        double x, y;  // window, y up
    };
    // Will hold the centres of the four corner texels, placed in the picture by the tile's own
    // matrices.
    std::vector<Corner> corners;
    for (int i : {0, slot->width - 1})
        for (int j : {0, slot->height - 1}) {
            // The map point whose texture coordinates are the texel's centre.
            const double s = (i + 0.5) / slot->width - m[12] - m[8] * metres;
            // The matrix is stored by columns, so s = m[0]x + m[4]y + m[8]z + m[12] and t follows
            // from the next row. Height and translation are moved to the left side, which leaves
            // two equations in x and y. A texel's centre lies at (0 + 0.5) / 16 = 0.03125 for the
            // first and 0.96875 for the last.
            const double t = (j + 0.5) / slot->height - m[13] - m[9] * metres;
            const double det = m[0] * m[5] - m[4] * m[1];
            // Solves the two equations by Cramer's rule.
            const double x = (s * m[5] - t * m[4]) / det, y = (m[0] * t - m[1] * s) / det;
            double wx = 0, wy = 0, wz = 0;
            ASSERT_TRUE(gluProject(x, y, metres, model, projection, viewport, &wx, &wy, &wz));
            corners.push_back({i, j, wx, wy});
        }
    // With y upwards, x - y is smallest towards the upper left: corners at (20, 70), (70, 70),
    // (20, 20) and (70, 20) give -50, 0, 0 and 50.
    const Corner nw = *std::min_element(corners.begin(), corners.end(),
                                        [](const Corner& a, const Corner& b) { return a.x - a.y < b.x - b.y; });
    for (const Corner& c : corners) {
        EXPECT_LE(nw.x, c.x + 0.5) << "the north-west texel lies furthest left";
        EXPECT_GE(nw.y, c.y - 0.5) << "and furthest up";
    }
    // The pixel is read next, so the corner has to lie inside the picture.
    ASSERT_TRUE(nw.x >= 0 && nw.x < kSide && nw.y >= 0 && nw.y < kSide) << nw.x << ", " << nw.y;
    // The package's checks alternate two colour samples (Y, Cb, Cr) of the level.
    const bool first = (nw.i / 4 + nw.j / 4) % 2 == 0;
    // At level 6 the first colour is (180, 110, 140) and the second (60, 140, 130). Checks are 4
    // texels wide, so texel (0, 0) takes the first and texel (0, 15), with 0 + 3, the second; a
    // picture flipped along one axis would show the wrong one.
    const uint8_t sample[3] = {static_cast<uint8_t>(first ? 150 + 5 * level : 60), first ? uint8_t{110} : uint8_t{140},
                               static_cast<uint8_t>(first ? 140 : 100 + 5 * level)};
    uint8_t rgb[3];
    SampleToRgb(sample, rgb);
    const Rgb expected{rgb[0], rgb[1], rgb[2]};
    // The window's y runs upwards and pixel() counts from the top, so a y of 70.3 becomes row 95 -
    // 70 = 25.
    const int px = static_cast<int>(nw.x), pyTop = kSide - 1 - static_cast<int>(nw.y);
    expectNear(pixel(px, pyTop), expected, 8);

    ASSERT_TRUE(context_->presentRenderbuffer(GL_RENDERBUFFER_OES));
    ASSERT_TRUE(layer_->contents());
    const std::string file = BuildFolders::snapshots() + "/terrain-3d-north-up-checkerboard.png";
    ASSERT_TRUE(layer_->contents()->writePNG(file));
    const std::unique_ptr<TestBitmap> png = TestBitmap::readPNG(file);
    ASSERT_TRUE(png);
    // The same column and row as in the GL read-back, which holds only if the PNG was written top
    // row first.
    const Rgba seen = png->at(px, pyTop);
    expectNear({seen.r, seen.g, seen.b}, expected, 8);
}

// A square tile over the whole viewport, in 32-bit indices, textured with
// an RGB image one texel wide whose second row starts 3 bytes in.
TEST_F(ZR3RendererFrame, ThirtyTwoBitIndicesAndNarrowRGBTexturesDraw)
{
    for (bool buffers : {false, true}) {
        SCOPED_TRACE(buffers ? "buffer objects" : "client memory");
        ZR3Renderer& r = renderer();
        sInExt options = flat(r.ExtPrm());
        options.m_bImgTex = true;
        options.m_bBO = buffers;
        options.m_bMipmapping = false;
        r.SetZR3Param(r.Cfg(), r.Prm(), options);
        // Interleaved: position, normal, texture triple.
        float vertices[4][9] = {
            {-1, -1, 0, 0, 0, 1, 0, 0, 0},
            {1, -1, 0, 0, 0, 1, 1, 0, 0},
            {1, 1, 0, 0, 0, 1, 1, 1, 0},
            {-1, 1, 0, 0, 0, 1, 0, 1, 0},
        };
        // Two counter-clockwise triangles that share the diagonal from corner 0 to corner 2.
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        // Rows of one RGB texel are packed at 3 bytes. If GL's default alignment of 4 were in
        // force, the second row would start at byte 4 and read 0, 255, 0, which is green and not
        // blue.
        const uint8_t texels[8] = {255, 0, 0, 0, 0, 255, 0, 255};  // red row, then blue
        // The tile only holds pointers to these names. They start at 0, and the renderer writes
        // the names it creates through the pointers.
        uint32_t vertexBuffer = 0, indexBuffer = 0, texture = 0;
        auto tile = std::make_unique<szrViewTile>();
        tile->level = 0;
        tile->mesh.interleaved = 1;
        tile->mesh.vertexCount = 4;
        // The three pointers lead into the same array, at floats 0, 3 and 6 of the first vertex,
        // with nine floats from one vertex to the next.
        tile->mesh.positions = &vertices[0][0];
        tile->mesh.normals = &vertices[0][3];
        tile->mesh.geographic = &vertices[0][6];
        tile->mesh.indices32 = indices;
        tile->mesh.triangleCount = 2;
        tile->mesh.vertexBufferId = &vertexBuffer;
        tile->mesh.indexBufferId = &indexBuffer;
        tile->texFound[0] = 1;
        szrTileTex& slot = tile->tex[0];
        // Every fifth entry is on the diagonal, so this is the identity and the vertex's last
        // triple is used as texture coordinate unchanged.
        for (int i = 0; i < 16; ++i)
            slot.matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        slot.glFormat = GL_RGB;
        slot.layout = 1;
        slot.glName = &texture;
        slot.pixels = texels;
        slot.width = 1;
        slot.height = 2;

        OESFramebuffer::functions().glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer_);
        glViewport(0, 0, kSide, kSide);
        // With both matrices at identity, corners at -1 and 1 cover the viewport exactly.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        // Black differs from both texel colours, so a square that was not drawn cannot pass.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The buffers have to exist before AssignTileArrays, which points GL at either them or the
        // client arrays; the arrays are released only after the draw.
        if (buffers)
            r.BuildTileBO(tile.get());
        r.AssignTileArrays(tile.get(), 0);
        r.DrawTileImg(tile.get());
        r.ReleaseTileArrays();
        glFinish();
        EXPECT_EQ(buffers, vertexBuffer != 0 && indexBuffer != 0);
        EXPECT_NE(texture, 0u);
        // The renderer is new in each round, so its count starts from nothing.
        EXPECT_EQ(r.textureUploads(), 1);
        expectNear(pixel(kSide / 2, kSide - 3), {255, 0, 0}, 2);  // row 0 at the bottom
        expectNear(pixel(kSide / 2, 2), {0, 0, 255}, 2);
        // The names belong to this test's own tile, so it deletes them itself. In the client
        // memory round both buffer names are 0, which glDeleteBuffers ignores.
        GLuint names[3] = {texture, vertexBuffer, indexBuffer};
        glDeleteTextures(1, names);
        glDeleteBuffers(2, names + 1);
    }
}

// Pooled textures are kept by the layouts really uploaded: the package's
// opaque tiles come as 8-bit RGB (1) whatever the view asks for, so textures
// made ahead in 5-6-5 (2) are pruned, while the translucent ones, of which
// none was uploaded, follow the view's layout.
TEST_F(ZR3RendererFrame, PruningKeepsTheLayoutsReallyUploaded)
{
    struct Case {
        int opaqueMode, alphaMode;
        bool opaqueKept;
    };
    for (Case c : {Case{1, 3, true}, Case{2, 4, false}}) {
        SCOPED_TRACE(testing::Message() << c.opaqueMode << ", " << c.alphaMode);
        ZR3Renderer& r = renderer();
        plateau(r, "AHEAD", 500);
        szrViewCfg config = r.Cfg();
        // frame() starts from r.Cfg(), so the two layouts chosen here stay in force for the frame.
        // They are set before SetPreTex, which makes its textures ahead in them.
        config.m_iTexRGBMode = c.opaqueMode;
        config.m_iTexRGBAMode = c.alphaMode;
        r.SetZR3Param(config, r.Prm(), r.ExtPrm());
        r.SetPreTex(128, 2, 1);
        sInExt options = flat(r.ExtPrm());
        options.m_bImgTex = true;
        frame(r, Camera{}, options);
        ASSERT_GT(r.textureUploads(), 0);
        draw(r);  // pruned with the uploads' layouts known
        int texture = 0;
        // The package's own textures are 16 texels a side, so a pool entry of 128 comes from
        // SetPreTex. Layout 1 matches what was uploaded and is still found; layout 2 is gone.
        EXPECT_EQ(ZR3FindPoolTex(r.hZR3(), 128, 128, c.opaqueMode, &texture, 0) != 0, c.opaqueKept);
        EXPECT_EQ(ZR3FindPoolTex(r.hZR3(), 128, 128, c.alphaMode, &texture, 0), 1);
        // The translucent search ran last, so texture holds the name it found.
        EXPECT_TRUE(glIsTexture(static_cast<GLuint>(texture)));
    }
}

}  // namespace
