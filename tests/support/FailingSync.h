#pragma once
// While one lives, putting a written file on the disk fails with the given error, as it does
// on a disk that is full or failing; it keeps the names of the files it was asked to sync.
#include "platform/Files.h"

#include <QFile>
#include <QString>
#include <QStringList>

class FailingSync
{
public:
    explicit FailingSync(int error)
    {
        m_Previous = SetSyncHandler([this, error](int descriptor) {
            m_Synced << QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
            return error;
        });
    }
    ~FailingSync() { SetSyncHandler(std::move(m_Previous)); }
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;
    // The files whose sync was asked for, by their path at that moment.
    const QStringList& Synced() const { return m_Synced; }

private:
    SyncHandler m_Previous;
    QStringList m_Synced;
};
