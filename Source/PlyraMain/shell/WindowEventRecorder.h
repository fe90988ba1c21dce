#pragma once

namespace EventRecorderLib {
class EventRecorder;
}

/// The event recorder of the window library: the launcher's when it handed one to the control
/// library (`PlyraControl::initEventRecorderLib`), else this library's own. The blend renderer
/// records into it and the Developer tab's buttons switch and save it, so that both reach the
/// same one. Any thread; the recorder itself takes its lock.
EventRecorderLib::EventRecorder& windowEventRecorder();
