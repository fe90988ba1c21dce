#include "FakeXServer.h"

#include <cstdint>
#include <exception>

namespace PlyraTest {

namespace {

// The set-up request: byte order ('l' or 'B'), an unused byte, the protocol version (two
// 16-bit numbers), the lengths of the authorisation name and data (16 bits each), two unused
// bytes; then the name and the data, each padded to a multiple of four.
constexpr std::size_t kRequestHeader = 12;

std::size_t padded(std::size_t size) {
    return (size + 3) / 4 * 4;
}

struct Writer {
    bool bigEndian = false;
    std::string bytes;

    void byte(unsigned value) { bytes += static_cast<char>(value & 0xFF); }
    void card16(unsigned value) {
        if (bigEndian) {
            byte(value >> 8);
            byte(value);
        } else {
            byte(value);
            byte(value >> 8);
        }
    }
    void card32(std::uint32_t value) {
        if (bigEndian) {
            card16(value >> 16);
            card16(value & 0xFFFF);
        } else {
            card16(value & 0xFFFF);
            card16(value >> 16);
        }
    }
    void text(const std::string& value) {
        bytes += value;
        bytes.append(padded(value.size()) - value.size(), '\0');
    }
    void zeros(std::size_t count) { bytes.append(count, '\0'); }
};

std::string welcome(bool bigEndian) {
    const std::string vendor = "Plyra test server";
    Writer body{bigEndian, {}};
    body.card32(1);           // release
    body.card32(0x00200000);  // resource id base
    body.card32(0x001FFFFF);  // resource id mask
    body.card32(256);         // motion buffer size
    body.card16(static_cast<unsigned>(vendor.size()));
    body.card16(0xFFFF);  // maximum request length
    body.byte(1);         // screens
    body.byte(0);         // pixmap formats
    body.byte(0);         // image byte order: least significant first
    body.byte(0);         // bitmap bit order
    body.byte(32);        // bitmap scanline unit
    body.byte(32);        // bitmap scanline pad
    body.byte(8);         // min keycode
    body.byte(255);       // max keycode
    body.zeros(4);
    body.text(vendor);
    // The screen: root window, colormap, white and black pixels, input masks, size in pixels
    // and millimetres, installed maps, root visual, backing stores, save unders, root depth
    // and no allowed depths.
    body.card32(0x000000FF);
    body.card32(0x00000020);
    body.card32(0x00FFFFFF);
    body.card32(0);
    body.card32(0);
    body.card16(1920);
    body.card16(1080);
    body.card16(508);
    body.card16(286);
    body.card16(1);
    body.card16(1);
    body.card32(0x00000021);
    body.byte(0);
    body.byte(0);
    body.byte(24);
    body.byte(0);

    Writer reply{bigEndian, {}};
    reply.byte(1);  // success
    reply.byte(0);
    reply.card16(11);
    reply.card16(0);
    reply.card16(static_cast<unsigned>(body.bytes.size() / 4));
    return reply.bytes + body.bytes;
}

std::string refusal(bool bigEndian) {
    const std::string reason = FakeXServer::kRefusal;
    Writer reply{bigEndian, {}};
    reply.byte(0);  // failed
    reply.byte(static_cast<unsigned>(reason.size()));
    reply.card16(11);
    reply.card16(0);
    reply.card16(static_cast<unsigned>(padded(reason.size()) / 4));
    reply.text(reason);
    return reply.bytes;
}

}  // namespace

FakeXServer::FakeXServer(Answer answer) : m_answer(answer) {
    m_peer.setReceiver([this](int index, const std::string&) { received(index); });
}

std::string FakeXServer::display() const {
    if (m_peer.port() < 6000)
        return std::string();
    return "127.0.0.1:" + std::to_string(m_peer.port() - 6000);
}

void FakeXServer::received(int index) {
    if (m_answer == Answer::Silence || m_answered.count(index))
        return;
    const std::string request = m_peer.received(index);
    if (request.size() < kRequestHeader)
        return;
    const bool bigEndian = request[0] == 'B';
    const auto card16 = [&](std::size_t at) {
        const unsigned first = static_cast<unsigned char>(request[at]);
        const unsigned second = static_cast<unsigned char>(request[at + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    if (request.size() < kRequestHeader + padded(card16(6)) + padded(card16(8)))
        return;
    m_answered.insert(index);
    try {
        m_peer.sendTo(index, m_answer == Answer::Welcome ? welcome(bigEndian) : refusal(bigEndian));
    } catch (const std::exception&) {
        // The client left before its answer: nothing to answer any more.
    }
}

}  // namespace PlyraTest
