// What the source manager needs of a data source, and of the providers that find
// them. The manager checks every triplet against the source's state before it reaches
// the source, so a source only answers triplets that are valid where it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scan/twain.h"

namespace pagimo::scan::manager {

class DataSource {
public:
    virtual ~DataSource() = default;

    // Answers one triplet of the application (capabilities, user interface, events,
    // image information and transfers, pending transfers). On TWRC_FAILURE the source
    // sets condition to the reason.
    virtual TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data, TW_UINT16& condition) = 0;
};

// A family of sources (the scripted test sources, the SANE devices).
class SourceProvider {
public:
    virtual ~SourceProvider() = default;
    // The sources this provider offers now, in the order the selection lists them.
    virtual std::vector<TW_IDENTITY> List() = 0;
    // Opens the source named by identity (an entry of List()); null when it cannot be
    // opened.
    virtual std::unique_ptr<DataSource> Open(const TW_IDENTITY& identity) = 0;
    // The manager closed: a provider that keeps its list for one manager session drops it.
    virtual void ManagerClosed() {}
};

// The manager's selection dialog.
class SelectionDialog {
public:
    virtual ~SelectionDialog() = default;
    // Index of the chosen entry of names, -1 when the user cancelled, -2 when no dialog
    // can be shown.
    virtual int Choose(const std::vector<std::string>& names, int current, TW_HANDLE parent) = 0;
};

}  // namespace pagimo::scan::manager
