#pragma once

#include <ios>
#include <locale>

/// Imbues the classic locale on a caller's stream for the guard's lifetime, so that numbers
/// are written and read with "." whatever the stream's locale was.
class ClassicLocale {
public:
    explicit ClassicLocale(std::ios& stream) : m_stream(stream), m_previous(stream.imbue(std::locale::classic())) {}
    ~ClassicLocale() { m_stream.imbue(m_previous); }
    ClassicLocale(const ClassicLocale&) = delete;
    ClassicLocale& operator=(const ClassicLocale&) = delete;

private:
    std::ios& m_stream;
    std::locale m_previous;
};
