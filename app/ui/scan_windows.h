// The two scanning windows the main window opens: the scan window and its settings.
#pragma once

#include "app/ui/scan_settings_window.h"
#include "app/ui/scan_window.h"
