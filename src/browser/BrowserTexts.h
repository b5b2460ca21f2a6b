#pragma once

#include "browser/BrowserDataSet.h"

#include <QString>

namespace nimbar {

// Every status text of the recorded-file reader and the browser's tools, in both languages.

QString noDataText(bool korean);
QString someErrorsText(bool korean);
QString unsupportedFormatText(bool korean);
// The same texts with the file and the reason beside them.
QString someErrorsText(const QString& path, const QString& reason, bool korean);
QString unsupportedFormatText(const QString& path, bool korean);
// A file of the list that gives nothing, or less than it holds.
QString unreadableFileText(const QString& path, const QString& reason, bool korean);
QString otherLayoutText(const QString& path, bool korean);
QString tornTailText(const QString& path, qint64 recordsKept, bool korean);
// A range scan that found no file: where and what it looked for.
QString noRecordingInRangeText(const QString& dataDirectory, QChar board, const QString& from,
                               const QString& to, bool korean);
// The range scan and the load of selected files say it differently in Korean.
QString loadingText(bool korean, bool rangeScan);
QString totalDataText(qint64 points, bool korean);
QString pointLimitText(XAxisMode mode, bool korean);
// The bottom-axis title a load sets for its X-axis mode.
QString xAxisModeTitle(XAxisMode mode, bool korean);
// The bottom-axis title of a new window.
QString initialXAxisTitle(bool korean);

QString statisticsHeadingText(bool korean);
QString memoCloseHintText(bool korean);

// With the file (and the reason when known) beside the text.
QString saveErrorText(const QString& fileName, bool korean, const QString& reason = {});
// No record in the files read, though they could be read.
QString noRecordText(bool korean);
QString savedAsText(const QString& fileName, bool korean);
QString chartSavedText(const QString& fileName, bool korean);
QString spreadsheetFailedText(const QString& fileName, bool korean);
QString spreadsheetTooLongText(bool korean);

// A load in Auto: every record read, drawn as an envelope of so many points.
QString envelopeDataText(qint64 records, int points, bool korean);
// The statistics memo's line of a load in Auto: every record and its first and last X text.
QString everyRecordText(qint64 records, const QString& first, const QString& last, bool korean);

} // namespace nimbar
