/*
 * Wraps the libxlsxwriter C interface for the export: the constructor makes the workbook and its
 * date and bold formats, addSheet picks the sheet that the cell calls write to, and close writes
 * the file. Cell calls made before any sheet exists, or after close, do nothing because the sheet
 * pointer is null. Library errors are kept through check, which stores only the first one, so
 * close can report whether any step failed.
 */
#include "analysis/XlsxWorkbook.h"

#include <QDir>
#include <QFileInfo>

#include <xlsxwriter.h>

namespace nimbar {

// The library keeps the temporary directory as a plain pointer, so the bytes live in a member for
// the workbook's whole life instead of in a temporary.
XlsxWorkbook::XlsxWorkbook(const QString& path) {
    // The sheets' temporary files beside the output: /tmp may be memory.
    m_temporaryDirectory = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_temporaryDirectory.data();
    options.use_zip64 = LXW_FALSE;
    m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_workbook) {
        m_error = "cannot create the workbook";
        return;
    }
    m_dateFormat = workbook_add_format(m_workbook);
    format_set_num_format(m_dateFormat, "yyyy-mm-dd hh:mm:ss");
    m_boldFormat = workbook_add_format(m_workbook);
    format_set_bold(m_boldFormat);
}

XlsxWorkbook::~XlsxWorkbook() {
    if (m_workbook)
        close();
}

// Only the first failure is kept; later calls cannot hide the error that started it.
void XlsxWorkbook::check(int error) {
    if (error != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)));
}

// The new sheet becomes the target of every later cell call; when the library refuses the name,
// the sheet is null and those calls are skipped.
bool XlsxWorkbook::addSheet(const QString& name) {
    if (!m_workbook)
        return false;
    m_sheet = workbook_add_worksheet(m_workbook, name.toUtf8().constData());
    if (!m_sheet && m_error.isEmpty())
        m_error = "cannot add the sheet " + name;
    return m_sheet != nullptr;
}

void XlsxWorkbook::text(int row, int column, const QString& value) {
    if (m_sheet)
        check(worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row),
                                     static_cast<lxw_col_t>(column), value.toUtf8().constData(),
                                     nullptr));
}

void XlsxWorkbook::number(int row, int column, double value) {
    if (m_sheet)
        check(worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row),
                                     static_cast<lxw_col_t>(column), value, nullptr));
}

// Written as a number with the date format, so the cell keeps its full value and only the display
// stops at seconds.
void XlsxWorkbook::dateTime(int row, int column, double value) {
    if (m_sheet)
        check(worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row),
                                     static_cast<lxw_col_t>(column), value, m_dateFormat));
}

void XlsxWorkbook::bold(int row, int column, const QString& value) {
    if (m_sheet)
        check(worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row),
                                     static_cast<lxw_col_t>(column), value.toUtf8().constData(),
                                     m_boldFormat));
}

// The library's freeze call returns nothing, so there is no result to check.
void XlsxWorkbook::freezeTopRow() {
    if (m_sheet)
        worksheet_freeze_panes(m_sheet, 1, 0);
}

void XlsxWorkbook::columnWidth(int first, int last, double width) {
    if (m_sheet)
        check(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(first),
                                   static_cast<lxw_col_t>(last), width, nullptr));
}

// Returns false when the workbook was already closed or never opened. Clearing both pointers turns
// later cell calls into no-ops and stops the destructor from closing a second time.
bool XlsxWorkbook::close() {
    if (!m_workbook)
        return false;
    check(workbook_close(m_workbook));
    m_workbook = nullptr;
    m_sheet = nullptr;
    return m_error.isEmpty();
}

} // namespace nimbar
