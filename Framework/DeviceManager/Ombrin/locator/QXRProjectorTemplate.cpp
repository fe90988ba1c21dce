/*
 * Turns one JSON record of a projector into a device template that carries its details and its
 * location. The record's members are first read as text, with "" for what cannot be read, and then
 * widened from UTF-8. The location is kept in the base class's communicator template, not beside
 * the details, and cloning reads it back from there.
 */
#include "DeviceManager/Ombrin/locator/QXRProjectorTemplate.h"

#include "DeviceManager/Ombrin/device/QXRProjectorType.h"
#include "Common/Utf.h"
#include "Communicator/CommunicatorTemplate.h"
#include "Communicator/RoutedAsyncServiceClientCommunicator.h"

QXRProjectorTemplate::QXRProjectorTemplate(const DeviceTemplateDetails& details, const std::wstring& location)
    : DeviceTemplate(getQXRProjectorType(),
                     CommunicatorTemplate(RoutedAsyncServiceClientCommunicator::typeName, location, std::wstring())),
      m_details(details) {}

QXRProjectorTemplate::~QXRProjectorTemplate() = default;

std::unique_ptr<DeviceTemplate> QXRProjectorTemplate::clone() const {
    return std::make_unique<QXRProjectorTemplate>(m_details, getLocationDes());
}

DeviceTemplateDetails QXRProjectorTemplate::getDetails(Communicator*) const {
    return m_details;
}

std::string qxrRecordText(const Json::Value& record, const char* key) {
    if (!record.isObject() || !record.isMember(key))
        return std::string();
    const Json::Value& value = record[key];
    // Numbers and flags are accepted too, so 12 reads as "12" and true as "true"; null, arrays and
    // objects fall through to the empty text.
    if (value.isString() || value.isNumeric() || value.isBool())
        return value.asString();
    return std::string();
}

std::unique_ptr<QXRProjectorTemplate> makeQXRProjectorDeviceTemplate(const Json::Value& record,
                                                                     const std::wstring& projectorUrl) {
    // No member is required: a record without a "name" still makes a template, with an empty text
    // in that place.
    const DeviceTemplateDetails details(Common::utf8ToWide(qxrRecordText(record, "name")),
                                        Common::utf8ToWide(qxrRecordText(record, "macAddress")),
                                        Common::utf8ToWide(qxrRecordText(record, "Model")), projectorUrl, true);
    return std::make_unique<QXRProjectorTemplate>(details, Common::utf8ToWide(qxrRecordText(record, "_id")));
}
