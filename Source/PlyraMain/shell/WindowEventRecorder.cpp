/*
 * Looks the recorder up afresh on each call; the kept pointer is untyped, so it must address an
 * EventRecorder.
 */
#include "PlyraMain/shell/WindowEventRecorder.h"

#include "PlyraControl/document/EventRecorderLib.h"
#include "Common/EventRecorder.h"

EventRecorderLib::EventRecorder& windowEventRecorder() {
    if (void* kept = PlyraControl::getEventRecorderLib())
        return *static_cast<EventRecorderLib::EventRecorder*>(kept);
    return *EventRecorderLib::EventRecorder::instance();
}
