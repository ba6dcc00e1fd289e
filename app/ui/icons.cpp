#include "app/ui/icons.h"

#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstring>

namespace pagimo::app {
namespace {

// Pictures the program always shows its own: the theme draws the view tools and page
// arrows as pale grey outlines that read as disabled on the grey tool columns, and its
// copy picture is the one the copy-all picture would be confused with.
constexpr std::array<const char*, 8> kOwnPictures{
    "zoom-fit-best", "zoom-original", "zoom-in",       "zoom-out",
    "go-previous",   "go-next",       "edit-copy-all", "edit-copy",
};

bool ownPicture(const char* name) {
    return std::any_of(kOwnPictures.begin(), kOwnPictures.end(),
                       [name](const char* own) { return std::strcmp(own, name) == 0; });
}

// Both sizes of a bundled picture, so a screen of device pixel ratio 2 gets the one
// drawn at its pixels instead of the small one magnified.
QIcon bothSizes(const QString& resource) {
    QIcon icon;
    icon.addFile(resource);
    QString large = resource;
    icon.addFile(large.replace(QLatin1String(".png"), QLatin1String("@2x.png")));
    return icon;
}

}  // namespace

void useIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains("/usr/share/icons")) {
        paths << "/usr/share/icons";
        QIcon::setThemeSearchPaths(paths);
    }
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("Adwaita");
}

QIcon themedIcon(const char* name) {
    const QIcon bundled = bothSizes(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
    if (ownPicture(name)) return bundled;
    return QIcon::fromTheme(QLatin1String(name), bundled);
}

QPixmap bundledPicture(const QString& resource, const QSize& size) {
    return bothSizes(resource).pixmap(size, qApp->devicePixelRatio());
}

}  // namespace pagimo::app
