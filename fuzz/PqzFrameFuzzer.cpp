// One PQZ frame of the second projector family: the first byte chooses whether the CRC is
// checked, the rest is the frame. A decoded message is read with every getter at every index,
// as the client reads answers, then encoded in its own version and decoded again: the second
// reading must give the same header and parameters. A refused frame has no frame length
// beyond the bytes, or a status that says why; nothing may escape.
#include "FuzzSupport.h"
#include "DeviceManager/Kelvra/clientapi/PqzMessage.h"
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using LibKelvra::CPqzMessage;

namespace {

void readEveryParameter(CPqzMessage& message) {
    for (const std::uint32_t index : message.paramIndexes()) {
        bool flag = false;
        std::uint8_t u8 = 0;
        std::int8_t i8 = 0;
        std::int16_t i16 = 0;
        std::int32_t i32 = 0;
        std::int64_t i64 = 0;
        std::uint32_t type10 = 0;
        double number = 0.0;
        QByteArray bytes;
        std::string text;
        QString qtext;
        (void)message.getBool(index, flag);
        (void)message.getUInt8(index, u8);
        (void)message.getInt8(index, i8);
        (void)message.getInt16(index, i16);
        (void)message.getInt32(index, i32);
        (void)message.getInt64(index, i64);
        (void)message.getType10(index, type10);
        (void)message.getDouble(index, number);
        (void)message.getBytes(index, bytes);
        (void)message.getStdString(index, text);
        (void)message.getText(index, qtext);
        (void)message.getUtf16(index, qtext);
        (void)message.getUtf8Text(index, qtext);
        for (std::uint8_t type = 0; type < 16; ++type)
            (void)message.hasParam(index, type);
    }
}

void sameMessage(CPqzMessage& a, CPqzMessage& b) {
    if (a.version() != b.version() || a.messageType() != b.messageType() || a.oid() != b.oid() ||
        a.resultCode() != b.resultCode() || a.aux5() != b.aux5() || a.aux11() != b.aux11() || a.aux12() != b.aux12() ||
        a.aux13() != b.aux13() || a.sequenceNumber() != b.sequenceNumber() || a.paramIndexes() != b.paramIndexes())
        __builtin_trap();
    for (const std::uint32_t index : a.paramIndexes()) {
        QByteArray first, second;
        if (!a.getBytes(index, first) || !b.getBytes(index, second) || first != second)
            __builtin_trap();
        for (std::uint8_t type = 0; type < 16; ++type)
            if (a.hasParam(index, type) != b.hasParam(index, type))
                __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlyraFuzz::Cursor cursor(data, size);
    const bool checkCrc = cursor.byte() & 1;
    const std::string frame = cursor.rest();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());

    CPqzMessage message;
    std::size_t frameLength = 0;
    if (!message.decode(bytes, frame.size(), checkCrc, &frameLength)) {
        const std::uint32_t status = message.status();
        if (status != CPqzMessage::STATUS_MALFORMED && status != CPqzMessage::STATUS_INCOMPLETE &&
            status != CPqzMessage::STATUS_CRC_MISMATCH && status != CPqzMessage::STATUS_OUT_OF_MEMORY)
            __builtin_trap();
        if (status == CPqzMessage::STATUS_CRC_MISMATCH && frameLength > frame.size())
            __builtin_trap();  // the CRC is only checked over a frame that has arrived whole
        return 0;
    }
    if (frameLength == 0 || frameLength > frame.size())
        __builtin_trap();
    readEveryParameter(message);

    // Written again in its own version (with and without a CRC) it reads back the same.
    for (const bool useCrc : {false, true}) {
        std::size_t length = 0;
        const auto encoded = message.encode(message.version(), useCrc, length);
        if (!encoded)
            __builtin_trap();  // a message read from a frame always has a length form
        CPqzMessage again;
        std::size_t againLength = 0;
        if (!again.decode(encoded.get(), length, useCrc, &againLength) || againLength != length)
            __builtin_trap();
        if (!useCrc && again.crc() != message.crc())
            __builtin_trap();
        sameMessage(message, again);
    }
    return 0;
}
