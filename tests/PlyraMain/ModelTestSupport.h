#pragma once

#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "Common/XmlParse.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "FakeProjectors.h"
#include "SettingsSandbox.h"

#include <QApplication>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PlyraMainTest {

/// One application object for a test, made unless the run has one.
class ApplicationScope {
public:
    ApplicationScope() {
        if (!QCoreApplication::instance())
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

private:
    int m_argc = 1;
    char m_name[16] = "PlyraMainTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

/// A copy of the set `model` whose warp is a 3 x 3 mesh, read from a document text; null when
/// the set's text holds no radial-basis warp to replace.
inline std::unique_ptr<PlyraControl::Set> setWithMeshWarp(const PlyraControl::Set& model) {
    std::wstring xml = model.toXml();
    const std::wstring endTag = L"</RBFWarp>";
    const size_t begin = xml.find(L"<RBFWarp");
    const size_t end = xml.find(endTag);
    if (begin == std::wstring::npos || end == std::wstring::npos)
        return nullptr;
    xml.replace(begin, end + endTag.size() - begin, ForwardMapMesh(3, 3, model.getResolution()).toXml());
    const auto document = Common::Xml::parseText(std::wstring_view(xml));
    return std::make_unique<PlyraControl::Set>(document->getDocumentElement(), nullptr, L"");
}

/// Receives the URLs the desktop is asked to open (QDesktopServices::setUrlHandler).
class FolderCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.push_back(url); }
};

/// The world of a model test: an application, a settings store of its own, a fake device
/// manager installed as the process-wide one, and fake projectors (warp, status and test
/// pattern interfaces, 1920 x 1200) whose calls all land in one log.
class ModelWorld : public testing::Test {
protected:
    ModelWorld() { manager.install(); }

    /// A device the manager holds once, under the identifier `uid`, named `name`.
    PlatformTesting::FakeDevice& makeDevice(const std::wstring& uid, const std::wstring& name) {
        return PlyraTest::makeFakeProjectorDevice(manager, log, uid, name);
    }
    /// A projector over a new device; the caller hands it to a model, which takes it over.
    PlyraProjector* makeProjector(const std::wstring& uid, const std::wstring& name) {
        return new PlyraProjector(&makeDevice(uid, name), &manager);
    }
    PlatformTesting::FakeDevice& deviceOf(const std::wstring& uid) {
        return dynamic_cast<PlatformTesting::FakeDevice&>(*manager.findDevice(uid));
    }
    /// Calls of one operation of the test-pattern interface, as "operation(arguments)".
    std::vector<std::wstring> patternCalls(const std::wstring& uid) const {
        std::vector<std::wstring> calls;
        for (const auto& call : log->calls())
            if (call.device == uid && call.interface == L"TestPatternInterface")
                calls.push_back(call.operation + L"(" + call.arguments + L")");
        return calls;
    }

    ApplicationScope application;
    PlyraTest::SettingsSandbox settings;
    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;  // outlives every model of the test
};

}  // namespace PlyraMainTest
