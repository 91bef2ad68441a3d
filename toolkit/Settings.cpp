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
    QSettings file(QString::fromStdString(FilePath()), QSettings::IniFormat);
    QString value = file.value(QString::fromUtf8(key.data(), qsizetype(key.size()))).toString();
    if (value.isEmpty()) return std::string(fallback);
    return value.toStdString();
}

} // namespace tk::Settings
