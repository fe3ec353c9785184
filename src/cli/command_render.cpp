// render: the plot image the window draws, for reports.
#include "cli/batch.h"
#include "cli/cli_files.h"
#include "cli/cli_harmonics.h"
#include "cli/cli_output.h"
#include "cli/commands.h"

#include "core/output/output_entry.h"
#include "core/signal/plot_builder.h"
#include "measure/measuring_view.h"
#include "plot/plot_render.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

namespace tonara::cli {

namespace {

// Turns one file's samples, or a fundamental with harmonics, into an encoded image. run_render
// checks the options first, then fills the samples, settles the frequency, draws either the plots
// or the measuring view, encodes the picture in memory and hands the bytes to write_output. The
// small readers share one convention: they return false with status already set to the exit code,
// and run_render returns that status at once. A value they leave behind after a failure is not
// used.
const int largest_scale = 4;
const QSize default_view_size(1200, 800);
// Both limits are inclusive, and the default must lie between them, since read_view returns it
// unchecked.
const QSize smallest_view_size(640, 480);
const QSize largest_view_size(8000, 8000);

// run_render fills %1 to %3. The scale range and the default size are written out here, so a
// change to largest_scale or default_view_size has to be made in this text too.
const char help_text[] =
    "Usage: tonara-cli render FILE [--layout LAYOUT] [--column N] [--scale N] -o PLOT.png\n"
    "       tonara-cli render [--harmonic ORDER:PROPORTION:PHASE]... [--scale N] -o PLOT.png\n"
    "       tonara-cli render FILE... [--layout LAYOUT] [--column N] [--scale N]\n"
    "                         --out-dir DIR [-j N]\n"
    "\n"
    "Draws the 510 x 422 plot image exactly as the window draws it: the waveform\n"
    "above, its spectrum below. Outside the two plot frames the image is transparent.\n"
    "\n"
    "  FILE               a .wvt or CSV file, read and rescaled as the window opens it\n"
    "  --harmonic ORDER:PROPORTION:PHASE\n"
    "                     instead of a file: the fundamental plus this harmonic, checked\n"
    "                     as the add dialog checks it (see tonara-cli synth --help);\n"
    "                     with neither, the fundamental alone\n"
    "  --scale N          N = 1..4: an image N times as wide and as high, drawn as the\n"
    "                     window draws on a screen of N device pixels per pixel: the\n"
    "                     same plot, sharp (default 1)\n"
    "  --view measuring   instead of the window's plots: the measuring view, its\n"
    "                     waveform in time and device units, its spectrum in dB and\n"
    "                     the figures info gives, as the window's measuring view shows\n"
    "                     them (--view plots, the default, is the window's image)\n"
    "  --size WxH         the measuring view's size in pixels (default 1200x800)\n"
    "  --frequency TEXT   the time axis's frequency, read as the window's field reads\n"
    "                     it (default: a .wvt file's, else 1 KHz)\n"
    "%1"
    "  -o, --output FILE  the image; its type follows the suffix (.png, .bmp, .ppm, ...;\n"
    "                     PNG without a suffix). An existing file is replaced only once\n"
    "                     the new one is written whole\n"
    "  --out-dir DIR      for several files: each gives DIR/NAME.png, NAME its name\n"
    "                     without the last suffix; -o is then refused\n"
    "%2"
    "  -h, --help         this text\n"
    "%3";

// The image type for a path: its suffix when an image writer knows it.
bool image_format(const QString &path, QByteArray &format, int &status)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Lower case makes PLOT.PNG match, as the writer lists its types in lower case. Only the part
    // after the last dot counts: a.b.BMP gives bmp, and a name without a dot gives png.
    format = suffix.isEmpty() ? QByteArrayLiteral("png") : suffix.toLatin1();
    if (QImageWriter::supportedImageFormats().contains(format))
        return true;
    status = fail(exit_bad_usage,
                  QStringLiteral("render: cannot write images of type \"%1\"; use .png").arg(suffix));
    return false;
}

// The --scale value: a whole number of device pixels per plot pixel.
bool read_scale(const command_line &line, int &scale, int &status)
{
    QString given;
    if (!line.single(QStringLiteral("scale"), given, status))
        return false;
    scale = 1;
    // Absence is tested with is_set, not by an empty text, so an empty value would go on to toInt
    // and be refused there.
    if (!line.is_set(QStringLiteral("scale")))
        return true;
    bool ok = false;
    // Base 10 alone: 2 is accepted, while 0x2 and 1.5 clear ok, and 0 and 5 fail the range test.
    scale = given.toInt(&ok, 10);
    if (ok && scale >= 1 && scale <= largest_scale)
        return true;
    status = fail(exit_bad_usage, QStringLiteral("render: bad --scale \"%1\": expected 1..%2")
                                      .arg(given)
                                      .arg(largest_scale));
    return false;
}

// --view: whether the measuring view is drawn; --size: its size.
bool read_view(const command_line &line, bool &measuring, QSize &size, int &status)
{
    QString view, given;
    if (!line.single(QStringLiteral("view"), view, status) || !line.single(QStringLiteral("size"), given, status))
        return false;
    measuring = view == QLatin1String("measuring");
    if (line.is_set(QStringLiteral("view")) && !measuring && view != QLatin1String("plots")) {
        status = fail(exit_bad_usage, QStringLiteral("render: bad --view \"%1\": expected plots or measuring").arg(view));
        return false;
    }
    size = default_view_size;
    if (!line.is_set(QStringLiteral("size")))
        return true;
    if (!measuring) {
        status = fail(exit_bad_usage, QStringLiteral("render: --size is for --view measuring"));
        return false;
    }
    const QStringList parts = given.split(QLatin1Char('x'));
    bool width_ok = false, height_ok = false;
    // Both flags stay false unless there are exactly two parts, so 1200, 1200x800x2 and 1200X800
    // (the split knows only a small x) all end in the error below.
    if (parts.size() == 2)
        size = QSize(parts[0].toInt(&width_ok, 10), parts[1].toInt(&height_ok, 10));
    // The size is tested as a point in a rectangle of sizes. Built from two corner points, a QRect
    // includes both, so 640x480 and 8000x8000 pass and 639x480 does not.
    const QRect allowed(QPoint(smallest_view_size.width(), smallest_view_size.height()),
                        QPoint(largest_view_size.width(), largest_view_size.height()));
    if (width_ok && height_ok && allowed.contains(QPoint(size.width(), size.height())))
        return true;
    status = fail(exit_bad_usage, QStringLiteral("render: bad --size \"%1\": expected WxH from %2x%3 to %4x%5")
                                      .arg(given)
                                      .arg(smallest_view_size.width())
                                      .arg(smallest_view_size.height())
                                      .arg(largest_view_size.width())
                                      .arg(largest_view_size.height()));
    return false;
}

// The measuring view of the samples, laid out at its size and drawn.
QImage measuring_picture(const std::vector<double> &samples, double frequency, QSize size, int scale)
{
    measuring_view view;
    // Has to be set before show(), or a window would appear on screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setFixedSize(size); // as asked, even below what the layout would like
    view.set_waveform(samples.data(), int(samples.size()), frequency);
    // Showing the widget makes Qt polish it and settle its layout at the fixed size, even with
    // nothing put on screen; picture() has to come after that.
    view.show();
    return view.picture(scale);
}

} // namespace

QList<QCommandLineOption> render_options()
{
    QList<QCommandLineOption> options{
        harmonic_option(), output_option(),
        QCommandLineOption(QStringLiteral("scale"), QStringLiteral("Pixels per plot pixel."),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("view"), QStringLiteral("plots or measuring."), QStringLiteral("VIEW")),
        QCommandLineOption(QStringLiteral("size"), QStringLiteral("The measuring view's size."),
                           QStringLiteral("WxH")),
        QCommandLineOption(QStringLiteral("frequency"), QStringLiteral("The time axis's frequency."),
                           QStringLiteral("TEXT"))};
    options << csv_read_options();
    return options;
}

int run_render(const QStringList &arguments)
{
    command_line line(QStringLiteral("render"), render_options());
    int status = exit_done;
    // The three texts go in with one arg() call, which replaces in a single pass, so a per cent
    // sign inside them is not taken for a marker.
    const QString help = QString::fromUtf8(help_text).arg(
        QLatin1String(csv_options_help), QLatin1String(batch_options_help), QLatin1String(batch_help));
    if (!line.parse_or_help(arguments, help, status))
        return status;

    // No file means synthesis: with no --harmonic either, rows stays empty and the fundamental
    // alone is drawn.
    const bool from_file = !line.positional().isEmpty();
    if (from_file && line.is_set(QStringLiteral("harmonic")))
        return fail(exit_bad_usage, QStringLiteral("render: give a FILE or --harmonic, not both"));
    std::vector<harmonic_value> rows;
    QString output;
    QByteArray format;
    int scale = 1;
    bool measuring = false;
    QSize view_size;
    QString frequency_text;
    // The chain stops at the first failure, whose status is returned, and the input file has not
    // been opened by then. image_format has to follow read_output because it judges the path that
    // one fills in.
    if (!expect_positional(line, from_file ? 1 : 0, QString(), status)
        || !read_harmonics(line, rows, status) || !read_scale(line, scale, status)
        || !read_view(line, measuring, view_size, status)
        || !line.single(QStringLiteral("frequency"), frequency_text, status)
        || !read_output(line, output, status) || !image_format(output, format, status))
        return status;

    csv_options csv;
    if (!read_csv_options(line, from_file ? line.positional().first() : QString(), csv, status))
        return status;
    std::vector<double> samples;
    // Three sources in rising order of weight: this start value, the file's own frequency if it
    // has one, then --frequency.
    double frequency = startup_frequency.value;
    if (from_file) {
        opened_waveform file;
        if (!open_file(line.positional().first(), file, status, csv))
            return status;
        samples = samples_to_draw(file);
        if (file.frequency)
            frequency = file.frequency->value;
    } else {
        // Sized first, because synthesize_once gets only a bare pointer to write through.
        samples.resize(sample_count);
        synthesize_once(rows, samples.data());
    }

    if (line.is_set(QStringLiteral("frequency")))
        frequency = frequency_entry(frequency_text).value;

    QImage image;
    if (measuring) {
        image = measuring_picture(samples, frequency, view_size, scale);
    } else {
        // The scale multiplies both sides: at 3 the 510 x 422 image becomes 1530 x 1266.
        image = make_plot_image(scale);
        plot_builder plots;
        render_plots(image, plots.describe(samples.data(), int(samples.size())));
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly); // bounded: memory, not a file
    // The format is named because a buffer has no file name to tell it from. A failed encoding
    // returns before write_output, so a file already at the path is left alone.
    if (!image.save(&buffer, format.constData())) // bounded: into memory; the file is saved whole
        return fail(exit_failed, QStringLiteral("cannot write %1: the image could not be encoded").arg(output));
    if (!write_output(output, std::string_view(bytes.constData(), std::size_t(bytes.size())), status))
        return status;
    return exit_done;
}

} // namespace tonara::cli
