/*
 * Answers a library's automation calls the way a test has scripted and keeps a record of what came
 * in. The test picks the answer with FakeTessalyHostSetMode, the library calls
 * DvoHostInvokeAutomation, and the test then reads the call count and the last body. The exports
 * share one State and each holds the same mutex while using it, so test and library may run on
 * different threads.
 */
#include "FakeTessalyHost.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

struct State {
    int32_t mode = FakeTessalyHostEcho;
    int32_t number = 0;
    std::vector<unsigned char> payload;
    int32_t calls = 0;
    std::vector<unsigned char> lastBody;
};

State& state() {
    static State instance;
    return instance;
}

// The copy comes from malloc, so its receiver releases it with free. An empty vector still gets
// one byte, because malloc(0) may return null.
unsigned char* copyOf(const std::vector<unsigned char>& bytes) {
    auto* buffer = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (buffer && !bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return buffer;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void DvoHostInvokeAutomation(const unsigned char* body,
                                                                               uint32_t length, unsigned char** answer,
                                                                               uint32_t* answerLength) {
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    // Counted before the mode is looked at, so calls that get no answer count too.
    ++s.calls;
    s.lastBody.assign(body, body + length);
    std::vector<unsigned char> reply;
    // The echo needs the two code bytes. A shorter body ends in the last branch, which leaves both
    // output parameters untouched.
    if (s.mode == FakeTessalyHostEcho && length >= 2) {
        reply.assign(body, body + 2);
        reply.insert(reply.end(), s.payload.begin(), s.payload.end());
    } else if (s.mode == FakeTessalyHostError) {
        // The number goes out most significant byte first: 258 gives FF FF 00 00 01 02.
        reply = {0xFF,
                 0xFF,
                 static_cast<unsigned char>(uint32_t(s.number) >> 24),
                 static_cast<unsigned char>(uint32_t(s.number) >> 16),
                 static_cast<unsigned char>(uint32_t(s.number) >> 8),
                 static_cast<unsigned char>(s.number)};
    } else {
        return;
    }
    *answer = copyOf(reply);
    *answerLength = static_cast<uint32_t>(reply.size());
}

extern "C" __attribute__((visibility("default"))) void FakeTessalyHostSetMode(int32_t mode, int32_t number,
                                                                              const unsigned char* payload,
                                                                              uint32_t length) {
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    s.mode = mode;
    s.number = number;
    // A null payload counts as empty whatever the length says. The call count and last body
    // survive a change of mode.
    s.payload.assign(payload, payload + (payload ? length : 0));
}

extern "C" __attribute__((visibility("default"))) int32_t FakeTessalyHostCalls() {
    std::lock_guard<std::mutex> lock(stateMutex());
    return state().calls;
}

extern "C" __attribute__((visibility("default"))) uint32_t FakeTessalyHostLastBody(unsigned char* to, uint32_t room) {
    std::lock_guard<std::mutex> lock(stateMutex());
    const std::vector<unsigned char>& body = state().lastBody;
    if (to)
        std::memcpy(to, body.data(), std::min<size_t>(room, body.size()));
    // The full size, even when less was copied: a 10-byte body with room for 4 copies 4 and
    // returns 10.
    return static_cast<uint32_t>(body.size());
}
