/*
 * Supplies the doubles shared by the search tests: a device template that counts its living
 * instances, a builder for scripted reports and an observer that records calls and gives preset
 * answers. Since step() builds counted templates, a test can compare alive() before and after to
 * see which copies the panel holds.
 */
#include "ProjectorSearchFixtures.h"

#include "Testing/FakeDeviceType.h"
#include <QTableWidget>

namespace SearchTest {

std::atomic<int> CountingTemplate::s_alive{0};

CountingTemplate::CountingTemplate(const DeviceType& type, const std::wstring& location)
    : DeviceTemplate(type, CommunicatorTemplate(L"Ethernet", location, L"")) {
    ++s_alive;
}

// Without this constructor the implicit one would skip the count while the destructor still
// subtracts, and the total would sink below the real number.
CountingTemplate::CountingTemplate(const CountingTemplate& other) : DeviceTemplate(other) {
    ++s_alive;
}

CountingTemplate::~CountingTemplate() {
    --s_alive;
}

// Goes through the counting copy constructor, so clones are counted too.
std::unique_ptr<DeviceTemplate> CountingTemplate::clone() const {
    return std::make_unique<CountingTemplate>(*this);
}

PlatformTesting::ScriptedFinder::Step step(const std::wstring& location, const std::wstring& id,
                                           const std::wstring& model, const std::wstring& typeName) {
    PlatformTesting::ScriptedFinder::Step s;
    s.deviceTemplate = std::make_shared<CountingTemplate>(PlatformTesting::FakeDeviceType::named(typeName), location);
    s.details = DeviceTemplateDetails(id, L"", model, L"", true);
    return s;
}

bool RecordingObserver::selectionLimitExceeded(int maximum, int selected) {
    limitCalls.emplace_back(maximum, selected);
    return limitAnswer;
}

void RecordingObserver::devicesSelected(std::vector<std::unique_ptr<DeviceTemplate>> devices) {
    handOvers.push_back(std::move(devices));
}

bool RecordingObserver::filterDevice(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails&) {
    ++filterCalls;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_disabled.count(deviceTemplate->getLocationDes()) > 0;
}

void RecordingObserver::disableLocations(std::set<std::wstring> locations) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_disabled = std::move(locations);
}

std::vector<QString> columnTexts(const QTableWidget& table, int column) {
    std::vector<QString> texts;
    for (int row = 0; row < table.rowCount(); ++row)
        texts.push_back(table.item(row, column) ? table.item(row, column)->text() : QStringLiteral("<none>"));
    return texts;
}

std::vector<std::wstring> locations(const std::vector<std::unique_ptr<DeviceTemplate>>& devices) {
    std::vector<std::wstring> result;
    for (const auto& device : devices)
        result.push_back(device->getLocationDes());
    return result;
}

}  // namespace SearchTest
