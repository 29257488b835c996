/*
 * Runs external programs through QProcess with standard output and standard error merged, and
 * formats command lines for messages.
 */
#include "CommandRunner.h"

#include <QProcess>

namespace kor910::netcfg {

CommandResult ProcessRunner::run(const QString& program, const QStringList& args, int timeoutMs) {
    CommandResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // A program that does not start within 5 s returns started false, with QProcess's error text
    // as output.
    if (!process.waitForStarted(5000)) {
        result.output = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    // A timed-out or crashed process keeps exitCode -1.
    if (!result.timedOut) result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QString commandLine(const QString& program, const QStringList& args) {
    QStringList parts{program};
    // For example, nmcli with up, my lan and an empty argument gives: nmcli up "my lan" "".
    for (const QString& a : args) parts << (a.isEmpty() || a.contains(' ') ? '"' + a + '"' : a);
    return parts.join(' ');
}

}  // namespace kor910::netcfg
