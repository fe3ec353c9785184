// shape(), formula(), fit() and period(): shapes and records as harmonic
// tables, and one period out of a record of many.
#include "module_parts.h"

#include "core/capture/period_extract.h"
#include "core/shapes/formula.h"
#include "core/shapes/standard_shapes.h"

#include <cstring>

namespace tonara::python {

// --- shapes as tables ------------------------------------------------------

namespace {

py::array_t<double> array_of(const std::vector<double> &values)
{
    py::array_t<double> out = new_samples(values.size());
    std::memcpy(out.mutable_data(), values.data(), values.size() * sizeof(double));
    return out;
}

fit_options fit_options_arg(int orders, bool sigma)
{
    if (orders < 2 || orders > 99)
        throw py::value_error("orders must be 2..99, not " + std::to_string(orders));
    return {orders, sigma};
}

table_fit table_fit_of(const shape_table &fit)
{
    if (!fit.ok())
        raise_value_error(problem_text(fit, true), std::string());
    table_fit out;
    out.table = harmonic_list(fit.rows);
    py::list clamped;
    for (int order : fit.clamped)
        clamped.append(order);
    out.figures["rotation_degrees"] = fit.rotation_degrees;
    out.figures["rotation_samples"] = fit.rotation_samples;
    out.figures["clamped"] = clamped;
    out.figures["recovered"] = fit.recovered;
    out.figures["table_rms"] = fit.figures.table_rms;
    out.figures["table_largest"] = fit.figures.table_largest;
    out.figures["band_rms"] = fit.figures.band_rms;
    out.figures["band_largest"] = fit.figures.band_largest;
    out.target = array_of(fit.target);
    out.wave = array_of(fit.wave);
    return out;
}

} // namespace

table_fit shape_call(const std::string &name, const py::kwargs &given)
{
    const standard_shape *shape = find_shape(QString::fromStdString(name));
    if (!shape) {
        std::string names;
        for (const standard_shape &s : standard_shapes())
            names += std::string(names.empty() ? "" : ", ") + s.name;
        throw py::value_error("unknown shape \"" + name + "\" (one of " + names + ")");
    }
    shape_settings settings = default_settings(*shape);
    int orders = 99;
    bool sigma = false;
    for (const auto &item : given) {
        const std::string key = py::str(item.first);
        if (key == "orders") {
            orders = item.second.cast<int>();
            continue;
        }
        if (key == "sigma") {
            sigma = item.second.cast<bool>();
            continue;
        }
        std::size_t index = shape->parameters.size();
        for (std::size_t j = 0; j < shape->parameters.size(); ++j) {
            if (key == shape->parameters[j].name)
                index = j;
        }
        if (index == shape->parameters.size())
            throw py::type_error(name + " takes no parameter " + key);
        settings.values[index] = shape->parameters[index].flag ? double(item.second.cast<bool>())
                                                               : item.second.cast<double>();
    }
    const QString problem = settings_problem(settings, true);
    if (!problem.isEmpty())
        raise_value_error(problem, std::string());
    const fit_options options = fit_options_arg(orders, sigma);
    shape_table fit;
    {
        py::gil_scoped_release unlocked;
        fit = fit_shape(settings, options);
    }
    return table_fit_of(fit);
}

table_fit formula_call(const std::string &text, int orders, bool sigma)
{
    const fit_options options = fit_options_arg(orders, sigma);
    formula_error error;
    shape_table fit;
    {
        py::gil_scoped_release unlocked;
        fit = fit_formula(QString::fromStdString(text), options, &error);
    }
    if (!error.none())
        raise_value_error(error.text(true), std::string());
    return table_fit_of(fit);
}

// --- one period out of a record of many -------------------------------------

namespace {

// None or "auto": found from the record; a number: about that many periods.
period_options period_options_arg(const py::object &periods)
{
    period_options options;
    if (periods.is_none())
        return options;
    if (py::isinstance<py::str>(periods)) {
        if (periods.cast<std::string>() != "auto")
            throw py::value_error("periods must be None, \"auto\" or a number of at least 1.5");
        return options;
    }
    options.periods = periods.cast<double>();
    if (!(options.periods >= least_periods))
        throw py::value_error("periods must be None, \"auto\" or a number of at least 1.5");
    return options;
}

extracted_period extract_call(const py::object &given, const py::object &periods)
{
    const period_options options = period_options_arg(periods);
    const std::vector<double> samples = samples_arg(given, figure_samples_limit);
    extracted_period period;
    {
        py::gil_scoped_release unlocked;
        period = extract_period(samples.data(), int(samples.size()), options);
    }
    if (!period.ok())
        raise_value_error(period_problem_text(period, true), std::string());
    return period;
}

py::dict period_figures(const extracted_period &period)
{
    py::dict figures;
    figures["periods"] = period.periods;
    figures["period_samples"] = period.period_samples;
    figures["whole_periods"] = period.whole_periods;
    figures["confidence"] = period.confidence;
    figures["spread_percent"] = period.spread_percent;
    figures["range_min"] = period.range_min;
    figures["range_max"] = period.range_max;
    return figures;
}

} // namespace

record_period period_call(const py::object &given, const py::object &periods)
{
    const extracted_period period = extract_call(given, periods);
    return {array_of(period.samples), period_figures(period)};
}

table_fit fit_call(const py::object &given, const py::object &periods, int orders, bool sigma)
{
    const fit_options options = fit_options_arg(orders, sigma);
    if (!periods.is_none()) {
        const extracted_period period = extract_call(given, periods);
        shape_table fit;
        {
            py::gil_scoped_release unlocked;
            fit = fit_period(period.samples.data(), sample_count, options);
        }
        table_fit out = table_fit_of(fit);
        out.figures["period"] = period_figures(period);
        return out;
    }
    const std::vector<double> samples = samples_arg(given, figure_samples_limit);
    shape_table fit;
    {
        py::gil_scoped_release unlocked;
        fit = fit_period(samples.data(), int(samples.size()), options);
    }
    return table_fit_of(fit);
}

} // namespace tonara::python
