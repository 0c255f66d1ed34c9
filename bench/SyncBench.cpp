// Two-way synchronisation over loopback: a desktop initiator and the
// device's server, each holding 500 files of their own (1,000 files, 100 MiB
// in all, in ten sub-folders), meet for the first time and each ends with
// all 1,000. The reference is an rsync daemon on loopback from which a
// client copies the same 1,000 files.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pelindor/navdocs/PelinSyncDistantObjectDelegate.h"
#include "pelindor/navdocs/PelinSyncHandshakeTransaction.h"
#include "pelindor/navdocs/PelinSyncTransaction.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/ConcurrentTransactionsCenter.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/http/LoginManager.h"
#include "qlx/storage/StoragePaths.h"

extern char** environ;

namespace {

constexpr int kFiles = 1000;
constexpr size_t kTotalSize = size_t(100) << 20;
constexpr int32_t kRoutes = 7;

namespace fs = std::filesystem;

BaseString* text(const std::string& value)
{
    return BaseString::stringWithCString(value.c_str());
}

BaseString* account()
{
    return BaseString::stringWithCString("pilot");
}

// Runs the program with these arguments (no shell); its exit status, or -1.
int runProgram(const std::vector<std::string>& arguments, pid_t* started = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    if (started) {
        *started = pid;
        return 0;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool rsyncInstalled()
{
    return std::system("command -v rsync >/dev/null 2>&1") == 0;
}

// The pristine trees, "desktop" and "device", each with every other file
// (sizes varying around 100 KiB, compressible about as much as map data),
// and a work folder the benchmarks fill and empty.
class Trees {
public:
    Trees()
    {
        std::string pattern = (fs::temp_directory_path() / "pelindor-syncbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        std::mt19937 generator(7);
        std::vector<size_t> sizes(kFiles);
        size_t sum = 0;
        for (size_t& size : sizes)
            sum += size = 20000 + generator() % 180000;
        std::string bytes;
        for (int index = 0; index < kFiles; ++index) {
            bytes.resize(sizes[size_t(index)] * kTotalSize / sum);
            for (char& byte : bytes)
                byte = static_cast<char>(generator() % 64);
            const fs::path path = pristine(index % 2 ? "device" : "desktop") / ("folder" + std::to_string(index % 10)) /
                                  ("file" + std::to_string(index) + ".nav");
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
        }
    }
    ~Trees() { fs::remove_all(root_); }
    fs::path pristine(const std::string& side) const { return fs::path(root_) / "pristine" / side; }
    fs::path pristineRoot() const { return fs::path(root_) / "pristine"; }
    fs::path work() const { return fs::path(root_) / "work"; }
    const std::string& root() const { return root_; }
    // The work folder emptied, and with copies of the named pristine sides.
    void resetWork(const std::vector<std::string>& sides) const
    {
        fs::remove_all(work());
        fs::create_directories(work());
        for (const std::string& side : sides)
            fs::copy(pristine(side), work() / side, fs::copy_options::recursive);
    }

private:
    std::string root_;
};

Trees& trees()
{
    static Trees shared;
    return shared;
}

// The files of the tree, the synchronisation's own database left out.
int filesIn(const fs::path& folder)
{
    int count = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        count += entry.is_regular_file() && entry.path().extension() == ".nav";
    return count;
}

template <typename Transaction>
bool runToEnd(ConcurrentTransactionsCenter* multiplexer, Transaction* transaction)
{
    multiplexer->addTransaction(transaction, true);
    while (transaction->state() >= 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return transaction->state() == DistantObjectTransaction::Complete;
}

void Sync_Project(benchmark::State& state)
{
    BaseAutoreleasePool pool;
    LoginManager* manager = LoginManager::sharedManager(5);
    manager->removeAllUsers();
    manager->removeAllAllowedUserAgents();
    manager->addAllowedUserAgent(text("bench"));
    (void)manager->addUser(nullptr, text("secret"));
    PelinSyncHandshakeTransaction::setSignedInUserReader(account);
    auto* vault = new PelinSyncDistantObjectDelegate(true);
    DistantObjectsCenter* server = BaseObject::retain(DistantObjectsCenter::createServer(0, nullptr, nullptr, "127.0.0.1"));
    server->setDelegate(vault);
    DistantObjectsCenter* client = BaseObject::retain(DistantObjectsCenter::createClient("127.0.0.1", server->port()));
    // The multiplexer reads the connection: it comes after the login.
    const bool loggedIn = client && client->login(text("bench"), nullptr, text("secret")) == 0;
    auto* multiplexer = loggedIn ? new ConcurrentTransactionsCenter(client, nullptr) : nullptr;
    auto* handshake = new PelinSyncHandshakeTransaction();
    if (!multiplexer || !runToEnd(multiplexer, handshake))
        state.SkipWithError("no admission");
    BaseObject::release(handshake);
    const std::string desktop = (trees().work() / "desktop").string();
    StoragePaths::setRoutesPath(text((trees().work() / "device").string()));
    for (auto _ : state) {
        if (!multiplexer)
            break;
        state.PauseTiming();
        trees().resetWork({"desktop", "device"});
        state.ResumeTiming();
        BaseAutoreleasePool iteration;
        auto* sync = new PelinSyncTransaction(kRoutes, text(desktop));
        if (!runToEnd(multiplexer, sync))
            state.SkipWithError("synchronisation failed");
        BaseObject::release(sync);
        state.PauseTiming();
        if (filesIn(trees().work() / "desktop") != kFiles || filesIn(trees().work() / "device") != kFiles)
            state.SkipWithError("a side did not end with every file");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotalSize));
    if (client)
        client->close();
    if (multiplexer) {
        multiplexer->stop();
        BaseObject::release(multiplexer);
    }
    BaseObject::release(client);
    server->setDelegate(nullptr);
    server->close();
    vault->closeAll();
    BaseObject::release(server);
    BaseObject::release(vault);
    PelinSyncHandshakeTransaction::setSignedInUserReader(nullptr);
    fs::remove_all(trees().work());
}

// A port nobody listens on now (the daemon takes it a moment later).
uint16_t freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(probe);
    return bound ? ntohs(address.sin_port) : 0;
}

bool accepting(uint16_t port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(probe);
    return connected;
}

void Sync_Reference(benchmark::State& state)
{
    if (!rsyncInstalled()) {
        state.SkipWithError("rsync is not installed (scripts/setup installs it): reference skipped");
        return;
    }
    const std::string config = trees().root() + "/rsyncd.conf";
    std::ofstream(config) << "use chroot = false\n"
                          << "uid = " << ::getuid() << "\ngid = " << ::getgid() << "\n"
                          << "log file = " << trees().root() << "/rsyncd.log\n"
                          << "[m]\npath = " << trees().pristineRoot().string() << "\nread only = true\n";
    const uint16_t port = freePort();
    pid_t daemon = 0;
    if (port == 0 || runProgram({"rsync", "--daemon", "--no-detach", "--port=" + std::to_string(port),
                                 "--config=" + config, "--address=127.0.0.1"},
                                &daemon) != 0) {
        state.SkipWithError("the rsync daemon did not start");
        return;
    }
    for (int attempt = 0; attempt < 500 && !accepting(port); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string source = "rsync://127.0.0.1:" + std::to_string(port) + "/m/";
    const std::string destination = (trees().work() / "copy").string() + "/";
    for (auto _ : state) {
        state.PauseTiming();
        trees().resetWork({});
        state.ResumeTiming();
        if (runProgram({"rsync", "-a", source, destination}) != 0)
            state.SkipWithError("rsync failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotalSize));
    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);
    fs::remove_all(trees().work());
}

BENCHMARK(Sync_Project)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Sync_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
