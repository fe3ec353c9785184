/*
 * Builds the status values that the readers and writers hand back, and puts them into words on
 * request. problem_status fills one from its parts, while layout_status translates a CSV layout's
 * refusal into a no_samples status with the line and field concerned. problem_text and
 * failure_message work later from those stored fields, so a refusal can be worded in either
 * language; a detail is passed on in the words it was given.
 */
#include "core/files/file_status.h"

namespace tonara {

file_status problem_status(file_problem problem, const QString &detail, long long line, long long offset)
{
    file_status status;
    status.problem = problem;
    status.detail = detail;
    status.line = line;
    status.offset = offset;
    return status;
}

// The line and column are stored just for the refusals whose sentence in refusal_text prints them.
// For the others they stay 0, which stands for not known.
file_status layout_status(const csv_layout &layout)
{
    file_status status;
    if (layout.refusal == csv_refusal::none)
        return status;
    status.problem = file_problem::no_samples;
    status.refusal = layout.refusal;
    switch (layout.refusal) {
    case csv_refusal::none:
    case csv_refusal::no_numbers:
    case csv_refusal::no_sample_column:
        break;
    case csv_refusal::one_line:
        status.line = layout.first_line;
        break;
    // The line here is refusal_line, where the field failed, and not first_line as for a single
    // line of numbers.
    case csv_refusal::column_not_a_number:
        status.line = layout.refusal_line;
        status.column = layout.column;
        break;
    }
    return status;
}

namespace {

QString refusal_text(const file_status &status, bool english)
{
    switch (status.refusal) {
    case csv_refusal::none:
        break;
    case csv_refusal::no_numbers:
        return english ? QStringLiteral("no line holds only numbers (a decimal comma is not "
                                        "read as a decimal point)")
                       : QStringLiteral("没有只含数字的行（小数逗号不按小数点读取）");
    case csv_refusal::no_sample_column:
        return english ? QStringLiteral("no column holds samples: every numeric column is an "
                                        "index or time axis")
                       : QStringLiteral("没有采样值列：每个数字列都是序号或时间轴");
    case csv_refusal::one_line:
        return english ? QStringLiteral("only one line of numbers (line %1), no waveform").arg(status.line)
                       : QStringLiteral("只有一行数字（第 %1 行），不是波形").arg(status.line);
    // Both languages take the column first and the line second. The Chinese sentence names the
    // line first by placing %2 before %1, so the order of the arg calls must stay the same for
    // both.
    case csv_refusal::column_not_a_number:
        return english ? QStringLiteral("field %1 of line %2 is not a number").arg(status.column).arg(status.line)
                       : QStringLiteral("第 %2 行的第 %1 个字段不是数字").arg(status.column).arg(status.line);
    }
    return QString();
}

} // namespace

QString problem_text(const file_status &status, bool english)
{
    if (status.problem == file_problem::no_samples)
        return refusal_text(status, english);
    return status.detail;
}

// Name and detail go into one arg call, which fills both places in a single pass. With two chained
// calls, a file named "a%2.csv" would have the detail put inside its name.
QString failure_message(const QString &name, const file_status &status)
{
    switch (status.problem) {
    case file_problem::none:
        break;
    case file_problem::no_reader:
        return QStringLiteral("%1: not read: the name contains neither .wvt nor .csv").arg(name);
    case file_problem::unreadable:
    case file_problem::not_table:
        return QStringLiteral("cannot read %1: %2").arg(name, status.detail);
    case file_problem::no_samples:
        return QStringLiteral("%1: not read: %2").arg(name, problem_text(status, true));
    case file_problem::not_csv:
        return QStringLiteral("%1: file error! (not a valid CSV file: %2)").arg(name, status.detail);
    case file_problem::not_wvt:
        return QStringLiteral("%1: file error! (not a valid .wvt file)").arg(name);
    case file_problem::unwritable:
        return QStringLiteral("cannot write %1: %2").arg(name, status.detail);
    }
    return QString();
}

} // namespace tonara
