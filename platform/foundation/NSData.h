#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// An immutable copy of a run of bytes.
class NSData : public NSObject {
public:
    static Ref<NSData> dataWithBytes(const void* bytes, std::size_t length);
    // The whole file; nil when it cannot be read.
    static Ref<NSData> dataWithContentsOfFile(const std::string& path, Ref<NSError>* error);

    // Writes the bytes to a new file beside the path, with the given
    // permissions, flushed to disk, and renames it into place: a failure
    // leaves whatever was at the path as it was.
    [[nodiscard]] bool writeToFile(const std::string& path, mode_t permissions, Ref<NSError>* error) const;

    const void* bytes() const noexcept { return bytes_.data(); }
    std::size_t length() const noexcept { return bytes_.size(); }

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;

private:
    explicit NSData(std::string bytes);

    const std::string bytes_;
};
