// webserver_bench: serves a folder with the base library's web server on
// 127.0.0.1 and a given port until SIGINT or SIGTERM, for load tests
// (scripts/bench-webserver). It answers exactly as the system's web page
// server does: a plain WebServer with its default responder; with "--webdav",
// as the documents' network drive does: a WebDAVServer without login.
//
//   webserver_bench <port> <folder> [--webdav]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/http/WebDAVServer.h"
#include "qlx/http/WebServer.h"

int main(int argc, char** argv)
{
    const bool webdav = argc == 4 && std::string_view(argv[3]) == "--webdav";
    if (argc != 3 && !webdav) {
        std::fprintf(stderr, "usage: %s <port> <folder> [--webdav]\n", argv[0]);
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10);
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "webserver_bench: bad port %s\n", argv[1]);
        return 2;
    }
    // The signals are taken by sigwait below, on this thread only: every
    // thread the server starts inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    BaseAutoreleasePool pool;
    BaseRef<WebServer> server;
    if (webdav) {
        auto* drive = new WebDAVServer();
        drive->setAuthenticationEnabled(false);
        server = adoptRef<WebServer>(drive);
    } else {
        server = adoptRef(new WebServer());
    }
    server->setRootPathAndPort(new (0) BaseString(argv[2]), static_cast<uint16_t>(port));
    server->setHost("127.0.0.1");
    if (!server->start()) {
        std::fprintf(stderr, "webserver_bench: cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    server->stop();
    return 0;
}
