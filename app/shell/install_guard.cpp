#include "app/shell/install_guard.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>

#include <sys/statvfs.h>

#include "core/shell/install_guard.hpp"

namespace orvane::InstallGuard {

bool offerIfNeeded() {
    const QString program = QCoreApplication::applicationFilePath();
    std::map<std::string, std::string> environment;
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    for (const QString& name : process.keys()) environment[name.toStdString()] = process.value(name).toStdString();
    std::optional<bool> readOnly;
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(program).constData(), &volume) == 0) readOnly = (volume.f_flag & ST_RDONLY) != 0;
    // Nothing to copy: no bundle of ours is ever offered, and if one were,
    // installing stays with the package manager.
    (void)shouldOffer(program.toStdString(), environment, readOnly);
    return false;
}

}  // namespace orvane::InstallGuard
