#pragma once

#include "DeviceManager/Ombrin/transfer/UploadInfo.h"
#include <log4cxx/logger.h>
#include <cstddef>
#include <string>
#include <vector>

namespace Ombrin {
class TransferWatch;
}

/// HTTP transfers to projectors of the family: a file goes up by multipart POST (or, to a
/// web-service projector, as a PNG body over verified HTTPS) and the projector answers the
/// token that later requests name as "srcName"; files come back by GET.
/// Every transfer ends at its stall limit and its deadline (TransferWatch, from the developer
/// settings), and only a whole reply with a 2xx status is taken as the projector's answer.
/// Every function blocks its caller until its transfer has ended and may run on any number of
/// threads at once; the library's process-wide state is set up once, on the first transfer. The
/// loopback mapping (setConnectTo) and the authority file are guarded by one mutex and read at
/// each transfer start.
class CurlFunctions {
public:
    /// The read position of readFunc: the next byte and the number of bytes left.
    struct ReadCursor {
        const char* next = nullptr;
        std::size_t left = 0;
    };

    /// Downloads longer than this are cut off, so that a peer cannot fill the memory.
    static constexpr std::size_t kMaxResponseBytes = 64u * 1024u * 1024u;
    /// The most an upload's reply (a token) may hold; a longer one fails the upload.
    static constexpr std::size_t kMaxUploadReplyBytes = 1024u * 1024u;

    /// Where a transfer's reply goes: its bytes, at most `cap` of them.
    struct ReplySink {
        std::vector<char> bytes;
        std::size_t cap = 0;
        bool overflowed = false;  // the reply passed the cap, and the transfer was ended
    };

    /// Uploads `size` bytes as the file `info.remoteFilename()` to "http://" + `info.absRemotePath()`
    /// and answers the token of the reply. A null `logger` logs nothing. Raises DeviceException
    /// when nothing was sent (no data, no path or name), when the transfer failed or passed a
    /// limit, when the reply's status is outside 2xx or the reply passed kMaxUploadReplyBytes
    /// (each named in the message), and when the reply holds no token.
    static Halvane::FileUploadId uploadData(const Halvane::Device::UploadInfo& info, const void* data, std::size_t size,
                                            log4cxx::LoggerPtr logger);

    /// POSTs the bytes as "image/png" to "https://" + `info.absRemotePath()` + "/" +
    /// `info.remoteFileType`, verifying the server's certificate and following no redirect, and
    /// answers the reply's body. Raises DeviceException when the header list cannot be built, and
    /// as uploadData does when the transfer or its reply fails.
    static std::string httpPostImagePngQXR(const Halvane::Device::UploadInfo& info, const void* data, std::size_t size,
                                           log4cxx::LoggerPtr logger);

    /// The bytes a GET of `url` answers with a 2xx status; empty at once for an empty or null
    /// URL. Raises DeviceException "Download failed from <url>: <cause>" when the transfer failed,
    /// passed a limit or more than kMaxResponseBytes, and Ombrin::HttpStatusException (a
    /// DeviceException with the status) for a whole reply whose status is outside 2xx.
    static std::vector<char> loadFileFromProjector(const char* url);

    /// Read callback over a ReadCursor: copies up to size × count bytes and advances the cursor;
    /// 0 for a null destination or cursor and when nothing is left.
    static std::size_t readFunc(void* destination, std::size_t size, std::size_t count, void* cursor);

    /// Entries "host:port:connect-host:connect-port" by which later transfers reach a host and
    /// port at another address, while their URLs and Host headers stay unchanged. Empty: none.
    static void setConnectTo(const std::vector<std::string>& entries);

    /// A PEM file of the authorities that HTTPS servers are verified against, in place of the
    /// system's store. Empty: the system's store.
    static void setCertificateAuthorityFile(const std::string& path);

    /// Sets up the library's process-wide state once (every transfer of the plug-in calls it
    /// first); false when that failed.
    static bool ensureGlobalInit();
    /// The entries given to setConnectTo, for transfers made outside this class.
    static std::vector<std::string> currentConnectTo();

    /// For a transfer made outside this class on a handle of the library (`easy`, a CURL*): what
    /// every transfer of the plug-in gets, no signals, the connect limit of the settings, and the
    /// stall limit and deadline of `watch`, which must outlive the transfer.
    static void applyLimits(void* easy, Ombrin::TransferWatch& watch);
    /// Why a finished transfer on `easy` that ended with the library's result `code` gives no
    /// reply to take, in words: a limit of `watch`, the cap of `sink`, the library's error
    /// (`errorText` when given and not empty) or a status outside 2xx; empty when it gives one.
    static std::string failureOf(void* easy, int code, const Ombrin::TransferWatch& watch, const ReplySink& sink,
                                 const char* errorText = nullptr);
    /// Write callback: appends to the ReplySink at `sink`; 0 (the end of the transfer) once the
    /// reply would pass the sink's cap.
    static std::size_t downloadFile(void* received, std::size_t size, std::size_t count, void* sink);

private:
    /// False when nothing was sent (`failure` empty) or the transfer gave no reply to take
    /// (`failure` says why).
    static bool uploadDataInternal(const Halvane::Device::UploadInfo& info, const void* data, std::size_t size,
                                   const log4cxx::LoggerPtr& logger, std::string& response, bool wantResponse,
                                   std::string& failure);
};
