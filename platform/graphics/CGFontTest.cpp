#include "platform/graphics/CGFont.h"

#include "platform/graphics/CTFont.h"
#include "platform/graphics/FontResources.h"
#include "platform/graphics/TextDrawing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of the gauge face, owned by the test; the provider's release
// callback records that the font gave them back.
class GaugeFaceBytes : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = pathForFontResource("Diavlo_MEDIUM_II_37", "otf");
        ASSERT_FALSE(path.empty()) << "the gauge face (fonts-b612) is not installed";
        bytes_ = fileBytes(path);
        ASSERT_FALSE(bytes_.empty());
    }

    CGDataProviderRef provider()
    {
        return CGDataProviderCreateWithData(&released_, bytes_.data(), bytes_.size(),
                                            [](void* info, const void*, std::size_t) { *static_cast<bool*>(info) = true; });
    }

    std::string bytes_;
    bool released_ = false;
};

TEST_F(GaugeFaceBytes, FileBytesMakeTheInstalledFamilysFontAtTheAskedOrDefaultSize)
{
    CGDataProviderRef data = provider();
    CGFontRef font = CGFontCreateWithDataProvider(data);
    CGDataProviderRelease(data);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->familyName(), "B612");

    CTFontRef unsized = CTFontCreateWithGraphicsFont(font, 0);
    CTFontRef twenty = CTFontCreateWithGraphicsFont(font, 20);
    ASSERT_NE(unsized, nullptr);
    ASSERT_NE(twenty, nullptr);
    EXPECT_EQ(CTFontGetSize(unsized), 12);
    EXPECT_EQ(CTFontGetSize(twenty), 20);
    EXPECT_GT(twenty->advance("1234"), unsized->advance("1234"));
    CTFontRelease(unsized);
    CTFontRelease(twenty);
    CGFontRelease(font);
}

// FreeType reads the face from its bytes whenever a glyph is needed: the
// font must not depend on the caller's bytes once it is made.
TEST_F(GaugeFaceBytes, FontOutlivesTheBytesItWasMadeFrom)
{
    CGDataProviderRef data = provider();
    CGFontRef font = CGFontCreateWithDataProvider(data);
    CGDataProviderRelease(data);
    EXPECT_TRUE(released_);
    ASSERT_NE(font, nullptr);
    const std::size_t size = bytes_.size();
    bytes_.assign(size, '\0');
    bytes_.clear();
    bytes_.shrink_to_fit();
    CTFontRef text = CTFontCreateWithGraphicsFont(font, 16);
    CGFontRelease(font);
    CTFontRef copy = CTFontCreateCopyWithSize(text, 30);
    CTFontRelease(text);
    EXPECT_GT(copy->advance("PSI 1234"), 0);
    CTFontRelease(copy);
}

TEST(CGFontTest, BytesThatAreNoFontMakeNone)
{
    const std::string notAFont = "OTTO but not a font at all";
    CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, notAFont.data(), notAFont.size(), nullptr);
    EXPECT_EQ(CGFontCreateWithDataProvider(data), nullptr);
    CGDataProviderRelease(data);
    CGDataProviderRef empty = CGDataProviderCreateWithData(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(CGFontCreateWithDataProvider(empty), nullptr);
    CGDataProviderRelease(empty);
    EXPECT_EQ(CGFontCreateWithDataProvider(nullptr), nullptr);
    EXPECT_EQ(CTFontCreateWithGraphicsFont(nullptr, 12), nullptr);
}

TEST(FontResourcesTest, OnlyNamedResourcesOfTheirTypeResolve)
{
    EXPECT_FALSE(pathForFontResource("Diavlo_MEDIUM_II_37", "otf").empty());
    EXPECT_EQ(pathForFontResource("Diavlo_MEDIUM_II_37", "ttf"), "");
    EXPECT_EQ(pathForFontResource("../Diavlo_MEDIUM_II_37", "otf"), "");
    EXPECT_EQ(pathForFontResource("No Such Resource", "otf"), "");
}

} // namespace
