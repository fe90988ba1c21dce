/*
 * Turns the automation status into XML text and back. Reading is event driven: parseXml feeds
 * element starts and ends to the nested reader, which remembers whether it is in a Device or a
 * Macro and adds each entry to the target when its element closes. Writing walks the device map
 * and then the macro list, using the same element names. Since entries are stored as they
 * complete, text that breaks off midway can leave earlier ones in the object.
 */
#include "DeviceManager/Kelvra/clientapi/data/AutomationStatus.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include <QVariant>
#include <optional>

namespace LibClientApi {

class CAutomationStatus::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CAutomationStatus* target) : target(target) {}

protected:
    bool onStart(const QString& name) override {
        // State occurs under both Device and Macro, so the opening tag sets the mode that later
        // decides where its text goes.
        if (name == QLatin1String("Device")) {
            m_inMacro = false;
        } else if (name == QLatin1String("Macro")) {
            // A new empty macro for each element keeps texts from leaking into the next: a Macro
            // without ScriptId gets an empty one.
            m_macro.emplace();
            m_inMacro = true;
        }
        return true;
    }
    bool onEnd(const QString& name) override {
        if (name == QLatin1String("LoggingState")) {
            // QVariant reads an empty text, "0" and "false" in any letter case as false, and any
            // other text as true.
            target->m_loggingState = QVariant(text).toBool();
        } else if (name == QLatin1String("DeviceId")) {
            m_deviceId = text;
        } else if (name == QLatin1String("State")) {
            if (!m_inMacro)
                m_deviceState = text;
            else if (m_macro)
                m_macro->state = text;
        } else if (name == QLatin1String("Device")) {
            // Inserting waits for the closing tag, when both texts have been seen. QMap::insert
            // replaces an existing key, so the last Device with a given id wins.
            target->m_devices.insert(m_deviceId, m_deviceState);
        } else if (name == QLatin1String("MacroId")) {
            if (m_macro)
                m_macro->macroId = text;
        } else if (name == QLatin1String("ScriptId")) {
            if (m_macro)
                m_macro->scriptId = text;
        } else if (name == QLatin1String("Error")) {
            if (m_inMacro && m_macro)
                m_macro->error = text;
        } else if (name == QLatin1String("Macro")) {
            // Macros are appended in document order and, unlike devices, repeated ids are kept.
            if (m_macro)
                target->m_macros.append(*m_macro);
            m_macro.reset();
            m_inMacro = false;
        }
        return true;
    }

private:
    CAutomationStatus* target;
    std::optional<SMacro> m_macro;  // the Macro element being read
    bool m_inMacro = false;         // the mode: device (false) or macro
    QString m_deviceId;             // the device identifier and state carry over between Devices
    QString m_deviceState;
};

CAutomationStatus::~CAutomationStatus() = default;

bool CAutomationStatus::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CAutomationStatus::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration),
                         QStringLiteral("AutomationStatus"));
    writer.textElement(QStringLiteral("LoggingState"),
                       m_loggingState ? QStringLiteral("true") : QStringLiteral("false"));
    writer.begin(QStringLiteral("DeviceList"));
    // QMap iterates in key order, so devices are written sorted by id, whatever order they were
    // read in.
    for (auto it = m_devices.constBegin(); it != m_devices.constEnd(); ++it) {
        writer.begin(QStringLiteral("Device"));
        writer.textElement(QStringLiteral("DeviceId"), it.key());
        writer.textElement(QStringLiteral("State"), it.value());
        writer.end();
    }
    writer.end();
    writer.begin(QStringLiteral("MacroList"));
    for (const SMacro& macro : m_macros) {
        writer.begin(QStringLiteral("Macro"));
        writer.textElement(QStringLiteral("MacroId"), macro.macroId);
        writer.textElement(QStringLiteral("ScriptId"), macro.scriptId);
        writer.textElement(QStringLiteral("State"), macro.state);
        writer.textElement(QStringLiteral("Error"), macro.error);
        writer.end();
    }
    writer.end();
    return writer.finish();
}

}  // namespace LibClientApi
