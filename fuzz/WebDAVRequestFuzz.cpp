// Feeds arbitrary bytes to a WebDAV server connection as one client's
// requests. Whatever they hold, the responder must answer each with a status
// line or close, never crash, overrun or loop forever, and never write,
// move or remove anything outside its root.
//
// The root lies in a folder of its own beside a file "outside.txt"; after
// every input that folder must hold exactly the two, the file unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/http/HTTPResponseDAV.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/http/WebDAVServer.h"

namespace {

class FuzzResponse : public HTTPResponseDAV {
public:
    using HTTPResponseDAV::HTTPResponseDAV;
    void serve() { run(); }
};

constexpr const char* kOutsideContent = "outside";

std::string& jailFolder()
{
    static std::string folder;
    return folder;
}

void removeJail()
{
    std::error_code ignored;
    std::filesystem::remove_all(jailFolder(), ignored);
}

WebServer* makeServer()
{
    std::string jail = (std::filesystem::temp_directory_path() / "pelindor-dav-fuzz-XXXXXX").string();
    if (!::mkdtemp(jail.data()))
        std::abort();
    jailFolder() = jail;
    std::atexit(removeJail);
    std::filesystem::create_directories(jail + "/root/docs");
    std::ofstream(jail + "/outside.txt") << kOutsideContent;
    std::ofstream(jail + "/root/docs/a.txt") << "alpha";
    std::filesystem::create_symlink(jail, jail + "/root/up");
    auto* server = new WebDAVServer();
    server->setRootPathAndPort(new BaseString((jail + "/root").c_str()), 0);
    server->setAuthenticationEnabled(false);
    return server;
}

bool jailIsIntact()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(jailFolder()))
        names.insert(entry.path().filename().string());
    return names == std::set<std::string> {"outside.txt", "root"} &&
           readWholeFile(jailFolder() + "/outside.txt") == kOutsideContent;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The event loop belongs to this thread; it takes the change notices.
    BaseEventLoop::mainLoop();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WebServer* const server = makeServer();
    BaseAutoreleasePool pool;
    auto connection = adoptRef(new ScriptedConnection(std::string(reinterpret_cast<const char*>(data), size)));
    auto response = adoptRef(new FuzzResponse(server, connection));
    response->serve();
    // Deliver the change notices, so that they do not pile up.
    BaseEventLoop::mainLoop()->runOnce();
    const std::string& output = connection->output();
    if ((!output.empty() && output.rfind("HTTP/1.1 ", 0) != 0) || !jailIsIntact())
        __builtin_trap();
    return 0;
}
