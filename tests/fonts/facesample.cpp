// Draws one bar code in a face of each family (bars only and human-readable)
// into one picture: facesample OUT.png [height letter]. Any further arguments
// are "family=fontstring" pairs drawn instead, one picture each as OUT-N.png.
#include "barcodefaces.h"
#include "facerender.h"
#include "tavimo/encoder.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: facesample OUT.png [height]\n");
        return 2;
    }
    if (tavimo::registerBarCodeFaces() != 24) {
        std::fprintf(stderr, "facesample: faces not registered\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString height = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("d");

    struct Sample {
        const char* family;
        tavimo::Mode mode;
        const char32_t* data;
    };
    const Sample samples[] = {
        {"StrivaneAB", tavimo::Mode::SubsetB, U"Bar Code"},
        {"StrivaneABhr", tavimo::Mode::SubsetB, U"Bar Code"},
        {"StrivaneC", tavimo::Mode::SubsetC, U"12345678"},
        {"StrivaneChr", tavimo::Mode::SubsetC, U"12345678"},
    };
    std::vector<QImage> pictures;
    int width = 0;
    int total = 0;
    for (const Sample& s : samples) {
        const tavimo::Encoding e =
            tavimo::Encode(s.data, tavimo::Options{s.mode, false, false, false});
        const QString family = QStringLiteral("%1 %2").arg(QLatin1String(s.family), height);
        QImage bars = tavimo::test::renderText(e.fontString, tavimo::test::barCodeFont(family), 8);
        QImage picture(bars.width(), bars.height() + 22, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        QFont caption(QStringLiteral("DejaVu Sans"));
        caption.setPixelSize(13);
        painter.setFont(caption);
        painter.drawText(QPointF(8, 16), QStringLiteral("\"%1\"").arg(family));
        painter.drawImage(0, 22, bars);
        painter.end();
        width = std::max(width, picture.width());
        total += picture.height() + 10;
        pictures.push_back(picture);
    }
    // The six heights side by side, in the C faces.
    {
        const tavimo::Encoding e =
            tavimo::Encode(U"1234", tavimo::Options{tavimo::Mode::SubsetC, false, false, false});
        std::vector<QImage> heights;
        int rowWidth = 0;
        int rowHeight = 0;
        for (char h : {'a', 'b', 'c', 'd', 'e', 'f'}) {
            const QString family = QStringLiteral("StrivaneC %1").arg(QChar(h));
            heights.push_back(
                tavimo::test::renderText(e.fontString, tavimo::test::barCodeFont(family), 4));
            rowWidth += heights.back().width();
            rowHeight = std::max(rowHeight, heights.back().height());
        }
        QImage row(rowWidth, rowHeight + 22, QImage::Format_RGB32);
        row.fill(Qt::white);
        QPainter painter(&row);
        QFont caption(QStringLiteral("DejaVu Sans"));
        caption.setPixelSize(13);
        painter.setFont(caption);
        painter.drawText(QPointF(8, 16), QStringLiteral("\"StrivaneC a\" to \"StrivaneC f\""));
        int x = 0;
        for (const QImage& p : heights) {
            painter.drawImage(x, 22 + rowHeight - p.height(), p);
            x += p.width();
        }
        painter.end();
        width = std::max(width, row.width());
        total += row.height() + 10;
        pictures.push_back(row);
    }
    QImage sheet(width + 16, total + 10, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int y = 10;
    for (const QImage& p : pictures) {
        painter.drawImage(8, y, p);
        y += p.height() + 10;
    }
    painter.end();
    return sheet.save(out) ? 0 : 1;
}
