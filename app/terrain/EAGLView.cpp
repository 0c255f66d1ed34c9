#include "app/terrain/EAGLView.h"

void EAGLView::updateSize(double width, double height)
{
    const CGRect frame = this->frame();
    setFrame(CGRectMake(frame.origin.x, frame.origin.y, width, height));
}
