// ObstaclesSymbols: the sixteen obstacle pictures of the images folder, and
// the choice of one for an obstacle dictionary by its height above ground,
// type and lighting. Read-only after construction, from any thread.
#pragma once

#include <atomic>

#include "qlx/core/BaseObject.h"

class BaseDictionary;
class BaseImage;

class ObstaclesSymbols : public BaseObject {
public:
    static constexpr int kImageCount = 16;
    // Type codes 0 to kTypeCount - 1 may have a picture of their own.
    static constexpr int kTypeCount = 33;
    // Metres above ground from which the tall-obstacle pictures are used
    // (more than 152 m, about 500 ft).
    static constexpr int kTallObstacleHeight = 153;

    // The singleton, made on first use.
    static ObstaclesSymbols* sharedSymbols();
    // The file names, in index order.
    static const char* const* imageFileNames();
    // The picture index of an obstacle; -1 for none.
    static int imageIndexForObstacle(int type, int ground, bool lit);

    // A set of its own (tests); the application uses the singleton.
    ObstaclesSymbols();
    ~ObstaclesSymbols() override;
    const char* className() const override;

    // Borrowed; null for types without a picture and for pictures that did
    // not load.
    BaseImage* imageForObstacle(const BaseDictionary* obstacle) const;

private:
    static std::atomic<ObstaclesSymbols*> shared_;
    BaseImage* images_[kImageCount] = {};
};
