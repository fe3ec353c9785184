// render(): the window's plot image or measuring view as RGBA pixels, with
// the application object that drawing text needs.
#include "module_parts.h"

#include "core/signal/plot_builder.h"
#include "measure/measuring_view.h"
#include "plot/plot_render.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tonara::python {

namespace {

// Text in images needs the graphics system, which needs an application
// object. Made once, as tonara-cli makes it: the offscreen platform unless
// the environment names another, text at 96 dots per inch.
std::once_flag application_made;

void toolkit_silent(QtMsgType, const QMessageLogContext &, const QString &) {}

void ensure_application()
{
    std::call_once(application_made, [] {
        if (QCoreApplication::instance())
            return;
        // Only this object gets the offscreen platform: a window the script
        // opens later (with its own toolkit, say) still finds the desktop's.
        const bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
        if (!chosen)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
        // The platform's start-up notes (no runtime directory, ...) would
        // land on a notebook's stderr; the host's own handler comes back after.
        const QtMessageHandler previous = qInstallMessageHandler(toolkit_silent);
        static int argc = 1;
        static char name[] = "tonara";
        static char *argv[] = {name, nullptr};
        // Kept for the life of the process: deleting it at exit would race
        // with the interpreter's own shutdown.
        new QApplication(argc, argv); // widgets: the measuring view is drawn from them
        qInstallMessageHandler(previous);
        if (!chosen)
            qunsetenv("QT_QPA_PLATFORM");
    });
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw std::runtime_error("drawing needs a QGuiApplication, but this process already has "
                                 "a QCoreApplication");
}

// Device pixels per plot pixel, as tonara-cli render --scale takes them.
constexpr int largest_scale = 4;
const QSize smallest_view_size(640, 480);
const QSize largest_view_size(8000, 8000);

// The measuring view of the samples, as tonara-cli render --view measuring
// draws it. Widgets live on the toolkit's own thread only.
QImage measuring_picture(const std::vector<double> &samples, double frequency, QSize size, int scale)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw std::runtime_error("the measuring view needs a QApplication, but this process already has "
                                 "another application object");
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        throw std::runtime_error("the measuring view is drawn on the thread that first drew with tonara only");
    tonara::measuring_view view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setFixedSize(size); // as asked, even below what the layout would like
    view.set_waveform(samples.data(), int(samples.size()), frequency);
    view.show();
    return view.picture(scale);
}

QSize view_size_arg(const py::object &size)
{
    if (!py::isinstance<py::tuple>(size) && !py::isinstance<py::list>(size))
        throw py::type_error("size must be (width, height), not "
                             + std::string(py::str(size.get_type().attr("__name__"))));
    const py::sequence pair = size;
    if (pair.size() != 2)
        throw py::value_error("size must be (width, height) from (640, 480) to (8000, 8000)");
    const std::string range = "(width, height) from (640, 480) to (8000, 8000)";
    const auto width = whole_number_arg(pair[0], "size", 0, largest_view_size.width(), range);
    const auto height = whole_number_arg(pair[1], "size", 0, largest_view_size.height(), range);
    if (width < smallest_view_size.width() || height < smallest_view_size.height())
        throw py::value_error("size must be " + range);
    return QSize(int(width), int(height));
}

} // namespace

py::array_t<std::uint8_t> render(const py::object &given, const py::object &scale_object, const std::string &view,
                                 const py::object &size_object)
{
    if (view != "plots" && view != "measuring")
        throw py::value_error("view must be \"plots\" or \"measuring\", not \"" + view + "\"");
    const bool measuring = view == "measuring";
    const long long scale = whole_number_arg(scale_object, "scale", 1, largest_scale, span(1, largest_scale));
    const QSize view_size = measuring ? view_size_arg(size_object) : QSize(plot_width, plot_height);
    const waveform_source source = source_arg(given, sample_count);
    if (!source.file && !source.is_table) {
        const auto outside = std::count_if(source.samples.begin(), source.samples.end(),
                                           [](double v) { return !(v >= 0 && v <= full_scale); });
        if (outside > 0)
            warn(QStringLiteral("render: %1 of the %2 samples lie outside 0..16383; they are drawn as given, "
                                "so the curve leaves its frame there (a file read is rescaled as the window "
                                "rescales it; rescale samples to 0..16383 to draw them whole)")
                     .arg(outside)
                     .arg(source.samples.size()));
    }
    ensure_application();
    const int width = view_size.width() * int(scale);
    const int height = view_size.height() * int(scale);
    py::array_t<std::uint8_t> pixels({py::ssize_t(height), py::ssize_t(width), py::ssize_t(4)});
    std::uint8_t *out = pixels.mutable_data();
    {
        std::optional<py::gil_scoped_release> unlocked;
        if (!measuring)
            unlocked.emplace();
        const std::vector<double> samples = samples_of(source, true);
        QImage image;
        if (measuring) {
            const double frequency = source.file && source.file->file.frequency ? source.file->file.frequency->value
                                                                                : startup_frequency.value;
            image = measuring_picture(samples, frequency, view_size, int(scale));
        } else {
            image = make_plot_image(qreal(scale));
            plot_builder plots;
            render_plots(image, plots.describe(samples.data(), int(samples.size())));
        }
        // Straight (not premultiplied) alpha, bytes in R, G, B, A order, as
        // image files and array libraries expect them.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < height; ++y)
            std::memcpy(out + std::size_t(y) * width * 4, rgba.constScanLine(y), std::size_t(width) * 4);
    }
    return pixels;
}

} // namespace tonara::python
