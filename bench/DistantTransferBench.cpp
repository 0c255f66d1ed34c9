// Distant-object transfer of a 100 MiB file over loopback: one transaction
// carries the file from a logged-in client to a server that receives it into
// a folder (compressed at level 1, cut into packets, multiplexed, inflated,
// written through a staged file), against a plain TCP copy of the same bytes
// from file to socket to file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/distant/ConcurrentTransactionsCenter.h"
#include "qlx/distant/ConcurrentTransactionsCenterDelegate.h"
#include "qlx/distant/DistantCodes.h"
#include "qlx/distant/DistantObjectTransaction.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/LoginManager.h"

namespace {

// 104,857,600 bytes. Both benchmarks report this uncompressed size per iteration, so their rates
// compare file bytes delivered, whatever travelled on the wire.
constexpr size_t kFileSize = size_t(100) << 20;
// Pairs the two ends: the client's transaction is built with this code, and the receiver makes a
// twin for no other.
constexpr int32_t kSendFile = fourCharCode("bnch");

// Sends {"file"} as its request; the twin answers once the file is in.
class SendFileTransaction : public DistantObjectTransaction {
public:
    // The sending end passes the file's path. The receiver's twin passes null, as path_ is read
    // only when begin() builds a request. The reference taken here is given back in the
    // destructor.
    explicit SendFileTransaction(BaseString* path) : DistantObjectTransaction(kSendFile), path_(retain(path)) {}
    ~SendFileTransaction() override { release(path_); }
    void begin() override
    {
        DistantObjectTransaction::begin();
        BaseDictionary* request = newRequestMessage();
        request->setObjectForCStringKey(new (0) BaseFile(path_, BaseFileModeExisting), "file");
        // A failed send shows as a transfer that never ends.
        (void)sendMessage(request);
    }
    // Runs on the twin. The message is not read, since its arrival is all the benchmark needs; the
    // answer is sent before finish() ends the transaction.
    void handleRequest(BaseDictionary*) override
    {
        (void)sendSuccessResponse(true);
        finish();
    }

private:
    BaseString* path_;
};

// Server end of the benchmark. As the center's delegate it puts a multiplexer on a new connection,
// and as that multiplexer's delegate it supplies the twin for an incoming transaction. It has to
// outlive both, since they call back into it.
class Receiver : public DistantObjectDelegate, public ConcurrentTransactionsCenterDelegate {
public:
    explicit Receiver(std::string root) : root_(std::move(root)) {}
    ~Receiver() override
    {
        // The list holds the reference each multiplexer got from new, so each is stopped and then
        // released here.
        for (ConcurrentTransactionsCenter* multiplexer : multiplexers_) {
            multiplexer->stop();
            release(multiplexer);
        }
    }
    void didConnect(DistantObjectsCenter* center) override
    {
        multiplexers_.push_back(new ConcurrentTransactionsCenter(center, this));
    }
    DistantObjectTransaction* transactionForCode(int32_t type, int32_t) override
    {
        if (type != kSendFile)
            return nullptr;
        // Receiving needs no source path, only a root: the folder the incoming file lands in, set
        // before the twin is handed over.
        auto* twin = new SendFileTransaction(nullptr);
        twin->setRootPath(baseString(root_));
        return twin;
    }

private:
    std::string root_;
    std::vector<ConcurrentTransactionsCenter*> multiplexers_;
};

// A folder with the file to send and a folder that receives.
class Folders {
public:
    Folders()
    {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string.
        // source() and received() give usable paths only once root_ holds the finished name.
        std::string pattern = (std::filesystem::temp_directory_path() / "pelindor-distantbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        std::filesystem::create_directory(received());
        // A fixed seed gives the same bytes on each run. Values 0 to 63 use six bits of eight, so
        // an entropy coder can bring the 100 MiB down to roughly 75.
        std::mt19937 generator(5);
        std::string bytes(kFileSize, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(generator() % 64);  // compressible about as much as map data
        // The unnamed stream closes at the end of this statement, so its buffer is flushed before
        // a transfer opens the file.
        std::ofstream(source(), std::ios::binary) << bytes;
    }
    ~Folders() { std::filesystem::remove_all(root_); }
    std::string source() const { return root_ + "/source.bin"; }
    std::string received() const { return root_ + "/received"; }

private:
    std::string root_;
};

Folders& folders()
{
    // Built by the first caller and removed from disk at normal exit. The reference copy calls
    // this from two threads, which works because the language initialises a local static once even
    // then.
    static Folders shared;
    return shared;
}

void FileTransfer_Project(benchmark::State& state)
{
    BaseAutoreleasePool pool;
    LoginManager* manager = LoginManager::sharedManager(5);
    // The manager is shared and this function can run several times while the library settles the
    // iteration count, so old entries are cleared first. The agent and password added here must
    // match what login() sends below.
    manager->removeAllUsers();
    manager->removeAllAllowedUserAgents();
    manager->addAllowedUserAgent(baseString("bench"));
    manager->addUser(nullptr, baseString("secret"));
    auto* receiver = new Receiver(folders().received());
    // Created with port 0, so the client has to ask the server which port is in use. Both centers
    // are retained here and released at the end.
    DistantObjectsCenter* server = BaseObject::retain(DistantObjectsCenter::createServer(0, nullptr, nullptr, "127.0.0.1"));
    server->setDelegate(receiver);
    DistantObjectsCenter* client = BaseObject::retain(DistantObjectsCenter::createClient("127.0.0.1", server->port()));
    // login() returns 0 on success; any other value ends the benchmark before the timed loop.
    if (!client || client->login(baseString("bench"), nullptr, baseString("secret")) != 0) {
        state.SkipWithError("no login");
        return;
    }
    auto* multiplexer = new ConcurrentTransactionsCenter(client, nullptr);
    for (auto _ : state) {
        // Drains what one transfer autoreleases, so temporary objects do not pile up across
        // iterations.
        BaseAutoreleasePool iteration;
        auto* transaction = new SendFileTransaction(baseString(folders().source()));
        multiplexer->addTransaction(transaction, true);
        // A state of zero or more means still under way. Polling adds about 0.2 ms at most, plus
        // scheduling delay, to the timed transfer.
        while (transaction->state() >= 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (transaction->state() != DistantObjectTransaction::Complete)
            state.SkipWithError("transfer failed");
        // Gives back the reference from new, only after the final state has been read.
        BaseObject::release(transaction);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
    // The client's side is taken down first, then the server. The receiver goes last, because the
    // server has it as its delegate and its destructor stops the multiplexers it made.
    client->close();
    multiplexer->stop();
    BaseObject::release(multiplexer);
    BaseObject::release(client);
    server->close();
    BaseObject::release(server);
    BaseObject::release(receiver);
}

// One connection per copy: the receiver writes what arrives to a file.
void FileTransfer_Reference(benchmark::State& state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Port 0 lets the system choose. getsockname() then writes the chosen port into address, which
    // each connect() below uses.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no listener");
        return;
    }
    std::vector<char> block(1 << 16);
    for (auto _ : state) {
        // The socket is already listening, so connect() below may run before this thread reaches
        // accept(): the connection waits in the queue.
        std::thread receiving([&] {
            const int connection = ::accept(listener, nullptr, nullptr);
            std::ofstream out(folders().received() + "/reference.bin", std::ios::binary);
            std::vector<char> buffer(1 << 16);
            ssize_t n;
            // read() returns 0 once the sender has closed its socket, which ends the copy.
            while ((n = ::read(connection, buffer.data(), buffer.size())) > 0)
                out.write(buffer.data(), n);
            ::close(connection);
        });
        const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        std::ifstream in(folders().source(), std::ios::binary);
        // The file is exactly 1,600 blocks of 65,536 bytes, so the read after the last one finds
        // nothing and ends the loop. A shorter last block would make read() report failure, and
        // the gcount() test would still let it through.
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
            const char* next = block.data();
            // write() may take only part of a block, so the rest is offered again from where it
            // stopped.
            for (std::streamsize left = in.gcount(); left > 0;) {
                const ssize_t written = ::write(connection, next, static_cast<size_t>(left));
                if (written <= 0)
                    break;
                next += written;
                left -= written;
            }
        }
        ::close(connection);
        // The close above gives the reader its end of file; without it join() would not return.
        // Joining inside the loop also times the receiver's last writes and the closing of its
        // file.
        receiving.join();
    }
    ::close(listener);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

// Rated by wall-clock time, as part of the work runs on other threads and the main thread's CPU
// time would leave it out.
BENCHMARK(FileTransfer_Project)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FileTransfer_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
