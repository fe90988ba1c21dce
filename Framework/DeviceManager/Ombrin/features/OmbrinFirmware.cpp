#include "DeviceManager/Ombrin/features/OmbrinFirmware.h"

#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include "Communicator/Communicator.h"
#include "DeviceHub/Device.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Ombrin/transfer/TransferWatch.h"
#include <curl/curl.h>
#include <json/json.h>
#include <log4cxx/logger.h>
#include <iostream>
#include <thread>
#include <vector>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinFirmware");

// One update at a time in the process.
std::mutex& updateLock() {
    static std::mutex lock;
    return lock;
}

// The projector's answer is a few bytes; a longer one fails the post.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

std::string lowBytes(const std::wstring& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const wchar_t c : text)
        bytes.push_back(static_cast<char>(static_cast<unsigned>(c) & 0xFFu));
    return bytes;
}

std::wstring widened(const std::string& text) {
    std::wstring wide;
    for (const char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

int traceToLogger(CURL*, curl_infotype type, char* text, std::size_t size, void*) {
    if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT)
        LOG4CXX_TRACE(logger, std::string(text, size));
    return 0;
}

struct CurlHandles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_mime* form = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    bool added = false;
    ~CurlHandles() {
        if (added)
            curl_multi_remove_handle(multi, easy);
        if (multi)
            curl_multi_cleanup(multi);
        if (easy)
            curl_easy_cleanup(easy);
        curl_mime_free(form);
        curl_slist_free_all(headers);
        curl_slist_free_all(connectTo);
    }
};
}  // namespace

OmbrinFirmware::OmbrinFirmware(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : FirmwareInterface(device), m_device(device), m_interpreter(std::move(interpreter)) {}

OmbrinFirmware::~OmbrinFirmware() = default;

void OmbrinFirmware::setWaitLimits(std::chrono::milliseconds silence, std::chrono::milliseconds retryPause) {
    m_silenceMs = silence.count();
    m_retryPauseMs = retryPause.count();
}

std::string OmbrinFirmware::postHost() const {
    Communicator* communicator = m_device ? m_device->getCommunicator() : nullptr;
    if (!communicator)
        return std::string();
    const std::string location = lowBytes(communicator->getLocationDes());
    return location.substr(0, location.find(':'));
}

void OmbrinFirmware::updateFirmware(const std::wstring& path) {
    updateFirmware(path, nullptr);
}

void OmbrinFirmware::updateFirmware(const std::wstring& path, EventStatus* status) {
    std::lock_guard<std::mutex> lock(updateLock());
    LOG4CXX_DEBUG(logger, "updateFirmware - started");
    beginFollowing();
    const Jaydev::DeviceMessage cleared = m_interpreter->sendMsg("installer:clearStatus");
    LOG4CXX_TRACE(logger, "updateFirmware - Installer Clear Status: " << cleared.toString());
    if (Ombrin::readInt(Ombrin::resultOf(cleared)) == 1) {
        LOG4CXX_DEBUG(logger, "updateFirmware - Update Firmware ClearStatus rejected.  Install already in progress.");
        m_updating = false;
        if (status) {
            status->setState(5);
            status->setState(1);
        }
        return;
    }
    postFile(path, status, postHost());

    auto lastAnswer = std::chrono::steady_clock::now();
    while (m_updating) {
        if (pollStatus(status)) {
            lastAnswer = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() - lastAnswer >= std::chrono::milliseconds(m_silenceMs.load())) {
            LOG4CXX_WARN(logger, "updateFirmware - the installer has not answered; the update is given up");
            m_updating = false;
            if (status)
                status->setState(5);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m_retryPauseMs.load()));
    }
    LOG4CXX_DEBUG(logger, "updateFirmware - Finished updating");
    if (m_error)
        return;  // the post's failure stays the last state reported
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    updateStatus(status);
}

void OmbrinFirmware::postFile(const std::wstring& path, EventStatus* status, const std::string& host) {
    const std::string narrowPath = lowBytes(path);
    LOG4CXX_DEBUG(logger, "updateFirmware - Posting file: " << narrowPath << " to address: " << host);
    // The answer, the watch and the error text outlive the handles that write into them.
    CurlFunctions::ReplySink answer;
    answer.cap = kMaxAnswerBytes;
    Ombrin::TransferWatch watch(Ombrin::TransferWatch::fromSettings(kMaxAnswerBytes));
    char errorText[CURL_ERROR_SIZE] = {};
    CurlHandles handles;
    bool failed = !CurlFunctions::ensureGlobalInit();
    if (!failed) {
        handles.easy = curl_easy_init();
        handles.multi = curl_multi_init();
        failed = !handles.easy || !handles.multi;
    }
    if (!failed) {
        handles.form = curl_mime_init(handles.easy);
        curl_mimepart* file = handles.form ? curl_mime_addpart(handles.form) : nullptr;
        curl_mimepart* name = handles.form ? curl_mime_addpart(handles.form) : nullptr;
        curl_mimepart* submit = handles.form ? curl_mime_addpart(handles.form) : nullptr;
        failed = !file || !name || !submit || curl_mime_name(file, "filename") != CURLE_OK ||
                 curl_mime_filedata(file, Common::wideToUtf8(path).c_str()) != CURLE_OK ||
                 curl_mime_name(name, "filename") != CURLE_OK ||
                 curl_mime_data(name, narrowPath.c_str(), CURL_ZERO_TERMINATED) != CURLE_OK ||
                 curl_mime_name(submit, "submit") != CURLE_OK ||
                 curl_mime_data(submit, "send", CURL_ZERO_TERMINATED) != CURLE_OK;
        handles.headers = curl_slist_append(nullptr, "Expect:");
        failed = failed || !handles.headers;
    }
    if (!failed) {
        for (const std::string& entry : CurlFunctions::currentConnectTo())
            handles.connectTo = curl_slist_append(handles.connectTo, entry.c_str());
        const std::string url = "http://" + host + "/cgi-bin/post";
        curl_easy_setopt(handles.easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handles.easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(handles.easy, CURLOPT_DEBUGFUNCTION, &traceToLogger);
        curl_easy_setopt(handles.easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(handles.easy, CURLOPT_WRITEFUNCTION, &CurlFunctions::downloadFile);
        curl_easy_setopt(handles.easy, CURLOPT_WRITEDATA, static_cast<void*>(&answer));
        CurlFunctions::applyLimits(handles.easy, watch);
        curl_easy_setopt(handles.easy, CURLOPT_HTTPHEADER, handles.headers);
        curl_easy_setopt(handles.easy, CURLOPT_MIMEPOST, handles.form);
        if (handles.connectTo)
            curl_easy_setopt(handles.easy, CURLOPT_CONNECT_TO, handles.connectTo);
        handles.added = curl_multi_add_handle(handles.multi, handles.easy) == CURLM_OK;
        failed = !handles.added;
    }
    if (!failed) {
        int running = 0;
        CURLMcode code = curl_multi_perform(handles.multi, &running);
        int passes = 0;
        while (code == CURLM_OK && running > 0 && m_updating) {
            long timeoutMs = -1;
            curl_multi_timeout(handles.multi, &timeoutMs);
            const int waitMs = timeoutMs < 0 || timeoutMs > 1000 ? 1000 : static_cast<int>(timeoutMs);
            if (curl_multi_poll(handles.multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) {
                LOG4CXX_WARN(logger, "Post upgrade file error on select");
                updateStatus(status);
                code = CURLM_INTERNAL_ERROR;
                break;
            }
            code = curl_multi_perform(handles.multi, &running);
            LOG4CXX_TRACE(logger, "Post upgrade file running: " << running << "!\n");
            if (++passes == 10) {
                passes = 0;
                updateStatus(status);
            }
        }
        failed = code != CURLM_OK;
        if (!failed && running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(handles.multi, &left)) {
                if (message->msg != CURLMSG_DONE || message->easy_handle != handles.easy)
                    continue;
                // Only a whole answer with a 2xx status is the projector's word on the file.
                const std::string failure =
                    CurlFunctions::failureOf(handles.easy, message->data.result, watch, answer, errorText);
                if (!failure.empty()) {
                    LOG4CXX_WARN(logger, "Post upgrade file failed: " << failure);
                    failed = true;
                }
            }
            const std::string text(answer.bytes.begin(), answer.bytes.end());
            if (!failed && text.find("\"result\": 0") == std::string::npos) {
                LOG4CXX_WARN(logger, "Post upgrade file refused: " << text);
                failed = true;
            }
        }
    }
    if (failed) {
        m_error = true;
        m_updating = false;
        if (status)
            status->setState(5);
    }
    LOG4CXX_DEBUG(logger, "postFile - Posted");
}

bool OmbrinFirmware::pollStatus(EventStatus* status) {
    const Jaydev::DeviceMessage reply = m_interpreter->sendMsg("installer:getStatus");
    const Json::Value result = Ombrin::resultOf(reply);
    if (!result.isObject()) {
        LOG4CXX_DEBUG(logger, "updateStatus():  caught HalvaneExceptionRuntime");
        return false;
    }
    auto number = [&](const char* name) { return result.isMember(name) ? Ombrin::readInt(result[name]) : 0; };
    const int overall = number("overall");
    const std::string taskName =
        result.isMember("taskName") ? Common::JsonCompat::asStringOrRuntimeError(result["taskName"]) : std::string();
    const int task = number("task");
    const int remaining = number("timeRemaining");
    const int state = number("state");
    if (status) {
        status->setOverallProgress(overall, 100);
        status->setTaskName(widened(taskName));
        status->setTaskProgress(task, 100);
        status->setTimeRemaining(remaining);
        status->setState(state);
    }
    if (state == 2 || state == 3 || state == 4)
        m_updating = false;
    return true;
}

void OmbrinFirmware::updateStatus(EventStatus* status) {
    if (status)
        pollStatus(status);
}

void OmbrinFirmware::cancelUpdate() {
    LOG4CXX_DEBUG(logger, "Stopping Update");
    m_interpreter->sendMsg("installer:cancel");
    m_updating = false;
}

void OmbrinFirmware::stopUpdating() {
    LOG4CXX_DEBUG(logger, "stopUpdating");
    m_updating = false;
}

void OmbrinFirmware::verifyFirmware(bool&, std::wstring&) {}

void OmbrinFirmware::restart() {
    LOG4CXX_DEBUG(logger, "restart");
    const Jaydev::DeviceMessage reply = m_interpreter->sendMsg("installer:reboot");
    std::string text = reply.toString();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::cout << text << std::endl;
}
