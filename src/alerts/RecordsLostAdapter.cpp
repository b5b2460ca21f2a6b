/*
 * Recognises the engine's records-lost status texts, in English or translated, by turning each
 * source text into an anchored pattern and matching the status against it. The DAQ text names a
 * board by its 1-based number; the queue text names no board.
 */
#include "alerts/RecordsLostAdapter.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace nimbar {

namespace {

// The engine's text, in English and as translated, as a pattern with %1 captured.
bool matches(const QString& status, const char* source, QString* first) {
    for (const QString& text :
         {QString::fromUtf8(source), QCoreApplication::translate("nimbar::Engine", source)}) {
        QString pattern = QRegularExpression::escape(text);
        // After escaping, each placeholder reads "\%1", so %1 becomes the one capture group and %2
        // matches anything: "DAQ3: record lost, cannot write x" captures "3".
        pattern.replace("\\%1", "(.*)").replace("\\%2", ".*");
        const QRegularExpressionMatch match = QRegularExpression('^' + pattern + '$').match(status);
        if (match.hasMatch()) {
            *first = match.captured(1);
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<int> recordsLostFromStatus(const QString& status) {
    QString first;
    if (matches(status, "DAQ%1: record lost, cannot write %2", &first)) {
        bool ok = false;
        // The text counts boards from 1: "DAQ3" gives board 2, while "DAQ0", "DAQ5" or a
        // non-number give -1.
        const int board = first.toInt(&ok) - 1;
        return ok && board >= 0 && board < 4 ? board : -1;
    }
    if (matches(status,
                "Records are being lost: the disk has not kept up and %1 records are waiting to "
                "be written.",
                &first))
        return -1;
    return std::nullopt;
}

} // namespace nimbar
