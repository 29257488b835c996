// The connection log: one time-stamped line per connection event in "log/log.txt" below the
// working directory. Each entry opens, appends, flushes and closes the file, so a crash loses
// nothing that was logged.
#pragma once

#include <QDir>
#include <QString>

namespace kor910 {

class ConnectionLog {
public:
    explicit ConnectionLog(QDir base = QDir::current());

    QString filePath() const;
    // Creates "log/" and the file with its first entry "3D910 Log" when the file is missing.
    bool ensureExists() const;
    // Appends "yyyy-MM-dd hh:mm:ss.zzz:" + text + "\r\n".
    bool append(const QString& text) const;

private:
    QDir base_;
};

}  // namespace kor910
