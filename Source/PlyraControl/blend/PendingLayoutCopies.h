#pragma once

#include "PlyraControl/Export.h"
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace PlyraControl {

/// The per-document copies of custom layout files that blends read while a document opens.
/// While an object lives, the blends read on its thread note their copies here instead of
/// writing them, and read the layout from the file the copy will come from; commit() makes the
/// copies once the whole document has been read. An object that goes without commit() (a load
/// that failed) writes nothing. One thread: the object belongs to the thread that made it.
class PLYRACONTROL_EXPORT PendingLayoutCopies {
public:
    /// Becomes the collection of this thread until it goes (an enclosing one comes back then).
    PendingLayoutCopies();
    ~PendingLayoutCopies();
    PendingLayoutCopies(const PendingLayoutCopies&) = delete;
    PendingLayoutCopies& operator=(const PendingLayoutCopies&) = delete;

    /// The collection of the calling thread; null when none is open.
    static PendingLayoutCopies* current();

    /// Notes that `source` is to be copied to `target` (a target that is noted already keeps
    /// its first source).
    void add(const std::filesystem::path& source, const std::filesystem::path& target);
    /// The file a noted copy to `target` comes from; nothing when none is noted.
    std::optional<std::filesystem::path> sourceOf(const std::filesystem::path& target) const;
    /// Copies every noted file that is not there yet; a copy that fails is logged and the
    /// others go on. Nothing is noted afterwards.
    void commit();

private:
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> m_copies;  // source, target
    PendingLayoutCopies* m_enclosing;
};

}  // namespace PlyraControl
