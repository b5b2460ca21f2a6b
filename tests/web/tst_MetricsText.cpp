// The metrics page, byte for byte: label escaping, channels left out while invalid or not sent,
// alarms on both sides, counters, and the queues only where they exist.
#include "processing/InvalidValue.h"
#include "web/MetricsText.h"

#include <QElapsedTimer>
#include <QTest>

using namespace nimbar;

// Each test builds a MetricsInput by hand and checks what metricsText renders from it, so the
// expected bytes follow only from the fields set here; boards left at their default, such as B in
// the first test, print no lines at all.
class MetricsTextTest : public QObject {
    Q_OBJECT
private slots:
    void rendersTheExpositionFormat() {
        MetricsInput input;
        // Board index 0 is labelled "A" and index 2 is labelled "C", as the expected text shows.
        MetricsBoard& a = input.boards[0];
        a.shown = true;
        a.up = true;
        // Only channels 0 to 2 are sent, so channel 3's 7.0 never appears even though it is valid.
        a.sentChannels = 3;
        a.names = {"A-0", "Oven \"top\"", "back\\slash"};
        // Channel 2 would carry the millivolt unit, but its value is invalid, so no value line
        // shows that unit here.
        a.millivolts[2] = true;
        LiveLine line;
        line.time = QDateTime::fromMSecsSinceEpoch(1797166800250);
        // InvalidValue on channel 2 drops its value line, while its alarm lines are still printed
        // with 0.
        line.values = {25.5, 101.25, InvalidValue, 7.0};
        line.valid = {true, true, true, true};
        // A High state gives high 1 and low 0 for that channel, since every alarm line is written
        // in pairs.
        line.alarms[1] = AlarmState::High;
        a.record = line;
        a.records = 12;
        a.lostRecords = 1;
        MetricsBoard& c = input.boards[2];
        // A shown board without a record still gets up 0 and zero counters, but no last-record
        // timestamp line.
        c.shown = true; // a port, no record yet
        input.writerQueue = 2;
        // The last figure prints as 1797166000 and not in exponent form, so the whole-number value
        // is written in full.
        input.process = {1048576.0, 0.5, 1797166000.0};
        // The timestamp of 1797166800250 ms is rendered as 1797166800.25 seconds.
        QCOMPARE(
            metricsText(input),
            QByteArray(
                "# HELP nimbar_channel_value The channel's value in its newest record; "
                "absent while invalid.\n"
                "# TYPE nimbar_channel_value gauge\n"
                "nimbar_channel_value{board=\"A\",channel=\"0\",name=\"A-0\",unit=\"celsius\"} "
                "25.5\n"
                "nimbar_channel_value{board=\"A\",channel=\"1\",name=\"Oven \\\"top\\\"\","
                "unit=\"celsius\"} 101.25\n"
                "# HELP nimbar_channel_alarm 1 while the channel is beyond its high or low "
                "limit in the newest record.\n"
                "# TYPE nimbar_channel_alarm gauge\n"
                "nimbar_channel_alarm{board=\"A\",channel=\"1\",state=\"high\"} 1\n"
                "nimbar_channel_alarm{board=\"A\",channel=\"1\",state=\"low\"} 0\n"
                "nimbar_channel_alarm{board=\"A\",channel=\"2\",state=\"high\"} 0\n"
                "nimbar_channel_alarm{board=\"A\",channel=\"2\",state=\"low\"} 0\n"
                "# HELP nimbar_board_up 1 while the board's lines are coming.\n"
                "# TYPE nimbar_board_up gauge\n"
                "nimbar_board_up{board=\"A\"} 1\n"
                "nimbar_board_up{board=\"C\"} 0\n"
                "# HELP nimbar_records_total Records written since the start.\n"
                "# TYPE nimbar_records_total counter\n"
                "nimbar_records_total{board=\"A\"} 12\n"
                "nimbar_records_total{board=\"C\"} 0\n"
                "# HELP nimbar_records_lost_total Records lost since the start (the disk did "
                "not keep up).\n"
                "# TYPE nimbar_records_lost_total counter\n"
                "nimbar_records_lost_total{board=\"A\"} 1\n"
                "nimbar_records_lost_total{board=\"C\"} 0\n"
                "# HELP nimbar_last_record_timestamp_seconds Unix time of the board's newest "
                "record.\n"
                "# TYPE nimbar_last_record_timestamp_seconds gauge\n"
                "nimbar_last_record_timestamp_seconds{board=\"A\"} 1797166800.25\n"
                "# HELP nimbar_writer_queue_records Records waiting for the recording files' "
                "writer.\n"
                "# TYPE nimbar_writer_queue_records gauge\n"
                "nimbar_writer_queue_records 2\n"
                "# HELP process_resident_memory_bytes Resident memory size in bytes.\n"
                "# TYPE process_resident_memory_bytes gauge\n"
                "process_resident_memory_bytes 1048576\n"
                "# HELP process_cpu_seconds_total Total user and system CPU time spent in "
                "seconds.\n"
                "# TYPE process_cpu_seconds_total counter\n"
                "process_cpu_seconds_total 0.5\n"
                "# HELP process_start_time_seconds Start time of the process since unix "
                "epoch in seconds.\n"
                "# TYPE process_start_time_seconds gauge\n"
                "process_start_time_seconds 1797166000\n"));
    }

    void labelValuesEscapeLineFeedsAndBackslashes() {
        MetricsInput input;
        MetricsBoard& b = input.boards[1];
        b.shown = true;
        b.sentChannels = 2;
        b.names[1] = "two\nlines\\";
        LiveLine line;
        // Channel 0 is marked invalid, so its 0.0 is left out; channel 1 is valid and its -0.5 is
        // printed.
        line.valid = {false, true};
        line.values = {0.0, -0.5};
        b.record = line;
        // A line feed in a label value becomes the two characters \n, and a trailing backslash
        // becomes \\.
        QVERIFY(metricsText(input).contains(
            "nimbar_channel_value{board=\"B\",channel=\"1\",name=\"two\\nlines\\\\\","
            "unit=\"celsius\"} -0.5\n"));
        // Alarm lines for channel 0 have a state label instead of a name label, so this check
        // matches only a value line.
        QVERIFY(!metricsText(input).contains("channel=\"0\",name"));
    }

    void processFiguresAreThoseOfThisProcess() {
        // The kernel counts CPU time in clock ticks: spend more than a few before looking.
        QElapsedTimer spent;
        spent.start();
        // A 50 ms busy loop uses enough CPU time that the tick-based count is above zero.
        while (spent.elapsed() < 50) {
        }
        const ProcessFigures figures = processFigures();
        QVERIFY(figures.residentBytes > 1e6);
        QVERIFY(figures.cpuSeconds > 0.0);
        const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
        // The process started in this run, so its start time must be within the last ten minutes
        // and at most a second ahead of now.
        QVERIFY(figures.startTimeSeconds > now - 600 && figures.startTimeSeconds <= now + 1);
    }
};

QTEST_GUILESS_MAIN(MetricsTextTest)
#include "tst_MetricsText.moc"
