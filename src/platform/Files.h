#pragma once
// File dialogs, the desktop's viewer and pictures, behind functions tests can script.
#include <QImage>
#include <QString>
#include <functional>

class QWidget;

struct FileDialogRequest
{
    bool save = false;
    QString caption;
    QString directory;
    QString defaultName;
    QString filter;  // "XML files (*.xml)"
    QString defaultSuffix;  // "xml": the dialog adds it to a name typed without one
};
// Empty result: the user cancelled.
QString GetFileName(QWidget* owner, const FileDialogRequest& request);
using FileDialogHandler = std::function<QString(QWidget*, const FileDialogRequest&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// Opens a document with the desktop's viewer; false when it cannot.
bool OpenWithViewer(const QString& path);
using ViewerHandler = std::function<bool(const QString&)>;
ViewerHandler SetViewerHandler(ViewerHandler handler);

// Puts the data written through the descriptor on the disk; 0, or the errno of the failure.
int SyncFileData(int descriptor);
// Tests stand in for the disk; an empty handler restores fdatasync.
using SyncHandler = std::function<int(int)>;
SyncHandler SetSyncHandler(SyncHandler handler);

// PNG or BMP; a null image when missing or unreadable.
QImage LoadPicture(const QString& path);
