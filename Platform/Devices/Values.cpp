#include "Devices/Values.h"

#include "Common/Numbers.h"

Gamut::~Gamut() = default;

EventStatus::EventStatus() = default;
EventStatus::~EventStatus() = default;
void EventStatus::reserved() {}
void EventStatus::setOverallProgress(int value, int max) {
    overallValue = value;
    overallMax = max;
}
void EventStatus::setTimeRemaining(int seconds) {
    timeRemaining = seconds;
}
void EventStatus::setTaskProgress(int value, int max) {
    taskValue = value;
    taskMax = max;
}
void EventStatus::setTaskName(const std::wstring& name) {
    taskName = name;
}
void EventStatus::setState(int newState) {
    state = newState;
}

LampHistoryBean::LampHistoryBean() = default;
LampHistoryBean::~LampHistoryBean() = default;
void LampHistoryBean::setHours(int value) {
    hours = value;
}
void LampHistoryBean::setSerialNumber(const std::wstring& serial) {
    serialNumber = serial;
}
void LampHistoryBean::setStrikes(int value) {
    strikes = value;
}
void LampHistoryBean::setInstallTime(const std::wstring& time) {
    installTime = time;
}
void LampHistoryBean::setType(const std::wstring& value) {
    type = value;
}

int MenuItem::getInt(MenuItemProp prop) const {
    const auto found = props.find(prop);
    if (found == props.end())
        return 0;
    return Common::parseInt(found->second);
}
