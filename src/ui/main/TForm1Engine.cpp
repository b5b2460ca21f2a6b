// What the main window shows of the engine's reports: status texts and boxes, the lines of
// the boards, alarms, outputs, the configuration exchange and the network.
#include "ui/main/TForm1.h"

#include "net/NetTexts.h"
#include "processing/AlarmTexts.h"
#include "processing/DateTimeValue.h"
#include "processing/MeasurementLine.h"
#include "settings/ModelClass.h"
#include "ui/main/AlarmSound.h"
#include "ui/main/BoardMemo.h"
#include "ui/main/LiveChart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace nimbar {

namespace {

// Lines at which showLine clears a board's memo (first limit) and the client page's receive and
// send memos (second limit), wholesale rather than trimming the oldest lines.
constexpr int kMemoLineLimit = 250;
constexpr int kNetworkMemoLineLimit = 100;

// The value boxes of the "Display" page: pale yellow, red while their channel is in alarm.
void paintValueBox(QLineEdit* box, bool alarm) {
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, alarm ? QColor(Qt::red) : QColor(0xF3, 0xF5, 0xCB));
    box->setPalette(colours);
}

// Draws a board's lamp as a small rounded square in the given CSS colour name; showLineArrived and
// showBoardStale choose the colour.
void paintLamp(QFrame* lamp, const char* colour) {
    lamp->setStyleSheet(
        QString("background: %1; border: 1px solid gray; border-radius: 7px;").arg(colour));
}

} // namespace

// Each connection uses this window or a memo as its context, so it ends when that object is
// destroyed; most signals go to a show... slot that redraws the board the engine names.
void TForm1::connectEngine() {
    Engine* engine = &m_engine;
    connect(engine, &Engine::statusShown, this, [this](const QString& text) {
        if (text.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(text);
    });
    connect(engine, &Engine::messageShown, this,
            [this](const QString& text) { m_prompts->showMessage(this, text); });
    connect(engine, &Engine::settingsLoaded, this, &TForm1::showSettings);
    connect(engine, &Engine::lineArrived, this, &TForm1::showLineArrived);
    connect(engine, &Engine::runStarted, this, &TForm1::showRunStart);
    connect(engine, &Engine::alarmsEvaluated, this, &TForm1::showAlarms);
    connect(engine, &Engine::lineProcessed, this, &TForm1::showLine);
    connect(engine, &Engine::outputControlsChanged, this, &TForm1::showOutputControls);
    connect(engine, &Engine::exchangeChanged, this, &TForm1::showExchange);
    connect(engine, &Engine::configReportApplied, this, &TForm1::showConfigReport);
    connect(engine, &Engine::boardChanged, this, &TForm1::showReceivedConfig);
    connect(engine, &Engine::boardConnected, this, &TForm1::showBoardConnected);
    connect(engine, &Engine::boardDisconnected, this, &TForm1::showBoardDisconnected);
    connect(engine, &Engine::boardStaleChanged, this, &TForm1::showBoardStale);
    connect(engine, &Engine::addressesChanged, this, &TForm1::showAddresses);
    connect(engine, &Engine::listenProblemChanged, this, &TForm1::showListenProblem);
    // Traffic logs go straight into the client page memos; showLine empties both once either
    // reaches kNetworkMemoLineLimit.
    connect(engine, &Engine::receiveLogged, m_clientPage.receiveMemo,
            &QPlainTextEdit::appendPlainText);
    connect(engine, &Engine::sendLogged, m_clientPage.sendMemo, &QPlainTextEdit::appendPlainText);
    // clientListChanged replaces the whole list memo while serverListed appends to it, so a server
    // line stays only until the next client list arrives.
    connect(engine, &Engine::clientListChanged, this, [this](const QStringList& lines) {
        m_clientPage.listMemo->setPlainText(lines.join('\n'));
    });
    connect(engine, &Engine::serverListed, m_clientPage.listMemo, &QPlainTextEdit::appendPlainText);
}

// Flips the lamp on every arriving line, so it blinks red and white at the line rate; lampOn is
// kept in m_display so showBoardStale can restore the same colour when the board is live again.
void TForm1::showLineArrived(int b) {
    BoardDisplay& display = m_display[static_cast<std::size_t>(b)];
    display.lampOn = !display.lampOn;
    paintLamp(m_controls[b].lamp, display.lampOn ? "red" : "white");
}

// A lost board keeps its last values, greyed, with the time of its loss and of its last line;
// its first line on a new connection shows it live again.
void TForm1::showBoardStale(int b) {
    BoardControls& c = m_controls[b];
    const QDateTime since = m_engine.lostSince(b);
    // A valid lostSince time marks the board stale; an invalid one means live, and the empty hint
    // then clears the tool tips set earlier.
    const bool stale = since.isValid();
    QString hint;
    if (stale) {
        const QDateTime last = m_engine.lastLineTime(b);
        hint = tr("DAQ%1 lost at %2; last line at %3")
                   .arg(b + 1)
                   .arg(since.toString("hh:mm:ss"))
                   .arg(last.isValid() ? last.toString("hh:mm:ss") : QString("-"));
    }
    // Only the text colour changes, so the alarm background painted by showAlarms survives; null
    // boxes are skipped.
    for (QLineEdit* box : c.valueEdit) {
        if (!box)
            continue;
        QPalette colours = box->palette();
        colours.setColor(QPalette::Text, stale ? QColor(Qt::gray) : QColor(Qt::black));
        box->setPalette(colours);
        box->setToolTip(hint);
    }
    if (c.jobTitleEdit)
        c.jobTitleEdit->setToolTip(hint);
    const bool lampOn = m_display[static_cast<std::size_t>(b)].lampOn;
    // Grey overrides the blink colour while stale; once live again, the lamp shows whatever lampOn
    // last held.
    paintLamp(c.lamp, stale ? "lightgray" : lampOn ? "red" : "white");
    c.lamp->setToolTip(hint);
}

void TForm1::showListenProblem(const QString& text) {
    m_clientPage.problemLabel->setText(text);
    m_clientPage.problemLabel->setVisible(!text.isEmpty());
}

void TForm1::showRunStart(int b) {
    const double startTime = m_engine.runtimes()[b].startTime;
    // With elapse() true the chart's origin is 0, otherwise the run's start time; showLine later
    // moves it to lastX when it clears a full chart.
    m_display[static_cast<std::size_t>(b)].chartOrigin = elapse() ? 0.0 : startTime;
    m_controls[b].startLabel->setText(LongTimeText(startTime));
}

void TForm1::showAlarms(int b, const AlarmEvaluation& result) {
    BoardControls& c = m_controls[b];
    // Every box is repainted on each evaluation, so a channel that leaves alarm gets its pale
    // yellow back.
    for (int ch = 1; ch < kChannelCount; ++ch)
        paintValueBox(c.valueEdit[ch], result.alarm[static_cast<std::size_t>(ch)]);
    if (result.count <= 0) {
        c.chart->setAlarmBackground(false);
        return;
    }
    c.memo->setAlarmColour(true);
    if (!m_display[static_cast<std::size_t>(b)].memoPaused)
        c.memo->appendPlainText(alarmMemoLine());
    c.chart->setAlarmBackground(true);
    // The sound player is created on the first alarm and reused afterwards; it is a child of this
    // window and is given a callback that beeps through m_prompts.
    if (!m_alarmSound)
        m_alarmSound = new AlarmSound(
            paths().alarmSound(), [this] { m_prompts->beep(); }, this);
    m_alarmSound->play();
}

void TForm1::showLine(const LiveLine& line) {
    const int b = line.board;
    // Value panels refresh for every line; only record lines go on to the chart and memo.
    RefreshValuePanels(b);
    // Both network memos are cleared together when either reaches its limit, so the two logs
    // always restart at the same moment.
    if (m_clientPage.receiveMemo->blockCount() >= kNetworkMemoLineLimit ||
        m_clientPage.sendMemo->blockCount() >= kNetworkMemoLineLimit) {
        m_clientPage.receiveMemo->clear();
        m_clientPage.sendMemo->clear();
    }
    if (!line.isRecord())
        return;
    const BoardRuntime& runtime = m_engine.runtimes()[b];
    BoardControls& c = m_controls[b];
    BoardDisplay& display = m_display[static_cast<std::size_t>(b)];
    AddChartPoint(b, line.timeValue, runtime.values, runtime.status);
    if (!display.memoPaused) {
        c.memo->appendPlainText(memoLine(runtime.sampleCount, ShortTimeText(line.timeValue),
                                         runtime.values, runtime.modelClass));
        // The check follows the append, so the memo restarts empty as soon as it reaches
        // kMemoLineLimit blocks; while memoPaused is set it neither grows nor is cleared.
        if (c.memo->blockCount() >= kMemoLineLimit)
            c.memo->clear();
    }
    // A chart full at LiveChart::kPointLimit drops all its points, and chartOrigin moves to
    // display.lastX so later points are placed from there.
    if (c.chart->pointCount() >= LiveChart::kPointLimit) {
        c.chart->clearPoints();
        display.chartOrigin = display.lastX;
    }
    c.chart->refresh();
}

// The memo and chart are emptied before the engine restarts the board, so nothing from the
// previous run stays on screen.
void TForm1::RestartBoard(int b) {
    m_controls[b].memo->clear();
    m_controls[b].chart->clearPoints();
    m_controls[b].chart->refresh();
    m_engine.RestartBoard(b);
}

// Each field of the decision is optional: an empty one leaves its box's enabled state as it was.
// Manual output k drives outputBox[k + 1], so outputBox[0] is never touched here.
void TForm1::showOutputControls(int b, const OutputBoxDecision& decision) {
    BoardControls& c = m_controls[b];
    if (decision.interlockEnabled)
        c.interlockBox->setEnabled(*decision.interlockEnabled);
    for (int k = 0; k < kManualOutputCount; ++k) {
        if (decision.manualEnabled[static_cast<std::size_t>(k)])
            c.outputBox[k + 1]->setEnabled(*decision.manualEnabled[static_cast<std::size_t>(k)]);
    }
}

void TForm1::BtnGet1Click(int b) {
    const QComboBox* combo = m_controls[b].portCombo;
    // Index 0, or no selection at all (-1), passes an empty QString to the engine; any later entry
    // passes its text.
    m_engine.BtnGet1Click(b, combo->currentIndex() <= 0 ? QString() : combo->currentText());
}

// The get buttons of every board stay disabled while an exchange runs, so none can be pressed
// until it ends.
void TForm1::showExchange(bool running) {
    for (BoardControls& c : m_controls)
        c.getButton->setEnabled(!running);
}

// Controls are enabled while FillConfigPage writes into them and disabled again after; this
// handler and showReceivedConfig differ only in the first step, refreshing range combos or
// rebuilding the board display.
void TForm1::showConfigReport(int b) {
    refreshRangeCombos(b);
    EnableBoardControls(b, true);
    FillConfigPage(b);
    EnableBoardControls(b, false);
}

void TForm1::showReceivedConfig(int b) {
    SetupBoardDisplay(b);
    EnableBoardControls(b, true);
    FillConfigPage(b);
    EnableBoardControls(b, false);
}

void TForm1::ChkNetOffClick() {
    m_engine.ChkNetOffClick(m_clientPage.netOffBox->isChecked());
}

void TForm1::BtConnect1Click(int b) {
    m_engine.BtConnect1Click(b, m_controls[b].addressCombo->currentText());
}

void TForm1::BtC1Click(int b) {
    m_engine.BtC1Click(b);
}

void TForm1::UDPort1Click(int b) {
    // The engine receives the up-down value less one, so 3 is passed as 2.
    m_engine.UDPort1Click(b, m_controls[b].remoteBoardUpDown->value() - 1);
}

// The combo is rebuilt only when the engine's list differs from the shown items in content or
// order, so an unchanged report keeps the user's selection; a rebuilt list selects its first
// entry.
void TForm1::showAddresses(int b) {
    QComboBox* combo = m_controls[b].addressCombo;
    const QStringList addresses = m_engine.serverAddresses(b);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    if (shown == addresses)
        return;
    combo->clear();
    combo->addItems(addresses);
    combo->setCurrentIndex(0);
}

// A new connection starts with an empty chart and memo; the connect button takes its disconnect
// caption and configuration is enabled.
void TForm1::showBoardConnected(int b) {
    BoardControls& c = m_controls[b];
    c.chart->clearPoints();
    c.chart->refresh();
    c.memo->clear();
    c.connectButton->setText(disconnectCaption(korean()));
    c.configButton->setEnabled(true);
}

// Disconnecting keeps the chart and memo as they were; only the connect button's caption and the
// config button change.
void TForm1::showBoardDisconnected(int b) {
    BoardControls& c = m_controls[b];
    c.connectButton->setText(connectCaption(korean()));
    c.configButton->setEnabled(false);
}

} // namespace nimbar
