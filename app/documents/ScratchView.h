// ScratchView: the notepad laid over the tablet's main screen. The pilot
// writes with one finger on one of six boards; three-finger gestures step to
// the next (up) or previous (down) board, erase it (triple tap) or hide the
// notepad (right). A touch in the top-left corner, where the erase symbol is,
// erases too. A board is saved when it is switched, hidden or erased.
// Main thread only.
#pragma once

#include "app/documents/ActionLayer.h"
#include "app/documents/ScratchLayer.h"
#include "platform/ui/UIView.h"

class ScratchView : public UIView {
public:
    // The corner that erases the board, in points from the top left.
    static constexpr double kEraseCorner = 64;
    // How long a hide's and a switch's slides last before the layers that slid out go.
    static constexpr double kHideDelay = 0.5;
    static constexpr double kSwitchDelay = 1.65;

    // The one notepad, made on first use; every call sets its frame.
    static ScratchView* sharedViewWithFrame(CGRect frame);

    int currentBoard() const noexcept { return currentBoard_; }
    ScratchLayer* currentLayer() const noexcept { return currentLayer_.get(); }
    ActionLayer* lockLayer() const noexcept { return lockLayer_.get(); }
    int touchMode() const noexcept { return touchMode_; }

    // Lays the overlay and the shown board over the view (the argument is not used).
    void showBoard(int board);
    // Saves the board and takes the notepad off screen; nothing when it is not on one.
    void hideBoard();
    void switchNextBoard();
    void switchPreviousBoard();
    void clearCurrentBoard();
    void replaceCurrentLayerWith(Ref<ScratchLayer> layer);
    // The board and the overlay follow the view's bounds (after a rotation).
    void refreshLayout();

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

    explicit ScratchView(CGRect frame);

private:
    // Saves the shown board and slides in the one `step` boards away.
    void switchBoard(int step);
    void endMultiTouch();
    Ref<ScratchLayer> newBoardLayer(int board, CGPoint position);

    int currentBoard_ = 0;
    Ref<ScratchLayer> currentLayer_;
    Ref<ActionLayer> lockLayer_;
    int touchMode_ = 0;
    Ref<UITouch> originalTouch_;
    // Counts the shows and hides, so that a hide's late clean-up skips a notepad shown again.
    unsigned shown_ = 0;
};
