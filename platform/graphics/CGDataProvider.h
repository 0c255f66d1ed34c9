#pragma once

#include "platform/foundation/NSObject.h"

#include <cstddef>

// Bytes handed to the image decoders. The provider does not copy them: the
// caller keeps them alive until the release callback (if any) is called.
class CGDataProvider : public NSObject {
public:
    using ReleaseCallback = void (*)(void* info, const void* data, std::size_t size);
    CGDataProvider(void* info, const void* data, std::size_t size, ReleaseCallback release)
        : info_(info), data_(data), size_(size), release_(release)
    {
    }
    ~CGDataProvider() override;

    const void* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void* info_;
    const void* data_;
    std::size_t size_;
    ReleaseCallback release_;
};

using CGDataProviderRef = CGDataProvider*;

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProvider::ReleaseCallback release);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);
