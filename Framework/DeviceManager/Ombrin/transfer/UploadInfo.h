#pragma once

#include "Common/StrongId.h"
#include <optional>
#include <string>

namespace Halvane {

/// The tag of the upload identifier.
struct _fileUploadId;

/// The projector's token for an uploaded file, passed on as "srcName".
using FileUploadId = StrongId<std::string, _fileUploadId>;

namespace Device {

/// Where an upload goes on a projector of the family and what the file is called there. A plain
/// value: copied and moved member-wise, not shared between threads while it changes.
struct UploadInfo {
    /// The projector's address as text, or a web-service projector's service location.
    std::string host;
    /// Path of the receiving CGI program, with or without its leading slash.
    std::string remotePath;
    /// Base name of the remote file ("blendW", "blendB", "remote", a warp's name).
    std::string remoteFileType;
    /// Extension of the remote file, with or without its leading dot.
    std::string remoteFileExtension;
    /// The JSON-RPC method the caller sends after the upload; the transfer does not use it.
    std::string postUploadMethod;
    /// Added as "signature" to the post-upload request when present; the transfer does not use it.
    std::optional<std::string> signature;

    /// `host`, one "/" unless `remotePath` is empty or starts with one (or a backslash), then `remotePath`.
    std::string absRemotePath() const;
    /// `remoteFileType`, one "." unless `remoteFileExtension` is empty or starts with one, then the extension.
    std::string remoteFilename() const;
};

}  // namespace Device
}  // namespace Halvane
