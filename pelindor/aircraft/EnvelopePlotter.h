// The envelope chart of a weight-and-balance calculation: the envelope
// filled, a grid with arm and weight labels, the zero-fuel point (a cross)
// and the take-off point (a square), and with the legend a key under the
// chart. The picture's coordinates grow rightwards and upwards from its
// lower left corner.
#pragma once

#include <cstdint>
#include <vector>

#include "qlx/core/BaseObject.h"

class BaseColor;
class BaseDrawString;
class BaseImage;
class WBCalculation;

class EnvelopePlotter : public BaseObject {
public:
    // Steps of the grid in arm and weight units; a range that would need more
    // than 16 steps gets a coarser one.
    EnvelopePlotter(WBCalculation* calculation, float scale, int armStep, int weightStep);
    ~EnvelopePlotter() override;

    const char* className() const override;

    // Computes the figures, then draws the chart into a new image (owned by
    // the current pool); empty but for the frame when the envelope has fewer
    // than two points.
    BaseImage* renderImage(bool legend);

    // The laid-out ranges and steps (NaN ranges until laid out).
    double armMin() const { return armMin_; }
    double weightMin() const { return weightMin_; }
    double armRange() const { return armRange_; }
    double weightRange() const { return weightRange_; }
    int armStep() const { return armStep_; }
    int weightStep() const { return weightStep_; }
    uint32_t imageWidth() const { return imageWidth_; }
    uint32_t imageHeight() const { return imageHeight_; }
    // An arm label of the last rendering: its value and the left end and
    // width of its box, in picture coordinates.
    struct ArmLabel {
        float value;
        double x;
        double width;
    };
    const std::vector<ArmLabel>& armLabels() const { return armLabels_; }
    // Where a data point lands in the picture.
    float xForArm(double arm) const;
    float yForWeight(double weight) const;

private:
    // Lays out the ranges and fills the envelope; false when there is none.
    bool drawEnvelope(BaseImage* image);
    void drawGrid(BaseImage* image);
    // Every second grid line gets a label; every fourth, eighth… when the
    // labels would otherwise touch. Each box holds its whole text and stays
    // inside the picture.
    std::vector<ArmLabel> layOutArmLabels(int lineCount) const;
    BaseDrawString* newLabel(BaseString* text) const;
    void drawPoints(BaseImage* image, bool legend);
    void drawLegend(BaseImage* image);
    // Draws a label into a rectangle given from the top of the picture.
    void drawLabel(BaseImage* image, BaseString* text, double x, double yFromTop, double width, double height);

    WBCalculation* calculation_;
    double armMin_;
    double weightMin_;
    double armRange_;
    double weightRange_;
    float pxPerArm_ = 0;
    float pxPerWeight_ = 0;
    float scale_;
    uint32_t imageWidth_;
    uint32_t imageHeight_;
    double marginLeft_;
    double marginBottom_;
    double marginRight_;
    double marginTop_;
    int armStep_;
    int weightStep_;
    float armMarginFraction_ = 0.2f;
    float weightMarginFraction_ = 0.2f;
    float fontSize_;
    BaseColor* textColor_;
    float markerSize_ = 0;
    std::vector<ArmLabel> armLabels_;
};
