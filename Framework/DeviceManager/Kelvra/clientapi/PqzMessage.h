#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LibKelvra {

/// CRC-16 of PQZ frames: reflected polynomial 0xA001, initial value 0, no final XOR.
std::uint16_t pqzCrc16(const std::uint8_t* data, std::size_t length, std::uint16_t crc = 0);

/// One PQZ message: the header fields and typed parameters by index, and the encoder and
/// decoder between it and a frame. A copyable value without a lock: one thread at a time builds
/// or reads a message.
class CPqzMessage {
public:
    enum EVERSION { VERSION_1 = 1, VERSION_2 = 2 };

    /// Outcome of the last `decode` or getter.
    enum EStatus : std::uint32_t {
        STATUS_OK = 120,
        STATUS_MALFORMED = 121,
        STATUS_INCOMPLETE = 122,
        STATUS_CRC_MISMATCH = 123,
        STATUS_NO_PARAM = 124,
        STATUS_WRONG_TYPE = 125,
        STATUS_OUT_OF_MEMORY = 126,
    };

    static constexpr std::size_t kHeaderSize = 18;
    /// Lengths of 2^24 octets and more have no length form.
    static constexpr std::uint32_t kMaxLength = 0xFFFFFF;

    CPqzMessage() = default;
    CPqzMessage(const CPqzMessage&) = default;
    CPqzMessage& operator=(const CPqzMessage&) = default;
    virtual ~CPqzMessage();

    EVERSION version() const { return m_version; }
    std::uint8_t versionOctet() const { return m_versionOctet; }
    void setVersionOctet(std::uint8_t version) { m_versionOctet = version; }
    std::uint8_t aux5() const { return m_aux5; }
    void setAux5(std::uint8_t value) { m_aux5 = value; }
    std::uint8_t messageType() const { return m_messageType; }
    void setMessageType(std::uint8_t type) { m_messageType = type; }
    std::uint16_t oid() const { return m_oid; }
    void setOid(std::uint16_t oid) { m_oid = oid; }
    std::uint16_t resultCode() const { return m_resultCode; }
    void setResultCode(std::uint16_t code) { m_resultCode = code; }
    std::uint8_t aux11() const { return m_aux11; }
    void setAux11(std::uint8_t value) { m_aux11 = value; }
    std::uint8_t aux12() const { return m_aux12; }
    void setAux12(std::uint8_t value) { m_aux12 = value; }
    std::uint8_t aux13() const { return m_aux13; }
    void setAux13(std::uint8_t value) { m_aux13 = value; }
    std::uint16_t crc() const { return m_crc; }
    void setCrc(std::uint16_t crc) { m_crc = crc; }
    std::uint8_t sequenceNumber() const { return m_sequenceNumber; }
    void setSequenceNumber(std::uint8_t number) { m_sequenceNumber = number; }
    std::uint32_t status() const { return m_status; }

    /// Stores a copy of `length` octets under `index`, replacing an existing parameter.
    void setParam(std::uint32_t index, const void* data, std::uint32_t length, std::uint8_t type);
    void setUInt8(std::uint32_t index, std::uint8_t value);
    void setInt8(std::uint32_t index, std::int8_t value);
    void setBool(std::uint32_t index, bool value);
    void setUInt16(std::uint32_t index, std::uint16_t value);
    void setInt16(std::uint32_t index, std::int16_t value);
    void setUInt32(std::uint32_t index, std::uint32_t value);
    void setInt32(std::uint32_t index, std::int32_t value);
    void setUInt64(std::uint32_t index, std::uint64_t value);
    void setInt64(std::uint32_t index, std::int64_t value);
    void setDouble(std::uint32_t index, double value);
    void setLatin1(std::uint32_t index, const QString& text);
    void setUtf16(std::uint32_t index, const QString& text);
    void setUtf8(std::uint32_t index, const QString& text);
    void setXml(std::uint32_t index, const QString& text);

    /// Getters return true and set status 120 on success; 124 when the index is missing, 125
    /// when the type does not suit or the parameter is shorter than the value. A failed getter
    /// leaves its output unchanged (except `getUtf8Text`, which empties it).
    bool getBool(std::uint32_t index, bool& value);
    bool getUInt8(std::uint32_t index, std::uint8_t& value);
    bool getInt8(std::uint32_t index, std::int8_t& value);
    bool getInt16(std::uint32_t index, std::int16_t& value);
    bool getInt32(std::uint32_t index, std::int32_t& value);
    bool getInt64(std::uint32_t index, std::int64_t& value);
    bool getType10(std::uint32_t index, std::uint32_t& value);
    bool getDouble(std::uint32_t index, double& value);
    /// Any type; leaves `status` as it was on success.
    bool getBytes(std::uint32_t index, QByteArray& value);
    bool getStdString(std::uint32_t index, std::string& value);
    bool getText(std::uint32_t index, QString& value);
    bool getUtf16(std::uint32_t index, QString& value);
    bool getUtf8Text(std::uint32_t index, QString& value);

    /// True when the index exists and either the header's version octet is 1 or the type matches.
    bool hasParam(std::uint32_t index, std::uint8_t type) const;
    std::vector<std::uint32_t> paramIndexes() const;
    void clearParams() { m_params.clear(); }

    /// The frame in `version` (1 or 2), with a CRC when asked. Null (length 0) for another
    /// version or a parameter or block of 2^24 octets or more.
    std::unique_ptr<std::uint8_t[]> encode(EVERSION version, bool useCrc, std::size_t& length) const;
    /// Reads one frame from the start of `data`. `frameLength` gets the frame's total length as
    /// soon as the header and length were read (0 before).
    bool decode(const std::uint8_t* data, std::size_t available, bool checkCrc, std::size_t* frameLength = nullptr);

private:
    struct Param {
        std::uint8_t type = 0;
        std::vector<std::uint8_t> data;
    };

    const Param* find(std::uint32_t index, std::initializer_list<std::uint8_t> types, std::size_t width);
    template <typename T>
    bool getNumber(std::uint32_t index, std::initializer_list<std::uint8_t> types, T& value, bool anyInV1 = true);
    const Param* findText(std::uint32_t index, std::initializer_list<std::uint8_t> types);

    EVERSION m_version = VERSION_2;
    std::uint8_t m_versionOctet = 2;
    std::uint8_t m_aux5 = 0;
    std::uint8_t m_messageType = 2;
    std::uint16_t m_oid = 0;
    std::uint16_t m_resultCode = 0;
    std::uint8_t m_aux11 = 0;
    std::uint8_t m_aux12 = 0;
    std::uint8_t m_aux13 = 0;
    std::uint16_t m_crc = 0;
    std::uint8_t m_sequenceNumber = 0;
    std::uint32_t m_status = STATUS_OK;
    std::map<std::uint32_t, Param> m_params;
};

}  // namespace LibKelvra

Q_DECLARE_METATYPE(LibKelvra::CPqzMessage)
