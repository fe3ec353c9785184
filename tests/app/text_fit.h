// Does every text fit the widget that shows it? Measures each text with the
// widget's own font metrics (so with whatever font the program resolves) and
// compares it with the room the widget's style leaves for it.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>

namespace test_support {

namespace fit_detail {

inline QString where(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

inline QString describe(const QWidget *widget, const QString &text, QSize needed, QSize room)
{
    // A line break is written out as \n, so that each finding stays on one line of the report.
    return QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
        .arg(where(widget), QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")))
        .arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height());
}

inline bool fits(QSize needed, QSize room)
{
    return needed.width() <= room.width() && needed.height() <= room.height();
}

inline void check_label(const QLabel *label, QStringList &out)
{
    const QString text = label->text();
    if (text.isEmpty())
        return;
    // contentsRect does not take off the label's own margin, which is kept free on all four sides.
    const QRect room = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    // The windows show plain texts only.
    QSize needed;
    // A wrapped text is laid out in the width there is, with height practically unlimited. Too
    // many lines then show up as too much height, and a single word wider than the label as too
    // much width.
    if (label->wordWrap()) {
        needed = label->fontMetrics()
                     .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text)
                     .size();
    } else {
        // Without flags, size() still breaks at line feeds: the width is that of the longest line,
        // the height that of all lines together.
        needed = label->fontMetrics().size(0, text);
    }
    if (!fits(needed, room.size()))
        out << describe(label, text, needed, room.size());
}

inline void check_button(const QAbstractButton *button, QStringList &out)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    // initFrom copies only what every widget has, such as state, rectangle and palette. These
    // three flags exist on push buttons alone and are copied by hand, because a style may reserve
    // a different frame for a default or flat button.
    if (auto *push = qobject_cast<const QPushButton *>(button)) {
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
    }
    // The style centres the label in the button's contents rectangle, inside
    // the frame.
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // With the mnemonic flag the ampersand that marks a shortcut takes no width: "&Yes" is
    // measured as "Yes".
    QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, text);
    // The icon stands beside the text, so it adds width only: 16 pixels of icon ask for 20 more,
    // the gap of 4 included.
    if (!button->icon().isNull())
        needed += QSize(button->iconSize().width() + 4, 0);
    if (!fits(needed, contents.size()))
        out << describe(button, text, needed, contents.size());
}

// The title sits on the frame's top edge, indented from the left; it must end
// at least as far from the right edge as it starts from the left one.
inline void check_group_box(const QGroupBox *box, QStringList &out)
{
    const QString title = box->title();
    if (title.isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = title;
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    // The style places the title according to the parts named here, so the label has to be among
    // them before its rectangle is asked for.
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                     QStyle::SC_GroupBoxLabel, box);
    const QSize needed(box->fontMetrics().horizontalAdvance(title), box->fontMetrics().height());
    // The left indent is taken off twice, once for each side: a box 200 wide whose title starts at
    // 9 leaves 182. A title starting left of the box counts as starting at 0, so that it cannot
    // gain room.
    const QSize room(box->width() - 2 * qMax(0, label.left()), label.height());
    if (!fits(needed, room))
        out << describe(box, title, needed, room);
}

inline void check_combo_box(const QComboBox *combo, QStringList &out)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    // Every entry is measured, not just the current one, since any of them may be chosen later.
    // The first that does not fit ends the check, so a combo box adds at most one line.
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        const QSize needed = combo->fontMetrics().size(0, text);
        if (!fits(needed, field.size())) {
            out << describe(combo, text, needed, field.size());
            return;
        }
    }
}

inline void check_line_edit(const QLineEdit *edit, QStringList &out)
{
    // The text as displayed, so a password field is measured by its mask characters.
    const QString text = edit->displayText();
    if (text.isEmpty())
        return;
    QStyleOptionFrame option;
    option.initFrom(edit);
    // initFrom sets the rectangle of the whole widget; the style has to start from the contents
    // rectangle instead, or margins set on the widget would count as room.
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
        ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const int horizontal_margin = 2; // the line edit's own inner margin on each side
    const QMargins margins = edit->textMargins();
    // Contents 100 wide with text margins of 3 and 5 leave 100 - 4 - 8 = 88 for the text.
    const QSize room(contents.width() - 2 * horizontal_margin - margins.left() - margins.right(),
                     contents.height() - margins.top() - margins.bottom());
    const QSize needed(edit->fontMetrics().horizontalAdvance(text), edit->fontMetrics().height());
    if (!fits(needed, room))
        out << describe(edit, text, needed, room);
}

inline void check_header(const QHeaderView *header, QStringList &out)
{
    const QAbstractItemModel *model = header->model();
    if (!model)
        return;
    const int count = header->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int section = 0; section < count; ++section) {
        // A hidden section has size 0, so its text would be reported although nobody sees it.
        if (header->isSectionHidden(section))
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        // The rectangle of one section replaces that of the whole header. It can sit at the
        // origin, because only the size of the label area is used.
        option.rect = header->orientation() == Qt::Horizontal
            ? QRect(0, 0, header->sectionSize(section), header->height())
            : QRect(0, 0, header->width(), header->sectionSize(section));
        option.section = section;
        option.orientation = header->orientation();
        option.textAlignment = header->defaultAlignment();
        option.text = model->headerData(section, header->orientation()).toString();
        const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        // Blanks around a centred text may fall outside without cutting a glyph.
        const QString shown = (option.textAlignment & Qt::AlignHCenter) ? option.text.trimmed() : option.text;
        // The header of a column or row that holds a selected cell is bold.
        QFont font = header->font();
        // Bold glyphs are usually wider, so a text that fits with nothing selected may be cut once
        // a cell below it is. The result therefore depends on the selection at the time of the
        // call; without highlighting the font stays as it is.
        if (header->highlightSections() && header->selectionModel()) {
            const QModelIndexList selected = header->selectionModel()->selectedIndexes();
            for (const QModelIndex &index : selected)
                if ((header->orientation() == Qt::Horizontal ? index.column() : index.row()) == section)
                    font.setBold(true);
        }
        const QSize needed = QFontMetrics(font).size(0, shown);
        // The message quotes the untrimmed text, although the size given is that of the trimmed
        // one for a centred header.
        if (!fits(needed, room.size()))
            out << describe(header, option.text, needed, room.size());
    }
}

// A table that never scrolls sideways must show all its columns.
inline void check_table(const QTableView *table, QStringList &out)
{
    // With any other policy the user can scroll to the columns outside the view, so they are not
    // lost.
    if (table->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        return;
    const int columns = table->horizontalHeader()->length();
    // The viewport leaves out the frame, the row header and a visible vertical scroll bar, so this
    // is the width the columns really get.
    const int room = table->viewport()->width();
    if (columns > room)
        out << QStringLiteral("%1: columns need %2 pixels, the visible area has %3")
                   .arg(where(table)).arg(columns).arg(room);
}

} // namespace fit_detail

// One line for each text of top or of its visible descendants that does not
// fit its widget; empty when every text is shown whole.
inline QStringList texts_that_do_not_fit(QWidget *top)
{
    QStringList out;
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    // findChildren returns descendants only, so top has to be added to have its own text checked.
    widgets.prepend(top);
    for (QWidget *widget : widgets) {
        // Asks whether the widget would show if top were shown, so a page hidden on purpose is
        // skipped while a top that is not on screen yet can still be checked.
        if (widget != top && !widget->isVisibleTo(top))
            continue;
        // None of these classes derives from another, so the order of the casts does not matter.
        // Compound widgets need no special care: a table's headers and the line edit inside an
        // editable combo box are descendants too and get their own turn.
        if (auto *label = qobject_cast<QLabel *>(widget))
            fit_detail::check_label(label, out);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            fit_detail::check_button(button, out);
        else if (auto *box = qobject_cast<QGroupBox *>(widget))
            fit_detail::check_group_box(box, out);
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            fit_detail::check_combo_box(combo, out);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            fit_detail::check_line_edit(edit, out);
        else if (auto *header = qobject_cast<QHeaderView *>(widget))
            fit_detail::check_header(header, out);
        else if (auto *table = qobject_cast<QTableView *>(widget))
            fit_detail::check_table(table, out);
    }
    return out;
}

} // namespace test_support
