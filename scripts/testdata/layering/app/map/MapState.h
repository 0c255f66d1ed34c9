#pragma once
// Not a screen, though it was one: class MapState : public UIView {
class MapState : public NSObject {
};
