#pragma once

#include "platform/ui/UIView.h"

class UIProgressView : public UIView {
public:
    explicit UIProgressView(CGRect frame = CGRectZero) : UIView(frame) {}

    float progress() const noexcept { return progress_; }
    void setProgress(float progress);

    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    float progress_ = 0;
};
