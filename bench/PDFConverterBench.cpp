// A chart page rasterised by the PDF converter (1024 pixels high, PNG bytes
// written to a file) against pdftoppm drawing the same page at the same
// pixel size into a PNG file. Both sides run as processes of their own that
// open the file, draw the page and write the picture, so each pays its start,
// its parse and its encoding alike. Target: at most 1.2 times pdftoppm.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "InterleavedRounds.h"
#include "app/documents/PDFConverter.h"
#include "app/documents/PDFTestFile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRound = "--raster=";

// An approach chart's worth of vector work: a grid, shaded areas and many strokes.
std::string chartContent()
{
    std::string content = "0.5 w 0.6 0.6 0.6 RG ";
    for (int i = 0; i <= 60; ++i) {
        const int x = i * 10;
        content += std::to_string(x) + " 0 m " + std::to_string(x) + " 792 l S ";
        content += "0 " + std::to_string(i * 13) + " m 612 " + std::to_string(i * 13) + " l S ";
    }
    for (int i = 0; i < 400; ++i) {
        const double a = i * 0.05;
        const int x = 306 + static_cast<int>(250 * std::cos(a) * (i % 7 + 3) / 10);
        const int y = 396 + static_cast<int>(350 * std::sin(a * 1.3) * (i % 5 + 4) / 9);
        content += std::to_string((i % 3) / 3.0) + " 0.3 " + std::to_string((i % 5) / 5.0) + " rg " +
                   std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 30) + " " +
                   std::to_string(y + 5) + " l " + std::to_string(x + 12) + " " + std::to_string(y + 25) + " l f ";
    }
    content += "2 w 0 0 0.8 RG 50 50 m ";
    for (int i = 0; i < 300; ++i)
        content += std::to_string(50 + i * 1.7) + " " + std::to_string(50 + 600 * std::abs(std::sin(i * 0.07))) + " l ";
    return content + "S";
}

struct Setup {
    fs::path folder = fs::temp_directory_path() / ("pelindor-pdf-bench-" + std::to_string(getpid()));
    fs::path pdf = folder / "chart.pdf";
    Setup()
    {
        fs::create_directories(folder);
        writeTestPDF(pdf.string(), {{"0 0 612 792", "", chartContent()}});
    }
    ~Setup() { fs::remove_all(folder); }
};

// The converter's side, in the process started again: the page's PNG bytes into a file.
int rasterRound(const char* request)
{
    const std::string pdf = request;
    Ref<NSData> png = PDFConverter::getRasterisedPDFContent(pdf);
    if (!png)
        return 1;
    std::ofstream(pdf + ".project.png", std::ios::binary)
        .write(static_cast<const char*>(png->bytes()), static_cast<std::streamsize>(png->length()));
    return 0;
}

double timeProcess(const std::function<bool()>& process)
{
    const auto start = std::chrono::steady_clock::now();
    if (!process())
        return -1;
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

bool runPdftoppm(const std::string& pdf)
{
    // The converter's picture of a 612 x 792 page: 791 x 1024 pixels.
    const pid_t child = fork();
    if (child == 0) {
        const std::string out = pdf + ".reference";
        execlp("pdftoppm", "pdftoppm", "-png", "-f", "1", "-l", "1", "-scale-to-x", "791", "-scale-to-y", "1024",
               "-singlefile", pdf.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PDFPageRaster(benchmark::State& state)
{
    Setup setup;
    const std::string pdf = setup.pdf.string();
    rounds::run(
        state, [&] { return timeProcess([&] { return rounds::outputOfOwnProcess(kRound + pdf).has_value(); }); },
        [&] { return timeProcess([&] { return runPdftoppm(pdf); }); }, "a side failed (is pdftoppm installed?)",
        {1.2, false});
}
BENCHMARK(PDFPageRaster)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return rounds::mainWithRounds(argc, argv, kRound, rasterRound); }
