#include "app/SplashDlg.h"

#include "app/FileNotes.h"
#include "app/TextPageLayout.h"
#include "config/ConfigGlobals.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QScreen>

std::shared_ptr<SplashDlg> g_Splash;

namespace {

// The part of the picture that falls on shown once the whole is scaled to box.
QImage ScaledPart(const QImage& picture, const QRect& box, const QRect& shown)
{
    if (shown == box)
        return picture.scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double sx = double(picture.width()) / box.width();
    const double sy = double(picture.height()) / box.height();
    const QRectF source((shown.x() - box.x()) * sx, (shown.y() - box.y()) * sy,
                        shown.width() * sx, shown.height() * sy);
    const QRect whole = source.toAlignedRect() & picture.rect();
    if (whole.isEmpty())
        return QImage();
    return picture.copy(whole).scaled(shown.size(), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
}

}  // namespace

// The splash is a window of its own, not a child of its owner: it outlives the main window.
// It is opaque with the default background: a translucent one shows the desktop (or black,
// without a compositing window manager) behind the texts, which keep the default colour.
SplashDlg::SplashDlg(QWidget*) : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setAutoFillBackground(true);
    resize(664, 408);
}

SplashDlg::~SplashDlg() = default;

bool SplashDlg::Create()
{
    if (m_Created)
        return true;
    m_Created = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    const int w = width();
    const int h = height();
    for (std::size_t i = 0; i < g_SplashTexts.size(); ++i) {
        const TextItem& item = g_SplashTexts[i];
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(item.Text);
        label->setFont(TextItemFont(item));
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setGeometry(TextPageRect(item, w, h));
        label->setObjectName(QString::number(1000 + i));
        m_Texts.push_back(label);
    }
    // A picture named again, in any spelling, is decoded and scaled once: the labels share its
    // pixels. Only bitmap files: the splash leaves other pictures empty.
    PicturePage page({"bmp"});
    QHash<QString, QPixmap> scaled;
    const QRect window(0, 0, w, h);
    for (std::size_t j = 0; j < g_SplashPictures.size(); ++j) {
        const PictureItem& item = g_SplashPictures[j];
        const QRect box = TextPageRect(item, w, h);
        // Only what the window shows is scaled: a box may reach ten times past its edges.
        const QRect shown = box & window;
        auto* label = new QLabel(this);
        label->setGeometry(shown.isEmpty() ? box : shown);
        label->setObjectName(QString::number(1020 + j));
        const QImage bitmap = page.Load(item.FilePath);
        if (!bitmap.isNull() && !shown.isEmpty()) {
            const QString key = QStringLiteral("%1 %2,%3,%4,%5 %6,%7")
                                    .arg(bitmap.cacheKey())
                                    .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                    .arg(shown.x() - box.x()).arg(shown.y() - box.y());
            if (!scaled.contains(key))
                scaled.insert(key, QPixmap::fromImage(ScaledPart(bitmap, box, shown)));
            label->setPixmap(scaled[key]);
        }
        m_Pictures.push_back(label);
    }
    NotePictures(page);
    m_DecodedBytes = page.DecodedBytes();
    m_Decodes = page.Decodes();
    return true;
}

void SplashDlg::closeEvent(QCloseEvent* event)
{
    for (QLabel* label : m_Pictures)
        label->clear();
    QWidget::closeEvent(event);
}
