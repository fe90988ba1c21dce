// The document reader: the bytes are a ".plyrax" file, read as the main window reads one
// (the version window checked, projectors read). A refused document raises the exception
// family or, for a version text that is not a number list, std::invalid_argument; anything
// else that escapes is a finding.
#include "FuzzSupport.h"
#include "PlyraControl/document/PlyraManager.h"
#include "Common/HalvaneException.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

PlyraFuzz::ScratchFolder& folder() {
    static PlyraFuzz::ScratchFolder scratch;
    return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = folder().write("input.plyrax", PlyraFuzz::text(data, size));
    if (path.empty())
        return 0;
    const std::wstring widePath(path.begin(), path.end());  // the scratch path is ASCII
    try {
        std::unique_ptr<PlyraManager> document =
            PlyraManager::load(widePath, PlyraManager::RejectOlderThanSupported | PlyraManager::RejectNewerThanCurrent);
        (void)document->getProjectorUIDs();
    } catch (const HalvaneExceptionBase&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
