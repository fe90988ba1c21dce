#pragma once

#include "Common/StrongId.h"
#include <optional>
#include <string>
#include <string_view>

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

/// The token in a projector's reply to an upload, found by text search as the projectors write
/// it: after the first "token", the text between the next two double quotes but one (the
/// quote that ends the key, then the value's own pair); none when the reply has no such text.
std::optional<FileUploadId> uploadTokenOfReply(std::string_view reply);

}  // namespace Device
}  // namespace Halvane
