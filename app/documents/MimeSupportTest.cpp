#include "app/documents/MimeSupport.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/ui/UIImage.h"

namespace {

TEST(MimeSupport, ExtensionsFindTheirTypeWhateverTheirCase)
{
    const struct {
        const char* extension;
        std::optional<std::string> mime;
    } cases[] = {
        {"pdf", "application/pdf"},
        {"PDF", "application/pdf"},
        {"Kml", "application/vnd.google-earth.kml+xml"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pps", std::nullopt},
        {"vcf", "text/vcard"},
        {"exe", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MimeSupport::extToMime(c.extension), c.mime) << c.extension;
}

TEST(MimeSupport, TheTableHoldsEighteenTypesEachWithOneExtension)
{
    const std::vector<std::string>& types = MimeSupport::supportedTypes();
    EXPECT_EQ(std::set<std::string>(types.begin(), types.end()).size(), 18u);
    EXPECT_EQ(MimeSupport::mimesToExt().at("text/x-vcard"), "vcf");
    EXPECT_EQ(MimeSupport::mimesToExt().at("image/jpeg"), "jpg");
}

TEST(MimeSupport, KnownTypesWithAPictureHaveTheirImageAndOthersNone)
{
    EXPECT_TRUE(MimeSupport::imageForType("application/pdf"));
    EXPECT_TRUE(MimeSupport::imageForType("Application/PDF"));
    EXPECT_FALSE(MimeSupport::imageForType("audio/mpeg")) << "no mp3.png among the resources";
    EXPECT_FALSE(MimeSupport::imageForType("application/x-unknown"));
    EXPECT_FALSE(MimeSupport::imageForType(""));
}

}  // namespace
