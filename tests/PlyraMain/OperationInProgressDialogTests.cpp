#include "PlyraMain/dialogs/OperationInProgressDialog.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "DialogTestSupport.h"
#include "ModalDialogAnswerer.h"
#include "Testing/FakeScript.h"

#include <QLabel>
#include <QMovie>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

// The busy window: a job that ends within the grace period shows nothing, a longer one shows
// the window at one second, no key closes it, it closes itself when the job ends; no event is
// processed while the grace period lasts; the job's work is seen by the caller afterwards.

namespace {

using DialogTest::DialogWorld;

/// The sleep of run() for a test's lifetime.
class ScopedSleep {
public:
    explicit ScopedSleep(OperationInProgressDialog::Sleep sleep)
        : m_previous(OperationInProgressDialog::installSleep(std::move(sleep))) {}
    ~ScopedSleep() { OperationInProgressDialog::installSleep(std::move(m_previous)); }

private:
    OperationInProgressDialog::Sleep m_previous;
};

/// One look of the grace period: the virtual time, whether the window was visible and whether
/// an event posted before run() had been processed.
struct Look {
    qint64 nowMs;
    bool visible;
    bool eventProcessed;
};

class BusyWindow : public DialogWorld {
protected:
    BusyWindow() : installed(clock) {}

    std::shared_ptr<VirtualTimeSource> clock = std::make_shared<VirtualTimeSource>();
    ScopedTimeSource installed;
    std::shared_ptr<PlatformTesting::FakeGate> gate = std::make_shared<PlatformTesting::FakeGate>();
    std::vector<Look> looks;
    bool eventProcessed = false;
};

}  // namespace

TEST_F(BusyWindow, AJobReleasedAt200MsShowsNothing) {
    OperationInProgressDialog dialog([gate = gate] { gate->pass(); }, "Opening file");
    ScopedSleep sleep([&](int ms) {
        looks.push_back({clock->nowMs(), dialog.isVisible(), eventProcessed});
        clock->advance(ms);
        if (clock->nowMs() == 200) {
            gate->open();
            ASSERT_TRUE(dialog.waitForJob(10000));
        }
    });
    QTimer::singleShot(0, [this] { eventProcessed = true; });
    dialog.run();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(looks.size(), 4u);  // at 0, 50, 100 and 150 ms
    for (size_t i = 0; i < looks.size(); ++i) {
        EXPECT_EQ(looks[i].nowMs, qint64(50 * i));
        EXPECT_FALSE(looks[i].visible);
        EXPECT_FALSE(looks[i].eventProcessed);
    }
    EXPECT_FALSE(eventProcessed);
}

TEST_F(BusyWindow, AHeldJobShowsTheWindowAtOneSecondAndItClosesWithOneOnRelease) {
    OperationInProgressDialog dialog([gate = gate] { gate->pass(); }, "Saving Warps and Blends");
    ScopedSleep sleep([&](int ms) {
        looks.push_back({clock->nowMs(), dialog.isVisible(), eventProcessed});
        // Steps of 50 ms up to 950, then 49 (to 999) and 1.
        clock->advance(clock->nowMs() == 950 ? ms - 1 : (clock->nowMs() == 999 ? 1 : ms));
    });
    QTimer::singleShot(0, [this] { eventProcessed = true; });
    bool shown = false;
    PlyraTest::ModalDialogAnswerer answer("OperationInProgressDialog", [&](QWidget* window) {
        shown = true;
        EXPECT_EQ(clock->nowMs(), 1000);
        EXPECT_EQ(window->windowTitle(), PlyraConstants::applicationName());
        EXPECT_EQ(window->findChild<QLabel*>("labelUserMessage")->text(), "Saving Warps and Blends");
        QMovie* spinner = window->findChild<QLabel*>("labelBusyIndicator")->movie();
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isValid());
        EXPECT_EQ(spinner->state(), QMovie::Running);
        // No key closes the window or does anything else.
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers(Qt::NoModifier)},
                                             std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
                                             std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
            QTest::keyClick(window, key, modifiers);
            EXPECT_TRUE(window->isVisible()) << key;
        }
        gate->open();
    });
    dialog.run();
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(looks.size(), 21u);  // every 50 ms to 950, then at 999
    EXPECT_EQ(looks.back().nowMs, 999);
    for (const Look& look : looks) {
        EXPECT_FALSE(look.visible) << look.nowMs;
        EXPECT_FALSE(look.eventProcessed) << look.nowMs;
    }
    // The window has no title-bar buttons and keeps the application's fixed-size hint.
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowContextHelpButtonHint));
}

TEST_F(BusyWindow, ManyJobsOnThePoolHandTheirWorkToTheCaller) {
    // Each job fills a buffer the caller reads once run() has returned and the dialog is gone;
    // every third job is still running after the grace period and gets its window.
    ScopedSleep sleep([&](int ms) { clock->advance(ms); });
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const bool held = round % 3 == 0;
        auto jobGate = std::make_shared<PlatformTesting::FakeGate>();
        if (!held)
            jobGate->open();
        std::vector<int> work;
        std::unique_ptr<PlyraTest::ModalDialogAnswerer> answer;
        if (held)
            answer = std::make_unique<PlyraTest::ModalDialogAnswerer>("OperationInProgressDialog",
                                                                      [jobGate](QWidget*) { jobGate->open(); });
        {
            OperationInProgressDialog dialog(
                [jobGate, &work, round] {
                    jobGate->pass();
                    work.assign(1000, round);
                },
                "Identifying projectors");
            if (!held) {
                ASSERT_TRUE(dialog.waitForJob(10000));
            }
            dialog.run();
            if (held) {
                EXPECT_EQ(dialog.result(), 1);
            }
        }
        ASSERT_EQ(work.size(), 1000u);
        EXPECT_EQ(std::accumulate(work.begin(), work.end(), 0LL), 1000LL * round);
    }
}
