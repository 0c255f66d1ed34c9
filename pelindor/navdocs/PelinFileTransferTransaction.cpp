#include "pelindor/navdocs/PelinFileTransferTransaction.h"

#include "pelindor/navdocs/StoragePathCodec.h"

bool PelinFileTransferTransaction::lingersAfterEnd()
{
    return false;
}

BaseString* PelinFileTransferTransaction::resolveRequestedPath(BaseString* requested)
{
    return StoragePathCodec::resolvePeerPath(requested);
}

const char* PelinFileTransferTransaction::className() const
{
    return "PelinFileTransferTransaction";
}
