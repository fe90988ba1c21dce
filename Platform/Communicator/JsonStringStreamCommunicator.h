#pragma once

#include "Communicator/Communicator.h"
#include "Communicator/Export.h"
#include <mutex>
#include <string>

/// A communicator that captures the JSON texts a device writes instead of sending them. Each
/// text written is kept with its trailing NULs and line ends removed, followed by one "\n".
/// Every request with an "id" queues the reply {"id":<id>,"jsonrpc":"2.0","result":{}} and a
/// NUL, which reads hand out; with nothing queued a read answers -1 at once. It writes no XML.
/// Any thread may use it; the captured text is guarded by its own mutex.
class PLATFORMCOMMUNICATOR_EXPORT JsonStringStreamCommunicator : public Communicator {
public:
    static const std::wstring typeName;  // L"JSONSTRINGSTREAM"

    explicit JsonStringStreamCommunicator(const std::wstring& name);
    ~JsonStringStreamCommunicator() override;

    std::wstring getType() const override;
    std::wstring getLocationDes() const override;
    void toXml(std::wostream& out, int indent) const override;

    /// The text captured since the previous take, which it clears.
    std::string takeText();
    /// Everything captured so far.
    std::string getText() const;

    /// The raw "id" value of a JSON object's top level ("7", "\"a\""), or "" when it has none.
    static std::string requestId(const std::string& json);

protected:
    int readInternal(char* buffer, int max, int timeoutMs) override;
    void writeInternal(const char* data, int length) override;
    void connectInternal() override;
    void disconnectInternal() override;
    void toXmlInternal(std::wostream& out, int indent) const override;

private:
    const std::wstring m_name;
    mutable std::mutex m_mutex;  // guards the three texts below
    std::string m_all;
    std::string m_untaken;
    std::string m_replies;
};
