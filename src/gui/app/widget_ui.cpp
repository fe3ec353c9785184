#include "gui/app/widget_ui.h"

#include "core/common/device.h"
#include "gui/app/icon_file.h"
#include "gui/app/ui_building.h"
#include "gui/app/widget.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

#include <iterator>

namespace {

using tonara::make_child;

QFont button_font()
{
    QFont font = tonara::ui_font(tonara::child_points);
    font.setBold(false);
    font.setWeight(QFont::Normal);
    font.setKerning(true);
    return font;
}

QSizePolicy size_policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical,
                        const QWidget *widget)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    return policy;
}

QPushButton *make_button(Widget *window, const char *name, int x, int y)
{
    auto *button = make_child<QPushButton>(window, name, x, y, 55, 45);
    button->setMinimumSize(QSize(0, 45));
    button->setFont(button_font());
    return button;
}

QLineEdit *make_entry(Widget *window, const char *name, int x, int y, int w, int h)
{
    auto *entry = make_child<QLineEdit>(window, name, x, y, w, h);
    entry->setSizePolicy(size_policy(QSizePolicy::Maximum, QSizePolicy::Maximum, entry));
    return entry;
}

void setup_window(Widget *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("Widget"));
    window->setWindowModality(Qt::WindowModal);
    window->setEnabled(true);
    window->resize(520, 610);
    window->setSizePolicy(size_policy(QSizePolicy::Preferred, QSizePolicy::Preferred, window));
    window->setMinimumSize(QSize(520, 610));
    window->setMaximumSize(QSize(520, 610));
    QFont font = tonara::ui_font();
    font.setBold(false);
    font.setWeight(QFont::Normal);
    window->setFont(font);
    // The icon file is looked for in the working folder. Naming a missing file
    // gives an icon without pixels all the same, but showing the window then
    // loads every image format plugin to probe it, a good part of start-up.
    const QString icon_file = QStringLiteral("velmora.ico");
    QIcon icon;
    if (QFileInfo::exists(icon_file) && tonara::add_icon_file(icon, icon_file))
        window->setWindowIcon(icon);
}

QTableView *make_table(Widget *window)
{
    auto *table = make_child<QTableView>(window, "tableView", 10, 10, 241, 141);
    table->setSizePolicy(size_policy(QSizePolicy::Expanding, QSizePolicy::Fixed, table));
    QFont font;
    font.setPointSize(10);
    table->setFont(font);
    table->setFrameShape(QFrame::StyledPanel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setDragEnabled(true);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setGridStyle(Qt::SolidLine);
    // The three columns take 210 of the table's 239 inner pixels. Once the
    // rows scroll, the scroll bar and the row numbers share the rest, so the
    // row numbers are set a little smaller to leave the Phase column whole.
    QFont row_numbers = table->font();
    row_numbers.setPointSize(8);
    table->verticalHeader()->setFont(row_numbers);
    table->setTabKeyNavigation(false); // Tab leaves the table; the arrows move inside it
    return table;
}

} // namespace

void WidgetUi::setup_ui(Widget *window)
{
    setup_window(window);

    tableView = make_table(window);
    about_software = make_button(window, "about_software", 390, 60);
    about_software->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    save_file = make_button(window, "save_file", 328, 60);
    open_file = make_button(window, "open_file", 266, 60);
    clear_signal = make_button(window, "clear_signal", 390, 8);
    del_signal = make_button(window, "del_signal", 328, 8);
    add_signal = make_button(window, "add_signal", 266, 8);
    add_signal->setSizePolicy(
        size_policy(QSizePolicy::Minimum, QSizePolicy::Fixed, add_signal));
    label_2 = make_child<QLabel>(window, "label_2", 10, 157, 161, 16);
    label_3 = make_child<QLabel>(window, "label_3", 10, 377, 161, 16);
    help = make_button(window, "help", 452, 8);
    Quit = make_button(window, "Quit", 452, 60);
    label_fre = make_child<QLabel>(window, "label_fre", 267, 111, 71, 16);
    label_amp = make_child<QLabel>(window, "label_amp", 349, 111, 71, 16);
    label_offset = make_child<QLabel>(window, "label_offset", 430, 111, 71, 16);
    line_freq = make_entry(window, "line_freq", 267, 130, 76, 21);
    line_amp = make_entry(window, "line_amp", 349, 130, 75, 20);
    line_offset = make_entry(window, "line_offset", 430, 130, 76, 20);

    window->setWindowTitle(Widget::tr("Tonara"));
    line_freq->setText(QLatin1String(tonara::startup_frequency.text));
    line_amp->setText(QLatin1String(tonara::startup_amplitude.text));
    line_offset->setText(QLatin1String(tonara::startup_offset.text));

    // Tab goes in reading order: the table, the buttons row by row, the fields.
    QWidget *const chain[] = {tableView, add_signal, del_signal, clear_signal, help,
                              open_file, save_file, about_software, Quit,
                              line_freq, line_amp, line_offset};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);

    QMetaObject::connectSlotsByName(window);
}
