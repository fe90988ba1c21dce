// Every document that rides a signal of the client copies through QVariant and through a
// queued connection into another thread with its fields intact.
#include "DeviceManager/Kelvra/clientapi/data/3DSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/AutomationStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ColourGamut.h"
#include "DeviceManager/Kelvra/clientapi/data/DataMetaTypes.h"
#include "DeviceManager/Kelvra/clientapi/data/IngestStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/Lamp.h"
#include "DeviceManager/Kelvra/clientapi/data/Luminance.h"
#include "DeviceManager/Kelvra/clientapi/data/MultiProjStatus.h"
#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/Source.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"
#include "DeviceManager/Kelvra/clientapi/data/UpgradeDocuments.h"
#include "KelvraTestSupport.h"
#include "data/SignalCarrier.h"

#include <gtest/gtest.h>
#include <QObject>
#include <QThread>
#include <QVariant>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace LibClientApi;
using LibKelvra::CStatusItem;
using LibKelvra::CStatusList;

namespace {

/// What the receiving thread saw, read back on the test's thread. The receiver first waits
/// until the sender has marked its emission done: Qt hands the queued call over through locks
/// the thread checker cannot see, and this mutex orders the sender's copies before the reads.
struct Received {
    std::mutex mutex;
    // Notified once emitted turns true. The waiting side checks the flag as well, so a
    // notification sent before it starts to wait is not lost.
    std::condition_variable emittedChanged;
    bool emitted = false;         // guarded by mutex
    std::vector<QString> prints;  // guarded by mutex
    std::vector<bool> onWorker;   // guarded by mutex
    QThread* worker = nullptr;    // set before the worker starts
    // Takes the mutex itself, so a caller that already holds it would lock it twice, which
    // std::mutex does not allow.
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return prints.size();
    }
};

Received* g_received = nullptr;  // set before the worker starts

// The print overloads turn a document into text, so that two copies are compared without asking
// for an equality operator. Overload resolution prefers the plain functions to the template for
// the types whose toXml takes other arguments or that need more than toXml.
QString print(const CStatusList& v) {
    return v.toXml();
}
template <typename T>
QString print(const T& v) {
    return v.toXml(false, true);
}
// Joins the long and the short form, so a field written in just one of them is compared too.
QString print(const CIngestStatus& v) {
    return v.toXml(false, false) + v.toShortXml(false, false);
}
QString print(const CUpgradeStatusItems& v) {
    // Printed field by field. Each arg call fills the lowest-numbered markers still open, so the
    // chain has to follow the order %1 to %7.
    QString out = v.upgradeState ? QStringLiteral("upgrading:") : QStringLiteral("idle:");
    for (const auto& item : v.items)
        out += QStringLiteral("%1/%2/%3/%4/%5/%6/%7;")
                   .arg(item.id, item.name)
                   .arg(item.percent)
                   .arg(item.state)
                   .arg(item.errorDetail, item.systemVersion, item.upgradeVersion);
    return out;
}

class SignalCopies : public ::testing::Test {
protected:
    void SetUp() override {
        // The lookup by name in expectCarried relies on the types being registered first.
        registerDataObjectMetaTypes();
        m_received.worker = &m_worker;
        g_received = &m_received;  // both set before the worker starts
        m_worker.start();
        // Called on the test's thread, which still owns the receiver; Qt lets an object be moved
        // away only from its own thread. From here on its queued calls run in the worker's event
        // loop.
        m_receiver.moveToThread(&m_worker);
    }
    // Ends the event loop and joins the thread before the members go: Qt aborts when a running
    // QThread is destroyed, and a late call would touch a destroyed record.
    void TearDown() override {
        m_worker.quit();
        m_worker.wait();
    }

    // Checks one document on both roads. First the registered name must lead to T and a QVariant
    // must give the value back; then a temporary copy is emitted and destroyed, and the text
    // recorded on the worker is compared with that of the original. The name has to be the fully
    // qualified one.
    template <typename T>
    void expectCarried(void (Carrier::*signal)(const T&), const T& value, const char* name) {
        SCOPED_TRACE(name);
        // QMetaType::type answers 0 for a name nobody registered, so equal ids show that the name
        // belongs to this very type.
        EXPECT_EQ(QMetaType::type(name), qMetaTypeId<T>());
        const QVariant variant = QVariant::fromValue(value);
        EXPECT_EQ(QString::fromLatin1(variant.typeName()), QString::fromLatin1(name));
        EXPECT_EQ(print(variant.value<T>()), print(value));

        // Records pile up over the calls in one test, so arrival means a count above this one.
        const size_t before = m_received.size();
        {
            std::lock_guard<std::mutex> lock(m_received.mutex);
            // Still true from the previous document; left so, the receiver would not wait for this
            // emission.
            m_received.emitted = false;
        }
        const auto connection = QObject::connect(
            &m_carrier, signal, &m_receiver,
            [](const T& got) {  // captures nothing: the slot object is made on the sending thread
                Received& received = *g_received;
                std::unique_lock<std::mutex> lock(received.mutex);
                // Gives the mutex up while it waits. After ten seconds without the flag it goes on
                // and records anyway, so the worker does not hang for good.
                received.emittedChanged.wait_for(lock, std::chrono::seconds(10), [&] { return received.emitted; });
                received.prints.push_back(print(got));
                received.onWorker.push_back(QThread::currentThread() == received.worker);
            },
            Qt::QueuedConnection);
        {
            T sent = value;
            Q_EMIT(m_carrier.*signal)(sent);
        }  // the sender's copy is gone before the receiver reads its own
        {
            std::lock_guard<std::mutex> lock(m_received.mutex);
            m_received.emitted = true;
        }
        m_received.emittedChanged.notify_all();
        // A failed assertion leaves this helper, not the test, so the documents after it are still
        // tried.
        ASSERT_TRUE(KelvraTest::runUntil([&] { return m_received.size() > before; }));
        QObject::disconnect(connection);
        std::lock_guard<std::mutex> lock(m_received.mutex);
        EXPECT_EQ(m_received.prints.back(), print(value));
        EXPECT_TRUE(m_received.onWorker.back());
    }

    Carrier m_carrier;
    QObject m_receiver;
    QThread m_worker;
    Received m_received;
};

// Every document gets some field filled before it is sent, since a copy that arrived freshly made
// could not be told from an empty original.
TEST_F(SignalCopies, EverySignalDocumentArrivesWhole) {
    CStatusList list;
    CStatusItem item;
    item.setId(701);
    item.setType(CStatusItem::String);
    item.setValue(QStringLiteral("On & warm"));
    item.setName(QStringLiteral("Power"));
    list.setItem(701, item);
    expectCarried(&Carrier::statusList, list, "LibKelvra::CStatusList");

    CLamp lamp;
    lamp.setCounter(CLamp::TotalStrikes, 12);
    lamp.logEntries().append(CLampLog());
    lamp.logEntries()[0].entryMessage = QStringLiteral("changed");
    expectCarried(&Carrier::lamp, lamp, "LibClientApi::CLamp");

    CSource source;
    source.setResX(2048);
    source.setAspectRatio(1.9f);
    expectCarried(&Carrier::source, source, "LibClientApi::CSource");

    CMcgd mcgd;
    mcgd.setValue(CMcgd::BlueY, 0.06f);
    expectCarried(&Carrier::mcgd, mcgd, "LibClientApi::CMcgd");

    CTcgd tcgd;
    tcgd.setMode(CTcgd::YellowMode, 4);
    tcgd.setCopyright(QStringLiteral("c"));
    expectCarried(&Carrier::tcgd, tcgd, "LibClientApi::CTcgd");

    C3DSetup setup;
    setup.setValue(C3DSetup::DarkTimeUs48Fps, 800);
    expectCarried(&Carrier::setup3D, setup, "LibClientApi::C3DSetup");

    CScreenFileSetup screen;
    ASSERT_TRUE(screen.fromXml(QStringLiteral("<S><CroppingTopLeft><x>5</x></CroppingTopLeft></S>")));
    expectCarried(&Carrier::screen, screen, "LibClientApi::CScreenFileSetup");

    CMultiProjStatus multi;
    multi.secondaries().append(CMultiProjStatus::SSecondary{QStringLiteral("10.1.1.1"), true});
    expectCarried(&Carrier::multiProj, multi, "LibClientApi::CMultiProjStatus");

    CAutomationStatus automation;
    automation.setLoggingState(true);
    automation.devices().insert(QStringLiteral("A"), QStringLiteral("Idle"));
    automation.macros().append(
        CAutomationStatus::SMacro{QStringLiteral("m"), QStringLiteral("s"), QStringLiteral("Run"), QString()});
    expectCarried(&Carrier::automation, automation, "LibClientApi::CAutomationStatus");

    CLuminance luminance;
    luminance.setPeakLuminance3D(14.5f);
    expectCarried(&Carrier::luminance, luminance, "LibClientApi::CLuminance");

    CIngestStatus ingest;
    ingest.items().append(CIngestStatus::SItem());
    ingest.items()[0].id = QStringLiteral("{9}");
    ingest.items()[0].errorCode = LibKelvra::CResultCode(-2, "Undefined");
    expectCarried(&Carrier::ingest, ingest, "LibClientApi::CIngestStatus");

    CUpgradeStatusItems upgrade;
    upgrade.upgradeState = true;
    upgrade.items.append(CUpgradeStatusItems::SItem{QStringLiteral("007"), QStringLiteral("Main"), 50, 2, QString(),
                                                    QStringLiteral("1"), QStringLiteral("2")});
    expectCarried(&Carrier::upgrade, upgrade, "LibClientApi::CUpgradeStatusItems");
}

}  // namespace
