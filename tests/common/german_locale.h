// Puts the process into a German locale, where "," is the decimal separator,
// so number tests show whether anything still depends on the C library's
// locale-sensitive conversions.
#pragma once

#include <QtTest>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace test_support {

inline void use_german_locale()
{
#ifdef _WIN32
    // The Windows C runtime names locales by language and country.
    QVERIFY2(std::setlocale(LC_ALL, "German_Germany.1252") != nullptr,
             "the C runtime knows no German locale");
#else
    QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr,
             "the de_DE.UTF-8 locale is missing (scripts/setup.sh generates it)");
#endif
    char written[16];
    std::snprintf(written, sizeof written, "%.1f", 1.5);
    QCOMPARE(written, "1,5"); // the C library really formats the German way now
}

} // namespace test_support
