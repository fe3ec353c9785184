// The floor of the window's start-up on the toolkit: a plain widget of the
// same style, size and kind of title with one Chinese label, shown at once.
// tonara's start-up to the mapped window and its memory are measured
// against it.
#include <QApplication>
#include <QLabel>
#include <QStyleFactory>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QApplication app(argc, argv);
    QWidget window;
    window.resize(520, 610);
    window.setWindowTitle(QStringLiteral("Tonara"));
    QLabel label(QString::fromUtf8("谐波合成"), &window);
    label.move(20, 20);
    window.show();
    return app.exec();
}
