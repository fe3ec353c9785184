// Holder of the 510 × 422 plot image and its coordinate mappings. Never shown
// itself: the main window paints the image.
#pragma once

#include <QImage>
#include <QWidget>

class graphic : public QWidget
{
    Q_OBJECT

public:
    explicit graphic(QWidget *parent = nullptr);

    QImage image;

public slots:
    int xca(int, unsigned long length);
    int yca(int);
    int xcb(int, unsigned long length);
    int ycb(int);
    void draw_axis();
};
