#include "app/AboutDlg.h"

#include "app/TextPageLayout.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const char* const kHelpFile = "ConfigFile/splash/Tessarin.chm";

// The page's size as built; pictures and texts are placed within it once.
constexpr int kWidth = 876;
constexpr int kHeight = 410;

}  // namespace

bool OpenHelpFile(QWidget* owner)
{
    QFile file(QString::fromLatin1(kHelpFile));
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox(owner, LoadLangString(3191), QStringLiteral("Error"));
        return false;
    }
    file.close();
    OpenWithViewer(file.fileName());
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

    const int w = width();
    const int h = height();
    for (std::size_t i = 0; i < m_Texts.size(); ++i) {
        const TextItem& item = m_Texts[i];
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(item.Text);
        label->setFont(TextItemFont(item));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(TextPageRect(item, w, h));
        label->setObjectName(QString::number(1000 + i));
        m_TextStatics.push_back(label);
    }
    for (const PictureItem& item : m_Pictures) {
        m_PictureRects.push_back(TextPageRect(item, w, h));
        m_Images.push_back(LoadBlendPicture(item.FilePath));
    }

    m_HelpButton = new QPushButton(QStringLiteral("使用帮助"), this);
    m_HelpButton->setGeometry(w - 130, 8, 120, 30);
    connect(m_HelpButton, &QPushButton::clicked, this, [this] { OnBnClickedHelp(); });
    m_HelpButton->setVisible(!english);
    return true;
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
