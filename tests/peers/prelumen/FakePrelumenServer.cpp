#include "FakePrelumenServer.h"

#include <utility>

namespace PlyraTest {

namespace {

std::string resultReply(const Json::Value& id, const Json::Value& result) {
    Json::Value reply(Json::objectValue);
    reply["id"] = id;
    reply["jsonrpc"] = "2.0";
    reply["result"] = result;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, reply) + std::string(1, '\0');
}

}  // namespace

std::string PrelumenAnswers::reply(const std::string& request) const {
    const Json::Value parsed = JsonRpcPeer::parse(request);
    const std::string method = parsed["method"].asString();
    if (silentTo.count(method) != 0)
        return {};
    if (method == "Interface::hasInterface") {
        if (refuseInterfaceQuestions)
            return JsonRpcPeer::errorTo(parsed["id"], -32601, "no such method: " + method);
        return resultReply(parsed["id"], interfaces.count(parsed["params"][0].asString()) != 0);
    }
    const auto known = results.find(method);
    if (known == results.end())
        return JsonRpcPeer::errorTo(parsed["id"], -32601, "no such method: " + method);
    return resultReply(parsed["id"], known->second);
}

PrelumenTcpEndpoint::PrelumenTcpEndpoint(PrelumenAnswers answers, const std::string& address, int port)
    : m_answers(std::move(answers)), m_peer(address, port) {
    m_peer.setResponder([this](const JsonRpcPeer::Request& request) {
        std::string reply = m_answers.reply(request.text);
        return reply.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(reply)};
    });
}

std::vector<std::string> PrelumenTcpEndpoint::methods() const {
    std::vector<std::string> methods;
    for (const auto& request : m_peer.requests())
        methods.push_back(JsonRpcPeer::parse(request.text)["method"].asString());
    return methods;
}

std::vector<Json::Value> PrelumenTcpEndpoint::params() const {
    std::vector<Json::Value> params;
    for (const auto& request : m_peer.requests())
        params.push_back(JsonRpcPeer::parse(request.text)["params"]);
    return params;
}

int PrelumenTcpEndpoint::count(const std::string& method) const {
    int found = 0;
    for (const std::string& asked : methods())
        found += asked == method;
    return found;
}

PrelumenPipeEndpoint::PrelumenPipeEndpoint(const std::string& folder, const std::string& name, PrelumenAnswers answers)
    : m_answers(std::move(answers)),
      m_server(folder, name, [this](const std::string& received) { return answer(received); }) {}

std::string PrelumenPipeEndpoint::answer(const std::string& received) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending += received;
    std::string replies;
    for (std::size_t end; (end = m_pending.find('\0')) != std::string::npos;) {
        const std::string request = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        if (request.find_first_not_of(" \r\n\t") == std::string::npos)
            continue;
        m_methods.push_back(JsonRpcPeer::parse(request)["method"].asString());
        replies += m_answers.reply(request);
    }
    return replies;
}

std::vector<std::string> PrelumenPipeEndpoint::methods() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_methods;
}

namespace {

PrelumenAnswers localAnswers(const std::vector<std::string>& pipes, bool silent) {
    PrelumenAnswers made;
    made.results["Prelumen::getProjectorPipes"] = textList(pipes);
    if (silent)
        made.silentTo.insert("Prelumen::getProjectorPipes");
    return made;
}

}  // namespace

FakePrelumenServer::FakePrelumenServer(const std::string& folder, const std::vector<std::string>& pipes, bool silent)
    : m_local(folder, "Prelumen", localAnswers(pipes, silent)) {}

Json::Value textList(const std::vector<std::string>& texts) {
    Json::Value list(Json::arrayValue);
    for (const std::string& text : texts)
        list.append(text);
    return list;
}

}  // namespace PlyraTest
