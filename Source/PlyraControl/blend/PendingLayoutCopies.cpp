/*
 * Collects file copies noted on one thread and carries them out together in commit(). Objects form
 * a stack per thread through t_current and m_enclosing, so they must be destroyed in reverse order
 * of creation, on the thread that made them. Paths pass through comparable() both when stored and
 * when looked up, which lets different spellings of a target match.
 */
#include "PlyraControl/blend/PendingLayoutCopies.h"

#include <log4cxx/logger.h>

namespace PlyraControl {
namespace {

log4cxx::LoggerPtr log = log4cxx::Logger::getLogger("Plyra.PlyraControl.Blend");

thread_local PendingLayoutCopies* t_current = nullptr;

// Works on the text of the path: "a/../b" and "b" become equal, but symbolic links are not
// resolved. Noted paths become absolute, so a later change of working directory does not redirect
// them.
std::filesystem::path comparable(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

}  // namespace

PendingLayoutCopies::PendingLayoutCopies() : m_enclosing(t_current) {
    t_current = this;
}

PendingLayoutCopies::~PendingLayoutCopies() {
    t_current = m_enclosing;
}

PendingLayoutCopies* PendingLayoutCopies::current() {
    return t_current;
}

void PendingLayoutCopies::add(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (!sourceOf(target))
        m_copies.emplace_back(comparable(source), comparable(target));
}

std::optional<std::filesystem::path> PendingLayoutCopies::sourceOf(const std::filesystem::path& target) const {
    const std::filesystem::path wanted = comparable(target);
    for (const auto& [source, noted] : m_copies)
        if (noted == wanted)
            return source;
    return std::nullopt;
}

void PendingLayoutCopies::commit() {
    namespace fs = std::filesystem;
    for (const auto& [source, target] : m_copies) {
        std::error_code error;
        if (fs::exists(target, error))
            continue;
        // copy_file creates no folders, so a target whose folder is missing ends in the warning.
        if (!fs::copy_file(source, target, fs::copy_options::skip_existing, error) || error) {
            LOG4CXX_WARN(log, "Blend::resolveCustomLayoutFileNames: could not copy " << source.string() << " to "
                                                                                     << target.string());
        }
    }
    m_copies.clear();
}

}  // namespace PlyraControl
