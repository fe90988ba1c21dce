/*
 * Checks that an atomic write either replaces the whole file or leaves the old one intact, with no
 * extra entry in the folder either way. The failures are real ones, provoked through missing write
 * access and a file size limit, the latter in a child process. A separate table covers line
 * indentation, for whole texts and for texts handed over in two pieces.
 */
#include "PlyraControl/document/AtomicFile.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/document/TextIndent.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using PlyraControlTest::readFile;
using PlyraControlTest::TempDir;
using PlyraControlTest::writeFile;

namespace {

int entriesIn(const std::filesystem::path& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// True only for a FileError with an empty message. A write that succeeds gives false, and
// exceptions of other types pass through to the caller.
bool failsWithFileError(const std::string& path, const std::string& bytes) {
    try {
        PlyraControl::writeFileAtomically(path, bytes);
    } catch (const PlyraException& e) {
        return e.getExceptionType() == PlyraException::FileError && e.getMessage().empty();
    }
    return false;
}

}  // namespace

TEST(AtomicFile, ReplacesTheFileAndKeepsItsPermissions) {
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    // The explicit length keeps the zero byte and what follows: 5 + 1 + 5 = 11. Without it the
    // string would end after "first".
    PlyraControl::writeFileAtomically(path.string(), std::string("first\0bytes", 11));
    EXPECT_EQ(readFile(path), std::string("first\0bytes", 11));
    // Set between the two writes, so finding 0640 afterwards shows that the replacement took over
    // the mode of the file it replaced.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    PlyraControl::writeFileAtomically(path.string(), "second");
    EXPECT_EQ(readFile(path), "second");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(entriesIn(dir.path()), 1);  // no temporary file is left
}

TEST(AtomicFile, AFolderThatCannotBeWrittenLeavesTheOldFile) {
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    writeFile(path, "old content");
    PlyraControlTest::expectWithoutWriteAccess(dir.path(), [&] {
        return failsWithFileError(path.string(), "new content") && readFile(path) == "old content";
    });
    EXPECT_EQ(readFile(path), "old content");
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(AtomicFile, AWriteThatRunsOutOfSpaceLeavesTheOldFile) {
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    writeFile(path, "old content");
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this very folder
    // A file size limit makes the writes fail part way, as a full disk does.
    const auto writeBeyondTheLimit = [&] {
        // By default this signal kills the process. Ignored, it lets the write return an error,
        // which the code under test must then handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // Lowering the hard limit as well cannot be undone without privileges, so this may only
        // run in the child. 4096 bytes is far below the 100000 written.
        limit.rlim_cur = limit.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return failsWithFileError(path.string(), std::string(100000, 'x')) && readFile(path) == "old content";
    };
    // Exit status 0 carries the lambda's true back to the parent. _Exit skips the exit handlers
    // and static destructors the child inherited.
    EXPECT_EXIT(std::_Exit(writeBeyondTheLimit() ? 0 : 1), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), "old content");
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(TextIndent, IndentsLinesAsTheDocumentAndTheConfigurationDo) {
    struct Case {
        const wchar_t* text;
        const wchar_t* nonEmpty;
        const wchar_t* all;
    };
    // A final break starts no further line, so "a\n" gets one indent and empty text none. The two
    // results differ only on blank lines.
    const Case cases[] = {
        {L"", L"", L""},
        {L"a", L"--a", L"--a"},
        {L"a\n", L"--a\n", L"--a\n"},
        {L"a\n\nb\n", L"--a\n\n--b\n", L"--a\n--\n--b\n"},
        {L"\n", L"\n", L"--\n"},
        {L"a\nb", L"--a\n--b", L"--a\n--b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlyraControl::indentNonEmptyLines(c.text, L"--"), c.nonEmpty);
        EXPECT_EQ(PlyraControl::indentAllLines(c.text, L"--"), c.all);
        // Two pieces at any cut give the whole text's lines, and the break is written as asked.
        const std::wstring text = c.text;
        std::wstring crlf = c.nonEmpty;
        // After the insertion the \n sits at at + 1, so the search resumes at at + 2; otherwise it
        // would find the same break forever.
        for (std::size_t at = crlf.find(L'\n'); at != std::wstring::npos; at = crlf.find(L'\n', at + 2))
            crlf.insert(at, 1, L'\r');
        // Both ends are included, so either piece may be empty.
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            std::wstring out;
            // Carries the state from one call to the next: with "a\nb" cut at 2, the first call
            // must leave it true for "b" to be indented.
            bool lineStart = true;
            const std::wstring_view view = text;
            PlyraControl::appendNonEmptyLinesIndented(out, view.substr(0, cut), L"--", lineStart, L"\r\n");
            PlyraControl::appendNonEmptyLinesIndented(out, view.substr(cut), L"--", lineStart, L"\r\n");
            EXPECT_EQ(out, crlf) << cut;
        }
    }
}
