// nimbar-export: loads recording files as the data browser does and writes its text,
// spreadsheet or CSV export. Exit status: 0 everything asked for was exported, 1 a file could
// not be read (each one is named) or nothing could be written, 2 wrong usage.

#include "analysis/Hdf5Export.h"
#include "analysis/XlsxExport.h"
#include "browser/BrowserExport.h"
#include "browser/BrowserTexts.h"
#include "browser/ChannelStatistics.h"
#include "browser/RangeScan.h"
#include "browser/RecordingLoader.h"
#include "browser/StreamExport.h"
#include "settings/ProgramPaths.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"
#include "ui/browser/BrowserReport.h"

#include "ProgramIdentity.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <optional>

using namespace nimbar;

namespace {

// Exit statuses; the help text tells the same three cases.
constexpr int kExitWritten = 0;
// Also when the export was written but a file of the list could not be read.
constexpr int kExitNothing = 1;
constexpr int kExitUsage = 2;

// Printed alone for a wrong command line; --help prints it followed by kHelp.
constexpr char kUsage[] =
    "Usage: nimbar-export [options] FILE...\n"
    "  or:  nimbar-export [options] --board L --from YYYYMMDD-HH --to YYYYMMDD-HH\n"
    "  or:  nimbar-export --help | --version\n";

constexpr char kHelp[] =
    "\n"
    "Loads recording files (.KRN) as the data browser does and writes its export.\n"
    "\n"
    "  FILE...          load these recording files, in this order\n"
    "  --board L        range scan of board L (A..D), with --from and --to\n"
    "  --from YYYYMMDD-HH\n"
    "                   the first hour of the scan: files that start in it or later\n"
    "  --to YYYYMMDD-HH the end of the scan: files that start before this hour\n"
    "                   (hdf5: several boards, as A,B,C,D, into one file)\n"
    "  --data DIR       data directory of the range scan (default: the logger's default one)\n"
    "  --x-axis MODE    record | elapsed | seconds (default record)\n"
    "  --subsample N    plot every N-th record of each file, 1..100 (default 1)\n"
    "  --subsample auto as the browser's Auto: every record up to the limit, beyond it the\n"
    "                   envelope (each time bucket's minimum and maximum per channel), and the\n"
    "                   statistics of every record\n"
    "  --limit N        most records plotted (default 3600, as the browser; 0 = no limit)\n"
    "  --smooth N       smooth every channel N times, as the browser's Smoothing (default 0)\n"
    "  --format F       txt | xls | csv | pdf (default: from the extension of --out)\n"
    "  --out FILE       the file to write; \"-\" writes txt or csv to standard output\n"
    "  --statistics     print the statistics (as the browser's memo, with the standard\n"
    "                   deviation) to standard output; --out is then optional\n"
    "  --settings FILE  the logger's settings file (Nimbar5610.SET): the model, units,\n"
    "                   sensors and alarm limits of the board whose serial number the\n"
    "                   recording carries go into the CSV head and the pdf report\n"
    "  --korean         Korean texts\n"
    "\n"
    "txt and xls are the browser's text (code page 949) and spreadsheet exports; csv is UTF-8\n"
    "with a header row and one row per plotted record, times in ISO 8601 with their UTC\n"
    "offset, numbers in the shortest form that reads back to the same value, empty cells for\n"
    "missing values; pdf is the browser's printed report (A4 landscape, texts searchable).\n"
    "Points and rows are in ascending time order. The load's status texts go to standard\n"
    "error, and so does every file that could not be read, with the reason, and every file\n"
    "that ends in a cut record, with the records kept.\n"
    "\n"
    "With --limit 0, txt and csv (without --smooth) are written as the files are read, in\n"
    "memory that does not grow with the range: a month exports like an hour. A spreadsheet\n"
    "holds at most 65534 rows; more are refused (status 1).\n"
    "\n"
    "xlsx and hdf5 are written as the files are read, in memory that does not grow with the\n"
    "range; --limit counts the records of each board (0: every record). xlsx: sheet Data (time\n"
    "as a date-time, a column per channel, missing values empty; more than 1048575 rows go on\n"
    "to Data 2, ...) and sheet Info (board, titles, source files, time zone, each channel's\n"
    "unit, sensor type, range and calibration). hdf5: a group per board (/A ..) with time\n"
    "(Unix seconds UTC), values (N x 9, NaN where missing) and the same description as\n"
    "attributes. Units, types and calibration come from the .CFG kept beside each recording\n"
    "file, else from --home's settings file, else they are \"unknown\".\n"
    "\n"
    "Exit status: 0 everything asked for was exported (also after the point limit); 1 a file\n"
    "could not be read (the export holds the others) or nothing could be written; 2 wrong\n"
    "usage.\n";

// Filled by parse, which also fills in the format and checks how the options combine. board is the
// first of boards; load is handed unchanged to the loader and to the stream export.
struct Options {
    QStringList files;
    QString board;
    QStringList boards; // --board A,B,...: hdf5 only
    QString home;
    QString from;
    QString to;
    QString dataDirectory;
    QString settings;
    LoadOptions load;
    int smooth = 0;
    QString format;
    QString out;
    bool statistics = false;
};

// The reason, when there is one, comes before the usage lines, and the status is always 2.
int usageError(const QString& why = {}) {
    if (!why.isEmpty())
        std::fprintf(stderr, "nimbar-export: %s\n", qPrintable(why));
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Empty texts are skipped, so callers can pass status texts that may be empty; output is in the
// local 8-bit encoding.
void say(const QString& text) {
    if (!text.isEmpty())
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The load's status, then each file that gave nothing or less than it holds.
void sayLoad(const LoadReport& report) {
    say(report.status);
    for (const QString& problem : report.problems)
        say(problem);
}

// Written, but only whole when every file of the list could be read.
int writtenStatus(const LoadReport& report) {
    // Status 1 when any listed file was unread, even though the export itself was written.
    return report.unreadFiles > 0 ? kExitNothing : kExitWritten;
}

// Both bounds are inclusive, and text that is not a number gives nullopt; for example "0" is
// refused for --subsample, whose low bound is 1.
std::optional<int> number(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// YYYYMMDD-HH
bool parseHour(const QString& text, QDate& date, int& hour) {
    // Exactly eight digits, a dash and two digits; the hour therefore cannot be negative.
    static const QRegularExpression pattern("^(\\d{8})-(\\d{2})$");
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    date = QDate::fromString(match.captured(1), "yyyyMMdd");
    hour = match.captured(2).toInt();
    // A day that does not exist makes the date invalid, and hour 24 or more is refused.
    return date.isValid() && hour <= 23;
}

bool isAnalysisFormat(const QString& format) {
    return format == "xlsx" || format == "hdf5";
}

// What the analysis files (xlsx, hdf5) do not take.
QString checkAnalysisOptions(const Options& o) {
    // Checked before the format test, so several boards are refused for every format except hdf5.
    if (o.boards.size() > 1 && o.format != "hdf5")
        return "several boards go only into one hdf5 file";
    if (!isAnalysisFormat(o.format))
        return {};
    if (o.out == "-")
        return "xlsx and hdf5 are written to a file, not to standard output";
    if (o.smooth > 0 || o.load.automatic)
        return "--smooth and --subsample auto are not for xlsx and hdf5";
    if (o.statistics)
        return "--statistics is not for xlsx and hdf5";
    return {};
}

// Parses the arguments; an error text when they are not usable.
QString parse(const QStringList& arguments, Options& o) {
    // Starts at 1 to skip the program name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Consumes the next argument by advancing i, so the loop skips it; nullopt when the option
        // is last.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        // Any argument not starting with "--", a lone "-" included, is taken as a file.
        if (!a.startsWith("--")) {
            o.files << a;
            continue;
        }
        if (a == "--korean") {
            o.load.korean = true;
            continue;
        }
        if (a == "--statistics") {
            o.statistics = true;
            continue;
        }
        // Every remaining option takes a value, so an unknown option also consumes the argument
        // after it before being refused.
        const std::optional<QString> v = value();
        if (!v)
            return a + " needs a value";
        if (a == "--board") {
            // "a,b" becomes A and B; an empty value splits into one empty name, which the check
            // below refuses.
            o.boards = v->toUpper().split(',');
            o.board = o.boards.front();
            for (const QString& board : std::as_const(o.boards))
                if (board.size() != 1 || board[0] < 'A' || board[0] > 'D')
                    return "--board is one of A, B, C, D";
        } else if (a == "--home") {
            o.home = *v;
        } else if (a == "--from") {
            o.from = *v;
        } else if (a == "--to") {
            o.to = *v;
        } else if (a == "--data") {
            o.dataDirectory = *v;
        } else if (a == "--settings") {
            o.settings = *v;
        } else if (a == "--x-axis") {
            const QStringList modes{"record", "elapsed", "seconds"};
            if (!modes.contains(*v))
                return "--x-axis is record, elapsed or seconds";
            // The cast relies on XAxisMode listing record, elapsed and seconds in this order.
            o.load.xMode = static_cast<XAxisMode>(modes.indexOf(*v));
        } else if (a == "--subsample" && *v == "auto") {
            o.load.automatic = true;
        } else if (a == "--subsample") {
            const auto n = number(*v, 1, kMaxSubsampling);
            if (!n)
                return "--subsample is 1..100 or auto";
            o.load.subsampling = *n;
        } else if (a == "--limit") {
            const auto n = number(*v, 0, 1'000'000'000);
            if (!n)
                return "--limit is a number of records, 0 for none";
            o.load.pointLimit = *n;
        } else if (a == "--smooth") {
            const auto n = number(*v, 0, 10'000);
            if (!n)
                return "--smooth is 0..10000";
            o.smooth = *n;
        } else if (a == "--format") {
            o.format = v->toLower();
        } else if (a == "--out") {
            o.out = *v;
        } else {
            return "unknown option " + a;
        }
    }
    // Giving any one of board, from or to means a range, and the checks below then require all
    // three.
    const bool range = !o.board.isEmpty() || !o.from.isEmpty() || !o.to.isEmpty();
    if (range && !o.files.isEmpty())
        return "give either files or a range, not both";
    if (range && (o.board.isEmpty() || o.from.isEmpty() || o.to.isEmpty()))
        return "a range needs --board, --from and --to";
    if (!range && o.files.isEmpty())
        return "no files to load";
    // Without --out only the statistics can be asked for, and a format has nothing to apply to.
    if (o.out.isEmpty()) {
        if (!o.statistics)
            return "--out is missing";
        if (!o.format.isEmpty())
            return "--format needs --out";
        return {};
    }
    if (o.statistics && o.out == "-")
        return "--statistics and --out - both write to standard output";
    // The format comes from the extension of --out when not given; for example report.PDF gives
    // pdf.
    if (o.format.isEmpty()) {
        o.format = QFileInfo(o.out).suffix().toLower();
        if (o.out == "-" || o.format.isEmpty())
            return "give --format, or an --out file with the extension txt, xls, csv, pdf, xlsx, "
                   "h5 or hdf5";
    }
    // h5 is accepted as another name for hdf5.
    if (o.format == "h5")
        o.format = "hdf5";
    if (!QStringList{"txt", "xls", "csv", "pdf", "xlsx", "hdf5"}.contains(o.format))
        return "--format is txt, xls, csv, pdf, xlsx or hdf5";
    if (const QString error = checkAnalysisOptions(o); !error.isEmpty())
        return error;
    // xls, pdf, xlsx and hdf5 are binary or need a file, so only txt and csv may go to standard
    // output.
    if (o.out == "-" && o.format != "txt" && o.format != "csv")
        return "only txt and csv go to standard output";
    return {};
}

// Takes every byte and keeps none: statistics of a stream that goes nowhere.
class Discard : public QIODevice {
public:
    // Opens itself at construction, so the stream export can write to it at once.
    Discard() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Claims every byte as written, so the export never fails for lack of room.
    qint64 writeData(const char*, qint64 size) override { return size; }
};

void printStatistics(const BrowserDataSet& data, bool korean) {
    // The true argument asks for the memo's lines including the standard deviation.
    QStringList lines = statisticsMemoLines(data, korean, true);
    lines.removeLast(); // the memo's hint to close it
    std::fputs((lines.join('\n') + '\n').toUtf8().constData(), stdout);
}

// Whether this export is written as the files are read: every record, no smoothing.
bool streams(const Options& o) {
    // Streaming needs every record and no smoothing; xls and pdf are never streamed, and a run
    // that only prints statistics is streamed to nowhere.
    return o.load.pointLimit == 0 && o.smooth == 0 &&
           (o.out.isEmpty() || o.format == "csv" || o.format == "txt");
}

// Writes to one of three sinks (nowhere, standard output or a file), collecting the data the
// statistics need along the way.
int streamOut(const Options& o, const QStringList& paths) {
    BrowserDataSet data;
    StreamReport report;
    const ExportFormat format = o.format == "txt" ? ExportFormat::Text : ExportFormat::Csv;
    if (o.out.isEmpty()) {
        Discard nowhere;
        report = streamExport(paths, o.load, format, nowhere, data);
    } else if (o.out == "-") {
        QFile out;
        // Unbuffered, so a failed write to standard output shows up as soon as it happens.
        if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return kExitNothing;
        report = streamExport(paths, o.load, format, out, data);
    } else {
        // QSaveFile writes to a temporary file and replaces the target only on commit; each early
        // return here leaves an existing file untouched.
        QSaveFile out(o.out);
        // Unbuffered: a write that the disk cuts short fails at once.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            say(saveErrorText(o.out, o.load.korean, out.errorString()));
            return kExitNothing;
        }
        report = streamExport(paths, o.load, format, out, data);
        sayLoad(report.load);
        // LimitReached counts as a failure here, since streaming runs only with no point limit.
        if (report.load.outcome != LoadOutcome::Loaded)
            return kExitNothing;
        if (report.load.records == 0) {
            say(noRecordText(o.load.korean));
            return kExitNothing;
        }
        // The commit runs only when the stream reports everything written.
        const bool written = report.written && out.commit();
        say(written ? savedAsText(o.out, o.load.korean)
                    : saveErrorText(o.out, o.load.korean, out.errorString()));
        if (written && o.statistics)
            printStatistics(data, o.load.korean);
        return written ? writtenStatus(report.load) : kExitNothing;
    }
    // Reached for the nowhere and standard-output sinks, which have no file to commit.
    sayLoad(report.load);
    if (report.load.outcome != LoadOutcome::Loaded)
        return kExitNothing;
    if (report.load.records == 0) {
        say(noRecordText(o.load.korean));
        return kExitNothing;
    }
    if (!report.written)
        return kExitNothing;
    if (o.statistics)
        printStatistics(data, o.load.korean);
    return writtenStatus(report.load);
}

// The xlsx and hdf5 files, written as the recording files are read.
int analysisOut(const Options& o, const QStringList& paths, QDate fromDate, int fromHour,
                QDate toDate, int toHour) {
    // The analysis exporters take their subsampling, limit and language from the load options.
    AnalysisOptions options;
    options.subsampling = o.load.subsampling;
    options.limit = o.load.pointLimit;
    options.korean = o.load.korean;
    // With --home, the settings file under that home supplies units and calibration when a
    // recording has no .CFG beside it.
    if (!o.home.isEmpty())
        options.settingsPath = ProgramPaths(BuildKind::Logger, o.home).settingsFile();
    std::vector<AnalysisBoard> boards;
    if (o.boards.isEmpty()) {
        // A file list forms one board with a null letter.
        boards.push_back({QChar(), paths});
    } else {
        // Each letter gets its own scan of the data directory over the same hours.
        for (const QString& letter : o.boards)
            boards.push_back({letter[0], scanRecordingRange(o.dataDirectory, letter[0], fromDate,
                                                            fromHour, toDate, toHour)
                                             .paths});
        // A board without files is left out of the file, unless none has any.
        std::erase_if(boards, [](const AnalysisBoard& b) { return b.paths.isEmpty(); });
        // When no board has files, one empty board is kept, so the exporter still runs and reports
        // that there is no data.
        if (boards.empty())
            boards.push_back({QChar(), {}});
    }
    // xlsx takes only the first board; checkAnalysisOptions has already refused several boards for
    // it.
    const AnalysisReport report = o.format == "xlsx" ? exportXlsx(boards.front(), o.out, options)
                                                     : exportHdf5(boards, o.out, options);
    say(report.load.status);
    // Here the limit counts each board's records, so reaching it is not an error.
    if (report.load.outcome != LoadOutcome::Loaded &&
        report.load.outcome != LoadOutcome::LimitReached)
        return kExitNothing;
    if (report.load.records == 0) {
        say(noDataText(o.load.korean));
        return kExitNothing;
    }
    if (!report.error.isEmpty())
        say(o.out + ": " + report.error);
    say(report.written ? savedAsText(o.out, o.load.korean) : saveErrorText(o.out, o.load.korean));
    return report.written ? writtenStatus(report.load) : kExitNothing;
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    // Arguments are decoded from the local 8-bit encoding, as file names are given.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Help and version are handled before parsing, so other arguments cannot make them fail.
    if (arguments.contains("--help") || arguments.contains("-h")) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return kExitWritten;
    }
    if (arguments.contains("--version")) {
        std::printf("nimbar-export Ver %s\n", kProgramVersion);
        return kExitWritten;
    }
    Options o;
    if (const QString error = parse(arguments, o); !error.isEmpty())
        return usageError(error);
    // The pdf report draws a chart and texts: the GUI side of Qt, without a screen.
    std::unique_ptr<QCoreApplication> app;
    // The offscreen platform has to be set before the QApplication exists, so no display is needed
    // for drawing the pdf.
    if (o.format == "pdf") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTranslator korean;
    // If the translation cannot be loaded, the Qt texts stay in English, while the program's own
    // texts still follow the korean flag.
    if (o.load.korean && korean.load(":/i18n/nimbar_ko.qm"))
        QCoreApplication::installTranslator(&korean);

    // What the logger's configuration tells of the recordings' devices.
    BoardConfigs boards{};
    // The board records live until main returns, as long as load.boards points to them.
    if (!o.settings.isEmpty()) {
        if (!QFileInfo(o.settings).isFile())
            return usageError("--settings: no such file " + o.settings);
        loadBoardSettings(o.settings, boards, "");
        o.load.boards = &boards;
    }

    QStringList paths = o.files;
    QDate fromDate, toDate;
    int fromHour = 0, toHour = 0;
    if (!o.board.isEmpty()) {
        if (!parseHour(o.from, fromDate, fromHour) || !parseHour(o.to, toDate, toHour))
            return usageError("--from and --to are YYYYMMDD-HH");
        // 81 is the record's 80 bytes plus the terminating zero.
        if (o.dataDirectory.isEmpty())
            o.dataDirectory = decodeCp949(
                ProgramPaths(BuildKind::Logger, {}).defaultDataDirText().constData(), 81);
        // Only the first board is scanned here; for several hdf5 boards analysisOut scans each one
        // again.
        paths = scanRecordingRange(o.dataDirectory, o.board[0], fromDate, fromHour, toDate, toHour)
                    .paths;
        // Several boards of one hdf5 file: a board without files is left out of it.
        if (paths.isEmpty() && o.boards.size() <= 1) {
            const auto hour = [](const QDate& date, int h) {
                return date.toString("yyyy-MM-dd") + QString(" %1:00").arg(h, 2, 10, QChar('0'));
            };
            say(noRecordingInRangeText(QDir::toNativeSeparators(o.dataDirectory), o.board[0],
                                       hour(fromDate, fromHour), hour(toDate, toHour),
                                       o.load.korean));
            return kExitNothing;
        }
    }

    // Analysis formats come first, then streaming, and only then the in-memory load below.
    if (isAnalysisFormat(o.format))
        return analysisOut(o, paths, fromDate, fromHour, toDate, toHour);
    if (streams(o))
        return streamOut(o, paths);

    // A spreadsheet's rows are counted: a load one row longer than a sheet holds is enough
    // to refuse it.
    const bool sheetCapped =
        o.format == "xls" && (o.load.pointLimit == 0 || o.load.pointLimit > kXlsMaxPoints);
    // The load stops one record past the cap. With the help's cap of 65534 rows it stops at 65535,
    // so reaching the limit itself shows there is more than a sheet holds.
    if (sheetCapped)
        o.load.pointLimit = kXlsMaxPoints + 1;
    BrowserDataSet data;
    const LoadReport report = LoadFiles(paths, data, o.load);
    // Checked before sayLoad, so a refused sheet prints only its refusal text.
    if (sheetCapped &&
        (report.outcome == LoadOutcome::LimitReached || data.points() > kXlsMaxPoints)) {
        say(spreadsheetTooLongText(o.load.korean));
        return kExitNothing;
    }
    sayLoad(report);
    if (report.outcome != LoadOutcome::Loaded && report.outcome != LoadOutcome::LimitReached)
        return kExitNothing;
    if (data.points() == 0) {
        say(noRecordText(o.load.korean));
        return kExitNothing;
    }
    // Each pass smooths every series' y values once more; --smooth 3 gives three passes.
    for (int pass = 0; pass < o.smooth; ++pass)
        for (BrowserSeries& series : data.series)
            smoothSeries(series.y);
    // With no --out the run only prints statistics; parse has made sure --statistics was given.
    if (o.out.isEmpty()) {
        printStatistics(data, o.load.korean);
        return writtenStatus(report);
    }

    if (o.out == "-") {
        // Success needs every byte written and a flush that succeeds, so a full disk or closed
        // pipe gives status 1.
        const QByteArray bytes = o.format == "csv" ? browserCsvBytes(data) : browserTextBytes(data);
        const bool written =
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
                static_cast<std::size_t>(bytes.size()) &&
            std::fflush(stdout) == 0;
        return written ? writtenStatus(report) : kExitNothing;
    }
    ExportResult result;
    // Formats not matched above are txt, the only one left after parse's checks.
    if (o.format == "pdf")
        result = ExportBrowserPdf(data, o.out, o.load.korean);
    else if (o.format == "xls")
        result = ExportBrowserXls(data, o.out, o.load.korean);
    else if (o.format == "csv")
        result = ExportBrowserCsv(data, o.out, o.load.korean);
    else
        result = ExportBrowserTxt(data, o.out, o.load.korean);
    say(result.status);
    if (result.written && o.statistics)
        printStatistics(data, o.load.korean);
    // Statistics are printed only after a successful write, so a failed export prints just its
    // error.
    return result.written ? writtenStatus(report) : kExitNothing;
}
