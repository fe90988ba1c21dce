/*
 * Checks the PGM export at three levels: reading the command-line option, the parts that make file
 * names and PGM text, and whole export runs on example documents. The run tests share a fixture
 * that moves the process into an empty folder, because the export writes to the current directory,
 * and keeps the captured standard output. Each run test then compares the return value, the exact
 * message text and the folder's contents. Documents with odd names or missing sets are made by
 * text replacement in a copy of an example.
 */
#include "PlyraMain/shell/ExportPGM.h"
#include "FileBytes.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using PlyraTest::readFile;
using PlyraTest::writeFile;

namespace {

// Directory iteration has no fixed order, so the names are sorted to make whole lists comparable.
// Subfolders are listed too, which is why "input" appears after an edited document. The sort goes
// by character code: '-' comes before '.', so "Left-mask-2.pgm" stands ahead of "Left-mask.pgm".
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Runs the export inside a fresh working folder and keeps what it printed.
class ExportRun : public testing::Test {
protected:
    // The folder name holds the process id and the test name, so test processes running side by
    // side do not share a folder. Anything left there by an earlier process with the same id is
    // deleted first, since the tests compare complete file lists.
    void SetUp() override {
        m_previous = fs::current_path();
        m_folder = fs::temp_directory_path() / ("plyra-export-" + std::to_string(::getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        fs::current_path(m_folder);
    }
    void TearDown() override {
        // The process must step out before the folder is deleted; otherwise the next test would
        // start in a current directory that no longer exists, and current_path() would fail there.
        fs::current_path(m_previous);
        fs::remove_all(m_folder);
    }
    // Only standard output is captured, and m_output is replaced on each call, so a test that runs
    // twice has to check the first text before the second run.
    int run(const ExportPGMOptions& options, const fs::path& document) {
        testing::internal::CaptureStdout();
        const int result = exportPGMFilesFromPlyraFile(options, document.wstring());
        m_output = testing::internal::GetCapturedStdout();
        return result;
    }
    static fs::path example(const char* name) { return fs::path(PLYRA_EXAMPLES_DIR) / name; }
    /// The example with every text `from` replaced by `to`, saved in the working folder.
    fs::path edited(const char* name, const std::vector<std::pair<std::string, std::string>>& edits) {
        std::string text = readFile(example(name));
        for (const auto& [from, to] : edits) {
            // The search resumes behind the inserted text, so a replacement that contains `from`
            // is not replaced again. Edits apply in order, each to the result of the one before.
            // `from` must not be empty: an empty text is found at every position and the loop
            // would not end.
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        }
        // The copy goes into a subfolder so that it adds just the one entry "input" to the listing
        // and cannot be mistaken for an exported file.
        const fs::path path = m_folder / "input" / name;
        fs::create_directories(path.parent_path());
        writeFile(path, text);
        return path;
    }

    fs::path m_previous;
    fs::path m_folder;
    std::string m_output;
};

ExportPGMOptions options(bool warp, bool blend, bool mask) {
    ExportPGMOptions o;
    o.warp = warp;
    o.blend = blend;
    o.mask = mask;
    return o;
}

}  // namespace

// One call of the parser: `index` is the position in `arguments` to look at. `result` counts the
// arguments used up, the option itself included, so "-EXPORT Blend mask" gives 3. It is 0 when
// that argument is not the option and -1 on an error, and only errors print. An unknown word after
// valid ones just ends the list: "extra" is left alone and the result is 4. A repeated word is
// still counted, and an index outside the list is an error.
struct ParseCase {
    QStringList arguments;
    int index;
    int result;
    bool warp, blend, mask;
    bool complains;
};

TEST(ParseExportArguments, ReadsTheOptionAndItsWordsInAnyCase) {
    const ParseCase cases[] = {
        {{"Plyra", "hall.plyrax", "-EXPORT", "Blend", "mask"}, 2, 3, false, true, true, false},
        {{"Plyra", "-export", "warp", "blend", "mask", "extra"}, 1, 4, true, true, true, false},
        {{"Plyra", "-Export", "warp", "WARP"}, 1, 3, true, false, false, false},
        {{"Plyra", "hall.plyrax"}, 1, 0, false, false, false, false},
        {{"Plyra", "hall.plyrax", "-export"}, 2, -1, false, false, false, true},
        {{"Plyra", "-export", "colour", "warp"}, 1, -1, false, false, false, true},
        {{"Plyra", "hall.plyrax"}, 2, -1, false, false, false, true},
        {{"Plyra", "hall.plyrax"}, -1, -1, false, false, false, true},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " @" + std::to_string(c.index));
        // Each case needs fresh options, because the parser ignores the option once a flag is set,
        // as the next test shows.
        ExportPGMOptions o;
        testing::internal::CaptureStdout();
        EXPECT_EQ(parseExportPGMCommandLineArguments(o, c.arguments, c.index), c.result);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, c.complains ? "\nInvalid arguments to -export option specified" : "");
        EXPECT_EQ(o.warp, c.warp);
        EXPECT_EQ(o.blend, c.blend);
        EXPECT_EQ(o.mask, c.mask);
    }
}

// The arguments are valid and would give 2 with fresh options. The result 0 and the untouched warp
// flag come from blend being set beforehand.
TEST(ParseExportArguments, ASecondOptionIsNotParsed) {
    ExportPGMOptions o = options(false, true, false);
    EXPECT_EQ(parseExportPGMCommandLineArguments(o, {"Plyra", "-export", "warp"}, 1), 0);
    EXPECT_FALSE(o.warp);
}

// The builder counts each pair of name and kind separately: the first file has no number and the
// second gets "-2". The counts live in the object, so names stay distinct only while one builder
// serves the whole export.
TEST(ExportFileNames, CountPerSetNameAndKind) {
    FilenameBuilder names;
    EXPECT_EQ(names.makeUniqueExportPGMFilename(L"Left", L"warp"), L"Left-warp.pgm");
    EXPECT_EQ(names.makeUniqueExportPGMFilename(L"Left", L"blend"), L"Left-blend.pgm");
    EXPECT_EQ(names.makeUniqueExportPGMFilename(L"Left", L"warp"), L"Left-warp-2.pgm");
    EXPECT_EQ(names.makeUniqueExportPGMFilename(L"Left", L"blend"), L"Left-blend-2.pgm");
    EXPECT_EQ(names.makeUniqueExportPGMFilename(L"Left", L"warp"), L"Left-warp-3.pgm");
    EXPECT_EQ(names.makeUniqueExportPGMFilename(L"Right", L"warp"), L"Right-warp.pgm");
}

// Slashes, backslashes and control characters are dropped, not replaced, and other characters such
// as é stay. For "../../etc/passwd" the four dots remain but no separator does, so the result is
// an ordinary file name. The second argument takes over when what is left is empty, "." or "..".
TEST(ExportFileNames, DocumentTextCannotLeaveTheWorkingFolder) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Stage left", L"Stage left"},
        {L"../../etc/passwd", L"....etcpasswd"},
        {L"a\\b/c", L"abc"},
        {L"tab\there\nnew\x7f", L"tabherenew"},
        {L"..", L"OFP-1"},
        {L".", L"OFP-1"},
        {L"", L"OFP-1"},
        {L"/", L"OFP-1"},
        {L"caf\u00e9", L"caf\u00e9"},
    };
    for (const auto& [name, stem] : cases) {
        // Narrowing each wide character one by one can garble é, which is harmless because the
        // text only labels a failure.
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_EQ(exportFileStem(name, L"OFP-1"), stem);
    }
    // The fallback is filtered in the same way: "../" loses its slash and becomes "..", which is
    // refused too, so the fixed word "projector" is used.
    EXPECT_EQ(exportFileStem(L"..", L"../"), L"projector");
}

TEST(PgmFormat, AGridIsTheHeaderThenBlankSeparatedSamplesOnOneLine) {
    // The grid is 3 wide and 2 high, and at() takes x before y. The six different values show that
    // the text runs row by row, with a blank before each sample, including the first, and no line
    // end after the last.
    StructuredGrid<std::uint8_t> grid(3, 2);
    grid.at(0, 0) = 0;
    grid.at(1, 0) = 7;
    grid.at(2, 0) = 255;
    grid.at(0, 1) = 10;
    grid.at(1, 1) = 100;
    grid.at(2, 1) = 1;
    EXPECT_EQ(pgmText(grid), "P2\n3 2\n255\n 0 7 255 10 100 1");
    // x runs from 0 to 2 and y from 0 to 1, so these calls are one step past the right edge and
    // one before the top.
    EXPECT_THROW(grid.at(3, 0), StructuredGridException);
    EXPECT_THROW(grid.at(0, -1), StructuredGridException);
    try {
        grid.at(0, 2, 0);
        FAIL();
    } catch (const StructuredGridException& e) {
        EXPECT_EQ(e.getMessage(), L"(0, 2, 0) out of range");
    }
    // An empty grid still gives a complete header, ending with its line break and without a blank.
    EXPECT_EQ(pgmText(StructuredGrid<std::uint8_t>(0, 0)), "P2\n0 0\n255\n");
}

TEST(PgmFormat, LargeGridsGiveTheSampleBySampleText) {
    // The text of every sample in turn, as the format reads: the reference for grids whose
    // text is built in blocks of rows on several threads.
    auto oneByOne = [](const StructuredGrid<std::uint8_t>& grid) {
        std::string text = "P2\n" + std::to_string(grid.width()) + " " + std::to_string(grid.height()) + "\n255\n";
        for (std::uint8_t sample : grid.samples())
            text += " " + std::to_string(static_cast<unsigned>(sample));
        return text;
    };
    struct Size {
        int width, height;
    };
    // The last two sizes hold no samples although one side is not zero, so their text must be the
    // header alone.
    const Size sizes[] = {{1, 1}, {1, 40}, {1920, 17}, {7, 33}, {255, 16}, {3, 15}, {0, 5}, {5, 0}};
    // The fixed seed gives the same samples in every run, so a failure can be repeated. Unsigned
    // arithmetic wraps on overflow by definition.
    std::uint32_t state = 12345;
    for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
        StructuredGrid<std::uint8_t> grid(size.width, size.height);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                state = state * 1664525u + 1013904223u;
                // Runs of the widest and narrowest texts as well as mixed ones.
                const int run = (x / 9 + y) % 3;
                // Bands nine samples wide take turns: in row 0, x 0 to 8 are 255, x 9 to 17 have
                // one digit and x 18 to 26 can be anything. Each row moves the pattern on by one
                // band. The shift takes the top byte of the state, as the low bits of such a
                // generator repeat after short cycles.
                grid.at(x, y) = static_cast<std::uint8_t>(run == 0 ? 255 : run == 1 ? (state >> 24) % 10 : state >> 24);
            }
        }
        EXPECT_EQ(pgmText(grid), oneByOne(grid));
    }
}

// The export's writer puts the same text into the file a block of samples at a time: grids
// smaller and larger than a block, flat areas of the shortest and the longest texts (which go
// eight samples at a time) and mixed ones, at the blocks' seams.
TEST(PgmFormat, TheWriterPutsTheTextIntoTheFileInBlocks) {
    const fs::path folder = fs::temp_directory_path() / ("plyra-pgm-writer-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    struct Size {
        int width, height;
        int flat;  // the value of every sample, or -1 for runs and noise
    };
    // The sizes range from no samples at all to 200,000, with both very wide and narrow rows. The
    // flat grids cover one-digit, two-digit and three-digit values.
    const Size sizes[] = {{0, 0, -1},     {3, 2, -1}, {1920, 17, -1},  {1000, 200, -1}, {65536, 1, -1},
                          {4099, 33, -1}, {7, 33, 0}, {1920, 40, 255}, {9, 16, 42},     {65537, 2, 3}};
    std::uint32_t state = 99;
    for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " " << size.flat);
        StructuredGrid<std::uint8_t> grid(size.width, size.height);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                state = state * 1664525u + 1013904223u;
                const int run = (x / 11 + y) % 4;
                // In row 0 this gives eleven samples each of 255, 0, 7 and then noise, so text
                // lengths change in the middle of a row.
                const int mixed = run == 0 ? 255 : run == 1 ? 0 : run == 2 ? 7 : int(state >> 24);
                grid.at(x, y) = static_cast<std::uint8_t>(size.flat >= 0 ? size.flat : mixed);
            }
        const fs::path path = folder / "grid.pgm";
        // Every size reuses the same path; mode "w" empties the file, so a short text leaves no
        // tail of a longer one behind.
        std::FILE* file = std::fopen(path.string().c_str(), "w");
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(writePgm(grid, file));
        // The file has to be closed before it is read back, because the last part of the text may
        // still sit in the stream's buffer.
        ASSERT_EQ(std::fclose(file), 0);
        std::string expected = "P2\n" + std::to_string(size.width) + " " + std::to_string(size.height) + "\n255\n";
        for (std::uint8_t sample : grid.samples())
            expected += " " + std::to_string(static_cast<unsigned>(sample));
        // The file and the in-memory text are compared with the same reference, which ties the two
        // ways of writing to each other.
        EXPECT_EQ(readFile(path), expected);
        EXPECT_EQ(pgmText(grid), expected);
    }
    // A file that takes no bytes: the first write fails.
    const fs::path path = folder / "read-only.pgm";
    writeFile(path, "x");
    std::FILE* file = std::fopen(path.string().c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(writePgm(StructuredGrid<std::uint8_t>(300, 300), file));
    std::fclose(file);
    fs::remove_all(folder);
}

TEST(PgmFormat, GreyValuesAreTruncatedAndClamped) {
    // The value is scaled by 255 and cut off, not rounded: 0.999 gives 254.745 and so 254, 0.5
    // gives 127.5 and so 127. Values outside 0 to 1 go to the nearer end and NaN goes to 0.
    // Converting NaN or a value too large for the integer type is undefined in C++, so these must
    // be sorted out before the cast.
    const std::pair<float, int> cases[] = {{0.999f, 254},
                                           {1.0f, 255},
                                           {0.5f, 127},
                                           {0.0f, 0},
                                           {1.5f, 255},
                                           {-0.25f, 0},
                                           {std::numeric_limits<float>::quiet_NaN(), 0},
                                           {std::numeric_limits<float>::infinity(), 255},
                                           {-std::numeric_limits<float>::infinity(), 0}};
    for (const auto& [value, sample] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(int(pgmSample(value)), sample);
    }
}

// Three projectors with two kinds each make six files, and the message lists the chosen kinds
// joined by '|'.
TEST_F(ExportRun, StageBlendAndMaskForEveryProjector) {
    EXPECT_EQ(run(options(false, true, true), example("three-projector-stage.plyrax")), 0) << m_output;
    const std::string path = example("three-projector-stage.plyrax").string();
    EXPECT_EQ(m_output,
              "\nExporting [blend|mask] PGM files for 3 projectors from Plyra file [" + path + "]\nExport complete");
    EXPECT_EQ(filesIn(m_folder),
              (std::vector<std::string>{"Stage centre-blend.pgm", "Stage centre-mask.pgm", "Stage left-blend.pgm",
                                        "Stage left-mask.pgm", "Stage right-blend.pgm", "Stage right-mask.pgm"}));
    for (const std::string& name : filesIn(m_folder)) {
        SCOPED_TRACE(name);
        const std::string text = readFile(m_folder / name);
        // Searching backwards from position 0 can only match at the start, so this tests the
        // header without scanning the large text. The final blank belongs to the first sample.
        EXPECT_EQ(text.rfind("P2\n1920 1200\n255\n ", 0), 0u);
        // Loading through Qt has a second, independent reader confirm that the file is a valid
        // picture.
        QImage image(QString::fromStdString((m_folder / name).string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1920, 1200));
    }
}

// Only two of the three projectors yield a file, and the export still returns 0: a projector
// without a control-point warp is passed over and is not an error.
TEST_F(ExportRun, WarpFilesComeOnlyFromControlPointWarps) {
    EXPECT_EQ(run(options(true, false, false), example("three-projector-stage.plyrax")), 0) << m_output;
    EXPECT_EQ(filesIn(m_folder), (std::vector<std::string>{"Stage left-warp.pgm", "Stage right-warp.pgm"}));
    // The example's control-point warps are the identity: every pixel maps inside, all white.
    QImage image(QString::fromStdString((m_folder / "Stage left-warp.pgm").string()));
    ASSERT_EQ(image.size(), QSize(1920, 1200));
    EXPECT_EQ(qGray(image.pixel(0, 0)), 255);
    EXPECT_EQ(qGray(image.pixel(1919, 1199)), 255);
    // The expected ending is 16 characters long, counting its line break. With shorter output the
    // subtraction would wrap and substr would throw, which also fails the test.
    EXPECT_EQ(m_output.substr(m_output.size() - 16), "\nExport complete");
}

// After the edit both sets are called "Left". Warp and mask count separately, so each kind has one
// plain file and one with "-2".
TEST_F(ExportRun, SetsNamedAlikeGetNumberedFiles) {
    const fs::path document = edited("two-projector-wall.plyrax", {{"Name=\"Right\"", "Name=\"Left\""}});
    EXPECT_EQ(run(options(true, false, true), document), 0) << m_output;
    EXPECT_EQ(filesIn(m_folder), (std::vector<std::string>{"Left-mask-2.pgm", "Left-mask.pgm", "Left-warp-2.pgm",
                                                           "Left-warp.pgm", "input"}));
}

// "../../escape" keeps its dots and loses its slashes, while ".." leaves nothing usable and the
// file takes the projector's UID, colons included.
TEST_F(ExportRun, ASetNameThatLeavesTheFolderFallsBackToTheProjector) {
    const fs::path document = edited("two-projector-wall.plyrax",
                                     {{"Name=\"Right\"", "Name=\"..\""}, {"Name=\"Left\"", "Name=\"../../escape\""}});
    EXPECT_EQ(run(options(false, false, true), document), 0) << m_output;
    EXPECT_EQ(filesIn(m_folder),
              (std::vector<std::string>{"....escape-mask.pgm", "OFP-00:00:00:00:00:02-mask.pgm", "input"}));
}

TEST_F(ExportRun, AMissingOrUnreadableDocumentWritesNothing) {
    EXPECT_EQ(run(options(true, false, false), m_folder / "hall.plyrax"), -1);
    EXPECT_EQ(m_output, "\nExiting : Specified file does not exist; [" + (m_folder / "hall.plyrax").string() + "]");

    // The XML breaks off inside a tag, so the file exists but cannot be parsed. This reaches the
    // loading error and not the check for a missing file.
    writeFile(m_folder / "broken.plyrax", "<?xml version=\"1.0\"?><PlyraConfiguration version=\"2.10.0\"><Projector");
    EXPECT_EQ(run(options(true, false, false), m_folder / "broken.plyrax"), -1);
    EXPECT_EQ(m_output, "\nExiting : Caught exception loading PlyraManager for file [" +
                            (m_folder / "broken.plyrax").string() + "]; expected badly formatted file");
    // The broken document is the only entry, so neither failed run created a file.
    EXPECT_EQ(filesIn(m_folder), std::vector<std::string>{"broken.plyrax"});
}

// Each error has a line of its own, and a failed export does not say that it completed.
TEST_F(ExportRun, AFileThatCannotBeWrittenMakesTheExportFail) {
    fs::create_directories(m_folder / "Left-mask.pgm");            // a folder where the file should go
    fs::create_symlink("/dev/full", m_folder / "Right-mask.pgm");  // opens, but takes no byte
    // The failure on the first projector does not stop the second from being tried: both errors
    // are printed, and the result is -1.
    EXPECT_EQ(run(options(false, false, true), example("two-projector-wall.plyrax")), -1);
    EXPECT_EQ(m_output, "\nExporting [mask] PGM files for 2 projectors from Plyra file [" +
                            example("two-projector-wall.plyrax").string() +
                            "]\nError opening file for output : Left-mask.pgm"
                            "\nError writing file for output : Right-mask.pgm\n");
}

// The edit points the second projector's set at the UID "OFP-99", leaving that projector without
// one. The export reports it and returns -1, yet the other projector's mask is still written.
TEST_F(ExportRun, AProjectorWithoutSetMakesTheExportFail) {
    const fs::path document = edited("two-projector-wall.plyrax",
                                     {{"Set ProjectorUID=\"OFP-00:00:00:00:00:02\"", "Set ProjectorUID=\"OFP-99\""}});
    const int result = run(options(false, false, true), document);
    EXPECT_EQ(result, -1);
    EXPECT_NE(m_output.find("projector [OFP-00:00:00:00:00:02] has no set"), std::string::npos) << m_output;
    EXPECT_EQ(m_output.find("Export complete"), std::string::npos) << m_output;
    EXPECT_EQ(m_output.back(), '\n') << m_output;
    EXPECT_TRUE(fs::is_regular_file(m_folder / "Left-mask.pgm"));
}
