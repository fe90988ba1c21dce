#pragma once

#include "journaling/Event.h"
#include "journaling/Export.h"

namespace Halvane {
namespace Journaling {

/// Receives journal events from the mediator, on the mediator's dispatch thread.
/// It must return promptly: every later delivery waits for it.
class JOURNALING_EXPORT IListener {
public:
    IListener() = default;
    IListener(const IListener&) = default;
    IListener& operator=(const IListener&) = default;
    virtual ~IListener();

    virtual void nonBlockingNotify(const Event& event) = 0;
};

}  // namespace Journaling
}  // namespace Halvane
