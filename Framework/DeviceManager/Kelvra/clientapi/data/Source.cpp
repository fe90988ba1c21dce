/*
 * Keeps the geometry of an input source and converts it from and to XML, and from a 10-byte binary
 * image. Both readers write straight into the fields, without a temporary copy. The comparison
 * operators look at these five numbers and at nothing held by the base class.
 */
#include "DeviceManager/Kelvra/clientapi/data/Source.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include <cmath>

namespace LibClientApi {

class CSource::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CSource* target) : target(target) {}

protected:
    // Runs at each end tag, when the element's text is complete. Unknown names are passed over,
    // and a field whose element is absent keeps its earlier value. Text that is no number gives 0.
    bool onEnd(const QString& name) override {
        if (name == QLatin1String("ResX"))
            target->m_resX = text.toInt();
        else if (name == QLatin1String("ResY"))
            target->m_resY = text.toInt();
        else if (name == QLatin1String("OffsetX"))
            target->m_offsetX = text.toInt();
        else if (name == QLatin1String("OffsetY"))
            target->m_offsetY = text.toInt();
        else if (name == QLatin1String("AspectRatio"))
            target->m_aspectRatio = text.toFloat();
        return true;
    }

private:
    CSource* target;
};

bool CSource::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CSource::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration), QStringLiteral("Source"));
    writer.textElement(QStringLiteral("ResX"), m_resX);
    writer.textElement(QStringLiteral("ResY"), m_resY);
    writer.textElement(QStringLiteral("OffsetX"), m_offsetX);
    writer.textElement(QStringLiteral("OffsetY"), m_offsetY);
    writer.textElement(QStringLiteral("AspectRatio"), generalText(double(m_aspectRatio)));
    return writer.finish();
}

bool CSource::operator==(const CSource& other) const {
    return m_resX == other.m_resX && m_resY == other.m_resY && m_offsetX == other.m_offsetX &&
           m_offsetY == other.m_offsetY && m_aspectRatio == other.m_aspectRatio;
}

bool CSource::operator!=(CSource other) const {
    if (m_resX != other.m_resX || m_resY != other.m_resY || m_offsetX != other.m_offsetX ||
        m_offsetY != other.m_offsetY)
        return true;
    // NaN compares unequal to everything, so without the isnan test an object holding NaN would
    // differ from its own copy here.
    return m_aspectRatio != other.m_aspectRatio && !std::isnan(m_aspectRatio);
}

bool CSource::fromBinary(const QByteArray& bytes) {
    if (bytes.size() != 10)
        return true;
    // Bytes 0x80 0x07 give 0x0780, which is 1920. The quint8 casts are needed because char may be
    // signed, and 0x80 would then spread its sign bit over the high byte.
    const auto word = [&bytes](int i) {
        return quint16(quint8(bytes[2 * i]) | (quint16(quint8(bytes[2 * i + 1])) << 8));
    };
    m_resX = word(0);
    m_resY = word(1);
    m_offsetX = word(2);
    m_offsetY = word(3);
    // A raw 14564 divided by 8192 is about 1.7778, which becomes the text 1.78 and then a float.
    // Going through text gives the same float as reading 1.78 from XML, so the two compare equal.
    m_aspectRatio = QString::number(double(word(4)) / 8192.0, 'f', 2).toFloat();
    return true;
}

bool CSource::isEmpty() const {
    return m_resX == 0 && m_resY == 0;
}

}  // namespace LibClientApi
