// The board pages driven offscreen by control name: chart tools, title and name edits, memo.
#include "WindowFixture.h"
#include "settings/RecordText.h"
#include "ui/main/BoardMemo.h"
#include "ui/main/LiveChart.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace nimbar;

// Each private slot runs as one test case and builds its own WindowFixture, so no window, settings
// file or prompt record carries over from one test to the next.
class BoardPageTest : public QObject {
    Q_OBJECT
private:
    // Only board 0's english flag is set, and that one flag puts the whole window into English.
    // The exact prompt, message and status strings compared below depend on it.
    static TForm1& startEnglish(WindowFixture& f) {
        f.writeSettings([](BoardConfigs& boards) { boards[0].english = 1; });
        return f.start();
    }

private slots:
    // The action names are 1-based while the handlers take a 0-based board index: YMax2 and
    // YMax1Click(1) both act on Chart2.
    void yMaxMustStayAboveTheMinimum() {
        WindowFixture f;
        TForm1& w = startEnglish(f);
        auto* chart = f.find<LiveChart>("Chart2");
        chart->setValueMinimum(-10);
        chart->setValueMaximum(50);

        // An answer of -10 equals the minimum of -10 and is still refused, so the maximum must be
        // strictly above it. The prompt shows the current range as (max, min), and upper stays at
        // 50.
        f.prompts.inputAnswers = {"-10"};
        f.find<QAction>("YMax2")->trigger();
        QCOMPARE(f.prompts.inputs, QStringList{"Y-Range(50, -10)  : Enter Y-Max  [50]"});
        QCOMPARE(f.prompts.messages, QStringList{"The value is lower than minimum value!"});
        QCOMPARE(chart->valueRange().upper, 50.0);

        f.prompts.inputAnswers = {"80.5"};
        // A direct handler call with board index 1 reads the next queued answer just as triggering
        // the action does.
        w.YMax1Click(1);
        QCOMPARE(chart->valueRange().upper, 80.5);
        // An accepted bound switches the chart out of automatic scaling.
        QVERIFY(!chart->valueAutomatic());

        // An answer of 80.5 for Y-Min equals the new maximum of 80.5, so it is refused like the
        // equal maximum above. The Y-Min prompt has a space after "Y-Range" and the Y-Max prompt
        // does not; each is compared exactly.
        f.prompts.inputAnswers = {"80.5"};
        w.YMin1Click(1);
        QCOMPARE(f.prompts.messages.last(), QString("The value is greater than maximum value!"));
        f.prompts.inputAnswers = {"0"};
        w.YMin1Click(1);
        QCOMPARE(f.prompts.inputs.last(), QString("Y-Range (80.5, -10)  : Enter Y-Min  [-10]"));
        QCOMPARE(chart->valueRange().lower, 0.0);

        // YAuto2 puts Chart2 back into automatic scaling after the manual bounds set above.
        f.find<QAction>("YAuto2")->trigger();
        QVERIFY(chart->valueAutomatic());

        // Numbers read as typed, without exponents.
        chart->setValueMinimum(0.0001);
        chart->setValueMaximum(100000);
        f.prompts.inputAnswers = {"100000"};
        w.YMax1Click(1);
        QCOMPARE(f.prompts.inputs.last(),
                 QString("Y-Range(100000, 0.0001)  : Enter Y-Max  [100000]"));
    }

    // A failed number conversion is written to Exception1.Err in the fixture's home, prefixed
    // "TForm1 ===>". No dialog is shown for it and the chart keeps its maximum of 50.
    void yMaxThatIsNotANumberIsLoggedAndChangesNothing() {
        WindowFixture f;
        startEnglish(f);
        auto* chart = f.find<LiveChart>("Chart1");
        chart->setValueMaximum(50);
        f.prompts.inputAnswers = {"fifty"};
        f.find<QAction>("YMax1")->trigger();
        QCOMPARE(chart->valueRange().upper, 50.0);
        QFile log(f.home.filePath("Exception1.Err"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("TForm1 ===> 'fifty' is not a valid floating point value"));
    }

    void titlesAreStoredAndMarkTheHeader() {
        WindowFixture f;
        TForm1& w = startEnglish(f);
        f.find<QAction>("ChartTitle3")->trigger(); // cancelled: the prefill is stored again
        QCOMPARE(f.prompts.inputs.last(), QString("Chart Title: Enter Chart Title [Data Chart]"));
        QVERIFY(w.runtimes()[2].headerRewrite);

        // A 90-character answer is cut to 80 characters, both on the chart's axis and in board
        // index 2's stored field.
        f.prompts.inputAnswers = {QString(90, 'y')};
        f.find<QAction>("YAxisTitle3")->trigger();
        QCOMPARE(f.find<LiveChart>("Chart3")->valueAxisTitle(), QString(80, 'y'));
        QCOMPARE(fieldText(w.boards()[2].yAxisTitle), QString(80, 'y'));

        // The title edit applies on every text change with no dialog. The header label and the
        // stored job title follow it, and the header is marked for rewriting.
        f.find<QLineEdit>("EditT4")->setText("Furnace 4");
        QCOMPARE(f.find<QLabel>("LblTitle4")->text(), QString("Furnace 4"));
        QCOMPARE(fieldText(w.boards()[3].jobTitle), QString("Furnace 4"));
        QVERIFY(w.runtimes()[3].headerRewrite);
    }

    // Ed12 stands for board index 1, channel 2. A 6-character name gets 4 trailing spaces to reach
    // 10, and a 26-character name keeps only its first 10 characters, "A name far".
    void channelNamesArePaddedToTenCharacters() {
        WindowFixture f;
        TForm1& w = startEnglish(f);
        f.find<QLineEdit>("Ed12")->setText("Inlet1");
        QCOMPARE(fieldText(w.boards()[1].channelName[2]), QString("Inlet1    "));
        QCOMPARE(f.find<LiveChart>("Chart2")->graph(2)->name(), QString("Inlet1    "));
        f.find<QLineEdit>("Ed12")->setText("A name far longer than ten");
        QCOMPARE(fieldText(w.boards()[1].channelName[2]), QString("A name far"));
        QVERIFY(w.runtimes()[1].headerRewrite);
    }

    void channelBoxShowsAndStoresTheSeries() {
        WindowFixture f;
        // The hidden channel is written before start, so start-up alone has to uncheck Chk06 and
        // hide series 6.
        f.writeSettings([](BoardConfigs& boards) {
            boards[0].english = 1;
            boards[0].channelVisible[6] = 0;
        });
        TForm1& w = f.start();
        QVERIFY(!f.find<QCheckBox>("Chk06")->isChecked());
        QVERIFY(!f.find<LiveChart>("Chart1")->seriesVisible(6));
        auto* box = f.find<QCheckBox>("Chk03");
        // A click unchecks the box, which stores 0 and hides series 3. chartBusy must be clear
        // again once the handler returns.
        box->click();
        QCOMPARE(w.boards()[0].channelVisible[3], 0);
        QVERIFY(!f.find<LiveChart>("Chart1")->seriesVisible(3));
        QVERIFY(!w.chartBusy());
        box->click();
        QCOMPARE(w.boards()[0].channelVisible[3], 1);
        // The stored hidden channel is saved hidden.
        w.shutdownWithoutConfirmation();
        BoardConfigs saved{};
        loadBoardSettings(w.paths().settingsFile(), saved, "");
        QCOMPARE(saved[0].channelVisible[6], 0);
        QCOMPARE(saved[0].channelVisible[3], 1);
    }

    void viewPointAndZoomKeepChartBusyClear() {
        WindowFixture f;
        TForm1& w = startEnglish(f);
        auto* chart = f.find<LiveChart>("Chart1");
        f.find<QCheckBox>("ChkViewP1")->click();
        QVERIFY(!chart->markersVisible());
        f.find<QCheckBox>("ChkViewP1")->click();
        QVERIFY(chart->markersVisible());
        chart->setValueMinimum(0);
        chart->setValueMaximum(100);
        // With the range at 0..100, zooming in must leave a span under 100. Zooming out must also
        // leave chartBusy clear.
        w.BtZoomIn1Click(0);
        QVERIFY(chart->valueRange().size() < 100.0);
        w.BtZoomOut1Click(0);
        QVERIFY(!w.chartBusy());
    }

    void memoPausesOnDoubleClickAndClickClearsTheAlarmColour() {
        WindowFixture f;
        TForm1& w = startEnglish(f);
        auto* memo = f.find<BoardMemo>("Memo1");
        // Each double-click toggles memoPaused for display 0 and reports the new state on the
        // status bar.
        w.Memo1DblClick(0);
        QVERIFY(w.display(0).memoPaused);
        QCOMPARE(w.statusText(), QString("Memo Log paused. DblClick the memo to resume logging"));
        w.Memo1DblClick(0);
        QVERIFY(!w.display(0).memoPaused);
        QCOMPARE(w.statusText(), QString("Memo Logging resumed."));
        // The alarm colour is set directly and then cleared by a single click on the memo.
        memo->setAlarmColour(true);
        w.Memo1Click(0);
        QVERIFY(!memo->alarmColour());
    }

    void limitEntryRefusesUnsoundLimitsAndMovesTheFocus() {
        WindowFixture f;
        f.writeSettings([](BoardConfigs& boards) {
            boards[0].english = 1;
            // Board index 2 is made a KARN-5800, so its channel 7 limit edit is enabled for the
            // last step.
            setFieldText(boards[2].model, "KARN-5800");
        });
        TForm1& w = f.start();
        // The window must be shown and active, or the focus moves and the Return keys would not
        // reach the edits.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* high1 = f.find<QLineEdit>("EdHighA1");
        high1->setFocus();
        // A high limit of -20 equals the default low limit of -20.00 and is refused. The edit goes
        // back to the stored 100.00, and the stored value is unchanged.
        high1->setText("-20");
        QTest::keyClick(high1, Qt::Key_Return);
        QCOMPARE(w.statusText(), QString("High alarm must be greater than low alarm."));
        QCOMPARE(high1->text(), QString("100.00"));
        QCOMPARE(w.boards()[0].alarmHigh[1], 100.0);

        high1->setText("55.5");
        QTest::keyClick(high1, Qt::Key_Return);
        QCOMPARE(w.boards()[0].alarmHigh[1], 55.5);
        QCOMPARE(w.statusText(), QString("[1,1]HighAlarm = 55.500000"));
        // An accepted limit moves focus on to the next channel's high edit.
        QCOMPARE(QApplication::focusWidget(), f.find<QWidget>("EdHighA2"));

        auto* low6 = f.find<QLineEdit>("EdLowA6");
        low6->setFocus();
        low6->setText("x");
        // Text that is not a number restores the edit to the stored low limit of -20.00.
        QTest::keyClick(low6, Qt::Key_Return);
        QCOMPARE(w.statusText(), QString("Invalid data"));
        QCOMPARE(low6->text(), QString("-20.00"));

        // Tab index 2 is the board C page, which holds EdHighC7.
        w.pages()->setCurrentIndex(2);
        auto* high7 = f.find<QLineEdit>("EdHighC7");
        high7->setFocus();
        high7->setText("70");
        QTest::keyClick(high7, Qt::Key_Return);
        QCOMPARE(w.boards()[2].alarmHigh[7], 70.0);
        // Unlike the accepted limit on EdHighA1, which moved focus to EdHighA2, focus stays on
        // EdHighC7 here.
        QCOMPARE(QApplication::focusWidget(), high7);
    }

    // Every channel with two decimals; the channels a KARN-5610 does not send show "-".
    void valuePanelsShowEveryChannelAlike() {
        WindowFixture f;
        TForm1& w = startEnglish(f);
        // Channel 1 gets 12.3456, which is shown as "  12.35 ", and channel 6 gets 74.0736, shown
        // as "  74.07 ". Each value is right-aligned in seven characters and followed by one
        // space.
        for (int ch = 1; ch < 9; ++ch)
            w.runtimes()[0].values[ch] = 12.3456 * ch;
        // The panels are refreshed by a direct call, so the values set above show without waiting
        // on a timer.
        w.RefreshValuePanels(0);
        QCOMPARE(f.find<QLineEdit>("EdA1")->text(), QString("  12.35 "));
        QCOMPARE(f.find<QLineEdit>("EdA6")->text(), QString("  74.07 "));
        QCOMPARE(f.find<QLineEdit>("EdA7")->text(), QString("      - "));
        QCOMPARE(f.find<QLineEdit>("EdA8")->text(), QString("      - "));
    }
};

// QTEST_MAIN supplies main() and the QApplication. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(BoardPageTest)
#include "tst_BoardPage.moc"
