#pragma once
// What this process writes to standard error while the object lives: Qt's warnings and what
// libraries print themselves go there.
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

class StandardError
{
public:
    StandardError()
    {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = ::dup(2);
        if (m_saved >= 0)
            ::dup2(m_file.handle(), 2);
    }
    ~StandardError() { Restore(); }
    StandardError(const StandardError&) = delete;
    StandardError& operator=(const StandardError&) = delete;

    // Ends the capture; the lines written, empty ones left out.
    QStringList Lines()
    {
        Restore();
        QFile read(m_file.fileName());
        if (!read.open(QIODevice::ReadOnly))
            return {QStringLiteral("(standard error not captured)")};
        return QString::fromLocal8Bit(read.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};
