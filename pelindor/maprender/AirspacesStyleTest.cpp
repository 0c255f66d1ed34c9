/*
 * Checks the airspace styles through the settings store, the way the program changes them. Each
 * test makes one style object, writes a setting and at once reads the styles, the design or the
 * number of notifications, so it relies on the store telling its observers before the write
 * returns. The fixture detaches the object from the store at the end.
 */
#include "pelindor/maprender/AirspacesStyle.h"

#include <gtest/gtest.h>

#include <memory>

#include "pelindor/maprender/AirspaceDrawingTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/testing/BaseStringText.h"

namespace {

class AirspacesStyleTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed. The store holds the style while it observes, so
    // without this call dropping the reference below would not free it.
    ~AirspacesStyleTest() override
    {
        if (style)
            style->stopObservingSettings();
    }
    void set(const char* key, int value) { BaseUserDefaults::standardUserDefaults(1)->setIntegerForKey(value, baseString(key)); }
    AirspacesStyle* made()
    {
        // The counter is attached after construction, so notifications posted by the constructor
        // are not in its count.
        style = adoptRef(new AirspacesStyle());
        updates = std::make_unique<PostCounter>("AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION", style.get());
        return style.get();
    }

    // Members are destroyed in reverse order: the style reference goes first, then the counter,
    // the pool and last the device.
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    std::unique_ptr<PostCounter> updates;
    BaseRef<AirspacesStyle> style;
};

struct Components {
    float r, g, b, a;
};

// A failed ASSERT leaves only this helper, not the test that called it, so the caller has to check
// for null again before using the style.
void expectColour(const BaseStyle* style, Components expected, const std::string& what)
{
    ASSERT_NE(style, nullptr) << what;
    ASSERT_NE(style->color(), nullptr) << what;
    float r, g, b, a;
    style->color()->getComponents(&r, &g, &b, &a);
    EXPECT_NEAR(r, expected.r, 1e-3) << what;
    EXPECT_NEAR(g, expected.g, 1e-3) << what;
    EXPECT_NEAR(b, expected.b, 1e-3) << what;
    EXPECT_NEAR(a, expected.a, 1e-3) << what;
}

// Whether a stroke of the style along a 100-point line leaves gaps.
bool strokesDashed(BaseStyle* style)
{
    DrawingImage image(120, 20);
    BaseDrawPath* line = BaseObject::autorelease(new BaseDrawPath());
    line->moveTo(10.0, 10.0);
    line->lineTo(110.0, 10.0);
    line->stroke(image.context(), style);
    // The window is 96 by 2, so a solid line of width 2 covers all 192 pixels, and a dash of 10 on
    // and 3 off covers fewer. It starts and ends 2 points inside the line to keep the line's ends
    // out. A thinner solid line would also count as dashed, so this suits only outlines of width
    // 2.
    return image.pixels().coveredIn(12, 9, 108, 11) < (108 - 12) * 2;
}

// Rows of one design stand together, so the tables are rebuilt only when the design number
// changes. The lower limit matters only in the last four rows, which sit on both sides of 700 and
// 1200 ft.
TEST_F(AirspacesStyleTest, EveryDesignHasItsTable)
{
    struct Row {
        int design, zoneClass, lowerLimit;
        Components border;
        bool dashed;
        Components shading;
        float width;
        bool clipInside, filled;
    };
    const Row rows[] = {
        {0, 1, 0, {1, 0, 0, 1}, false, {1, 0, 0, 0.35f}, 25, true, false},
        {0, 4, 0, {0, 0, 1, 1}, false, {0, 0, 1, 0.35f}, 25, true, false},
        // E and F show only their outline.
        {0, 5, 0, {0, 0, 1, 1}, false, {0, 0, 1, 0}, 25, true, false},
        {0, 6, 0, {0, 0, 1, 1}, false, {0, 0, 1, 0}, 25, true, false},
        {0, 20, 0, {0, 0, 1, 1}, true, {0, 0, 1, 0.35f}, 25, true, false},
        {0, 28, 0, {1, 1, 0, 1}, false, {1, 1, 0, 0.35f}, 25, true, false},
        // Control zones are always filled in design 1.
        {1, 20, 0, {0, 0, 1, 1}, true, {0.9f, 0.3f, 0, 0.35f}, 25, true, true},
        {1, 3, 0, {0, 0, 1, 1}, false, {0, 0, 1, 0.35f}, 25, true, false},
        {2, 1, 0, {0, 0, 1, 1}, false, {0, 0, 1, 0.35f}, 28, true, false},
        {2, 2, 0, {0, 0, 1, 1}, false, {0, 0, 1, 0.35f}, 15, true, false},
        {2, 3, 0, {0.5f, 0, 0.17f, 1}, false, {0.5f, 0, 0.17f, 0.35f}, 15, true, false},
        {2, 4, 0, {0, 0, 1, 1}, true, {0, 0, 1, 0.35f}, 28, true, false},
        {2, 6, 0, {0, 0.5f, 0, 1}, false, {0, 0.5f, 0, 0.35f}, 28, true, false},
        {2, 23, 0, {0.6f, 0.25f, 0.6f, 1}, false, {0.6f, 0.25f, 0.6f, 0.35f}, 25, true, false},
        // Class E by its lower limit: the dashed blue outline below 700 ft,
        // then the wide purple and blue bands as outlines.
        {2, 5, 699, {0, 0, 1, 1}, true, {0.5f, 0, 0.17f, 0.35f}, 0, true, false},
        {2, 5, 700, {0.5f, 0, 0.17f, 0.35f}, false, {0.5f, 0, 0.17f, 1}, 2, false, false},
        {2, 5, 1199, {0.5f, 0, 0.17f, 0.35f}, false, {0.5f, 0, 0.17f, 1}, 2, false, false},
        {2, 5, 1200, {0, 0, 1, 0.35f}, false, {0, 0, 1, 1}, 2, false, false},
    };
    made();
    for (const Row& row : rows) {
        set("airspaces", row.design);
        const std::string what = "design " + std::to_string(row.design) + " class " + std::to_string(row.zoneClass) + " at "
                                 + std::to_string(row.lowerLimit);
        // Looked up again for every row, because a change of design releases the styles handed out
        // before.
        BaseStyle* border = style->borderStyleFor(row.zoneClass, row.lowerLimit);
        BaseStyle* shading = style->shadingStyleFor(row.zoneClass, row.lowerLimit);
        expectColour(border, row.border, what);
        expectColour(shading, row.shading, what);
        // expectColour has already recorded the failure; this only keeps the checks below from
        // using a null pointer.
        if (!border || !shading)
            continue;
        // The wide bands that serve as outlines are clipped inside: a lone
        // line shows nothing of them.
        if (border->clipInside())
            EXPECT_FLOAT_EQ(border->lineWidth(), 45.0f) << what;
        else
            EXPECT_EQ(strokesDashed(border), row.dashed) << what;
        EXPECT_FLOAT_EQ(shading->lineWidth(), row.width) << what;
        EXPECT_EQ(shading->clipInside() != 0, row.clipInside) << what;
        EXPECT_EQ(shading->filled() != 0, row.filled) << what;
    }
}

// Covers both ways to get null: -1, 31 and 1000 fail the range check, while 0, 8, 15, 29 and 30
// are valid indexes whose slots no design fills. The two lower limits show that a limit does not
// lend such a class a style.
TEST_F(AirspacesStyleTest, ClassesWithoutAStyleAnswerNullInEveryDesign)
{
    made();
    for (int design : {0, 1, 2}) {
        set("airspaces", design);
        for (int zoneClass : {-1, 0, 8, 15, 29, 30, 31, 1000})
            for (int lower : {0, 1500}) {
                EXPECT_EQ(style->shadingStyleFor(zoneClass, lower), nullptr) << design << " " << zoneClass;
                EXPECT_EQ(style->borderStyleFor(zoneClass, lower), nullptr) << design << " " << zoneClass;
            }
        // The restricted classes' bands exist, painted or plain.
        for (int zoneClass : {16, 17, 18})
            EXPECT_NE(style->shadingStyleFor(zoneClass, 0), nullptr) << design << " " << zoneClass;
    }
}

// The settings are written before the object exists, so the first checks show that the constructor
// reads them. After that each write is compared with the count taken at the start.
TEST_F(AirspacesStyleTest, OnlyARealChangeIsAnnounced)
{
    set("airspaces", 2);
    set("airspaceShading", 0);
    made();
    EXPECT_EQ(style->design(), 2);
    EXPECT_FALSE(style->shadingEnabled());
    const int atStart = updates->posts;

    // An unknown design draws design 0 but keeps the value.
    set("airspaces", 5);
    EXPECT_EQ(style->design(), 5);
    EXPECT_EQ(updates->posts, atStart + 1);
    // Class 3 tells the designs apart: blue in design 0, purple in design 2, which was active
    // before.
    expectColour(style->borderStyleFor(3, 0), {0, 0, 1, 1}, "design 0 C");
    set("airspaces", 0);
    // Going from 5 to 0 gives the same tables, yet it is announced because the stored number
    // differs.
    EXPECT_EQ(updates->posts, atStart + 2);
    set("airspaces", 0);
    EXPECT_EQ(updates->posts, atStart + 2);

    set("airspaceShading", 0);
    EXPECT_EQ(updates->posts, atStart + 2);
    set("airspaceShading", 1);
    EXPECT_TRUE(style->shadingEnabled());
    EXPECT_EQ(updates->posts, atStart + 3);
    // Other keys are not its business.
    set("zonesAlt", 3000);
    EXPECT_EQ(updates->posts, atStart + 3);
}

}  // namespace
