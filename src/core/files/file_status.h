// What became of reading or writing a file, one value for every reader and
// writer: what went wrong, where in the file when that is known, and what a
// message needs. The command line and the Python module print
// failure_message(); the window says the same in its own language from the
// same data.
#pragma once

#include "core/files/csv_layout.h"

#include <QString>

namespace tonara {

enum class file_problem {
    none,
    no_reader,  // the name contains neither .wvt nor .csv
    unreadable, // the system would not open or read it; detail says why
    not_wvt,    // the .wvt reader rejected it
    not_csv,    // the CSV reader rejected it; detail says why
    no_samples, // a CSV file in which no samples are found; refusal says why
    not_table,  // a table of harmonics broke a limit; detail says why
    unwritable, // the file could not be written (nor opened to be); detail says why
};

struct file_status
{
    file_problem problem = file_problem::none;
    QString detail;                          // the system's or the reader's words
    csv_refusal refusal = csv_refusal::none; // no_samples: why
    long long line = 0;                      // the line (from 1) at fault, 0 when not known
    int column = 0;                          // no_samples: the field (from 1) concerned, 0 when none
    long long offset = -1;                   // the byte offset at fault, -1 when not known

    bool ok() const { return problem == file_problem::none; }
};

file_status problem_status(file_problem problem, const QString &detail = QString(),
                           long long line = 0, long long offset = -1);

// A CSV layout's refusal as a status (no_samples); ok when it has none.
file_status layout_status(const csv_layout &layout);

// Why the file is not read, in English or Chinese: a refusal in words, else
// the detail as the system or the reader gave it.
QString problem_text(const file_status &status, bool english);

// The one line the command line and the Python module give for a file of
// this name that was not read or not written.
QString failure_message(const QString &name, const file_status &status);

} // namespace tonara
