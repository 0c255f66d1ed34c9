// BaseURL's loading of whole contents, kept with the HTTP client so that the
// URL value itself knows nothing of transfers.
#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseURL.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"

BaseBuffer* BaseURL::loadContents(BaseURL* url)
{
    if (!url)
        return nullptr;
    BaseString* scheme = url->scheme();
    if (scheme->view() == "http" || scheme->view() == "https") {
        auto request = BaseRef<BaseCurlHttpRequest>::adopt(new BaseCurlHttpRequest());
        request->setTimeout(url->timeout());
        BaseBuffer* response = request->performGet(url->absoluteString(), nullptr);
        return response ? autorelease(retain(response)) : nullptr;
    }
    if (scheme->view() == "file") {
        auto file = BaseRef<BaseFile>::adopt(new BaseFile(url->path(), BaseFileModeAny));
        return file->exists() ? file->readAll() : nullptr;
    }
    return nullptr;
}

BaseBuffer* BaseURL::loadContentsOfString(BaseString* text)
{
    return loadContents(BaseURL::urlWithString(text, false));
}
