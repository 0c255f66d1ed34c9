/*
 * Provides one process-wide screen controller with a black-backed EAGLView. glView() asks for the
 * view, which loadView() makes, and its cast holds only because loadView() sets an EAGLView; an
 * override that makes another view would break it.
 */
#include "app/terrain/ZR3DViewController.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

ZR3DViewController* ZR3DViewController::sharedController()
{
    // Kept for the process, like the GL context it will hold.
    static ZR3DViewController* const shared = [] {
        auto* made = new ZR3DViewController();
        made->retain();
        return made;
    }();
    return shared;
}

ZR3DViewController::ZR3DViewController()
{
    setTitle(NSString::stringWithUTF8String(kIdentifier));
    tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
}

EAGLView* ZR3DViewController::glView() { return static_cast<EAGLView*>(view()); }

void ZR3DViewController::loadView()
{
    auto view = makeRef<EAGLView>(defaultViewFrame());
    view->setBackgroundColor(UIColor::blackColor());
    setView(view);
}
