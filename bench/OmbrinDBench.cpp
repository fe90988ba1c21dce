// The family's address check against the fake JSON-RPC projector: connect, the 58-byte
// "system:getFamily" probe, its answer and the template made of it, beside a bare socket that
// connects, writes the same 58 bytes and reads the answer. Every probe makes a connection of its
// own, as the address check does. One thread, and all of them (argument 0), each iteration a
// batch of probes shared out among the threads.
//
// The polling threads of 16 idle devices (each on a fake projector of its own): the processor
// time they take per device and second, beside 16 bare threads that sleep 1 ms a turn as the
// polling loop does; and the latency from a notification pushed by the projector to its arrival
// at the interpreter's callback on the polling thread (p50, p99).
#include "BenchThreads.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/Locator.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"

#include "Communicator/EthernetCommunicator.h"

#include "FakeJsonRpcProjector.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// Runs `probes(count)` on every thread for its share of the batch, per iteration.
void runBatches(benchmark::State& state, const std::function<bool(int)>& probes) {
    const int threads = PlyraBench::threadCount(state.range(0));
    std::atomic<bool> failed{false};
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                if (!probes(kBatch / threads))
                    failed = true;
            });
        for (auto& worker : workers)
            worker.join();
        if (failed) {
            state.SkipWithError("a probe failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (kBatch / threads) * threads);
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
    runBatches(state, [&](int count) {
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
    runBatches(state, [&](int count) {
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
