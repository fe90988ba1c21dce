#include "DeviceManager/Ombrin/features/FeatureFrame.h"

#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include "DeviceHub/Device.h"
#include <exception>

namespace Ombrin {

int readInt(const Json::Value& value) {
    return Common::JsonCompat::asIntOrRuntimeError(value);
}

unsigned readUnsigned(const Json::Value& value) {
    return Common::JsonCompat::asUIntOrRuntimeError(value);
}

bool readBool(const Json::Value& value) {
    return value.asBool();
}

std::wstring readText(const Json::Value& value) {
    return Common::utf8ToWide(Common::JsonCompat::asStringOrRuntimeError(value));
}

std::vector<TestPatternItem> readPairList(const Json::Value& list) {
    std::vector<TestPatternItem> items;
    if (list.isNull())
        return items;
    if (!list.isArray())
        throw std::runtime_error("Type is not an array");
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& pair = list[i];
        if (!pair.isArray())
            throw std::runtime_error("Type is not an array");
        items.emplace_back(readInt(pair[0u]), readText(pair[1u]));
    }
    return items;
}

Json::Value resultOf(const Jaydev::DeviceMessage& reply) {
    return reply.isResultError() ? Json::Value() : reply.getParams();
}

Json::Value getResult(Jaydev::JsonInterpreter& interpreter, const std::string& code) {
    return resultOf(interpreter.sendMsg("get", code));
}

Json::Value getPropertiesResult(Jaydev::JsonInterpreter& interpreter, const std::string& code) {
    return resultOf(interpreter.sendMsg("getProperties", code));
}

void warnNullOrError(const log4cxx::LoggerPtr& logger, const Jaydev::DeviceMessage& reply) {
    LOG4CXX_WARN(logger, "Result null or error sending json message; message: " << reply.toString() << "\n");
}

void sendListenerMessages(Jaydev::JsonInterpreter& interpreter, const std::vector<std::string>& codes,
                          const std::string& method) {
    for (const std::string& code : codes)
        interpreter.sendMsgAndCatchExceptions(Jaydev::DeviceMessage::CreateObjMsg(code, method, Json::Value(true)));
}

std::shared_ptr<Jaydev::JsonInterpreter> makeInterpreterFor(Device* device) {
    return std::make_shared<Jaydev::JsonInterpreter>(device ? device->getCommunicator() : nullptr);
}

void runHandlerStep(const log4cxx::LoggerPtr& logger, const char* step, const std::function<void()>& body) noexcept {
    try {
        body();
    } catch (const HalvaneExceptionBase& e) {
        LOG4CXX_DEBUG(logger, step << " skipped: " << e.fullMessageUtf8());
    } catch (const std::exception& e) {
        LOG4CXX_DEBUG(logger, step << " skipped: " << e.what());
    } catch (...) {
        LOG4CXX_DEBUG(logger, step << " skipped");
    }
}

HandlerSet::HandlerSet(std::shared_ptr<Jaydev::JsonInterpreter> interpreter) : m_interpreter(std::move(interpreter)) {}

HandlerSet::~HandlerSet() {
    removeAll();
}

void HandlerSet::installOnce(const std::vector<std::pair<std::string, Handler>>& handlers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_installed || !m_interpreter)
        return;
    for (const auto& entry : handlers) {
        Handler handler = entry.second;
        m_handles.push_back(
            m_interpreter->addCallback(entry.first, [handler](Jaydev::DeviceMessage message) { handler(message); }));
    }
    m_installed = true;
}

bool HandlerSet::installed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_installed;
}

void HandlerSet::removeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& handle : m_handles)
        m_interpreter->removeCallback(handle);
    m_handles.clear();
}

}  // namespace Ombrin
