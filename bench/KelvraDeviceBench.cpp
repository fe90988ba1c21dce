#include "BenchThreads.h"
#include "ParallelAnchor.h"
#include "ShareNothingCeiling.h"
#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraDevice.h"
#include "DeviceManager/Kelvra/geometry/CodecConstraints.h"
#include "DeviceManager/Kelvra/geometry/MeshSignature.h"
#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"
#include "FakePqzProjector.h"

#include "Device/Commands/Geometry.h"
#include "Transforms/Testing/Fields.h"
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <QCoreApplication>
#include <QTcpSocket>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

using Halvane::KelvraDevice::Communication::KelvraCommunicator;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "KelvraDeviceBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

constexpr int kRoundTrips = 1000;

/// One projector on 127.0.0.1 and a communicator connected to it.
struct Device {
    Device() {
        projector.tcp().setRecording(false);
        communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(projector.port()), 4000);
    }
    PlyraTest::FakePqzProjector projector;
    KelvraCommunicator communicator;
};

// 1000 requests 8060 per device through its communicator: each request is handed to the
// communicator's thread and waited for there. With several devices, each is driven from a
// thread of its own, as the commands of several projectors are; that row reports its efficiency
// beside the share-nothing ceiling, the same devices' requests from one thread standing for one.
void BM_CommunicatorRoundTrips(benchmark::State& state) {
    application();
    const int devices = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Device>> links;
    for (int i = 0; i < devices; ++i) {
        links.push_back(std::make_unique<Device>());
        if (!links.back()->communicator.isConnected()) {
            state.SkipWithError("no connection to a projector");
            return;
        }
    }
    // Every device's round trips, the devices shared out among `callers` threads; false when a
    // request went unanswered.
    const auto drive = [&](int callers) {
        std::atomic<int> failures{0};
        PlyraBench::runShared(callers, devices, [&](int caller, int) {
            for (int d = caller; d < devices; d += callers)
                for (int i = 0; i < kRoundTrips; ++i)
                    if (links[std::size_t(d)]->communicator.request8060().toInt() != 0)
                        ++failures;
        });
        return failures.load() == 0;
    };
    for (auto _ : state) {
        if (!drive(devices)) {
            state.SkipWithError("a request went unanswered");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips * devices);
    PlyraBench::reportScaling(state, devices, [&](int callers) {
        bool answered = true;
        const double seconds = PlyraBench::secondsOf([&] { answered = drive(callers); });
        if (!answered)
            state.SkipWithError("a request went unanswered");
        return seconds;
    });
}
BENCHMARK(BM_CommunicatorRoundTrips)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same requests by a client on the caller's thread, in synchronous mode, with
// no hand-over.
void BM_ClientOnTheCallersThreadRoundTrips(benchmark::State& state) {
    application();
    PlyraTest::FakePqzProjector projector;
    projector.tcp().setRecording(false);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(projector.port()));
    if (!socket.waitForConnected(5000)) {
        state.SkipWithError("no connection to the projector");
        return;
    }
    LibClientApi::CClientApi client;
    client.setIODevice(&socket);
    client.setSynchronousMode(LibKelvra::CPqzClientBase::SynchronousMode);
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i)
            if (client.request8060().toInt() != 0) {
                state.SkipWithError("a request went unanswered");
                return;
            }
    }
    client.setIODevice(nullptr);
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}
BENCHMARK(BM_ClientOnTheCallersThreadRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the mesh signature

constexpr const char* kPassphrase = "bench-phrase1";

std::string benchBlock() {
    std::string block(Halvane::KelvraDevice::kDerivationBlockSize, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 29 + 3);
    return block;
}

// A key of the benchmark's own, made once, and its material as the settings give it.
struct BenchKey {
    EVP_PKEY* key = nullptr;
    Halvane::KelvraDevice::MeshSigningKey material;
};
const BenchKey& benchKey() {
    static const BenchKey made = [] {
        BenchKey k;
        k.key = EVP_RSA_gen(2048);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, k.key, EVP_aes_128_cbc(),
                                 reinterpret_cast<unsigned char*>(const_cast<char*>(kPassphrase)), 13, nullptr,
                                 nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        k.material.derivationBlock = benchBlock();
        k.material.passphrase = kPassphrase;
        k.material.encipheredKey =
            Halvane::KelvraDevice::encryptText(std::string(data, static_cast<std::size_t>(size)), benchBlock());
        BIO_free(bio);
        return k;
    }();
    return made;
}

// A JSON mesh of about 100 KB, blanks between its tokens.
std::vector<std::uint8_t> benchMesh() {
    std::string text = "{ \"whiteWarp\" : { \"algorithm\" : \"tps\", \"points\" : [";
    while (text.size() < 100 * 1024)
        text += " {\"input\":[12.5,40.25],\"output\":[13.0,41.75]},\n";
    text += "] } }";
    return {text.begin(), text.end()};
}

// The whole signature: the key deciphered and read, the mesh signed, the signature enciphered.
void BM_SignWarpMesh100KB(benchmark::State& state) {
    const BenchKey& key = benchKey();
    const auto mesh = benchMesh();
    for (auto _ : state)
        benchmark::DoNotOptimize(Halvane::KelvraDevice::signWarpMesh(mesh, key.material));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(mesh.size()));
}
BENCHMARK(BM_SignWarpMesh100KB)->Unit(benchmark::kMicrosecond);

// The reference: the bare SHA-256 signature of the same bytes with a key already read.
void BM_BareDigestSign100KB(benchmark::State& state) {
    const BenchKey& key = benchKey();
    const auto mesh = benchMesh();
    std::vector<unsigned char> signature(EVP_PKEY_get_size(key.key));
    for (auto _ : state) {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        std::size_t size = signature.size();
        if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key.key) != 1 ||
            EVP_DigestSign(context, signature.data(), &size, mesh.data(), mesh.size()) != 1)
            state.SkipWithError("the bytes were not signed");
        EVP_MD_CTX_free(context);
        benchmark::DoNotOptimize(signature.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(mesh.size()));
}
BENCHMARK(BM_BareDigestSign100KB)->Unit(benchmark::kMicrosecond);

// ---- a 4096 x 2160 codec warp

Halvane::Transforms::Testing::FunctionField cinemaWarp() {
    return Halvane::Transforms::Testing::FunctionField(4096, 2160, [](float x, float y) {
        const float u = (x - 2048.0f) / 2048.0f;
        const float bulge = 8.0f * (1.0f - u * u);
        const float keystone = 1.0f - 0.03f * (y / 2160.0f);
        return Point<float, 2>{2048.0f + (x - 2048.0f) * keystone, y + bulge - 8.0f};
    });
}

// A settings folder with the service account, readable by its owner alone, while it lives.
struct BenchSettings {
    BenchSettings() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvrabench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        root = pattern;
        std::filesystem::create_directories(root / "Halvane");
        const auto ini = root / "Halvane" / "KelvraDevice.ini";
        std::ofstream(ini) << "[ServiceAccount]\nuser=bench\npassword=bench-pw\n";
        ::chmod(ini.c_str(), 0600);
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    ~BenchSettings() {
        ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};

class BenchDevice : public Halvane::KelvraDevice::KelvraDevice {
public:
    BenchDevice() : KelvraDevice(timing()) {}
    using KelvraDevice::connectToDevice;

private:
    static Halvane::KelvraDevice::DeviceTiming timing() {
        Halvane::KelvraDevice::DeviceTiming t;
        t.sleep = [](std::chrono::milliseconds) {};
        return t;
    }
};

// The encode command on a device connected to the tests' projector (on a loopback host of its
// own, at the family's port): the model read, the codec, the joining of the chunks. On four
// threads it reports its efficiency beside the share-nothing ceiling.
void BM_CodecWarp4096x2160ViaCommand(benchmark::State& state) {
    application();
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    BenchSettings settings;
    std::unique_ptr<PlyraTest::FakePqzProjector> projector;
    try {
        projector = std::make_unique<PlyraTest::FakePqzProjector>("127.0.0.231", 5001);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    projector->tcp().setRecording(false);
    PlyraTest::FakePqzProjector::Reply status;
    status.fill = [](LibKelvra::CPqzMessage& m) {
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<StatusItems>\r\n");
        const std::pair<int, const char*> items[] = {{11, "1\tKP-4K"}, {701, "0\t4096"}, {702, "0\t2160"},
                                                     {452, "2\t1"},    {453, "2\t1"},    {455, "2\t0"},
                                                     {456, "0\t24"},   {457, "2\t1"}};
        for (const auto& [id, typed] : items) {
            const QStringList parts = QString::fromLatin1(typed).split(QLatin1Char('\t'));
            text += QStringLiteral(
                        "  <StatusItem><id>%1</id><type>%2</type><name>item %1</name><value>%3</value>"
                        "<category>3</category></StatusItem>\r\n")
                        .arg(id)
                        .arg(parts[0], parts[1]);
        }
        m.setXml(0, text + QStringLiteral("</StatusItems>\r\n"));
    };
    projector->script(2010, status);
    BenchDevice device;
    if (!device.connectToDevice(QStringLiteral("127.0.0.231:5001"))) {
        state.SkipWithError("no connection to the projector");
        return;
    }
    const auto field = cinemaWarp();
    Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters parameters;
    parameters.name = "Stage.4K";
    parameters.forwardMap = &field;
    parameters.area = true;
    const auto encode = [&] {
        const auto done = Halvane::DeviceFramework2::Device::execSync(
            device, Halvane::DeviceFramework2::Device::Geometry::GetWithParameterWarpEncodeBinary(parameters));
        benchmark::DoNotOptimize(done->getResult()->data.data());
    };
    for (auto _ : state)
        encode();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(encode); });
}
BENCHMARK(BM_CodecWarp4096x2160ViaCommand)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the bare codec over the same warp with the same limits; on four threads it
// reports its efficiency beside the share-nothing ceiling and is a reference only while they
// beat one thread (ParallelAnchor.h).
void BM_BareCodecWarp4096x2160(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const auto field = cinemaWarp();
    const Vento4CodecLib::Constraints& constraints = Halvane::KelvraDevice::getConstraintsForModel("KP-4K");
    const auto encode = [&] {
        std::unique_ptr<Vento4CodecLib::IVento4Codec, Vento4CodecLib::ReleaseCodec> codec(
            Vento4CodecLib::createVento4Codec());
        Vento4CodecLib::BinaryBuilder builder(32768);
        const bool encoded = codec->encodeWarp(builder, field, true, false, u"", constraints) == S_OK;
        std::uint64_t length = 0;
        benchmark::DoNotOptimize(builder.concatenate(length));
        return encoded;
    };
    double seconds = 0.0;
    for (auto _ : state) {
        bool encoded = false;
        seconds += PlyraBench::secondsOf([&] { encoded = encode(); });
        if (!encoded) {
            state.SkipWithError("the warp was not encoded");
            break;
        }
    }
    PlyraBench::reportAnchorScaling(state, PlyraBench::threadCount(state.range(0)),
                                    seconds / double(state.iterations()),
                                    [&](int) { return PlyraBench::secondsOf(encode); });
}
BENCHMARK(BM_BareCodecWarp4096x2160)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
