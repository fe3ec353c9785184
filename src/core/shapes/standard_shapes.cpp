/*
 * Turns a named standard waveform and its parameter values into sampled periods and harmonic
 * series. A table lists the shapes; the rest picks its formula by comparing the shape's name.
 * Waveforms made of straight pieces become a polyline, from which both the samples and the exact
 * integrals are computed; an empty polyline sends the caller on to the curved shapes' own
 * formulas. Fitting takes both results from the same settings. Values are used unchecked by the
 * sampling and series code, so they should pass the settings check first.
 */
#include "core/shapes/standard_shapes.h"

#include <cmath>

namespace tonara {

namespace {

constexpr double pi = 3.14159265358979323846;

// A period drawn as straight pieces: points with t from 0 to 1, in order;
// two points at one t make a jump. The wrap from t = 1 to 0 may jump too.
struct point
{
    double t;
    double y;
};
using polyline = std::vector<point>;

// Positions in the settings' values, following the order of each shape's parameter list below;
// reordering a list changes which value a formula reads.
enum parameter_slot { first = 0, second = 1, third = 2 };

// The name strings are also the keys compared in the formulas, so renaming an entry or adding one
// needs a matching branch there. The numbers in each parameter are lowest, highest and default.
const std::vector<standard_shape> shapes = {
    {"square", {"Square", "方波"}, {}},
    {"pulse", {"Pulse", "脉冲波"}, {{"duty", {"Duty (%)", "占空比 (%)"}, 0.1, 99.9, 25.0, false, false}}},
    {"triangle",
     {"Triangle", "三角波"},
     {{"symmetry", {"Symmetry (%)", "对称度 (%)"}, 0.0, 100.0, 50.0, false, false}}},
    {"sawtooth", {"Sawtooth", "锯齿波"}, {{"falling", {"Falling", "下降沿"}, 0.0, 1.0, 0.0, true, true}}},
    {"half-wave", {"Half-wave rectified sine", "半波整流正弦"}, {}},
    {"trapezoid",
     {"Trapezoid", "梯形波"},
     {{"rise", {"Rise (of the period)", "上升（占周期）"}, 0.0, 1.0, 0.125, false, false},
      {"high", {"High (of the period)", "高电平（占周期）"}, 0.0, 1.0, 0.375, false, false},
      {"fall", {"Fall (of the period)", "下降（占周期）"}, 0.0, 1.0, 0.125, false, false}}},
    {"staircase", {"Staircase", "阶梯波"}, {{"steps", {"Steps", "阶数"}, 2.0, 64.0, 4.0, true, false}}},
    {"exponential",
     {"Exponential rise and decay", "指数充放电"},
     {{"tau", {"Time constant (of the period)", "时间常数（占周期）"}, 0.001, 10.0, 0.1, false, false}}},
    {"sinc", {"Sinc", "抽样函数 sinc"}, {{"zeros", {"Zeros each side", "单侧零点数"}, 1.0, 49.0, 8.0, true, false}}},
    {"gaussian",
     {"Gaussian", "高斯脉冲"},
     {{"width", {"Width σ (of the period)", "宽度 σ（占周期）"}, 0.005, 0.5, 0.1, false, false}}},
};

bool is(const shape_settings &settings, const char *name)
{
    return qstrcmp(settings.shape->name, name) == 0;
}

// Needs one value per parameter of the shape. Levels are not normalised: the pulse runs from 0 to
// 1, the staircase from 0 to steps − 1.
polyline polyline_of(const shape_settings &settings)
{
    const std::vector<double> &v = settings.values;
    if (is(settings, "square"))
        return {{0, 1}, {0.5, 1}, {0.5, -1}, {1, -1}};
    if (is(settings, "pulse")) {
        const double duty = v[first] / 100.0;
        return {{0, 1}, {duty, 1}, {duty, 0}, {1, 0}};
    }
    if (is(settings, "triangle")) {
        const double rise = v[first] / 100.0;
        if (rise <= 0.0)
            return {{0, 1}, {1, -1}};
        // With three points a rise of 1 would end the line at −1, and the wrap at t = 0 would
        // average −1 and −1. Ending at 1 gives the true middle, 0.
        if (rise >= 1.0)
            return {{0, -1}, {1, 1}};
        return {{0, -1}, {rise, 1}, {1, -1}};
    }
    if (is(settings, "sawtooth"))
        return v[first] != 0.0 ? polyline{{0, 1}, {1, -1}} : polyline{{0, -1}, {1, 1}};
    if (is(settings, "trapezoid")) {
        // Durations add up to positions: the defaults 0.125, 0.375 and 0.125 give corners at
        // 0.125, 0.5 and 0.625, leaving 0.375 of the period at −1.
        const double top = v[first], down = top + v[second], bottom = down + v[third];
        return {{0, -1}, {top, 1}, {down, 1}, {bottom, -1}, {1, -1}};
    }
    if (is(settings, "staircase")) {
        const int steps = int(v[first]);
        polyline line;
        // One tread's end and the next one's start come from the same division, so their t compare
        // equal and count as a jump. Four steps give levels 0, 1, 2, 3, each a quarter long.
        for (int j = 0; j < steps; ++j)
            line.insert(line.end(), {{double(j) / steps, double(j)}, {double(j + 1) / steps, double(j)}});
        return line;
    }
    return {};
}

// Exact: each straight piece p + s·(t − a) on [a, b] integrates in closed form.
harmonic_series series_of_polyline(const polyline &line)
{
    harmonic_series series(series_length);
    // Starting at order 1 leaves out the mean and keeps w above zero for the divisions below.
    for (int k = 1; k < series_length; ++k) {
        const double w = 2.0 * pi * k;
        const complex_value minus_iw(0.0, -w);
        complex_value sum = 0.0;
        for (size_t j = 0; j + 1 < line.size(); ++j) {
            const point a = line[j], b = line[j + 1];
            // A jump has no width: it adds nothing to the integral and would make the slope divide
            // by zero.
            if (!(b.t > a.t))
                continue;
            const double slope = (b.y - a.y) / (b.t - a.t);
            // Integration by parts of the line times e^{−iwt}: the slope term is what remains
            // after the first boundary term.
            auto antiderivative = [&](double t) {
                const complex_value e = std::exp(complex_value(0.0, -w * t));
                return (a.y + slope * (t - a.t)) * e / minus_iw + slope * e / (w * w);
            };
            sum += antiderivative(b.t) - antiderivative(a.t);
        }
        // For the square at order 1 the sum is 2/(iπ), which this factor turns into 4/π, a plain
        // sine.
        series[k] = complex_value(0.0, 2.0) * sum; // the sine convention's a·e^{iφ}
    }
    return series;
}

std::vector<double> samples_of_polyline(const polyline &line, int count)
{
    std::vector<double> out(count, 0.0);
    for (size_t j = 0; j + 1 < line.size(); ++j) {
        const point a = line[j], b = line[j + 1];
        if (!(b.t > a.t))
            continue;
        // Both ends are included, so neighbouring pieces write a shared sample twice and the later
        // one stays. With duty 25 and count 8, sample 2 is first 1, then 0; the pass below makes
        // it 0.5.
        for (int i = int(std::ceil(a.t * count)); i < count && double(i) / count <= b.t; ++i) {
            const double t = double(i) / count;
            out[i] = a.y + (b.y - a.y) * (t - a.t) / (b.t - a.t);
        }
    }
    // Where the line jumps, the middle of both sides.
    for (size_t f = 0; f < line.size();) {
        // f to l is a run of points at one t. A plain corner is a run of one, whose average is its
        // own value.
        size_t l = f;
        while (l + 1 < line.size() && line[l + 1].t == line[f].t)
            ++l;
        const double position = line[f].t * count;
        // A jump between two samples needs no middle value. Points at t = 1 belong to sample 0 of
        // the next period, and would index past the end.
        if (line[f].t < 1.0 && position == std::floor(position)) {
            // Before the first point comes the end of the previous period: a sawtooth's sample 0
            // is (1 + −1) / 2 = 0.
            const double before = f == 0 ? line.back().y : line[f].y;
            out[int(position)] = (before + line[l].y) / 2.0;
        }
        f = l + 1;
    }
    return out;
}

// The settled response to a ±1 square: the factor 2 / (1 + a) makes each half start where the
// other ends. For tau 0.1 it swings between about −0.987 and 0.987.
double rc_response(double t, double tau)
{
    const double a = std::exp(-0.5 / tau);
    if (t < 0.5)
        return 1.0 - 2.0 * std::exp(-t / tau) / (1.0 + a);
    return -(1.0 - 2.0 * std::exp(-(t - 0.5) / tau) / (1.0 + a));
}

double sinc(double x)
{
    // The limit at zero, where the quotient would be 0/0.
    return x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
}

} // namespace

const std::vector<standard_shape> &standard_shapes()
{
    return shapes;
}

// The match is exact; an unknown name gives null. The pointer leads into the table itself.
const standard_shape *find_shape(const QString &name)
{
    for (const standard_shape &shape : shapes) {
        if (name == QLatin1String(shape.name))
            return &shape;
    }
    return nullptr;
}

// Keeps a pointer to the shape, not a copy, so the shape must outlive the settings.
shape_settings default_settings(const standard_shape &shape)
{
    shape_settings settings{&shape, {}};
    for (const shape_parameter &parameter : shape.parameters)
        settings.values.push_back(parameter.start);
    return settings;
}

QString settings_problem(const shape_settings &settings, bool english)
{
    const std::vector<shape_parameter> &parameters = settings.shape->parameters;
    for (size_t j = 0; j < parameters.size(); ++j) {
        const shape_parameter &p = parameters[j];
        const double value = settings.values[j];
        const bool whole_enough = !p.whole || value == std::floor(value);
        // Written as a negated range test so that NaN, which fails every comparison, is rejected
        // too.
        if (!(value >= p.lowest && value <= p.highest) || !whole_enough) {
            const QString range = QStringLiteral("%1..%2").arg(p.lowest).arg(p.highest);
            if (english)
                return QStringLiteral("%1 must be %2 from %3").arg(QLatin1String(p.name),
                                                                    p.whole ? QStringLiteral("a whole number")
                                                                            : QStringLiteral("a number"),
                                                                    range);
            return QStringLiteral("%1 须为 %2 之间的%3")
                .arg(QString::fromUtf8(p.label.chinese), range,
                     p.whole ? QStringLiteral("整数") : QStringLiteral("数值"));
        }
    }
    // A larger sum would put corners beyond t = 1: three values of 0.5 pass their own ranges but
    // end at 1.5.
    if (is(settings, "trapezoid") && settings.values[0] + settings.values[1] + settings.values[2] > 1.0)
        return english ? QStringLiteral("rise, high and fall together must not exceed the period (1)")
                       : QStringLiteral("上升、高电平与下降之和不能超过一个周期 (1)");
    return QString();
}

std::vector<double> shape_samples(const shape_settings &settings, int count)
{
    const polyline line = polyline_of(settings);
    if (!line.empty())
        return samples_of_polyline(line, count);
    std::vector<double> out(count);
    // Sinc and gaussian are centred on t = 0.5. With 8 zeros the sinc argument starts at −8 and
    // stops just short of 8.
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        if (is(settings, "half-wave"))
            out[i] = std::max(std::sin(2.0 * pi * t), 0.0);
        else if (is(settings, "exponential"))
            out[i] = rc_response(t, settings.values[first]);
        else if (is(settings, "sinc"))
            out[i] = sinc(2.0 * settings.values[first] * (t - 0.5));
        else if (is(settings, "gaussian"))
            out[i] = std::exp(-(t - 0.5) * (t - 0.5) / (2.0 * settings.values[first] * settings.values[first]));
    }
    return out;
}

harmonic_series shape_series(const shape_settings &settings)
{
    const polyline line = polyline_of(settings);
    if (!line.empty())
        return series_of_polyline(line);
    harmonic_series series(series_length);
    if (is(settings, "half-wave")) {
        // max(sin, 0) is half of sin + |sin|: the first part gives this 0.5, and |sin| holds only
        // even orders, so the other odd orders stay zero.
        series[1] = 0.5;
        for (int k = 2; k < series_length; k += 2)
            series[k] = complex_value(0.0, -2.0 / (pi * (k * k - 1.0))); // −cos kθ
        return series;
    }
    if (is(settings, "exponential")) {
        // A square through a first-order low-pass of that time constant.
        const double tau = settings.values[first];
        // Each odd order of the square, 4/(πk), is divided by 1 + iωτ, matching the samples of
        // rc_response. At order 1 with tau 0.1 the amplitude falls from 1.273 to about 1.078.
        for (int k = 1; k < series_length; k += 2)
            series[k] = (4.0 / (pi * k)) / complex_value(1.0, 2.0 * pi * k * tau);
        return series;
    }
    // No closed form for one period of these: a dense sampling.
    const std::vector<double> period = shape_samples(settings, sample_count);
    return series_of_period(period.data());
}

shape_table fit_shape(const shape_settings &settings, const fit_options &options)
{
    const std::vector<double> target = shape_samples(settings, sample_count);
    return fit_series(shape_series(settings), target.data(), options);
}

} // namespace tonara
