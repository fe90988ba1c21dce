#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace PlyraControlTest {

/// A new empty folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "plyra-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        std::filesystem::permissions(m_path, std::filesystem::perms(0755));
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms(0755), ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

/// Runs `body` where the process may not write into `folder` and expects it to answer true.
/// Unprivileged, the folder is made read-only for the call; as root (who writes anywhere) the
/// body runs in a child process that has given up root.
inline void expectWithoutWriteAccess(const std::filesystem::path& folder, const std::function<bool()>& body) {
    if (::geteuid() != 0) {
        std::filesystem::permissions(folder, std::filesystem::perms(0555));
        const bool ok = body();
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
        EXPECT_TRUE(ok);
        return;
    }
    // "fast" death tests fork: the child works on this very folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            const uid_t nobody = 65534;
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                std::_Exit(2);
            std::_Exit(body() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace PlyraControlTest
