#include "platform/graphics/CGDataProvider.h"

#include "platform/graphics/CGObject.h"

CGDataProvider::~CGDataProvider()
{
    if (release_)
        release_(info_, data_, size_);
}

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProvider::ReleaseCallback release)
{
    return cgCreated(new CGDataProvider(info, data, size, release));
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider) { return cgRetain(provider); }
void CGDataProviderRelease(CGDataProviderRef provider) { cgRelease(provider); }
