#include "app/ui/icons.h"

#include <QString>
#include <QStringList>

namespace pagimo::app {

void useIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains("/usr/share/icons")) {
        paths << "/usr/share/icons";
        QIcon::setThemeSearchPaths(paths);
    }
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("Adwaita");
}

QIcon themedIcon(const char* name) {
    const QString bundled = QStringLiteral(":/icons/%1.png").arg(QLatin1String(name));
    return QIcon::fromTheme(QLatin1String(name), QIcon(bundled));
}

}  // namespace pagimo::app
