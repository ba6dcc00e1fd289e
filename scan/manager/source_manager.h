// The source manager: lists the sources of its providers, offers the selection dialog,
// opens and closes sources, and routes every triplet to the open source after checking
// it against that source's state (4 open, 5 enabled, 6 transfer ready, 7 transferring).
// A triplet in the wrong state fails with TWCC_SEQERROR and changes nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scan/manager/data_source.h"
#include "scan/twain.h"

namespace pagimo::scan::manager {

class SourceManager {
public:
    SourceManager(std::vector<std::unique_ptr<SourceProvider>> providers,
                  std::unique_ptr<SelectionDialog> dialog);
    ~SourceManager();
    SourceManager(const SourceManager&) = delete;
    SourceManager& operator=(const SourceManager&) = delete;

    TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    void* data);

    // What is still open: 1 for the manager itself when open, plus one per open source.
    int OpenCount() const;
    // Nanoseconds spent inside the sources' own code since the manager was made.
    long long SourceNanoseconds() const { return m_sourceNanoseconds; }

private:
    struct OpenSource {
        TW_IDENTITY identity{};
        std::unique_ptr<DataSource> source;
        int state = 4;
        bool transferDone = false;  // a transfer completed since the last MSG_ENDXFER
        bool nextPosted = false;    // state 6 on a count of kPendingUnknown: the source posts the next page
        TW_UINT16 condition = TWCC_SUCCESS;
    };

    TW_UINT16 managerTriplet(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 identityTriplet(TW_UINT16 msg, TW_IDENTITY* id);
    TW_UINT16 openSource(TW_IDENTITY* id);
    TW_UINT16 closeSource(TW_IDENTITY* id);
    TW_UINT16 userSelect(TW_IDENTITY* id);
    TW_UINT16 sourceTriplet(OpenSource& s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 forward(OpenSource& s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 fail(TW_UINT16 condition);
    TW_UINT16 failSource(OpenSource& s, TW_UINT16 condition);
    std::vector<TW_IDENTITY> listAll();
    OpenSource* findOpen(const TW_IDENTITY* dest);

    std::vector<std::unique_ptr<SourceProvider>> m_providers;
    std::unique_ptr<SelectionDialog> m_dialog;
    std::vector<TW_IDENTITY> m_listing;  // the list walked by MSG_GETFIRST / MSG_GETNEXT
    std::size_t m_next = 0;
    std::vector<OpenSource> m_open;
    bool m_managerOpen = false;
    TW_UINT32 m_nextId = 1;
    TW_UINT16 m_condition = TWCC_SUCCESS;
    std::string m_chosenName;  // the default source: the last one chosen
    long long m_sourceNanoseconds = 0;
};

}  // namespace pagimo::scan::manager
