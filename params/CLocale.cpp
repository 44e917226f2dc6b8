#include "params/CLocale.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace tarnwick {

namespace {

// Created once and kept for the life of the process; (locale_t)0 if the C
// library could not create it, in which case the process locale is used.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

ScopedCLocale::ScopedCLocale() {
    if (const locale_t c = cLocale()) previous = uselocale(c);
}

ScopedCLocale::~ScopedCLocale() {
    if (previous != nullptr) uselocale(static_cast<locale_t>(previous));
}

double parseDoubleC(const char* text, const char** end) {
    char* stop = nullptr;
    const locale_t c = cLocale();
    const double value = c ? strtod_l(text, &stop, c) : std::strtod(text, &stop);
    *end = stop;
    return value;
}

long parseLongC(const char* text, const char** end, int base) {
    char* stop = nullptr;
    const locale_t c = cLocale();
    const long value = c ? strtol_l(text, &stop, base, c) : std::strtol(text, &stop, base);
    *end = stop;
    return value;
}

unsigned long parseULongC(const char* text, const char** end, int base) {
    char* stop = nullptr;
    const locale_t c = cLocale();
    const unsigned long value = c ? strtoul_l(text, &stop, base, c) : std::strtoul(text, &stop, base);
    *end = stop;
    return value;
}

}  // namespace tarnwick
