#include "app/SplashDlg.h"

#include "app/TextPageLayout.h"
#include "config/ConfigGlobals.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QScreen>

std::shared_ptr<SplashDlg> g_Splash;

namespace {

// Only bitmap files: the splash shows BMP pictures and leaves others empty.
QImage LoadBitmapFile(const QString& path)
{
    QImageReader reader(path.trimmed());
    if (reader.format() != "bmp")
        return QImage();
    return reader.read();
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
    // A picture named again is decoded and scaled once: the labels share its pixels.
    QHash<QString, QImage> decoded;
    QHash<QString, QPixmap> scaled;
    for (std::size_t j = 0; j < g_SplashPictures.size(); ++j) {
        const PictureItem& item = g_SplashPictures[j];
        const QRect rect = TextPageRect(item, w, h);
        auto* label = new QLabel(this);
        label->setGeometry(rect);
        label->setObjectName(QString::number(1020 + j));
        const QString path = item.FilePath.trimmed();
        if (!decoded.contains(path))
            decoded.insert(path, LoadBitmapFile(path));
        const QImage& bitmap = decoded[path];
        if (!bitmap.isNull() && !rect.isEmpty()) {
            const QString key = QStringLiteral("%1x%2 ").arg(rect.width()).arg(rect.height()) + path;
            if (!scaled.contains(key))
                scaled.insert(key, QPixmap::fromImage(bitmap.scaled(
                                       rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
            label->setPixmap(scaled[key]);
        }
        m_Pictures.push_back(label);
    }
    return true;
}
