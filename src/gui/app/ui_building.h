// What the window's and the dialog's builders share: a child created, named
// and placed in one step, and the font family their texts are set in.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

namespace tonara {

// A new child of parent with the given object name and geometry (pixels).
template <typename W>
W *make_child(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *child = new W(parent);
    child->setObjectName(QString::fromLatin1(name));
    child->setGeometry(QRect(x, y, w, h));
    return child;
}

// The window's font family; with points > 0 also its size.
inline QFont ui_font(int points = 0)
{
    QFont font;
    font.setFamily(QString::fromUtf8("宋体"));
    if (points > 0)
        font.setPointSize(points);
    return font;
}

// The size of the buttons', fields' and labels' texts.
constexpr int child_points = 9;

} // namespace tonara
