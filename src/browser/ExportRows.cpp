/*
 * Writes the text and CSV exports of a load: exportHead gives the head lines, then an
 * ExportRowWriter appends one row per call. The writer formats X through an XValueFormatter it
 * keeps, so consecutive record times on the same day reuse their date text. For CSV it also keeps
 * a scratch X buffer and the last UTC offset text. The note overload writes the plain row, then
 * reopens its line end to add the note field.
 */
#include "browser/ExportRows.h"

#include "processing/InvalidValue.h"
#include "settings/RecordText.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace nimbar {

namespace {

// Ten bytes, as wide as a text value " %9.3f" of nine characters or fewer.
constexpr int kTitleColumn = 10;

QString csvField(const QString& text) {
    // Quoted only when needed, with inner quotes doubled: a"b becomes "a""b".
    if (!text.contains(',') && !text.contains('"') && !text.contains('\r') && !text.contains('\n'))
        return text;
    return '"' + QString(text).replace("\"", "\"\"") + '"';
}

// The title and seven blanks in ten bytes: cut at a character boundary, then padded.
QByteArray titleColumn(const QString& title) {
    QByteArray column = encodeCp949(title + QStringLiteral("       "), kTitleColumn);
    if (column.size() < kTitleColumn)
        column.append(kTitleColumn - column.size(), ' ');
    return column;
}

// " %9.3f" without the C library's locale: a decimal comma would break every reader.
void appendTextValue(QByteArray& out, double value) {
    if (value == InvalidValue) {
        // Ten bytes, the width of a value column.
        out.append("         *", 10);
        return;
    }
    char digits[400];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
    // 3.14159 gives "3.142", five characters, so one blank, four pads and the digits make ten
    // bytes.
    const qsizetype length = result.ptr - digits;
    out.append(' ');
    if (length < 9)
        out.append(9 - length, ' ');
    out.append(digits, length);
}

void appendCsvValue(QByteArray& out, double value) {
    out.append(',');
    if (value == InvalidValue)
        return;
    char digits[32];
    // Shortest round-trip form; 32 bytes hold the longest double.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr - digits);
}

} // namespace

QByteArray exportHead(ExportFormat format, const BrowserDataSet& data) {
    if (format == ExportFormat::Csv) {
        QStringList head{"Time"};
        for (int i = 0; i < data.channelCount; ++i) {
            const auto c = static_cast<std::size_t>(i);
            const QString unit = data.units[c];
            head << csvField(data.series[c].title +
                             (unit.isEmpty() ? QString() : QStringLiteral(" [") + unit + ']'));
        }
        return head.join(',').toUtf8() + "\r\n";
    }
    QByteArray head =
        encodeCp949(data.chartTitle + " # " + data.yAxisTitle + " # " + data.startText) + "\r\n";
    head += "         Time         ";
    for (int i = 0; i < data.channelCount; ++i)
        head += titleColumn(data.series[static_cast<std::size_t>(i)].title);
    return head + "\r\n";
}

QByteArray exportHead(ExportFormat format, const BrowserDataSet& data, bool noteColumn) {
    QByteArray head = exportHead(format, data);
    // The note column goes in before the CR LF that ends the head line, and only for CSV.
    if (format == ExportFormat::Csv && noteColumn)
        head.insert(head.size() - 2, ",note");
    return head;
}

void ExportRowWriter::append(QByteArray& out, double x, const double* values, const QString& note) {
    append(out, x, values);
    if (m_format != ExportFormat::Csv)
        return;
    // Text rows get no note. A CSV row loses its CR LF to take the note field, then ends again.
    out.chop(2);
    out.append(',');
    out.append(csvField(note).toUtf8());
    out.append("\r\n", 2);
}

ExportRowWriter::ExportRowWriter(ExportFormat format, XAxisMode mode, int channels)
    : m_format(format), m_x(mode), m_channels(channels) {}

void ExportRowWriter::append(QByteArray& out, double x, const double* values) {
    if (m_format == ExportFormat::Text) {
        m_x.append(out, x);
        for (int i = 0; i < m_channels; ++i)
            appendTextValue(out, values[i]);
    } else {
        m_xText.clear();
        m_x.append(m_xText, x);
        qsizetype from = 0;
        qsizetype to = m_xText.size();
        // Strips the padding of the X text, such as the fourteen-column alignment and the four
        // trailing blanks of elapsed seconds.
        while (from < to && m_xText[from] == ' ')
            ++from;
        while (to > from && m_xText[to - 1] == ' ')
            --to;
        // A time a calendar can hold (a file may carry any double): 1899-12-31 to 9999-12-31.
        if (m_x.mode() == XAxisMode::RecordTime && x >= 1.0 && x < 2958466.0) {
            // The date and the time joined by 'T', then the offset of the clock that took them.
            const qsizetype blank = m_xText.indexOf(' ', from);
            if (blank > from && blank < to)
                m_xText[blank] = 'T';
            // x = 39156.5 gives hour 939,756. The offset is looked up again only when the hour
            // changes, and -1 never matches the hour of a value at or above 1.
            const auto hour = static_cast<qint64>(std::floor(x * 24.0));
            if (hour != m_offsetHour) {
                m_offsetHour = hour;
                m_offsetText = utcOffsetText(x).toLatin1();
            }
            out.append(m_xText.constData() + from, to - from);
            out.append(m_offsetText);
        } else {
            out.append(m_xText.constData() + from, to - from);
        }
        for (int i = 0; i < m_channels; ++i)
            appendCsvValue(out, values[i]);
    }
    out.append("\r\n", 2);
}

} // namespace nimbar
