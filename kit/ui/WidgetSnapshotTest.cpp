// Writes pictures of the shell's widgets into the build folder's "snapshots",
// for a person to look at: the striped banner, the gradient buttons in both
// states, the count badge, and a screen under the brightness overlay at
// several levels, and a form cell in each of its states. Each picture is read
// back from its file and sampled where a person would look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/BadgeImage.h"
#include "kit/ui/GradientButton.h"
#include "kit/ui/UITextInputCell.h"
#include "kit/ui/UINoEventView.h"
#include "kit/ui/VectorStripedView.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewSnapshot.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawString.h"

namespace {

// Pixels per point of the pictures written.
constexpr double kScale = 2;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

bool isRed(Rgba p) { return p.r > 200 && p.g < 80 && p.b < 80; }
bool isWhite(Rgba p) { return p.r > 225 && p.g > 225 && p.b > 225; }
bool isDark(Rgba p) { return p.r < 80 && p.g < 80 && p.b < 80; }

// The colour a fraction of the way from one colour to another.
Rgba mix(Rgba from, Rgba to, double fraction)
{
    auto channel = [fraction](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * fraction + 0.5); };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a)};
}

// A written picture as read back from its file, sampled in points.
class Picture {
public:
    explicit Picture(std::unique_ptr<TestBitmap> bitmap) : bitmap_(std::move(bitmap)), pixels_(bitmap_->pixels()) {}

    CGSize sizeInPoints() const { return {pixels_.width() / kScale, pixels_.height() / kScale}; }
    Rgba at(double x, double y) const { return pixels_.at(pixel(x), pixel(y)); }
    // The pixels of the area (points) that pass the test.
    template <class Test>
    int count(CGRect area, Test test) const
    {
        return pixels_.count(pixel(CGRectGetMinX(area)), pixel(CGRectGetMinY(area)), pixel(CGRectGetMaxX(area)),
                             pixel(CGRectGetMaxY(area)), test);
    }
    // The box (points) around the pixels of the area that pass the test; empty when none does.
    template <class Test>
    CGRect box(CGRect area, Test test) const
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!pixels_.box(pixel(CGRectGetMinX(area)), pixel(CGRectGetMinY(area)), pixel(CGRectGetMaxX(area)),
                         pixel(CGRectGetMaxY(area)), test, left, top, right, bottom))
            return CGRectZero;
        return CGRectMake(left / kScale, top / kScale, (right + 1 - left) / kScale, (bottom + 1 - top) / kScale);
    }

private:
    static int pixel(double points) { return static_cast<int>(points * kScale); }

    std::unique_ptr<TestBitmap> bitmap_;
    PixelProbe pixels_;
};

class WidgetSnapshotTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        UINoEventView::sharedView()->setBrightness(1);
        window.reset();
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }
    // Writes the view's picture and reads the file back; nil when either fails.
    std::unique_ptr<Picture> write(UIView* view, const std::string& name)
    {
        const std::string path = BuildFolders::snapshots() + "/" + name;
        EXPECT_TRUE(UIViewSnapshot::writePNG(view, path, kScale));
        std::unique_ptr<TestBitmap> bitmap = TestBitmap::readPNG(path);
        if (!bitmap)
            return nullptr;
        auto picture = std::make_unique<Picture>(std::move(bitmap));
        EXPECT_EQ(picture->sizeInPoints(), view->bounds().size) << name;
        return picture;
    }

    TemporaryDevice device;
    Ref<UIWindow> window;
};

// The gradient buttons of the sheet: where each one is and the colours its
// type and state give it.
struct ButtonLook {
    int type;
    bool highlighted;
    const char* title;
    Rgba top, bottom, border;
    CGRect frame() const { return CGRectMake(10 + 155 * type, highlighted ? 120 : 65, 145, 44); }
};

const ButtonLook kButtons[] = {
    {0, false, "Delete", {254, 0, 0, 255}, {141, 0, 0, 255}, {158, 0, 0, 255}},
    {0, true, "Pressed", {214, 0, 0, 255}, {121, 0, 0, 255}, {158, 0, 0, 255}},
    {1, false, "Activate", {5, 140, 245, 255}, {1, 93, 230, 255}, {0, 0, 248, 255}},
    {1, true, "Pressed", {0, 110, 215, 255}, {0, 63, 200, 255}, {0, 0, 248, 255}},
};

TEST_F(WidgetSnapshotTest, Widgets)
{
    BaseAutoreleasePool pool;
    auto sheet = makeRef<UIView>(CGRectMake(0, 0, 320, 250));
    sheet->setBackgroundColor(UIColor::whiteColor());
    const CGRect captioned = CGRectMake(0, 10, 320, 24), plain = CGRectMake(0, 40, 320, 12);
    auto banner = makeRef<VectorStripedView>(captioned);
    banner->setDisplayText(nsString("NOT FOR NAVIGATION"));
    sheet->addSubview(banner);
    sheet->addSubview(makeRef<VectorStripedView>(plain));
    for (const ButtonLook& look : kButtons) {
        auto button = makeRef<GradientButton>(look.frame());
        button->setGradientType(look.type);
        button->setTitle(nsString(look.title), UIControlStateNormal);
        button->setHighlighted(look.highlighted);
        sheet->addSubview(button);
    }
    auto* badge = new BadgeImage(BaseString::stringWithFormat("%i %s", 3, "Updates"), 14, nullptr, true);
    auto badgeView = makeRef<UIImageView>(UIImage::imageWithCGImage(badge->cgImage()));
    BaseObject::release(badge);
    badgeView->setFrame({{10, 185}, badgeView->image()->size()});
    sheet->addSubview(badgeView);
    std::unique_ptr<Picture> picture = write(sheet.get(), "kit-widgets.png");
    ASSERT_TRUE(picture);
    auto notWhite = [](Rgba p) { return p != kWhite; };

    {
        SCOPED_TRACE("banners");
        // Half way down a banner of height h its first black band runs from
        // h/2 to 3h/2, the yellow gap after it from 3h/2 to 5h/2.
        for (const CGRect& frame : {captioned, plain}) {
            const double h = frame.size.height, middle = CGRectGetMidY(frame);
            EXPECT_EQ(picture->at(h, middle), kBlack) << "banner at " << frame.origin.y;
            EXPECT_EQ(picture->at(2 * h, middle), kYellow) << "banner at " << frame.origin.y;
        }
        // Nothing of them spills onto the sheet above, between or below.
        EXPECT_EQ(picture->count(CGRectMake(0, 0, 320, 10), notWhite), 0);
        EXPECT_EQ(picture->count(CGRectMake(0, 34, 320, 6), notWhite), 0);
        EXPECT_EQ(picture->count(CGRectMake(0, 52, 320, 13), notWhite), 0);
        // The caption: red over a white shadow, centred, and only on the captioned banner.
        const CGRect red = picture->box(captioned, isRed);
        ASSERT_FALSE(CGRectIsEmpty(red));
        EXPECT_NEAR(CGRectGetMidX(red), 160, 2);
        EXPECT_GT(red.size.width, 150);
        // The white copy shows past the red one's right and bottom edges, one point further.
        const CGRect shadow = picture->box(captioned, isWhite);
        ASSERT_FALSE(CGRectIsEmpty(shadow));
        EXPECT_NEAR(CGRectGetMaxX(shadow) - CGRectGetMaxX(red), 1, 0.5);
        EXPECT_NEAR(CGRectGetMaxY(shadow) - CGRectGetMaxY(red), 1, 0.5);
        EXPECT_EQ(picture->count(plain, isRed), 0);
        EXPECT_EQ(picture->count(plain, isWhite), 0);
    }

    for (const ButtonLook& look : kButtons) {
        SCOPED_TRACE(std::string("button ") + look.title + " of type " + std::to_string(look.type));
        const CGRect frame = look.frame();
        const double x = frame.origin.x, y = frame.origin.y, h = frame.size.height;
        // Left of the title the gradient runs from its top colour to its bottom colour.
        for (double down : {4.0, h / 2, h - 4}) {
            const Rgba expected = mix(look.top, look.bottom, down / h);
            EXPECT_TRUE(nearly(picture->at(x + 8, y + down), expected, 4))
                << picture->at(x + 8, y + down) << " at " << down << " down, expected " << expected;
        }
        EXPECT_TRUE(nearly(picture->at(x + 0.25, y + h / 2), look.border, 2)) << picture->at(x + 0.25, y + h / 2);
        // The rounded corner lets the sheet through; the sheet around is untouched.
        EXPECT_EQ(picture->at(x, y), kWhite);
        EXPECT_EQ(picture->at(x - 2, y + h / 2), kWhite);
        EXPECT_EQ(picture->at(x + 10, y + h + 2), kWhite);
        // The white title sits in the middle.
        const CGRect title = picture->box(CGRectInset(frame, 2, 2), isWhite);
        ASSERT_FALSE(CGRectIsEmpty(title));
        EXPECT_NEAR(CGRectGetMidX(title), CGRectGetMidX(frame), 2);
        EXPECT_NEAR(CGRectGetMidY(title), CGRectGetMidY(frame), 3);
    }

    {
        SCOPED_TRACE("badge");
        const CGRect frame = badgeView->frame();
        const double middle = CGRectGetMidY(frame);
        EXPECT_EQ(picture->at(frame.origin.x + 6, middle), kOpaqueRed);
        EXPECT_EQ(picture->at(frame.origin.x, frame.origin.y), kWhite);  // outside the rounded corner
        EXPECT_EQ(picture->at(CGRectGetMaxX(frame) + 4, middle), kWhite);
        // The number, in white, fills its own place at the start of the text;
        // the red fill shows in the blank before the word.
        auto width = [](const char* part) {
            auto* measure = new BaseDrawString(BaseString::stringWithCString(part), BaseFont::helveticaFont(14));
            const double w = measure->size().width;
            BaseObject::release(measure);
            return w;
        };
        const double textX = frame.origin.x + 10, textY = frame.origin.y + 4, textHeight = frame.size.height - 8;
        const double number = width("3"), blank = width("3 Updates") - width("Updates") - number;
        EXPECT_GT(picture->count(CGRectMake(textX, textY, number, textHeight), isWhite), 10);
        EXPECT_EQ(picture->count(CGRectMake(textX + number + blank / 2, textY, 0.5, textHeight), isWhite), 0);
    }
}

TEST_F(WidgetSnapshotTest, BrightnessOverlayLevels)
{
    UIDeviceProfile profile = UIDeviceProfile::phone();
    profile.brightnessControl = false;
    UIDevice::currentDevice()->setProfile(profile);
    window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::colorWithRed(0.55, 0.75, 0.95, 1));
    const CGRect labelFrame = CGRectMake(20, 200, 280, 40);
    auto label = makeRef<UILabel>(labelFrame);
    label->setText(nsString("Moving map"));
    label->setTextAlignment(NSTextAlignmentCenter);
    window->addSubview(label);
    window->makeKeyAndVisible();
    const Rgba sky{140, 191, 242, 255};
    int previous = 3 * 256;
    for (float level : {1.0f, 0.7f, 0.4f, 0.1f}) {
        SCOPED_TRACE(level);
        UINoEventView::sharedView()->setBrightness(level);
        std::unique_ptr<Picture> picture =
            write(window.get(), "kit-brightness-" + std::to_string(static_cast<int>(level * 100 + 0.5f)) + ".png");
        ASSERT_TRUE(picture);
        // A black veil of opacity 1 - level leaves level of every colour,
        // evenly over the whole screen but the label.
        const Rgba dimmed = mix(kBlack, sky, level);
        const Rgba seen = picture->at(30, 100);
        EXPECT_TRUE(nearly(seen, dimmed, 2)) << seen << ", expected " << dimmed;
        auto differs = [&](Rgba p) { return !nearly(p, seen, 2); };
        EXPECT_EQ(picture->count(window->bounds(), differs), picture->count(labelFrame, differs));
        // The label's dark text stays in the middle of its frame at every level.
        const int lightness = seen.r + seen.g + seen.b;
        const CGRect ink = picture->box(labelFrame, [&](Rgba p) { return p.r + p.g + p.b < lightness / 2; });
        ASSERT_FALSE(CGRectIsEmpty(ink));
        EXPECT_NEAR(CGRectGetMidX(ink), CGRectGetMidX(labelFrame), 2);
        EXPECT_NEAR(CGRectGetMidY(ink), CGRectGetMidY(labelFrame), 3);
        // Each level darker than the one before.
        EXPECT_LT(lightness, previous);
        previous = lightness;
    }
}

// Empty with its placeholder, filled and valid, invalid, being edited, with
// a unit and a picture, and with its hint shown.
TEST_F(WidgetSnapshotTest, FormCellStates)
{
    window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::colorWithRed(0.94, 0.94, 0.96, 1));
    window->makeKeyAndVisible();
    const char* captions[] = {"Callsign", "Speed", "Route", "Remarks", "Fuel", "Level"};
    std::vector<Ref<UITextInputCell>> cells;
    for (std::size_t i = 0; i < 6; ++i) {
        auto cell = makeRef<UITextInputCell>("form");
        cell->setFrame(CGRectMake(0, 20 + 52 * static_cast<double>(i), 320, 44));
        cell->label()->setText(nsString(captions[i]));
        cell->textField()->setPlaceholder(nsString("required"));
        window->addSubview(cell);
        cells.push_back(cell);
    }
    cells[1]->setInput(NSNumber::numberWithDouble(1234.5));
    cells[2]->setInput(nsString("EDDF DCT"));
    cells[2]->setBackgroundColor(cells[2]->invalidInputBgColor());
    cells[2]->textField()->adjustTextColor(false);
    cells[3]->setInput(nsString("VFR"));
    cells[4]->setInput(NSNumber::numberWithDouble(68));
    cells[4]->postfix()->setText(nsString("l"));
    cells[4]->cellImage()->setImage(UIViewSnapshot::imageOfView(makeRef<VectorStripedView>(CGRectMake(0, 0, 30, 30)).get(), 1));
    cells[5]->setInput(nsString("FL065"));
    cells[5]->setHintText(nsString("Flight level or altitude"));
    for (const auto& cell : cells)
        cell->layoutIfNeeded();
    ASSERT_TRUE(UIDriver::tap(cells[5]->info()));
    ASSERT_TRUE(UIDriver::tap(cells[3]->textField()));
    std::unique_ptr<Picture> picture = write(window.get(), "kit-form-cells.png");
    cells[3]->textField()->resignFirstResponder();
    ASSERT_TRUE(picture);

    // Each cell between its caption and its field (x 140), and the grouped
    // background below it; then the text in its field.
    enum class Ink { placeholder, accepted, refused };
    const Rgba invalid{238, 180, 180, 255}, grouped{240, 240, 245, 255};
    const std::pair<Rgba, Ink> looks[] = {
        {kWhite, Ink::placeholder}, {kWhite, Ink::accepted}, {invalid, Ink::refused},
        {kWhite, Ink::accepted},    {kWhite, Ink::accepted},
    };
    auto isGrey = [](Rgba p) { return p.r > 100 && p.r < 200 && std::abs(p.r - p.g) < 8 && std::abs(p.r - p.b) < 8; };
    for (std::size_t i = 0; i < std::size(looks); ++i) {
        SCOPED_TRACE(captions[i]);
        const auto& [background, ink] = looks[i];
        const CGRect frame = cells[i]->frame();
        const Rgba between = picture->at(140, frame.origin.y + 6);
        EXPECT_TRUE(nearly(between, background, 2)) << between;
        EXPECT_TRUE(nearly(picture->at(140, CGRectGetMaxY(frame) + 4), grouped, 2));
        const CGRect field = CGRectOffset(cells[i]->textField()->frame(), 0, frame.origin.y);
        const int red = picture->count(field, isRed), dark = picture->count(field, isDark);
        EXPECT_EQ(red > 0, ink == Ink::refused);
        EXPECT_EQ(dark > 0, ink == Ink::accepted);
        if (ink == Ink::placeholder) {
            EXPECT_GT(picture->count(field, isGrey), 0);
        }
    }
    // The hint lies over the last cell: dark, with its text in white.
    const CGRect level = cells[5]->frame();
    EXPECT_TRUE(isDark(picture->at(140, level.origin.y + 6))) << picture->at(140, level.origin.y + 6);
    EXPECT_GT(picture->count(CGRectInset(level, 4, 4), isWhite), 0);
    // The picture of the fuel cell sits before its caption; the others' captions take its place.
    EXPECT_EQ(picture->at(cells[4]->cellImage()->frame().origin.x + 3, cells[4]->frame().origin.y + 18), kYellow);
    EXPECT_EQ(picture->at(13, cells[3]->frame().origin.y + 18), kWhite);
}

}  // namespace
