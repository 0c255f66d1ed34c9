#include "app/documents/DataSharingController.h"

#include "app/documents/PelindorWebServer.h"
#include "app/documents/SyncServer.h"
#include "platform/foundation/NSString.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/storage/StoragePathsObjc.h"

DataSharingController* DataSharingController::sharedController()
{
    // Lives for the process: the settings screen and the delegate keep asking it.
    static DataSharingController& shared = *new DataSharingController();
    return &shared;
}

std::string DataSharingController::serverPath()
{
    Ref<NSString> folder = StoragePathsObjc::cachedFolderNamed(NSString::stringWithUTF8String("www").get());
    return folder ? folder->text() : std::string();
}

void DataSharingController::startWebServer()
{
    BaseAutoreleasePool pool;
    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
    if (!webServer_) {
        const std::string root = serverPath();
        const long port = settings->integerForKeyWithDefault(BaseString::stringWithCString(kWebPortKey), kDefaultWebPort);
        BaseRef<WebServer> server = adoptRef<WebServer>(new PelindorWebServer());
        server->setRootPathAndPort(BaseString::stringWithCString(root.c_str()), static_cast<uint16_t>(port));
        if (!root.empty() && port >= 0 && port <= 65535 && server->start()) {
            webServer_ = server;
            serverAddress_ = std::string("Web site URL: ") + server->url()->cString();
        } else {
            serverAddress_ = "Web server error : try again later";
        }
    }
    SyncServer::configureLogin(settings);
}

void DataSharingController::stopServer()
{
    if (webServer_) {
        webServer_->stop();
        webServer_ = nullptr;
        serverAddress_ = "Web server : Inactive";
    }
}

bool DataSharingController::isWebServerRunning() const
{
    return webServer_ != nullptr;
}

uint16_t DataSharingController::webServerPort() const
{
    return webServer_ ? webServer_->port() : 0;
}
