// DataSharingController, the web-transfer server the settings' web-site
// switch runs: the site folder ("www" of the caches) served on the port of the
// setting "webServerPort" (8080 by default), and the two status texts the
// settings screen shows. Starting it also rebuilds the login manager's users
// and allowed identities, with the pairing secret as the only password. The
// WebDAV share and the page's module requests are not served yet: WebDAV stays
// "WebDAV : Inactive", a request with a query gets the static answer, and a
// method other than GET and HEAD is refused (PelindorHTTPResponse).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "qlx/core/BaseRef.h"

class WebServer;

class DataSharingController {
public:
    static constexpr const char* kWebPortKey = "webServerPort";
    static constexpr int kDefaultWebPort = 8080;
    static constexpr const char* kWebDAVPortKey = "webDAVServerPort";
    static constexpr int kDefaultWebDAVPort = 9090;

    static DataSharingController* sharedController();

    // Starts the site unless it runs; the login is rebuilt either way.
    void startWebServer();
    // Stops whatever runs.
    void stopServer();
    bool isWebServerRunning() const;
    // The port listened on while running; 0 otherwise.
    uint16_t webServerPort() const;

    const std::string& serverAddress() const noexcept { return serverAddress_; }
    const std::string& DAVAddress() const noexcept { return DAVAddress_; }
    // Where the site's files live.
    static std::string serverPath();

private:
    DataSharingController() = default;

    BaseRef<WebServer> webServer_;
    std::string serverAddress_ = "Web server : Inactive";
    std::string DAVAddress_ = "WebDAV : Inactive";
};
