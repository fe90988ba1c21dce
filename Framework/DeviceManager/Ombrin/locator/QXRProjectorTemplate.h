#pragma once

#include "DeviceHub/DeviceTemplate.h"
#include <json/json.h>
#include <memory>
#include <string>

/// A web-service projector the scene service named: the web-service projector type, a link of
/// kind "QXRProjector" to its location (its "_id" in the scene), and the details the service
/// gave, kept as they came. Immutable; any thread.
class QXRProjectorTemplate : public DeviceTemplate {
public:
    QXRProjectorTemplate(const DeviceTemplateDetails& details, const std::wstring& location);
    ~QXRProjectorTemplate() override;

    /// The same details and location.
    std::unique_ptr<DeviceTemplate> clone() const override;
    /// The stored details, whatever `communicator` is.
    DeviceTemplateDetails getDetails(Communicator* communicator) const override;

private:
    const DeviceTemplateDetails m_details;
};

/// The template of one record of "projector:discover": id "name", MAC "macAddress", model
/// "Model", description `projectorUrl`, flag true, location "_id". Text members are read as
/// they stand (numbers and flags in their JSON form); a missing member, or one of another
/// kind, reads as "".
std::unique_ptr<QXRProjectorTemplate> makeQXRProjectorDeviceTemplate(const Json::Value& record,
                                                                     const std::wstring& projectorUrl);

/// The member `key` of a record as text, as makeQXRProjectorDeviceTemplate reads it.
std::string qxrRecordText(const Json::Value& record, const char* key);
