#include "ClientApiTestSupport.h"

#include <gtest/gtest.h>
#include <malloc.h>

namespace KelvraTest {

namespace {
std::atomic<QtMessageRecorder*> g_recorder{nullptr};
}

LibKelvra::CResultCode WaitRecordingClient::sendAndWait(LibKelvra::CPqzMessage& request, LibKelvra::CPqzMessage& answer,
                                                        int timeoutMs) {
    waits.push_back({request.oid(), timeoutMs});
    const auto shortLimit = m_shortLimitsMs.find(request.oid());
    const int limit =
        shortLimit != m_shortLimitsMs.end() && shortLimit->second < timeoutMs ? shortLimit->second : timeoutMs;
    return CClientApi::sendAndWait(request, answer, limit);
}

ConnectedClient::ConnectedClient() {
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(projector.port()));
    EXPECT_TRUE(socket.waitForConnected(5000)) << socket.errorString().toStdString();
    client.setIODevice(&socket);
}

void ConnectedClient::script(int oid, const PlyraTest::FakePqzProjector::Reply& reply) {
    projector.script(oid, reply);
    if (reply.silent)
        client.shortenWaits(oid);
    else
        client.keepWaits(oid);
}

std::vector<LibKelvra::CPqzMessage> ConnectedClient::requests(std::size_t count) {
    EXPECT_TRUE(projector.waitForRequests(count));
    return projector.requests();
}

QtMessageRecorder::QtMessageRecorder() {
    g_recorder.store(this);
    m_previous = qInstallMessageHandler(&QtMessageRecorder::handler);
}

QtMessageRecorder::~QtMessageRecorder() {
    qInstallMessageHandler(m_previous);
    g_recorder.store(nullptr);
}

void QtMessageRecorder::handler(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (QtMessageRecorder* recorder = g_recorder.load()) {
        std::lock_guard<std::mutex> lock(recorder->m_mutex);
        recorder->m_messages.append(message);
    }
}

QStringList QtMessageRecorder::messages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

int QtMessageRecorder::count(const QString& text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_messages.count(text));
}

std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 0;
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

QString statusListText(const std::vector<std::pair<int, int>>& items) {
    QString text = QStringLiteral("<StatusItems>");
    for (const auto& item : items)
        text += QStringLiteral(
                    "<StatusItem><id>%1</id><type>0</type><name>item %1</name><value>%2</value>"
                    "<category>3</category></StatusItem>")
                    .arg(item.first)
                    .arg(item.second);
    return text + QStringLiteral("</StatusItems>");
}

}  // namespace KelvraTest
