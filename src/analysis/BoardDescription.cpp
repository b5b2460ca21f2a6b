/*
 * Builds the per-board description that the analysis files carry. Titles come from the recording
 * header; units, sensor types, calibration and cold junction come from the configuration record
 * when one is found. recordingConfiguration looks first for the record beside the first file, then
 * in the settings file. boardLetterOfFile reads the letter from the file's directory. Without a
 * configuration the texts are "unknown" and calibration stays zero.
 */
#include "analysis/BoardDescription.h"

#include "browser/BrowserDataSet.h"
#include "recording/RecordingFile.h"
#include "settings/ModelClass.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nimbar {

namespace {

// Type letters V and H are both shown as millivolts; any other letter is shown as itself.
QString sensorTypeText(char letter) {
    return letter == 'V' || letter == 'H' ? QStringLiteral("mV") : QString(QChar(letter));
}

} // namespace

QString BoardDescription::columnTitle(int channel) const {
    const ChannelDescription& c = channels[static_cast<std::size_t>(channel)];
    // A channel without a name is still told apart by its number.
    const QString name = c.name.isEmpty() ? QString("CH%1").arg(channel) : c.name;
    if (c.unit.isEmpty() || c.unit == kUnknownText)
        return name;
    return QString("%1 (%2)").arg(name, c.unit == "degC" ? QStringLiteral("°C") : c.unit);
}

BoardDescription describeBoard(const BrowserDataSet& head, QChar letter,
                               const std::optional<BoardConfig>& config,
                               const QString& configSource) {
    BoardDescription d;
    d.letter = letter;
    d.jobTitle = head.jobTitle;
    d.chartTitle = head.chartTitle;
    d.yAxisTitle = head.yAxisTitle;
    d.serial = head.serial;
    d.startTime = head.startTime;
    d.channelCount = head.channelCount;
    d.configKnown = config.has_value();
    d.configSource = config ? configSource : QString(kUnknownText);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        ChannelDescription& c = d.channels[static_cast<std::size_t>(ch)];
        c.name = head.series[static_cast<std::size_t>(ch)].title;
        // In this first pass, sent follows the header's channel count alone. With a configuration
        // it is narrowed again below by the model's channel count.
        c.sent = ch < head.channelCount;
        if (!config) {
            c.unit = c.sent ? kUnknownText : "";
            c.sensorType = kUnknownText;
            continue;
        }
        const BoardConfig& b = *config;
        // A channel the header does not send takes its name from the configuration record instead
        // of the header's title.
        c.name = c.sent ? c.name : fieldText(b.channelName[ch]).trimmed();
        c.rangeMv = b.rangeMv[ch];
        c.t1 = b.gainT1[ch];
        c.t0 = b.offsetT0[ch];
        c.visible = b.channelVisible[ch] != 0;
    }
    if (!config) {
        d.model = kUnknownText;
        d.coldJunction = kUnknownText;
        return d;
    }

    const BoardConfig& b = *config;
    d.model = fieldText(b.model);
    d.xAxisTitle = fieldText(b.xAxisTitle);
    d.interval = boundedInterval(b.interval);
    const int modelClass = modelClassOf(QByteArrayView(b.model)).value_or(0);
    // An unreadable model counts as class 0. sent is the smaller of the header's and the class's
    // channel counts: a header of 9 with a class sending 5 leaves channels 0..4 sent.
    const int sent = std::min(head.channelCount, channelCountOf(modelClass));
    const char boardLetter = typeLetter(boardTypeCode(b));
    for (int ch = 0; ch < kChannelCount; ++ch) {
        ChannelDescription& c = d.channels[static_cast<std::size_t>(ch)];
        c.sent = ch < sent;
        if (!c.sent) {
            c.unit.clear();
            c.sensorType.clear();
        } else if (ch == 0) {
            // CH0 is the reference junction, in millivolts on a class-0 board of type mV.
            const bool millivolts = modelClass == 0 && boardLetter == 'V';
            c.unit = millivolts ? "mV" : "degC";
            c.sensorType = millivolts ? "mV" : "reference junction";
        } else {
            // On an mV board every channel is mV. Otherwise each channel's own type code picks its
            // letter, and the unit follows: mV stays mV, anything else is degC.
            const char letter = boardLetter == 'V' ? 'V' : typeLetter(channelTypeCode(b, ch));
            c.sensorType = sensorTypeText(letter);
            c.unit = c.sensorType == "mV" ? "mV" : "degC";
        }
    }
    // The same field, cjcRefVolts, is read as a supply voltage on class 0 and as an offset in degC
    // on every other class.
    d.coldJunction = modelClass == 0
                         ? QString("sensor on CH0, supply Vs = %1 V").arg(b.cjcRefVolts)
                         : QString("device reference field, offset %1 degC").arg(b.cjcRefVolts);
    return d;
}

std::optional<BoardConfig> recordingConfiguration(const QString& firstFile, int board,
                                                  const QString& settingsPath, QString& source) {
    if (std::optional<BoardConfig> beside = readRecordingConfig(firstFile)) {
        // source names only the configuration file beside the recording, without its directory.
        source = QFileInfo(recordingConfigPath(firstFile)).fileName();
        return beside;
    }
    // source is left untouched on every path that returns nothing, so callers should not read it
    // then; describeBoard shows "unknown" in that case.
    if (settingsPath.isEmpty() || board < 0 || board >= kBoardCount || !QFile::exists(settingsPath))
        return std::nullopt;
    BoardConfigs boards{};
    if (loadBoardSettings(settingsPath, boards, ""))
        return std::nullopt; // defaults, not the board's

    source = QDir::toNativeSeparators(settingsPath);
    return boards[static_cast<std::size_t>(board)];
}

std::optional<QChar> boardLetterOfFile(const QString& path) {
    const QString directory = QFileInfo(path).absoluteDir().dirName().toUpper();
    // Only a one-letter directory A to D counts, in either case: "data/YYYYMMDD/b/HHMMSS.KRN"
    // gives 'B', while a file directly in "data" gives nothing.
    if (directory.size() == 1 && directory[0] >= 'A' && directory[0] <= 'D')
        return directory[0];
    return std::nullopt;
}

} // namespace nimbar
