// Reading and setting the capabilities of the open source: the container readers and
// writers, the reading of all settings (FetchCapabilities) and the negotiation before
// the source is enabled (IETW_SetCapabilities).
#pragma once

#include <optional>
#include <string>

#include "scan/capability_list.h"
#include "scan/twain.h"
#include "scan/twain_params.h"
#include "scan/twain_session.h"

namespace pagimo::scan {

// FIX32 conversions: Whole + Frac / 65536, and the rounding of the writers.
double Fix32ToDouble(TW_FIX32 value);
TW_FIX32 DoubleToFix32(double value);

// MSG_GET (or msg: MSG_GETCURRENT) of one capability. On success cap.hContainer holds
// the source's container, which the caller frees with TwainHandleFree.
bool GetCapability(TwainSession& s, TW_UINT16 capability, TW_CAPABILITY& cap, TW_UINT16 msg = MSG_GET);

// Readers: clear the setting, then fill it from any container; false when the read
// fails or the container is malformed (the setting is then left empty).
bool GetUINT16asInteger(TwainSession& s, TW_UINT16 capability, TIEIntegerList& setting);
bool GetFix32asDouble(TwainSession& s, TW_UINT16 capability, TIEDoubleList& setting);
// Readers of a single one-value.
bool GetOneFIX32asDouble(TwainSession& s, TW_UINT16 capability, double& value);
bool GetOneBool(TwainSession& s, TW_UINT16 capability, bool& value);
bool GetOneUINT16(TwainSession& s, TW_UINT16 capability, int& value);
// The value the source uses now (MSG_GETCURRENT), from any container but an array;
// nullopt when the source does not say.
std::optional<double> GetCurrentValue(TwainSession& s, TW_UINT16 capability);
// CAP_CAPTION's one-value item as a zero-terminated text.
bool GetCaption(TwainSession& s, std::string& text);

// Writers: read the capability first (no read, nothing sent, false), then MSG_SET.
bool SetOnBoolCapability(TwainSession& s, TW_UINT16 capability, bool value);
bool SetOneUINT16Capability(TwainSession& s, TW_UINT16 capability, int value);
bool SetOneDoubleAsFIX32Capability(TwainSession& s, TW_UINT16 capability, double value);
bool SetIntegerAsUINT16Capability(TwainSession& s, TW_UINT16 capability, const TIEIntegerList& setting);
bool SetDoubleAsFIX32Capability(TwainSession& s, TW_UINT16 capability, const TIEDoubleList& setting);

// Reads the current source's capabilities into the parameters on a session of its
// own. The caller sets the capabilities-read flag afterwards, whatever happened.
void FetchCapabilities(TIETWainParams& params);

// Sends the settings to the open source before it is enabled; may change the session's
// transfer mode and reversed-flavour flag. Never fails.
void IETW_SetCapabilities(TwainSession& s);

}  // namespace pagimo::scan
