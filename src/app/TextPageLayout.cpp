#include "app/TextPageLayout.h"

#include "platform/Files.h"

QFont TextItemFont(const TextItem& item)
{
    QFont font(item.Typeface);
    if (item.TypeSize > 0)
        font.setPointSizeF(item.TypeSize / 10.0);
    return font;
}

bool EndsInUpperPng(const QString& path)
{
    int end = int(path.size());
    while (end > 0 && path.at(end - 1).isSpace())
        --end;
    return end >= 3 && QStringView(path).mid(end - 3, 3) == QLatin1String("PNG");
}

QImage LoadBlendPicture(const QString& path)
{
    QImage image = LoadPicture(path.trimmed());
    if (image.isNull())
        return image;
    if (!EndsInUpperPng(path))
        return image;
    // Premultiply with integer truncation: value x alpha / 255 per colour channel.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            line[x] = qRgba(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255, a);
        }
    }
    // The pixels now are premultiplied: say so, so that drawing does not multiply again.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}
