/*
 * Converts two colour records, one measured and one a target, between float fields, XML text and a
 * fixed-size binary image. The binary side packs fractions into 16-bit words through
 * encodeFraction16 and decodeFraction16. The XML side finds fields by name in tables that follow
 * the enums, and the same enum order places the words in the image, so reordering an enum changes
 * both formats. The XML readers store values as elements close, while the binary readers check the
 * size before touching a field.
 */
#include "DeviceManager/Kelvra/clientapi/data/ColourGamut.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace LibClientApi {

namespace {

// Low byte first: the bytes 0x34 0x12 give 0x1234. The quint8 casts stop a char above 0x7F from
// being sign-extended into the other byte. The caller must make sure that 2 * index + 1 lies
// inside the array.
quint16 wordAt(const QByteArray& bytes, int index) {
    return quint16(quint8(bytes[2 * index]) | (quint16(quint8(bytes[2 * index + 1])) << 8));
}

void putWord(QByteArray& bytes, int index, quint16 word) {
    bytes[2 * index] = char(word & 0xFF);
    bytes[2 * index + 1] = char(word >> 8);
}

// A short or empty file still gives true; the exact size check in fromBinary is what rejects it.
bool readFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

}  // namespace

quint16 encodeFraction16(float value) {
    // The upper limit is needed because 1.0 * 65536 does not fit 16 bits and would wrap to 0.
    if (value > 0.99998f)
        return 0xFFFF;
    // NaN compares false with the limit above and so gets this far; converting it to an integer
    // would be undefined.
    if (std::isnan(value))
        return 0;
    // Below -1 the 16-bit word wraps anyway; the bound keeps the conversion defined.
    const float bounded = std::max(value, -65536.0f);
    // Adding 0.5 before truncating rounds to nearest: 0.3127 * 65536 is about 20493.1 and gives
    // 20493.
    return quint16(static_cast<qint64>(bounded * 65536.0f + 0.5f));
}

// Rounds the fraction to steps of 0.00001 (a), 0.00002 (b) and 0.0001 (c), and prefers b when it
// is really a four-decimal number. Word 7 is about 0.0001068, so a is 0.00011 while b and c are
// 0.0001, and the result is 0.0001, which encodes to 7 again. Word 3 is about 0.0000458: b is
// 0.00004 but c is 0, so a, 0.00005, is returned.
float decodeFraction16(quint16 word) {
    if (word == 0xFFFF)
        return 1.0f;
    const float f = float(word) / 65536.0f;
    const float a = std::floor(f * 100000.0f + 0.5f) / 100000.0f;
    const float b = std::floor(f * 50000.0f + 0.5f) / 50000.0f;
    // The tolerance is half of a fifth-decimal step, so float noise does not make equal candidates
    // look different.
    if (std::fabs(a - b) < 0.000005f)
        return a;
    const float c = std::floor(f * 10000.0f + 0.5f) / 10000.0f;
    if (std::fabs(b - c) > 0.000005f)
        return a;
    // 2^-17 is half a word step, the largest error that rounding in the encoder can cause; a b
    // further away cannot have produced this word.
    return std::fabs(b - f) < std::ldexp(1.0f, -17) ? b : a;
}

// --- CMcgd -------------------------------------------------------------------------------

const char* const CMcgd::kNames[FieldCount] = {"GreenX", "GreenY", "RedX",   "RedY",   "BlueX",    "BlueY",
                                               "WhiteX", "WhiteY", "BlackX", "BlackY", "Contrast", "PeakLuminance"};

class CMcgd::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CMcgd* target) : target(target) {}

protected:
    bool onEnd(const QString& name) override {
        // Names outside the table give a negative index and are skipped. Text that is not a number
        // stores 0, because toFloat returns 0 on failure.
        const int field = fieldIndex(kNames, FieldCount, name);
        if (field >= 0)
            target->m_values[field] = text.toFloat();
        return true;
    }

private:
    CMcgd* target;
};

bool CMcgd::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CMcgd::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration), QStringLiteral("Mcgd"));
    for (int f = 0; f < FieldCount; ++f)
        writer.textElement(QLatin1String(kNames[f]), fixedText(double(m_values[f]), 4));
    return writer.finish();
}

bool CMcgd::readBinaryFile(const QString& path) {
    QByteArray bytes;
    return readFile(path, bytes) && fromBinary(bytes);
}

bool CMcgd::fromBinary(const QByteArray& bytes) {
    if (bytes.size() != kImageSize)
        return false;
    // Only the first ten fields are in the image, so Contrast and PeakLuminance keep their values.
    for (int i = 0; i < kImageWords; ++i)
        m_values[i] = decodeFraction16(wordAt(bytes, i));
    return true;
}

CMcgd::SImage CMcgd::toBinary() const {
    SImage image;
    for (int i = 0; i < kImageWords; ++i)
        image.words[i] = encodeFraction16(m_values[i]);
    return image;
}

QByteArray CMcgd::SImage::bytes() const {
    // Ten words fill 20 of the 22 bytes; the zero fill gives the last two a defined value.
    QByteArray out(kImageSize, '\0');
    for (int i = 0; i < kImageWords; ++i)
        putWord(out, i, words[i]);
    return out;
}

// --- CTcgd -------------------------------------------------------------------------------

const char* const CTcgd::kNames[FieldCount] = {
    "GreenX",     "GreenY",     "GreenGain",  "RedX",        "RedY",       "RedGain",    "BlueX",      "BlueY",
    "BlueGain",   "MagentaX",   "MagentaY",   "MagentaGain", "CyanX",      "CyanY",      "CyanGain",   "YellowX",
    "YellowY",    "YellowGain", "WhiteX",     "WhiteY",      "WhiteGain",  "WhiteClipX", "WhiteClipY", "WhiteClipGain",
    "WPTolBoxX0", "WPTolBoxY0", "WPTolBoxX1", "WPTolBoxY1",  "WPTolBoxX2", "WPTolBoxY2", "WPTolBoxX3", "WPTolBoxY3"};
const char* const CTcgd::kModeNames[ModeCount] = {"GreenMode", "RedMode",    "BlueMode",  "MagentaMode",
                                                  "CyanMode",  "YellowMode", "WhiteMode", "WhiteClipMode"};

class CTcgd::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CTcgd* target) : target(target) {}

protected:
    bool onEnd(const QString& name) override {
        const int field = fieldIndex(kNames, FieldCount, name);
        if (field >= 0) {
            target->m_values[field] = text.toFloat();
            return true;
        }
        // Only the low byte of a mode is kept, so 257 is stored as 1; text that toUShort cannot
        // read becomes 0.
        const int mode = fieldIndex(kModeNames, ModeCount, name);
        if (mode >= 0)
            target->m_modes[mode] = quint8(text.toUShort() & 0xFF);
        else if (name == QLatin1String("Copyright"))
            target->m_copyright = text;
        return true;
    }

private:
    CTcgd* target;
};

// Replaces the zeros of the member initialiser: a new target starts with every mode at 1.
CTcgd::CTcgd() {
    m_modes.fill(1);
}

bool CTcgd::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CTcgd::toXml(bool autoFormatting, bool withDeclaration) const {
    // Colour by colour, each with its mode; the order is the projector's, not the fields'.
    struct SGroup {
        // The first of three neighbouring fields. The loop below runs from it to x + 2, so each
        // colour's X, Y and Gain must stay adjacent in EField.
        EField x;
        EMode mode;
    };
    static const SGroup kGroups[] = {
        {GreenX, GreenMode},         {RedX, RedMode},   {BlueX, BlueMode},     {WhiteX, WhiteMode},
        {WhiteClipX, WhiteClipMode}, {CyanX, CyanMode}, {YellowX, YellowMode}, {MagentaX, MagentaMode}};
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration), QStringLiteral("Tcgd"));
    for (const SGroup& group : kGroups) {
        for (int f = group.x; f < group.x + 3; ++f)
            writer.textElement(QLatin1String(kNames[f]), generalText(double(m_values[f])));
        writer.textElement(QLatin1String(kModeNames[group.mode]), m_modes[group.mode]);
    }
    for (int f = WPTolBoxX0; f <= WPTolBoxY3; ++f)
        writer.textElement(QLatin1String(kNames[f]), generalText(double(m_values[f])));
    writer.textElement(QStringLiteral("Copyright"), m_copyright);
    return writer.finish();
}

bool CTcgd::readBinaryFile(const QString& path) {
    QByteArray bytes;
    return readFile(path, bytes) && fromBinary(bytes);
}

bool CTcgd::fromBinary(const QByteArray& bytes) {
    if (bytes.size() != kImageSize)
        return false;
    for (int i = 0; i < FieldCount; ++i)
        m_values[i] = decodeFraction16(wordAt(bytes, i));
    // The modes follow the 32 words, at offsets 64 to 71; the 64 bytes after them are not read.
    for (int m = 0; m < ModeCount; ++m)
        m_modes[m] = quint8(bytes[2 * FieldCount + m]);
    return true;
}

CTcgd::SImage CTcgd::toBinary() const {
    SImage image;
    for (int i = 0; i < FieldCount; ++i)
        image.words[i] = encodeFraction16(m_values[i]);
    image.modes = m_modes;
    return image;
}

QByteArray CTcgd::SImage::bytes() const {
    QByteArray out(kImageSize, '\0');
    for (int i = 0; i < FieldCount; ++i)
        putWord(out, i, words[i]);
    for (int m = 0; m < ModeCount; ++m)
        out[2 * FieldCount + m] = char(modes[m]);
    return out;
}

bool CTcgd::isValid() const {
    // The enum range takes in the gains of the colours too, but not the tolerance box. Negating
    // the in-range test makes NaN fail, which a test for being outside the range would let
    // through.
    for (int f = GreenX; f <= WhiteClipY; ++f)
        if (!(m_values[f] >= 0.0f && m_values[f] <= 1.0f))
            return false;
    return m_values[WhiteClipGain] >= 0.0f && m_values[WhiteClipGain] <= 2.0f;
}

}  // namespace LibClientApi
