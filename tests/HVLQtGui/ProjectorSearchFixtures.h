#pragma once

#include "Qt/HVLQtGui/search/SelectedDeviceObserver.h"
#include "DeviceHub/DeviceTemplate.h"
#include "Testing/ScriptedFinder.h"
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class QTableWidget;
class QWidget;

namespace SearchTest {

/// A template that counts the copies alive, so that tests see what the panel keeps and frees.
class CountingTemplate : public DeviceTemplate {
public:
    CountingTemplate(const DeviceType& type, const std::wstring& location);
    CountingTemplate(const CountingTemplate& other);
    ~CountingTemplate() override;
    std::unique_ptr<DeviceTemplate> clone() const override;
    static int alive() { return s_alive.load(); }

private:
    static std::atomic<int> s_alive;
};

/// One scripted report: a template of the tests' projector type (or `typeName`) at
/// `location`, with the given id and model.
PlatformTesting::ScriptedFinder::Step step(const std::wstring& location, const std::wstring& id = L"",
                                           const std::wstring& model = L"",
                                           const std::wstring& typeName = L"SearchTestProjector");

/// An observer that records what it was handed and answers as it is told.
class RecordingObserver : public SelectedDeviceObserver {
public:
    bool selectionLimitExceeded(int maximum, int selected) override;
    void devicesSelected(std::vector<std::unique_ptr<DeviceTemplate>> devices) override;
    bool devicesWereAdded() const override { return wereAdded; }
    bool closeWhenNothingAdded() override { return closeAnyway; }
    bool filterDevice(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details) override;
    /// Locations whose rows are disabled; set before the search starts.
    void disableLocations(std::set<std::wstring> locations);

    bool limitAnswer = false;
    bool wereAdded = true;
    bool closeAnyway = true;
    std::vector<std::pair<int, int>> limitCalls;
    std::vector<std::vector<std::unique_ptr<DeviceTemplate>>> handOvers;
    std::atomic<int> filterCalls{0};

private:
    std::mutex m_mutex;  // filterDevice runs on the search's thread
    std::set<std::wstring> m_disabled;
};

/// Column `column` of every row, top to bottom ("<none>" for an empty cell).
std::vector<QString> columnTexts(const QTableWidget& table, int column);
/// The location of each template handed over.
std::vector<std::wstring> locations(const std::vector<std::unique_ptr<DeviceTemplate>>& devices);

template <class W>
W* child(const QWidget& parent, const char* name);

}  // namespace SearchTest

#include <QWidget>

template <class W>
W* SearchTest::child(const QWidget& parent, const char* name) {
    return parent.findChild<W*>(QString::fromLatin1(name));
}
