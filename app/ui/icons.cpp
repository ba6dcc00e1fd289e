#include "app/ui/icons.h"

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

}  // namespace

void useIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains("/usr/share/icons")) {
        paths << "/usr/share/icons";
        QIcon::setThemeSearchPaths(paths);
    }
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("Adwaita");
}

// Both sizes of the bundled picture, so a screen of device pixel ratio 2 gets the one
// drawn at its pixels instead of the small one magnified.
QIcon themedIcon(const char* name) {
    QIcon bundled;
    bundled.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
    bundled.addFile(QStringLiteral(":/icons/%1@2x.png").arg(QLatin1String(name)));
    if (ownPicture(name)) return bundled;
    return QIcon::fromTheme(QLatin1String(name), bundled);
}

}  // namespace pagimo::app
