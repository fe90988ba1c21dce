#pragma once

#include "PlyraControl/blend/IBlendOwner.h"
#include "PlyraControl/blend/Mask.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace BlendTest {

/// A set as its blend sees it: a name, a document file, a lock, a blend mask and, while
/// `hasInterSet`, the configuration's mode and the placing of stored paths in the document's
/// folder.
class FakeBlendOwner : public PlyraControl::IBlendOwner {
public:
    explicit FakeBlendOwner(Point<int, 2> resolution = {1920, 1080})
        : blendMask(std::make_unique<Mask>(nullptr, resolution, true, Mask::BlendMask)) {}

    std::wstring getName() const override { return name; }
    std::wstring getPlyraFileName() const override { return documentFile; }
    CriticalSectionLock& getLock() override { return lock; }
    Mask* getBlendMask() override { return blendMask.get(); }
    BlendMode getBlendMode() const override { return hasInterSet ? mode : BlendModeNone; }
    std::optional<std::wstring> processPath(const std::wstring& storedPath) const override {
        if (!hasInterSet)
            return std::nullopt;
        const auto folder = std::filesystem::path(documentFile).parent_path();
        return (folder / std::filesystem::path(storedPath).filename()).wstring();
    }
    const PlyraProjectorUID& getUID() const override { return uid; }
    ForwardMap* getForwardMap() const override { return nullptr; }
    std::weak_ptr<PlyraControl::InterSet> getInterSet() const override {
        return std::weak_ptr<PlyraControl::InterSet>();
    }

    std::wstring name = L"Left Proj";
    PlyraProjectorUID uid{L"fake"};
    std::wstring documentFile;
    BlendMode mode = BlendModeNone;
    bool hasInterSet = true;
    CriticalSectionLock lock;
    std::unique_ptr<Mask> blendMask;
};

/// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TemporaryFolder {
public:
    TemporaryFolder() {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("plyra-blend-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// A valid layout: a 100 x 50 channel, x along the width and z down the height in the plane
/// y = 0, mapped onto the whole screen UV square by two triangles.
inline const char* const kLayoutObj =
    "v 0 0 0\nv 100 0 0\nv 100 0 50\nv 0 0 50\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 1 0\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

}  // namespace BlendTest
