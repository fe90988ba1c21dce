// The command-line PGM export of one 1920 x 1200 projector, all three layers (argument: the
// number of threads, 0 for all), beside writing the same bytes with fwrite.

#include "BenchThreads.h"
#include "PlyraMain/shell/ExportPGM.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Cuts the element that starts with `start` (up to and including `end`) out of `text`.
void cut(std::string& text, const std::string& start, const std::string& end) {
    const std::size_t from = text.find(start);
    const std::size_t to = text.find(end, from);
    if (from != std::string::npos && to != std::string::npos)
        text.erase(from, to + end.size() - from);
}

/// A working folder with the stage example reduced to its left projector (a control-point
/// warp, a mask and edge blends).
struct Workspace {
    Workspace() {
        folder = fs::temp_directory_path() / ("plyra-main-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::string text = readFile(fs::path(PLYRA_EXAMPLES_DIR) / "three-projector-stage.plyrax");
        for (const char* uid : {"OFP-00:00:00:00:01:02", "OFP-00:00:00:00:01:03"}) {
            const std::size_t device = text.find(std::string("<device UID=\"") + uid);
            const std::size_t projector = text.rfind("<Projector ", device);
            text.erase(projector, text.find("</Projector>", device) + 12 - projector);
            cut(text, std::string("<Set ProjectorUID=\"") + uid, "</Set>");
        }
        document = folder / "one-projector.plyrax";
        std::ofstream(document, std::ios::binary) << text;
        previous = fs::current_path();
        fs::current_path(folder);
    }
    ~Workspace() {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    fs::path folder, document, previous;
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

void exportThreeLayers(benchmark::State& state) {
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    ExportPGMOptions options;
    options.warp = options.blend = options.mask = true;
    const std::wstring document = workspace().document.wstring();
    for (auto _ : state) {
        // The export reports on standard output, which is the benchmark's own: silence it.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        const int result = exportPGMFilesFromPlyraFile(options, document);
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(devNull);
        close(saved);
        if (result != 0) {
            state.SkipWithError("the export failed");
            break;
        }
    }
}
BENCHMARK(exportThreeLayers)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same three files' bytes written with fwrite.
void fwriteSameBytes(benchmark::State& state) {
    workspace();
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {"Stage left-warp.pgm", "Stage left-blend.pgm", "Stage left-mask.pgm"}) {
        std::string bytes = readFile(workspace().folder / name);
        if (bytes.empty()) {
            state.SkipWithError("run exportThreeLayers first");
            return;
        }
        files.emplace_back(std::string("copy-") + name, std::move(bytes));
    }
    for (auto _ : state) {
        for (const auto& [name, bytes] : files) {
            std::FILE* file = std::fopen(name.c_str(), "w");
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
}
BENCHMARK(fwriteSameBytes)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
