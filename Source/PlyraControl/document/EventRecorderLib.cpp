/*
 * Keeps one borrowed pointer in an atomic, so storing and loading it need no lock.
 */
#include "PlyraControl/document/EventRecorderLib.h"

#include <atomic>

namespace PlyraControl {
namespace {
std::atomic<void*> eventRecorder{nullptr};
}

void initEventRecorderLib(void* recorder) {
    eventRecorder.store(recorder);
}

void* getEventRecorderLib() {
    return eventRecorder.load();
}

}  // namespace PlyraControl
