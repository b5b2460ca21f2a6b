// Notes on the timeline: the line layout, the reader's tolerance, and a note written with
// nimbar-note showing in the browser's load, its chart and memo, the csv export and the report.
#include "RecordingFiles.h"
#include "ToolRun.h"
#include "WindowFixture.h"
#include "browser/LoadedNotes.h"
#include "browser/RecordingLoader.h"
#include "recording/NotesFile.h"
#include "ui/browser/BrowserChart.h"
#include "ui/browser/TFormB.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbar;

namespace {

const QDate kDay(2026, 12, 13);

// An unreadable file yields the marker "<missing>", so a failed comparison shows why.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Channel i of record k holds k + i.
recfiles::Values values(qint64 k) {
    recfiles::Values v{};
    for (int i = 0; i < 9; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<double>(k + i);
    return v;
}

} // namespace

class NotesTest : public QObject {
    Q_OBJECT
private slots:
    void lineLayoutIsByteExact() {
        Note note;
        note.time = QDateTime(kDay, QTime(14, 5, 0, 250), Qt::OffsetFromUTC, 9 * 3600);
        note.board = 'C';
        // Leading and trailing spaces are trimmed, while the tab, the CR and the LF each become
        // one space. That is why "opened" and "again" end up two spaces apart.
        note.text = "  door\topened\r\nagain  ";
        QCOMPARE(noteLine(note),
                 QByteArray("2026-12-13T14:05:00.250+09:00\tC\tdoor opened  again\n"));
        note.time = QDateTime(kDay, QTime(0, 0), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60));
        note.board = '-';
        // 400 three-byte characters make 1200 bytes. The text is cut to 999 bytes, which is
        // exactly 333 whole characters. The line is then 29 bytes of time, 3 for tab, board and
        // tab, 999 of text and 1 newline: 1032 bytes.
        note.text = QString(400, QChar(0xD55C)); // 3 bytes each: cut at a character boundary
        const QByteArray line = noteLine(note);
        QVERIFY(line.startsWith("2026-12-13T00:00:00.000-03:30\t-\t"));
        QCOMPARE(line.size(), 29 + 3 + 999 + 1);
        // The parser is given the line without its newline.
        const std::optional<Note> back = parseNoteLine(QByteArrayView(line).chopped(1));
        QVERIFY(back);
        QCOMPARE(back->text, QString(333, QChar(0xD55C)));
        QCOMPARE(back->time, note.time);
        // The parsed time keeps the written offset (−03:30) instead of converting to local time.
        QCOMPARE(back->time.offsetFromUtc(), note.time.offsetFromUtc());
    }

    void tornAndForeignLinesAreSkipped() {
        QTemporaryDir temp;
        const QString path = QDir::fromNativeSeparators(notesPath(temp.path(), kDay));
        QCOMPARE(path, temp.path() + "/20261213/20261213.notes");
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only "first" and "third" are valid. The test skips the foreign text, board E, the
        // invalid UTF-8, month 13, the 1001-byte text, the line ending in CRLF and the final line
        // that has no newline.
        file.write("2026-12-13T10:00:01.000+00:00\tA\tfirst\n"
                   "hello from another program\n"
                   "2026-12-13T10:00:02.000+00:00\tE\tno such board\n"
                   "2026-12-13T10:00:03.000+00:00\tA\tbad \xff utf-8\n"
                   "2026-13-13T10:00:04.000+00:00\tA\tno such month\n"
                   "2026-12-13T10:00:05.000+00:00\t-\t" +
                   QByteArray(1001, 'x') + "\n" +
                   "2026-12-13T10:00:06.000+00:00\t-\tsecond\r\n"
                   "2026-12-13T10:00:07.000+00:00\t-\tthird\n"
                   "2026-12-13T10:00:0");
        file.close();
        std::vector<Note> notes = readNotesFile(path);
        QCOMPARE(notes.size(), std::size_t(2));
        QCOMPARE(notes[0].text, QString("first"));
        QCOMPARE(notes[1].text, QString("third"));
        // The next note after a torn line stays a line of its own.
        Note note{QDateTime(kDay, QTime(10, 0, 9), Qt::UTC).toOffsetFromUtc(0), 'B', "fourth"};
        QVERIFY(appendNote(temp.path(), note).written);
        // The file ended in the middle of a line, so appendNote first writes a newline. The new
        // note then does not merge into the torn line.
        QVERIFY(contents(path).endsWith("\n2026-12-13T10:00:09.000+00:00\tB\tfourth\n"));
        notes = readNotesFile(path);
        QCOMPARE(notes.size(), std::size_t(3));
        QCOMPARE(notes[2], note);
    }

    void nimbarNoteShowsEverywhere() {
        const QString binDir = qEnvironmentVariable("NIMBAR_BIN_DIR");
        if (binDir.isEmpty())
            QSKIP("NIMBAR_BIN_DIR is not set: run through ctest");
        const QString note = binDir + "/tools/nimbar-note/nimbar-note";
        const QString exporter = binDir + "/tools/nimbar-export/nimbar-export";
        QTemporaryDir temp;
        const QString data = temp.filePath("data");
        // A record every 10 s from 10:00; notes at 10:00:25 (board A), 10:00:40 (none) and one
        // of board B, which the files of board A do not show.
        const QStringList paths = recfiles::writeHours(data, 'A', kDay, 10, 1, 10, values);
        QVERIFY(!paths.isEmpty());
        // Board letters are accepted in lower case, and times are accepted with either "T" or a
        // space. A note without --board is written with the board "-".
        QCOMPARE(runTool(note, {"--data", data, "--board", "a", "--time", "2026-12-13T10:00:25",
                                "door", "opened"})
                     .exitCode,
                 0);
        QCOMPARE(runTool(note, {"--data", data, "--time", "2026-12-13 10:00:40", "sample 3 in"})
                     .exitCode,
                 0);
        QCOMPARE(runTool(note, {"--data", data, "--board", "B", "--time", "2026-12-13T10:00:50",
                                "other board"})
                     .exitCode,
                 0);
        // A board outside A to D, or a call without any note text, ends with exit code 2.
        const ToolResult wrong = runTool(note, {"--data", data, "--board", "E", "x"});
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY(wrong.err.contains("--board is one of A, B, C, D"));
        QCOMPARE(runTool(note, {"--data", data}).exitCode, 2);
        // Times given without a zone are taken as local time. The offset is cut from the ISO
        // string after its 19 characters, and a "Z" is turned into "+00:00", the form the notes
        // file uses.
        const QString offset = QDateTime(kDay, QTime(10, 0))
                                   .toOffsetFromUtc(QDateTime(kDay, QTime(10, 0)).offsetFromUtc())
                                   .toString(Qt::ISODate)
                                   .mid(19);
        const QByteArray zone = offset == "Z" ? "+00:00" : offset.toLatin1();
        QCOMPARE(contents(data + "/20261213/20261213.notes"),
                 "2026-12-13T10:00:25.000" + zone + "\tA\tdoor opened\n2026-12-13T10:00:40.000" +
                     zone + "\t-\tsample 3 in\n2026-12-13T10:00:50.000" + zone +
                     "\tB\tother board\n");

        // The browser's load, its chart and its memo.
        BrowserDataSet loaded;
        LoadOptions options;
        // Board B's note is left out of board A's load, while the note without a board is kept.
        QCOMPARE(LoadFiles(paths, loaded, options).outcome, LoadOutcome::Loaded);
        QCOMPARE(loaded.notes.size(), std::size_t(2));
        QCOMPARE(loaded.notes[0].note.text, QString("door opened"));
        QCOMPARE(loaded.notes[0].x, recfiles::dayValue(kDay, 10, 0, 25));
        QCOMPARE(noteMemoLines(loaded, false),
                 QStringList({"Notes:", "2026-12-13 10:00:25  A  door opened",
                              "2026-12-13 10:00:40  -  sample 3 in"}));
        BrowserChart chart;
        chart.showData(loaded);
        QCOMPARE(chart.notesShown(), 4); // a line and a text each

        // csv: on the row of the first record at or after the note, loaded or streamed.
        for (const char* limit : {"3600", "0"}) {
            const ToolResult csv =
                runTool(exporter, {paths[0], "--format", "csv", "--out", "-", "--limit", limit});
            QCOMPARE(csv.exitCode, 0);
            const QList<QByteArray> rows = csv.out.split('\n');
            QVERIFY2(rows[0].endsWith(",note\r"), rows[0].constData());
            QVERIFY2(rows[4].startsWith("2026-12-13T10:00:30") &&
                         rows[4].endsWith(",door opened\r"),
                     rows[4].constData());
            QVERIFY(rows[5].startsWith("2026-12-13T10:00:40") &&
                    rows[5].endsWith(",sample 3 in\r"));
            QVERIFY(rows[3].endsWith(",\r") && rows[6].endsWith(",\r"));
            QVERIFY(!csv.out.contains("other board"));
        }

        // The report lists them below the statistics.
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is missing");
        const QString pdf = temp.filePath("report.pdf");
        QCOMPARE(runTool(exporter, {paths[0], "--out", pdf}).exitCode, 0);
        const ToolResult text = runTool(pdftotext, {"-raw", pdf, "-"});
        QCOMPARE(text.exitCode, 0);
        // Either spacing between the time, the board and the text is accepted in the extracted
        // text.
        QVERIFY2(text.out.contains("2026-12-13 10:00:25 A door opened") ||
                     text.out.contains("2026-12-13 10:00:25  A  door opened"),
                 text.out.constData());
        QVERIFY(text.out.contains("sample 3 in"));
    }

    void nimbarNoteFindsTheDataDirectoryOfAHome() {
        const QString binDir = qEnvironmentVariable("NIMBAR_BIN_DIR");
        if (binDir.isEmpty())
            QSKIP("NIMBAR_BIN_DIR is not set: run through ctest");
        QTemporaryDir home;
        // The settings name "recordings" as the data directory, and nimbar-note --home must
        // resolve that against the home.
        QCOMPARE(runTool(binDir + "/tools/nimbar-config/nimbar-config",
                         {"--out", home.filePath("Nimbar5610.SET"), "--data-dir", "recordings"})
                     .exitCode,
                 0);
        QCOMPARE(runTool(binDir + "/tools/nimbar-note/nimbar-note",
                         {"--home", home.path(), "--time", "2026-12-13T10:00:00Z", "in the home"})
                     .exitCode,
                 0);
        // The note's file is chosen by the local date of 10:00 UTC, so the expected day is
        // computed the same way.
        const QDate day = QDateTime(kDay, QTime(10, 0), Qt::UTC).toLocalTime().date();
        const std::vector<Note> notes = readNotesFile(notesPath(home.filePath("recordings"), day));
        QCOMPARE(notes.size(), std::size_t(1));
        QCOMPARE(notes[0].text, QString("in the home"));
        QCOMPARE(notes[0].time, QDateTime(kDay, QTime(10, 0), Qt::UTC));
    }

    void theWindowAndTheBrowserWriteNotes() {
        WindowFixture f;
        TForm1& w = f.start();
        // One millisecond is taken off so that a note stamped in the same millisecond still counts
        // as "after".
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        // The answers are used in order: "heater\tchanged" for BtNote2 (board B, tab stored as a
        // space), "" for BtNote3 and "power cut" for the menu item (board "-").
        f.prompts.inputAnswers = QStringList{"heater\tchanged", "", "power cut"};
        f.find<QPushButton>("BtNote2")->click();
        f.find<QPushButton>("BtNote3")->click(); // no text: nothing written
        f.find<QAction>("MMNote")->trigger();
        QCOMPARE(f.prompts.inputs.first(), QString("Note: Enter Note []"));
        const QString file = notesPath(w.dataDirectory(), QDate::currentDate());
        QTRY_COMPARE(readNotesFile(file).size(), std::size_t(2));
        const std::vector<Note> notes = readNotesFile(file);
        QCOMPARE(notes[0].board, 'B');
        QCOMPARE(notes[0].text, QString("heater changed"));
        QVERIFY(notes[0].time >= before && notes[0].time <= QDateTime::currentDateTime());
        QCOMPARE(notes[1].board, '-');
        QCOMPARE(notes[1].text, QString("power cut"));

        // A right click in the browser's plot: a note at that time, for the loaded board.
        QTemporaryDir temp;
        const QStringList paths =
            recfiles::writeHours(temp.filePath("data"), 'C', kDay, 10, 1, 10, values);
        // The browser is given the test's data directory, so its notes are written under temp and
        // not into the window's data directory.
        TFormB browser(nullptr, false, temp.filePath("data"));
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        browser.LoadFiles(paths);
        QCOMPARE(browser.data().notes.size(), std::size_t(0));
        // The asker returns text only for a time in 10 o'clock on the recorded day. For any other
        // time it returns an empty string, and no note is written.
        browser.setNoteAsker([](const QString& time) {
            return time.startsWith("2026-12-13 10:") ? QString("sample 3 in") : QString();
        });
        BrowserChart* chart = browser.chart();
        chart->replot();
        const QRect plot = chart->axisRect()->rect();
        // A note is placed at the centre of the plot. Its x must match the centre pixel's x to
        // within 1/86400, and its board is that of the loaded files.
        browser.ChartDNote(plot.center());
        QTRY_COMPARE(browser.data().notes.size(), std::size_t(1));
        const ChartNote& shown = browser.data().notes[0];
        QCOMPARE(shown.note.board, 'C');
        QCOMPARE(shown.note.text, QString("sample 3 in"));
        QVERIFY(qAbs(shown.x - chart->xAtPixel(plot.center().x())) < 1.0 / 86400);
        // One note is drawn as one line and one text.
        QCOMPARE(chart->notesShown(), 2);
        QCOMPARE(readNotesFile(notesPath(temp.filePath("data"), kDay)).size(), std::size_t(1));
    }
};

QTEST_MAIN(NotesTest)
#include "tst_Notes.moc"
