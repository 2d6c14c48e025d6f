#pragma once
// Placing the texts and pictures of the splash and About pages: edges and offsets are whole
// percentages of the window, each product divided separately (integer division).
#include "config/TextPageRecords.h"

#include <QFont>
#include <QRect>
#include <QString>

template <typename Item>
QRect TextPageRect(const Item& item, int width, int height)
{
    const int dx = item.offsetX * width / 100;
    const int dy = item.offsetY * height / 100;
    const int left = item.staticLeft * width / 100 + dx;
    const int top = item.staticTop * height / 100 + dy;
    const int right = item.staticRight * width / 100 + dx;
    const int bottom = item.staticBottom * height / 100 + dy;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The item's own font: TypeSize in tenths of a point, the face Typeface.
QFont TextItemFont(const TextItem& item);

// True when the path, trailing blanks removed, ends in upper-case "PNG": such a picture is drawn
// premultiplied for alpha blending (PicturePage::Load), any other as it was read.
bool EndsInUpperPng(const QString& path);
