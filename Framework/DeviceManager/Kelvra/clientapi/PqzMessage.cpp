#include "PqzMessage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace LibKelvra {

namespace {

const std::uint8_t kSync[4] = {0x7B, 0x02, 0x34, 0x2B};
constexpr std::uint8_t kUntyped = 255;

std::array<std::uint16_t, 256> makeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1);
        table[i] = crc;
    }
    return table;
}

const std::array<std::uint16_t, 256> kCrcTable = makeCrcTable();

/// Octets of the shortest length form of `value` (which is below 2^24).
std::size_t lengthFormSize(std::uint32_t value) {
    if (value < 0x80)
        return 1;
    if (value <= 0xFF)
        return 2;
    if (value <= 0xFFFF)
        return 3;
    return 4;
}

std::uint8_t* writeLength(std::uint8_t* out, std::uint32_t value) {
    const std::size_t size = lengthFormSize(value);
    if (size == 1) {
        *out++ = static_cast<std::uint8_t>(value);
        return out;
    }
    *out++ = static_cast<std::uint8_t>(0x80 + size - 1);
    for (std::size_t i = size - 1; i > 0; --i)
        *out++ = static_cast<std::uint8_t>(value >> (8 * (i - 1)));
    return out;
}

enum class LengthRead { Ok, Malformed, Cut };

/// Reads a length form at `pos` that must end by `end`.
LengthRead readLength(const std::uint8_t* data, std::size_t& pos, std::size_t end, std::uint32_t& value) {
    if (pos >= end)
        return LengthRead::Cut;
    const std::uint8_t first = data[pos];
    if (first < 0x80) {
        value = first;
        ++pos;
        return LengthRead::Ok;
    }
    if (first == 0x80 || first > 0x83)
        return LengthRead::Malformed;
    const std::size_t count = first - 0x80u;
    if (end - pos < count + 1)
        return LengthRead::Cut;
    value = 0;
    for (std::size_t i = 1; i <= count; ++i)
        value = (value << 8) | data[pos + i];
    pos += count + 1;
    return LengthRead::Ok;
}

void putLe16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t getLe16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

template <typename T>
void setLe(CPqzMessage& message, std::uint32_t index, T value, std::uint8_t type) {
    std::uint8_t octets[sizeof(T)];
    std::memcpy(octets, &value, sizeof(T));  // the tree builds for little-endian machines only
    message.setParam(index, octets, sizeof(T), type);
}

bool contains(std::initializer_list<std::uint8_t> types, std::uint8_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

std::uint16_t pqzCrc16(const std::uint8_t* data, std::size_t length, std::uint16_t crc) {
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFFu]);
    return crc;
}

CPqzMessage::~CPqzMessage() = default;

void CPqzMessage::setParam(std::uint32_t index, const void* data, std::uint32_t length, std::uint8_t type) {
    Param& param = m_params[index];
    param.type = type;
    const auto* octets = static_cast<const std::uint8_t*>(data);
    if (length == 0 || !octets)
        param.data.clear();
    else
        param.data.assign(octets, octets + length);
}

void CPqzMessage::setUInt8(std::uint32_t index, std::uint8_t value) {
    setLe(*this, index, value, 1);
}
void CPqzMessage::setInt8(std::uint32_t index, std::int8_t value) {
    setLe(*this, index, value, 2);
}
void CPqzMessage::setBool(std::uint32_t index, bool value) {
    setLe(*this, index, static_cast<std::uint8_t>(value ? 1 : 0), 9);
}
void CPqzMessage::setUInt16(std::uint32_t index, std::uint16_t value) {
    setLe(*this, index, value, 3);
}
void CPqzMessage::setInt16(std::uint32_t index, std::int16_t value) {
    setLe(*this, index, value, 4);
}
void CPqzMessage::setUInt32(std::uint32_t index, std::uint32_t value) {
    setLe(*this, index, value, 5);
}
void CPqzMessage::setInt32(std::uint32_t index, std::int32_t value) {
    setLe(*this, index, value, 6);
}
void CPqzMessage::setUInt64(std::uint32_t index, std::uint64_t value) {
    setLe(*this, index, value, 7);
}
void CPqzMessage::setInt64(std::uint32_t index, std::int64_t value) {
    setLe(*this, index, value, 8);
}
void CPqzMessage::setDouble(std::uint32_t index, double value) {
    setLe(*this, index, value, 11);
}

void CPqzMessage::setLatin1(std::uint32_t index, const QString& text) {
    const QByteArray octets = text.toLatin1();
    setParam(index, octets.constData(), static_cast<std::uint32_t>(octets.size()), 12);
}

void CPqzMessage::setUtf16(std::uint32_t index, const QString& text) {
    std::vector<std::uint8_t> octets;
    octets.reserve(static_cast<std::size_t>(text.size()) * 2);
    for (const QChar c : text) {
        octets.push_back(static_cast<std::uint8_t>(c.unicode()));
        octets.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    }
    setParam(index, octets.data(), static_cast<std::uint32_t>(octets.size()), 12);
}

void CPqzMessage::setUtf8(std::uint32_t index, const QString& text) {
    const QByteArray octets = text.toUtf8();
    setParam(index, octets.constData(), static_cast<std::uint32_t>(octets.size()), 13);
}

void CPqzMessage::setXml(std::uint32_t index, const QString& text) {
    const QByteArray octets = text.toUtf8();
    setParam(index, octets.constData(), static_cast<std::uint32_t>(octets.size()), 15);
}

const CPqzMessage::Param* CPqzMessage::find(std::uint32_t index, std::initializer_list<std::uint8_t> types,
                                            std::size_t width) {
    const auto it = m_params.find(index);
    if (it == m_params.end()) {
        m_status = STATUS_NO_PARAM;
        return nullptr;
    }
    // A parameter shorter than the value is refused rather than read past its end.
    if (!contains(types, it->second.type) || it->second.data.size() < width) {
        m_status = STATUS_WRONG_TYPE;
        return nullptr;
    }
    m_status = STATUS_OK;
    return &it->second;
}

template <typename T>
bool CPqzMessage::getNumber(std::uint32_t index, std::initializer_list<std::uint8_t> types, T& value, bool anyInV1) {
    const auto it = m_params.find(index);
    const bool any = anyInV1 && m_version == VERSION_1 && it != m_params.end();
    const Param* param = any ? find(index, {it->second.type}, sizeof(T)) : find(index, types, sizeof(T));
    if (!param)
        return false;
    std::memcpy(&value, param->data.data(), sizeof(T));
    return true;
}

bool CPqzMessage::getBool(std::uint32_t index, bool& value) {
    std::uint8_t octet = 0;
    if (!getNumber(index, {1, 2, 9, kUntyped}, octet))
        return false;
    value = octet != 0;
    return true;
}

bool CPqzMessage::getUInt8(std::uint32_t index, std::uint8_t& value) {
    return getNumber(index, {1, 2, 9, kUntyped}, value);
}
bool CPqzMessage::getInt8(std::uint32_t index, std::int8_t& value) {
    return getNumber(index, {1, 2, 9, kUntyped}, value);
}
bool CPqzMessage::getInt16(std::uint32_t index, std::int16_t& value) {
    return getNumber(index, {3, 4}, value);
}
bool CPqzMessage::getInt32(std::uint32_t index, std::int32_t& value) {
    return getNumber(index, {5, 6}, value);
}
bool CPqzMessage::getInt64(std::uint32_t index, std::int64_t& value) {
    return getNumber(index, {7, 8}, value);
}
bool CPqzMessage::getType10(std::uint32_t index, std::uint32_t& value) {
    return getNumber(index, {10}, value, false);
}
bool CPqzMessage::getDouble(std::uint32_t index, double& value) {
    return getNumber(index, {11}, value, false);
}

bool CPqzMessage::getBytes(std::uint32_t index, QByteArray& value) {
    const auto it = m_params.find(index);
    if (it == m_params.end()) {
        m_status = STATUS_NO_PARAM;
        return false;
    }
    const auto& data = it->second.data;
    value = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
    return true;
}

const CPqzMessage::Param* CPqzMessage::findText(std::uint32_t index, std::initializer_list<std::uint8_t> types) {
    const auto it = m_params.find(index);
    if (m_version == VERSION_1 && it != m_params.end())
        return find(index, {it->second.type}, 0);
    return find(index, types, 0);
}

bool CPqzMessage::getStdString(std::uint32_t index, std::string& value) {
    const Param* param = findText(index, {12, 15});
    if (!param)
        return false;
    value.assign(param->data.begin(), param->data.end());
    return true;
}

bool CPqzMessage::getText(std::uint32_t index, QString& value) {
    const Param* param = findText(index, {12, 13, 15});
    if (!param)
        return false;
    const auto& data = param->data;
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    value = QString::fromUtf8(reinterpret_cast<const char*>(data.data()), static_cast<int>(end - data.begin()));
    return true;
}

bool CPqzMessage::getUtf16(std::uint32_t index, QString& value) {
    const Param* param = findText(index, {12, 13, 15});
    if (!param)
        return false;
    const auto& data = param->data;
    const std::size_t units = data.size() / 2;
    bool bigEndian = false;
    std::size_t first = 0;
    if (units > 0 && data[0] == 0xFE && data[1] == 0xFF) {
        bigEndian = true;
        first = 1;
    } else if (units > 0 && data[0] == 0xFF && data[1] == 0xFE) {
        first = 1;
    }
    QString text;
    text.reserve(static_cast<int>(units - first));
    for (std::size_t i = first; i < units; ++i) {
        const std::uint8_t a = data[2 * i], b = data[2 * i + 1];
        text.append(QChar(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a)));
    }
    value = text;
    return true;
}

bool CPqzMessage::getUtf8Text(std::uint32_t index, QString& value) {
    const Param* param = findText(index, {12, 15});
    if (!param) {
        value.clear();
        return false;
    }
    value = QString::fromUtf8(reinterpret_cast<const char*>(param->data.data()), static_cast<int>(param->data.size()));
    return true;
}

bool CPqzMessage::hasParam(std::uint32_t index, std::uint8_t type) const {
    const auto it = m_params.find(index);
    if (it == m_params.end())
        return false;
    return m_versionOctet == 1 || it->second.type == type;
}

std::vector<std::uint32_t> CPqzMessage::paramIndexes() const {
    std::vector<std::uint32_t> indexes;
    indexes.reserve(m_params.size());
    for (const auto& entry : m_params)
        indexes.push_back(entry.first);
    return indexes;
}

std::unique_ptr<std::uint8_t[]> CPqzMessage::encode(EVERSION version, bool useCrc, std::size_t& length) const {
    length = 0;
    if (version != VERSION_1 && version != VERSION_2)
        return nullptr;
    const bool v2 = version == VERSION_2;
    std::uint64_t block = 0;
    for (const auto& entry : m_params) {
        const std::uint64_t n = entry.second.data.size() + (v2 ? 1u : 0u);
        if (n > kMaxLength)
            return nullptr;
        block += 4 + lengthFormSize(static_cast<std::uint32_t>(n)) + n;
    }
    if (block > kMaxLength)
        return nullptr;
    const std::uint32_t blockLength = static_cast<std::uint32_t>(block);
    const std::size_t total = kHeaderSize + lengthFormSize(blockLength) + blockLength;
    std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[total]());
    std::uint8_t* out = frame.get();
    std::memcpy(out, kSync, 4);
    out[4] = static_cast<std::uint8_t>(version);
    out[5] = m_aux5;
    out[6] = m_messageType;
    std::size_t crcOffset = 0;
    if (v2) {
        putLe16(out + 7, m_oid);
        putLe16(out + 9, m_resultCode);
        out[11] = m_aux11;
        out[12] = m_aux12;
        out[13] = m_aux13;
        crcOffset = 14;
        out[16] = m_sequenceNumber;
    } else {
        out[7] = static_cast<std::uint8_t>(m_oid);
        putLe16(out + 8, m_resultCode);
        out[10] = m_aux12;
        out[11] = m_aux13;
        crcOffset = 12;
        out[14] = m_sequenceNumber;
    }
    putLe16(out + crcOffset, m_crc);
    std::uint8_t* p = writeLength(out + kHeaderSize, blockLength);
    for (const auto& entry : m_params) {
        const auto& data = entry.second.data;
        for (int i = 0; i < 4; ++i)
            *p++ = static_cast<std::uint8_t>(entry.first >> (8 * i));
        p = writeLength(p, static_cast<std::uint32_t>(data.size() + (v2 ? 1u : 0u)));
        if (v2)
            *p++ = entry.second.type;
        if (!data.empty()) {
            std::memcpy(p, data.data(), data.size());
            p += data.size();
        }
    }
    if (useCrc) {
        putLe16(out + crcOffset, 0);
        putLe16(out + crcOffset, pqzCrc16(out, total));
    }
    length = total;
    return frame;
}

bool CPqzMessage::decode(const std::uint8_t* data, std::size_t available, bool checkCrc, std::size_t* frameLength) {
    if (frameLength)
        *frameLength = 0;
    if (!data || available <= kHeaderSize || std::memcmp(data, kSync, 4) != 0 || data[4] == 0) {
        m_status = STATUS_MALFORMED;
        return false;
    }
    m_versionOctet = data[4];
    m_version = data[4] == 1 ? VERSION_1 : VERSION_2;
    m_aux5 = data[5];
    m_messageType = data[6];
    std::size_t crcOffset = 0;
    if (m_version == VERSION_1) {
        m_oid = data[7];
        m_resultCode = getLe16(data + 8);
        m_aux11 = 0;
        m_aux12 = data[10];
        m_aux13 = data[11];
        crcOffset = 12;
        m_sequenceNumber = data[14];
    } else {
        m_oid = getLe16(data + 7);
        m_resultCode = getLe16(data + 9);
        m_aux11 = data[11];
        m_aux12 = data[12];
        m_aux13 = data[13];
        crcOffset = 14;
        m_sequenceNumber = data[16];
    }
    m_crc = getLe16(data + crcOffset);

    std::size_t pos = kHeaderSize;
    std::uint32_t blockLength = 0;
    switch (readLength(data, pos, available, blockLength)) {
    case LengthRead::Malformed: m_status = STATUS_MALFORMED; return false;
    case LengthRead::Cut: m_status = STATUS_INCOMPLETE; return false;
    case LengthRead::Ok: break;
    }
    const std::size_t total = pos + blockLength;
    if (frameLength)
        *frameLength = total;
    if (available < total) {
        m_status = STATUS_INCOMPLETE;
        return false;
    }
    if (checkCrc) {
        const std::uint8_t zero[2] = {0, 0};
        std::uint16_t crc = pqzCrc16(data, crcOffset);
        crc = pqzCrc16(zero, 2, crc);
        crc = pqzCrc16(data + crcOffset + 2, total - crcOffset - 2, crc);
        if (crc != m_crc) {
            m_status = STATUS_CRC_MISMATCH;
            return false;
        }
    }
    try {
        m_params.clear();
        while (pos < total) {
            if (total - pos < 5) {
                m_status = STATUS_MALFORMED;
                return false;
            }
            const std::uint32_t index = static_cast<std::uint32_t>(data[pos]) | (data[pos + 1] << 8) |
                                        (data[pos + 2] << 16) | (static_cast<std::uint32_t>(data[pos + 3]) << 24);
            pos += 4;
            std::uint32_t length = 0;
            if (readLength(data, pos, total, length) != LengthRead::Ok || length == 0 || total - pos < length) {
                m_status = STATUS_MALFORMED;
                return false;
            }
            Param param;
            if (m_version == VERSION_1) {
                param.type = kUntyped;
                param.data.assign(data + pos, data + pos + length);
            } else {
                param.type = data[pos];
                param.data.assign(data + pos + 1, data + pos + length);
            }
            pos += length;
            m_params[index] = std::move(param);
        }
    } catch (const std::bad_alloc&) {
        m_status = STATUS_OUT_OF_MEMORY;
        return false;
    }
    m_status = STATUS_OK;
    return true;
}

}  // namespace LibKelvra

namespace {

// Registered under its own name at load, so that messages travel by value in queued signals.
[[maybe_unused]] const int kPqzMessageMetaType = qRegisterMetaType<LibKelvra::CPqzMessage>("LibKelvra::CPqzMessage");

}  // namespace
