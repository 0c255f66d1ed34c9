#pragma once

#include "app/terrain/EAGLView.h"
#include "platform/ui/UIViewController.h"

// The 3D view's screen: the registry's 3D module, whose view is the GL view.
// Main thread only.
class ZR3DViewController : public UIViewController {
public:
    static constexpr char kIdentifier[] = "3D View";
    static constexpr char kTabImage[] = "3D_tab.png";

    // Made on first use and kept for the process.
    static ZR3DViewController* sharedController();
    ZR3DViewController();

    const char* identifier() const noexcept { return kIdentifier; }
    // The view, loaded on first use.
    EAGLView* glView();

protected:
    void loadView() override;
};
