#include "Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tk::Settings {

std::string FilePath() {
    QString program = QCoreApplication::instance() ? QCoreApplication::applicationName()
                                                   : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    program = QFileInfo(program).fileName();
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + program +
            QStringLiteral("/settings.ini"))
        .toStdString();
}

std::string Text(std::string_view key, std::string_view fallback) {
    const QString path = QString::fromStdString(FilePath());
    // Only a regular file is read: a FIFO or device in its place would hold
    // the program before its window appears.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return std::string(fallback);
    QSettings file(path, QSettings::IniFormat);
    QString value = file.value(QString::fromUtf8(key.data(), qsizetype(key.size()))).toString();
    if (value.isEmpty()) return std::string(fallback);
    return value.toStdString();
}

} // namespace tk::Settings
