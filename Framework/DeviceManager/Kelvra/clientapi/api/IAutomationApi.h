#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/AutomationStatus.h"

#include <QString>
#include <QStringList>

namespace LibClientApi {

class CXmlConfigBase;

/// Automation documents and the pushed automation status.
class IAutomationApi {
public:
    virtual ~IAutomationApi() = default;
    virtual LibKelvra::CResultCode automationRequest301(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode automationRequest306(CXmlConfigBase* document, bool flag) = 0;
    virtual LibKelvra::CResultCode automationRequest322(const QString& text, QStringList* texts) = 0;
    virtual LibKelvra::CResultCode automationRequest311(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode automationRequest302(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode automationRequest310(const QString& text) = 0;
    virtual LibKelvra::CResultCode automationRequest325(const QString& text) = 0;
    virtual LibKelvra::CResultCode automationRequest303(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode automationRequest308(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode automationRequest300(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode automationRequest327(const QString& text) = 0;
    virtual LibKelvra::CResultCode automationRequest305(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode automationRequest312(const QString& text1, const QString& text2,
                                                        const QString& text3) = 0;
    virtual LibKelvra::CResultCode automationRequest304(CXmlConfigBase* document) = 0;
    /// A signal of the client.
    virtual void updateAutomationStatus(CAutomationStatus status) = 0;
};

}  // namespace LibClientApi
