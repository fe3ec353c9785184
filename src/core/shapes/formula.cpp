/*
 * Evaluates a typed formula over one period and hands the samples to the harmonic fit.
 * evaluate_formula sets the text up in muParser, then evaluates it again and again with changing t
 * and x until it has its samples or meets a value that is not finite. Parser exceptions go through
 * error_of, which turns muParser's codes and byte positions into a message in both languages with
 * a 1-based character position. fit_formula stops at such an error or at a constant, and otherwise
 * passes the samples and their series on to fit_series.
 */
#include "core/shapes/formula.h"

#include <muParser.h>

#include <algorithm>
#include <cmath>

namespace tonara {

namespace {

// muParser's own π is rounded where GCC builds it; these are exact doubles.
constexpr double formula_pi = 3.14159265358979323846;
constexpr double formula_e = 2.71828182845904523536;

double floor_of(double v) { return std::floor(v); }
double ceil_of(double v) { return std::ceil(v); }
// The remainder with the divisor's sign, so that mod(t - 0.25, 1) wraps into 0..1.
double mod_of(double a, double b) { return a - b * std::floor(a / b); }

// Decides how far the name quoted in an error message reaches; it does not affect what the parser
// accepts.
bool is_name_char(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

formula_error at(int position, const QString &english, const QString &chinese)
{
    return {position, english, chinese};
}

// The first '(' that is never closed (0-based), or -1.
int unclosed_parenthesis(const QString &text)
{
    // A stack of the positions still open. In "(a)+(b" the 0 is popped again and the 4 remains; a
    // stray ')' on an empty stack is ignored.
    std::vector<int> open;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('('))
            open.push_back(i);
        else if (text[i] == QLatin1Char(')') && !open.empty())
            open.pop_back();
    }
    // The front is the outermost one left open: "(a+(b" gives 0, not 3.
    return open.empty() ? -1 : open.front();
}

// The first ',' outside every parenthesis (0-based), or -1.
int top_level_comma(const QString &text)
{
    // Commas between a function's arguments sit at depth 1 or more and are skipped: in "mod(t, 1),
    // 2" the result is 9, not 5.
    int depth = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('('))
            ++depth;
        else if (text[i] == QLatin1Char(')'))
            --depth;
        else if (text[i] == QLatin1Char(',') && depth == 0)
            return i;
    }
    return -1;
}

formula_error unknown_token(const QString &text, int position)
{
    int end = position;
    while (end < text.size() && is_name_char(text[end]))
        ++end;
    // No name starts here, so the single character is quoted instead. At the end of the text mid()
    // gives an empty string rather than failing.
    if (end == position) {
        const QString c = text.mid(position, 1);
        return at(position + 1, QStringLiteral("unexpected character '%1'").arg(c),
                  QStringLiteral("意外的字符 '%1'").arg(c));
    }
    const QString name = text.mid(position, end - position);
    // Blanks before the parenthesis are skipped, so "sine (t)" is still reported as an unknown
    // function and not as an unknown name.
    int next = end;
    while (next < text.size() && text[next].isSpace())
        ++next;
    if (next < text.size() && text[next] == QLatin1Char('('))
        return at(position + 1, QStringLiteral("unknown function '%1'").arg(name),
                  QStringLiteral("未知函数 '%1'").arg(name));
    return at(position + 1, QStringLiteral("unknown name '%1'").arg(name),
              QStringLiteral("未知名称 '%1'").arg(name));
}

formula_error error_of(const mu::Parser::exception_type &error, const QString &text)
{
    const QString token = QString::fromStdString(error.GetToken()).trimmed();
    // muParser counts bytes of UTF-8; the message counts characters.
    const int position = QString::fromUtf8(text.toUtf8().left(std::max(0, int(error.GetPos())))).size();
    switch (error.GetCode()) {
    case mu::ecUNASSIGNABLE_TOKEN:
        return unknown_token(text, position);
    case mu::ecUNEXPECTED_EOF:
        return at(position + 1, QStringLiteral("the formula ends too early"),
                  QStringLiteral("公式不完整"));
    case mu::ecEMPTY_EXPRESSION:
        return at(0, QStringLiteral("the formula is empty"), QStringLiteral("公式为空"));
    case mu::ecMISSING_PARENS: {
        // The parenthesis is searched for in the text itself, so the message points at the '(' and
        // not at the place where the parser gave up. A result of -1 becomes 0, which means no
        // position.
        const int open = unclosed_parenthesis(text);
        return at(open + 1, QStringLiteral("'(' is never closed"), QStringLiteral("'(' 没有闭合"));
    }
    case mu::ecUNEXPECTED_PARENS:
        return at(position + 1, QStringLiteral("unexpected '%1'").arg(token),
                  QStringLiteral("意外的 '%1'").arg(token));
    case mu::ecUNEXPECTED_OPERATOR:
        return at(position + 1, QStringLiteral("unexpected operator '%1'").arg(token),
                  QStringLiteral("意外的运算符 '%1'").arg(token));
    case mu::ecUNEXPECTED_ARG_SEP:
        return at(position + 1, QStringLiteral("unexpected ','"), QStringLiteral("意外的 ','"));
    case mu::ecUNEXPECTED_VAL:
    case mu::ecUNEXPECTED_VAR:
    case mu::ecUNEXPECTED_FUN:
    case mu::ecUNEXPECTED_ARG:
        return at(position + 1, QStringLiteral("an operator is missing before '%1'").arg(token),
                  QStringLiteral("'%1' 之前缺少运算符").arg(token));
    case mu::ecTOO_MANY_PARAMS:
        return at(position + 1, QStringLiteral("too many arguments for '%1'").arg(token),
                  QStringLiteral("'%1' 的参数过多").arg(token));
    case mu::ecTOO_FEW_PARAMS:
        return at(position + 1, QStringLiteral("too few arguments for '%1'").arg(token),
                  QStringLiteral("'%1' 的参数过少").arg(token));
    case mu::ecMISSING_ELSE_CLAUSE:
        return at(text.indexOf(QLatin1Char('?')) + 1, QStringLiteral("'?' without ':'"),
                  QStringLiteral("'?' 缺少对应的 ':'"));
    case mu::ecMISPLACED_COLON:
        return at(position + 1, QStringLiteral("unexpected ':'"), QStringLiteral("意外的 ':'"));
    case mu::ecUNEXPECTED_CONDITIONAL:
        return at(position + 1, QStringLiteral("unexpected '?'"), QStringLiteral("意外的 '?'"));
    default:
        break;
    }
    const QString message = QString::fromStdString(error.GetMsg());
    // A negative position was raised to 0 above for the prefix; testing the original value keeps
    // such an error from pointing at the first character.
    return at(error.GetPos() >= 0 ? position + 1 : 0, message, QStringLiteral("公式有误：") + message);
}

} // namespace

QString formula_error::text(bool english_text) const
{
    const QString &reason = english_text ? english : chinese;
    if (position <= 0)
        return reason;
    return english_text ? QStringLiteral("%1 at %2").arg(reason).arg(position)
                        : QStringLiteral("第 %1 个字符处：%2").arg(position).arg(reason);
}

formula_samples evaluate_formula(const QString &text, int count)
{
    formula_samples result;
    // The parser keeps the addresses of these two variables, so they must outlive it; assigning to
    // them is what changes the result of the next Eval.
    double t = 0.0, x = 0.0;
    try {
        mu::Parser parser;
        // Drops muParser's built-in constants, so that only the two defined below are known.
        parser.ClearConst();
        parser.DefineConst("pi", formula_pi);
        parser.DefineConst("e", formula_e);
        parser.DefineVar("t", &t);
        parser.DefineVar("x", &x);
        parser.DefineFun("floor", floor_of);
        parser.DefineFun("ceil", ceil_of);
        parser.DefineFun("mod", mod_of);
        parser.SetExpr(text.toStdString());
        parser.Eval(); // parses, so that errors come before any sample
        int results = 0;
        // This overload reports how many comma-separated values the expression gives. "t, 2"
        // parses without an error but gives 2, and is refused here with the position of its comma.
        parser.Eval(results);
        if (results != 1) {
            const int comma = top_level_comma(text);
            result.error = at(comma + 1, QStringLiteral("a formula gives one value: unexpected ','"),
                              QStringLiteral("公式只能给出一个值：意外的 ','"));
            return result;
        }
        result.samples.resize(count);
        for (int i = 0; i < count; ++i) {
            x = i;
            // The division never reaches 1, since that point is the first sample of the next
            // period: a count of 4 gives 0, 0.25, 0.5 and 0.75.
            t = double(i) / count;
            const double y = parser.Eval();
            if (!std::isfinite(y)) {
                const QString where = QString::number(t, 'g', 6);
                result.error = at(0,
                                  QStringLiteral("the formula is not a finite number at t = %1 (sample %2)")
                                      .arg(where)
                                      .arg(i),
                                  QStringLiteral("公式在 t = %1（第 %2 个采样点）处不是有限数值")
                                      .arg(where)
                                      .arg(i));
                // Samples gathered so far are dropped, so that a result never holds both an error
                // and samples.
                result.samples.clear();
                return result;
            }
            result.samples[i] = y;
        }
    } catch (const mu::Parser::exception_type &error) {
        result.error = error_of(error, text);
        result.samples.clear();
    }
    return result;
}

shape_table fit_formula(const QString &text, const fit_options &options, formula_error *error)
{
    // The default count is sample_count, the length that series_of_period and fit_series read
    // through their bare pointers. The error is then written on success too, which clears what the
    // caller had there; the pointer must not be null.
    const formula_samples period = evaluate_formula(text);
    *error = period.error;
    if (!period.error.none())
        return {};
    const auto [low, high] = std::minmax_element(period.samples.begin(), period.samples.end());
    // Tested before the transform: the harmonics of a constant are zero or mere rounding noise,
    // and ratios between noise would mean nothing.
    if (*low == *high) {
        shape_table fit;
        fit.problem = fit_problem::constant;
        return fit;
    }
    return fit_series(series_of_period(period.samples.data()), period.samples.data(), options);
}

} // namespace tonara
