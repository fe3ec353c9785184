// Widget's side of the measuring view: opening it three ways (a double click
// on the plots, Ctrl+M, the table's context menu) and handing it every
// waveform the window draws, whatever changed the document (an edit, an
// undo, an opened file), so that it shows the very samples of the plots.
#include "gui/app/widget.h"

#include "core/common/text_pair.h"
#include "gui/app/widget_ui.h"
#include "measure/measuring_view.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

const char measuring_settings[] = "measuring.ini"; // beside system.ini
constexpr tonara::text_pair open_text{"Measuring view\tCtrl+M", "测量视图\tCtrl+M"};

} // namespace

void Widget::open_measuring_view()
{
    if (!measuring) {
        measuring = new tonara::measuring_view(this);
        measuring->set_settings_path(QString::fromLatin1(measuring_settings));
    }
    // Fed only while open: catch up with what the window shows now.
    if (!measuring->isVisible()) {
        const std::vector<double> &drawn = document.source()->drawn;
        if (!drawn.empty())
            measuring->set_waveform(drawn.data(), int(drawn.size()), frequency);
        else
            measuring->set_waveform(wave_data.data(), tonara::sample_count, frequency);
    }
    measuring->show();
    measuring->raise();
    measuring->activateWindow();
}

void Widget::feed_measuring_view(const double *samples, int count)
{
    if (measuring && measuring->isVisible())
        measuring->set_waveform(samples, count, frequency);
}

void Widget::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QRect plots(QPoint(10, 175), plot_area.image.size() / plot_area.image.devicePixelRatio());
    if (plots.contains(event->pos()))
        open_measuring_view();
    else
        QWidget::mouseDoubleClickEvent(event);
}

void Widget::setup_measuring_view_entry()
{
    add_table_menu_entries([this](QMenu &menu, int) {
        menu.addAction(tonara::pick(open_text), this, &Widget::open_measuring_view)
            ->setObjectName(QStringLiteral("measuring_view"));
    });
}

tonara::measuring_view *Widget::measuring_view() const { return measuring; }
