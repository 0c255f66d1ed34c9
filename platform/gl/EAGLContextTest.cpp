#include "platform/gl/EAGLContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/CAEAGLLayer.h"
#include "platform/gl/OESFramebuffer.h"
#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGContext.h"
#include "platform/testing/PixelProbe.h"
#include "platform/ui/UIImage.h"

namespace {

// The layer's contents as RGBA rows from the top, premultiplied.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    PixelProbe probe() const { return PixelProbe(rgba.data(), width, height, 4 * static_cast<std::size_t>(width)); }
};

Picture contentsOf(CALayer* layer)
{
    Picture picture;
    UIImage* image = layer->contents();
    if (!image || !image->CGImage())
        return picture;
    picture.width = static_cast<int>(CGImageGetWidth(image->CGImage()));
    picture.height = static_cast<int>(CGImageGetHeight(image->CGImage()));
    picture.rgba.assign(static_cast<std::size_t>(picture.width) * picture.height * 4, 0);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(picture.rgba.data(), picture.width, picture.height, 8,
                                                 4 * static_cast<std::size_t>(picture.width), space,
                                                 kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
    CGColorSpaceRelease(space);
    CGContextSetBlendMode(context, kCGBlendModeCopy);
    CGContextDrawImage(context, CGRectMake(0, 0, picture.width, picture.height), image->CGImage());
    std::memcpy(picture.rgba.data(), CGBitmapContextGetData(context), picture.rgba.size());
    CGContextRelease(context);
    return picture;
}

// A context made current, and a framebuffer whose colour comes from a layer.
class EAGLContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
        ASSERT_TRUE(context_) << "no OpenGL ES 1.1 context from Mesa's surfaceless EGL";
        ASSERT_TRUE(EAGLContext::setCurrentContext(context_.get()));
    }
    void TearDown() override
    {
        if (framebuffer_) {
            gl().glDeleteFramebuffersOES(1, &framebuffer_);
            gl().glDeleteRenderbuffersOES(1, &colour_);
        }
        EAGLContext::setCurrentContext(nullptr);
    }
    static const OESFramebuffer& gl() { return OESFramebuffer::functions(); }

    void attach(CAEAGLLayer* layer)
    {
        gl().glGenFramebuffersOES(1, &framebuffer_);
        gl().glGenRenderbuffersOES(1, &colour_);
        gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer_);
        gl().glBindRenderbufferOES(GL_RENDERBUFFER_OES, colour_);
        ASSERT_TRUE(context_->renderbufferStorage(GL_RENDERBUFFER_OES, layer));
        gl().glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colour_);
        ASSERT_EQ(gl().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    }

    Ref<EAGLContext> context_;
    GLuint framebuffer_ = 0, colour_ = 0;
};

TEST_F(EAGLContextTest, TheContextIsFixedFunctionESWithTheExtensionsTheRendererNeeds)
{
    EXPECT_EQ(EAGLContext::currentContext(), context_.get());
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.rfind("OpenGL ES-CM 1.1", 0), 0u) << version;
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    for (const char* wanted : {"GL_OES_framebuffer_object", "GL_OES_element_index_uint"})
        EXPECT_NE(extensions.find(wanted), std::string::npos) << wanted;
    EXPECT_TRUE(gl().complete());
}

TEST_F(EAGLContextTest, APresentedFrameBecomesTheLayersContentsTopRowFirst)
{
    Ref<CAEAGLLayer> layer = CAEAGLLayer::layer();
    layer->setBounds(CGRectMake(0, 0, 40, 30));
    layer->setContentsScale(2);
    layer->setOpaque(true);
    attach(layer.get());
    glViewport(0, 0, 80, 60);
    glClearColor(1, 0, 0, 0);  // an opaque layer shows it whatever its alpha
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's origin is the bottom left: this corner must come out at the bottom.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 20, 10);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Something else bound stays bound.
    gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    ASSERT_TRUE(context_->presentRenderbuffer(GL_RENDERBUFFER_OES));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);

    ASSERT_TRUE(layer->contents());
    EXPECT_EQ(layer->contents()->size().width, 40);
    EXPECT_EQ(layer->contents()->scale(), 2);
    const Picture picture = contentsOf(layer.get());
    ASSERT_EQ(picture.width, 80);
    ASSERT_EQ(picture.height, 60);
    const PixelProbe probe = picture.probe();
    EXPECT_EQ(probe.at(5, 55), kOpaqueBlue);
    EXPECT_EQ(probe.at(19, 50), kOpaqueBlue);
    EXPECT_EQ(probe.at(20, 55), kOpaqueRed);
    EXPECT_EQ(probe.at(5, 49), kOpaqueRed);
    EXPECT_EQ(probe.at(5, 5), kOpaqueRed);
}

TEST_F(EAGLContextTest, ALayerThatIsNotOpaqueKeepsTheFramesAlpha)
{
    Ref<CAEAGLLayer> layer = CAEAGLLayer::layer();
    layer->setBounds(CGRectMake(0, 0, 8, 8));
    attach(layer.get());
    glViewport(0, 0, 8, 8);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 4, 8, 4);
    glClearColor(1, 0, 0, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(context_->presentRenderbuffer(GL_RENDERBUFFER_OES));
    const Picture picture = contentsOf(layer.get());
    const PixelProbe probe = picture.probe();
    EXPECT_EQ(probe.at(3, 6), kClear);
    EXPECT_TRUE(nearly(probe.at(3, 1), Rgba{128, 0, 0, 128})) << probe.at(3, 1);
}

TEST_F(EAGLContextTest, OnlyARenderbufferWithALayerPresents)
{
    GLuint loose = 0;
    gl().glGenRenderbuffersOES(1, &loose);
    gl().glBindRenderbufferOES(GL_RENDERBUFFER_OES, loose);
    gl().glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, 4, 4);
    EXPECT_FALSE(context_->presentRenderbuffer(GL_RENDERBUFFER_OES));

    Ref<CAEAGLLayer> layer = CAEAGLLayer::layer();
    layer->setBounds(CGRectMake(0, 0, 4, 4));
    EXPECT_FALSE(context_->renderbufferStorage(GL_FRAMEBUFFER_OES, layer.get()));
    ASSERT_TRUE(context_->renderbufferStorage(GL_RENDERBUFFER_OES, layer.get()));
    EXPECT_TRUE(context_->presentRenderbuffer(GL_RENDERBUFFER_OES));
    // Untied, it no longer presents.
    ASSERT_TRUE(context_->renderbufferStorage(GL_RENDERBUFFER_OES, nullptr));
    EXPECT_FALSE(context_->presentRenderbuffer(GL_RENDERBUFFER_OES));
    gl().glDeleteRenderbuffersOES(1, &loose);

    // Another context, not current, refuses.
    Ref<EAGLContext> other = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->renderbufferStorage(GL_RENDERBUFFER_OES, layer.get()));
    EXPECT_FALSE(other->presentRenderbuffer(GL_RENDERBUFFER_OES));
}

}  // namespace
