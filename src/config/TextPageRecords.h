#pragma once
// Texts and pictures of the splash and About pages. Edges and offsets are percentages of the
// window's width (left, right, offsetX) or height (top, bottom, offsetY).
#include <QString>

struct TextItem
{
    QString Text;
    int TypeSize = 0;
    QString Typeface;
    int staticTop = 0;
    int staticBottom = 0;
    int staticLeft = 0;
    int staticRight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int txtR = 0, txtG = 0, txtB = 0;
    int bgR = 0, bgG = 0, bgB = 0;
};

struct PictureItem
{
    QString FilePath;
    int staticTop = 0;
    int staticBottom = 0;
    int staticLeft = 0;
    int staticRight = 0;
    int offsetX = 0;
    int offsetY = 0;
};
