#pragma once
// The splash window shown while the configuration loads: texts and bitmaps from SplashXml.
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;

class SplashDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 121;

    // owner: the window the splash belongs to (it stays a window of its own).
    explicit SplashDlg(QWidget* owner = nullptr);
    ~SplashDlg() override;

    // Builds the texts and pictures of g_SplashTexts and g_SplashPictures (not shown yet).
    bool Create();
    bool IsCreated() const { return m_Created; }

    const std::vector<QLabel*>& TextStatics() const { return m_Texts; }
    const std::vector<QLabel*>& PictureStatics() const { return m_Pictures; }

private:
    bool m_Created = false;
    std::vector<QLabel*> m_Texts;
    std::vector<QLabel*> m_Pictures;
};

// The splash of the run; kept until the program ends.
extern std::shared_ptr<SplashDlg> g_Splash;
