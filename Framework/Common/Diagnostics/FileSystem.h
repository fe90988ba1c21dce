#pragma once

#include <string>

/// What the diagnostics service asks of the file system.
class IFileSystem {
public:
    /// True when it made the folder, false when the folder was already there; other errors throw
    /// std::filesystem::filesystem_error.
    virtual bool createDirectory(const std::wstring& path) = 0;
    /// Whether something is at `path`; errors other than a missing path throw.
    virtual bool exists(const std::wstring& path) = 0;

protected:
    ~IFileSystem() = default;
};

/// IFileSystem over the standard file-system facilities.
class FileSystem : public IFileSystem {
public:
    bool createDirectory(const std::wstring& path) override;
    bool exists(const std::wstring& path) override;

    /// The process-wide object used when a caller gives none.
    static FileSystem& instance();
};
