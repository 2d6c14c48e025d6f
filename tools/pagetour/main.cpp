// pagetour: writes a picture of every page of every model of an installation, in both
// languages, for a reviewer to look through at once. Runs without a device and without a
// display (QT_QPA_PLATFORM=offscreen is set when no platform is named).
//
//   pagetour [--out FOLDER] [--data INSTALLATION] [--release Factory|Test|User] [--size WxH]
//            [--values] [--series PREFIX]
#include "PageTour.h"

#include "app/TessarinDlg.h"
#include "automation/MyUdp.h"
#include "config/ConfigGlobals.h"
#include "platform/MessageBox.h"
#include "platform/SerialDevice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Copies each file below from to the same relative place under to, making parent folders as it
// goes. The walk lists files only, so an empty folder is not carried over. The first failure ends
// it and leaves what was already copied. A from without files, or one that does not exist, still
// gives true; TourLanguage then stops in SetUp, which cannot open the two XML files.
bool CopyTree(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return false;
        // QFile::copy refuses to write over an existing file, so an earlier target has to go
        // first; where there is none, the failed remove does no harm.
        QFile::remove(target);
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

// Rewrites the two XML files of the temporary copy by plain byte replacement, before the window is
// created, so the installation itself stays as it was. True only if both files could be read and
// both were written back in full.
bool SetUp(const QString& folder, const QString& language, const QString& release)
{
    const QString frame = QDir(folder).filePath(QStringLiteral("ConfigFile/ConfigXML/FrameXml.xml"));
    const QString entry = QDir(folder).filePath(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"));
    QFile frameFile(frame);
    QFile entryFile(entry);
    if (!frameFile.open(QIODevice::ReadOnly) || !entryFile.open(QIODevice::ReadOnly))
        return false;
    QByteArray frameText = frameFile.readAll();
    QByteArray entryText = entryFile.readAll();
    frameFile.close();
    entryFile.close();
    // Whatever the order, each of the three known values ends as the chosen one: with Test,
    // Release="User" and Release="Factory" both become Release="Test", and the last round changes
    // nothing. The closing quote is part of the match, so a longer value that merely begins with a
    // known one is left alone.
    for (const char* known : {"User", "Factory", "Test"})
        frameText.replace(QByteArray("Release=\"") + known + "\"",
                          "Release=\"" + release.toLatin1() + "\"");
    // No UDP port of the installation: another program may hold it.
    g_UdpPortZeroTakesAnyPort = true;
    entryText.replace("<myPort>6001</myPort>", "<myPort>0</myPort>");
    entryText.replace("<mc6myPort>6003</mc6myPort>", "<mc6myPort>0</mc6myPort>");
    for (const char* known : {"Chinese", "English"})
        entryText.replace(QByteArray("<typeOfLanguadge>") + known + "</typeOfLanguadge>",
                          "<typeOfLanguadge>" + language.toLatin1() + "</typeOfLanguadge>");
    // Truncate matters because the new text can be shorter, as 6001 turned into 0 is by three
    // bytes, and the old tail would stay behind. The chain stops at the first failure. Both files
    // are flushed and closed when the function returns, before the window starts.
    return frameFile.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           frameFile.write(frameText) == frameText.size() &&
           entryFile.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           entryFile.write(entryText) == entryText.size();
}

// Every page of every model in one language; returns the number of pictures written.
struct TourOptions
{
    QString release;
    QSize size;
    bool values = false;  // the pages filled as after an upload
    QString series;       // only the series whose name starts so; empty: all
};

// Runs one whole tour in a throwaway copy of the installation. Gives -1 when the copy, its set-up
// or the start of the window fails. A picture that cannot be saved only lowers the count.
int TourLanguage(const QString& data, const QString& out, const QString& language,
                 const TourOptions& options)
{
    // Deletes its folder when it is destroyed. Being declared first, it outlives the window that
    // works inside it.
    QTemporaryDir work;
    if (!work.isValid() || !CopyTree(QDir(data).filePath(QStringLiteral("ConfigFile")),
                                     QDir(work.path()).filePath(QStringLiteral("ConfigFile")))) {
        std::fprintf(stderr, "pagetour: cannot copy the installation %s\n", qPrintable(data));
        return -1;
    }
    // CopyTree makes only folders that hold files, so the ports folder is made here in case it had
    // none.
    QDir(work.path()).mkpath(QStringLiteral("ConfigFile/ports"));
    if (!SetUp(work.path(), language, options.release)) {
        std::fprintf(stderr, "pagetour: %s has no FrameXml.xml or LocalEntry.xml\n",
                     qPrintable(data));
        return -1;
    }
    const QString previous = QDir::currentPath();
    // The ports folder set next is a relative path, so it means the copy for as long as this is
    // the current folder.
    QDir::setCurrent(work.path());
    SetSerialPortsFolder(QStringLiteral("ConfigFile/ports"));

    int written = 0;
    {
        // The inner block ends the window's life before the current folder is put back and the
        // copy deleted.
        CTessarinDlg dlg;
        SetMainWindow(&dlg);
        if (!dlg.OnInitDialog()) {
            QDir::setCurrent(previous);
            std::fprintf(stderr, "pagetour: the installation did not start\n");
            return -1;
        }
        dlg.resize(options.size);
        dlg.show();
        for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
            const SeriesRecord& series = g_SeriesList[s];
            if (!series.SeriesName.startsWith(options.series))
                continue;
            for (std::size_t m = 0; m < series.models.size(); ++m) {
                const ModelRecord& model = series.models[m];
                // BuildModelPages is called with its default version 0 and reads versions.at(0),
                // so a model without versions must not reach it. Only the first version of a model
                // is pictured.
                if (model.versions.empty())
                    continue;
                pagetour::BuildModelPages(dlg, int(s), int(m));
                const QString name = language == QLatin1String("English") ? model.modelNameEng
                                                                            : model.modelName;
                // The numbers are positions in the full lists, counted from 1, so --series does
                // not renumber folders: the first model of the third series is always 03-01 and
                // its name. They also keep apart models whose names come out alike from
                // FileNamePart.
                const QString folder = QDir(out).filePath(
                    language + QStringLiteral("/") +
                    QStringLiteral("%1-%2").arg(s + 1, 2, 10, QLatin1Char('0')).arg(m + 1, 2, 10, QLatin1Char('0')) +
                    QStringLiteral("-") + pagetour::FileNamePart(name));
                QDir().mkpath(folder);
                int stop = 0;
                pagetour::VisitPages(dlg, [&](const pagetour::Stop& at) {
                    if (options.values) {
                        // VisitPages settled the page before this call, but the values change
                        // edits and tree lines, so the layout has to settle again before the
                        // picture is taken.
                        pagetour::FillValues(dlg, at);
                        pagetour::SettleLayouts();
                    }
                    // The counter starts anew for each model and keeps the files in visiting
                    // order, as in 01-ConfigDlg followed by the page's name.
                    QString file = QStringLiteral("%1-%2").arg(++stop, 2, 10, QLatin1Char('0')).arg(at.tab);
                    if (!at.page.isEmpty())
                        file += QStringLiteral("-") + pagetour::FileNamePart(at.page);
                    if (dlg.grab().save(QDir(folder).filePath(file + QStringLiteral(".png"))))
                        ++written;
                });
            }
        }
        dlg.DestroyWindow();
        SetMainWindow(nullptr);
    }
    QDir::setCurrent(previous);
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication is constructed, which is when Qt picks its platform. A
    // platform the caller named is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a picture of every page of every model in both languages."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                       QStringLiteral("folder"), QStringLiteral("page-pictures"));
    // TESSARIN_SOURCE_TREE must be a string literal, since it is joined to "/data" at compile
    // time.
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("The installation (holds ConfigFile/)."),
                                        QStringLiteral("folder"),
                                        QStringLiteral(TESSARIN_SOURCE_TREE "/data"));
    const QCommandLineOption releaseOption(QStringLiteral("release"),
                                           QStringLiteral("Release to show: Factory, Test or User."),
                                           QStringLiteral("name"), QStringLiteral("Factory"));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("Window size, WIDTHxHEIGHT."),
                                        QStringLiteral("size"), QStringLiteral("916x472"));
    const QCommandLineOption valuesOption(
        QStringLiteral("values"), QStringLiteral("Fill the pages with values, as after an upload."));
    const QCommandLineOption seriesOption(QStringLiteral("series"),
                                          QStringLiteral("Only the series whose name starts so."),
                                          QStringLiteral("prefix"));
    parser.addOption(outOption);
    parser.addOption(valuesOption);
    parser.addOption(seriesOption);
    parser.addOption(dataOption);
    parser.addOption(releaseOption);
    parser.addOption(sizeOption);
    parser.process(app);

    // A part that is missing or no number counts as 0, so "916x" and "axb" are refused by the size
    // test, and "1x2x3" by its three parts.
    const QStringList wh = parser.value(sizeOption).split(QLatin1Char('x'));
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    if (wh.size() != 2 || size.width() <= 0 || size.height() <= 0) {
        std::fprintf(stderr, "pagetour: --size wants WIDTHxHEIGHT, as 916x472\n");
        return 2;
    }
    // A box would wait for a person: each is answered with its first button and printed.
    // A labelled box gets the answer that does nothing.
    SetMessageBoxHandler([](QWidget*, const QString& text, const QString& caption, MbButtons buttons,
                            MbIcon, const MbLabels& labels) {
        std::fprintf(stderr, "pagetour: box \"%s\": %s\n", qPrintable(caption), qPrintable(text));
        return buttons == MbButtons::YesNo || buttons == MbButtons::YesNoCancel ? MbAnswer::Yes
               : buttons == MbButtons::RetryCancel                             ? MbAnswer::Retry
               : buttons == MbButtons::Labelled                                ? labels.safe
                                                                               : MbAnswer::Ok;
    });
    TourOptions options;
    options.release = parser.value(releaseOption);
    options.size = size;
    options.values = parser.isSet(valuesOption);
    options.series = parser.value(seriesOption);
    // Made absolute before the tour changes the current folder; a relative page-pictures would
    // otherwise land in the temporary copy and be deleted with it.
    const QString out = QDir(parser.value(outOption)).absolutePath();
    const QString data = QDir(parser.value(dataOption)).absolutePath();
    int total = 0;
    // The language is both the value written to LocalEntry.xml and the name of the subfolder for
    // its pictures. If the second tour fails, the pictures of the first remain, but the exit
    // status is 1.
    for (const QString& language : {QStringLiteral("Chinese"), QStringLiteral("English")}) {
        const int written = TourLanguage(data, out, language, options);
        if (written < 0)
            return 1;
        total += written;
    }
    std::printf("pagetour: %d pictures in %s\n", total, qPrintable(out));
    return 0;
}
