#pragma once

#include "alerts/AlertRules.h"

#include <QString>

namespace nimbar {

// The words of a message in the logger's language: a one-line subject (an e-mail's subject, a
// chat message's first line) and a plain-text body naming the logger, board, channel, value
// with its unit, limit and local time with its offset.
QString alertSubject(const AlertMessage& message, bool korean);
QString alertBody(const AlertMessage& message, bool korean);

// "2026-12-13 14:05:09 +09:00"
QString alertLocalTime(const QDateTime& time);
// "high", "low", "normal"; "lost", "back"; "lost", "resumed"; "started", "unclean", "test".
QString alertStateWord(const AlertMessage& message);
QString alertKindWord(AlertEvent::Kind kind);

} // namespace nimbar
