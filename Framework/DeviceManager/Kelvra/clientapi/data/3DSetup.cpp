/*
 * Converts the 3D set-up between XML text and an array of integers, driven by a single name table.
 * Reading and writing both hand that table and the array to generic helpers, so the two directions
 * cannot drift apart in names or order.
 */
#include "DeviceManager/Kelvra/clientapi/data/3DSetup.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

namespace LibClientApi {

// Position is the only link to EField: entry i names m_values[i], so a new field must take the
// same place in both.
const char* const C3DSetup::kNames[FieldCount] = {
    "SyncPolarity",       "FrameRateNM24Fps",   "FrameRateNM48Fps",   "FrameRateNM60Fps",   "DelaySec",
    "DarkTimeUs24Fps",    "DarkTimeUs48Fps",    "DarkTimeUs60Fps",    "OutputDelayUs24Fps", "OutputDelayUs48Fps",
    "OutputDelayUs60Fps", "PhaseDelayDeg24Fps", "PhaseDelayDeg48Fps", "PhaseDelayDeg60Fps"};

class C3DSetup::CXmlReaderKit : public CNamedIntegerReader {
public:
    explicit CXmlReaderKit(C3DSetup* target) : CNamedIntegerReader(kNames, target->m_values.data(), FieldCount) {}
};

bool C3DSetup::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString C3DSetup::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration), QStringLiteral("C3DSetup"));
    writer.integerElements(kNames, m_values.data(), FieldCount);
    return writer.finish();
}

}  // namespace LibClientApi
