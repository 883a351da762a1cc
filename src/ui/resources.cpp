#include "ui/resources.h"

#include <QCoreApplication>
#include <QDir>

namespace quillmar {

namespace {

QString resource_root() {
    QString configured = qEnvironmentVariable("QUILLMAR_RESOURCE_ROOT");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath();
}

}  // namespace

QString resource_path(const QString& relative) {
    return QDir(resource_root()).filePath(relative);
}

}  // namespace quillmar
