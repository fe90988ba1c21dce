#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace LibClientApi {

/// Whether automation logging is on, the state of each automation device and of each running
/// macro. A plain value without a lock: one thread at a time uses one object.
class CAutomationStatus {
public:
    struct SMacro {
        QString macroId;
        QString scriptId;
        QString state;
        QString error;
        bool operator==(const SMacro& o) const {
            return macroId == o.macroId && scriptId == o.scriptId && state == o.state && error == o.error;
        }
    };

    CAutomationStatus() = default;
    CAutomationStatus(const CAutomationStatus&) = default;
    CAutomationStatus& operator=(const CAutomationStatus&) = default;
    virtual ~CAutomationStatus();
    /// Adds to what the object holds; false when the text is not well-formed.
    virtual bool fromXml(const QString& text);
    virtual QString toXml(bool autoFormatting, bool withDeclaration) const;

    bool loggingState() const { return m_loggingState; }
    void setLoggingState(bool on) { m_loggingState = on; }
    /// States by device identifier.
    QMap<QString, QString>& devices() { return m_devices; }
    const QMap<QString, QString>& devices() const { return m_devices; }
    QVector<SMacro>& macros() { return m_macros; }
    const QVector<SMacro>& macros() const { return m_macros; }

private:
    class CXmlReaderKit;
    bool m_loggingState = false;
    QMap<QString, QString> m_devices;
    QVector<SMacro> m_macros;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CAutomationStatus)
