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

}  // namespace Device
}  // namespace Halvane
