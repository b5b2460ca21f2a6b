#pragma once

#include "alerts/AlertRules.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace nimbar {

// An HTTP POST as one destination expects it.
struct HttpPost {
    QString url;
    QList<QByteArray> headers; // "Name: value"
    QByteArray body;
};

// The webhook's JSON: kind, state, logger, board, letter, job_title, channel, name, value,
// unit, limit, time, ts (Unix ms), subject, text; members that do not apply are null.
QByteArray webhookJson(const AlertMessage& message, bool korean);

// The message in the shape of the destination's type (webhook, ntfy, slack, telegram).
// token: telegram's bot token, read from its file.
HttpPost httpPost(const AlertDestination& destination, const AlertMessage& message, bool korean,
                  const QByteArray& token = {});

} // namespace nimbar
