// The serial ASCII protocol of the second projector family: the first byte chooses the
// parser's capacity (16 to 4096 bytes, so that full buffers are met) and the size of the reads
// (1 to 128 bytes, or whole). The rest is what the projector sends: cut into messages by the
// parser, by the client base that queues them, and read as one message from its opening
// parenthesis on. A message read has at most 64 parameters, each text parameter a text.
// Nothing may escape.
#include "FuzzSupport.h"
#include "DeviceManager/Kelvra/clientapi/LogManager.h"
#include "DeviceManager/Kelvra/clientapi/SerialClientBase.h"
#include "DeviceManager/Kelvra/clientapi/SerialMessage.h"
#include "DeviceManager/Kelvra/clientapi/SerialParser.h"
#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using LibKelvra::CSerialMessage;

namespace {

void readMessage(const CSerialMessage& message) {
    if (message.parameterCount() > CSerialMessage::kMaxParameters)
        __builtin_trap();
    for (int i = 0; i < message.parameterCount(); ++i) {
        const CSerialMessage::Parameter& parameter = message.parameter(i);
        if (parameter.kind == CSerialMessage::KindText) {
            if (!parameter.text)
                __builtin_trap();
            (void)std::strlen(parameter.text.get());
        }
    }
    (void)message.command();
    (void)message.subCommand();
    (void)message.flags();
    (void)message.firstLeadingNumber();
    (void)message.secondLeadingNumber();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    PlyraFuzz::quietLogs();
    LibKelvra::CLogManager::instance().setLogLevel(LibKelvra::CLogManager::Error + 1);
    static QCoreApplication application(*argc, *argv);  // the client's wait loop belongs to one
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlyraFuzz::Cursor cursor(data, size);
    const std::uint8_t mode = cursor.byte();
    const std::uint32_t capacity = 16u * (1u + (mode & 0x0F)) * (mode & 0x10 ? 16u : 1u);
    const std::size_t chunk = mode & 0x80 ? 1 + (cursor.byte() & 0x7F) : 1 << 16;
    const std::string stream = cursor.rest();

    {
        LibKelvra::CSerialParser parser(capacity);
        std::size_t taken = 0;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            const std::size_t length = std::min(chunk, stream.size() - at);
            taken += parser.append(stream.data() + at, length);
            while (const std::unique_ptr<CSerialMessage> message = parser.nextMessage())
                readMessage(*message);
            if (parser.bufferedSize() > capacity || parser.bufferedSize() > taken)
                __builtin_trap();
        }
    }
    {
        LibKelvra::CSerialClientBase client(nullptr, capacity);
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            client.receiveBytes(QByteArray(stream.data() + at, static_cast<int>(std::min(chunk, stream.size() - at))));
            while (const std::shared_ptr<CSerialMessage> message = client.takeMessage())
                readMessage(*message);
        }
    }
    {
        // One message as the parser hands it on: from its opening parenthesis to its end.
        const std::string text = stream.empty() || stream[0] != '(' ? "(" + stream : stream;
        CSerialMessage message;
        const int result = message.parse(text.data(), text.size());
        if (result != CSerialMessage::ResultOk && result != CSerialMessage::ResultNoCommand &&
            result != CSerialMessage::ResultNoCheckSum && result != CSerialMessage::ResultBadCheckSum &&
            result != CSerialMessage::ResultNoSubCommand)
            __builtin_trap();
        readMessage(message);
    }
    return 0;
}
