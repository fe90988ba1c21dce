// The PQZ stream of the second projector family: the bytes a projector sends over its socket,
// arriving in reads of a size the first byte chooses. They are cut into frames by the parser
// (junk, false syncs, cut and bad frames), then handed in the same reads to the client base,
// which must pass on exactly the update messages the parser found. With the mode bit set the
// client then also sends a request and waits for its answer over a device that hands out the
// same bytes again (the synchronous mode, a wait of 1 ms). Nothing may escape.
#include "FuzzSupport.h"
#include "DeviceManager/Kelvra/clientapi/LogManager.h"
#include "DeviceManager/Kelvra/clientapi/PqzClientBase.h"
#include "DeviceManager/Kelvra/clientapi/PqzMessage.h"
#include "DeviceManager/Kelvra/clientapi/PqzParser.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QIODevice>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using LibKelvra::CPqzClientBase;
using LibKelvra::CPqzMessage;
using LibKelvra::CPqzParser;

namespace {

/// A projector's socket: the input's bytes to read, whatever is written taken and dropped.
class FeedDevice : public QIODevice {
public:
    explicit FeedDevice(std::string bytes) : m_bytes(std::move(bytes)) {
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return static_cast<qint64>(m_bytes.size() - m_at) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        const std::size_t count = std::min(m_bytes.size() - m_at, static_cast<std::size_t>(std::max<qint64>(max, 0)));
        std::memcpy(data, m_bytes.data() + m_at, count);
        m_at += count;
        return static_cast<qint64>(count);
    }
    qint64 writeData(const char*, qint64 length) override { return length; }

private:
    std::string m_bytes;
    std::size_t m_at = 0;
};

/// Counts the update messages the client passes on, reading each as the client API does.
class CountingClient : public CPqzClientBase {
public:
    CountingClient() : CPqzClientBase(nullptr, SynchronousMode) {}
    void onProcessUpdateMessage(const CPqzMessage& message) override {
        ++updates;
        CPqzMessage copy = message;
        QByteArray bytes;
        for (const std::uint32_t index : copy.paramIndexes())
            (void)copy.getBytes(index, bytes);
    }
    int updates = 0;
};

bool isUpdate(const CPqzMessage& message) {
    return message.messageType() >= 6 && message.messageType() <= 9;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    PlyraFuzz::quietLogs();
    LibKelvra::CLogManager::instance().setLogLevel(LibKelvra::CLogManager::Error + 1);
    static QCoreApplication application(*argc, *argv);  // the wait's timer needs the thread's dispatcher
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlyraFuzz::Cursor cursor(data, size);
    const std::uint8_t mode = cursor.byte();
    // Whole reads, or reads of 1 to 64 bytes, so that frames arrive split anywhere.
    const std::size_t chunk = mode & 0x40 ? 1 + (mode & 0x3F) : 1 << 16;
    const std::string stream = cursor.rest();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());

    int updates = 0;
    {
        CPqzParser parser;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            const std::size_t length = std::min(chunk, stream.size() - at);
            if (parser.append(bytes + at, length) != length)
                __builtin_trap();  // far below the capacity
            while (const std::unique_ptr<CPqzMessage> message = parser.nextMessage()) {
                if (isUpdate(*message))
                    ++updates;
                if (!parser.encodeMessage(message.get()))
                    __builtin_trap();
            }
            if (parser.bufferedSize() > at + length)
                __builtin_trap();  // more kept than ever arrived
        }
    }
    // Each parser reserves its whole capacity: one client serves both the reads and the wait.
    CountingClient client;
    for (std::size_t at = 0; at < stream.size(); at += chunk)
        client.processReceivedBytes(
            QByteArray(stream.data() + at, static_cast<int>(std::min(chunk, stream.size() - at))));
    if (client.updates != updates)
        __builtin_trap();  // no wait is pending: every update message goes on
    if (mode & 0x80) {
        // The same bytes arrive again on the socket while the client waits for its answer.
        FeedDevice device(stream);
        client.setIODevice(&device);
        CPqzMessage request;
        request.setOid(1030);
        request.setMessageType(1);
        client.send(request, mode & 0x20 ? CPqzMessage::VERSION_1 : CPqzMessage::VERSION_2, mode & 0x10);
        CPqzMessage answer;
        (void)client.sendAndWaitForResponse(request, answer, 1);
        client.setIODevice(nullptr);
    }
    return 0;
}
