// SplashViewController: the screen from launch until the root screen exists:
// the launch image, the version and a progress bar with a one-line progress
// text. It runs the start-up loading on an operation queue of its own: the
// waypoint databases, then the file-sharing folder's documents, then the
// hand-over to the application delegate on the main thread.
#pragma once

#include <functional>

#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/UIViewController.h"

class SplashViewController : public UIViewController {
public:
    static constexpr char kLoadProgressNotification[] = "UPDATE_LOAD_PROGRESSION";

    // The loading steps, run in order on the splash queue's thread, and the
    // hand-over, run on the main thread.
    struct Loading {
        std::function<void()> loadDatabase;
        std::function<void()> importItems;
        std::function<void()> loadControllers;
    };
    static Ref<SplashViewController> createController(Loading loading);
    ~SplashViewController() override;

    void updateLoadProgression(NSNotification* notification);
    // Posts "UPDATE_LOAD_PROGRESSION" {"message", "progression": 1.0} on the
    // main thread and waits until it is delivered.
    void notifyMessageOnMainThread(const char* message);
    void loadControllers();
    void setupSplashUIWithOrientationChange(bool orientationChange, bool byUser);

    // Ends the loading (the queue's thread joined); the hand-over may still
    // be due on the main run loop.
    void waitUntilLoaded();

    UIProgressView* progressView() const noexcept { return progressView_.get(); }
    UILabel* progressLabel() const noexcept { return progressLabel_.get(); }
    UILabel* versionLabel() const noexcept { return versionLabel_.get(); }
    UIView* progressGroup() const noexcept { return progressGroup_.get(); }
    UIImageView* imageView() const noexcept { return imageView_.get(); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

private:
    explicit SplashViewController(Loading loading) : loading_(std::move(loading)) {}

    Loading loading_;
    Ref<UIImageView> imageView_;
    Ref<UIProgressView> progressView_;
    Ref<UILabel> progressLabel_;
    Ref<UILabel> versionLabel_;
    Ref<UIView> progressGroup_;
    Ref<UIImage> theImage_;
    Ref<NSOperationQueue> aQueue_;
    bool viewDidAppear_ = false;
    UIInterfaceOrientation laidOutOrientation_ = UIInterfaceOrientationPortrait;
};
