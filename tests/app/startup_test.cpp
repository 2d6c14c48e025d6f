// Start-up behind the splash, the loader's failures and the three shut-down paths.
#include "ShellFixture.h"

#include "app/SplashDlg.h"
#include "app/TessarinApp.h"
#include "automation/MyUdp.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "framework/LangString.h"
#include "platform/Files.h"
#include "platform/NestedLoop.h"
#include "platform/UdpSocket.h"
#include "support/FileSizeLimit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Drives the program's start-up, shut-down, help key and UDP links against a temporary
// installation and checks what they leave behind: message boxes, files and globals such as
// g_XmlLoaded, g_Splash and g_LocalEntry. A typical test builds a ShellFixture, changes files or
// the language in its installation, calls Start() and then reads the results. The changes have to
// come before Start(), because the configuration is loaded there. Start() blocks while it runs, so
// whatever must be seen meanwhile is looked at from a QTimer. The globals outlive a single test,
// so a test that depends on one sets or clears it first.
const QString kStartupLocalEntry = QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml");

// Relative luminance of a pixel (sRGB).
double Luminance(QRgb pixel)
{
    // Undoes the sRGB gamma curve, which is linear near black and a power above: 10 / 255 = 0.0392
    // still takes the division, 11 / 255 = 0.0431 takes the power.
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white yields 1 and black 0, the range that Contrast() starts
    // from.
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
           0.0722 * channel(qBlue(pixel));
}

// The contrast ratio between the darkest and the lightest pixel of the area: 1 when it is one
// colour, 21 for black on white.
double Contrast(const QImage& image, const QRect& area)
{
    // The start values are the wrong way round on purpose, so that the first pixel replaces both.
    // An area wholly outside the image leaves them as they are and gives 0.05 / 1.05, about 0.05,
    // which fails a lower bound instead of passing unseen.
    double darkest = 1, lightest = 0;
    // Clipping keeps pixel() within the image. QRect's bottom() and right() are the last row and
    // column inside it, hence the <= in the loops.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const double l = Luminance(image.pixel(x, y));
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    }
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    return (lightest + 0.05) / (darkest + 0.05);
}

// The window as a screen without a compositing window manager shows it: over black.
QImage OverBlack(QWidget& window)
{
    // The format has no alpha channel, so whatever the window leaves transparent keeps the black
    // of the fill and counts in the contrast.
    QImage shown(window.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter painter(&shown);
    painter.drawPixmap(0, 0, window.grab());
    return shown;
}

}  // namespace

TEST(Startup, WithoutSplashFileTheWindowIsReadyAfterTheLoader)
{
    ShellFixture shell;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(shell.Start());
    // Even with no splash to show, Start() must not come back before 100 ms have passed.
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_TRUE(g_XmlLoaded);
    EXPECT_TRUE(shell.Dlg().StartupDone());
    // The splash object exists without its file too; it is just not shown. The assertion stops the
    // test before the next line would dereference a null pointer.
    ASSERT_TRUE(g_Splash);
    EXPECT_FALSE(g_Splash->isVisible());
    EXPECT_FALSE(g_SeriesList.empty());
    EXPECT_EQ(shell.Dlg().windowTitle(), g_FrameInfo.Title);
    EXPECT_EQ(shell.boxes.Count(), 0u);
    // The sample's last choices are Chinese: that module is the resource module.
    EXPECT_EQ(LoadLangString(3007), QStringLiteral("型号选择"));
}

TEST(Startup, SplashFileShowsTheSplashForThreeSeconds)
{
    ShellFixture shell;
    // Both files must be in place before Start(): the description of the splash and the picture it
    // names. Without them the splash stays hidden, as the test above checks.
    ASSERT_TRUE(shell.installation.CopySample(QStringLiteral("ConfigFile/ConfigXML/SplashXml.xml")));
    ASSERT_TRUE(shell.installation.CopySample(QStringLiteral("ConfigFile/splash/Splash.bmp")));
    bool visibleMeanwhile = false;
    int textsMeanwhile = 0;
    std::vector<double> contrasts;
    // Looked at once it is up, however long a busy machine takes to get there.
    QTimer look;
    // Runs inside the event loop that Start() keeps going. Ticks before the splash is up return
    // early; the first one that finds it visible stops the timer, so the texts are measured once.
    // A second pass would append to contrasts again and break the count compared below.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!g_Splash || !g_Splash->isVisible())
            return;
        look.stop();
        visibleMeanwhile = true;
        textsMeanwhile = int(g_Splash->TextStatics().size());
        const QImage shown = OverBlack(*g_Splash);
        for (const QLabel* text : g_Splash->TextStatics())
            contrasts.push_back(Contrast(shown, text->geometry()));
    });
    look.start(20);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(shell.Start());
    // The splash holds Start() back for its full three seconds, so the time is measured around the
    // whole call.
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_TRUE(visibleMeanwhile);
    EXPECT_EQ(textsMeanwhile, int(g_SplashTexts.size()));
    EXPECT_GT(textsMeanwhile, 0);
    EXPECT_FALSE(g_Splash->isVisible());
    // Each text can be read where it stands (4.5 is the usual bound for body text).
    ASSERT_EQ(int(contrasts.size()), textsMeanwhile);
    for (std::size_t i = 0; i < contrasts.size(); ++i)
        EXPECT_GE(contrasts[i], 4.5) << "text " << i;
}

TEST(Startup, TheWindowCarriesTheProgramIconInTheSmallAndBigSizes)
{
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    // availableSizes() lists the sizes the icon really holds. pixmap() alone would not tell, since
    // it may scale another size down to the one asked for.
    const QList<QSize> sizes = shell.Dlg().windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_FALSE(shell.Dlg().windowIcon().pixmap(32, 32).isNull());
}

TEST(Startup, ABrokenConfigurationFileEndsTheProgramWithItsMessage)
{
    // Rows with two values take the default content, which breaks off inside a tag and so cannot
    // be parsed. The row with a third value parses but lacks what the window needs.
    struct Case
    {
        const char* file;
        int id;
        const char* content = "<ModelXml><Series";
    };
    const Case cases[] = {
        {"ConfigFile/ConfigXML/ModelXml.xml", 3590},
        {"ConfigFile/ConfigXML/FrameXml.xml", 3591},
        // Well-formed but without its release and tabs: the window would come up blank.
        {"ConfigFile/ConfigXML/FrameXml.xml", 3591, "<FrameXml Title=\"T\"/>"},
        {"ConfigFile/ConfigXML/GraduationXml.xml", 3592},
        {"ConfigFile/ConfigXML/AutoSetFlowXml.xml", 3593},
        {"ConfigFile/ConfigXML/AboutTextXmlEng.xml", 3594},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ShellFixture shell;
        // Replaces one file of the installation; the others stay as the fixture laid them out, so
        // the box can be put down to this file.
        shell.installation.WriteFile(QString::fromLatin1(c.file), c.content);
        // The start-up gives up as the loader ends, not at its time limit (whose message, 9105,
        // would name no file).
        EXPECT_FALSE(shell.Start());
        EXPECT_FALSE(g_XmlLoaded);
        ASSERT_EQ(shell.boxes.Count(), 1u);
        EXPECT_EQ(shell.boxes.Last().caption, QStringLiteral("error"));
        // section('/', -1) is the part after the last slash, here for instance "ModelXml.xml". The
        // row with id 3594 is let off naming its file, but its text must still not be empty.
        EXPECT_TRUE(shell.boxes.Last().text.contains(QString::fromLatin1(c.file).section('/', -1)) ||
                    c.id == 3594)
            << shell.boxes.Last().text.toStdString();
        EXPECT_FALSE(shell.boxes.Last().text.isEmpty());
        EXPECT_FALSE(shell.Dlg().isVisible());
    }
}

// A file over one of its bounds: the file's message, then on its own line the bound it broke.
TEST(Startup, AFileOverABoundEndsTheProgramWithItsMessageAndTheBound)
{
    // Builds a file's bulk from one repeated element. Called with a bound plus one, it gives the
    // smallest content that must be refused.
    auto times = [](const char* piece, long long n) { return QByteArray(piece).repeated(int(n)); };
    struct Case
    {
        const char* file;
        QByteArray content;
        const char* reason;
    };
    // The contents are computed from the bounds while the reasons are spelt out, so a changed
    // bound shows up here as a different message. The size row holds maxBytes spaces plus the 7
    // characters of the comment's delimiters, so it is 7 bytes too large whatever the parser makes
    // of it.
    const Case cases[] = {
        {"ModelXml.xml",
         "<ModelXml><S SeriesName=\"s\"><M modelName=\"m\">" +
             times("<V version=\"1\"/>", filebounds::Catalogue.versions + 1) + "</M></S></ModelXml>",
         "It holds more than 16000 versions."},
        {"FrameXml.xml",
         "<FrameXml Release=\"User\"><Tab>" + times("<T releaseName=\"User\"/>", filebounds::Frame.entries + 1) +
             "</Tab></FrameXml>",
         "It holds more than 1000 entries."},
        {"GraduationXml.xml", "<!--" + QByteArray(int(filebounds::Sensors.maxBytes), ' ') + "-->",
         "It is larger than 4194304 bytes."},
        {"AutoSetFlowXml.xml", "<Flow name=\"f\">" + times("<Step/>", filebounds::Flows.steps + 1) + "</Flow>",
         "It holds more than 10000 steps."},
        {"AboutTextXmlEng.xml", "<Page/><SplashBitmap>" +
             times("<P><Position/></P>", filebounds::TextPage.pictures + 1) + "</SplashBitmap>",
         "It holds more than 64 pictures."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ShellFixture shell;
        // Set before Start(), because the expected endings below are the English texts.
        shell.UseLanguage("English");
        shell.installation.WriteFile(QStringLiteral("ConfigFile/ConfigXML/") + QString::fromLatin1(c.file),
                                     c.content);
        EXPECT_FALSE(shell.Start());
        ASSERT_EQ(shell.boxes.Count(), 1u);
        const QString text = shell.boxes.Last().text;
        // endsWith() fixes the order as well as the words: the file's own message, a line break,
        // then the reason with nothing after it.
        EXPECT_TRUE(text.endsWith(QStringLiteral("The program ends.\n") + QString::fromLatin1(c.reason)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.file).section(QLatin1Char('.'), 0, 0)))
            << text.toStdString();
    }
}

// A version of a line the program does not know would start on rules it has not got: the
// start-up ends, naming the version and the line.
TEST(Startup, ACatalogueWithAnUnknownLineEndsTheProgramNamingIt)
{
    ShellFixture shell;
    shell.UseLanguage("English");
    const QString models = QStringLiteral("ConfigFile/ConfigXML/ModelXml.xml");
    QByteArray xml = ReadFileBytes(shell.installation.Path(models));
    const QByteArray cavel = R"(typeDlgDevInfo="DevInfo_Cavel")";
    // The replacement must hit exactly one version. If the sample changed, the test would stop
    // here instead of starting an unaltered catalogue.
    ASSERT_EQ(xml.count(cavel), 1);
    xml.replace(cavel, R"(typeDlgDevInfo="DevInfo_Cavel2")");
    shell.installation.WriteFile(models, xml);
    EXPECT_FALSE(shell.Start());
    EXPECT_FALSE(g_XmlLoaded);
    ASSERT_EQ(shell.boxes.Count(), 1u);
    const QString text = shell.boxes.Last().text;
    EXPECT_TRUE(text.contains(QStringLiteral("ModelXml.xml"))) << text.toStdString();
    // The leading line break checks that the reason stands on a line of its own after the file's
    // message.
    EXPECT_TRUE(text.contains(QStringLiteral("\nIt holds a model of a device line the program does not know: ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" V1.0 (DevInfo_Cavel2)."))) << text.toStdString();
}

// Splash entries that name one picture share one decoded picture; when the splash closes (it
// stays for the run) its labels let the pixels go.
TEST(Startup, ASplashPictureNamedManyTimesIsDecodedOnce)
{
    ShellFixture shell;
    const QString splash = QStringLiteral("ConfigFile/ConfigXML/SplashXml.xml");
    ASSERT_TRUE(shell.installation.CopySample(splash));
    ASSERT_TRUE(shell.installation.CopySample(QStringLiteral("ConfigFile/splash/Splash.bmp")));
    // The sample names the picture once; as many more entries as the bound leaves.
    QByteArray pictures;
    // Counting starts at 1 for the entry the sample already has: with a bound of 64 this adds 63,
    // which makes 64 in all. One more would be refused as over the bound.
    for (long long i = 1; i < filebounds::TextPage.pictures; ++i)
        pictures += "<P><Position staticTop=\"4\" staticBottom=\"60\" staticLeft=\"10\" "
                    "staticRight=\"90\"/><FilePath>ConfigFile/splash/Splash.bmp</FilePath></P>";
    QByteArray content = ReadFileBytes(shell.installation.Path(splash));
    // The new entries go in just before the closing tag, so they become siblings of the sample's
    // own entry.
    content.replace("</SplashBitmap>", pictures + "</SplashBitmap>");
    shell.installation.WriteFile(splash, content);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(g_Splash);
    ASSERT_EQ(g_Splash->PictureStatics().size(), std::size_t(filebounds::TextPage.pictures));
    // All the entries name the same path, so a count above 1 would mean that the picture was
    // decoded again for a later label.
    EXPECT_EQ(g_Splash->Decodes(), 1);
    EXPECT_FALSE(g_Splash->isVisible());
    for (const QLabel* label : g_Splash->PictureStatics())
        EXPECT_TRUE(label->pixmap().isNull());

    // The same splash built again, as it stands before it closes.
    SplashDlg again;
    ASSERT_TRUE(again.Create());
    again.show();
    ASSERT_EQ(again.PictureStatics().size(), std::size_t(filebounds::TextPage.pictures));
    // Copies of a QPixmap that share their pixels have the same cacheKey(), while a picture
    // decoded separately gets another. Equal keys therefore prove the sharing.
    const qint64 first = again.PictureStatics().front()->pixmap().cacheKey();
    for (const QLabel* label : again.PictureStatics()) {
        // Checked before the key, since null pixmaps would also compare equal to one another.
        ASSERT_FALSE(label->pixmap().isNull());
        EXPECT_EQ(label->pixmap().cacheKey(), first);
    }
    // Closing must empty the labels although the dialog and its labels live on; the loop below
    // reads them afterwards.
    again.close();
    for (const QLabel* label : again.PictureStatics())
        EXPECT_TRUE(label->pixmap().isNull());
}

TEST(Startup, TheProgramEndsAfterTheLoaderMessage)
{
    TempInstallation installation;
    MessageBoxRecorder boxes;
    installation.WriteFile(QStringLiteral("ConfigFile/ConfigXML/ModelXml.xml"), "not xml");
    // The application object is used directly here to reach its exit code. It is declared after
    // the installation and the recorder, so it is destroyed before them.
    CTessarinApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 2);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("ModelXml.xml")));
}

TEST(Startup, AMissingLastChoicesFileIsNoError)
{
    ShellFixture shell;
    // The fixture lays the file out, so it is removed between building the fixture and calling
    // Start().
    QFile::remove(shell.installation.Path(kStartupLocalEntry));
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(shell.boxes.Count(), 0u);
    // With no file the language stays empty, and the text checked next still comes out in Chinese,
    // so that is what an empty choice falls back to.
    EXPECT_EQ(g_LocalEntry.typeOfLanguadge, QString());
    EXPECT_EQ(LoadLangString(3007), QStringLiteral("型号选择"));
}

TEST(Shutdown, CloseBoxAndCancelWriteTheLastChoicesOkDoesNot)
{
    {
        ShellFixture shell;
        ASSERT_TRUE(shell.Start());
        // Removed after the start-up has read it: if the file is there again later, the shut-down
        // wrote it. The blocks below use the same means, and a fixture of their own so that one
        // path cannot affect the next.
        QFile::remove(shell.installation.Path(kStartupLocalEntry));
        // Changed in memory alone, so finding this name in the file shows that the current choices
        // were written and not the ones loaded.
        g_LocalEntry.nameOfSeries = QStringLiteral("Closed series");
        shell.Dlg().close();
        EXPECT_TRUE(shell.Dlg().Ended());
        EXPECT_EQ(shell.Dlg().Result(), IDCANCEL);
        LocalEntryRecord written;
        ASSERT_TRUE(CConfigXml::ReadLocalEntry(shell.installation.Path(kStartupLocalEntry), written));
        EXPECT_EQ(written.nameOfSeries, QStringLiteral("Closed series"));
        // The language modules are freed on this path.
        EXPECT_EQ(LoadLangString(3007), QString());
    }
    {
        ShellFixture shell;
        ASSERT_TRUE(shell.Start());
        QFile::remove(shell.installation.Path(kStartupLocalEntry));
        shell.Dlg().OnBnClickedCancel();
        EXPECT_EQ(shell.Dlg().Result(), IDCANCEL);
        EXPECT_TRUE(QFile::exists(shell.installation.Path(kStartupLocalEntry)));
    }
    {
        ShellFixture shell;
        ASSERT_TRUE(shell.Start());
        QFile::remove(shell.installation.Path(kStartupLocalEntry));
        // The counterpart of the two paths above: the dialog ends with IDOK and the removed file
        // must stay away.
        shell.Dlg().OnBnClickedOk();
        EXPECT_TRUE(shell.Dlg().Ended());
        EXPECT_EQ(shell.Dlg().Result(), IDOK);
        EXPECT_FALSE(QFile::exists(shell.installation.Path(kStartupLocalEntry)));
    }
}

TEST(Shutdown, LastChoicesThatCannotBeWrittenAreReportedAndTheOldFileStays)
{
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    // Kept as raw bytes for the comparison at the end; an empty file would make that comparison
    // worthless.
    const QByteArray before = ReadFileBytes(shell.installation.Path(kStartupLocalEntry));
    ASSERT_FALSE(before.isEmpty());
    g_LocalEntry.nameOfSeries = QString(300, QLatin1Char('S'));
    {
        // The limit lives for this block alone, so it covers the write during close() and not the
        // reads below. The 300 characters of the series name keep the new content far above 16.
        FileSizeLimit full(16);
        ASSERT_TRUE(full.Active());
        shell.Dlg().close();
    }
    // A failed write is reported but does not keep the dialog open.
    EXPECT_TRUE(shell.Dlg().Ended());
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_FALSE(shell.boxes.Last().text.isEmpty());
    EXPECT_TRUE(shell.boxes.Last().text.contains(QStringLiteral("LocalEntry.xml")));
    // Compares the whole content, so a write that had truncated or partly overwritten the old file
    // would show.
    EXPECT_EQ(ReadFileBytes(shell.installation.Path(kStartupLocalEntry)), before);
}

TEST(Shutdown, DoModalRunsUntilAShutDownPath)
{
    ShellFixture shell;
    auto dlg = std::make_unique<CTessarinDlg>();
    bool shown = false;
    // Start-up is over once the window shows; then it is closed as the user would.
    QTimer poll;
    poll.setInterval(50);
    // DoModal() does not return until the dialog ends, so the close has to come from a timer
    // within its loop. The timer stops itself before closing, so the dialog is closed once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dlg->isVisible())
            return;
        shown = true;
        poll.stop();
        dlg->close();
    });
    poll.start();
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(QFile::exists(shell.installation.Path(kStartupLocalEntry)));
}

TEST(Help, F1WithoutTheHelpFileShowsMessage3191)
{
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    EXPECT_FALSE(shell.Dlg().OnHelpInfo());
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3191));
    EXPECT_EQ(shell.boxes.Last().caption, QStringLiteral("Error"));

    QString opened;
    // The handler stands in for the viewer and notes the path. It captures a local by reference,
    // so the previous handler must be put back before the test returns.
    const ViewerHandler previous =
        SetViewerHandler([&](const QString& path) { opened = path; return true; });
    shell.installation.WriteFile(QStringLiteral("ConfigFile/splash/Tessarin.chm"), "help");
    EXPECT_TRUE(shell.Dlg().OnHelpInfo());
    EXPECT_TRUE(opened.endsWith(QStringLiteral("Tessarin.chm")));
    // Still the one box from the first call: opening the help added none.
    EXPECT_EQ(shell.boxes.Count(), 1u);
    SetViewerHandler(previous);
}

TEST(UdpLinks, TheFactoryReleaseListensToItsPeerOnly)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(shell.boxes.Count(), 0u);
    ASSERT_TRUE(g_RemoteUdp.m_Socket.IsOpen());
    ASSERT_TRUE(g_CalibratorUdp.m_Socket.IsOpen());
    const unsigned short port = g_RemoteUdp.m_Socket.LocalPort();

    UdpSocket peer;
    ASSERT_TRUE(peer.Bind(0, QStringLiteral("127.0.0.1")));
    g_RemoteUdp.m_ReceivedText.clear();
    ASSERT_GT(peer.SendTo("<Step CommandStr=\"x\"/>", QStringLiteral("127.0.0.1"), port), 0);
    // Datagrams arrive through the event loop, so the test keeps it running until the text is
    // there, for 10 seconds at most.
    EXPECT_TRUE(RunNestedLoopUntil([] { return !g_RemoteUdp.m_ReceivedText.isEmpty(); }, 10000));
    EXPECT_EQ(g_RemoteUdp.m_ReceivedText, QStringLiteral("<Step CommandStr=\"x\"/>"));

    // A sender other than the configured control system is not listened to.
    g_RemoteUdp.m_RemoteAddress = "127.0.0.2";
    g_RemoteUdp.m_ReceivedText.clear();
    ASSERT_GT(peer.SendTo("<Step/>", QStringLiteral("127.0.0.1"), port), 0);
    // The condition is never true, so this waits the full 300 ms. That gives the datagram time to
    // arrive before its absence is checked.
    RunNestedLoopUntil([] { return false; }, 300);
    EXPECT_TRUE(g_RemoteUdp.m_ReceivedText.isEmpty());
}

// A port another program holds: one box, naming the port and the link; the other link opens.
TEST(UdpLinks, ATakenPortShowsOneBoxNamingThePortAndTheLink)
{
    // The two rows swap the roles: the link whose port is taken in one row is the link that must
    // open in the other.
    const struct
    {
        const char* key;
        const char* link;
        CMyUdp* taken;
        CMyUdp* other;
    } cases[] = {{"myPort", "远程控制", &g_RemoteUdp, &g_CalibratorUdp},
                 {"mc6myPort", "校准器", &g_CalibratorUdp, &g_RemoteUdp}};
    for (const auto& c : cases) {
        // Takes a free port and keeps it for the whole pass; it must still be bound when Start()
        // tries to open the link.
        UdpSocket holder;
        ASSERT_TRUE(holder.Bind(0));
        const QByteArray port = QByteArray::number(holder.LocalPort());
        ShellFixture shell(QStringLiteral("Factory"));
        const QString entry = shell.installation.Path(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"));
        const QByteArray key(c.key);
        QByteArray choices = ReadFileBytes(entry);
        // The replacement matches an entry of 0 and nothing else. The assertion after it catches a
        // sample that holds another value, which would leave the port unconfigured.
        choices.replace("<" + key + ">0</" + key + ">", "<" + key + ">" + port + "</" + key + ">");
        ASSERT_TRUE(choices.contains(port));
        shell.installation.WriteFile(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"), choices);
        ASSERT_TRUE(shell.Start());
        ASSERT_EQ(shell.boxes.Count(), 1u) << c.key;
        const QString text = shell.boxes.Texts().front();
        EXPECT_TRUE(text.contains(QString::fromLatin1(port)) && text.contains(QString::fromUtf8(c.link)))
            << text.toStdString();
        EXPECT_FALSE(c.taken->m_Socket.IsOpen());
        EXPECT_TRUE(c.other->m_Socket.IsOpen());
    }
}

TEST(UdpLinks, TheUserReleaseOpensNone)
{
    // The socket is a global that an earlier test may have left open; closed first, it can be open
    // below only if this start opened it.
    g_RemoteUdp.m_Socket.Close();
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    EXPECT_FALSE(g_RemoteUdp.m_Socket.IsOpen());
    EXPECT_EQ(shell.boxes.Count(), 0u);
}
