#include "DeviceManager/Kelvra/clientapi/data/Luminance.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

namespace LibClientApi {

class CLuminance::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CLuminance* target) : target(target) {}

protected:
    bool onEnd(const QString& name) override {
        if (name == QLatin1String("PeakLuminance2D"))
            target->m_peak2D = text.toFloat();
        else if (name == QLatin1String("PeakLuminance3D"))
            target->m_peak3D = text.toFloat();
        return true;
    }

private:
    CLuminance* target;
};

bool CLuminance::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CLuminance::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration), QStringLiteral("Luminance"));
    writer.textElement(QStringLiteral("PeakLuminance2D"), fixedText(double(m_peak2D), 4));
    writer.textElement(QStringLiteral("PeakLuminance3D"), fixedText(double(m_peak3D), 4));
    return writer.finish();
}

}  // namespace LibClientApi
