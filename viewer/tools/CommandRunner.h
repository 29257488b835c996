// Runs external programs (ip, nmcli, ping) for the adapter configuration. The program's runner
// starts real processes; tests use a scripted fake that records the command lines and never
// touches the machine's network.
#pragma once

#include <QString>
#include <QStringList>

namespace kor910::netcfg {

struct CommandResult {
    bool started = false;   // false: the program is missing or could not be started
    bool timedOut = false;  // killed after its time limit
    int exitCode = -1;
    QString output;         // standard output and standard error, in the local encoding
    bool ok() const { return started && !timedOut && exitCode == 0; }
};

class CommandRunner {
public:
    static constexpr int kNoLimit = -1;
    virtual ~CommandRunner() = default;
    // Runs program with args (no shell) and waits up to timeoutMs (kNoLimit: until it ends).
    virtual CommandResult run(const QString& program, const QStringList& args, int timeoutMs) = 0;
};

// QProcess with its output decoded in the local 8-bit encoding; a process that outlives its
// limit is killed and reaped before run returns.
class ProcessRunner : public CommandRunner {
public:
    CommandResult run(const QString& program, const QStringList& args, int timeoutMs) override;
};

// "program arg arg" with arguments that need it in double quotes: for messages and logs.
QString commandLine(const QString& program, const QStringList& args);

}  // namespace kor910::netcfg
