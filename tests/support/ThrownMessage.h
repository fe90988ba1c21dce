#pragma once

#include <functional>
#include <string>

namespace PlyraTest {

/// The message of the `Exception` that `action` throws; "(nothing thrown)" when it throws none.
/// Exceptions of other kinds pass through and fail the test. A test file takes the kind it
/// expects once: `constexpr auto messageOf = &PlyraTest::thrownMessage<HalvaneException>;`
template <class Exception>
std::wstring thrownMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.getMessage();
    }
    return L"(nothing thrown)";
}

}  // namespace PlyraTest
