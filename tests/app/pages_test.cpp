// Model selection's lists, pictures and ports; the About page; placing text-page items; the
// tab containers' key tables.
#include "ShellFixture.h"

#include "app/TextPageLayout.h"
#include "config/ConfigGlobals.h"
#include "devsim/Devices.h"
#include "framework/LangString.h"
#include "platform/Pictures.h"
#include "tabs/DebugDlg.h"
#include "tabs/SettingDlg.h"
#include "tabs/MonitorDlg.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

// Runs the pages inside a real main window set up by the shell fixture and compares their widgets
// with the globals that start-up fills, such as g_SeriesList, g_Selection and the About lists.
// Configuration files are replaced before Start, which reads them; catalogue records are changed
// in place after it. Rows are then changed or handlers called directly, and the recorded message
// boxes tell a reported failure from a silent one. The text-page and tab-container tests need no
// main window.
TEST(ModelSelection, ListsRestoreTheLastChoiceAndShowTheProfileAndPorts)
{
    ShellFixture shell;
    // Made before Start, so that port 9 already exists when the page lists the ports; the COM9
    // check below rests on it.
    devsim::RegularDevice device(shell.installation.PortsFolder(), 9);
    ASSERT_TRUE(shell.Start());
    ModelSelectDlg& page = shell.Dlg().ModelSelect();
    ASSERT_EQ(page.SeriesList()->count(), int(g_SeriesList.size()));
    const SeriesRecord& series = g_SeriesList[std::size_t(g_Selection.seriesIndex)];
    EXPECT_EQ(series.SeriesName, g_LocalEntry.nameOfSeries);
    EXPECT_EQ(page.ModelList()->currentItem()->text(), g_LocalEntry.nameOfModel);
    EXPECT_EQ(page.ProfileName(), series.models[std::size_t(g_Selection.modelIndex)]
                                      .versions.front()
                                      .seiralPortType);
    EXPECT_EQ(page.SettingField(0)->text(), QString::number(page.Profile().BaudRate));
    EXPECT_EQ(page.SettingField(2)->text(), page.Profile().Parity);
    EXPECT_GE(page.PortList()->findText(QStringLiteral("COM9")), 0);
    EXPECT_EQ(page.StartButton()->text(), LoadLangString(3004));

    // Choosing the model loads both pictures of the sample; painting only draws them.
    shell.installation.CopySample(series.SeriesBitmap);
    // Copied because the row changes below move g_Selection.modelIndex.
    const int chosen = g_Selection.modelIndex;
    const ModelRecord& model = series.models[std::size_t(chosen)];
    shell.installation.CopySample(model.modelBitmap);
    // Painting with the file already in place must still leave the image null, which shows that
    // drawing loads nothing.
    page.grab();
    EXPECT_TRUE(page.ModelImage().isNull());
    ASSERT_GE(page.ModelList()->count(), 2);
    // Setting the row that is already current raises no change signal, so the test goes to another
    // row and back: from row 0 to 1 and back to 0, or from row 2 to 0 and back to 2.
    page.ModelList()->setCurrentRow(chosen == 0 ? 1 : 0);
    page.ModelList()->setCurrentRow(chosen);
    EXPECT_FALSE(page.SeriesImage().isNull());
    EXPECT_FALSE(page.ModelImage().isNull());
    EXPECT_EQ(shell.boxes.Count(), 0u);
}

TEST(ModelSelection, AnUnknownLastSeriesSelectsTheFirstSeriesAndModel)
{
    ShellFixture shell;
    // The entry names a series the catalogue lacks and gives no model, so both indices must fall
    // back to 0 rather than stay unset.
    shell.installation.WriteFile(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"),
                                 "<?xml version=\"1.0\"?><LocalEntry><nameOfSeries>Gone</nameOfSeries>"
                                 "</LocalEntry>");
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(g_Selection.seriesIndex, 0);
    EXPECT_EQ(g_Selection.modelIndex, 0);
    EXPECT_EQ(shell.Dlg().ModelSelect().SeriesList()->currentRow(), 0);
}

TEST(ModelSelection, AnEmptyCatalogueLeavesEverythingEmpty)
{
    ShellFixture shell;
    shell.installation.WriteFile(QStringLiteral("ConfigFile/ConfigXML/ModelXml.xml"),
                                 "<?xml version=\"1.0\"?><ModelXml></ModelXml>");
    ASSERT_TRUE(shell.Start());
    ModelSelectDlg& page = shell.Dlg().ModelSelect();
    // With no series the indices are -1, so code that indexes g_SeriesList must check them first:
    // cast to std::size_t, -1 becomes a huge subscript.
    EXPECT_EQ(g_Selection.seriesIndex, -1);
    EXPECT_EQ(g_Selection.modelIndex, -1);
    EXPECT_EQ(page.SeriesList()->count(), 0);
    EXPECT_EQ(page.PortList()->count(), 0);
    // Painting must also cope with no selection.
    page.grab();
    page.OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3026));
}

TEST(ModelSelection, AProfileMissingFromFrameXmlGivesMessage3028Once)
{
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    ModelSelectDlg& page = shell.Dlg().ModelSelect();
    SeriesRecord& series = g_SeriesList[std::size_t(g_Selection.seriesIndex)];
    ASSERT_GE(series.models.size(), 2u);
    // All models get the same unknown profile name, so the later move from row 1 to row 0 changes
    // the model but not the name.
    for (ModelRecord& model : series.models)
        model.versions.front().seiralPortType = QStringLiteral("COMforNothing");
    page.ModelList()->setCurrentRow(1);
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3028));
    EXPECT_EQ(page.PortList()->count(), 0);
    // The same profile name again: no new look-up, no new message.
    page.ModelList()->setCurrentRow(0);
    EXPECT_EQ(shell.boxes.Count(), 1u);
}

// The horizontal offset is a percentage too and shifts both edges: left (10 + 5)% of 400 is 60,
// right (60 + 5)% of 400 is 260. Vertically, 5% and 15% of 300 give 15 and 45. QRect's right() and
// bottom() name the last pixel inside, hence the + 1.
TEST(TextPages, ItemsArePlacedByPercentagesOfTheWindow)
{
    TextItem item;
    item.staticLeft = 10;
    item.staticRight = 60;
    item.staticTop = 5;
    item.staticBottom = 15;
    item.offsetX = 5;
    const QRect rect = TextPageRect(item, 400, 300);
    EXPECT_EQ(rect.left(), 60);
    EXPECT_EQ(rect.top(), 15);
    EXPECT_EQ(rect.right() + 1, 260);
    EXPECT_EQ(rect.bottom() + 1, 45);
}

TEST(TextPages, UpperCasePngIsPremultipliedOnceOtherPicturesAreNot)
{
    TempInstallation installation;
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    image.setPixel(1, 0, qRgba(10, 20, 30, 255));
    ASSERT_TRUE(image.save(installation.Path(QStringLiteral("a.PNG")), "PNG"));
    ASSERT_TRUE(image.save(installation.Path(QStringLiteral("b.png")), "PNG"));

    auto load = [](const QString& path) { return PicturePage().Load(path, EndsInUpperPng(path)); };
    // The trailing blanks must spoil neither the extension test nor the opening of the file.
    const QImage upper = load(QStringLiteral("a.PNG  "));
    ASSERT_FALSE(upper.isNull());
    EXPECT_EQ(upper.format(), QImage::Format_ARGB32_Premultiplied);
    // Reads the raw scan line because QImage::pixel() would undo the premultiplication. Red is 200
    // * 128 / 255 = 100 in whole numbers; multiplied a second time it would be 50.
    const QRgb p = reinterpret_cast<const QRgb*>(upper.constScanLine(0))[0];
    EXPECT_EQ(qRed(p), 200 * 128 / 255);
    EXPECT_EQ(qGreen(p), 100 * 128 / 255);
    EXPECT_EQ(qBlue(p), 50 * 128 / 255);
    EXPECT_EQ(qAlpha(p), 128);

    const QImage lower = load(QStringLiteral("b.png"));
    // The lower-case extension keeps the colours as saved, although the alpha is the same 128.
    EXPECT_EQ(lower.pixel(0, 0), qRgba(200, 100, 50, 128));
    EXPECT_TRUE(load(QStringLiteral("missing.PNG")).isNull());
}

TEST(AboutPage, ShowsTheTextsAndPicturesOfTheLanguageInForce)
{
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    AboutDlg& about = shell.Dlg().About();
    EXPECT_EQ(about.TextStatics().size(), g_AboutTexts.size());
    EXPECT_EQ(about.Images().size(), g_AboutPictures.size());
    ASSERT_FALSE(about.TextStatics().empty());
    EXPECT_EQ(about.TextStatics().front()->text(), g_AboutTexts.front().Text);
    // Plain text keeps Qt from interpreting markup in a configured text.
    EXPECT_EQ(about.TextStatics().front()->textFormat(), Qt::PlainText);
    // isVisibleTo asks whether the button would show if the page did, so the page need not be on
    // screen.
    EXPECT_TRUE(about.HelpButton()->isVisibleTo(&about));
    EXPECT_EQ(about.HelpButton()->text(), QStringLiteral("使用帮助"));

    shell.Dlg().ModelSelect().OnBnClickedLanguage();
    // The page is fetched again after the switch, so these checks do not rely on the earlier
    // reference still being valid.
    EXPECT_EQ(shell.Dlg().About().TextStatics().size(), g_AboutTextsEng.size());
    EXPECT_EQ(shell.Dlg().About().Images().size(), g_AboutPicturesEng.size());
    EXPECT_FALSE(shell.Dlg().About().HelpButton()->isVisibleTo(&shell.Dlg().About()));
}

TEST(TabContainers, KeysWithoutAPageSelectNothing)
{
    MessageBoxRecorder boxes;
    // Locals are destroyed in reverse order, so the containers go before the parent they are
    // created under; a Qt parent deletes its remaining children, which must not be objects on the
    // stack.
    QWidget parent;
    SettingDlg setting;
    MonitorDlg monitor;
    DebugDlg debug;
    setting.Create(&parent);
    monitor.Create(&parent);
    debug.Create(&parent);

    ModelVersionRecord version;
    version.typeDlgSetCalibrate = QStringLiteral("SetCalibrate_ostra_Qarv");
    version.typeDlgMonitorOutput = QStringLiteral("monitor_ostra_qarv");
    // The blank at the end is part of the key, and the key must find no page.
    version.typeDlgDebugGetPara = QStringLiteral("DebugGetPara_Brennik ");
    EXPECT_FALSE(setting.SelectPage(version));
    EXPECT_FALSE(monitor.SelectPage(version));
    EXPECT_FALSE(debug.SelectPages(version));
    EXPECT_EQ(setting.CurrentPage(), nullptr);
    EXPECT_EQ(boxes.Count(), 0u);

    // The Sorrel line has no read-back page, and says so.
    version.typeDlgDebugGetPara = QStringLiteral("DebugGetPara_Sorrel");
    // The result is false as for an unknown key; only the message box tells the two cases apart.
    EXPECT_FALSE(debug.SelectPages(version));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Info"));

    // Taking the windows down with no page is harmless, as is rebuilding the containers.
    setting.DestroyCurrentPage();
    debug.DestroyPages();
    setting.DestroyPage();
    EXPECT_TRUE(setting.Create(&parent));
    EXPECT_NE(setting.Frame(), nullptr);
}
