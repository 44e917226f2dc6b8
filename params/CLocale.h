// Text numbers in the C locale whatever locale the host process has set: a
// German host must not turn "0.5" into "0,5" in our displays, presets or
// settings file, nor stop us reading them back.
#pragma once

namespace tarnwick {

// Makes the calling thread format in the C locale for the scope's lifetime
// (the setting is per thread, so other threads are not affected).
class ScopedCLocale {
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    void* previous = nullptr;
};

// strtod in the C locale: leading white space, sign, decimal, hexadecimal,
// "inf" and "nan" forms; end receives the first unread character (text
// itself when nothing was read).
double parseDoubleC(const char* text, const char** end);

// strtol and strtoul in the C locale, with the same end convention. Out-of-
// range results saturate like the C library's; strtoul negates a value read
// after a minus sign.
long parseLongC(const char* text, const char** end, int base);
unsigned long parseULongC(const char* text, const char** end, int base);

}  // namespace tarnwick
