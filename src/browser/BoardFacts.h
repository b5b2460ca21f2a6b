#pragma once

#include "browser/BrowserDataSet.h"
#include "settings/BoardConfig.h"

namespace nimbar {

// Puts on data what board tells of its recording: the model, each channel's unit, sensor and
// alarm limits. Only when the board's serial number is the recording's: a configuration changed
// to another device says nothing of this one. Whether it did.
bool describeRecording(BrowserDataSet& data, const BoardConfig& board);

// The configuration, among boards, of the recording's device: the board whose letter the
// recording's path names (.../YYYYMMDD/L/HHMMSS.KRN) when its serial number matches, else the
// first whose serial number does.
bool describeRecording(BrowserDataSet& data, const BoardConfigs& boards, const QString& path);

} // namespace nimbar
