// The scripted test sources: each [source] of the script (scan_script.h) is one data
// source of the manager, playing its capabilities, pages and faults.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scan/manager/data_source.h"
#include "scan/manager/scan_script.h"

namespace pagimo::scan::manager {

// The sources of the script named by PAGIMO_SCAN_SCRIPT, read again at every listing so
// that a test may change the file between operations. A script that cannot be read or
// parsed offers no sources (the reason goes to standard error).
class ScriptedProvider : public SourceProvider {
public:
    std::vector<TW_IDENTITY> List() override;
    std::unique_ptr<DataSource> Open(const TW_IDENTITY& identity) override;

    // The manager settings of the script last read.
    const ScanScript& Script() const { return m_script; }
    // Reads the script now; false when there is none or it does not parse.
    bool Reload();

private:
    ScanScript m_script;
};

// One scripted source, opened for one session.
std::unique_ptr<DataSource> MakeScriptedSource(const ScriptSource& definition, std::string trace);

}  // namespace pagimo::scan::manager
