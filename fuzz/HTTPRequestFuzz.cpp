// Feeds arbitrary bytes to a server connection as one client's requests.
// Whatever they hold, the responder must answer each with a status line or
// close, never crash, overrun or loop forever, and never serve or write
// outside its root.
//
// The first byte picks the server: bit 0 set, one that asks for digest
// authentication (password "secret"). The rest is the request stream. The
// site has "index.html" and "docs/a.txt"; multipart bodies are parsed as
// the web page does, and the uploads are removed again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/http/HTTPBodyReader.h"
#include "qlx/http/HTTPFormParser.h"
#include "qlx/http/HTTPResponseWeb.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/http/LoginManager.h"
#include "qlx/http/WebServer.h"

namespace {

class FuzzResponse : public HTTPResponseWeb {
public:
    using HTTPResponseWeb::HTTPResponseWeb;
    void serve() { run(); }
    void readMultipartBody() override
    {
        auto parser = adoptRef(new HTTPFormParser(bodyReader(), headers()));
        for (BaseDictionary::ConstIterator field(parser->parse()); field; field.next()) {
            const std::string value = textOf(static_cast<BaseString*>(field.value()));
            if (value.find("/HTTPUpload-") != std::string::npos) {
                std::error_code ignored;
                std::filesystem::remove_all(std::filesystem::path(value).parent_path(), ignored);
            }
        }
    }
};

// The sites' folders, removed when the run ends.
std::vector<std::string>& siteFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

void removeSiteFolders()
{
    for (const std::string& folder : siteFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

WebServer* makeServer(bool authentication)
{
    std::string root = (std::filesystem::temp_directory_path() / "pelindor-http-fuzz-XXXXXX").string();
    if (!::mkdtemp(root.data()))
        std::abort();
    if (siteFolders().empty())
        std::atexit(removeSiteFolders);
    siteFolders().push_back(root);
    std::filesystem::create_directory(root + "/docs");
    std::FILE* file = std::fopen((root + "/index.html").c_str(), "w");
    std::fputs("<p>home</p>", file);
    std::fclose(file);
    file = std::fopen((root + "/docs/a.txt").c_str(), "w");
    std::fputs("alpha", file);
    std::fclose(file);
    auto* server = new WebServer();
    server->setRootPathAndPort(new BaseString(root.c_str()), 0);
    server->setAuthenticationEnabled(authentication);
    return server;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The responder names every file it sends on the standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WebServer* const servers[2] = {makeServer(false), makeServer(true)};
    if (size == 0)
        return 0;
    BaseAutoreleasePool pool;
    static const bool passwordSet =
        (LoginManager::sharedManager(5)->setDigestPassword(BaseString::fromLiteral("secret")), true);
    (void)passwordSet;
    auto connection =
        adoptRef(new ScriptedConnection(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
    auto response = adoptRef(new FuzzResponse(servers[data[0] & 1], connection));
    response->serve();
    const std::string& output = connection->output();
    if (!output.empty() && output.rfind("HTTP/1.1 ", 0) != 0)
        __builtin_trap();
    return 0;
}
