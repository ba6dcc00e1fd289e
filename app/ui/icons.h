// Tool button pictures: the desktop's icon theme when it has the picture, else the one
// bundled with the program.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace pagimo::app {

// Names the Adwaita theme and adds the system icon folder to the search paths (the
// offscreen platform knows no theme of its own). Safe to call more than once.
void useIconTheme();

// The theme's icon of that name, or the bundled ":/icons/<name>.png" with its twice as
// large "<name>@2x.png". The view tools,
// page arrows and copy buttons always get the bundled picture.
QIcon themedIcon(const char* name);

// A bundled picture (":/icons/<name>.png", with its "<name>@2x.png") at size, with the
// pixels of the screens the program shows windows on.
QPixmap bundledPicture(const QString& resource, const QSize& size);

}  // namespace pagimo::app
