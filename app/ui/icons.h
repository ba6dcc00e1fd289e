// Tool button pictures: the desktop's icon theme when it has the picture, else the one
// bundled with the program.
#pragma once

#include <QIcon>

namespace pagimo::app {

// Names the Adwaita theme and adds the system icon folder to the search paths (the
// offscreen platform knows no theme of its own). Safe to call more than once.
void useIconTheme();

// The theme's icon of that name, or the bundled ":/icons/<name>.png" with its twice as
// large "<name>@2x.png". The view tools,
// page arrows and copy buttons always get the bundled picture.
QIcon themedIcon(const char* name);

}  // namespace pagimo::app
