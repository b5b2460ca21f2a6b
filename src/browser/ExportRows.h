#pragma once

#include "browser/BrowserDataSet.h"
#include "browser/BrowserTime.h"

#include <QByteArray>

namespace nimbar {

enum class ExportFormat { Text, Csv };

// The head of an export, lines ended by CR LF. Text: the title line and the caption line in
// code page 949, each title in ten columns counted in bytes, so that Korean titles stay over
// their values. CSV: UTF-8, "Time" and the titles (each with its unit in brackets when the data
// set knows it), RFC 4180 quoting.
QByteArray exportHead(ExportFormat format, const BrowserDataSet& data);
// The same head of a CSV export with a last column "note", for a load with notes.
QByteArray exportHead(ExportFormat format, const BrowserDataSet& data, bool noteColumn);

// The rows of an export, appended one at a time, CR LF ended. Text: the X text and each value
// as " %9.3f", "         *" for a missing measurement. CSV: a record time in ISO 8601 with its
// UTC offset ("2007-03-15T10:00:00+09:00"), an elapsed time as its trimmed X text, and each
// value in the shortest form that reads back to the same double, empty for a missing one.
class ExportRowWriter {
public:
    ExportRowWriter(ExportFormat format, XAxisMode mode, int channels);
    // values holds one value per channel below the channel count.
    void append(QByteArray& out, double x, const double* values);
    // CSV with a note column: the row and its notes' text, empty for none.
    void append(QByteArray& out, double x, const double* values, const QString& note);

private:
    ExportFormat m_format;
    XValueFormatter m_x;
    int m_channels;
    QByteArray m_xText;
    // The local clock's UTC offset is looked up once per hour of records.
    qint64 m_offsetHour = -1;
    QByteArray m_offsetText;
};

} // namespace nimbar
