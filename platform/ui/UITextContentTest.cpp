// The label, the text field and the text view take their text, font, colour
// and alignment the same way; one table runs every case over the three kinds.
#include "platform/ui/UITextContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/NSStringText.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/ViewTestSupport.h"

namespace {


struct TextKind {
    std::string name;
    std::function<Ref<UIView>(CGRect frame)> make;
    // What text() answers with no text: null for a label, "" for an input.
    bool answersNullText;
};

const std::vector<TextKind>& textKinds()
{
    static const std::vector<TextKind> all{
        {"label", [](CGRect frame) { return Ref<UIView>(makeRef<UILabel>(frame)); }, true},
        {"text field", [](CGRect frame) { return Ref<UIView>(makeRef<UITextField>(frame)); }, false},
        {"text view", [](CGRect frame) { return Ref<UIView>(makeRef<UITextView>(frame)); }, false},
    };
    return all;
}

UITextContent* contentOf(UIView* view) { return dynamic_cast<UITextContent*>(view); }

// The box around the strongly red pixels of a picture of the view; empty (width 0) without any.
CGRect redInk(UIView* view)
{
    const ViewPixels pixels(view);
    const int width = static_cast<int>(view->bounds().size.width), height = static_cast<int>(view->bounds().size.height);
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (const Rgba p = pixels.at(x, y); p.r > 150 && p.g < 90 && p.b < 90) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? CGRectZero : CGRectMake(left, top, right - left + 1, bottom - top + 1);
}

TEST(UITextContentTest, StartsAsTheSystemTextAndNullsFallBackToIt)
{
    for (const TextKind& kind : textKinds()) {
        SCOPED_TRACE(kind.name);
        Ref<UIView> view = kind.make(CGRectMake(0, 0, 200, 40));
        UITextContent* content = contentOf(view.get());
        ASSERT_NE(content, nullptr);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "as made" : "after nulls");
            EXPECT_EQ(content->text() == nullptr, kind.answersNullText);
            if (content->text()) {
                EXPECT_EQ(content->text()->text(), "");
            }
            ASSERT_NE(content->font(), nullptr);
            EXPECT_EQ(content->font()->pointSize(), 17);
            EXPECT_FALSE(content->font()->isBold());
            ASSERT_NE(content->textColor(), nullptr);
            EXPECT_EQ((std::vector<double>{content->textColor()->red(), content->textColor()->green(),
                                           content->textColor()->blue(), content->textColor()->alpha()}),
                      (std::vector<double>{0, 0, 0, 1}));
            EXPECT_EQ(content->textAlignment(), NSTextAlignmentLeft);

            content->setText(nsString("Fuel"));
            content->setFont(UIFont::boldSystemFontOfSize(30));
            content->setTextColor(UIColor::redColor());
            EXPECT_EQ(content->text()->text(), "Fuel");
            EXPECT_EQ(content->font()->pointSize(), 30);
            EXPECT_EQ(content->textColor()->red(), 1);
            content->setText(nullptr);
            content->setFont(nullptr);
            content->setTextColor(nullptr);
        }
    }
}

TEST(UITextContentTest, EverySetterAsksTheViewToRedraw)
{
    const std::vector<std::pair<std::string, std::function<void(UITextContent*)>>> setters{
        {"text", [](UITextContent* c) { c->setText(nsString("QNH 1013")); }},
        {"font", [](UITextContent* c) { c->setFont(UIFont::systemFontOfSize(12)); }},
        {"colour", [](UITextContent* c) { c->setTextColor(UIColor::redColor()); }},
        {"alignment", [](UITextContent* c) { c->setTextAlignment(NSTextAlignmentRight); }},
    };
    for (const TextKind& kind : textKinds())
        for (const auto& [name, set] : setters) {
            SCOPED_TRACE(kind.name + " " + name);
            Ref<UIView> view = kind.make(CGRectMake(0, 0, 200, 40));
            ViewPixels drawn(view.get());  // drawing clears the request
            ASSERT_FALSE(view->layer()->needsDisplay());
            set(contentOf(view.get()));
            EXPECT_TRUE(view->layer()->needsDisplay());
        }
}

TEST(UITextContentTest, TextIsDrawnInItsColourAndFontWhereItsAlignmentPutsIt)
{
    for (const TextKind& kind : textKinds()) {
        SCOPED_TRACE(kind.name);
        Ref<UIView> view = kind.make(CGRectMake(0, 0, 240, 60));
        UITextContent* content = contentOf(view.get());
        content->setText(nsString("WW"));
        EXPECT_EQ(redInk(view.get()).size.width, 0);  // black by default

        content->setTextColor(UIColor::redColor());
        content->setFont(UIFont::systemFontOfSize(12));
        const CGRect left = redInk(view.get());
        ASSERT_GT(left.size.width, 0);
        EXPECT_LT(CGRectGetMaxX(left), 80);

        content->setTextAlignment(NSTextAlignmentRight);
        const CGRect right = redInk(view.get());
        ASSERT_GT(right.size.width, 0);
        EXPECT_GT(right.origin.x, 160);

        content->setTextAlignment(NSTextAlignmentCenter);
        const CGRect centre = redInk(view.get());
        EXPECT_NEAR(CGRectGetMidX(centre), 120, 4);

        content->setFont(UIFont::systemFontOfSize(30));
        EXPECT_GT(redInk(view.get()).size.height, centre.size.height * 2);
    }
}

}  // namespace
