// The bar the game's start-up is measured against: a minimal Qt Widgets
// program that shows a frameless 500 x 500 window cut to bitmap 129 and
// paints the four idle pad pictures (bitmaps 134 to 137), embedded
// uncompressed as the game embeds them.
#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace {

class Board : public QWidget {
public:
    Board() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);  // the pads cover the window
        for (int i = 0; i < 4; ++i) m_pads[i] = QImage(QStringLiteral(":/bench/%1").arg(134 + i));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_pads[0]);
        painter.drawImage(250, 0, m_pads[1]);
        painter.drawImage(0, 250, m_pads[2]);
        painter.drawImage(250, 250, m_pads[3]);
    }

private:
    QImage m_pads[4];
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Board board;
    board.resize(500, 500);
    // Bitmap 129 holds black and white only: the white pixels are the window
    // (the mask is set where the colour is not black).
    const QImage shape(QStringLiteral(":/bench/129"));
    board.setMask(QBitmap::fromImage(shape.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskInColor)));
    board.move(QGuiApplication::primaryScreen()->geometry().center() - QPoint(250, 250));
    board.show();
    return app.exec();
}
