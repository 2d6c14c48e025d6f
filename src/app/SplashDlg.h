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
    // The bytes its pictures decoded to, and how many files were decoded.
    long long DecodedBytes() const { return m_DecodedBytes; }
    int Decodes() const { return m_Decodes; }

protected:
    // The labels let their pictures go: the splash stays for the run, its pixels need not.
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_Created = false;
    long long m_DecodedBytes = 0;
    int m_Decodes = 0;
    std::vector<QLabel*> m_Texts;
    std::vector<QLabel*> m_Pictures;
};

// The splash of the run; kept until the program ends.
extern std::shared_ptr<SplashDlg> g_Splash;
