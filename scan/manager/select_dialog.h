// The selection dialog the manager offers for MSG_USERSELECT: the script's answer when
// the script gives one (tests), else the Qt dialog plugin beside the manager library.
#pragma once

#include <memory>

#include "scan/manager/data_source.h"
#include "scan/manager/scripted_source.h"

namespace pagimo::scan::manager {

// File name of the dialog plugin, looked for in the manager library's own folder. It
// exports: int PagimoTwainSelect(const char* const* names, int count, int current,
// void* parent), returning the chosen index, -1 for a cancel, -2 when it cannot show.
inline constexpr const char* kSelectPluginName = "libpagimo-twain-select.so";

// An entry point of the dialog plugin (opened on first use); null when the plugin or
// the entry point is missing.
void* DialogPluginSymbol(const char* name);

// script: consulted for a scripted answer at each selection; may be null.
std::unique_ptr<SelectionDialog> MakeSelectionDialog(const ScriptedProvider* script);

}  // namespace pagimo::scan::manager
