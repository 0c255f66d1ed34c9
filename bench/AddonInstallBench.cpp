// Installing a 50 MB elevation package from "DOWNLOAD_COMPLETE" to its saved
// add-on record (the package's MD5, its 50 files unpacked and on disk, the
// record written) against cp of the same 50 MB on the same disk, the disk's
// floor; against cp followed by sync of the copy, the floor of a copy that is
// on disk when it ends, as the installed files are; and against the MD5 of
// the package alone, the floor of the digest every install makes.
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/store/AddonsInstaller.h"
#include "app/store/PackageDigest.h"
#include "pelindor/store/BaseInstalledAddon.h"
#include "pelindor/store/PackageTestSupport.h"
#include "qlx/client/BaseCurlDownloadQueue.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 50;
constexpr std::size_t kFileSize = std::size_t(1) << 20;
const char kAddon[] = "ch.quorvik.dem_free.bench";

// The device's folders and the package, made once, beside the working folder.
struct Device {
    Device()
    {
        fs::remove_all(root);
        for (const char* folder : {"tmp", "elevation", "3d", "Installed resources", "copies"})
            fs::create_directories(root / folder);
        BaseAutoreleasePool pool;
        StoragePaths::setHomePath(baseString(root.string()));
        StoragePaths::setTempPath(baseString((root / "tmp").string()));
        StoragePaths::setElevationPath(baseString((root / "elevation").string()));
        StoragePaths::setPackages3DPath(baseString((root / "3d").string()));
        StoragePaths::setInstalledResourcesPath(baseString((root / "Installed resources").string()));
        BaseInstalledAddon::setStorageFolder(baseString((root / "Installed resources").string()));
        std::ofstream(root / "Installed resources" / (std::string(kAddon) + ".bir")) << "{}";

        auto* header = new (0) BaseDictionary();
        header->setObjectForCStringKey(baseString("EU"), "main_package");
        header->setObjectForCStringKey(baseString("N46"), "sub_package");
        header->setObjectForCStringKey(baseString(std::string(kAddon) + ".n46"), "package_unique_id");
        std::vector<std::string> items;
        uint32_t state = 0x12345678;
        for (int i = 0; i < kFiles; ++i) {
            std::string bytes(kFileSize, '\0');
            for (char& byte : bytes) {
                state = state * 1664525u + 1013904223u;
                byte = static_cast<char>(state >> 24);
            }
            items.push_back(PackageWriter::fileItem("N46/E" + std::to_string(i), "tile.zr3", bytes));
        }
        auto* buffer = new (0) BaseBuffer();
        if (!BaseSerializer::writeObjectToStream(header, buffer))
            return;
        std::ofstream(package, std::ios::binary) << textOf(buffer) << PackageWriter::array(items);
        BaseCurlDownloadQueue::sharedQueue()->setPaused(true);
        (void)AddonsInstaller::sharedInstaller();
    }
    static fs::path folder() { return fs::current_path() / "addon-install-bench"; }

    fs::path root = folder();
    fs::path package = root / "package.epk";
    fs::path download = root / "tmp" / (std::string(kAddon) + ".n46.epk");
};

// Never destroyed: the installer's singleton keeps the paths set above to the
// end, so main removes the folder once every benchmark has run.
Device& device()
{
    static Device& shared = *new Device();
    return shared;
}

// Runs the tool with the paths as its arguments; true when it exits with 0.
bool runTool(const char* tool, std::vector<std::string> paths)
{
    std::vector<char*> argv {const_cast<char*>(tool)};
    for (std::string& path : paths)
        argv.push_back(path.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    return ::posix_spawnp(&pid, tool, nullptr, nullptr, argv.data(), environ) == 0 &&
           ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void EpkInstall_Project(benchmark::State& state)
{
    Device& here = device();
    BaseCurlDownloadQueue* queue = BaseCurlDownloadQueue::sharedQueue();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(here.root / "elevation");
        fs::create_directories(here.root / "elevation");
        fs::copy_file(here.package, here.download, fs::copy_options::overwrite_existing);
        BaseAutoreleasePool pool;
        // Queued without information: the installer reads the package's
        // header and digests it.
        queue->enqueue(baseString("http://127.0.0.1:9/n46.epk"), baseString(here.download.string()),
                       baseString("00"), nullptr, true);
        auto* data = new (0) BaseDictionary();
        data->setObjectForKey(new (0) BaseNumber(0), &kQueueIndexKey);
        state.ResumeTiming();
        NotificationCenter::defaultCenter()->postNotification(&kDownloadCompleteNotification, data, queue, nullptr);
        state.PauseTiming();
        if (queue->count() != 0 || fs::exists(here.download)) {
            state.SkipWithError("the package was not installed");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * kFileSize);
}

// cp of the package; with `durable`, then sync of the copy.
void copyPackage(benchmark::State& state, bool durable)
{
    Device& here = device();
    const fs::path copy = here.root / "copies" / "package.epk";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
        if (!runTool("cp", {here.package.string(), copy.string()})) {
            state.SkipWithError("cp failed");
            break;
        }
        if (durable && !runTool("sync", {copy.string()})) {
            state.SkipWithError("sync failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * kFileSize);
}

void EpkInstall_Reference(benchmark::State& state)
{
    copyPackage(state, false);
}

void EpkInstall_DurableReference(benchmark::State& state)
{
    copyPackage(state, true);
}

void EpkInstall_DigestReference(benchmark::State& state)
{
    Device& here = device();
    for (auto _ : state) {
        BaseAutoreleasePool pool;
        PackageDigest digest(baseString(here.package.string()));
        if (digest.hexDigest().empty()) {
            state.SkipWithError("the package could not be digested");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * kFileSize);
}

} // namespace

BENCHMARK(EpkInstall_Project)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(EpkInstall_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(EpkInstall_DurableReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(EpkInstall_DigestReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Device::folder(), ignored);
    return 0;
}
