/*
 * Runs the notepad: one shared view that shows one board at a time above a lock layer, takes
 * one-finger strokes, and switches, hides or erases boards by three-finger gestures. A board's
 * strokes pass between layers through its file, so a board is saved before its layer is replaced
 * and loaded when a new layer is made. Positions set inside withoutAnimation jump, while those set
 * outside it slide. Layers that slide out are removed later by delayed blocks, and the counter
 * shown_ lets a pending hide notice that the notepad was shown again.
 */
#include "app/documents/ScratchView.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"

namespace {

// Changes made inside are shown at once, without the layers' implicit slides.
template <class Changes>
void withoutAnimation(Changes changes)
{
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    changes();
    CATransaction::commit();
}

}  // namespace

ScratchView* ScratchView::sharedViewWithFrame(CGRect frame)
{
    // The view is created on the first call only; later calls just give it the new frame.
    static ScratchView* const shared = keptForever(new ScratchView(frame));
    shared->setFrame(frame);
    return shared;
}

ScratchView::ScratchView(CGRect frame) : UIView(frame)
{
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());

    auto erase = makeRef<UITapGestureRecognizer>([this](UIGestureRecognizer*) { clearCurrentBoard(); });
    erase->setNumberOfTapsRequired(3);
    erase->setNumberOfTouchesRequired(3);
    addGestureRecognizer(erase);
    // Pairs each swipe direction with the method it calls. Three fingers are required so that a
    // one-finger stroke is not taken for a swipe.
    const struct {
        unsigned direction;
        void (ScratchView::*action)();
    } swipes[] = {
        {UISwipeGestureRecognizerDirectionUp, &ScratchView::switchNextBoard},
        {UISwipeGestureRecognizerDirectionDown, &ScratchView::switchPreviousBoard},
        {UISwipeGestureRecognizerDirectionRight, &ScratchView::hideBoard},
    };
    for (const auto& swipe : swipes) {
        auto recognizer = makeRef<UISwipeGestureRecognizer>(
            [this, action = swipe.action](UIGestureRecognizer*) { (this->*action)(); });
        recognizer->setDirection(swipe.direction);
        recognizer->setNumberOfTouchesRequired(3);
        addGestureRecognizer(recognizer);
    }
}

Ref<ScratchLayer> ScratchView::newBoardLayer(int board, CGPoint position)
{
    Ref<ScratchLayer> made = ScratchLayer::layerForBoard(board, this);
    made->setFrame(bounds());
    // Setting the frame also moves a layer, so the position has to come after it.
    made->setPosition(position);
    return made;
}

void ScratchView::showBoard(int)
{
    // A hide still waiting for its delay sees a changed number and leaves the view on screen.
    ++shown_;
    // Shown again while on screen: the board is kept and its layers made anew.
    if (currentLayer_)
        currentLayer_->saveToFile();
    replaceCurrentLayerWith(nullptr);
    if (lockLayer_)
        lockLayer_->removeFromSuperlayer();
    const double w = bounds().size.width, h = bounds().size.height;
    withoutAnimation([&] {
        lockLayer_ = ActionLayer::actionLayer();
        lockLayer_->setLockImage(UIImage::imageNamed("ScreenLock.png"));
        lockLayer_->setActionImage(UIImage::imageNamed("ScreenErase.png"));
        lockLayer_->setFrame(bounds());
        // Added before the board, so the lock layer lies beneath the strokes.
        layer()->addSublayer(lockLayer_);
        lockLayer_->setNeedsDisplay();
        // Both start off the right edge and slide in.
        currentLayer_ = newBoardLayer(currentBoard_, CGPointMake(1.5 * w, h / 2));
        lockLayer_->setPosition(CGPointMake(1.5 * w, h / 2));
        layer()->addSublayer(currentLayer_);
        currentLayer_->loadFromFile();
    });
    // Outside withoutAnimation this change slides: in a 320 wide view the centre goes from 480 to
    // 160.
    currentLayer_->setPosition(CGPointMake(w / 2, h / 2));
    lockLayer_->setPosition(CGPointMake(w / 2, h / 2));
}

void ScratchView::hideBoard()
{
    if (!superview())
        return;
    if (currentLayer_)
        currentLayer_->saveToFile();
    const double w = bounds().size.width, h = bounds().size.height;
    for (CALayer* slid : {static_cast<CALayer*>(currentLayer_.get()), static_cast<CALayer*>(lockLayer_.get())})
        if (slid)
            slid->setPosition(CGPointMake(1.5 * w, h / 2));
    // Once slid out the notepad leaves the screen, unless it was shown again meanwhile.
    const unsigned hiding = ++shown_;
    // The block holds this reference so that the view outlives the delay.
    Ref<ScratchView> keep(this);
    NSRunLoop::mainRunLoop()->performAfterDelay(
        [keep, hiding] {
            // If this hide took number 5 and showBoard then raised it to 6, the block does
            // nothing.
            if (keep->shown_ != hiding)
                return;
            keep->replaceCurrentLayerWith(nullptr);
            withoutAnimation([&] {
                // Removes whatever is left, including an old board still waiting for its own
                // removal after a switch. Each pass shortens the list, so the loop ends.
                while (!keep->layer()->sublayers().empty())
                    keep->layer()->sublayers().back()->removeFromSuperlayer();
            });
            keep->lockLayer_ = nullptr;
            keep->removeFromSuperview();
        },
        kHideDelay);
}

void ScratchView::switchNextBoard() { switchBoard(+1); }

void ScratchView::switchPreviousBoard() { switchBoard(-1); }

void ScratchView::switchBoard(int step)
{
    if (!currentLayer_ || !lockLayer_)
        return;
    // The old layer is dropped after the switch, so the file is what brings its strokes back.
    currentLayer_->saveToFile();
    // Adding the count keeps the left side from going negative: from board 0 back gives (0 - 1 +
    // 6) % 6 = 5, and from board 5 on gives 12 % 6 = 0.
    currentBoard_ = (currentBoard_ + step + ScratchLayer::kBoardCount) % ScratchLayer::kBoardCount;
    const double w = bounds().size.width, h = bounds().size.height;
    const CGPoint below = CGPointMake(w / 2, 1.5 * h), above = CGPointMake(w / 2, -h / 2);
    Ref<ScratchLayer> next;
    withoutAnimation([&] {
        // The next board comes in from below while the old one leaves at the top; stepping back
        // reverses both.
        next = newBoardLayer(currentBoard_, step > 0 ? below : above);
        layer()->addSublayer(next);
        next->loadFromFile();
    });
    // This reference, copied into the delayed block, keeps the old layer alive after currentLayer_
    // moves on.
    Ref<ScratchLayer> old = currentLayer_;
    old->setPosition(step > 0 ? above : below);
    next->setPosition(CGPointMake(w / 2, h / 2));
    // The finger writes on the new board at once; the old one goes once it has slid out.
    currentLayer_ = next;
    NSRunLoop::mainRunLoop()->performAfterDelay([old] { withoutAnimation([&] { old->removeFromSuperlayer(); }); },
                                               kSwitchDelay);
}

void ScratchView::clearCurrentBoard()
{
    if (currentLayer_)
        currentLayer_->clearBoard();
}

void ScratchView::replaceCurrentLayerWith(Ref<ScratchLayer> replacement)
{
    withoutAnimation([&] {
        // A replacement that is the current layer itself stays in the layer tree.
        if (currentLayer_ && currentLayer_ != replacement)
            currentLayer_->removeFromSuperlayer();
    });
    currentLayer_ = std::move(replacement);
}

void ScratchView::refreshLayout()
{
    for (CALayer* layer : {static_cast<CALayer*>(currentLayer_.get()), static_cast<CALayer*>(lockLayer_.get())})
        if (layer) {
            layer->setFrame(bounds());
            layer->setNeedsDisplay();
        }
}

void ScratchView::touchesBegan(const UITouchSet& touches)
{
    if (touches.empty() || !currentLayer_)
        return;
    // A further finger means a gesture, so the mark begun by the first finger is dropped and moves
    // are ignored until the touch ends.
    if (touches.size() > 1) {
        touchMode_ = 1;
        originalTouch_ = touches.front();
        currentLayer_->dropStroke();
        return;
    }
    const CGPoint point = touches.front()->locationInView(this);
    // A touch in the top left corner, edges included, erases the board and starts no stroke, so
    // its moves and lift add nothing.
    if (point.x >= 0 && point.x <= kEraseCorner && point.y >= 0 && point.y <= kEraseCorner) {
        clearCurrentBoard();
        return;
    }
    currentLayer_->beginStroke(point);
}

void ScratchView::touchesMoved(const UITouchSet& touches)
{
    if (touchMode_ != 0 || touches.size() != 1 || !currentLayer_)
        return;
    currentLayer_->addPoint(touches.front()->locationInView(this));
}

void ScratchView::endMultiTouch()
{
    touchMode_ = 0;
    originalTouch_ = nullptr;
}

void ScratchView::touchesEnded(const UITouchSet& touches)
{
    if (touchMode_ == 1) {
        endMultiTouch();
        return;
    }
    // A lift without a stroke, as after the erase corner or on a board that was switched in
    // meanwhile, must not commit anything.
    if (touches.empty() || !currentLayer_ || !currentLayer_->hasCurrentStroke())
        return;
    // The lift point is added first, because commitPath moves the bytes away.
    currentLayer_->appendPoint(touches.front()->locationInView(this));
    currentLayer_->commitPath();
}

void ScratchView::touchesCancelled(const UITouchSet&)
{
    if (touchMode_ == 1) {
        endMultiTouch();
        return;
    }
    // A cancelled stroke is thrown away, unlike a lifted one, which is kept.
    if (currentLayer_)
        currentLayer_->dropStroke();
}
