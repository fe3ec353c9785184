// The hicolor icons made from velmora.ico at build time: every size exists at
// that size, the sizes the .ico holds are its own pixels, and the larger ones
// are its largest image enlarged without blurring its edges.
#include <QImage>
#include <QImageReader>
#include <QtTest>

#include <map>

class tst_icon_sizes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void size_data();
    void size();

private:
    std::map<int, QImage> ico; // the .ico's images by width
};

void tst_icon_sizes::initTestCase()
{
    QImageReader reader(QFINDTESTDATA("../../resources/velmora.ico"), "ico");
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        ico[image.width()] = image;
    }
    QVERIFY(ico.count(64) && ico.count(32) && ico.count(16));
}

void tst_icon_sizes::size_data()
{
    QTest::addColumn<int>("pixels");
    for (int pixels : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", pixels, pixels) << pixels;
}

void tst_icon_sizes::size()
{
    QFETCH(int, pixels);
    const QString file =
        QStringLiteral(TONARA_ICON_DIR "/%1x%1/apps/tonara.png").arg(pixels);
    const QImage made = QImage(file).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!made.isNull(), qPrintable(file));
    QCOMPARE(made.size(), QSize(pixels, pixels));

    const auto own = ico.find(pixels);
    if (own != ico.end()) {
        QCOMPARE(made, own->second);
    } else if (pixels > 64) {
        const QImage &source = ico[64];
        const int factor = pixels / 64;
        for (int y = 0; y < pixels; ++y)
            for (int x = 0; x < pixels; ++x)
                if (made.pixel(x, y) != source.pixel(x / factor, y / factor))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
    } else {
        // Made smaller from the 64-pixel image: the background colour of its
        // corner survives the scaling.
        QCOMPARE(made.pixelColor(0, 0), ico[64].pixelColor(0, 0));
    }
}

QTEST_MAIN(tst_icon_sizes)
#include "tst_icon_sizes.moc"
