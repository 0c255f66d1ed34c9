#include "platform/ui/UIImage.h"

UIImage::UIImage(CGSize size, double scale, std::string name) : size_(size), scale_(scale), name_(std::move(name)) {}

Ref<UIImage> UIImage::imageWithSize(CGSize size, double scale) { return Ref<UIImage>(new UIImage(size, scale, "")); }
