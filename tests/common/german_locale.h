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
    QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr,
             "the de_DE.UTF-8 locale is missing (scripts/setup.sh generates it)");
    char written[16];
    std::snprintf(written, sizeof written, "%.1f", 1.5);
    QCOMPARE(written, "1,5"); // the C library really formats the German way now
}

} // namespace test_support
