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
#include "qlx/core/BaseStringFromText.h"
#include "qlx/distant/ConcurrentTransactionsCenter.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/http/LoginManager.h"
#include "qlx/storage/StoragePaths.h"

#include "InterleavedRounds.h"

extern char** environ;

namespace {

constexpr int kFiles = 1000;
constexpr size_t kTotalSize = size_t(100) << 20;
constexpr int32_t kRoutes = 7;

namespace fs = std::filesystem;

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
    // The used one is put aside until the end rather than deleted: thousands
    // of files deleted between rounds would make every file created in the
    // next ones scan past their freed entries (ext4 without a journal keeps a
    // freed inode unused for half a minute), a cost of this bench's own
    // churn, not of either side.
    void resetWork(const std::vector<std::string>& sides)
    {
        if (fs::exists(work()))
            fs::rename(work(), fs::path(root_) / ("used-" + std::to_string(used_++)));
        fs::create_directories(work());
        for (const std::string& side : sides)
            fs::copy(pristine(side), work() / side, fs::copy_options::recursive);
    }

private:
    std::string root_;
    int used_ = 0;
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

double nanosecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// The device's server and a desktop client logged in to it, admitted once.
class ProjectSide {
public:
    ProjectSide()
    {
        BaseAutoreleasePool pool;
        LoginManager* manager = LoginManager::sharedManager(5);
        manager->removeAllUsers();
        manager->removeAllAllowedUserAgents();
        manager->addAllowedUserAgent(baseString("bench"));
        (void)manager->addUser(nullptr, baseString("secret"));
        PelinSyncHandshakeTransaction::setSignedInUserReader(account);
        server_ = BaseObject::retain(DistantObjectsCenter::createServer(0, nullptr, nullptr, "127.0.0.1"));
        server_->setDelegate(vault_);
        client_ = BaseObject::retain(DistantObjectsCenter::createClient("127.0.0.1", server_->port()));
        // The multiplexer reads the connection: it comes after the login.
        if (client_ && client_->login(baseString("bench"), nullptr, baseString("secret")) == 0)
            multiplexer_ = new ConcurrentTransactionsCenter(client_, nullptr);
        auto* handshake = new PelinSyncHandshakeTransaction();
        admitted_ = multiplexer_ && runToEnd(multiplexer_, handshake);
        BaseObject::release(handshake);
        StoragePaths::setRoutesPath(baseString((trees().work() / "device").string()));
    }
    ~ProjectSide()
    {
        if (client_)
            client_->close();
        if (multiplexer_) {
            multiplexer_->stop();
            BaseObject::release(multiplexer_);
        }
        BaseObject::release(client_);
        server_->setDelegate(nullptr);
        server_->close();
        vault_->closeAll();
        BaseObject::release(server_);
        BaseObject::release(vault_);
        PelinSyncHandshakeTransaction::setSignedInUserReader(nullptr);
        fs::remove_all(trees().work());
    }
    ProjectSide(const ProjectSide&) = delete;
    ProjectSide& operator=(const ProjectSide&) = delete;

    // One synchronisation of fresh copies of both sides: nanoseconds, or -1
    // when it failed or a side did not end with every file.
    double synchronise()
    {
        if (!admitted_)
            return -1;
        trees().resetWork({"desktop", "device"});
        BaseAutoreleasePool pool;
        const auto start = std::chrono::steady_clock::now();
        auto* sync = new PelinSyncTransaction(kRoutes, baseString((trees().work() / "desktop").string()));
        const bool complete = runToEnd(multiplexer_, sync);
        const double elapsed = nanosecondsSince(start);
        BaseObject::release(sync);
        const bool whole = filesIn(trees().work() / "desktop") == kFiles && filesIn(trees().work() / "device") == kFiles;
        return complete && whole ? elapsed : -1;
    }

private:
    PelinSyncDistantObjectDelegate* vault_ = new PelinSyncDistantObjectDelegate(true);
    DistantObjectsCenter* server_ = nullptr;
    DistantObjectsCenter* client_ = nullptr;
    ConcurrentTransactionsCenter* multiplexer_ = nullptr;
    bool admitted_ = false;
};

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

// An rsync daemon on loopback serving the pristine trees.
class ReferenceSide {
public:
    ReferenceSide()
    {
        const std::string config = trees().root() + "/rsyncd.conf";
        std::ofstream(config) << "use chroot = false\n"
                              << "uid = " << ::getuid() << "\ngid = " << ::getgid() << "\n"
                              << "log file = " << trees().root() << "/rsyncd.log\n"
                              << "[m]\npath = " << trees().pristineRoot().string() << "\nread only = true\n";
        const uint16_t port = freePort();
        if (port == 0 || runProgram({"rsync", "--daemon", "--no-detach", "--port=" + std::to_string(port),
                                     "--config=" + config, "--address=127.0.0.1"},
                                    &daemon_) != 0)
            return;
        for (int attempt = 0; attempt < 500 && !accepting(port); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        source_ = "rsync://127.0.0.1:" + std::to_string(port) + "/m/";
    }
    ~ReferenceSide()
    {
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            ::waitpid(daemon_, nullptr, 0);
        }
        fs::remove_all(trees().work());
    }
    ReferenceSide(const ReferenceSide&) = delete;
    ReferenceSide& operator=(const ReferenceSide&) = delete;

    // One copy of the 1,000 files into an empty folder: nanoseconds, or -1.
    double copy()
    {
        if (source_.empty())
            return -1;
        trees().resetWork({});
        const auto start = std::chrono::steady_clock::now();
        const bool copied = runProgram({"rsync", "-a", source_, (trees().work() / "copy").string() + "/"}) == 0;
        const double elapsed = nanosecondsSince(start);
        return copied && filesIn(trees().work() / "copy") == kFiles ? elapsed : -1;
    }

private:
    pid_t daemon_ = 0;
    std::string source_;
};

void Sync(benchmark::State& state)
{
    if (!rsyncInstalled()) {
        state.SkipWithError("rsync is not installed (scripts/setup installs it): the row is skipped");
        return;
    }
    ProjectSide project;
    ReferenceSide reference;
    rounds::run(
        state, [&] { return project.synchronise(); }, [&] { return reference.copy(); },
        "the synchronisation failed, a side did not end with every file, or rsync failed", {2.0, false}, 7);
}

BENCHMARK(Sync)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
