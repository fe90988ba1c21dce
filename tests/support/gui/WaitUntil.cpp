#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace PlyraTest {

bool waitUntil(const std::function<bool()>& condition, const std::string& what, int boundMs) {
    QDeadlineTimer bound(boundMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition())
            return true;
        if (bound.hasExpired()) {
            ADD_FAILURE() << "still waiting for " << what << " after " << boundMs << " ms";
            return false;
        }
        // Events from other threads arrive meanwhile; a short pause keeps the loop from spinning.
        QThread::usleep(200);
    }
}

}  // namespace PlyraTest
