/*
 * Sends payloads to projectors and fetches files from them with libcurl, turning a failed transfer
 * into an exception that gives the reason. An upload goes as a multipart form over HTTP through a
 * multi handle, or as a PNG body over HTTPS when the host contains "sceneId"; either way the
 * upload token is then read from the reply. The transfers share their callbacks, limits and capped
 * reply buffer, and failureOf judges how each one ended. The connection mapping and the authority
 * file are process-wide, guarded by one mutex and copied while a transfer is set up, so a change
 * reaches only transfers set up later.
 */
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Ombrin/transfer/HttpStatusException.h"
#include "DeviceManager/Ombrin/transfer/TransferSettings.h"
#include "DeviceManager/Ombrin/transfer/TransferWatch.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Communicator/DeviceException.h"
#include <curl/curl.h>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>

namespace {

constexpr long kMaxWaitMs = 1000;  // one round of waiting on the transfer's sockets

std::mutex settingsMutex;  // guards the two below
std::vector<std::string> connectToEntries;
std::string authorityFile;

// Returns a copy so that the lock is held only for the copying and not during a transfer.
std::vector<std::string> connectToSnapshot() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return connectToEntries;
}

std::string authorityFileSnapshot() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return authorityFile;
}

// The library's process-wide state is set up once and kept: uploads run on several threads at
// once, and its set-up and release must not race with another transfer.
CURLcode globalInit() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    // The outcome is kept: after a failed set-up each later call returns the same error without
    // trying again. Threads that arrive during the set-up wait for it to end.
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_ALL); });
    return result;
}

// The library's verbose trace, sent to the caller's logger at TRACE instead of standard error.
int traceToLogger(CURL*, curl_infotype type, char* text, size_t size, void* userData) {
    // Points at the caller's own logger pointer, handed over in applyCommonOptions, which must
    // therefore live until the transfer ends.
    const log4cxx::LoggerPtr& logger = *static_cast<const log4cxx::LoggerPtr*>(userData);
    switch (type) {
    case CURLINFO_TEXT:
    case CURLINFO_HEADER_IN:
    case CURLINFO_HEADER_OUT: {
        // One entry per line: the library hands over a whole header block at once.
        const char* mark = type == CURLINFO_HEADER_OUT ? "> " : type == CURLINFO_HEADER_IN ? "< " : "* ";
        // The library's text has no terminating zero, so its size must bound the copy. A block
        // "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n" gives two entries; the blank line that ends the
        // headers is skipped.
        const std::string block(text, size);
        size_t at = 0;
        while (at < block.size()) {
            size_t end = block.find('\n', at);
            if (end == std::string::npos)
                end = block.size();
            std::string line = block.substr(at, end - at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                LOG4CXX_TRACE(logger, mark << line);
            at = end + 1;
        }
        break;
    }
    // Bodies are logged by size only, which keeps binary payloads out of the log.
    case CURLINFO_DATA_OUT: LOG4CXX_TRACE(logger, "> " << std::to_string(size) << " bytes of body"); break;
    case CURLINFO_DATA_IN: LOG4CXX_TRACE(logger, "< " << std::to_string(size) << " bytes of body"); break;
    default: break;
    }
    return 0;
}

// Ends a transfer at its stall limit or its deadline. The library's own low-speed check averages
// over several seconds, which would make a shortened limit last that long at least.
int watchProgress(void* userData, curl_off_t replyTotal, curl_off_t received, curl_off_t sendTotal, curl_off_t sent) {
    // Returning 1 makes the library end the transfer with CURLE_ABORTED_BY_CALLBACK; failureOf
    // then reports the watch's reason in place of the library's general text.
    auto* watch = static_cast<Ombrin::TransferWatch*>(userData);
    // Negative counts become 0, since a cast of -1 to an unsigned type would give a huge number of
    // bytes.
    const auto count = [](curl_off_t value) { return static_cast<std::uint64_t>(std::max<curl_off_t>(0, value)); };
    // The library passes the received counts first, while the watch takes the sent counts first;
    // swapping them would still compile.
    return watch->check(count(sendTotal), count(sent), count(replyTotal), count(received)) ==
                   Ombrin::TransferWatch::Verdict::Going
               ? 0
               : 1;
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

// Builds a list the caller owns. Null means that an entry could not be added, and also that there
// were no lines.
Slist makeList(const std::vector<std::string>& lines) {
    Slist list;
    for (const auto& line : lines) {
        // On failure the library returns null and leaves the old list intact, still owned by
        // `list`, which frees it on return.
        curl_slist* longer = curl_slist_append(list.get(), line.c_str());
        if (!longer)
            return Slist();
        (void)list.release();
        // The old pointer has to be released first: after the first entry the library returns the
        // same head, and a plain reset would free the list it had just extended.
        list.reset(longer);
    }
    return list;
}

// What every transfer gets: the trace to a logger at TRACE, no signals (transfers run on several
// threads), the connect limit, the stall limit and deadline of `watch`, the error text into
// `errorText`, the loopback mapping and the authority file. `watch`, `errorText` and
// `connectTo` must outlive the transfer.
void applyCommonOptions(CURL* easy, const log4cxx::LoggerPtr* logger, Ombrin::TransferWatch& watch,
                        char (&errorText)[CURL_ERROR_SIZE], Slist& connectTo) {
    // A download passes no logger at all, and an upload may pass an empty one; both go without a
    // trace.
    const bool trace = logger && *logger && (*logger)->isTraceEnabled();
    if (trace) {
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &traceToLogger);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, const_cast<log4cxx::LoggerPtr*>(logger));
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    }
    CurlFunctions::applyLimits(easy, watch);
    // The library may fail without writing a text; an empty buffer tells failureOf to fall back on
    // the general text for the code.
    errorText[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    const std::vector<std::string> entries = connectToSnapshot();
    if (!entries.empty()) {
        // The library keeps only the pointer to this list, so it is stored with the caller and not
        // in a local variable.
        connectTo = makeList(entries);
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo.get());
    }
    const std::string authorities = authorityFileSnapshot();
    if (!authorities.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, authorities.c_str());  // the library keeps a copy
}

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;

// The handles of one multipart upload, freed in the one order on every path: the transfer
// leaves the multi handle and its header list goes, then the transfer, the multi handle and
// the form.
struct Upload {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_mime* form = nullptr;
    Slist headers;
    Slist connectTo;
    // Set once the multi handle has accepted the transfer; only then does the destructor take it
    // out again.
    bool added = false;

    Upload() = default;
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;
    // Null handles are skipped, so this also cleans up after a set-up that stopped halfway.
    // `connectTo` is a member and goes after this body, when the transfer that pointed to it is
    // already gone.
    ~Upload() {
        if (easy && multi && added)
            curl_multi_remove_handle(multi, easy);
        headers.reset();
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        if (form)
            curl_mime_free(form);
    }
};

// A refused option is only reported, and the upload carries on. An empty logger drops the warning.
void warnRefused(const log4cxx::LoggerPtr& logger, const char* option, CURLcode code) {
    if (code != CURLE_OK && logger)
        LOG4CXX_WARN(logger, "curl_easy_setopt(" << option << ") failed: " << curl_easy_strerror(code) << "\n");
}

// File and line come from the caller, so the exception names the place of the failure and not this
// helper.
[[noreturn]] void raise(const char* file, int line, const std::string& message) {
    throw DeviceException(file, line, Common::utf8ToWide(message));
}

// Raises the failure of an upload that reached the network, logged first when a logger was given.
[[noreturn]] void raiseUploadFailure(const char* file, int line, const Halvane::Device::UploadInfo& info,
                                     const std::string& failure, const log4cxx::LoggerPtr& logger) {
    const std::string message =
        "Upload failed to " + info.absRemotePath() + " for " + info.remoteFilename() + ": " + failure;
    if (logger)
        LOG4CXX_ERROR(logger, message);
    raise(file, line, message);
}

std::string downloadFailureText(const std::string& url, const std::string& failure) {
    return "Download failed from " + url + ": " + failure;
}

[[noreturn]] void raiseDownloadFailure(const char* file, int line, const std::string& url, const std::string& failure) {
    raise(file, line, downloadFailureText(url, failure));
}

}  // namespace

// Picks the kind of upload by the host text and reads the token from the reply. It either returns
// a token or raises: the HTTPS path raises its own failures, while the multipart path reports them
// through its result and `failure`.
Halvane::FileUploadId CurlFunctions::uploadData(const Halvane::Device::UploadInfo& info, const void* data,
                                                std::size_t size, log4cxx::LoggerPtr logger) {
    std::string response;
    std::string failure;
    if (info.host.find("sceneId") != std::string::npos)
        response = httpPostImagePngQXR(info, data, size, logger);
    else if (!uploadDataInternal(info, data, size, logger, response, true, failure)) {
        // A text means the upload failed once its handles were being made, and it is logged here.
        // An empty one means it was refused before that, which uploadDataInternal has already
        // logged.
        if (!failure.empty())
            raiseUploadFailure(__FILE__, __LINE__, info, failure, logger);
        raise(__FILE__, __LINE__, "Upload failed to " + info.absRemotePath() + " for " + info.remoteFilename());
    }

    std::optional<Halvane::FileUploadId> token = Halvane::Device::uploadTokenOfReply(response);
    // A 2xx status alone is not enough: a reply without a token would leave later requests nothing
    // to refer to.
    if (!token) {
        if (logger)
            LOG4CXX_ERROR(logger, "Curl upload error. Message: " << response);
        raise(__FILE__, __LINE__,
              "Failed to read file location from response; " + info.absRemotePath() + " for " + info.remoteFilename());
    }
    return std::move(*token);
}

// Returns true only for a complete reply with a 2xx status. `response` is written only then, and
// only if wanted. On false, `failure` stays empty for an empty payload, an empty name or path, or
// a failed library set-up, and holds the reason for what fails later.
bool CurlFunctions::uploadDataInternal(const Halvane::Device::UploadInfo& info, const void* data, std::size_t size,
                                       const log4cxx::LoggerPtr& logger, std::string& response, bool wantResponse,
                                       std::string& failure) {
    failure.clear();
    if (size == 0) {
        if (logger)
            LOG4CXX_WARN(logger, "failed to upload data; data is empty\n");
        return false;
    }
    const std::string fileName = info.remoteFilename();
    const std::string path = info.absRemotePath();
    if (fileName.empty() || path.empty()) {
        if (logger)
            LOG4CXX_ERROR(logger, "Remote path or remote filename are empty");
        return false;
    }
    const CURLcode init = globalInit();
    if (init != CURLE_OK) {
        if (logger)
            LOG4CXX_WARN(logger, "curl_global_init() failed: " << curl_easy_strerror(init) << "\n");
        return false;
    }

    // The reply, the watch and the error text outlive the handles that write into them.
    ReplySink received;
    received.cap = kMaxUploadReplyBytes;
    // The watch gets the same byte cap as the reply buffer.
    Ombrin::TransferWatch watch(Ombrin::TransferWatch::fromSettings(kMaxUploadReplyBytes));
    char errorText[CURL_ERROR_SIZE] = {};
    Upload upload;
    upload.easy = curl_easy_init();
    upload.multi = curl_multi_init();
    if (!upload.easy || !upload.multi) {
        failure = "the HTTP library could not make its transfer handles";
        return false;
    }
    CURL* easy = upload.easy;
    // The one part "filename": a file part with the remote name and the caller's bytes.
    upload.form = curl_mime_init(easy);
    curl_mimepart* part = upload.form ? curl_mime_addpart(upload.form) : nullptr;
    CURLcode formCode = part ? CURLE_OK : CURLE_OUT_OF_MEMORY;
    // Each step runs only if the one before it worked, so `formCode` keeps the first error and a
    // null part is never used.
    if (formCode == CURLE_OK)
        formCode = curl_mime_name(part, "filename");
    if (formCode == CURLE_OK)
        formCode = curl_mime_filename(part, fileName.c_str());
    // The size is given explicitly, so the payload may contain zero bytes. The library copies the
    // bytes into the part.
    if (formCode == CURLE_OK)
        formCode = curl_mime_data(part, static_cast<const char*>(data), size);
    if (formCode != CURLE_OK && logger)
        LOG4CXX_WARN(logger, "curl_formadd() failed with error: " << std::to_string(formCode) << "\n");

    const std::string url = "http://" + path;
    warnRefused(logger, "CURLOPT_URL", curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
    warnRefused(logger, "CURLOPT_POST", curl_easy_setopt(easy, CURLOPT_POST, 1L));
    // The body comes from the form; the callback gets no cursor, so it can only answer 0.
    warnRefused(logger, "CURLOPT_READFUNCTION", curl_easy_setopt(easy, CURLOPT_READFUNCTION, &readFunc));
    curl_easy_setopt(easy, CURLOPT_READDATA, static_cast<void*>(nullptr));
    // Has to stay before applyCommonOptions, which turns the trace on for a logger at TRACE; set
    // after it, this line would switch that trace off again.
    warnRefused(logger, "CURLOPT_VERBOSE", curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L));
    applyCommonOptions(easy, &logger, watch, errorText, upload.connectTo);
    warnRefused(logger, "CURLOPT_HTTP_VERSION",
                curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
    const CURLcode sizeCode = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    if (sizeCode != CURLE_OK && logger)
        std::cerr << "curl_easy_setopt(CURLOPT_POSTFIELDSIZE_LARGE) failed: " << curl_easy_strerror(sizeCode) << "\n";
    // An empty Expect header: the body goes at once, without waiting for a continue answer.
    upload.headers = makeList({"Expect:"});
    warnRefused(logger, "CURLOPT_HTTPHEADER",
                upload.headers ? curl_easy_setopt(easy, CURLOPT_HTTPHEADER, upload.headers.get())
                               : CURLE_OUT_OF_MEMORY);
    // Comes after CURLOPT_POST because the later option decides the kind of request; in the other
    // order the body would be asked of the read callback instead of the form.
    warnRefused(logger, "CURLOPT_HTTPPOST", curl_easy_setopt(easy, CURLOPT_MIMEPOST, upload.form));
    // The reply is collected (and capped) even when it is not wanted: the library's default
    // would write it to the standard output.
    warnRefused(logger, "CURLOPT_WRITEFUNCTION", curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &downloadFile));
    warnRefused(logger, "CURLOPT_WRITEDATA", curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(&received)));
    const CURLMcode added = curl_multi_add_handle(upload.multi, easy);
    upload.added = added == CURLM_OK;
    if (!upload.added) {
        if (logger)
            LOG4CXX_WARN(logger, "curl_multi_add_handle() failed: " << curl_multi_strerror(added) << "\n");
        failure = std::string("curl_multi_add_handle() failed: ") + curl_multi_strerror(added);
        return false;
    }

    int running = 0;
    // Starts the transfer, then alternates between waiting for its sockets and moving data until
    // no transfer is running. All of it happens on the caller's thread, which is blocked until the
    // end.
    CURLMcode code = curl_multi_perform(upload.multi, &running);
    while (code == CURLM_OK && running > 0) {
        long suggested = -1;
        curl_multi_timeout(upload.multi, &suggested);
        // The library's hint is used up to one second: 200 waits at most 200 ms, while 5000 or -1,
        // its sign for no timer, waits at most 1000 ms. Activity on a socket ends the wait sooner.
        // The bound makes sure the library is driven, and the watch consulted, even when nothing
        // arrives.
        const long waitMs = suggested < 0 || suggested > kMaxWaitMs ? kMaxWaitMs : suggested;
        code = curl_multi_wait(upload.multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
        if (code == CURLM_OK)
            code = curl_multi_perform(upload.multi, &running);
    }
    // This code speaks for the multi handle only. A refused connection or a lost link leaves it at
    // CURLM_OK and shows up in the message read below.
    if (code != CURLM_OK) {
        if (logger)
            LOG4CXX_WARN(logger, "curl_multi_perform() failed: " << curl_multi_strerror(code) << "\n");
        failure = std::string("curl_multi_perform() failed: ") + curl_multi_strerror(code);
        return false;
    }

    // The transfer's own result and the HTTP status decide; only a whole 2xx reply is one.
    const CURLMsg* message = nullptr;
    int left = 0;
    // Leaves the loop with this transfer's final message, or with null when there is none.
    while ((message = curl_multi_info_read(upload.multi, &left)) != nullptr)
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            break;
    if (!message) {
        failure = "the transfer did not finish";
        return false;
    }
    // The message belongs to the multi handle, so its result is read here, while the transfer is
    // still attached.
    failure = failureOf(easy, message->data.result, watch, received, errorText);
    if (!failure.empty())
        return false;
    if (wantResponse)
        response.assign(received.bytes.data(), received.bytes.size());
    return true;
}

// Posts the payload as the bare request body over HTTPS and returns the reply's text. Unlike
// uploadDataInternal it raises each failure itself, so a return means a 2xx status and a complete
// reply.
std::string CurlFunctions::httpPostImagePngQXR(const Halvane::Device::UploadInfo& info, const void* data,
                                               std::size_t size, log4cxx::LoggerPtr logger) {
    const std::string url = "https://" + info.absRemotePath() + "/" + info.remoteFileType;
    Slist headers = makeList({"Content-Type: image/png"});
    if (!headers)
        raise(__FILE__, __LINE__, "Upload failed to generate curl-headers");
    {
        const std::string length = "content-length: " + std::to_string(size);
        curl_slist* longer = curl_slist_append(headers.get(), length.c_str());
        if (!longer)
            raise(__FILE__, __LINE__, "Upload failed to generate curl-headers");
        (void)headers.release();
        // Same hand-over as in makeList: the extended list has the same head, so ownership is
        // released before it is taken again.
        headers.reset(longer);
    }
    const CURLcode init = globalInit();
    if (init != CURLE_OK)
        raiseUploadFailure(__FILE__, __LINE__, info,
                           std::string("curl_global_init() failed: ") + curl_easy_strerror(init), logger);

    ReplySink received;
    received.cap = kMaxUploadReplyBytes;
    Ombrin::TransferWatch watch(Ombrin::TransferWatch::fromSettings(kMaxUploadReplyBytes));
    char errorText[CURL_ERROR_SIZE] = {};
    Slist connectTo;
    // Declared after the reply, the watch, the error text and the lists, so it is destroyed before
    // them; the transfer holds pointers into them all.
    const Easy easy(curl_easy_init());
    if (!easy)
        raiseUploadFailure(__FILE__, __LINE__, info, "the HTTP library could not make its transfer handle", logger);
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "POST");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // A null body would make the library read the body from standard input.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, data ? data : "");
    // The explicit size keeps the library from measuring the body as a C string, which would cut a
    // PNG at its first zero byte. The body is not copied, so `data` must stay valid until the
    // transfer ends.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data ? size : 0));
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    // A redirect is not followed; it reaches failureOf as, for example, "HTTP status 302" and
    // fails the upload.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // The server's certificate must verify against the authorities in use, and the next option
    // requires it to match the host name. An authority file set through
    // setCertificateAuthorityFile is applied in applyCommonOptions.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &downloadFile);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&received));
    applyCommonOptions(handle, &logger, watch, errorText, connectTo);
    // The transfer runs while the arguments are evaluated. The watch, the reply and the error text
    // are passed by reference or pointer, so failureOf sees them as the transfer left them.
    const std::string failure = failureOf(handle, curl_easy_perform(handle), watch, received, errorText);
    if (!failure.empty())
        raiseUploadFailure(__FILE__, __LINE__, info, failure, logger);
    return std::string(received.bytes.data(), received.bytes.size());
}

// A null or empty address gives an empty result without an exception, and so does an empty file; a
// caller cannot tell these apart by the result.
std::vector<char> CurlFunctions::loadFileFromProjector(const char* url) {
    if (!url || !*url)
        return {};
    const std::string address(url);
    const CURLcode init = globalInit();
    if (init != CURLE_OK)
        raiseDownloadFailure(__FILE__, __LINE__, address,
                             std::string("curl_global_init() failed: ") + curl_easy_strerror(init));
    ReplySink received;
    received.cap = kMaxResponseBytes;
    Ombrin::TransferWatch watch(Ombrin::TransferWatch::fromSettings(kMaxResponseBytes));
    char errorText[CURL_ERROR_SIZE] = {};
    Slist connectTo;
    const Easy easy(curl_easy_init());
    if (!easy) {
        std::cerr << "Filed to init curllib" << std::endl;
        raiseDownloadFailure(__FILE__, __LINE__, address, "the HTTP library could not make its transfer handle");
    }
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &downloadFile);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&received));
    applyCommonOptions(handle, nullptr, watch, errorText, connectTo);
    // A file cut off (by a limit, the cap or a lost link) is no file, and neither is an error page.
    const CURLcode code = curl_easy_perform(handle);
    const std::string failure = failureOf(handle, code, watch, received, errorText);
    if (!failure.empty()) {
        // An error code means the transfer itself broke. With CURLE_OK, failureOf reports nothing
        // but a status outside 2xx, so what remains goes out as an HttpStatusException whose
        // number, such as 404, the caller can examine.
        if (code != CURLE_OK)
            raiseDownloadFailure(__FILE__, __LINE__, address, failure);
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        throw Ombrin::HttpStatusException(__FILE__, __LINE__, Common::utf8ToWide(downloadFailureText(address, failure)),
                                          status);
    }
    // The explicit move is needed because a member of a local object is not moved on return by
    // itself.
    return std::move(received.bytes);
}

// Copies the next piece of a buffer and advances the cursor. With 10000 bytes left and room for
// 16384 it copies 10000, and the next call returns 0, which the library takes as the end of the
// body.
std::size_t CurlFunctions::readFunc(void* destination, std::size_t size, std::size_t count, void* cursor) {
    auto* at = static_cast<ReadCursor*>(cursor);
    if (!destination || !at || !at->next || at->left == 0)
        return 0;
    // If the product would overflow, the largest value stands in for it; the limit by `left` below
    // still decides how much is copied.
    const std::size_t wanted = count != 0 && size > SIZE_MAX / count ? SIZE_MAX : size * count;
    const std::size_t copied = std::min(at->left, wanted);
    std::memcpy(destination, at->next, copied);
    at->next += copied;
    at->left -= copied;
    return copied;
}

// Appends a piece of the reply to the sink. Returning less than was offered makes the library stop
// with CURLE_WRITE_ERROR.
std::size_t CurlFunctions::downloadFile(void* received, std::size_t size, std::size_t count, void* sink) {
    auto* reply = static_cast<ReplySink*>(sink);
    const std::size_t total = size * count;  // the library hands over at most its buffer size
    if (!reply)
        return 0;
    // Compares with the room left instead of adding sizes, and the inner min keeps the subtraction
    // from wrapping below zero. With a cap of 100 and 90 bytes held, a piece of 10 fits and one of
    // 11 is refused whole.
    if (total > reply->cap - std::min(reply->bytes.size(), reply->cap)) {
        // Lets failureOf tell a reply that passed the cap from other write errors.
        reply->overflowed = true;
        return 0;
    }
    const char* from = static_cast<const char*>(received);
    reply->bytes.insert(reply->bytes.end(), from, from + total);
    return total;
}

void CurlFunctions::applyLimits(void* easy, Ombrin::TransferWatch& watch) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // At least 1 ms, because the library reads 0 as its own default limit, which is far longer.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(1, OmbrinSettings::ombrinHttpConnectTimeoutMs.value())));
    // Without this the library never calls the progress callback, and the stall limit and the
    // deadline would have no effect.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &watchProgress);
    // Only the address is stored, so the watch must outlive the transfer.
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, static_cast<void*>(&watch));
}

// Gives the reason a transfer failed, or an empty string for success. The specific causes come
// first, since the library's own text would say only that a callback stopped the transfer or that
// writing failed.
std::string CurlFunctions::failureOf(void* easy, int code, const Ombrin::TransferWatch& watch, const ReplySink& sink,
                                     const char* errorText) {
    const auto result = static_cast<CURLcode>(code);
    if (result == CURLE_ABORTED_BY_CALLBACK && watch.verdict() != Ombrin::TransferWatch::Verdict::Going)
        return watch.reason();
    if (result == CURLE_WRITE_ERROR && sink.overflowed)
        return "the reply passed " + std::to_string(sink.cap) + " bytes";
    // The text in the buffer usually has details, such as the host, that the general text for the
    // code lacks.
    if (result != CURLE_OK)
        return errorText && *errorText ? std::string(errorText) : std::string(curl_easy_strerror(result));
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // The library counts an error page as a successful transfer, so the status is checked
    // separately: 204 passes, 302 and 404 do not.
    if (status < 200 || status > 299)
        return "HTTP status " + std::to_string(status);
    return std::string();
}

// Goes through the same once-only set-up as the transfers here, so calling it before, after or
// during one is harmless to that set-up.
bool CurlFunctions::ensureGlobalInit() {
    return globalInit() == CURLE_OK;
}

std::vector<std::string> CurlFunctions::currentConnectTo() {
    return connectToSnapshot();
}

// Replaces the whole list. Entries use the library's form "host:port:connect-host:connect-port". A
// transfer already set up keeps its own copy, and an empty list ends the mapping for later ones.
void CurlFunctions::setConnectTo(const std::vector<std::string>& entries) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    connectToEntries = entries;
}

// With an empty path, later transfers leave the library's default authorities in place.
void CurlFunctions::setCertificateAuthorityFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    authorityFile = path;
}
