#include "pelindor/aircraft/EnvelopePlotter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pelindor/aircraft/WBCalculation.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseGeometry.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"

namespace {

// A coarser step when the range would need more than 16 of them.
int fittedStep(double range, int step)
{
    if (static_cast<int>(range / step) > 16)
        return static_cast<int>(std::ceil(range * 0.0625));
    return step;
}

// Widens the range to whole steps around the points, with a margin of a
// fraction of a step on either side.
void layOutAxis(double& minimum, double& range, int step, float marginFraction)
{
    minimum -= static_cast<float>(step * marginFraction);
    const float remainder = std::fmod(static_cast<float>(minimum), static_cast<float>(step));
    range = step * static_cast<int>((range + remainder) / step + 2 * (marginFraction + 0.5));
    minimum = step * static_cast<int>(minimum / step);
}

// The plain number text of a value, as the property-list form writes it.
BaseString* numberText(float value)
{
    auto* number = new (0) BaseNumber(static_cast<double>(value));
    return number->toString(BaseFormatQuotedPropertyList);
}

BaseImage* newImage(uint32_t width, uint32_t height)
{
    auto* image = new (0) BaseImage();
    return image->createContext(static_cast<int32_t>(width), static_cast<int32_t>(height)) ? image : nullptr;
}

} // namespace

EnvelopePlotter::EnvelopePlotter(WBCalculation* calculation, float scale, int armStep, int weightStep)
    : calculation_(retain(calculation)),
      armMin_(std::numeric_limits<double>::quiet_NaN()),
      weightMin_(std::numeric_limits<double>::quiet_NaN()),
      armRange_(std::numeric_limits<double>::quiet_NaN()),
      weightRange_(std::numeric_limits<double>::quiet_NaN()),
      scale_(scale),
      imageWidth_(static_cast<unsigned>(scale * 295)),
      imageHeight_(static_cast<unsigned>(scale * 300)),
      marginLeft_(40.0 * scale),
      marginBottom_(40.0 * scale),
      marginRight_(10.0 * scale),
      marginTop_(10.0 * scale),
      armStep_(std::max(armStep, 1)),
      weightStep_(std::max(weightStep, 1)),
      fontSize_(11 * scale),
      textColor_(retain(BaseColor::colorWithRGBA(0, 0, 0, 1)))
{
}

EnvelopePlotter::~EnvelopePlotter()
{
    release(textColor_);
    release(calculation_);
}

const char* EnvelopePlotter::className() const { return "EnvelopePlotter"; }

float EnvelopePlotter::xForArm(double arm) const
{
    return static_cast<float>(marginLeft_ + (static_cast<float>(arm) - armMin_) * pxPerArm_);
}

float EnvelopePlotter::yForWeight(double weight) const
{
    return static_cast<float>(marginBottom_ + (static_cast<float>(weight) - weightMin_) * pxPerWeight_);
}

BaseImage* EnvelopePlotter::renderImage(bool legend)
{
    calculation_->compute();
    BaseImage* image = newImage(imageWidth_, imageHeight_);
    if (!image)
        return nullptr;
    if (drawEnvelope(image)) {
        drawGrid(image);
        drawPoints(image, legend);
    }
    return image;
}

bool EnvelopePlotter::drawEnvelope(BaseImage* image)
{
    const auto points = calculation_->envelopePoints();
    if (points.empty())
        return false;
    // The two points are part of the box, so that both show on the chart.
    auto* extent = new BaseDrawPath();
    extent->moveTo(points[0].first, points[0].second);
    for (const auto& [arm, weight] : points)
        extent->lineTo(arm, weight);
    extent->closePath();
    for (const auto& [arm, weight] : {std::pair {calculation_->zeroFuelArm(), calculation_->zeroFuelWeight()},
                                      std::pair {calculation_->takeOffArm(), calculation_->takeOffWeight()}}) {
        extent->moveTo(arm, weight);
        extent->lineTo(arm, weight);
    }
    const BaseRect box = extent->boundingBox();
    release(extent);
    armMin_ = box.x;
    weightMin_ = box.y;
    armRange_ = box.width;
    weightRange_ = box.height;
    armStep_ = fittedStep(armRange_, armStep_);
    weightStep_ = fittedStep(weightRange_, weightStep_);
    layOutAxis(armMin_, armRange_, armStep_, armMarginFraction_);
    layOutAxis(weightMin_, weightRange_, weightStep_, weightMarginFraction_);
    pxPerArm_ = static_cast<float>((imageWidth_ - marginLeft_ - marginRight_) / armRange_);
    pxPerWeight_ = static_cast<float>((imageHeight_ - marginBottom_ - marginTop_) / weightRange_);

    auto* polygon = new BaseDrawPath();
    polygon->moveTo(xForArm(points[0].first), yForWeight(points[0].second));
    for (size_t i = 1; i < points.size(); ++i)
        polygon->lineTo(xForArm(points[i].first), yForWeight(points[i].second));
    polygon->closePath();
    polygon->fill(image->context(), BaseStyle::styleWithColor(BaseColor::colorWithRGBA255(247, 237, 210, 255), 1, 0));
    release(polygon);
    return true;
}

BaseDrawString* EnvelopePlotter::newLabel(BaseString* text) const
{
    auto* label = new BaseDrawString(text, BaseFont::helveticaFont(fontSize_));
    label->setFillColor(textColor_);
    label->setStrokeColor(BaseColor::clearColor(), 1);
    return label;
}

void EnvelopePlotter::drawLabel(BaseImage* image, BaseString* text, double x, double yFromTop, double width,
                                double height)
{
    BaseDrawString* label = newLabel(text);
    label->drawInImage(image, x, image->height() - yFromTop - height, width, height);
    release(label);
}

std::vector<EnvelopePlotter::ArmLabel> EnvelopePlotter::layOutArmLabels(int lineCount) const
{
    const double minimumWidth = std::max(19.0, armStep_ * pxPerArm_ * 1.4);
    const double gap = fontSize_ * 0.25;
    std::vector<ArmLabel> labels;
    for (int every = 2;; every *= 2) {
        labels.clear();
        for (int i = 0; i < lineCount; i += every) {
            const auto arm = static_cast<float>(armMin_ + i * armStep_);
            BaseDrawString* label = newLabel(numberText(arm));
            const double width = std::max(minimumWidth, label->size().width);
            release(label);
            // The outer labels are pulled back inside the picture.
            const double x = std::max(0.0, std::min(xForArm(arm) - width / 2.5, imageWidth_ - width));
            labels.push_back({arm, x, width});
        }
        bool apart = true;
        for (size_t k = 1; k < labels.size(); ++k)
            apart = apart && labels[k - 1].x + labels[k - 1].width + gap <= labels[k].x;
        if (apart || every >= lineCount)
            return labels;
    }
}

void EnvelopePlotter::drawGrid(BaseImage* image)
{
    auto* lines = new BaseDrawPath();
    const float top = yForWeight(weightMin_ + weightRange_);
    const float bottom = yForWeight(weightMin_);
    const float left = xForArm(armMin_);
    const float right = xForArm(armMin_ + armRange_);

    const int armLines = static_cast<int>(armRange_ / armStep_ + 1);
    for (int i = 0; i < armLines; ++i) {
        const float x = xForArm(static_cast<float>(armMin_ + i * armStep_));
        lines->moveTo(x, bottom);
        lines->lineTo(x, top);
    }
    armLabels_ = layOutArmLabels(armLines);
    BaseImage* armStrip = newImage(imageWidth_, static_cast<uint32_t>(marginBottom_ - 5 * scale_));
    if (armStrip) {
        for (const ArmLabel& label : armLabels_)
            drawLabel(armStrip, numberText(label.value), label.x, 0, label.width, armStrip->height());
        armStrip->drawInRect(0, 0, imageWidth_, armStrip->height(), image->context());
    }

    BaseImage* weightStrip = newImage(static_cast<uint32_t>(marginLeft_), imageHeight_);
    const double labelHeight = weightStep_ * pxPerWeight_;
    const int weightLines = static_cast<int>(weightRange_ / weightStep_ + 1);
    for (int j = 0; j < weightLines; ++j) {
        const auto weight = static_cast<float>(weightMin_ + j * weightStep_);
        const float y = yForWeight(weight);
        lines->moveTo(left, y);
        lines->lineTo(right, y);
        if (j % 2 == 0 && weightStrip)
            drawLabel(weightStrip, numberText(weight), marginLeft_ * 0.125, imageHeight_ - y - labelHeight / 2.5,
                      marginLeft_, labelHeight);
    }
    if (weightStrip)
        weightStrip->drawInRect(0, 0, marginLeft_, imageHeight_, image->context());

    lines->stroke(image->context(), BaseStyle::styleWithColor(BaseColor::colorWithRGBA255(239, 214, 191, 255), 1, 0));
    release(lines);
}

namespace {

void strokeCross(CGContextRef context, float x, float y, float size, BaseColor* color)
{
    auto* cross = new BaseDrawPath();
    cross->moveTo(x - size, y - size);
    cross->lineTo(x + size, y + size);
    cross->moveTo(x - size, y + size);
    cross->lineTo(x + size, y - size);
    cross->stroke(context, BaseStyle::styleWithColor(color, size, 0));
    BaseObject::release(cross);
}

void square(CGContextRef context, float x, float y, float half, BaseStyle* style, bool filled)
{
    auto* path = new BaseDrawPath();
    path->addRect({x - half, y - half, 2.0 * half, 2.0 * half});
    if (filled)
        path->fill(context, style);
    else
        path->stroke(context, style);
    BaseObject::release(path);
}

BaseColor* red() { return BaseColor::colorWithRGBA(1, 0, 0, 1); }
BaseColor* blue() { return BaseColor::colorWithRGBA(0, 0, 1, 1); }
BaseColor* black() { return BaseColor::colorWithRGBA(0, 0, 0, 1); }

} // namespace

void EnvelopePlotter::drawPoints(BaseImage* image, bool legend)
{
    markerSize_ = (legend ? 4 : 2) * scale_;
    const float s = markerSize_;
    CGContextRef context = image->context();
    const float zeroFuelX = xForArm(calculation_->zeroFuelArm());
    const float zeroFuelY = yForWeight(calculation_->zeroFuelWeight());
    const float takeOffX = xForArm(calculation_->takeOffArm());
    const float takeOffY = yForWeight(calculation_->takeOffWeight());
    if (legend) {
        strokeCross(context, zeroFuelX, zeroFuelY, s, red());
        square(context, takeOffX, takeOffY, s, BaseStyle::styleWithColor(blue(), 1, 0), true);
        drawLegend(image);
        return;
    }
    auto* circle = new BaseDrawPath();
    circle->addCircle(zeroFuelX, zeroFuelY, 2 * s);
    circle->stroke(context, BaseStyle::styleWithColor(black(), s, 0));
    release(circle);
    square(context, takeOffX, takeOffY, 2 * s, BaseStyle::styleWithColor(black(), s, 0), false);
}

void EnvelopePlotter::drawLegend(BaseImage* image)
{
    const auto stripWidth = static_cast<uint32_t>(imageWidth_ - marginLeft_ - marginRight_);
    const auto stripHeight = static_cast<uint32_t>(marginBottom_ * 0.5);
    BaseImage* strip = newImage(stripWidth, stripHeight);
    if (!strip)
        return;
    const float crossX = stripWidth * 0.5f * 0.25f * scale_;
    const float middle = stripHeight * 0.5f;
    strokeCross(strip->context(), crossX, middle, markerSize_, red());
    drawLabel(strip, BaseString::constantString("zero fuel"), crossX + 10 * scale_, 2 * scale_, stripWidth,
              stripHeight);
    const float squareX = crossX + stripWidth * 0.5f;
    square(strip->context(), squareX, middle, markerSize_, BaseStyle::styleWithColor(blue(), 1, 0), true);
    drawLabel(strip, BaseString::constantString("take off"), squareX + 10 * scale_, 2 * scale_, stripWidth,
              stripHeight);
    strip->drawInRect(marginLeft_, 0, stripWidth, stripHeight, image->context());
}
