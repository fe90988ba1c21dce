#pragma once

#include <string>

namespace PlyraTest {

/// The leak checker's rule for programs that use the locale: the C library keeps the locale
/// folder list it builds when a locale is loaded from a folder of its own (LOCPATH) for the
/// life of the process.
inline constexpr char kDecimalCommaLocaleLeakRule[] = "leak:__argz_add_sep\n";

/// Switches the process (C library) locale to de_DE.UTF-8, whose decimal separator is a
/// comma, for its lifetime; the locale is compiled into a temporary folder on first use,
/// so no root rights are needed. `active()` tells whether the switch succeeded.
class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

}  // namespace PlyraTest
