// The family's address check against the fake JSON-RPC projector: connect, the 58-byte
// "system:getFamily" probe, its answer and the template made of it, beside a bare socket that
// connects, writes the same 58 bytes and reads the answer. Every probe makes a connection of its
// own, as the address check does. One thread, and all of them (argument 0), each iteration a
// batch of probes shared out among the threads; on all threads both report their efficiency
// beside the share-nothing ceiling (ShareNothingCeiling.h), the bare socket, the anchor, checked
// against its one thread as well (ParallelAnchor.h).
//
// The polling threads of 16 idle devices (each on a fake projector of its own): the processor
// time they take per device and second, beside 16 bare threads that sleep 1 ms a turn as the
// polling loop does; and the latency from a notification pushed by the projector to its arrival
// at the interpreter's callback on the polling thread (p50, p99). Their threads are no speed-up
// claim (idle threads' cost and one notification's way), so these rows report no efficiency.
#include "BenchMesh.h"
#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/Locator.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "DeviceManager/Ombrin/commands/CommandActions.h"
#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/commands/SetWarp.h"
#include "DeviceManager/Ombrin/GetBlackLevelBlendType.h"
#include "DeviceManager/Ombrin/geometry/MeshSigning.h"
#include "DeviceManager/Ombrin/device/DaventaProductTables.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/device/QXRProjector.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"
#include "DeviceManager/Ombrin/script/K7QScriptRecorder.h"
#include "DeviceManager/Ombrin/features/OmbrinFirmware.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "DeviceManager/Ombrin/geometry/DaventaCodec.h"
#include "DeviceManager/Ombrin/geometry/DaventaWarpImpl.h"
#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "DeviceManager/Ombrin/device/DaventaProductTables.h"
#include "Device/Commands/Capture.h"
#include "Transforms/RadialBasisFunction.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/Proxies.h"
#include "Device/Commands/Geometry.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/VectorField.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Ombrin/transfer/UploadInfo.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/patterns/DrawingTypes.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Common/Base64.h"

#include "Communicator/EthernetCommunicator.h"

#include "FakeJsonRpcProjector.h"
#include "Testing/FakeDiagnostics.h"
#include "FakeOculonCamera.h"
#include "Testing/FakeHttpUploadServer.h"
#include "Devices/DeviceDiagnostics.h"
#include "devflags/DeveloperSettings.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <curl/curl.h>
#include <log4cxx/logger.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>  // after <cstdio>: it names FILE
#include <dirent.h>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

constexpr int kBatch = 96;

const std::string kProbe = std::string(R"({"id":null, "jsonrpc":"2.0", "method":"system:getFamily"})") + '\0';

// Counts what the address check reports and drops it.
class CountingObserver : public BroadcastWorkerObserver {
public:
    void deviceFound(DeviceTemplate* deviceTemplate, Communicator* communicator) override {
        std::unique_ptr<DeviceTemplate> ownedTemplate(deviceTemplate);
        std::unique_ptr<Communicator> ownedCommunicator(communicator);
        ++found;
    }
    std::atomic<long long> found{0};
};

// One batch: `probes(count)` on each of `threads` threads for its share of `batch`; false when
// one failed.
bool runBatch(int threads, int batch, const std::function<bool(int)>& probes) {
    std::atomic<bool> failed{false};
    PlyraBench::runShared(threads, batch, [&](int, int count) {
        if (!probes(count))
            failed = true;
    });
    return !failed;
}

// The batches on the row's threads, then (on several) their scaling beside the share-nothing
// ceiling, the same batch on one thread standing for one; an anchor is also checked against
// that one thread (ParallelAnchor.h).
void runBatches(benchmark::State& state, PlyraBench::RowKind kind, int batch, const std::function<bool(int)>& probes) {
    const int threads = PlyraBench::threadCount(state.range(0));
    double seconds = 0.0;
    for (auto _ : state) {
        bool done = false;
        seconds += PlyraBench::secondsOf([&] { done = runBatch(threads, batch, probes); });
        if (!done) {
            state.SkipWithError("a probe failed");
            break;
        }
    }
    if (state.error_occurred())
        return;
    state.SetItemsProcessed(state.iterations() * batch);
    bool failed = false;
    const auto oneRun = [&](int count) {
        return PlyraBench::secondsOf([&] { failed = !runBatch(count, batch, probes) || failed; });
    };
    PlyraBench::reportScaling(state, kind, threads, seconds / double(state.iterations()), oneRun);
    if (failed)
        state.SkipWithError("a probe failed");
}

uint32_t loopback() {
    return htonl(INADDR_LOOPBACK);
}

void BM_AddressCheck(benchmark::State& state) {
    PlyraTest::FakeJsonRpcProjector projector;
    projector.setRecording(false);
    projector.setResult("system:getFamily", 64);
    CountingObserver observer;
    OmbrinDeviceFinder* locator = OmbrinDeviceFinder::getInstance();
    runBatches(state, PlyraBench::RowKind::ours, kBatch, [&](int count) {
        for (int i = 0; i < count; ++i)
            if (!locator->validateProjectorType(&observer, loopback(), projector.port(), L""))
                return false;
        return true;
    });
}

// Connect, write the probe, read until the answer's NUL, close.
bool bareProbe(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = loopback();
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ok = ok && ::send(fd, kProbe.data(), kProbe.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kProbe.size());
    char buffer[256];
    while (ok) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ok = false;
            break;
        }
        if (buffer[n - 1] == '\0')
            break;
    }
    ::close(fd);
    return ok;
}

void BM_BareConnectWriteRead(benchmark::State& state) {
    PlyraTest::FakeJsonRpcProjector projector;
    projector.setRecording(false);
    projector.setResult("system:getFamily", 64);
    runBatches(state, PlyraBench::RowKind::anchor, kBatch, [&](int count) {
        for (int i = 0; i < count; ++i)
            if (!bareProbe(projector.port()))
                return false;
        return true;
    });
}

constexpr int kDevices = 16;
constexpr auto kWindow = std::chrono::milliseconds(1000);

// A projector that answers what a device asks while it is built.
void answerConstruction(PlyraTest::FakeJsonRpcProjector& projector) {
    Json::Value modules(Json::arrayValue);
    for (const char* name : {"geometry", "sprites"}) {
        Json::Value module(Json::objectValue);
        module["module"] = name;
        module["version"] = 3;
        modules.append(module);
    }
    Json::Value sprites(Json::objectValue);
    sprites["version"] = 3;
    Json::Value conf(Json::arrayValue);
    conf.append(Json::Value(Json::objectValue))["value"] = "Q6M-CONF";
    projector.setRecording(false);
    projector.setResult("system:getFamily", 58);
    projector.setResult("getModules", modules);
    projector.setResult("sprites:version", sprites);
    projector.setResult("get", "NET+MAC0", "00:04:a3:00:00:01");
    projector.setResult("get", "NET+HOST", "bench-projector");
    projector.setResult("get", "PWR", 1);
    projector.setResult("status:getItem", "CONF", conf);
    projector.setResult("removeAllListeners", 0);
}

std::unique_ptr<Halvane::DeviceFramework2::OmbrinDevice> makeDevice(const PlyraTest::FakeJsonRpcProjector& projector) {
    return std::make_unique<Halvane::DeviceFramework2::OmbrinDevice>(
        L"Q6M", new EthernetCommunicator(L"127.0.0.1", projector.port(), 2000), L"bench", nullptr, false);
}

// The processor time, in nanoseconds, of this process's threads named `name`.
std::int64_t cpuOfThreadsNamed(const std::string& name) {
    std::int64_t total = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::string comm;
        std::getline(std::ifstream(folder + "/comm"), comm);
        if (comm != name)
            continue;
        std::int64_t onCpu = 0;
        std::ifstream(folder + "/schedstat") >> onCpu;
        total += onCpu;
    }
    ::closedir(tasks);
    return total;
}

// Processor time per thread and second, measured over windows of real time.
void measureIdleThreads(benchmark::State& state, const std::string& name) {
    double cpuPerThreadSecond = 0;
    for (auto _ : state) {
        const std::int64_t before = cpuOfThreadsNamed(name);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kWindow);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::int64_t used = cpuOfThreadsNamed(name) - before;
        state.SetIterationTime(seconds);
        cpuPerThreadSecond = static_cast<double>(used) * 1e-9 / seconds / kDevices;
    }
    state.counters["cpu_per_device_second"] = cpuPerThreadSecond;
}

void BM_IdlePolledDevices(benchmark::State& state) {
    std::vector<std::unique_ptr<PlyraTest::FakeJsonRpcProjector>> projectors;
    std::vector<std::unique_ptr<Halvane::DeviceFramework2::OmbrinDevice>> devices;
    try {
        for (int i = 0; i < kDevices; ++i) {
            projectors.push_back(std::make_unique<PlyraTest::FakeJsonRpcProjector>());
            answerConstruction(*projectors.back());
            devices.push_back(makeDevice(*projectors.back()));
        }
    } catch (...) {
        state.SkipWithError("a device could not be built");
        return;
    }
    measureIdleThreads(state, "Poll Device: Q6");
}

void BM_SleepingThreadsReference(benchmark::State& state) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < kDevices; ++i)
        sleepers.emplace_back([&] {
            ::pthread_setname_np(::pthread_self(), "bench sleeper");
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // named before the first window
    measureIdleThreads(state, "bench sleeper");
    stop = true;
    for (auto& sleeper : sleepers)
        sleeper.join();
}

void BM_NotificationLatency(benchmark::State& state) {
    PlyraTest::FakeJsonRpcProjector projector;
    answerConstruction(projector);
    std::unique_ptr<Halvane::DeviceFramework2::OmbrinDevice> device;
    try {
        device = makeDevice(projector);
    } catch (...) {
        state.SkipWithError("the device could not be built");
        return;
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::chrono::steady_clock::time_point arrival;
    long arrivals = 0;
    const auto handle = device->getInterpreter()->addCallback("statusNotify", [&](Jaydev::DeviceMessage) {
        std::lock_guard<std::mutex> lock(mutex);
        arrival = std::chrono::steady_clock::now();
        ++arrivals;
        arrived.notify_all();
    });
    Json::Value params(Json::objectValue);
    params["PWR"] = 1;
    std::vector<double> latenciesUs;
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(mutex);
        const long before = arrivals;
        lock.unlock();
        const auto sent = std::chrono::steady_clock::now();
        projector.notify("statusNotify", params);
        lock.lock();
        if (!arrived.wait_for(lock, std::chrono::seconds(5), [&] { return arrivals > before; })) {
            state.SkipWithError("a notification did not arrive");
            break;
        }
        const double us = std::chrono::duration<double, std::micro>(arrival - sent).count();
        latenciesUs.push_back(us);
        state.SetIterationTime(us * 1e-6);
    }
    device->getInterpreter()->removeCallback(handle);
    if (!latenciesUs.empty()) {
        std::sort(latenciesUs.begin(), latenciesUs.end());
        const auto at = [&](double q) {
            return latenciesUs[std::min(latenciesUs.size() - 1, static_cast<std::size_t>(q * latenciesUs.size()))];
        };
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
    }
}

}  // namespace

BENCHMARK(BM_IdlePolledDevices)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleepingThreadsReference)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotificationLatency)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddressCheck)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareConnectWriteRead)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Uploads of 8 MB and 33 MB (a white-level blend, a full geometry file) to the fake projector's
// HTTP side through the plug-in's multipart upload, beside one bare curl_easy_perform of the
// same form to the same fake: the upload's rounds of waiting on its sockets must add nothing
// the bare transfer does not take. Converting a 100 000-line DEVICE.log into a device-traffic
// script, beside a getline loop over the same file. Each is one transfer or one file at a time,
// as the plug-in runs them, so there is no thread argument.
namespace {

std::string uploadPayload(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131) >> 3);
    return bytes;
}

void BM_MultipartUpload(benchmark::State& state) {
    PlatformTesting::FakeHttpUploadServer server;
    const std::string bytes = uploadPayload(static_cast<size_t>(state.range(0)) << 20);
    Halvane::Device::UploadInfo info;
    info.host = "127.0.0.1:" + std::to_string(server.port());
    info.remotePath = "/cgi-bin/upload";
    info.remoteFileType = "blendW";
    info.remoteFileExtension = ".K7VB";
    for (auto _ : state) {
        const auto token = CurlFunctions::uploadData(info, bytes.data(), bytes.size(), log4cxx::LoggerPtr());
        benchmark::DoNotOptimize(token);
        state.PauseTiming();
        server.clearRequests();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

size_t discardReply(char*, size_t size, size_t count, void*) {
    return size * count;
}

void BM_BareCurlUpload(benchmark::State& state) {
    PlatformTesting::FakeHttpUploadServer server;
    const std::string bytes = uploadPayload(static_cast<size_t>(state.range(0)) << 20);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/cgi-bin/upload";
    curl_global_init(CURL_GLOBAL_ALL);
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        curl_mime* form = curl_mime_init(easy);
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, "filename");
        curl_mime_filename(part, "blendW.K7VB");
        curl_mime_data(part, bytes.data(), bytes.size());
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, form);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discardReply);
        if (curl_easy_perform(easy) != CURLE_OK)
            state.SkipWithError("the bare upload failed");
        curl_easy_cleanup(easy);
        curl_mime_free(form);
        curl_slist_free_all(headers);
        state.PauseTiming();
        server.clearRequests();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// A diagnostics folder whose DEVICE.log holds 100 000 lines as a session of two projectors
// leaves them: requests, replies, upload details and other loggers' lines.
class DeviceLogFolder {
public:
    DeviceLogFolder() {
        m_folder = std::filesystem::temp_directory_path() / ("plyra-bench-k7q-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "logs");
        std::ofstream log(logFile(), std::ios::binary);
        for (int i = 0; i < 100000; ++i) {
            const int second = i / 40;
            char time[32];
            std::snprintf(time, sizeof time, "2026-Dec-19 %02d:%02d:%02d", 10 + second / 3600, second / 60 % 60,
                          second % 60);
            const std::string host = i % 2 ? "192.0.2.10" : "192.0.2.11";
            switch (i % 8) {
            case 0:
                log << time << "  [ 412] INFO   DeviceManager.OmbrinD.OmbrinBlend - File upload details: "
                    << "{\"elapsedMs\":120,\"ipAddress\":\"" << host << "\",\"localPath\":\"/data/u" << i
                    << "\",\"remoteFileExtension\":\".K7VB\",\"remoteFileType\":\"blendW\",\"remotePath\":"
                       "\"/cgi-bin/upload\",\"uploadId\":\"u"
                    << i << "\",\"url\":\"" << host << "/cgi-bin/upload\"}\n\n";
                break;
            case 1:
                log << time << "  [ 412] DEBUG  DeviceManager.Jaydev.JsonConnection - [" << host
                    << ":3003]sendMsg--->{\"id\":" << i << ",\"jsonrpc\":\"2.0\",\"method\":\"geometry:showSave\","
                    << "\"params\":{\"slot\":1,\"srcName\":\"u" << i - 1 << "\"}}\n";
                break;
            case 2:
            case 5:
                log << time << "  [ 413] DEBUG  DeviceManager.Jaydev.JsonConnection - [" << host
                    << ":3003]recvMsg<---{\"id\":" << i << ",\"jsonrpc\":\"2.0\",\"result\":0}\n";
                break;
            case 7:
                log << time << "  [ 414] INFO   DeviceManager.Ombrin.OmbrinDevice - polling " << host << "\n";
                break;
            default:
                log << time << "  [ 412] DEBUG  DeviceManager.Jaydev.JsonConnection - [" << host
                    << ":3003]sendMsg--->{\"id\":" << i
                    << ",\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":[\"PWR\"]}\n";
                break;
            }
        }
    }
    ~DeviceLogFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    DeviceLogFolder(const DeviceLogFolder&) = delete;
    DeviceLogFolder& operator=(const DeviceLogFolder&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path logFile() const { return m_folder / "logs" / "DEVICE.log"; }

private:
    std::filesystem::path m_folder;
};

DeviceLogFolder& deviceLogFolder() {
    static DeviceLogFolder folder;
    return folder;
}

void BM_ConvertDeviceLog(benchmark::State& state) {
    const DeviceLogFolder& log = deviceLogFolder();
    const std::filesystem::path script = log.folder() / "script.json";
    for (auto _ : state)
        Halvane::K7QScript::createFromQuillonDiagnosticsFolder(script, log.folder());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}

void BM_GetlineOverDeviceLog(benchmark::State& state) {
    const DeviceLogFolder& log = deviceLogFolder();
    for (auto _ : state) {
        std::ifstream in(log.logFile(), std::ios::binary);
        std::string line;
        size_t bytes = 0;
        while (std::getline(in, line))
            bytes += line.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}

}  // namespace

BENCHMARK(BM_MultipartUpload)->Arg(8)->Arg(33)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCurlUpload)->Arg(8)->Arg(33)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertDeviceLog)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetlineOverDeviceLog)->UseRealTime()->Unit(benchmark::kMillisecond);

// The command path of the projector device: GetColorFrameRate through execInternal (the
// handler table's lookup under its mutex, the run frame, the type check) beside the same run
// frame and action called directly (the anchor), on 1 thread and on all, reporting their
// efficiency beside the share-nothing ceiling on all; and 100 SetLensFocus queued as
// one "sync:queueRequests" (captured through the commands' own handlers, then one exchange)
// beside the same 100 commands sent one by one.
namespace {

// Commands a batch: a command takes about a microsecond, so that starting the threads does not
// outweigh a batch's work on them.
constexpr int kCommandBatch = 3072;

void BM_ColorFrameRateExecInternal(benchmark::State& state) {
    PlyraTest::FakeJsonRpcProjector projector;
    answerConstruction(projector);
    auto device = makeDevice(projector);
    runBatches(state, PlyraBench::RowKind::ours, kCommandBatch, [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto cmd = std::make_shared<Halvane::DeviceFramework2::Device::Drawing::GetColorFrameRate>();
            device->execInternal(cmd, {});
            if (cmd->getResult().value != 240.0)
                return false;
        }
        return true;
    });
}

void BM_ColorFrameRateHandlerDirect(benchmark::State& state) {
    namespace Drawing = Halvane::DeviceFramework2::Device::Drawing;
    PlyraTest::FakeJsonRpcProjector projector;
    answerConstruction(projector);
    auto device = makeDevice(projector);
    runBatches(state, PlyraBench::RowKind::anchor, kCommandBatch, [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto cmd = std::make_shared<Drawing::GetColorFrameRate>();
            Ombrin::Commands::traceAndNotifyCmd<Drawing::GetColorFrameRate>(cmd, {}, [&](const std::string&) {
                Ombrin::Commands::expectCmd<Drawing::GetColorFrameRate>(cmd).setResult(
                    Halvane::Hertz{Ombrin::Commands::colorFrameRate(*device)});
            });
            if (cmd->getResult().value != 240.0)
                return false;
        }
        return true;
    });
}

constexpr int kQueuedCommands = 100;

void BM_Queue100LensFocus(benchmark::State& state) {
    namespace D2 = Halvane::DeviceFramework2::Device;
    PlyraTest::FakeJsonRpcProjector projector;
    answerConstruction(projector);
    projector.setResult("sync:queueRequests", Json::Value(Json::objectValue));
    auto device = makeDevice(projector);
    D2::SyncQueueRequestsParameters queue;
    for (int i = 0; i < kQueuedCommands; ++i)
        queue.requests.push_back(std::make_shared<D2::SetLensFocus>(i));
    for (auto _ : state)
        device->execInternal(std::make_shared<D2::RunSyncQueueRequests>(queue), {});
    state.SetItemsProcessed(state.iterations() * kQueuedCommands);
}

void BM_Send100LensFocus(benchmark::State& state) {
    namespace D2 = Halvane::DeviceFramework2::Device;
    PlyraTest::FakeJsonRpcProjector projector;
    answerConstruction(projector);
    projector.setResult("control:set", Json::Value(Json::objectValue));
    auto device = makeDevice(projector);
    for (auto _ : state) {
        for (int i = 0; i < kQueuedCommands; ++i)
            device->execInternal(std::make_shared<D2::SetLensFocus>(i), {});
    }
    state.SetItemsProcessed(state.iterations() * kQueuedCommands);
}

}  // namespace

BENCHMARK(BM_ColorFrameRateExecInternal)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColorFrameRateHandlerDirect)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Queue100LensFocus)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Send100LensFocus)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- Sprite fitting and pixmap encoding --------------------------------------------------------

// De-duplication of 4095 distinct box locations, none covering another: every location is
// compared with every kept one (the quadratic worst case; it must stay well under 16 ms).
static void BM_SpriteRemoveDuplicates4095(benchmark::State& state) {
    std::vector<Point<int, 2>> distinct;
    for (int i = 0; i < 4095; ++i)
        distinct.emplace_back(8 * (i % 64), 8 * (i / 64));
    for (auto _ : state) {
        std::vector<Point<int, 2>> locations = distinct;
        OmbrinSpriteProcessor::removeDuplicates(locations, 4);
        benchmark::DoNotOptimize(locations.data());
    }
}
// The same points inserted into an ordered set, the floor of what de-duplication can cost.
static void BM_SpriteSetInsert4095(benchmark::State& state) {
    std::vector<Point<int, 2>> distinct;
    for (int i = 0; i < 4095; ++i)
        distinct.emplace_back(8 * (i % 64), 8 * (i / 64));
    for (auto _ : state) {
        std::set<Point<int, 2>> kept(distinct.begin(), distinct.end());
        benchmark::DoNotOptimize(kept.size());
    }
}
BENCHMARK(BM_SpriteRemoveDuplicates4095)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteSetInsert4095)->Unit(benchmark::kMillisecond);

// A 1920 x 1080 image as RGB5551 base64 pixmap text, beside the plain base64 of as many bytes.
static image_t benchImage() {
    image_t image(RGBA_8, 1920, 1080);
    std::uint8_t* p = image.pixels();
    for (std::int64_t i = 0; i < image.sizeInBytes(); ++i)
        p[i] = std::uint8_t(i * 7);
    return image;
}
static void BM_EncodeImageAsBase64RGB5551(benchmark::State& state) {
    const image_t image = benchImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(Ombrin::encodeImageAsBase64RGB5551(image).size());
    state.SetBytesProcessed(state.iterations() * 1920 * 1080 * 2);
}
static void BM_Base64Of1920x1080Words(benchmark::State& state) {
    const std::string bytes(std::size_t(1920) * 1080 * 2, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(Common::base64Encode(bytes).size());
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_EncodeImageAsBase64RGB5551)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Of1920x1080Words)->Unit(benchmark::kMillisecond);

// A 64 MiB firmware file posted to the fake's HTTP side by the firmware interface (the multi
// interface, waiting with curl_multi_poll), beside libcurl's easy interface posting the same
// form: the interface's waiting rounds must add nothing the easy transfer does not take.
namespace {

class BenchFirmware : public OmbrinFirmware {
public:
    // The post alone uses no exchange with the projector.
    BenchFirmware() : OmbrinFirmware(nullptr, nullptr) {}
    void post(const std::wstring& path, const std::string& host) {
        beginFollowing();
        postFile(path, nullptr, host);
    }
};

// Written before the timed loop, removed after it.
struct FirmwareFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("ombrin-bench-firmware-" + std::to_string(::getpid()) + ".bin"))
            .string();
    FirmwareFile() { std::ofstream(path, std::ios::binary) << uploadPayload(std::size_t(64) << 20); }
    ~FirmwareFile() { std::remove(path.c_str()); }
};

void BM_FirmwarePost(benchmark::State& state) {
    PlatformTesting::FakeHttpUploadServer server;
    CurlFunctions::setConnectTo({"firmware.bench:80:127.0.0.1:" + std::to_string(server.port())});
    const FirmwareFile file;
    const std::string& path = file.path;
    BenchFirmware firmware;
    for (auto _ : state) {
        firmware.post(std::wstring(path.begin(), path.end()), "firmware.bench");
        if (firmware.hadError()) {
            state.SkipWithError("the firmware post failed");
            break;
        }
        state.PauseTiming();
        server.clearRequests();
        state.ResumeTiming();
    }
    CurlFunctions::setConnectTo({});
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t(64) << 20));
}

void BM_FirmwarePostEasy(benchmark::State& state) {
    PlatformTesting::FakeHttpUploadServer server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/cgi-bin/post";
    const FirmwareFile file;
    const std::string& path = file.path;
    curl_global_init(CURL_GLOBAL_ALL);
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        curl_mime* form = curl_mime_init(easy);
        curl_mimepart* file = curl_mime_addpart(form);
        curl_mime_name(file, "filename");
        curl_mime_filedata(file, path.c_str());
        curl_mimepart* name = curl_mime_addpart(form);
        curl_mime_name(name, "filename");
        curl_mime_data(name, path.c_str(), CURL_ZERO_TERMINATED);
        curl_mimepart* submit = curl_mime_addpart(form);
        curl_mime_name(submit, "submit");
        curl_mime_data(submit, "send", CURL_ZERO_TERMINATED);
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, form);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discardReply);
        const bool failed = curl_easy_perform(easy) != CURLE_OK;
        curl_easy_cleanup(easy);
        curl_mime_free(form);
        curl_slist_free_all(headers);
        if (failed) {
            state.SkipWithError("the easy post failed");
            break;
        }
        state.PauseTiming();
        server.clearRequests();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t(64) << 20));
}

}  // namespace
BENCHMARK(BM_FirmwarePost)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirmwarePostEasy)->UseRealTime()->Unit(benchmark::kMillisecond);

// The JSON mesh and convergence texts of the warp implementation beside the same documents
// built as JSON values and written by jsoncpp's compact stream writer.
namespace {

class MeshBenchField : public Halvane::Transforms::VectorField {
public:
    MeshBenchField(int rows, int cols) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const float x = 1920.0f * c / (cols - 1), y = 1080.0f * r / (rows - 1);
                m_points.emplace_back(x + 0.37f * r, y - 0.21f * c, x, y, L"");
            }
    }
    int getWidth() const override { return 1920; }
    int getHeight() const override { return 1080; }
    Halvane::Transforms::ControlPointList getControlPoints() const override { return m_points; }

private:
    Halvane::Transforms::ControlPointList m_points;
};

Json::Value xyOf(float x, float y) {
    Json::Value value(Json::objectValue);
    value["x"] = x;
    value["y"] = y;
    return value;
}

void BM_JsonMeshText30x50(benchmark::State& state) {
    const MeshBenchField field(30, 50);
    Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters encode;
    encode.forwardMap = &field;
    for (auto _ : state) {
        OmbrinWarpImpl::WarpParams params;
        OmbrinWarpImpl::encodeJsonMeshWarp(params, encode);
        benchmark::DoNotOptimize(params.data.data());
    }
}

void BM_JsonMeshJsoncpp30x50(benchmark::State& state) {
    const MeshBenchField field(30, 50);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    for (auto _ : state) {
        const auto points = field.getControlPoints();
        Json::Value mesh(Json::objectValue);
        mesh["algorithm"] = "tps";
        mesh["width"] = field.getWidth();
        mesh["height"] = field.getHeight();
        mesh["numPoints"] = static_cast<int>(points.size());
        Json::Value& list = mesh["points"] = Json::Value(Json::arrayValue);
        for (const auto& p : points) {
            Json::Value point(Json::objectValue);
            point["input"] = xyOf(p.getOriginalX(), p.getOriginalY());
            point["output"] = xyOf(p.getX(), p.getY());
            list.append(std::move(point));
        }
        Json::Value root(Json::objectValue);
        root["whiteWarp"] = std::move(mesh);
        const std::string text = Json::writeString(builder, root);
        benchmark::DoNotOptimize(text.data());
    }
}

Halvane::DeviceFramework2::Device::Geometry::ConvergenceWarpParameters convergenceOf(int count) {
    Halvane::DeviceFramework2::Device::Geometry::ConvergenceWarpParameters convergence;
    convergence.width = 1920;
    convergence.height = 1080;
    for (int i = 0; i < count; ++i) {
        const float x = float(i % 40) * 48.0f, y = float(i / 40) * 43.2f;
        convergence.red.emplace_back(x + 0.5f, y - 0.25f, x, y, L"");
        convergence.green.emplace_back(x - 0.125f, y + 0.75f, x, y, L"");
        convergence.blue.emplace_back(x + 1.0f, y, x, y, L"");
    }
    return convergence;
}

void BM_ConvergenceText1000(benchmark::State& state) {
    const auto convergence = convergenceOf(1000);
    for (auto _ : state) {
        const std::string text = OmbrinWarpImpl::generateJsonConvergenceWarp(convergence);
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_ConvergenceJsoncpp1000(benchmark::State& state) {
    const auto convergence = convergenceOf(1000);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    for (auto _ : state) {
        Json::Value warp(Json::objectValue);
        warp["algorithm"] = "keystone";
        warp["width"] = convergence.width;
        warp["height"] = convergence.height;
        warp["numPoints"] = static_cast<int>(convergence.red.size());
        Json::Value& list = warp["points"] = Json::Value(Json::arrayValue);
        for (std::size_t i = 0; i < convergence.red.size(); ++i) {
            Json::Value point(Json::objectValue);
            point["input"] = xyOf(convergence.red[i].getOriginalX(), convergence.red[i].getOriginalY());
            point["red"] = xyOf(convergence.red[i].getX(), convergence.red[i].getY());
            point["green"] = xyOf(convergence.green[i].getX(), convergence.green[i].getY());
            point["blue"] = xyOf(convergence.blue[i].getX(), convergence.blue[i].getY());
            list.append(std::move(point));
        }
        Json::Value root(Json::objectValue);
        root["convergence"] = std::move(warp);
        const std::string text = Json::writeString(builder, root);
        benchmark::DoNotOptimize(text.data());
    }
}

}  // namespace
BENCHMARK(BM_JsonMeshText30x50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonMeshJsoncpp30x50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvergenceText1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvergenceJsoncpp1000)->Unit(benchmark::kMicrosecond);

// A 1920 x 1080 warp sent to a projector on loopback: the warp interface's saveWarp (the device's
// codec encode, the upload and the show/save request) beside the codec encode alone and the
// upload of the encoded file alone. The codec spreads its rows over all the threads, so saveWarp
// and the encode report their efficiency beside the share-nothing ceiling, one thread of oneTBB
// standing for one; the upload runs on one thread.
namespace {

using PlyraBench::BenchMesh;

class BenchIdentityField : public Halvane::Transforms::VectorField {
public:
    int getWidth() const override { return 1920; }
    int getHeight() const override { return 1080; }
    int getInputWidth() const override { return 1920; }
    int getInputHeight() const override { return 1080; }
};

// A device on a projector that shows and stores what it is sent, with its HTTP side on a server
// of its own reached as 127.0.0.1:80 while it lives.
struct GeometryBenchProjector {
    GeometryBenchProjector() {
        answerConstruction(projector);
        projector.setResult("geometry:showSave", true);
        CurlFunctions::setConnectTo({"127.0.0.1:80:127.0.0.1:" + std::to_string(http.port())});
        device = makeDevice(projector);
    }
    ~GeometryBenchProjector() {
        device.reset();
        CurlFunctions::setConnectTo({});
    }
    PlyraTest::FakeJsonRpcProjector projector;
    PlatformTesting::FakeHttpUploadServer http;
    std::unique_ptr<Halvane::DeviceFramework2::OmbrinDevice> device;
};

Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters benchEncodeOf(const MeshProxy& mesh) {
    Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters encode;
    encode.name = "Bench";
    encode.forwardMap = mesh.getForwardMap();
    encode.reverseMap = mesh.getReverseMap();
    encode.xml = "<warp/>";
    return encode;
}

void BM_SaveWarp1920x1080(benchmark::State& state) {
    namespace G = Halvane::DeviceFramework2::Device::Geometry;
    namespace D2 = Halvane::DeviceFramework2::Device;
    GeometryBenchProjector bench;
    auto& device = bench.device;
    auto& http = bench.http;
    // The device core's codec encode, where the device does not answer the command itself.
    if (!device->supports(G::GetWithParameterWarpEncodeBinary()))
        device->registerCmdHandler(D2::cmdTypeKey(G::GetWithParameterWarpEncodeBinary()),
                                   [&device](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) {
                                       auto& typed = dynamic_cast<G::GetWithParameterWarpEncodeBinary&>(*cmd);
                                       OmbrinWarpImpl::WarpParams params;
                                       device->getWarpImpl()->encodeBinaryWarp(params, typed.getParameter(), 0,
                                                                               nullptr);
                                       typed.setResult(std::make_shared<G::WarpEncodeResult>(params));
                                       return cmd;
                                   });
    auto* warp = dynamic_cast<WarpInterface*>(device->getInterface(WarpInterface::interfaceTypeName));
    const BenchIdentityField field;
    BenchMesh mesh(field, &field);
    const auto save = [&] {
        if (!warp || warp->saveWarp(1, &mesh, false) != 0)
            state.SkipWithError("saveWarp failed");
    };
    for (auto _ : state) {
        save();
        if (state.error_occurred())
            break;
        http.clearRequests();
    }
    PlyraBench::reportScaling(state, PlyraBench::usableCpus(), [&](int) {
        const double seconds = PlyraBench::secondsOf(save);
        http.clearRequests();
        return seconds;
    });
}

void BM_EncodeWarp1920x1080(benchmark::State& state) {
    const BenchIdentityField field;
    const BenchMesh mesh(field, &field);
    OmbrinWarpImpl impl(nullptr);
    const auto encode = [&] {
        OmbrinWarpImpl::WarpParams params;
        impl.encodeBinaryWarp(params, benchEncodeOf(mesh), 0, nullptr);
        if (params.status != OmbrinWarpImpl::WarpParams::kEncoded)
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(params.data.data());
    };
    for (auto _ : state) {
        encode();
        if (state.error_occurred())
            break;
    }
    PlyraBench::reportScaling(state, PlyraBench::usableCpus(), [&](int) { return PlyraBench::secondsOf(encode); });
}

void BM_UploadWarp1920x1080(benchmark::State& state) {
    const BenchIdentityField field;
    const BenchMesh mesh(field, &field);
    OmbrinWarpImpl impl(nullptr);
    OmbrinWarpImpl::WarpParams params;
    impl.encodeBinaryWarp(params, benchEncodeOf(mesh), 0, nullptr);
    PlatformTesting::FakeHttpUploadServer http;
    const Halvane::Device::UploadInfo info =
        impl.getUploadInfo("127.0.0.1:" + std::to_string(http.port()), "warp", std::nullopt);
    for (auto _ : state) {
        const Halvane::FileUploadId id =
            CurlFunctions::uploadData(info, params.data.data(), params.data.size(), nullptr);
        benchmark::DoNotOptimize(id.value().data());
        http.clearRequests();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(params.data.size()));
}

}  // namespace
BENCHMARK(BM_SaveWarp1920x1080)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeWarp1920x1080)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadWarp1920x1080)->UseRealTime()->Unit(benchmark::kMillisecond);

// The device's own geometry commands: EncodeBlend of a 3840 x 2160 blend through execInternal
// beside the codec encode called directly (one thread and all of them for the codec's pool;
// on all, both report their efficiency beside the share-nothing ceiling, and the codec alone,
// the anchor, is checked against its one thread);
// SetWarp of an 8 MB file to a projector on loopback beside the upload of the same bytes alone;
// and the mesh signature of 8 MB beside OpenSSL's HMAC-SHA-256 over the same bytes.
namespace {

constexpr int kBlendWidth = 3840;
constexpr int kBlendHeight = 2160;
constexpr std::size_t kEightMegabytes = 8u << 20;
// "plyra-bench-mesh-key-0123456789a" and its base64.
constexpr char kBenchKey[] = "plyra-bench-mesh-key-0123456789a";
constexpr char kBenchKeyBase64[] = "cGx5cmEtYmVuY2gtbWVzaC1rZXktMDEyMzQ1Njc4OWE=";

// An edge blend: a ramp over the left quarter, full elsewhere.
std::shared_ptr<image_t> benchBlendImage() {
    auto image = std::make_shared<image_t>(GREY_FLOAT, kBlendWidth, kBlendHeight);
    auto* pixels = reinterpret_cast<float*>(image->pixels());
    for (int y = 0; y < kBlendHeight; ++y)
        for (int x = 0; x < kBlendWidth; ++x)
            pixels[static_cast<std::size_t>(y) * kBlendWidth + x] = std::min(1.0f, x / (kBlendWidth / 4.0f));
    return image;
}

// A JSON mesh-like text of `size` bytes without blanks, or laid out as a person would write it
// (a blank after each comma, a line per point, indented).
std::string benchMeshText(std::size_t size, bool spaced = false) {
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text += spaced ? "\n    [1.5, 2.25]," : "[1.5,2.25],";
    text.resize(size);
    return text;
}

void BM_EncodeBlendCommand3840x2160(benchmark::State& state) {
    namespace G = Halvane::DeviceFramework2::Device::Geometry;
    const PlyraBench::ThreadLimit threads(static_cast<int>(state.range(0)));
    PlyraTest::FakeJsonRpcProjector projector;
    answerConstruction(projector);
    auto device = makeDevice(projector);
    const G::BlendParams blend{benchBlendImage(), "Bench", "<whiteblend></whiteblend>"};
    const auto encode = [&] {
        auto cmd = std::make_shared<G::EncodeBlend>(blend);
        device->execInternal(cmd, {});
        if (cmd->hasResult())
            benchmark::DoNotOptimize(cmd->getResult()->bytes.data());
        return cmd->hasResult();
    };
    for (auto _ : state) {
        if (!encode()) {
            state.SkipWithError("EncodeBlend failed");
            break;
        }
    }
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(encode); });
    device.reset();
}

void BM_Vento4CodecBlendEncode3840x2160(benchmark::State& state) {
    namespace G = Halvane::DeviceFramework2::Device::Geometry;
    const PlyraBench::ThreadLimit threads(static_cast<int>(state.range(0)));
    G::ColorBlendParams params;
    params.images = {benchBlendImage()};
    params.name = "Bench";
    const auto encode = [&] {
        const G::BlendEncodeResult result = Halvane::Vento4CodecBlendEncode(params);
        benchmark::DoNotOptimize(result.bytes.data());
    };
    PlyraBench::timeAnchorRow(state, PlyraBench::threadCount(state.range(0)), encode);
}

void BM_SetWarp8MB(benchmark::State& state) {
    namespace D2 = Halvane::DeviceFramework2::Device;
    using Halvane::DeviceFramework2::OmbrinDevice;
    GeometryBenchProjector bench;
    const std::string mesh = benchMeshText(kEightMegabytes);
    OmbrinDevice::WarpParams warp;
    warp.data.assign(mesh.begin(), mesh.end());
    warp.params.name = "Bench";
    warp.idx = 1;
    for (auto _ : state) {
        bool failed = false;
        D2::CmdResultCallbacks callbacks;
        callbacks.failure = [&failed](std::shared_ptr<D2::Cmd>, const std::exception&) { failed = true; };
        bench.device->execInternal(std::make_shared<OmbrinDevice::SetWarp>(warp), callbacks);
        if (failed) {
            state.SkipWithError("SetWarp failed");
            break;
        }
        bench.http.clearRequests();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kEightMegabytes));
}

void BM_UploadData8MB(benchmark::State& state) {
    const std::string mesh = benchMeshText(kEightMegabytes);
    PlatformTesting::FakeHttpUploadServer http;
    OmbrinWarpImpl impl(nullptr);
    const Halvane::Device::UploadInfo info =
        impl.getUploadInfo("127.0.0.1:" + std::to_string(http.port()), "warp", std::nullopt);
    for (auto _ : state) {
        const Halvane::FileUploadId id = CurlFunctions::uploadData(info, mesh.data(), mesh.size(), nullptr);
        benchmark::DoNotOptimize(id.value().data());
        http.clearRequests();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kEightMegabytes));
}

// The signing key in a settings folder of the benchmark's own while it lives.
class BenchSigningKey {
public:
    BenchSigningKey() {
        char pattern[] = "/tmp/plyra-bench-meshkey-XXXXXX";
        if (::mkdtemp(pattern))
            m_root = pattern;
        const std::string folder = m_root + "/Halvane";
        ::mkdir(folder.c_str(), 0700);
        m_file = folder + "/OmbrinD.ini";
        if (FILE* out = std::fopen(m_file.c_str(), "w")) {
            std::fprintf(out, "[MeshSigning]\nkey=%s\n", kBenchKeyBase64);
            std::fclose(out);
        }
        ::chmod(m_file.c_str(), 0600);
        ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
    }
    ~BenchSigningKey() {
        ::unsetenv("XDG_CONFIG_HOME");
        std::remove(m_file.c_str());
        ::rmdir((m_root + "/Halvane").c_str());
        ::rmdir(m_root.c_str());
    }

private:
    std::string m_root;
    std::string m_file;
};

// The signature of 8 MB of mesh text without blanks (argument 0) or with (1), beside the HMAC of
// the same bytes.
void BM_SignMeshText8MB(benchmark::State& state) {
    const BenchSigningKey key;
    const std::string mesh = benchMeshText(kEightMegabytes, state.range(0) != 0);
    for (auto _ : state) {
        const std::string signature = Halvane::DeviceFramework2::signMeshText(mesh);
        benchmark::DoNotOptimize(signature.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kEightMegabytes));
}

void BM_OpenSslHmacSha256_8MB(benchmark::State& state) {
    const std::string mesh = benchMeshText(kEightMegabytes, state.range(0) != 0);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        HMAC(EVP_sha256(), kBenchKey, static_cast<int>(sizeof kBenchKey - 1),
             reinterpret_cast<const unsigned char*>(mesh.data()), mesh.size(), digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kEightMegabytes));
}

}  // namespace
BENCHMARK(BM_EncodeBlendCommand3840x2160)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vento4CodecBlendEncode3840x2160)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetWarp8MB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadData8MB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignMeshText8MB)->ArgName("spaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslHmacSha256_8MB)->ArgName("spaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The OEM projectors' warp file: encodeBinaryWarp of a 1920 x 1200 warp with the J52 limits and
// of a 3840 x 2160 warp with the J52 and the K519 limits, each of the identity and of a
// radial-basis warp (a 10 x 10 grid of points moved at random by up to 1 %), beside the bare
// tryMap calls of the same grid points alone. The encoding is one pass in row order (the row
// limits are summed as it goes), so it runs on one thread; encodes of different warps may run
// at once, each as here.
namespace {

// A radial-basis warp as the warp interface hands it on: its forward map, solved once up front.
class BenchRadialField : public Halvane::Transforms::VectorField {
public:
    BenchRadialField(int width, int height) : m_width(width), m_height(height), m_function(width, height, 10, 10) {
        std::mt19937_64 random(10);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (Halvane::Transforms::ControlPoint* p : m_function.getPoints()) {
            p->setX(static_cast<float>(p->getOriginalX() + unit(random) * 0.01 * width));
            p->setY(static_cast<float>(p->getOriginalY() + unit(random) * 0.01 * height));
        }
        Point<float, 2> warm;
        tryMap(0.0f, 0.0f, warm);
    }
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    bool tryMap(float x, float y, Point<float, 2>& out) const override {
        Point<double, 2> mapped;
        if (!m_function.tryMapForward(Point<double, 2>(x, y), mapped))
            return false;
        out = Point<float, 2>(static_cast<float>(mapped.x), static_cast<float>(mapped.y));
        return true;
    }

private:
    int m_width, m_height;
    Halvane::Transforms::RadialBasisFunction m_function;
};

class BenchPlainField : public Halvane::Transforms::VectorField {
public:
    BenchPlainField(int width, int height) : m_width(width), m_height(height) {}
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }

private:
    int m_width, m_height;
};

// Arguments: width, height, limits (0 J52, 1 K519), field (0 identity, 1 radial).
void oemWarpCases(benchmark::internal::Benchmark* b) {
    for (int field : {0, 1}) {
        b->Args({1920, 1200, 0, field});
        b->Args({3840, 2160, 0, field});
        b->Args({3840, 2160, 1, field});
    }
    b->ArgNames({"w", "h", "k519", "radial"})->Unit(benchmark::kMillisecond);
}

std::unique_ptr<Halvane::Transforms::VectorField> benchOemField(const benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    if (state.range(3))
        return std::make_unique<BenchRadialField>(width, height);
    return std::make_unique<BenchPlainField>(width, height);
}

Halvane::DaventaCodecLib::Constraints benchOemLimits(const benchmark::State& state) {
    return state.range(2) ? Halvane::DaventaCodecLib::K519Constraints()
                          : Halvane::DaventaCodecLib::J52Constraints120Hz();
}

void BM_VelkorEncodeBinaryWarp(benchmark::State& state) {
    const std::unique_ptr<Halvane::Transforms::VectorField> field = benchOemField(state);
    DaventaWarpImpl impl(nullptr, benchOemLimits(state), "Bench");
    Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters encode;
    encode.forwardMap = field.get();
    encode.xml = "<warp/>";
    for (auto _ : state) {
        OmbrinWarpImpl::WarpParams params;
        impl.encodeBinaryWarp(params, encode, 0, nullptr);
        if (params.status != OmbrinWarpImpl::WarpParams::kEncoded) {
            state.SkipWithError("encode failed");
            break;
        }
        benchmark::DoNotOptimize(params.data.data());
    }
}

void BM_VelkorBareTryMap(benchmark::State& state) {
    const std::unique_ptr<Halvane::Transforms::VectorField> field = benchOemField(state);
    const int s = benchOemLimits(state).pixelsBetweenGridPoints();
    const int columns = (field->getInputWidth() - 1) / s + 2;
    const int rows = (field->getInputHeight() - 1) / s + 2;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int y = 0; y < rows * s; y += s) {
            for (int x = 0; x < columns * s; x += s) {
                Point<float, 2> mapped;
                if (field->tryMap(static_cast<float>(x), static_cast<float>(y), mapped))
                    sum += mapped.x + mapped.y;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace
BENCHMARK(BM_VelkorEncodeBinaryWarp)->Apply(oemWarpCases);
BENCHMARK(BM_VelkorBareTryMap)->Apply(oemWarpCases);

// The web-service projector's blend encoders, execEncodeWhiteBlend (16-bit sRGB grey PNG) and
// execEncodeBlackBlend (RGB PNG), on a 4096 x 2160 blend of 3 and 9 channels with the hardware
// artifacts off and on (on: every channel as a PNG file and the three codec files as well),
// beside the bare writePngToBuffer of one 16-bit grey image of that size. The encoders spread
// their rows over all the threads, so they report their efficiency beside the share-nothing
// ceiling, one thread of oneTBB standing for one; the bare writer runs on one thread.
namespace {

constexpr int kQXRWidth = 4096;
constexpr int kQXRHeight = 2160;

// Answers the artifact setting while it lives.
class BenchArtifactSetting : public DeveloperSettings::Provider {
public:
    explicit BenchArtifactSetting(bool on) : m_on(on) { setInstance(this); }
    ~BenchArtifactSetting() override { setInstance(nullptr); }
    bool getValue(const char* key, bool fallback) const override {
        return std::string(key) == "qxrSavesHardwareArtifacts" ? m_on : fallback;
    }
    bool exists(const char* key) const override { return std::string(key) == "qxrSavesHardwareArtifacts"; }

private:
    bool m_on;
};

// An OEM projector as the web-service projector's construction asks it, with its product tables.
struct BenchVelkor {
    BenchVelkor() {
        std::istringstream ini("[FirmwareMinimum]\nVelkor A=1.3.0\n[Subfamily]\nVelkor A=J52\n");
        previous = Halvane::DeviceFramework2::DaventaProductTables::install(
            std::make_shared<const Halvane::DeviceFramework2::DaventaProductTables>(
                Halvane::DeviceFramework2::DaventaProductTables::read(ini)));
        Json::Value modules(Json::arrayValue);
        modules.append(Json::Value(Json::objectValue))["module"] = "FW";
        modules[0]["version"] = "1.3.0";
        modules.append(Json::Value(Json::objectValue))["module"] = "geometry";
        modules[1]["version"] = 3;
        Json::Value conf(Json::arrayValue);
        conf.append(Json::Value(Json::objectValue))["value"] = "Velkor A";
        projector.setRecording(false);
        projector.setResult("getModules", modules);
        projector.setResult("status:getItem", "CONF", conf);
        projector.setResult("system:getFamilySubType", "J52");
        Json::Value version(Json::arrayValue);
        version.append(Json::Value(Json::objectValue))["value"] = "2.1.0";
        Json::Value sprites(Json::objectValue);
        sprites["version"] = 3;
        projector.setResult("system:getFamily", 58);
        projector.setResult("status:getItem", "VERS", version);
        projector.setResult("sprites:version", sprites);
        projector.setResult("get", "NET+MAC0", "00:04:a3:00:00:02");
        projector.setResult("get", "NET+HOST", "bench-velkor");
        projector.setResult("get", "PWR", 1);
        projector.setResult("removeAllListeners", 0);
    }
    ~BenchVelkor() { Halvane::DeviceFramework2::DaventaProductTables::install(previous); }
    std::unique_ptr<Halvane::DeviceFramework2::QXRProjector> device() {
        return std::make_unique<Halvane::DeviceFramework2::QXRProjector>(
            L"Velkor", new EthernetCommunicator(L"127.0.0.1", projector.port(), 2000), L"bench", nullptr);
    }
    PlyraTest::FakeJsonRpcProjector projector;
    std::shared_ptr<const Halvane::DeviceFramework2::DaventaProductTables> previous;
};

Halvane::DeviceFramework2::Device::Geometry::ColorBlendParams benchQXRBlend(std::size_t channels) {
    Halvane::DeviceFramework2::Device::Geometry::ColorBlendParams params;
    for (std::size_t c = 0; c < channels; ++c) {
        auto image = std::make_shared<image_t>(GREY_FLOAT, kQXRWidth, kQXRHeight);
        auto* pixels = reinterpret_cast<float*>(image->pixels());
        for (int y = 0; y < kQXRHeight; ++y)
            for (int x = 0; x < kQXRWidth; ++x)
                pixels[static_cast<std::size_t>(y) * kQXRWidth + x] =
                    std::min(1.0f, (x + 97.0f * static_cast<float>(c)) / (kQXRWidth / 4.0f)) * 0.125f;
        params.images.push_back(image);
    }
    params.name = "Bench";
    params.xml = "<whiteblend></whiteblend>";
    return params;
}

// Arguments: channels, artifacts (0 off, 1 on), black (0 white, 1 black).
void runQXREncode(benchmark::State& state) {
    const bool artifacts = state.range(1) != 0;
    BenchArtifactSetting setting(artifacts);
    auto diagnostics = std::make_shared<PlatformTesting::FakeDiagnostics>();
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(diagnostics);
    BenchVelkor velkor;
    auto device = velkor.device();
    const auto params = benchQXRBlend(static_cast<std::size_t>(state.range(0)));
    const auto encode = [&] {
        const auto result =
            state.range(2) ? device->execEncodeBlackBlend(params) : device->execEncodeWhiteBlend(params);
        benchmark::DoNotOptimize(result.bytes.data());
    };
    const auto clearArtifacts = [&] {
        std::filesystem::remove_all(diagnostics->dataFolder());
        std::filesystem::create_directories(diagnostics->dataFolder());
    };
    for (auto _ : state) {
        encode();
        if (artifacts) {
            state.PauseTiming();
            clearArtifacts();
            state.ResumeTiming();
        }
    }
    PlyraBench::reportScaling(state, PlyraBench::usableCpus(), [&](int) {
        const double seconds = PlyraBench::secondsOf(encode);
        if (artifacts)
            clearArtifacts();
        return seconds;
    });
    device.reset();
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(nullptr);
}

void BM_QXRExecEncodeWhiteBlend(benchmark::State& state) {
    runQXREncode(state);
}

void BM_QXRExecEncodeBlackBlend(benchmark::State& state) {
    runQXREncode(state);
}

void BM_BareWritePngToBuffer16(benchmark::State& state) {
    const auto params = benchQXRBlend(1);
    const image_t grey = params.images[0]->convertTo(GREY_16);
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        bytes.clear();
        if (!writePngToBuffer(bytes, grey)) {
            state.SkipWithError("writePngToBuffer failed");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

void qxrEncodeCases(benchmark::internal::Benchmark* b, int black) {
    for (int artifacts : {0, 1})
        for (int channels : {3, 9})
            b->Args({channels, artifacts, black});
    b->ArgNames({"channels", "artifacts", "black"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace
BENCHMARK(BM_QXRExecEncodeWhiteBlend)->Apply([](benchmark::internal::Benchmark* b) { qxrEncodeCases(b, 0); });
BENCHMARK(BM_QXRExecEncodeBlackBlend)->Apply([](benchmark::internal::Benchmark* b) { qxrEncodeCases(b, 1); });
BENCHMARK(BM_BareWritePngToBuffer16)->UseRealTime()->Unit(benchmark::kMillisecond);
// ---- the OEM projectors' built-in camera ----------------------------------------------------
// A capture of a 3840 x 2160 JPEG frame whose settings are already sent (only "Frame" goes), the
// native and grey images filled from it, beside the bare decoding of the same frame by
// libjpeg-turbo and the base64 decoding of its text.
namespace {

constexpr int kFrameWidth = 3840;
constexpr int kFrameHeight = 2160;

// An OEM projector with its camera on the loopback, its device, and the frame's bytes.
struct BenchCamera {
    BenchCamera() : camera(projector) {
        std::istringstream ini("[FirmwareMinimum]\nVelkor A=1.3.0\n[Subfamily]\nVelkor A=J52\n");
        previousTables = Halvane::DeviceFramework2::DaventaProductTables::install(
            std::make_shared<const Halvane::DeviceFramework2::DaventaProductTables>(
                Halvane::DeviceFramework2::DaventaProductTables::read(ini)));
        answerConstruction(projector);
        Json::Value modules(Json::arrayValue);
        for (const auto& [name, version] : std::vector<std::pair<std::string, Json::Value>>{
                 {"FW", "1.3.0"}, {"geometry", 3}, {"sprites", 3}, {"testPattern", 1}}) {
            Json::Value module(Json::objectValue);
            module["module"] = name;
            module["version"] = version;
            modules.append(module);
        }
        projector.setResult("getModules", modules);
        Json::Value model(Json::arrayValue);
        model.append(Json::Value(Json::objectValue))["value"] = "Velkor A";
        projector.setResult("status:getItem", "CONF", model);
        projector.setResult("system:getFamilySubType", "J52");
        jpeg = PlyraTest::FakeOculonCamera::drawnJpeg(kFrameWidth, kFrameHeight);
        camera.setFrameBytes(jpeg);
        device = std::make_unique<Halvane::DeviceFramework2::DaventaDevice>(
            L"Velkor", new EthernetCommunicator(L"127.0.0.1", projector.port(), 2000), L"bench", nullptr);
    }
    ~BenchCamera() {
        device.reset();
        Halvane::DeviceFramework2::DaventaProductTables::install(previousTables);
    }

    template <class C>
    std::shared_ptr<C> run(std::shared_ptr<C> cmd) {
        return std::dynamic_pointer_cast<C>(device->execInternal(cmd, {}));
    }
    // The capture parameters of the camera's own exposure and resolution.
    Halvane::DeviceFramework2::Device::Capture::CaptureImageParams captureParameters() {
        namespace Capture = Halvane::DeviceFramework2::Device::Capture;
        Capture::CaptureImageParams parameters;
        parameters.exposureUs = run(std::make_shared<Capture::GetExposure>())->getResult();
        parameters.resolution = run(std::make_shared<Capture::GetNativeResolution>())->getResult();
        return parameters;
    }

    std::shared_ptr<const Halvane::DeviceFramework2::DaventaProductTables> previousTables;
    PlyraTest::FakeJsonRpcProjector projector;
    PlyraTest::FakeOculonCamera camera;
    std::vector<std::uint8_t> jpeg;
    std::unique_ptr<Halvane::DeviceFramework2::DaventaDevice> device;
};

void BM_CameraCaptureImageCached(benchmark::State& state) {
    namespace Capture = Halvane::DeviceFramework2::Device::Capture;
    BenchCamera bench;
    const Capture::CaptureImageParams parameters = bench.captureParameters();
    bench.run(std::make_shared<Capture::CaptureImage>(parameters));  // sends the settings once
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.run(std::make_shared<Capture::CaptureImage>(parameters))->getResult().id);
    state.SetBytesProcessed(state.iterations() * std::int64_t(bench.jpeg.size()));
}

template <class Fill>
void fillFromCamera(benchmark::State& state) {
    BenchCamera bench;
    {
        image_t first;
        bench.run(std::make_shared<Fill>(&first));  // sets the camera up, sends the settings once
        if (first.width() != kFrameWidth) {
            state.SkipWithError("the frame was not decoded");
            return;
        }
    }
    for (auto _ : state) {
        image_t image;
        bench.run(std::make_shared<Fill>(&image));
        benchmark::DoNotOptimize(image.pixels());
    }
    state.SetItemsProcessed(state.iterations() * kFrameWidth * kFrameHeight);
}
void BM_CameraFillNativeImageCached(benchmark::State& state) {
    fillFromCamera<Halvane::DeviceFramework2::Device::Capture::FillNativeImage>(state);
}
void BM_CameraFillMonoImageCached(benchmark::State& state) {
    fillFromCamera<Halvane::DeviceFramework2::Device::Capture::FillMonoImage>(state);
}

void BM_LibjpegTurboDecode3840x2160(benchmark::State& state) {
    const std::vector<std::uint8_t> jpeg = PlyraTest::FakeOculonCamera::drawnJpeg(kFrameWidth, kFrameHeight);
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        jpeg_decompress_struct decoder{};
        jpeg_error_mgr errors{};
        decoder.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decoder);
        jpeg_mem_src(&decoder, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&decoder, TRUE);
        jpeg_start_decompress(&decoder);
        const std::size_t stride = std::size_t(decoder.output_width) * decoder.output_components;
        pixels.resize(stride * decoder.output_height);
        while (decoder.output_scanline < decoder.output_height) {
            JSAMPROW row = pixels.data() + stride * decoder.output_scanline;
            jpeg_read_scanlines(&decoder, &row, 1);
        }
        jpeg_finish_decompress(&decoder);
        jpeg_destroy_decompress(&decoder);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrameWidth * kFrameHeight);
}

void BM_Base64DecodeOfTheFrame(benchmark::State& state) {
    const std::vector<std::uint8_t> jpeg = PlyraTest::FakeOculonCamera::drawnJpeg(kFrameWidth, kFrameHeight);
    const std::string text = Common::base64Encode(std::string(jpeg.begin(), jpeg.end()));
    for (auto _ : state)
        benchmark::DoNotOptimize(Common::base64Decode(text).size());
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

}  // namespace
BENCHMARK(BM_CameraCaptureImageCached)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraFillNativeImageCached)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraFillMonoImageCached)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboDecode3840x2160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64DecodeOfTheFrame)->Unit(benchmark::kMillisecond);
