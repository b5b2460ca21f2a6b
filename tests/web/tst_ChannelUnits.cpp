// One rule for what a board's channels hold and which of them it sends: the web API and the
// broker describe a board alike, whatever its model text says.
#include "mqtt/MqttPayloads.h"
#include "settings/ChannelUnit.h"
#include "settings/RecordText.h"
#include "web/WebJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace nimbar;

class ChannelUnitsTest : public QObject {
    Q_OBJECT
private slots:
    void ruleFollowsModelAndTypes() {
        BoardConfig board = defaultBoardConfig(0, "~/Nimbar");
        board.tcType = 0; // 'V': millivolts throughout
        setFieldText(board.model, "KARN-5610");
        QCOMPARE(channelCount(board), 7);
        QCOMPARE(channelUnit(board, 0), ChannelUnit::Millivolts); // the sensor's raw millivolts
        setFieldText(board.model, "KARN-5800");
        QCOMPARE(channelCount(board), 9);
        QCOMPARE(channelUnit(board, 0), ChannelUnit::Celsius); // a fixed-point temperature
        board.tcType = 1;                                      // 'K'
        board.channelType[1] = 1;
        board.channelType[2] = 0;
        board.channelType[3] = 99; // foreign: read as millivolts
        QCOMPARE(channelUnit(board, 1), ChannelUnit::Celsius);
        QCOMPARE(channelUnit(board, 2), ChannelUnit::Millivolts);
        QCOMPARE(channelUnit(board, 3), ChannelUnit::Millivolts);
        board.tcType = kTypePerChannel; // each channel's own type decides
        QCOMPARE(channelUnit(board, 1), ChannelUnit::Celsius);
        board.channelType[1] = kTypePerChannel;
        QCOMPARE(channelUnit(board, 1), ChannelUnit::Millivolts); // as the pipeline converts
        QCOMPARE(unitText(ChannelUnit::Celsius), QString::fromUtf8("°C"));
        QCOMPARE(unitText(ChannelUnit::Millivolts), QString("mV"));
    }

    // A model outside the four keeps the class every board starts with: a KARN-5600/5610's seven
    // channels, CH0 in millivolts on a 'V' board.
    void unknownModelDescribedAlike() {
        BoardConfig board = defaultBoardConfig(1, "~/Nimbar");
        setFieldText(board.model, "KARN-9999");
        board.tcType = 0;
        for (auto& visible : board.channelVisible)
            visible = 1;
        QCOMPARE(channelCount(board), 7);
        QVERIFY(channelPresent(board, 6));
        QVERIFY(!channelPresent(board, 7));
        QCOMPARE(channelUnit(board, 0), ChannelUnit::Millivolts);

        const QJsonArray web =
            boardObject(1, BoardSnapshot{board, true, {}, std::nullopt})["channels"].toArray();
        const QJsonArray broker =
            QJsonDocument::fromJson(metaPayload(1, board)).object()["channels"].toArray();
        QCOMPARE(broker.size(), 7);
        for (int ch = 0; ch < kChannelCount; ++ch) {
            const QJsonObject listed = web[ch].toObject();
            QCOMPARE(listed["visible"].toBool(), ch < 7);
            if (ch < 7)
                QCOMPARE(broker[ch].toObject()["unit"], listed["unit"]);
        }
        QCOMPARE(web[0].toObject()["unit"].toString(), QString("mV"));
        const QJsonObject sensor =
            QJsonDocument::fromJson(discoveryPayload("nimbar", "nimbar", 1, board, 0)).object();
        QCOMPARE(sensor["unit_of_measurement"].toString(), QString("mV"));
    }
};

QTEST_GUILESS_MAIN(ChannelUnitsTest)
#include "tst_ChannelUnits.moc"
