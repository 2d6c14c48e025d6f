#include "app/AboutDlg.h"

#include "app/FileNotes.h"
#include "app/TextPageLayout.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <unistd.h>

namespace {

const char* const kHelpFile = "ConfigFile/splash/Tessarin.chm";

// The page's size as built; pictures and texts are placed within it once.
constexpr int kWidth = 876;
constexpr int kHeight = 410;
// A wrapped text keeps this far from the page's right edge.
constexpr int kEdge = 8;

}  // namespace

bool OpenHelpFile(QWidget* owner)
{
    const QString path = QString::fromLatin1(kHelpFile);
    int descriptor = -1;
    if (OpenRegularFile(path, &descriptor) != FileKind::Regular) {
        MessageBox(owner, LoadLangString(3191), QStringLiteral("Error"));
        return false;
    }
    ::close(descriptor);
    OpenWithViewer(path);
    return true;
}

AboutDlg::AboutDlg(QWidget* parent) : CPageDialog(kTemplateId, parent) {}

AboutDlg::~AboutDlg() = default;

bool AboutDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    resize(kWidth, kHeight);
    const bool english = g_LocalEntry.typeOfLanguadge == QLatin1String("English");
    m_Texts = english ? g_AboutTextsEng : g_AboutTexts;
    m_Pictures = english ? g_AboutPicturesEng : g_AboutPictures;

    for (std::size_t i = 0; i < m_Texts.size(); ++i) {
        const TextItem& item = m_Texts[i];
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(item.Text);
        label->setFont(TextItemFont(item));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setObjectName(QString::number(1000 + i));
        m_TextStatics.push_back(label);
    }
    // A picture named again, in any spelling, is decoded once: the entries share its pixels.
    PicturePage page;
    for (const PictureItem& item : m_Pictures)
        m_Images.push_back(page.Load(item.FilePath, EndsInUpperPng(item.FilePath)));
    NotePictures(page);
    m_DecodedBytes = page.DecodedBytes();
    m_Decodes = page.Decodes();
    m_Inflated = page.InflatedBytes();

    m_HelpButton = new QPushButton(QStringLiteral("使用帮助"), this);
    connect(m_HelpButton, &QPushButton::clicked, this, [this] { OnBnClickedHelp(); });
    m_HelpButton->setVisible(!english);
    PlaceItems();
    return true;
}

void AboutDlg::PlaceItems()
{
    // Percentages of the page as it is now: the page grows with the main window.
    const int w = width();
    const int h = height();
    // A text starts at its place and takes the room its lines need, no less than its box's
    // height; a line longer than the page is wrapped at the page's edge.
    for (std::size_t i = 0; i < m_TextStatics.size() && i < m_Texts.size(); ++i) {
        QLabel* label = m_TextStatics[i];
        const QRect box = TextPageRect(m_Texts[i], w, h);
        label->setWordWrap(false);
        QSize need = label->sizeHint();
        const int room = w - box.left() - kEdge;
        if (need.width() > room && room > 0) {
            label->setWordWrap(true);
            need = QSize(room, label->heightForWidth(room));
        }
        label->setGeometry(
            QRect(box.topLeft(), QSize(need.width(), std::max(box.height(), need.height()))));
    }
    m_PictureRects.clear();
    for (const PictureItem& item : m_Pictures)
        m_PictureRects.push_back(TextPageRect(item, w, h));
    if (m_HelpButton) {
        const int buttonWidth = std::max(120, m_HelpButton->sizeHint().width());
        m_HelpButton->setGeometry(w - buttonWidth - 10, 8, buttonWidth,
                                  std::max(30, m_HelpButton->sizeHint().height()));
    }
}

void AboutDlg::resizeEvent(QResizeEvent* event)
{
    CPageDialog::resizeEvent(event);
    if (IsCreated())
        PlaceItems();
}

void AboutDlg::OnDestroyPage()
{
    m_Texts.clear();
    m_Pictures.clear();
    m_TextStatics.clear();
    m_Images.clear();
    m_PictureRects.clear();
    m_HelpButton = nullptr;
}

void AboutDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t j = 0; j < m_Images.size(); ++j) {
        if (!m_Images[j].isNull())
            painter.drawImage(m_PictureRects[j], m_Images[j]);
    }
}

void AboutDlg::OnBnClickedHelp() { OpenHelpFile(this); }
