// nimbar-screenshots: the logger's window on the demo plant, one PNG per board page.
//
// The window runs in this process on a temporary home, with the four boards of scripts/run.
// Instead of ports and a wall clock, each second of the demo is handed to the main timer as
// the devices would have sent it (the karnsim demo profile), with the window's clock set to
// match, so that minutes of charting take a moment and every run draws the same pictures.
// Then the data browser draws DAQ1's recording of those minutes, and its printed report is
// drawn as the page would print.
#include "SimDevice.h"
#include "SimOptions.h"
#include "settings/BoardConfig.h"
#include "settings/ModelClass.h"
#include "settings/ProgramPaths.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"
#include "ui/browser/ReportPainter.h"
#include "ui/browser/TFormB.h"
#include "ui/main/LiveChart.h"
#include "ui/main/TForm1.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace nimbar;

namespace {

constexpr char kUsage[] =
    "Usage: nimbar-screenshots --out DIR [--korean] [--seconds N]\n"
    "Runs the logger's window offscreen on the demo plant of scripts/run (KARN-5610, 5400,\n"
    "5800 and 5600; CH2 of DAQ1 rises above its high limit every four minutes) for N seconds\n"
    "of demo time (default 345) and writes DIR/daq1.png .. DIR/daq4.png, one per board page,\n"
    "DIR/browser.png (the data browser on DAQ1's recording) and DIR/report.png (its report).\n"
    "Run it with QT_QPA_PLATFORM=offscreen.\n";

constexpr const char* kModels[kBoardCount] = {"KARN-5610", "KARN-5400", "KARN-5800", "KARN-5600"};

int fail(const QString& message) {
    std::fprintf(stderr, "nimbar-screenshots: %s\n", qPrintable(message));
    return 1;
}

// The settings that scripts/run writes with nimbar-config, without ports.
void writeDemoSettings(const QString& file, const QString& dataDir, bool english) {
    BoardConfigs boards{};
    fillDefaultBoardConfigs(boards, encodeCp949(dataDir, 80).constData());
    boards[0].english = english ? 1 : 0;
    for (int b = 0; b < kBoardCount; ++b) {
        BoardConfig& board = boards[static_cast<std::size_t>(b)];
        setFieldText(board.model, kModels[b]);
        board.comPort = 0;
        board.tcType = 1; // K
        board.cjcRefVolts = defaultCjcRefVolts(modelClassOf(kModels[b]).value_or(0));
        for (int ch = 0; ch < kChannelCount; ++ch)
            board.channelType[ch] = 1;
    }
    saveBoardSettings(file, boards);
}

// The browser on DAQ1's recording of the demo, and the report it prints, as PNG files.
int drawBrowserAndReport(TForm1& window, const QString& out, int seconds) {
    // The records reach the file on the writer's thread: wait for the last one.
    const QString recording = window.dataDirectory() + "/20260315/A/100000.KRN";
    for (int i = 0; i < 200 && QFileInfo(recording).size() < 544 + 80 * (seconds + 1); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(25);
    }
    TFormB browser(&window, window.korean(), window.dataDirectory());
    browser.setBoardConfigs(window.boards());
    QImage page;
    browser.setPreviewOpener([&](QPrintPreviewDialog&) {
        const TFormQ* report = browser.findChildren<TFormQ*>().last();
        // A4 landscape at 150 dpi, the band inside its 10 mm margins.
        constexpr double kDotsPerMm = 150 / 25.4;
        page = QImage(qRound(297 * kDotsPerMm), qRound(210 * kDotsPerMm), QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(kDotsPerMm * 1000));
        page.setDotsPerMeterY(qRound(kDotsPerMm * 1000));
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.translate(10 * kDotsPerMm, 10 * kDotsPerMm);
        paintReport(painter, report->form(), report->picture());
    });
    browser.show();
    browser.findChild<QDateEdit*>("DateTimePicker1")->setDate(QDate(2026, 3, 15));
    browser.findChild<QDateEdit*>("DateTimePicker2")->setDate(QDate(2026, 3, 15));
    browser.findChild<QSpinBox*>("UDStart")->setValue(10);
    browser.findChild<QSpinBox*>("UDEnd")->setValue(11);
    browser.findChild<QPushButton*>("BtnDraw")->click();
    QCoreApplication::processEvents();
    browser.chart()->replot();
    const QString shot = QDir(out).filePath("browser.png");
    if (!browser.grab().save(shot))
        return fail("cannot write " + shot);
    std::printf("%s\n", qPrintable(shot));
    browser.findChild<QPushButton*>("BtPrint")->click();
    const QString report = QDir(out).filePath("report.png");
    if (page.isNull() || !page.save(report))
        return fail("cannot write " + report);
    std::printf("%s\n", qPrintable(report));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);
    QString out;
    bool english = true;
    int seconds = 345;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args[i] == "--out" && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == "--korean")
            english = false;
        else if (args[i] == "--seconds" && i + 1 < args.size())
            seconds = qBound(10, args[++i].toInt(), 3600);
        else
            return fail("unknown option " + args[i] + "\n" + kUsage);
    }
    if (out.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!QDir().mkpath(out))
        return fail("cannot make " + out);

    QTemporaryDir home;
    if (!home.isValid())
        return fail("no temporary directory");
    qputenv("HOME", home.path().toUtf8());
    const ProgramPaths paths(BuildKind::Logger, home.path());
    writeDemoSettings(paths.settingsFile(), home.filePath("data"), english);

    std::vector<karnsim::SimDevice> devices;
    for (int b = 0; b < kBoardCount; ++b) {
        std::vector<std::string> simArgs{"--model", kModels[b], "--profile", "demo"};
        if (b == 0)
            simArgs.insert(simArgs.end(), {"--excursion", "2"});
        const karnsim::ParsedOptions parsed = karnsim::parseOptions(simArgs);
        if (!parsed.error.empty())
            return fail(QString::fromStdString(parsed.error));
        devices.emplace_back(parsed.options);
    }

    QDateTime now(QDate(2026, 3, 15), QTime(10, 0, 0));
    TForm1 window(BuildKind::Logger, paths);
    window.setClock([&now] { return now; });
    window.show();
    window.TimerSTimer();
    window.timer1().stop(); // the demo's seconds are handed over below

    for (int t = 0; t <= seconds; ++t) {
        now = QDateTime(QDate(2026, 3, 15), QTime(10, 0, 0)).addSecs(t);
        for (int b = 0; b < kBoardCount; ++b) {
            BoardRuntime& runtime = window.runtimes()[b];
            const std::string line = devices[static_cast<std::size_t>(b)].sample(t).line;
            std::memset(runtime.lineBuffer, 0, sizeof runtime.lineBuffer);
            std::memcpy(runtime.lineBuffer, line.data(),
                        std::min(line.size(), sizeof runtime.lineBuffer - 1));
            runtime.lineReady = true;
        }
        window.Timer1Timer();
        QCoreApplication::processEvents();
    }

    for (int b = 0; b < kBoardCount; ++b) {
        window.pages()->setCurrentIndex(TForm1::kFirstBoardPage + b);
        QCoreApplication::processEvents();
        // A chart charted while its page was hidden is drawn again at its shown size.
        if (auto* chart = window.findChild<LiveChart*>(QString("Chart%1").arg(b + 1)))
            chart->replot();
        const QString file = QDir(out).filePath(QString("daq%1.png").arg(b + 1));
        if (!window.grab().save(file))
            return fail("cannot write " + file);
        std::printf("%s\n", qPrintable(file));
    }
    return drawBrowserAndReport(window, out, seconds);
}
