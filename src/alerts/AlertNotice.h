#pragma once

#include <QString>

namespace nimbar {

// Something about the alerts the user must be told; the text is chosen in the user's language
// when it is shown. Failures and recoveries of a destination come once each.
struct AlertNotice {
    enum class Kind {
        SettingsLine, // count: the line (0: the file as a whole); detail: why
        Failing,      // destination; detail: the reason
        Recovered,    // destination; count: the messages that waited
        GivenUp,      // destination; detail: the message's subject and why
        Unsent,       // destination; count: messages still waiting at shutdown
    };
    Kind kind = Kind::Failing;
    QString destination;
    QString detail;
    qint64 count = 0;
    QString detailKorean = {}; // SettingsLine: why, in Korean
};

// Starts with "Alerts:" so that it is known in the status bar.
QString alertNoticeText(const AlertNotice& notice, const QString& fileName, bool korean);

} // namespace nimbar
