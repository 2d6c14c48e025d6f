/*
 * Reads the texts and pictures of a page from one XML file into two lists. ReadTextPage loads the
 * document under the TextPage bounds, checks the record counts, then fills one working item per
 * list and appends a copy of it for each element. Positions and colours come from attributes of
 * sub-elements, the remaining fields from child text, both through the field tables. Since the
 * working item is reused, the order of elements in the file matters.
 */
#include "config/ConfigXml.h"
#include "config/XmlFields.h"

using namespace xmlfields;

namespace {

// One template serves both item types because their six position members have the same names.
template <class R>
const FieldList<R>& PositionFields()
{
    static const FieldList<R> fields{
        Int("staticTop", &R::staticTop),       Int("staticBottom", &R::staticBottom),
        Int("staticLeft", &R::staticLeft),     Int("staticRight", &R::staticRight),
        Int("offsetX", &R::offsetX),           Int("offsetY", &R::offsetY),
    };
    return fields;
}

const FieldList<TextItem>& TextColorFields()
{
    static const FieldList<TextItem> fields{
        Int("txtR", &TextItem::txtR),
        Int("txtG", &TextItem::txtG),
        Int("txtB", &TextItem::txtB),
    };
    return fields;
}

const FieldList<TextItem>& BackgroundFields()
{
    static const FieldList<TextItem> fields{
        Int("bgR", &TextItem::bgR),
        Int("bgG", &TextItem::bgG),
        Int("bgB", &TextItem::bgB),
    };
    return fields;
}

// Text has its macros expanded, while Typeface, like a picture's FilePath, is taken as written.
const FieldList<TextItem>& TextChildFields()
{
    static const FieldList<TextItem> fields{
        MacroText("Text", &TextItem::Text),
        Int("TypeSize", &TextItem::TypeSize),
        Text("Typeface", &TextItem::Typeface),
    };
    return fields;
}

const FieldList<PictureItem>& PictureChildFields()
{
    static const FieldList<PictureItem> fields{
        Text("FilePath", &PictureItem::FilePath),
    };
    return fields;
}

// Stores the attributes of the item's first child of that name; false when it is missing.
template <class R>
bool ReadSubElement(R& item, const TiXmlElement& element, const char* name,
                    const FieldList<R>& fields)
{
    const TiXmlElement* child = element.FirstChildElement(name);
    if (!child)
        return false;
    // The result is ignored on purpose of the contract: a child without attributes still counts as
    // present, and the item keeps its current numbers.
    ReadAttributes(item, *child, fields);
    return true;
}

// Percentages of the window beyond these place nothing visible; they only overflow the layout.
constexpr int kMaxPercent = 1000;

// Both ends are allowed: -1000 and 1000 pass, 1001 does not. Negative values are valid, so an item
// may start outside the window.
template <class R>
bool PositionInRange(const R& item)
{
    for (int value : {item.staticTop, item.staticBottom, item.staticLeft, item.staticRight,
                      item.offsetX, item.offsetY}) {
        if (value < -kMaxPercent || value > kMaxPercent)
            return false;
    }
    return true;
}

// Checks text and background together, so it must run after both have been read. 0 and 255 pass,
// 256 and -1 fail.
bool ColoursInRange(const TextItem& item)
{
    for (int value : {item.txtR, item.txtG, item.txtB, item.bgR, item.bgG, item.bgB}) {
        if (value < 0 || value > 255)
            return false;
    }
    return true;
}

}  // namespace

bool CConfigXml::ReadTextPosition(TextItem& item, const TiXmlElement& element)
{
    return ReadSubElement(item, element, "Position", PositionFields<TextItem>());
}

bool CConfigXml::ReadPicturePosition(PictureItem& item, const TiXmlElement& element)
{
    return ReadSubElement(item, element, "Position", PositionFields<PictureItem>());
}

bool CConfigXml::ReadTextColor(TextItem& item, const TiXmlElement& element)
{
    return ReadSubElement(item, element, "txtColor", TextColorFields());
}

bool CConfigXml::ReadBackgroundColor(TextItem& item, const TiXmlElement& element)
{
    return ReadSubElement(item, element, "bakgrndColor", BackgroundFields());
}

// Items are appended to what the lists already hold. After a false return they may contain the
// items read before the one that failed, so a caller should not take them as a complete page.
bool CConfigXml::ReadTextPage(const QString& path, std::vector<TextItem>& texts,
                              std::vector<PictureItem>& pictures, FileRefusal* refusal)
{
    TiXmlDocument document;
    const FileBounds& bounds = filebounds::TextPage;
    if (!LoadDocument(path, document, bounds, refusal))
        return false;
    // A document without a root element is a page with nothing on it, not an error.
    const TiXmlElement* textContainer = document.RootElement();
    if (!textContainer)
        return true;
    // Pictures are in a second top-level element beside the root, not inside it, hence the sibling
    // search.
    const TiXmlElement* pictureContainer = textContainer->NextSiblingElement("SplashBitmap");

    // Items inherit what they omit from the previous item, so a file can give the font once.
    if (RefuseRecords(RecordKind::Texts, (long long)CountChildElements(*textContainer), bounds,
                      refusal) ||
        (pictureContainer &&
         RefuseRecords(RecordKind::Pictures, (long long)CountChildElements(*pictureContainer),
                       bounds, refusal)))
        return false;
    // Declared outside the loop so that values carry over: if the first item gives TypeSize 20 and
    // the second has no TypeSize, the second gets 20 as well.
    TextItem text;
    for (const TiXmlElement* e = textContainer->FirstChildElement(); e;
         e = e->NextSiblingElement()) {
        // The three sub-elements are required in every item, even though their attributes may be
        // left out and inherited. The range checks come last because they test the merged result.
        // These failures return false without filling refusal.
        if (!ReadTextPosition(text, *e) || !ReadTextColor(text, *e) ||
            !ReadBackgroundColor(text, *e) || !PositionInRange(text) || !ColoursInRange(text))
            return false;
        ReadChildren(text, *e, TextChildFields());
        // Checked before the copy is appended, so an overlong text does not enter the list.
        if (RefuseLongText({&text.Text, &text.Typeface}, bounds, refusal))
            return false;
        texts.push_back(text);
    }
    if (pictureContainer) {
        // Starts from defaults, so the first picture inherits nothing from the texts; later ones
        // inherit from the picture before.
        PictureItem picture;
        for (const TiXmlElement* e = pictureContainer->FirstChildElement(); e;
             e = e->NextSiblingElement()) {
            if (!ReadPicturePosition(picture, *e) || !PositionInRange(picture))
                return false;
            ReadChildren(picture, *e, PictureChildFields());
            if (RefuseLongText({&picture.FilePath}, bounds, refusal))
                return false;
            pictures.push_back(picture);
        }
    }
    return true;
}
