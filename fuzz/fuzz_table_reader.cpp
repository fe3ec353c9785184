// Hostile harmonic table files, read from a device in pieces as the CLI
// reads them. Whatever the bytes and wherever the pieces split them, the
// device reader must give what the text in memory gives, keep to its limits
// and its time budget, and every row it hands on must be one line of the
// file; the rows the add dialog's rules then take form a valid table.
#include "core/files/table_reading.h"
#include "core/harmonics/harmonic_rules.h"

#include "fuzz_support.h"
#include "piece_device.h"

#include <QStringList>

// First byte: the piece size (1..256); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qint64 piece = 1 + data[0];
    const std::string_view text = fuzz_support::as_text(data + 1, size - 1);

    const tonara::table_lines table = fuzz_support::within_budget(size, [&] {
        fuzz_support::piece_device in(text, piece);
        return tonara::read_table_device(in);
    });
    const tonara::table_lines whole = tonara::split_table_text(text);
    FUZZ_REQUIRE(table.status.ok() == whole.status.ok());
    FUZZ_REQUIRE(table.status.detail == whole.status.detail);
    FUZZ_REQUIRE(table.status.ok() == table.status.detail.isEmpty());
    FUZZ_REQUIRE(table.rows.size() == whole.rows.size());
    if (!table.status.ok()) {
        FUZZ_REQUIRE(table.rows.empty());
        return 0;
    }
    FUZZ_REQUIRE(text.size() <= std::size_t(tonara::table_size_limit));

    int last = 0;
    std::vector<tonara::harmonic_value> rows;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const tonara::table_line &line = table.rows[i];
        FUZZ_REQUIRE(line.text == whole.rows[i].text && line.number == whole.rows[i].number);
        FUZZ_REQUIRE(line.number > last && line.number <= tonara::table_lines_limit);
        last = line.number;
        FUZZ_REQUIRE(line.text.size() <= std::size_t(tonara::table_line_limit));
        FUZZ_REQUIRE(line.text.find('\0') == std::string::npos);
        FUZZ_REQUIRE(line.text.find('\n') == std::string::npos);
        FUZZ_REQUIRE(text.find(line.text) != std::string_view::npos);

        const QStringList parts =
            QString::fromUtf8(line.text.data(), int(line.text.size())).trimmed().split(QLatin1Char(':'));
        if (parts.size() == 3)
            tonara::take_harmonic_row(parts[0], parts[1], parts[2], rows);
    }
    FUZZ_REQUIRE(rows.size() <= std::size_t(tonara::highest_order - tonara::lowest_order + 1));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FUZZ_REQUIRE(rows[i].order >= tonara::lowest_order && rows[i].order <= tonara::highest_order);
        for (std::size_t j = 0; j < i; ++j)
            FUZZ_REQUIRE(rows[j].order != rows[i].order);
    }
    return 0;
}
