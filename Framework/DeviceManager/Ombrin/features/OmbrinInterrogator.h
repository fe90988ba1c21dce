#pragma once

#include "Devices/FeatureInterfaces.h"
#include "Devices/Values.h"
#include <json/json.h>
#include <map>
#include <memory>
#include <string>

namespace Jaydev {
class JsonInterpreter;
}

/// The projector's interrogator: a job the application starts, whose state and progress it
/// asks for, and whose result the projector offers under a path. No observers, listeners or
/// handlers.
///
/// Thread rule: any thread may call it; exchanges are serialised by the shared interpreter and
/// the method table is only written by the constructors.
class OmbrinInterrogator : public InterrogatorInterface {
public:
    enum InterrogatorMethod : int { Start = 0, GetStatus = 1, GetPath = 2 };

    explicit OmbrinInterrogator(Device* device);
    OmbrinInterrogator(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinInterrogator(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinInterrogator() override;

    void updateObservers() override {}

    void startInterrogator() override;
    /// New, owned by the caller; all 0 when the projector does not answer. A member that is
    /// not a number raises the JSON reader's std::runtime_error.
    InterrogatorStatus* getStatus() override;
    /// The path when the projector answers text, else "".
    std::wstring getUrl() override;

    std::string getMethodString(InterrogatorMethod method) const;

protected:
    void registerObserver2(Observer*) override {}

private:
    void initializeMethodMap();
    static InterrogatorStatus parseStatus(const Json::Value& result);

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    const bool m_constructionFlag = false;
    std::map<InterrogatorMethod, std::string> m_methods;
};
