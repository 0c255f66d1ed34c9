#include "app/terrain/ZR3Renderer.h"

#include <gtest/gtest.h>

#include <GL/glu.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/terrain/TerrainRamps.h"
#include "platform/gl/CAEAGLLayer.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/OESFramebuffer.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/UIImage.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

using Rgb = std::array<int, 3>;

// Frames of a renderer over synthetic 3D packages, drawn off screen into a
// framebuffer with a depth buffer and read back pixel by pixel.
class ZR3RendererFrame : public ::testing::Test {
protected:
    static constexpr int kSide = 96;
    static constexpr uint8_t kClear[3] = {51, 51, 71};  // the clear colour (0.2, 0.2, 0.28)
    static constexpr double kLon = 7.05, kLat = 46.05;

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
        ASSERT_TRUE(context_->renderbufferStorage(GL_RENDERBUFFER_OES, layer_.get()));
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colour_);
        ASSERT_EQ(gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    }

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
        layout.levels = {{6, TileStorage::Loose, 5}};
        const std::string header = WritePackage(folder_.path(), layout);
        EXPECT_FALSE(header.empty());
        EXPECT_GE(r.addSpace(header, nullptr), 0);
        return header;
    }

    struct Camera {
        int mode = 3;
        double altitude = 15000;
        double pitch = -90;
        double res = 40;
        bool night = false;
    };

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
        config.m_bUsrLodMin = config.m_bUsrLodMax = 1;
        config.m_iUsrIDLMin = config.m_iUsrIDLMax = 6;
        szrViewPrmIn p = r.Prm();
        p.m_dG = kLon;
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
        szrViewPrmIn position = r.Prm();
        position.m_iWidth2D = position.m_iHeight2D = kSide;
        const szrViewCfg config = r.Cfg();
        ZR3SetParam(r.hZR3(), r.iIDV(), &config);
        ZR3SetView(r.hZR3(), r.iIDV(), &position);
        int previous = -1;
        for (int round = 0; round < 40; ++round) {
            ZR3PreRender(r.hZR3(), r.iIDV(), 0);
            auto tile = std::make_unique<szrViewTile>();
            int cursor = -1, ready = 0;
            while (ZR3GetDrawList(r.hZR3(), r.iIDV(), tile.get(), &cursor, nullptr, 0, 0))
                ready += tile->draw && (tile->flags & kDataMesh) ? 1 + ((tile->flags & kDataTexture) ? 1 : 0) : 0;
            if (ready > 0 && ready == previous)
                return;
            previous = ready;
        }
        ADD_FAILURE() << "the view never loaded";
    }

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
        glReadPixels(x, kSide - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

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
    TemporaryFolder folder_;
    std::vector<std::unique_ptr<ZR3Renderer>> owned_;
    std::vector<ZR3Renderer*> renderers_;
};

TEST_F(ZR3RendererFrame, HeightColouringFollowsTheRamp)
{
    struct Case {
        const char* name;
        double metres;
        Camera camera;
    };
    const Case cases[] = {
        {"LOW", -500, Camera{}},
        {"MID", 1500, Camera{}},
        {"HIGH", 9500, Camera{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZR3Renderer& r = renderer();
        plateau(r, c.name, c.metres);
        sInExt options = flat(r.ExtPrm());
        options.m_bZTex = true;
        frame(r, c.camera, options);
        // Every pixel of terrain takes the ramp's colour of the plateau's height.
        const auto ramp = TerrainRamps::heightColour(c.metres);
        const std::vector<uint8_t> rgba = picture();
        int terrain = 0, off = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            if (rgba[i] == kClear[0] && rgba[i + 1] == kClear[1] && rgba[i + 2] == kClear[2])
                continue;
            ++terrain;
            for (int k = 0; k < 3; ++k)
                off += std::abs(rgba[i + k] - ramp[k]) > 2 ? 1 : 0;
        }
        EXPECT_GT(terrain, kSide * kSide / 8) << terrain;
        EXPECT_EQ(off, 0);
    }
    const auto lowest = TerrainRamps::heightColour(-500);
    EXPECT_GT(lowest[0], 55);
    EXPECT_LT(lowest[0], 100);
    EXPECT_GT(lowest[2], 180);
    EXPECT_LT(lowest[2], 255);
    EXPECT_EQ(TerrainRamps::heightColour(9500), (std::array<uint8_t, 3>{255, 255, 255}));
}

TEST_F(ZR3RendererFrame, Debug)
{
    ZR3Renderer& r = renderer();
    plateau(r, "DBG", std::atof(getenv("DBGM")));
    sInExt options = flat(r.ExtPrm());
    options.m_bZTex = true;
    frame(r, Camera{.mode = 0, .altitude = std::atof(getenv("DBGA"))}, options);
    auto tile = std::make_unique<szrViewTile>();
    int cursor = -1, n = 0;
    while (ZR3GetDrawList(r.hZR3(), r.iIDV(), tile.get(), &cursor, r.fMatProj(), 0, 0)) {
        ++n;
        printf("tile L%d draw %d inView %d verts %d tris %d pos %p i8 %p i16 %p i32 %p\n", tile->level, tile->draw, tile->inView, tile->mesh.vertexCount, tile->mesh.triangleCount, (void*)tile->mesh.positions, (void*)tile->mesh.indices8, (void*)tile->mesh.indices16,(void*)tile->mesh.indices32);
    }
    printf("err %x px %d %d %d\n", glGetError(), pixel(48,48)[0], pixel(48,48)[1], pixel(48,48)[2]);
    r.ConfigGL(); r.SetCamera(); glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); glDisable(GL_CULL_FACE); r.ComputeLight(); r.DrawTiles(); glFinish();
    printf("nocull err %x px %d %d %d\n", glGetError(), pixel(48,48)[0], pixel(48,48)[1], pixel(48,48)[2]);
    r.ConfigGL(); r.SetCamera(); glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); glDisable(GL_CULL_FACE); glDisable(GL_DEPTH_TEST); glDepthFunc(GL_ALWAYS); r.ComputeLight(); r.DrawTiles(); glFinish();
    printf("nodepth err %x px %d %d %d\n", glGetError(), pixel(48,48)[0], pixel(48,48)[1], pixel(48,48)[2]);
    printf("tiles %d prmout %d A %f\n", n, r.bPrmOut(), r.PrmOut().m_dA);
    for (int i=0;i<16;++i) printf("%f ", r.fMatProj()[i]); printf("\n");
}
}  // namespace
