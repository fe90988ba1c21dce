#pragma once

#include "FakeMediaServer.h"
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace TessalyTest {

/// The media server of this test program, on 127.0.0.1: the automation library reads its port
/// from the environment once, when first used, so the server starts (and sets the port) when
/// the program loads. Its answers are scripted per command code by each test.
PlyraTest::FakeMediaServer& mediaServer();

/// Opens the built automation library and connects it to mediaServer() (domain 0), unless it
/// is connected already; answers whether it is.
bool connectToMediaServer();

// Answer bodies in the protocol's encodings.
std::string i16(int value);
std::string i32(std::int32_t value);
std::string flag(bool value);
std::string real(double value);  // least significant byte first
std::string text(const std::string& value);
/// An ASCII text as a count of UTF-16 units, each big-endian.
std::string utf16Text(const std::string& value);
std::string blob(const std::string& bytes);
/// A count and the ids as a blob, least significant byte first: the answer to an id list.
std::string idList(std::initializer_list<std::int32_t> ids);

/// The commands (codes) that reached the server since `from` packets, in order.
std::vector<int> commandsSince(std::size_t from);
/// Waits until a packet of `code` came after the first `from` packets; false after ten seconds.
bool waitForCommand(std::size_t from, int code);
/// Waits until a packet came after the first `from` packets whose body (behind the code) `match`
/// takes; false after ten seconds. For commands the library sends without waiting.
bool waitForBody(std::size_t from, const std::function<bool(const std::string&)>& match);
/// The body behind the code of each packet since `from`.
std::vector<std::string> bodiesSince(std::size_t from);

}  // namespace TessalyTest
