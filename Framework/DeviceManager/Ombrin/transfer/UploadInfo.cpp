/*
 * Joins the remote address and file name of an upload, and finds the token in the reply by text
 * search.
 */
#include "DeviceManager/Ombrin/transfer/UploadInfo.h"

namespace Halvane {
namespace Device {

std::string UploadInfo::absRemotePath() const {
    std::string path = host;
    if (!remotePath.empty() && remotePath.front() != '/' && remotePath.front() != '\\')
        path += '/';
    return path + remotePath;
}

std::string UploadInfo::remoteFilename() const {
    std::string name = remoteFileType;
    if (!remoteFileExtension.empty() && remoteFileExtension.front() != '.')
        name += '.';
    return name + remoteFileExtension;
}

std::optional<FileUploadId> uploadTokenOfReply(std::string_view reply) {
    const std::size_t key = reply.find("token");
    // Each step hands npos on, because npos + 1 wraps to 0 and would restart the search at the
    // front.
    const std::size_t keyEnd = key == std::string_view::npos ? key : reply.find('"', key + 1);
    const std::size_t valueStart = keyEnd == std::string_view::npos ? keyEnd : reply.find('"', keyEnd + 1);
    const std::size_t valueEnd = valueStart == std::string_view::npos ? valueStart : reply.find('"', valueStart + 1);
    if (valueEnd == std::string_view::npos)
        return std::nullopt;
    // In {"token":"ab12"} the quotes found are at 7, 9 and 14, so substr(10, 4) takes ab12; an
    // empty value still gives an identifier, not nullopt.
    return FileUploadId(std::string(reply.substr(valueStart + 1, valueEnd - valueStart - 1)));
}

}  // namespace Device
}  // namespace Halvane
