// Installations crafted to stall the program: pictures that decode to far more than their files
// weigh, FIFOs and folders in place of files, files refused at start-up. The window comes up,
// every refusal is said once and naming its file, and nothing is lost.
#include "ShellFixture.h"

#include "app/SplashDlg.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "framework/LangString.h"
#include "platform/Pictures.h"
#include "support/CraftedPictures.h"
#include "support/StandardError.h"
#include "support/TestTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>

#include <chrono>
#include <future>
#include <sys/stat.h>
#include <thread>

namespace {

// Paths here are relative to the installation folder; Path() and WriteFile() of the fixture take
// them so, and the expected notes quote them. The three constants below are built from this one,
// so it must stay defined first.
const QString kConfig = QStringLiteral("ConfigFile/ConfigXML/");
const QString kSplash = kConfig + QStringLiteral("SplashXml.xml");
const QString kAbout = kConfig + QStringLiteral("AboutTextXml.xml");
const QString kLocalEntry = kConfig + QStringLiteral("LocalEntry.xml");

// A text page with one text and a picture for each path, all in one box.
QByteArray TextPage(const QStringList& pictures)
{
    // The same markup serves the splash and the About page. Paths go in unescaped, so a caller can
    // pass a character reference such as &#32; and have it reach the reader as markup.
    QByteArray page = "<Page><T><Position staticTop=\"70\" staticBottom=\"80\" staticLeft=\"5\" "
                      "staticRight=\"60\"/><txtColor/><bakgrndColor/><Text>Tessarin</Text></T>"
                      "</Page><SplashBitmap>";
    for (const QString& path : pictures)
        page += "<P><Position staticTop=\"5\" staticBottom=\"60\" staticLeft=\"10\" "
                "staticRight=\"90\"/><FilePath>" +
                path.toUtf8() + "</FilePath></P>";
    return page + "</SplashBitmap>";
}

// 64 spellings of one file below the installation: "./" and "splash/../splash/" put in.
QStringList Spellings(const QString& folder, const QString& name)
{
    // The index is read as three base-4 digits, one for each place where a detour can go, so the
    // 64 strings all differ. For i = 37 the digits are 1, 1 and 2, and the splash folder gives
    // ./ConfigFile/./splash/../splash/../splash/big.bmp. Index 0 is the plain path, which the
    // tests rely on.
    QStringList spellings;
    for (int i = 0; i < 64; ++i)
        spellings << QStringLiteral("./").repeated(i % 4) + QStringLiteral("ConfigFile/") +
                         QStringLiteral("./").repeated(i / 4 % 4) + folder + QLatin1Char('/') +
                         (QStringLiteral("../") + folder + QLatin1Char('/')).repeated(i / 16) + name;
    return spellings;
}

bool MakeFifo(TempInstallation& installation, const QString& relative)
{
    // Returns true only if the FIFO was made, so callers assert on it: without the FIFO the
    // start-up would meet an ordinary installation and the test would prove nothing.
    const QString path = installation.Path(relative);
    // mkfifo fails when the name is taken, so an installed file has to go first. The result is
    // ignored because the file may not be there at all.
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// The lines of the one box that says what the start-up did without.
QStringList NoteLines(const ShellFixture& shell)
{
    // A function that returns a value cannot use ASSERT, so the count is expected here and tested
    // again below; without that test Last() would be asked for a box that was not shown. The empty
    // list then fails the caller's own comparison too.
    EXPECT_EQ(shell.boxes.Count(), 1u);
    if (shell.boxes.Count() != 1)
        return {};
    EXPECT_EQ(shell.boxes.Last().caption, QStringLiteral("Info"));
    return shell.boxes.Last().text.split(QLatin1Char('\n'));
}

}  // namespace

// Each crafted case: the start-up ends with the window painted, every picture over a bound is
// skipped and said once, and what was decoded stays under the page's bound.
TEST(CraftedPictures, StartUpSkipsAndSaysEachPictureOverABoundOnce)
{
    const PictureBounds bounds;
    struct Case
    {
        const char* name;
        // Relative path of the page file to write: the splash text or the English About text.
        QString page;     // the text page naming the pictures
        // Paths as the page spells them; several may lead to one file.
        QStringList pictures;
        QStringList files;  // the distinct files written
        // Content written to each of the files.
        QByteArray bytes;
    };
    // 64 separate files with equal bytes, so remembering a path that was refused does not help
    // here: each file must be judged and said by itself.
    QStringList distinct;
    for (int i = 0; i < 64; ++i)
        distinct << QStringLiteral("ConfigFile/splash/bomb%1.bmp").arg(i);
    // 5790 x 5790 is 33,524,100 pixels, about eight times the 4,194,304 that 2048 x 2048 takes,
    // while run lengths and a one-colour PNG keep the files themselves small.
    const Case cases[] = {
        {"one bomb in 64 spellings on the splash", kSplash, Spellings("splash", "big.bmp"),
         {"ConfigFile/splash/big.bmp"}, RunLengthBombBmp(5790, 5790)},
        {"64 distinct bombs on the splash", kSplash, distinct, distinct, RunLengthBombBmp(5790, 5790)},
        {"one bomb in 64 spellings on the About page", kConfig + "AboutTextXmlEng.xml",
         Spellings("Picture", "big.PNG"),
         {"ConfigFile/Picture/big.PNG"}, MonoBombPng(5790, 5790)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so boxes, files and counts do not carry over from the case
        // before.
        ShellFixture shell;
        shell.UseLanguage("English");
        shell.installation.WriteFile(c.page, TextPage(c.pictures));
        for (const QString& file : c.files)
            shell.installation.WriteFile(file, c.bytes);
        ASSERT_TRUE(shell.Start());
        const QStringList lines = NoteLines(shell);
        // One line for each distinct file, not for each mention: 64 spellings of one file give 1
        // line, 64 files give 64. It is an ASSERT because the loop below would otherwise repeat
        // the same failure up to 64 times.
        ASSERT_EQ(lines.size(), c.files.size());
        for (const QString& file : c.files) {
            // A file reached by many spellings is expected under the first one the page names.
            // Spellings() puts the plain path there, so the note stays readable.
            const QString path = QDir::toNativeSeparators(c.files.size() == 1 ? c.pictures[0] : file);
            // Filtering by the whole file name keeps the numbers apart: bomb1.bmp is not part of
            // bomb11.bmp, so each name can match its own line only.
            EXPECT_EQ(lines.filter(QFileInfo(file).fileName()).size(), 1) << file.toStdString();
            EXPECT_TRUE(lines.contains(S(9601).arg(path).arg(5790).arg(5790).arg(bounds.pixels)))
                << lines.join('\n').toStdString();
        }
        EXPECT_LE(g_Splash->DecodedBytes(), bounds.pageBytes);
        EXPECT_LE(shell.Dlg().About().DecodedBytes(), bounds.pageBytes);
        // No decode at all: the size has to be refused before any pixel is unpacked. A loader that
        // decoded first and then threw the picture away would pass the two byte checks above and
        // fail here.
        EXPECT_EQ(g_Splash->Decodes() + shell.Dlg().About().Decodes(), 0);
        shell.Dlg().show();
        // grab() renders the dialog into a pixmap, so this makes the paint code run with the
        // pictures missing.
        EXPECT_FALSE(shell.Dlg().grab().toImage().isNull());
    }
}

// Pictures each within the bound, more of them than the page's bound takes: 8-bit colour
// pictures of 2048 x 2048 take four bytes a pixel.
TEST(CraftedPictures, ThePicturesOfOnePageStayUnderItsBound)
{
    const PictureBounds bounds;
    ShellFixture shell;
    shell.UseLanguage("English");
    // How many pictures of the largest allowed size fill the page: 4 x 4,194,304 is 16 MiB for
    // each, and four of them make 64 MiB.
    const int fit = int(bounds.pageBytes / (4 * bounds.pixels));
    // Pins the arithmetic the test is built on. If either bound changes, this fails first and
    // shows that the 2048 x 2048 size must be chosen again.
    ASSERT_EQ(fit, 4);
    QStringList pictures;
    const QByteArray edge = PlainPicture(2048, 2048, "PNG");
    // Runs to fit inclusive, so five files are written and the last is the one that does not fit.
    for (int i = 0; i <= fit; ++i) {
        pictures << QStringLiteral("ConfigFile/Picture/edge%1.png").arg(i);
        shell.installation.WriteFile(pictures.back(), edge);
    }
    shell.installation.WriteFile(kAbout, TextPage(pictures));
    // Both About texts name the same pictures, so the result does not hang on which of the two the
    // page takes them from.
    shell.installation.WriteFile(kConfig + "AboutTextXmlEng.xml", TextPage(pictures));
    ASSERT_TRUE(shell.Start());
    // A single line, for the last picture: the four before it must not be mentioned.
    EXPECT_EQ(NoteLines(shell), QStringList{S(9602).arg(QDir::toNativeSeparators(pictures.back())).arg(bounds.pageBytes)});
    AboutDlg& about = shell.Dlg().About();
    EXPECT_EQ(about.Decodes(), fit);
    // Equality, not just staying below: four pictures use the bound up exactly, so a total equal
    // to the bound is still accepted.
    EXPECT_EQ(about.DecodedBytes(), bounds.pageBytes);
    ASSERT_FALSE(about.Images().empty());
    // A skipped picture keeps its place in the list as a null image, so positions still match the
    // order in the page.
    EXPECT_TRUE(about.Images().back().isNull());
}

// The model's picture is checked when the technician chooses the model, and said then; the
// page paints without waiting on it.
TEST(CraftedPictures, AModelPictureOverTheBoundIsSaidWhenTheModelIsChosen)
{
    const PictureBounds bounds;
    ShellFixture shell;
    shell.UseLanguage("English");
    ASSERT_TRUE(shell.Start());
    // The oversized file is not written yet, so the start must be silent; otherwise the count of 1
    // below would not show when the note came.
    ASSERT_EQ(shell.boxes.Count(), 0u);
    ModelSelectDlg& page = shell.Dlg().ModelSelect();
    QListWidget* models = page.ModelList();
    ASSERT_GE(models->count(), 2);
    const SeriesRecord& series = g_SeriesList[std::size_t(g_Selection.seriesIndex)];
    // Picks a row that is not the current one, since choosing the current row again changes
    // nothing and would trigger no check.
    const int other = models->currentRow() == 0 ? 1 : 0;
    const QString picture = series.models[std::size_t(other)].modelBitmapEng;
    ASSERT_FALSE(picture.isEmpty());
    // The two models need different pictures. If they shared one, the model already chosen would
    // be showing the oversized file as well.
    ASSERT_NE(picture, series.models[std::size_t(1 - other)].modelBitmapEng);
    // Written after the start-up, so only a check made at the moment of choosing can find it.
    shell.installation.WriteFile(picture, RunLengthBombBmp(5790, 5790));

    shell.Dlg().show();
    models->setCurrentRow(other);
    // Checked straight after the row changes, with no event loop run between: the refusal has to
    // come within the choice itself.
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text,
              S(9601).arg(QDir::toNativeSeparators(picture)).arg(5790).arg(5790).arg(bounds.pixels));
    EXPECT_TRUE(page.ModelImage().isNull());
    EXPECT_EQ(page.Decodes(), 0);
    EXPECT_FALSE(page.grab().toImage().isNull());
    // Chosen again: said once in a run.
    models->setCurrentRow(1 - other);
    // The row must leave and come back, because the list reports only a change of row. The count
    // stays at 1 although the refused picture was chosen twice.
    models->setCurrentRow(other);
    EXPECT_EQ(shell.boxes.Count(), 1u);
}

TEST(CraftedPictures, AnOrdinaryPictureNamedIn64SpellingsIsDecodedOnce)
{
    ShellFixture shell;
    shell.installation.WriteFile(QStringLiteral("ConfigFile/splash/s.bmp"), PlainPicture(48, 24, "BMP"));
    shell.installation.WriteFile(QStringLiteral("ConfigFile/Picture/x.PNG"), PlainPicture(48, 24, "PNG"));
    shell.installation.WriteFile(kSplash, TextPage(Spellings("splash", "s.bmp")));
    // The reader drops a plain trailing blank: a character reference keeps it.
    QStringList about = Spellings("Picture", "x.PNG");
    // Every second path, starting with index 0, ends in a blank, so 32 spellings have it and 32 do
    // not. All of them must still lead to the one decoded picture.
    for (int i = 0; i < about.size(); i += 2)
        about[i] += QStringLiteral("&#32;");
    shell.installation.WriteFile(kAbout, TextPage(about));
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(shell.boxes.Count(), 0u);
    ASSERT_EQ(g_Splash->PictureStatics().size(), 64u);
    EXPECT_EQ(g_Splash->Decodes(), 1);
    ASSERT_FALSE(g_Splash->PictureStatics().empty());
    // Copies of a QPixmap share its cache key until one is changed, so equal keys show that the
    // labels hold one picture and not 64 equal ones.
    const qint64 shared = g_Splash->PictureStatics().front()->pixmap().cacheKey();
    for (const QLabel* label : g_Splash->PictureStatics())
        EXPECT_EQ(label->pixmap().cacheKey(), shared);
    AboutDlg& page = shell.Dlg().About();
    ASSERT_EQ(page.Images().size(), 64u);
    ASSERT_FALSE(g_AboutPictures.empty());
    // Proves that the blank survived reading. Without this check the single decode below could
    // pass merely because the reader had trimmed the paths.
    EXPECT_TRUE(g_AboutPictures.front().FilePath.endsWith(QLatin1Char(' ')));
    EXPECT_EQ(page.Decodes(), 1);
    for (const QImage& image : page.Images()) {
        ASSERT_FALSE(image.isNull());
        // The same sharing test for QImage: 64 places on the page, one block of pixels.
        EXPECT_EQ(image.cacheKey(), page.Images().front().cacheKey());
    }
}

namespace {

// qRgb sets alpha to 255, which EveryPixelIs() needs because it compares opaque values.
const QRgb kRunsOnColour = qRgb(40, 90, 160);

bool EveryPixelIs(const QImage& image, QRgb colour)
{
    // A null image has size 0 x 0 and fails here, so a picture that was not loaded can never count
    // as matching.
    if (image.size() != QSize(16, 16))
        return false;
    // Alpha is forced to 255 before comparing, so images with and without an alpha channel are
    // judged by colour alone. The colour passed in must therefore be opaque.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xff000000u) != colour)
                return false;
    return true;
}

}  // namespace

// Image data that runs on (64 KB, 1 MB and the file bound, plain and interlaced) at the About
// page and as a model's pictures: each is shown from its rows and said once, naming its file;
// no more than its rows and a byte are inflated, at the start and at each of three choices.
TEST(CraftedPictures, ImageDataThatRunsOnIsShownFromItsRowsAndSaidOnce)
{
    const PictureBounds bounds;
    for (const qsizetype bytes : {qsizetype(64 * 1024), qsizetype(1024 * 1024), qsizetype(bounds.fileBytes)}) {
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << bytes << (interlaced ? " interlaced" : ""));
            const QByteArray png = RunsOnPng(16, 16, interlaced, bytes, kRunsOnColour);
            // The bytes the image really needs, each row with its filter byte: 16 x (1 + 48) = 784
            // plain. Interlaced, the seven passes have 30 rows between them, giving 768 + 30 =
            // 798.
            const long long rows = RgbRows(16, 16, interlaced, kRunsOnColour).size();
            ShellFixture shell;
            shell.UseLanguage("English");
            const QString about = QStringLiteral("ConfigFile/Picture/runs-on.PNG");
            shell.installation.WriteFile(about, png);
            shell.installation.WriteFile(kConfig + "AboutTextXmlEng.xml", TextPage({about}));
            ASSERT_TRUE(shell.Start());
            EXPECT_EQ(NoteLines(shell), QStringList{S(9647).arg(QDir::toNativeSeparators(about))});
            AboutDlg& aboutPage = shell.Dlg().About();
            ASSERT_EQ(aboutPage.Images().size(), 1u);
            EXPECT_TRUE(EveryPixelIs(aboutPage.Images()[0], kRunsOnColour));
            // The one byte past the rows is what shows that the data runs on. The total must be
            // the same for 64 KB as for the largest file, so the excess is never unpacked.
            EXPECT_EQ(aboutPage.InflatedBytes(), rows + 1);

            ModelSelectDlg& page = shell.Dlg().ModelSelect();
            QListWidget* models = page.ModelList();
            ASSERT_GE(models->count(), 2);
            const SeriesRecord& series = g_SeriesList[std::size_t(g_Selection.seriesIndex)];
            const int other = models->currentRow() == 0 ? 1 : 0;
            const QString seriesPicture = series.SeriesBitmap;
            const QString modelPicture = series.models[std::size_t(other)].modelBitmapEng;
            ASSERT_FALSE(seriesPicture.isEmpty());
            ASSERT_FALSE(modelPicture.isEmpty());
            // Both files are replaced after the start-up, so the start has only the About picture
            // to report.
            shell.installation.WriteFile(seriesPicture, png);
            shell.installation.WriteFile(modelPicture, png);
            shell.Dlg().show();
            for (int choice = 0; choice < 3; ++choice) {
                SCOPED_TRACE(choice);
                models->setCurrentRow(1 - other);
                models->setCurrentRow(other);
                EXPECT_TRUE(EveryPixelIs(page.SeriesImage(), kRunsOnColour));
                EXPECT_TRUE(EveryPixelIs(page.ModelImage(), kRunsOnColour));
                // Two pictures, the series' and the model's, each with its rows and one byte: 2 x
                // 785 = 1570 when plain. The figure is the same in all three rounds, so it covers
                // the latest choice and does not add up.
                EXPECT_EQ(page.InflatedBytes(), 2 * (rows + 1));
            }
            // Said at the first choice, and only then.
            ASSERT_EQ(shell.boxes.Count(), 2u);
            // One box for the choice, with a line for each of the two files, the series' picture
            // first. The other box counted above is the one from the start-up.
            EXPECT_EQ(shell.boxes.Last().text.split(QLatin1Char('\n')),
                      QStringList({S(9647).arg(QDir::toNativeSeparators(seriesPicture)),
                                   S(9647).arg(QDir::toNativeSeparators(modelPicture))}));
            EXPECT_FALSE(page.grab().toImage().isNull());
        }
    }
}

// Each picture the loader refuses at the start is said in the one box of notes, naming its
// file and why; a model's is said when the model is chosen.
TEST(CraftedPictures, EachPictureNotShownIsSaidNamingTheFileAndWhy)
{
    QImage plain(16, 16, QImage::Format_RGB32);
    plain.fill(kRunsOnColour);
    const QByteArray rows = RgbRows(16, 16, false, kRunsOnColour);
    const QByteArray stream = Deflated(rows);
    // The first byte of a zlib stream names the compression method and zero is not a valid one, so
    // inflating fails at once although the PNG around it is well formed.
    QByteArray corrupt = stream;
    corrupt[0] = 0;
    // A grey picture one pixel wide has rows of two bytes, filter and pixel. The 1,000,001 rows
    // make about 2 MB that shrinks to very little, so the side length is what gets it refused.
    const QByteArray tall = Deflated(QByteArray(2, '\0').repeated(1000001));
    // Rows of 16 palette indices, each after a filter byte. The picture made from them declares
    // colour type 3 but is given no palette chunk.
    const QByteArray paletteRows = (QByteArray(1, '\0') + QByteArray(16, '\0')).repeated(16);
    auto native = [](const char* file) { return QDir::toNativeSeparators(QString::fromLatin1(file)); };
    // One file for each reason to refuse, with the exact line expected for it. The order counts:
    // the page names the files in this order and the notes are compared as a whole list. A new row
    // needs a file name of its own.
    const struct
    {
        const char* file;
        QByteArray bytes;
        QString line;
    } about[] = {
        {"ConfigFile/Picture/photo.png", Encoded(plain, "JPEG"), S(9640).arg(native("ConfigFile/Picture/photo.png"))},
        {"ConfigFile/Picture/sum.png",
         PngOf(PngHeaderData(16, 16), QByteArray(), WithBrokenSum(PngChunk("IDAT", stream))),
         S(9642).arg(native("ConfigFile/Picture/sum.png"))},
        {"ConfigFile/Picture/data.png", RgbPng(corrupt), S(9643).arg(native("ConfigFile/Picture/data.png"))},
        {"ConfigFile/Picture/tall.png",
         PngOf(PngHeaderData(1, 1000001, 8, 0), QByteArray(), PngChunk("IDAT", tall)),
         S(9644).arg(native("ConfigFile/Picture/tall.png")).arg(1).arg(1000001).arg(kPngDecoderMaxSide)},
        {"ConfigFile/Picture/flat.png", PngOf(PngHeaderData(16, 0), QByteArray(), PngChunk("IDAT", stream)),
         S(9645).arg(native("ConfigFile/Picture/flat.png"))},
        {"ConfigFile/Picture/palette.png",
         PngOf(PngHeaderData(16, 16, 8, 3), QByteArray(), PngChunk("IDAT", Deflated(paletteRows))),
         S(9621).arg(native("ConfigFile/Picture/palette.png"))},
        {"ConfigFile/Picture/blocks.png", EmptyBlocksPng(16, 16, 4096, EmptyBlock::Fixed),
         S(9790).arg(native("ConfigFile/Picture/blocks.png")).arg(3 * 16 + 64)},
        {"ConfigFile/Picture/cut.bmp", PatternBmp(13, 7, 24, false).chopped(1),
         S(9791).arg(native("ConfigFile/Picture/cut.bmp"))},
    };
    ShellFixture shell;
    shell.UseLanguage("English");
    QStringList pictures;
    QStringList expected;
    for (const auto& c : about) {
        shell.installation.WriteFile(QString::fromLatin1(c.file), c.bytes);
        pictures << QString::fromLatin1(c.file);
        expected << c.line;
    }
    shell.installation.WriteFile(kConfig + "AboutTextXmlEng.xml", TextPage(pictures));
    const QString splash = QStringLiteral("ConfigFile/splash/splash.bmp");
    // PNG data under a .bmp name, the splash's counterpart of the JPEG named photo.png above.
    shell.installation.WriteFile(splash, Encoded(plain, "PNG"));
    shell.installation.WriteFile(kSplash, TextPage({splash}));
    // The splash is reported ahead of the About page, so its line goes to the front.
    expected.prepend(S(9641).arg(QDir::toNativeSeparators(splash)));
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(NoteLines(shell), expected);
    // Each entry in the table must leave an empty place; one that was shown after all fails here
    // even if its note was right.
    for (const QImage& image : shell.Dlg().About().Images())
        EXPECT_TRUE(image.isNull());
    // At most 785 bytes for the whole page. The tall picture alone would inflate to 2,000,002, so
    // it must be refused from its header.
    EXPECT_LE(shell.Dlg().About().InflatedBytes(), rows.size() + 1);

    ModelSelectDlg& page = shell.Dlg().ModelSelect();
    QListWidget* models = page.ModelList();
    ASSERT_GE(models->count(), 2);
    const SeriesRecord& series = g_SeriesList[std::size_t(g_Selection.seriesIndex)];
    const int other = models->currentRow() == 0 ? 1 : 0;
    const QString picture = series.models[std::size_t(other)].modelBitmapEng;
    shell.installation.WriteFile(picture, RgbPng(corrupt));
    shell.Dlg().show();
    models->setCurrentRow(other);
    // The box of notes from the start-up and the one for this choice.
    ASSERT_EQ(shell.boxes.Count(), 2u);
    EXPECT_EQ(shell.boxes.Last().text, S(9643).arg(QDir::toNativeSeparators(picture)));
    EXPECT_TRUE(page.ModelImage().isNull());
}

// 80,000 duplicate tRNS chunks in the About page's picture: shown, with at most one line of
// the decoder's warnings for the file.
TEST(CraftedPictures, ARunOfDuplicateChunksGivesAtMostOneWarningLine)
{
    const QByteArray stream = Deflated(RgbRows(16, 16, false, kRunsOnColour));
    // For an RGB picture tRNS holds one colour of three 16-bit samples, here black. The picture
    // has no black pixel, so all of it stays opaque.
    const QByteArray transparent = PngChunk("tRNS", QByteArray(6, '\0'));
    ShellFixture shell;
    shell.UseLanguage("English");
    const QString picture = QStringLiteral("ConfigFile/Picture/chunks.png");
    // Each of the two extra arguments is 80,000 chunks of 18 bytes, 12 of framing and 6 of data,
    // or about 1.4 MB.
    shell.installation.WriteFile(picture, RgbPng(stream, transparent.repeated(80000),
                                                 transparent.repeated(80000)));
    shell.installation.WriteFile(kConfig + "AboutTextXmlEng.xml", TextPage({picture}));
    // Made just before the start so that it catches what the decoder prints during it.
    StandardError error;
    ASSERT_TRUE(shell.Start());
    const QStringList warnings = error.Lines().filter(QStringLiteral("libpng"));
    // On failure only the first three lines are printed, since there could be tens of thousands.
    EXPECT_LE(warnings.size(), 1) << warnings.mid(0, 3).join('\n').toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    ASSERT_EQ(shell.Dlg().About().Images().size(), 1u);
    EXPECT_TRUE(EveryPixelIs(shell.Dlg().About().Images()[0], kRunsOnColour));
}

// A FIFO is the file that stalled the program for ever: each is refused at once, named.
TEST(RefusedFiles, AFifoAsAnInstallationFileEndsTheStartUpNamingIt)
{
    for (const char* file : {"ModelXml.xml", "FrameXml.xml", "GraduationXml.xml", "AutoSetFlowXml.xml",
                             "AboutTextXmlEng.xml", "AboutTextXml.xml"}) {
        SCOPED_TRACE(file);
        ShellFixture shell;
        shell.UseLanguage("English");
        ASSERT_TRUE(MakeFifo(shell.installation, kConfig + QString::fromLatin1(file)));
        // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
        // does here. That Start() returns at all is half of the test.
        EXPECT_FALSE(shell.Start());
        ASSERT_EQ(shell.boxes.Count(), 1u);
        const QString text = shell.boxes.Last().text;
        EXPECT_TRUE(text.contains(kConfig + QString::fromLatin1(file))) << text.toStdString();
        // Compared with literal English text, which is why the language is set above.
        EXPECT_TRUE(text.endsWith(QStringLiteral("\nIt is not a regular file."))) << text.toStdString();
        // The About refusal names the one file refused.
        if (QByteArray(file) == "AboutTextXml.xml") {
            EXPECT_FALSE(text.contains(QStringLiteral("AboutTextXmlEng"))) << text.toStdString();
        }
    }
}

TEST(RefusedFiles, AFifoAsTheSplashOrAPictureIsSaidAndTheStartUpGoesOn)
{
    {
        // Each half has its own fixture in its own scope, so the first program state is gone
        // before the second starts.
        ShellFixture shell;
        shell.UseLanguage("English");
        ASSERT_TRUE(MakeFifo(shell.installation, kSplash));
        ASSERT_TRUE(shell.Start());
        EXPECT_FALSE(g_Splash->isVisible());
        // The note is made of two texts joined by a blank: what was left out, naming the file, and
        // then the reason.
        EXPECT_EQ(NoteLines(shell), QStringList{S(9607).arg(kSplash) + QLatin1Char(' ') + S(9600)});
    }
    {
        ShellFixture shell;
        shell.UseLanguage("English");
        const QString picture = QStringLiteral("ConfigFile/Picture/fifo.png");
        ASSERT_TRUE(MakeFifo(shell.installation, picture));
        // The page names the FIFO twice, once with a trailing blank, and still only one line is
        // expected.
        shell.installation.WriteFile(kConfig + "AboutTextXmlEng.xml", TextPage({picture, picture + " "}));
        ASSERT_TRUE(shell.Start());
        EXPECT_EQ(NoteLines(shell), QStringList{S(9604).arg(QDir::toNativeSeparators(picture))});
    }
}

// Last choices that are there but cannot be used are kept aside before anything writes new
// ones; the next start reads the new file.
TEST(RefusedFiles, LastChoicesOverTheirBoundAreKeptAsideAndNewOnesWritten)
{
    ShellFixture shell;
    QByteArray original = ReadFileBytes(shell.installation.Path(kLocalEntry));
    // The padding alone is as long as the bound, so the file is over it whatever else it holds.
    // The changed bytes stay in original for comparison with the kept copy.
    original.replace("</LocalEntry>",
                     "<!--" + QByteArray(int(filebounds::LocalEntry.maxBytes), '-') + "--></LocalEntry>");
    shell.installation.WriteFile(kLocalEntry, original);
    ASSERT_TRUE(shell.Start());
    const QStringList kept =
        QDir(shell.installation.ConfigXmlFolder()).entryList({QStringLiteral("LocalEntry.refused-*.xml")});
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = kConfig + kept.front();
    // Byte for byte, so the user's choices can be recovered from the kept file.
    EXPECT_EQ(ReadFileBytes(shell.installation.Path(keptPath)), original);
    // The file was moved, not copied, and the start-up has not yet written a new one.
    EXPECT_FALSE(QFile::exists(shell.installation.Path(kLocalEntry)));
    // Chinese: the choices that name the language were not read.
    EXPECT_EQ(NoteLines(shell),
              QStringList{LoadLangString(9605).arg(kLocalEntry, QDir::toNativeSeparators(keptPath)) +
                          QLatin1Char(' ') + LoadLangString(9561).arg(filebounds::LocalEntry.maxBytes)});

    // Closing the dialog is what writes the new choices; the file read back next did not exist
    // before this call.
    shell.Dlg().OnBnClickedCancel();
    LocalEntryRecord written;
    EXPECT_TRUE(CConfigXml::ReadLocalEntry(shell.installation.Path(kLocalEntry), written));
    // Cleared so that the count after the second start covers that start alone.
    shell.boxes.Clear();
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(shell.boxes.Count(), 0u);
    EXPECT_EQ(ReadFileBytes(shell.installation.Path(keptPath)), original);
    // The new file and the one kept aside. A third would mean that the second start had refused
    // the choices again.
    EXPECT_EQ(QDir(shell.installation.ConfigXmlFolder()).entryList({QStringLiteral("LocalEntry.*")}).size(), 2);
}

TEST(RefusedFiles, AFifoAsTheLastChoicesIsKeptAsideAtOnce)
{
    ShellFixture shell;
    ASSERT_TRUE(MakeFifo(shell.installation, kLocalEntry));
    ASSERT_TRUE(shell.Start());
    // Qt lists a FIFO only when QDir::System is among the filters; with files alone the list would
    // be empty even if the FIFO had been kept.
    const QStringList kept =
        QDir(shell.installation.ConfigXmlFolder()).entryList({QStringLiteral("LocalEntry.refused-*.xml")},
                                                           QDir::Files | QDir::System);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(NoteLines(shell),
              QStringList{LoadLangString(9605).arg(kLocalEntry, QDir::toNativeSeparators(kConfig + kept.front())) +
                          QLatin1Char(' ') + LoadLangString(9600)});
}

// A loader that does not finish in time names the file it was reading.
TEST(RefusedFiles, TheLoaderTimeOutNamesTheFileItWasReading)
{
    std::promise<void> release;
    // Shared, so that the hook can hold its own copy: a lambda stored as a callback must be
    // copyable, which a plain future is not.
    std::shared_future<void> released = release.get_future().share();
    SetLoaderFileHook([released](const QString& path) {
        // Files before this one load under the usual limit. Only here is it cut to 1 ms and the
        // loader held, so the time always runs out on a known file.
        if (path.endsWith(QStringLiteral("GraduationXml.xml"))) {
            SetLoaderLimitMs(1);
            released.wait();
        }
    });
    {
        // The scope ends only after the wait at its foot, so the installation's files outlast the
        // loader that is still reading them.
        ShellFixture shell;
        shell.UseLanguage("English");
        EXPECT_FALSE(shell.Start());
        // Let go only once Start() has given up, or the loader could finish in time. It also comes
        // before the ASSERT, which leaves the test at once when it fails.
        release.set_value();
        ASSERT_EQ(shell.boxes.Count(), 1u);
        EXPECT_EQ(shell.boxes.Last().text, S(9105).arg(kConfig + QStringLiteral("GraduationXml.xml")));
        // The loader was left to finish on its own; the next test must not meet it.
        while (!g_XmlLoaded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The hook and the limit are set for the whole program and outlive the fixture, so they are
    // put back for the tests that follow.
    SetLoaderFileHook(nullptr);
    SetLoaderLimitMs(0);
}
