#pragma once
// A command run to its end, bounded, for the tests of the scripts and the program's start.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Its exit code; -1 when it did not end normally or within a minute.
inline int RunToEnd(QProcess& process, const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    const QString& folder = QString())
{
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
