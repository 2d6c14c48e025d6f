/*
 * Turns text records into fonts and checks how picture paths end.
 */
#include "app/TextPageLayout.h"

QFont TextItemFont(const TextItem& item)
{
    QFont font(item.Typeface);
    // Qt rejects point sizes of zero or less, so those keep the default; 125 gives 12.5.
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

