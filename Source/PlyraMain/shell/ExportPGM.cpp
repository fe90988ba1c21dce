#include "PlyraMain/shell/ExportPGM.h"

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/warp/ILatticeBatch.h"
#include "Devices/Images.h"
#include "Transforms/VectorField.h"
#include "Common/HalvaneException.h"
#include "Common/ParallelFor.h"
#include "Common/Utf.h"
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

std::wstring FilenameBuilder::makeUniqueExportPGMFilename(const std::wstring& setName, const std::wstring& kind) {
    const std::wstring key = setName + L"-" + kind;
    auto found = m_counts.find(key);
    if (found == m_counts.end()) {
        m_counts.emplace(key, 1);
        return key + L".pgm";
    }
    ++found->second;
    return key + L"-" + std::to_wstring(found->second) + L".pgm";
}

namespace {

std::wstring withoutPathCharacters(const std::wstring& name) {
    std::wstring kept;
    for (wchar_t c : name) {
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            continue;
        kept += c;
    }
    return kept;
}

bool namesNoFile(const std::wstring& name) {
    return name.empty() || name == L"." || name == L"..";
}

}  // namespace

std::wstring exportFileStem(const std::wstring& name, const std::wstring& fallback) {
    std::wstring stem = withoutPathCharacters(name);
    if (!namesNoFile(stem))
        return stem;
    stem = withoutPathCharacters(fallback);
    return namesNoFile(stem) ? std::wstring(L"projector") : stem;
}

namespace {

// pgmSample's body, which the export's loops inline (a call to the exported function would
// go through the library's symbol table once a pixel).
std::uint8_t sampleOf(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f))  // also NaN
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(static_cast<int>(scaled));
}

}  // namespace

std::uint8_t pgmSample(float value) {
    return sampleOf(value);
}

namespace {

/// The text of every sample: a blank and its decimal digits, padded to four bytes (low 32 bits,
/// first byte lowest), and its length (high 32 bits). One load gives both.
const std::array<std::uint64_t, 256>& sampleTexts() {
    static const std::array<std::uint64_t, 256> table = [] {
        std::array<std::uint64_t, 256> texts{};
        for (unsigned value = 0; value < texts.size(); ++value) {
            char bytes[4] = {' ', 0, 0, 0};
            const auto written = std::to_chars(bytes + 1, bytes + sizeof bytes, value);
            const auto size = static_cast<std::uint64_t>(written.ptr - bytes);
            texts[value] = std::uint64_t(std::uint8_t(bytes[0])) | std::uint64_t(std::uint8_t(bytes[1])) << 8 |
                           std::uint64_t(std::uint8_t(bytes[2])) << 16 | std::uint64_t(std::uint8_t(bytes[3])) << 24 |
                           size << 32;
        }
        return texts;
    }();
    return table;
}

std::size_t sampleTextSize(std::uint64_t text) {
    return static_cast<std::size_t>(text >> 32);
}

// The four bytes of a sample's text at `out`.
void putSampleText(char* out, std::uint64_t text) {
    const char bytes[4] = {static_cast<char>(text), static_cast<char>(text >> 8), static_cast<char>(text >> 16),
                           static_cast<char>(text >> 24)};
    std::memcpy(out, bytes, sizeof bytes);
}

/// The text of eight equal samples, padded to 32 bytes, and its length.
struct RunText {
    char bytes[32];
    std::size_t size;
};

const std::array<RunText, 256>& runTexts() {
    static const std::array<RunText, 256> table = [] {
        std::array<RunText, 256> runs{};
        const std::array<std::uint64_t, 256>& texts = sampleTexts();
        for (std::size_t value = 0; value < runs.size(); ++value) {
            RunText& run = runs[value];
            for (int k = 0; k < 8; ++k) {
                putSampleText(run.bytes + run.size, texts[value]);  // within 32 bytes: 8 x 4
                run.size += sampleTextSize(texts[value]);
            }
        }
        return runs;
    }();
    return table;
}

// The text of samples[first, last) at `out`, four bytes at a time, each sample's text writing
// over the padding of the one before: `out` has room for four bytes a sample. Eight equal
// samples (the flat areas of a layer) go as one piece; it pads by up to 16 bytes, so it is
// used only where eight more samples follow to write over them. Answers the end.
char* putSamples(const std::uint8_t* samples, std::size_t first, std::size_t last, char* out) {
    const std::array<std::uint64_t, 256>& texts = sampleTexts();
    const std::array<RunText, 256>& runs = runTexts();
    std::size_t i = first;
    for (; i + 16 <= last; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, samples + i, sizeof eight);
        if (eight == 0x0101010101010101ull * samples[i]) {
            const RunText& run = runs[samples[i]];
            std::memcpy(out, run.bytes, sizeof run.bytes);
            out += run.size;
            continue;
        }
        for (std::size_t k = i; k < i + 8; ++k) {
            const std::uint64_t text = texts[samples[k]];
            putSampleText(out, text);
            out += sampleTextSize(text);
        }
    }
    for (; i < last; ++i) {
        const std::uint64_t text = texts[samples[i]];
        putSampleText(out, text);
        out += sampleTextSize(text);
    }
    return out;
}

std::string pgmHeader(const StructuredGrid<std::uint8_t>& grid) {
    return "P2\n" + std::to_string(grid.width()) + " " + std::to_string(grid.height()) + "\n255\n";
}

// Rows whose text one task sizes and then writes.
constexpr std::size_t kRowsPerBlock = 16;

}  // namespace

std::string pgmText(const StructuredGrid<std::uint8_t>& grid) {
    const std::string header = pgmHeader(grid);
    const std::vector<std::uint8_t>& samples = grid.samples();
    const std::size_t perBlock = kRowsPerBlock * static_cast<std::size_t>(grid.width());
    if (samples.empty() || perBlock == 0)
        return header;
    const std::array<std::uint64_t, 256>& texts = sampleTexts();
    const std::size_t blocks = (samples.size() + perBlock - 1) / perBlock;
    const auto blockBegin = [&](std::size_t block) { return std::min(samples.size(), block * perBlock); };

    // The length of each block's text, then every block writes at its own offset.
    std::vector<std::size_t> offsets(blocks + 1, 0);
    Common::parallelFor(0, static_cast<int>(blocks), [&](int block) {
        const std::size_t b = static_cast<std::size_t>(block);
        std::size_t size = 0;
        for (std::size_t i = blockBegin(b); i < blockBegin(b + 1); ++i)
            size += sampleTextSize(texts[samples[i]]);
        offsets[b + 1] = size;
    });
    offsets[0] = header.size();
    for (std::size_t b = 1; b <= blocks; ++b)
        offsets[b] += offsets[b - 1];

    std::string text(offsets[blocks], '\0');
    std::copy(header.begin(), header.end(), text.begin());
    Common::parallelFor(0, static_cast<int>(blocks), [&](int block) {
        const std::size_t b = static_cast<std::size_t>(block);
        // The block's last sample only its own bytes, so that no block writes into the next one's.
        const std::size_t last = blockBegin(b + 1) - 1;
        char* out = putSamples(samples.data(), blockBegin(b), last, &text[offsets[b]]);
        char final[4];
        putSampleText(final, texts[samples[last]]);
        std::memcpy(out, final, sampleTextSize(texts[samples[last]]));
    });
    return text;
}

bool writePgm(const StructuredGrid<std::uint8_t>& grid, std::FILE* file) {
    const std::string header = pgmHeader(grid);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size())
        return false;
    // A block of samples at a time through a buffer that stays in the cache: the text is never
    // held whole.
    constexpr std::size_t kSamplesPerWrite = std::size_t(1) << 16;
    const std::vector<std::uint8_t>& samples = grid.samples();
    const std::unique_ptr<char[]> buffer(new char[4 * kSamplesPerWrite]);
    for (std::size_t first = 0; first < samples.size(); first += kSamplesPerWrite) {
        const std::size_t last = std::min(samples.size(), first + kSamplesPerWrite);
        const auto size =
            static_cast<std::size_t>(putSamples(samples.data(), first, last, buffer.get()) - buffer.get());
        if (std::fwrite(buffer.get(), 1, size, file) != size)
            return false;
    }
    return true;
}

int parseExportPGMCommandLineArguments(ExportPGMOptions& options, const QStringList& arguments, int index) {
    if (options.any())
        return 0;
    int consumed = 0;
    if (index >= 0 && index < arguments.size()) {
        if (arguments.at(index).toUpper() != QLatin1String("-EXPORT"))
            return 0;
        consumed = 1;
        for (int i = index + 1; i < arguments.size(); ++i) {
            const QString word = arguments.at(i).toUpper();
            if (word == QLatin1String("WARP"))
                options.warp = true;
            else if (word == QLatin1String("BLEND"))
                options.blend = true;
            else if (word == QLatin1String("MASK"))
                options.mask = true;
            else
                break;
            ++consumed;
        }
    }
    if (!options.any()) {
        std::fputs("\nInvalid arguments to -export option specified", stdout);
        std::fflush(stdout);
        return -1;
    }
    return consumed;
}

namespace {

std::string layerList(const ExportPGMOptions& options) {
    std::string list;
    const std::pair<bool, const char*> layers[] = {
        {options.warp, "warp"}, {options.blend, "blend"}, {options.mask, "mask"}};
    for (const auto& [chosen, name] : layers) {
        if (!chosen)
            continue;
        if (!list.empty())
            list += '|';
        list += name;
    }
    return "[" + list + "]";
}

/// Writes one grid; false (after saying so on a line of its own) when the file cannot be written.
bool writeGrid(const StructuredGrid<std::uint8_t>& grid, const std::wstring& fileName) {
    const std::string name = Common::wideToUtf8(fileName);
    std::FILE* file = std::fopen(name.c_str(), "w");
    if (!file) {
        std::printf("\nError opening file for output : %s", name.c_str());
        return false;
    }
    const bool written = writePgm(grid, file);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::printf("\nError writing file for output : %s", name.c_str());
        return false;
    }
    return true;
}

StructuredGrid<std::uint8_t> warpGrid(const Halvane::Transforms::VectorField& reverseMap) {
    const int width = reverseMap.getWidth();
    const int height = reverseMap.getHeight();
    StructuredGrid<std::uint8_t> grid(width, height);
    if (grid.width() == 0)
        return grid;
    Common::parallelFor(0, grid.height(), [&](int y) {
        std::uint8_t* samples = &grid.at(0, y);  // the row's samples follow one another
        for (int x = 0; x < grid.width(); ++x) {
            const Point<float, 2> p = reverseMap.map(static_cast<float>(x), static_cast<float>(y));
            if (p.x >= 0.0f && p.x < static_cast<float>(width) && p.y >= 0.0f && p.y < static_cast<float>(height))
                samples[x] = 255;
        }
    });
    return grid;
}

StructuredGrid<std::uint8_t> greyGrid(const GrayscaleImage& image) {
    StructuredGrid<std::uint8_t> grid(image.getHSize(), image.getVSize());
    if (grid.width() == 0)
        return grid;
    // A row at a time, so that a warped blend maps the row through its warp at once.
    Common::parallelFor(0, grid.height(), [&](int y) {
        std::vector<float> row(static_cast<std::size_t>(grid.width()));
        PlyraControl::readLatticeRow(image, 0.0f, static_cast<float>(y), grid.width(), row.data());
        std::uint8_t* samples = &grid.at(0, y);  // the row's samples follow one another
        for (int x = 0; x < grid.width(); ++x)
            samples[x] = sampleOf(row[static_cast<std::size_t>(x)]);
    });
    return grid;
}

std::string currentExceptionText() {
    try {
        throw;
    } catch (const HalvaneExceptionBase& e) {
        return Common::wideToUtf8(e.getMessage());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

int exportPGMFilesFromPlyraFile(const ExportPGMOptions& options, const std::wstring& path) {
    const std::string pathText = Common::wideToUtf8(path);
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(std::filesystem::u8path(pathText), error)) {
        std::printf("\nExiting : Specified file does not exist; [%s]", pathText.c_str());
        std::fflush(stdout);
        return -1;
    }
    std::unique_ptr<PlyraManager> document;
    try {
        document = PlyraManager::load(path, 0);
    } catch (...) {
        document.reset();
    }
    if (!document) {
        std::printf("\nExiting : Caught exception loading PlyraManager for file [%s]; expected badly formatted file",
                    pathText.c_str());
        std::fflush(stdout);
        return -1;
    }

    const std::vector<PlyraProjector*> projectors = document->getProjectors();
    std::printf("\nExporting %s PGM files for %zd projectors from Plyra file [%s]", layerList(options).c_str(),
                static_cast<std::ptrdiff_t>(projectors.size()), pathText.c_str());
    std::fflush(stdout);

    bool allWritten = true;
    FilenameBuilder names;
    const std::shared_ptr<PlyraControl::Configuration> configuration = document->getConfiguration();
    // The blend images of all projectors at once, their warps' cached fields filled side by side.
    // The sets of one configuration share their blend calculation: it runs for the first of
    // them, the others read what it left (a failure it kept included).
    std::vector<Blend::ImageAnswer> blendImages;
    std::vector<std::size_t> blendImageOf(projectors.size(), projectors.size());  // none: the count
    if (options.blend) {
        std::set<const PlyraControl::InterSet*> calculatedInterSets;
        std::vector<Blend::ImageRequest> requests;
        for (std::size_t p = 0; p < projectors.size(); ++p) {
            PlyraControl::Set* set = configuration ? configuration->getSet(projectors[p]->getUID()) : nullptr;
            const Blend* blend = set ? set->getBlend() : nullptr;
            if (!blend)
                continue;
            const std::shared_ptr<PlyraControl::InterSet> interSet = set->getInterSet().lock();
            const bool calculated = interSet && !calculatedInterSets.insert(interSet.get()).second;
            blendImageOf[p] = requests.size();
            requests.push_back({blend, calculated});
        }
        blendImages = Blend::getBlendImageAdapters(requests);
    }
    for (std::size_t p = 0; p < projectors.size(); ++p) {
        PlyraProjector* projector = projectors[p];
        const std::wstring& uid = projector->getUID().asString();
        PlyraControl::Set* set = configuration ? configuration->getSet(projector->getUID()) : nullptr;
        if (!set) {
            std::printf("\nError exporting PGM files : projector [%s] has no set", Common::wideToUtf8(uid).c_str());
            allWritten = false;
            continue;
        }
        const std::wstring stem = exportFileStem(set->getName(), uid);
        // One layer: the image builder may throw; that layer fails, the others go on.
        auto exportLayer = [&](const wchar_t* kind, const std::function<void()>& work) {
            try {
                work();
            } catch (...) {
                std::printf("\nError exporting %s PGM file for projector [%s] : %s", Common::wideToUtf8(kind).c_str(),
                            Common::wideToUtf8(uid).c_str(), currentExceptionText().c_str());
                allWritten = false;
            }
        };
        auto writeImage = [&](const wchar_t* kind, std::unique_ptr<GrayscaleImage> image) {
            if (!image)
                return;
            const StructuredGrid<std::uint8_t> grid = greyGrid(*image);
            image.reset();
            if (!writeGrid(grid, names.makeUniqueExportPGMFilename(stem, kind)))
                allWritten = false;
        };
        if (options.warp) {
            exportLayer(L"warp", [&] {
                ForwardMapRBF* warp = set->getForwardMapRBF();
                if (!warp)
                    return;
                if (!writeGrid(warpGrid(warp->getReverseMap()), names.makeUniqueExportPGMFilename(stem, L"warp")))
                    allWritten = false;
            });
        }
        if (options.blend) {
            exportLayer(L"blend", [&] {
                if (blendImageOf[p] == projectors.size())
                    return;
                Blend::ImageAnswer& answer = blendImages[blendImageOf[p]];
                if (answer.failure)
                    std::rethrow_exception(answer.failure);
                writeImage(L"blend", std::move(answer.image));
            });
        }
        if (options.mask) {
            exportLayer(L"mask", [&] {
                Mask* mask = set->getMask();
                if (mask)
                    writeImage(L"mask", mask->getGrayscaleImage());
            });
        }
        std::fflush(stdout);
    }
    // A failed export does not say that it completed; its last error ends its line.
    std::fputs(allWritten ? "\nExport complete" : "\n", stdout);
    std::fflush(stdout);
    document.reset();
    return allWritten ? 0 : -1;
}
