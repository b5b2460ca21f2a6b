#pragma once

#include <QByteArray>
#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace nimbar {

// A workbook written with libxlsxwriter in its constant-memory mode: each sheet's rows go to a
// temporary file as they are written, so memory stays the same for a hundred rows or a million.
// Rows of a sheet are written in ascending order; cells of a row in any order.
class XlsxWorkbook {
public:
    static constexpr int kMaxRows = 1'048'576; // rows of a sheet, the header row included

    explicit XlsxWorkbook(const QString& path);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    bool isOpen() const { return m_workbook != nullptr; }
    // A new sheet after the others; the cells that follow go to it.
    bool addSheet(const QString& name);
    void text(int row, int column, const QString& value);
    void number(int row, int column, double value);
    // A date-time (days since 1899-12-30) shown to the second; the value keeps its milliseconds.
    void dateTime(int row, int column, double value);
    void bold(int row, int column, const QString& value);
    void freezeTopRow();
    void columnWidth(int first, int last, double width);
    // Writes the file; false when any step failed.
    bool close();
    QString errorText() const { return m_error; }

private:
    void check(int error);

    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_dateFormat = nullptr;
    lxw_format* m_boldFormat = nullptr;
    QByteArray m_temporaryDirectory;
    QString m_error;
};

} // namespace nimbar
