// The automation protocol's framing and packet reader, as a media server's bytes reach them: the
// first byte picks where the stream is cut into reads, the rest is the stream. Every packet the
// parser hands out has the body its header announced, a partial one holds no more room than the
// bytes that came, and every body is read through to its end with the reader.
#include "automation/framing/AU_NetworkParser.h"
#include "automation/packet/AU_PacketReader.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void readBody(const std::vector<std::uint8_t>& body, std::uint8_t pick) {
    AU_PacketReader reader(body.data(), static_cast<std::int32_t>(body.size()));
    for (int step = 0; reader.remaining() > 0 && step < 4096; ++step) {
        const int position = reader.position();
        switch ((pick + step) % 8) {
        case 0: (void)reader.readInt16(); break;
        case 1: (void)reader.readInt32(); break;
        case 2: (void)reader.readInt64(); break;
        case 3: (void)reader.readDouble(); break;
        case 4: (void)reader.readString(); break;
        case 5: (void)reader.readUtf8String(); break;
        case 6: (void)reader.readUtf16String(); break;
        default: (void)reader.readBlob(); break;
        }
        if (reader.position() < position || reader.position() > reader.size())
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t cut = 1 + data[0] % 64;  // the size of each read
    AU_NetworkParser parser;
    for (std::size_t at = 1; at < size; at += cut) {
        const std::size_t count = at + cut <= size ? cut : size - at;
        const std::vector<std::uint8_t> read(data + at, data + at + count);  // its own buffer
        parser.setChunk(read.data(), read.size());
        while (std::unique_ptr<UT_NetworkPacket> packet = parser.NextPacket()) {
            if (packet->received() != packet->bodyLength())
                __builtin_trap();
            readBody(packet->body(), data[0]);
        }
        // What waits for the next read is bounded by what came.
        if (parser.keptBytes() > 19 || parser.pendingBodyBytes() > size)
            __builtin_trap();
    }
    return 0;
}
