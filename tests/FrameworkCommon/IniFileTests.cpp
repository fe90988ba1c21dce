/*
 * Checks the reading of one section from an INI text and the test whether a file's mode lets group
 * or others read it. The first works on streams in memory, the second on a temporary file.
 */
#include "Common/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(IniFile, ReadsTheEntriesOfOneSectionAsOtherEditorsWriteThem) {
    struct Case {
        const char* name;
        std::string text;
        Entries entries;
    };
    // Blanks around section names, keys and values are dropped but those inside a value stay. Only
    // the first '=' separates, so "key=a=b==" gives "a=b==". A repeated key is kept twice, and
    // "[A" without its bracket opens no section.
    const Case cases[] = {
        {"plain", "[A]\nk=v\n[B]\nk=w\n", {{"k", "v"}}},
        {"byte-order mark, CR LF and blanks",
         "\xEF\xBB\xBF[ A ]\r\n  k = v one \r\n\tq=\r\n",
         {{"k", "v one"}, {"q", ""}}},
        {"comments and lines without '='", "[A]\n; k=no\n# k=no\njust text\nk=yes\n", {{"k", "yes"}}},
        {"the section twice, in file order", "[A]\nk=1\n[B]\nk=2\n[A]\nk=3\n", {{"k", "1"}, {"k", "3"}}},
        {"'=' in the value", "[A]\nkey=a=b==\n", {{"key", "a=b=="}}},
        {"a name that only begins like the section", "[AB]\nk=v\n[A\nk=w\n", {}},
        {"no section", "k=v\n", {}},
        {"no final line break", "[A]\nk=v", {{"k", "v"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        EXPECT_EQ(Common::iniSectionEntries(in, "A"), c.entries);
    }
}

TEST(IniFile, TellsAFileThatGroupOrOthersCanRead) {
    char path[] = "/tmp/inifile-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Only the read bits 040 and 004 matter; what the owner may do has no influence.
    const struct {
        mode_t mode;
        bool readable;
    } cases[] = {{0600, false}, {0640, true}, {0604, true}, {0400, false}, {0200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // chmod sets the mode exactly, whereas a mode given at creation would be narrowed by the
        // umask.
        ASSERT_EQ(::chmod(path, c.mode), 0);
        EXPECT_EQ(Common::isReadableByOthers(path), c.readable);
    }
    // Removed before the next check, which uses the same path as that of an absent file.
    std::remove(path);
    EXPECT_FALSE(Common::isReadableByOthers(path)) << "a file that is not there";
    EXPECT_FALSE(Common::isReadableByOthers(""));
}
