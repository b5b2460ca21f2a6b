/*
 * Builds every status text of the recording browser and its exports, in Korean when korean is set
 * and in English otherwise. Texts about a file or a count fill them into a fixed sentence. Several
 * texts start with a shorter one, so a change to noDataText or someErrorsText also shows up in
 * those.
 */
#include "browser/BrowserTexts.h"

#include "browser/BrowserExport.h"

namespace nimbar {

QString noDataText(bool korean) {
    return korean ? QStringLiteral("해당하는 내용이 없습니다.") : QStringLiteral("No data!!");
}

QString someErrorsText(bool korean) {
    return korean ? QStringLiteral("파일을 읽어들이는 데 오류가 발생하였습니다.")
                  : QStringLiteral("Some errors!");
}

QString unsupportedFormatText(bool korean) {
    return korean ? QStringLiteral("지원하지 않는 파일포맷입니다.")
                  : QStringLiteral("It's not supported file format");
}

// Joins the plain text, a space, the path, a colon and the reason, e.g. "Some errors! /d/a.KRN:
// bad header".
QString someErrorsText(const QString& path, const QString& reason, bool korean) {
    return someErrorsText(korean) + QStringLiteral(" ") + path + QStringLiteral(": ") + reason;
}

QString unsupportedFormatText(const QString& path, bool korean) {
    return unsupportedFormatText(korean) + QStringLiteral(": ") + path;
}

QString unreadableFileText(const QString& path, const QString& reason, bool korean) {
    return (korean ? QStringLiteral("%1: 파일을 읽을 수 없습니다 (%2)")
                   : QStringLiteral("%1: cannot be read (%2)"))
        .arg(path, reason);
}

QString otherLayoutText(const QString& path, bool korean) {
    return (korean
                ? QStringLiteral("%1: 첫 파일과 같은 형식의 기록 파일이 아니므로 읽지 않았습니다")
                : QStringLiteral("%1: not a recording file of the first file's layout, not "
                                 "read"))
        .arg(path);
}

// Fills in the path first, then the count of whole records.
QString tornTailText(const QString& path, qint64 recordsKept, bool korean) {
    return (korean ? QStringLiteral(
                         "%1: 마지막 레코드가 잘려 있습니다. 온전한 레코드 %2개를 읽었습니다")
                   : QStringLiteral("%1: ends in a cut record; %2 whole records kept"))
        .arg(path)
        .arg(recordsKept);
}

QString noRecordingInRangeText(const QString& dataDirectory, QChar board, const QString& from,
                               const QString& to, bool korean) {
    // The data directory fills %1 but comes last in the English sentence; the board letter is
    // shown as a one-character string.
    return noDataText(korean) + QStringLiteral(" ") +
           (korean ? QStringLiteral("%1에 %2 보드의 %3 ~ %4 기록 파일이 없습니다")
                   : QStringLiteral("No recording file of board %2 from %3 to %4 in %1"))
               .arg(dataDirectory, QString(board), from, to);
}

QString loadingText(bool korean, bool rangeScan) {
    // English says the same for a range scan and for a file load; only the Korean texts differ.
    if (!korean)
        return QStringLiteral("Loading data...");
    return rangeScan ? QStringLiteral("데이터를 읽고 있습니다....")
                     : QStringLiteral("파일 읽는 중...");
}

QString totalDataText(qint64 points, bool korean) {
    // Korean puts the count before its sentence, English after it.
    return korean ? QString::number(points) + QStringLiteral("개 데이터를 읽었습니다.")
                  : QStringLiteral("Total data are ") + QString::number(points);
}

QString pointLimitText(XAxisMode mode, bool korean) {
    // The two texts differ only by a space before the parenthesis; Korean picks on ElapsedSeconds
    // and English on RecordTime.
    if (korean)
        return mode == XAxisMode::ElapsedSeconds
                   ? QStringLiteral(
                         "데이터가 너무 많습니다. 서브샘플링 기능을 사용하십시오. (최대=3600)")
                   : QStringLiteral(
                         "데이터가 너무 많습니다. 서브샘플링 기능을 사용하십시오.(최대=3600)");
    return mode == XAxisMode::RecordTime
               ? QStringLiteral("Too many data!!! Use subsampling.(Max=3600)")
               : QStringLiteral("Too many data!!! Use subsampling. (Max=3600)");
}

QString xAxisModeTitle(XAxisMode mode, bool korean) {
    switch (mode) {
    case XAxisMode::ElapsedTime:
        return korean ? QStringLiteral("경과시간(hh:mm:ss)") : QStringLiteral("Time(hh:mm:ss)");
    case XAxisMode::ElapsedSeconds:
        // The English elapsed-seconds title begins with a space.
        return korean ? QStringLiteral("경과시간(초)") : QStringLiteral(" Time (sec)");
    // Record time, and any value outside the three modes, falls through to the title after the
    // switch.
    case XAxisMode::RecordTime:
        break;
    }
    return korean ? QStringLiteral("기록시각(hh:mm:ss)") : QStringLiteral("Record Time(hh:mm:ss)");
}

QString initialXAxisTitle(bool korean) {
    // The Korean text here differs from the record-time title that xAxisModeTitle gives; the
    // English is the same.
    return korean ? QStringLiteral("기록시각(시:분:초)") : QStringLiteral("Record Time(hh:mm:ss)");
}

QString statisticsHeadingText(bool korean) {
    return korean ? QStringLiteral("기초 통계량") : QStringLiteral("Basic Statistic Properties");
}

QString memoCloseHintText(bool korean) {
    return korean ? QStringLiteral("닫으시려면 더블클릭을 하세요.")
                  : QStringLiteral("Doubleclick on the memo to close it.");
}

QString saveErrorText(const QString& fileName, bool korean, const QString& reason) {
    // An empty reason adds nothing; otherwise it goes in parentheses, e.g. "There are some errors:
    // out.csv (disk full)".
    const QString because = reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + ')';
    return korean ? fileName + QStringLiteral("파일을 저장하는데 에러가 발생하였습니다.") + because
                  : QStringLiteral("There are some errors: ") + fileName + because;
}

QString noRecordText(bool korean) {
    // Starts with the no-data text, then a space and the sentence.
    return noDataText(korean) + QStringLiteral(" ") +
           (korean ? QStringLiteral("읽은 파일에 기록이 없습니다")
                   : QStringLiteral("The files read hold no record"));
}

QString savedAsText(const QString& fileName, bool korean) {
    // Korean puts the file name first, English last.
    return korean ? fileName + QStringLiteral("으로 저장되었습니다.")
                  : QStringLiteral("Saved as ") + fileName;
}

QString chartSavedText(const QString& fileName, bool korean) {
    // English adds " file" after the name; Korean puts the name after a colon.
    return korean ? QStringLiteral("차트가 저장 되었습니다. :") + fileName
                  : QStringLiteral("The Chart is saved as ") + fileName + QStringLiteral(" file");
}

QString spreadsheetFailedText(const QString& fileName, bool korean) {
    return korean ? fileName + QStringLiteral(" 스프레드시트 파일을 저장하지 못했습니다.")
                  : QStringLiteral("The spreadsheet file could not be saved: ") + fileName;
}

QString spreadsheetTooLongText(bool korean) {
    // The row limit comes from kXlsMaxPoints, so the message follows that constant.
    return (korean ? QStringLiteral("스프레드시트에는 데이터를 %1행까지만 저장할 수 있습니다. "
                                    "서브샘플링을 사용하십시오.")
                   : QStringLiteral("A spreadsheet holds at most %1 data rows: use subsampling."))
        .arg(kXlsMaxPoints);
}

QString envelopeDataText(qint64 records, int points, bool korean) {
    // The record count fills %1 and the drawn point count fills %2, in both languages.
    return korean ? QStringLiteral("%1개 데이터를 읽었습니다. (최소/최대 %2점으로 표시)")
                        .arg(records)
                        .arg(points)
                  : QStringLiteral("Total data are %1, drawn as their minimum and maximum "
                                   "in %2 points")
                        .arg(records)
                        .arg(points);
}

QString everyRecordText(qint64 records, const QString& first, const QString& last, bool korean) {
    // The count fills %1, then the first and last X texts fill %2 and %3 together.
    return (korean ? QStringLiteral("전체 데이터 %1개: %2 ~ %3")
                   : QStringLiteral("Every record, %1: %2 - %3"))
        .arg(records)
        .arg(first, last);
}

} // namespace nimbar
