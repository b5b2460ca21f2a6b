/*
 * Builds the widgets of each board page and the shared display page, storing every control in that
 * board's BoardControls so handlers can reach it later. Every control is passed through tagged
 * with an object name and a tag; most names carry the one-based board number or the board letter,
 * and KoreanCaptions.cpp finds controls by these names. Tags are the board index, or board × 10 +
 * channel for per-channel controls. buildBoardPage assembles the memo, alarm, channel and tool
 * helpers into one grid.
 */
#include "ui/main/BoardPageBuilder.h"

#include "ui/main/BoardMemo.h"
#include "ui/main/LiveChart.h"
#include "ui/widgets/ControlTag.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace nimbar {

namespace {

// Gives the one-based board number as text: board 0 gives "1".
QString n(int board) {
    return QString::number(board + 1);
}
// Gives the board letter: board 0 gives "A" and board 2 gives "C".
QString letter(int board) {
    return QString(QChar('A' + board));
}

// The colour is kept in the design's byte order; designColour swaps it before use.
constexpr QRgb kValueBoxColour = 0xCBF5F3; // as the design's colour value: pale yellow

// The design stores colours as 0xBBGGRR.
QColor designColour(QRgb bgr) {
    // QRgb is 0xAARRGGBB, so qBlue reads the design's low byte, which holds red. For example,
    // 0x0000FF yields QColor(255, 0, 0).
    return QColor(qBlue(bgr), qGreen(bgr), qRed(bgr));
}

// Builds the row under the chart: zoom and auto buttons, the Scroll and View Point boxes (both
// checked at start), the Time and Y read-outs, then the six file, browser and note buttons pushed
// to the right by the stretch.
QWidget* buildChartTools(int board, BoardControls& c, QWidget* page) {
    auto* tools = new QWidget(page);
    auto* layout = new QHBoxLayout(tools);
    layout->setContentsMargins(0, 0, 0, 0);
    c.zoomInButton = tagged(new QPushButton("+", tools), "BtZoomIn" + n(board), board);
    c.zoomOutButton = tagged(new QPushButton("-", tools), "BtZoomOut" + n(board), board);
    c.autoButton = tagged(new QPushButton("A", tools), "BtA" + n(board), board);
    for (QPushButton* button : {c.zoomInButton, c.zoomOutButton, c.autoButton}) {
        button->setMaximumWidth(28);
        layout->addWidget(button);
    }
    c.scrollBox = tagged(new QCheckBox("Scroll", tools), "ChkScroll" + n(board), board);
    c.scrollBox->setChecked(true);
    c.viewPointBox = tagged(new QCheckBox("View Point", tools), "ChkViewP" + n(board), board);
    c.viewPointBox->setChecked(true);
    layout->addWidget(c.scrollBox);
    layout->addWidget(c.viewPointBox);
    layout->addWidget(new QLabel("Time:", tools));
    // The read-outs and the start time stay empty until there is something to show.
    c.timeLabel = tagged(new QLabel(tools), "LblTime" + n(board), board);
    layout->addWidget(c.timeLabel);
    layout->addWidget(new QLabel("Y :", tools));
    c.yLabel = tagged(new QLabel(tools), "LblY" + n(board), board);
    layout->addWidget(c.yLabel);
    layout->addStretch();
    // Each tuple holds the address of the BoardControls field to fill, the object-name prefix and
    // the caption, so one loop fills all six fields of c.
    for (const auto& [button, name, caption] :
         {std::tuple{&c.xlsButton, "BtXLS", "Save To XLS"},
          std::tuple{&c.txtButton, "BtTxt", "Save To TXT"},
          std::tuple{&c.bmpButton, "BtSaveBmp", "Save To BMP"},
          std::tuple{&c.memoButton, "BtSaveM", "Save Memo"},
          std::tuple{&c.browserButton, "BtBrowser", "Browser / Print"},
          std::tuple{&c.noteButton, "BtNote", "Note..."}}) {
        *button = tagged(new QPushButton(caption, tools), name + n(board), board);
        layout->addWidget(*button);
    }
    return tools;
}

// Makes one box per channel, CH0 included. The name uses the zero-based board index, so board 0,
// channel 3 is "Chk03", while its tag is 3.
QGroupBox* buildChannelBoxes(int board, BoardControls& c, QWidget* page) {
    auto* group = tagged(new QGroupBox("Channel Visible", page), "GroupBox" + n(board), board);
    auto* layout = new QHBoxLayout(group);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        c.channelBox[ch] = tagged(new QCheckBox(QString::number(ch), group),
                                  QString("Chk%1%2").arg(board).arg(ch), board * 10 + ch);
        layout->addWidget(c.channelBox[ch]);
    }
    return group;
}

// The grid's row 0 holds the High/Low headers, so each channel's row number equals the channel.
// Channel 0 gets no controls, and its array entries stay null.
QGroupBox* buildAlarmBoxes(int board, BoardControls& c, QWidget* page) {
    auto* group = tagged(new QGroupBox("Alarm Set", page), "GBAlarm" + n(board), board);
    auto* layout = new QGridLayout(group);
    layout->setVerticalSpacing(1);
    layout->addWidget(new QLabel("High", group), 0, 1);
    layout->addWidget(new QLabel("Low", group), 0, 2);
    for (int ch = 1; ch < kChannelCount; ++ch) {
        const int tag = board * 10 + ch;
        // Board 1, channel 3 gives the suffix "B3", which yields the names "ChkAlB3", "EdHighB3"
        // and "EdLowB3" with tag 13.
        const QString suffix = letter(board) + QString::number(ch);
        c.alarmBox[ch] =
            tagged(new QCheckBox(QString("CH%1").arg(ch), group), "ChkAl" + suffix, tag);
        c.highEdit[ch] = tagged(new QLineEdit(group), "EdHigh" + suffix, tag);
        c.lowEdit[ch] = tagged(new QLineEdit(group), "EdLow" + suffix, tag);
        c.highEdit[ch]->setMaximumWidth(70);
        c.lowEdit[ch]->setMaximumWidth(70);
        layout->addWidget(c.alarmBox[ch], ch, 0);
        layout->addWidget(c.highEdit[ch], ch, 1);
        layout->addWidget(c.lowEdit[ch], ch, 2);
    }
    return group;
}

// The title panel sits directly on the memo, with no margins or spacing, so the two read as one
// column. The tooltip is replaced in Korean through the "Memo%1" Hint row.
QWidget* buildMemo(int board, BoardControls& c, QWidget* page) {
    auto* box = new QWidget(page);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    c.memoTitle =
        tagged(new QLabel("  Count     Date      Time ", box), "PnlMTitle" + n(board), board);
    c.memoTitle->setFrameShape(QFrame::Panel);
    layout->addWidget(c.memoTitle);
    c.memo = tagged(new BoardMemo(box), "Memo" + n(board), board);
    c.memo->setToolTip(
        "Double click the memo to pause scrolling\nAfter an alarm it stays red until clicked");
    layout->addWidget(c.memo);
    return box;
}

} // namespace

// Records the page in c.boardPage. A header row with the lamp, title and start time spans both
// columns; the chart takes the left column and the memo with alarms the right one; the channel
// boxes and tools run across the bottom.
QWidget* buildBoardPage(int board, BoardControls& c, QWidget* parent) {
    auto* page = new QWidget(parent);
    c.boardPage = page;
    auto* grid = new QGridLayout(page);

    auto* header = new QHBoxLayout;
    c.lamp = tagged(new QFrame(page), "Shape" + n(board), board);
    c.lamp->setFixedSize(14, 14);
    // A 14-pixel frame with a 7-pixel radius draws as a circle.
    c.lamp->setStyleSheet("background: white; border: 1px solid gray; border-radius: 7px;");
    c.titleLabel = tagged(new QLabel(page), "LblTitle" + n(board), board);
    QFont titleFont = c.titleLabel->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    c.titleLabel->setFont(titleFont);
    c.startLabel = tagged(new QLabel(page), "LblStart" + n(board), board);
    header->addWidget(c.lamp);
    header->addWidget(c.titleLabel);
    header->addStretch();
    header->addWidget(c.startLabel);
    grid->addLayout(header, 0, 0, 1, 2);

    c.chart = tagged(new LiveChart(page), "Chart" + n(board), board);
    grid->addWidget(c.chart, 1, 0);

    auto* side = new QVBoxLayout;
    side->addWidget(buildMemo(board, c, page), 1);
    side->addWidget(buildAlarmBoxes(board, c, page));
    grid->addLayout(side, 1, 1);

    grid->addWidget(buildChannelBoxes(board, c, page), 2, 0, 1, 2);
    grid->addWidget(buildChartTools(board, c, page), 3, 0, 1, 2);
    // A 3:2 stretch gives the chart column about three fifths of the width; only row 1 grows
    // vertically.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);
    return page;
}

// One grid serves all boards. Row 0 labels CH1 onward, with each channel's column equal to its
// number. Each board takes two rows starting at 1 + 2 × board, so board 2 uses rows 5 and 6: the
// job title spans both, name edits sit on the first and read-only value edits on the second.
QWidget* buildDisplayPage(BoardControlTables& tables, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    for (int ch = 1; ch < kChannelCount; ++ch)
        grid->addWidget(new QLabel(QString("CH%1").arg(ch), page), 0, ch);
    for (int b = 0; b < kBoardCount; ++b) {
        BoardControls& c = tables[b];
        const int row = 1 + b * 2;
        c.jobTitleEdit = tagged(new QLineEdit("Job Title " + n(b), page), "EditT" + n(b), b);
        grid->addWidget(c.jobTitleEdit, row, 0, 2, 1);
        for (int ch = 1; ch < kChannelCount; ++ch) {
            const int tag = b * 10 + ch;
            // Name edits use the zero-based index ("Ed03"), while value edits use the letter
            // ("EdA3").
            c.nameEdit[ch] = tagged(new QLineEdit(page), QString("Ed%1%2").arg(b).arg(ch), tag);
            c.valueEdit[ch] =
                tagged(new QLineEdit(page), "Ed" + letter(b) + QString::number(ch), tag);
            c.valueEdit[ch]->setReadOnly(true);
            QPalette palette = c.valueEdit[ch]->palette();
            palette.setColor(QPalette::Base, designColour(kValueBoxColour));
            c.valueEdit[ch]->setPalette(palette);
            grid->addWidget(c.nameEdit[ch], row, ch);
            grid->addWidget(c.valueEdit[ch], row + 1, ch);
        }
    }
    // The stretch row after the last board keeps the rows packed at the top.
    grid->setRowStretch(1 + kBoardCount * 2, 1);
    return page;
}

} // namespace nimbar
