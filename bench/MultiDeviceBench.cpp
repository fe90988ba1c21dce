// A group call over twelve members: the group's own pool of ten beside oneTBB's task_group
// running the same member calls. Members answer at once (the cost of the fan-out itself) or
// after 100 ms (a slow projector: ten at once, then two). The threads here are no speed-up
// claim, so no row reports an efficiency beside the share-nothing ceiling: at once, a row
// measures what handing twelve calls out and back costs (the calls themselves are nothing), and
// after 100 ms how many waits overlap, which sleeping, not processor work, decides; the group's
// pool of ten has no one-thread form to set it beside.
#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
#include "DeviceManager/MultiDevice/GroupControls.h"
#include "DeviceManager/MultiDevice/MultiDevice.h"
#include "Devices/ControlInterfaces.h"
#include "Testing/FakeDevice.h"

#include <benchmark/benchmark.h>
#include <tbb/task_group.h>

#include <chrono>
#include <memory>
#include <vector>

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

using PlatformTesting::FakeDevice;

struct Members {
    explicit Members(int latencyMs) {
        for (int i = 0; i < 12; ++i) {
            FakeDevice::Config config;
            config.mac = L"B" + std::to_wstring(i);
            config.with({PlatformTesting::FakeInterface::Control});
            devices.push_back(std::make_unique<FakeDevice>(config));
            devices.back()->script(L"ControlInterface", L"setShutter").latency(std::chrono::milliseconds(latencyMs));
            group.addDevice(devices.back().get());
        }
    }
    ControlInterface* control(Device& device) const {
        return dynamic_cast<ControlInterface*>(device.getInterface(ControlInterface::interfaceTypeName));
    }
    // Keeps the call logs from growing over the iterations.
    void clearLogs() {
        for (const auto& device : devices)
            device->log().clear();
    }
    std::vector<std::unique_ptr<FakeDevice>> devices;
    MultiDevice group;
};

void BM_GroupFanOut(benchmark::State& state) {
    Members members(static_cast<int>(state.range(0)));
    ControlInterface* control = members.control(members.group);
    for (auto _ : state) {
        control->setShutter(1);
        members.clearLogs();
    }
}
BENCHMARK(BM_GroupFanOut)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupFanOut)->Arg(100)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Arguments: latency, then oneTBB's thread count (0: all).
void BM_TaskGroupFanOut(benchmark::State& state) {
    Members members(static_cast<int>(state.range(0)));
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(1)));
    std::vector<ControlInterface*> controls;
    for (const auto& device : members.devices)
        controls.push_back(members.control(*device));
    for (auto _ : state) {
        tbb::task_group group;
        for (ControlInterface* control : controls)
            group.run([control] { control->setShutter(1); });
        group.wait();
        members.clearLogs();
    }
}
BENCHMARK(BM_TaskGroupFanOut)->Args({0, 1})->Args({0, 0})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TaskGroupFanOut)
    ->Args({100, 1})
    ->Args({100, 0})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
