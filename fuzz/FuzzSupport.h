#pragma once

#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

// What every fuzz target shares: logging off (messages are not even built), the input as
// text, and a scratch file for readers that take a path.
namespace PlyraFuzz {

/// Turns every logger off; the targets call it once from LLVMFuzzerInitialize.
inline void quietLogs() {
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
}

/// Sends what the code writes to std::cerr nowhere (the fuzzer's own output goes through C's
/// stderr and stays).
inline void quietErrorStream() {
    static std::ostream nowhere(nullptr);
    std::cerr.rdbuf(nowhere.rdbuf());
}

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

/// Takes bytes off the front of the input: the choices a target makes before the rest of
/// the input goes to the parser. Past the end every read answers 0.
class Cursor {
public:
    Cursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    /// The bytes not read yet.
    std::string rest() const {
        return m_position < m_size
                   ? std::string(reinterpret_cast<const char*>(m_data + m_position), m_size - m_position)
                   : std::string();
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

/// A folder of the process's own under the temporary folder, removed with what is in it when
/// the process ends normally; a crash leaves it for inspection.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/plyra-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    /// Replaces the file `name` in the folder by `bytes`; its path, or "" when it cannot be written.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string file = m_path + "/" + name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return out ? file : std::string();
    }

private:
    std::string m_path;
};

}  // namespace PlyraFuzz
