#pragma once

#include "settings/BoardConfig.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace nimbar {

struct BrowserDataSet;

// What an analysis file says of one channel. Texts are "unknown" when no configuration record
// of the recording is at hand.
struct ChannelDescription {
    QString name;
    QString unit;       // "degC", "mV", "unknown", or empty for a channel the model does not send
    QString sensorType; // thermocouple letter, "mV", "reference junction", "unknown"
    double rangeMv = 0.0;
    double t1 = 0.0;
    double t0 = 0.0;
    bool visible = true;
    bool sent = true; // the model sends this channel
};

// One board's recording as the analysis files describe it: the recording header's titles and
// the configuration record that produced the numbers.
struct BoardDescription {
    QChar letter = 'A';
    QString jobTitle;
    QString chartTitle;
    QString xAxisTitle;
    QString yAxisTitle;
    QString serial;
    double startTime = 0.0;
    int channelCount = kChannelCount;
    // Where the configuration came from: the record beside the first file, the settings file,
    // or "unknown".
    QString configSource;
    bool configKnown = false;
    QString model;
    QString coldJunction;
    int interval = 0;
    std::array<ChannelDescription, kChannelCount> channels;

    // "A-1 (degC)" as a column title: the name and, when known, the unit.
    QString columnTitle(int channel) const;
};

inline constexpr char kUnknownText[] = "unknown";

// The description of a load: titles from its data set (the first file's header), units, types
// and calibration from config when given.
BoardDescription describeBoard(const BrowserDataSet& head, QChar letter,
                               const std::optional<BoardConfig>& config,
                               const QString& configSource);

// The configuration for a recording: the record beside its first file; otherwise board's record
// in the settings file settingsPath (when given). source says which.
std::optional<BoardConfig> recordingConfiguration(const QString& firstFile, int board,
                                                  const QString& settingsPath, QString& source);

// The board letter of a recording file from its directory (data/YYYYMMDD/L/HHMMSS.KRN), or
// nothing when the directory is not a board letter.
std::optional<QChar> boardLetterOfFile(const QString& path);

} // namespace nimbar
