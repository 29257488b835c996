#include "NonlinearExport.h"

#include <QFile>
#include <QTextStream>

namespace kor910::settings {

QString nonlinearExportPath(const QString& directory, const QDateTime& now) {
    return directory + QStringLiteral("/%1_export_%2.csv")
                           .arg(QStringLiteral("KOR3D910"), now.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")));
}

bool writeNonlinearTable(const QString& path, const NonlinearTable& table) {
    // Truncate: a second export within the same second must not leave the first one's tail.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream out(&file);
    out << "Time," << "Distance,\n";
    for (int i = 0; i < kNonlinearExportLines; ++i) out << i << ',' << qlonglong(table[size_t(i)]) << ",\n";
    out.flush();
    return out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

}  // namespace kor910::settings
