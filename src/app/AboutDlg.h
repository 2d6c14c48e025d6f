#pragma once
// The About tab: texts and pictures of the About page in the language of the moment, and the
// help button.
#include "framework/PageBase.h"

#include "config/TextPageRecords.h"

#include <QImage>
#include <vector>

class QLabel;
class QPushButton;

class AboutDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 167;

    explicit AboutDlg(QWidget* parent = nullptr);
    ~AboutDlg() override;

    // Opens the help file; message 3191 when it is missing.
    void OnBnClickedHelp();

    const std::vector<QLabel*>& TextStatics() const { return m_TextStatics; }
    const std::vector<QImage>& Images() const { return m_Images; }
    const std::vector<QRect>& PictureRects() const { return m_PictureRects; }
    QPushButton* HelpButton() const { return m_HelpButton; }
    // The bytes its pictures decoded to, and how many files were decoded.
    long long DecodedBytes() const { return m_DecodedBytes; }
    int Decodes() const { return m_Decodes; }
    // Bytes of PNG image data its pictures inflated.
    long long InflatedBytes() const { return m_Inflated; }

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Texts, pictures and the help button at their places in the page's present size.
    void PlaceItems();

    std::vector<TextItem> m_Texts;
    std::vector<PictureItem> m_Pictures;
    std::vector<QLabel*> m_TextStatics;
    std::vector<QImage> m_Images;  // null where a file could not be read
    std::vector<QRect> m_PictureRects;
    QPushButton* m_HelpButton = nullptr;  // 1147
    long long m_DecodedBytes = 0;
    int m_Decodes = 0;
    long long m_Inflated = 0;
};

// Opens the help file with the desktop's viewer; message 3191 ("Error") when it cannot be
// read. Shared by the About page and the main window's F1.
bool OpenHelpFile(QWidget* owner);
