// ScratchLayer: one board of the notepad. Its strokes are runs of points
// (x and y as little-endian 32-bit floats, in the notepad view's points),
// drawn as white lines and kept in "NotepadBoard_<n>.dat" of the documents
// folder, an XML property list of one data element per stroke, oldest first.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/CGPath.h"
#include "platform/ui/CALayer.h"

class UIView;

class ScratchLayer : public CALayer {
public:
    static constexpr int kBoardCount = 6;
    static constexpr double kLineWidth = 7.0;
    // How far around a growing stroke's box a move redraws: left and right, top and bottom.
    static constexpr double kStrokeMarginX = 64;
    static constexpr double kStrokeMarginY = 16;

    static Ref<ScratchLayer> layerForBoard(int tag, UIView* owner);
    ~ScratchLayer() override;

    int tag() const noexcept { return tag_; }
    UIView* owner() const noexcept { return owner_; }
    // The board's file; forming it also makes the empty folder "Notepad" beside it.
    static std::string boardPath(int tag);

    // The finished strokes, oldest first.
    const std::vector<std::string>& pointsToDraw() const noexcept { return pointsToDraw_; }
    // The stroke being drawn, if any.
    bool hasCurrentStroke() const noexcept { return hasCurrentStorage_; }
    CGPathRef currentPath() const noexcept { return currentPath_; }

    // A stroke starts at the point: a new stroke and a new path.
    void beginStroke(CGPoint point);
    // Extends the stroke in progress; nothing without one.
    void addPoint(CGPoint point);
    // Appends the point to the stroke in progress without drawing to it (the lift).
    void appendPoint(CGPoint point);
    // Drops the stroke in progress.
    void dropStroke();

    void createPath();
    void resetPath();
    // Keeps the stroke in progress, if any, among the finished ones; drops the path and redraws.
    void commitPath();
    void saveToFile();
    // A missing or unreadable file reads as an empty board.
    void loadFromFile();
    // Drops every stroke and saves the empty board.
    void clearBoard();

    void drawInContext(CGContextRef context) override;

private:
    ScratchLayer(int tag, UIView* owner);

    const int tag_;
    UIView* const owner_;  // not retained: the view owns its layers
    std::vector<std::string> pointsToDraw_;
    std::string currentStorage_;
    bool hasCurrentStorage_ = false;
    CGMutablePathRef currentPath_ = nullptr;
};
