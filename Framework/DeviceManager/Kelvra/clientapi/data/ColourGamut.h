#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QByteArray>
#include <QMetaType>
#include <array>

namespace LibClientApi {

/// The 16-bit fraction code of the colour images: values above 0.99998 become 0xFFFF, others
/// x * 65536 rounded.
quint16 encodeFraction16(float value);
/// Decodes so that a coordinate of four decimals survives a round trip; others come back
/// rounded to five decimals. 0xFFFF is 1.0.
float decodeFraction16(quint16 word);

/// Measured chromaticity of the primaries, white and black, with contrast and peak luminance.
/// A value without a lock (the rule of the base).
class CMcgd : public CXmlConfigBase {
public:
    enum EField {
        GreenX,
        GreenY,
        RedX,
        RedY,
        BlueX,
        BlueY,
        WhiteX,
        WhiteY,
        BlackX,
        BlackY,
        Contrast,
        PeakLuminance,
        FieldCount
    };
    static const char* const kNames[FieldCount];
    static constexpr int kImageSize = 22;
    static constexpr int kImageWords = 10;

    /// The binary image: ten words (GreenX to BlackY) and two bytes nothing reads.
    struct SImage {
        std::array<quint16, kImageWords> words{};
        QByteArray bytes() const;
    };

    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;
    virtual bool readBinaryFile(const QString& path);
    /// False, changing nothing, unless the image has exactly 22 bytes.
    virtual bool fromBinary(const QByteArray& bytes);
    virtual SImage toBinary() const;

    float value(EField field) const { return m_values[field]; }
    void setValue(EField field, float value) { m_values[field] = value; }
    bool operator==(const CMcgd& other) const { return m_values == other.m_values; }

private:
    class CXmlReaderKit;
    std::array<float, FieldCount> m_values{};
};

/// A colour target: chromaticity, gain and mode of three primaries, three secondaries, white
/// and white clip, a white-point tolerance box and a copyright text. A value without a lock
/// (the rule of the base).
class CTcgd : public CXmlConfigBase {
public:
    enum EField {
        GreenX,
        GreenY,
        GreenGain,
        RedX,
        RedY,
        RedGain,
        BlueX,
        BlueY,
        BlueGain,
        MagentaX,
        MagentaY,
        MagentaGain,
        CyanX,
        CyanY,
        CyanGain,
        YellowX,
        YellowY,
        YellowGain,
        WhiteX,
        WhiteY,
        WhiteGain,
        WhiteClipX,
        WhiteClipY,
        WhiteClipGain,
        WPTolBoxX0,
        WPTolBoxY0,
        WPTolBoxX1,
        WPTolBoxY1,
        WPTolBoxX2,
        WPTolBoxY2,
        WPTolBoxX3,
        WPTolBoxY3,
        FieldCount
    };
    enum EMode { GreenMode, RedMode, BlueMode, MagentaMode, CyanMode, YellowMode, WhiteMode, WhiteClipMode, ModeCount };
    static const char* const kNames[FieldCount];
    static const char* const kModeNames[ModeCount];
    static constexpr int kImageSize = 136;

    /// The binary image: 32 words, 8 modes and a copyright area left zero.
    struct SImage {
        std::array<quint16, FieldCount> words{};
        std::array<quint8, ModeCount> modes{};
        QByteArray bytes() const;
    };

    CTcgd();
    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;
    virtual bool readBinaryFile(const QString& path);
    /// False, changing nothing, unless the image has exactly 136 bytes; the copyright stays.
    virtual bool fromBinary(const QByteArray& bytes);
    virtual SImage toBinary() const;
    /// GreenX to WhiteClipY within 0 to 1, WhiteClipGain within 0 to 2.
    virtual bool isValid() const;

    float value(EField field) const { return m_values[field]; }
    void setValue(EField field, float value) { m_values[field] = value; }
    quint8 mode(EMode mode) const { return m_modes[mode]; }
    void setMode(EMode mode, quint8 value) { m_modes[mode] = value; }
    const QString& copyright() const { return m_copyright; }
    void setCopyright(const QString& text) { m_copyright = text; }
    bool operator==(const CTcgd& other) const {
        return m_values == other.m_values && m_modes == other.m_modes && m_copyright == other.m_copyright;
    }

private:
    class CXmlReaderKit;
    std::array<float, FieldCount> m_values{};
    std::array<quint8, ModeCount> m_modes{};
    QString m_copyright;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CMcgd)
Q_DECLARE_METATYPE(LibClientApi::CTcgd)
