/*
 * Tests the alert settings and decisions without any network: parsing of the settings file,
 * durations and number sets, and the AlertRules timing of delay, reminders, ends and the flood
 * limit. It also tests the subjects, mail, JSON and HTTP posts built from one message. AlertRules
 * is driven with explicit time points counted from t0. event() is called for each change and
 * tick() for the passing of time, and each returns the messages due then, one per destination.
 * alarm() and ruleTo() build inputs with fixed values, so the texts can be compared exactly.
 */
#include "alerts/AlertNotice.h"
#include "alerts/AlertPayloads.h"
#include "alerts/AlertRules.h"
#include "alerts/AlertSettings.h"
#include "alerts/AlertTexts.h"
#include "alerts/MailFormat.h"
#include "alerts/RecordsLostAdapter.h"

#include <QTest>
#include <QTimeZone>

using namespace nimbar;
using namespace std::chrono_literals;

namespace {

// After parsing, relative file names resolve against the home directory. Boards A, B become mask
// 0x3, with A as bit 0, and channels 1-6 become 0x7E, with channel n as bit n. The trailing #
// comments are not part of the values.
const QByteArray kExample = R"(# the lab's alerts
[destination lab-mail]
type = email
server = smtp://mail.lab.example:587      # smtps://host:465 for TLS from the start
from = logger@lab.example
to = oncall@lab.example, head@lab.example
username = logger
password_file = smtp.password
ca_file = lab-ca.pem                      # optional
starttls = yes                            # optional, default yes

[destination phones]
type = webhook                            # or ntfy, slack, telegram
url = https://hooks.lab.example/karn
header = Authorization: Bearer 1234       # optional, may repeat

[rule oven]
events = alarm, board, records, program   # any of these
boards = A, B                             # default all
channels = 1-6                            # default all
delay = 60s
repeat = 30m
to = lab-mail, phones
)";

// Board index 0 shows as DAQ1, letter A, and board 1 in the JSON. on gives High and off gives
// Normal, so one helper both starts and ends an excursion.
AlertEvent alarm(bool on, int board = 0, int channel = 3) {
    AlertEvent e;
    e.kind = AlertEvent::Kind::Alarm;
    e.active = on;
    e.board = board;
    e.channel = channel;
    e.state = on ? AlarmState::High : AlarmState::Normal;
    e.value = 251.5;
    e.limit = 250;
    e.logger = "lab-pc";
    e.jobTitle = "Oven 2";
    e.channelName = "Inlet";
    e.unit = QString::fromUtf8("°C");
    e.time = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9), QTimeZone(9 * 3600));
    return e;
}

// Delay and repeat default to zero. With no delay, event() itself returns the start.
AlertRule ruleTo(const QStringList& to, std::chrono::seconds delay = 0s,
                 std::chrono::seconds repeat = 0s) {
    AlertRule rule;
    rule.name = "r";
    rule.to = to;
    rule.delay = delay;
    rule.repeat = repeat;
    return rule;
}

} // namespace

class AlertRulesTest : public QObject {
    Q_OBJECT
private slots:
    // floodLimit is 20 though the file does not set it.
    void theFileOfTheExampleIsReadWhole() {
        const AlertSettings s = parseAlertSettings(kExample, "/lab/home");
        QCOMPARE(s.problems.size(), 0);
        QCOMPARE(s.destinations.size(), 2);
        const AlertDestination& mail = s.destinations[0];
        QCOMPARE(mail.type, AlertDestination::Type::Email);
        QCOMPARE(mail.server, QString("smtp://mail.lab.example:587"));
        QCOMPARE(mail.to, QStringList({"oncall@lab.example", "head@lab.example"}));
        QCOMPARE(mail.passwordFile, QString("/lab/home/smtp.password"));
        QCOMPARE(mail.caFile, QString("/lab/home/lab-ca.pem"));
        QVERIFY(mail.starttls);
        QCOMPARE(s.destinations[1].headers, QList<QByteArray>{"Authorization: Bearer 1234"});
        QCOMPARE(s.rules.size(), 1);
        const AlertRule& rule = s.rules[0];
        QCOMPARE(rule.boardMask, 0x3u);
        QCOMPARE(rule.channelMask, 0x7Eu);
        QCOMPARE(rule.delay, 60s);
        QCOMPARE(rule.repeat, 1800s);
        QCOMPARE(rule.to, QStringList({"lab-mail", "phones"}));
        QCOMPARE(s.floodLimit, 20);
    }

    void linesThatCannotBeUsedAreNamedAndSkipped() {
        const QByteArray text = "key = before any section\n"
                                "[destination m]\n"
                                "type = pigeon\n"
                                "type = email\n"
                                "server = ftp://x\n"
                                "from = a@b\n"
                                "to = c@d\n"
                                "[destination w]\n"
                                "type = webhook\n"
                                "url = http://127.0.0.1:1/\n"
                                "no equals sign here\n"
                                "[rule r]\n"
                                "delay = soon\n"
                                "channels = 0-3\n"
                                "to = m, w\n"
                                "[rule empty]\n"
                                "to = m\n"
                                "[thing]\n"
                                "x = 1\n";
        // Problem lines count from 1: 1 is outside a section, 3 has the unknown type, 11 has no
        // equals sign, 13 an unreadable delay, 14 channel 0, and 18 the unknown section, whose x =
        // 1 is not told again. Then come 0 for the dropped destination m, and 12 and 16 for the
        // rules that named it. Rule empty named only m and is not kept, and r keeps a delay of 0.
        const AlertSettings s = parseAlertSettings(text, "/h");
        QList<int> lines;
        for (const AlertSettingsProblem& p : s.problems)
            lines << p.line;
        // The bad server drops destination m as a whole; the rules that name it are told.
        QCOMPARE(lines, QList<int>({1, 3, 11, 13, 14, 18, 0, 12, 16, 16}));
        QCOMPARE(s.destinations.size(), 1);
        QCOMPARE(s.rules.size(), 1);
        QCOMPARE(s.rules[0].to, QStringList{"w"});
        QCOMPARE(s.rules[0].delay, 0s);
        QVERIFY(s.problems[0].text.contains("outside a section"));
        for (const AlertSettingsProblem& p : s.problems)
            QVERIFY(!p.korean.isEmpty());
        // Each problem carries a Korean text, which the notice shows when Korean is asked for.
        const AlertNotice notice{
            AlertNotice::Kind::SettingsLine, {}, s.problems[0].text, 1, s.problems[0].korean};
        QCOMPARE(
            alertNoticeText(notice, "Nimbar5610.notify", true),
            QString::fromUtf8("Alerts: Nimbar5610.notify 1번째 줄을 건너뜀: 구역 밖의 키입니다"));
    }

    // A bare number is seconds, and m and h multiply by 60 and 3600; negatives and counts too
    // large are refused. In number sets, bit n stands for n: 1-3 and 9 give 0xE | 0x200 = 0x20E. A
    // reversed range or a number above the maximum gives nullopt.
    void durationsAndNumberSets() {
        QCOMPARE(parseDuration("90"), std::optional(90s));
        QCOMPARE(parseDuration("15m"), std::optional(std::chrono::seconds(900)));
        QCOMPARE(parseDuration("2h"), std::optional(std::chrono::seconds(7200)));
        QCOMPARE(parseDuration("-1s"), std::nullopt);
        QCOMPARE(parseDuration("9999999999d"), std::nullopt);
        QCOMPARE(parseNumberSet("1-3, 9", 1, 15), std::optional(0x20Eu));
        QCOMPARE(parseNumberSet("3-1", 1, 15), std::nullopt);
        QCOMPARE(parseNumberSet("16", 1, 15), std::nullopt);
    }

    // The alarm clears at 59 s, before the 60 s delay runs out, so no start is sent and therefore
    // no end either.
    void anExcursionShorterThanTheDelaySendsNothing() {
        AlertRules rules({ruleTo({"mail"}, 60s)}, 20);
        const auto t0 = AlertRules::TimePoint{};
        QVERIFY(rules.event(alarm(true), t0).empty());
        QVERIFY(rules.tick(t0 + 59s).empty());
        QVERIFY(rules.event(alarm(false), t0 + 59s).empty());
        QVERIFY(rules.tick(t0 + 200s).empty());
    }

    // The start comes from the tick at 60 s, one message per destination in the order of to. The
    // reminder is due 600 s after the start, at 660 s, and its lasted counts from the excursion's
    // beginning at t0.
    void aLastingExcursionIsToldAfterItsDelayRemindedAndItsEndTold() {
        AlertRules rules({ruleTo({"mail", "hook"}, 60s, 600s)}, 20);
        const auto t0 = AlertRules::TimePoint{};
        QVERIFY(rules.event(alarm(true), t0).empty());
        const auto started = rules.tick(t0 + 60s);
        QCOMPARE(started.size(), std::size_t{2});
        QCOMPARE(started[0].kind, AlertMessage::Kind::Start);
        QCOMPARE(started[1].destination, QString("hook"));
        QVERIFY(rules.tick(t0 + 600s).empty());
        const auto reminded = rules.tick(t0 + 660s);
        QCOMPARE(reminded.size(), std::size_t{2});
        QCOMPARE(reminded[0].kind, AlertMessage::Kind::Reminder);
        QCOMPARE(reminded[0].lasted, 660s);
        const auto ended = rules.event(alarm(false), t0 + 700s);
        QCOMPARE(ended.size(), std::size_t{2});
        QCOMPARE(ended[0].kind, AlertMessage::Kind::End);
        QCOMPARE(ended[0].event.state, AlarmState::Normal);
    }

    // Board mask 0x2 keeps only board index 1, and channel mask 0x6 keeps channels 1 and 2, so
    // only the third alarm passes. With records off the Records event is dropped, while the Board
    // event for index 1 passes.
    void rulesPickTheirBoardsChannelsAndKinds() {
        AlertRule rule = ruleTo({"mail"});
        rule.boardMask = 0x2;
        rule.channelMask = 0x6;
        rule.records = false;
        AlertRules rules({rule}, 20);
        const auto t0 = AlertRules::TimePoint{};
        QVERIFY(rules.event(alarm(true, 0, 1), t0).empty());
        QVERIFY(rules.event(alarm(true, 1, 3), t0).empty());
        QCOMPARE(rules.event(alarm(true, 1, 2), t0).size(), std::size_t{1});
        AlertEvent records;
        records.kind = AlertEvent::Kind::Records;
        QVERIFY(rules.event(records, t0).empty());
        AlertEvent lost;
        lost.kind = AlertEvent::Kind::Board;
        lost.board = 1;
        QCOMPARE(rules.event(lost, t0).size(), std::size_t{1});
    }

    // Even seconds raise the alarm and odd ones clear it: 600 changes with no delay. Only 20
    // messages go out and 580 are held back. Ticks over the next two hours bring one Summary
    // carrying 580, 21 messages in all, and any 21 in a row span at least an hour.
    void anAlarmTogglingEverySecondForTenMinutesStaysWithinTheFloodLimit() {
        AlertRules rules({ruleTo({"mail"})}, 20);
        const auto t0 = AlertRules::TimePoint{};
        std::vector<AlertRules::TimePoint> sent;
        std::vector<AlertMessage> summaries;
        const auto take = [&](const std::vector<AlertMessage>& messages, AlertRules::TimePoint t) {
            for (const AlertMessage& m : messages) {
                sent.push_back(t);
                if (m.kind == AlertMessage::Kind::Summary)
                    summaries.push_back(m);
            }
        };
        for (int s = 0; s < 600; ++s) {
            const auto t = t0 + std::chrono::seconds(s);
            take(rules.event(alarm(s % 2 == 0), t), t);
            take(rules.tick(t), t);
        }
        QCOMPARE(sent.size(), std::size_t{20});
        QCOMPARE(rules.heldBack(), 580);
        for (int s = 600; s <= 7200; s += 1) {
            const auto t = t0 + std::chrono::seconds(s);
            take(rules.tick(t), t);
        }
        QCOMPARE(summaries.size(), std::size_t{1});
        QCOMPARE(summaries[0].heldBack, 580);
        QCOMPARE(sent.size(), std::size_t{21});
        // Within any hour no more than the limit.
        for (std::size_t i = 0; i + 20 < sent.size(); ++i)
            QVERIFY(sent[i + 20] - sent[i] >= 1h);
    }

    void aMailHasItsHeadersAndABase64Body() {
        MailParts parts;
        parts.from = "logger@lab.example";
        parts.to = {"a@lab.example", "b@lab.example"};
        parts.subject = "[lab-pc] DAQ1: board lost";
        parts.body = "line\n";
        parts.date = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9), QTimeZone(9 * 3600));
        parts.messageId = "1.2.3@lab.example";
        // Every header line ends in CRLF, the Message-ID is wrapped in angle brackets, and the
        // body is base64.
        QCOMPARE(mailMessage(parts), QByteArray("Date: Sun, 13 Dec 2026 14:05:09 +0900\r\n"
                                                "From: logger@lab.example\r\n"
                                                "To: a@lab.example, b@lab.example\r\n"
                                                "Subject: [lab-pc] DAQ1: board lost\r\n"
                                                "Message-ID: <1.2.3@lab.example>\r\n"
                                                "MIME-Version: 1.0\r\n"
                                                "Content-Type: text/plain; charset=UTF-8\r\n"
                                                "Content-Transfer-Encoding: base64\r\n"
                                                "\r\n"
                                                "bGluZQo=\r\n"));
        // The domain is taken from inside the angle brackets of the from address, and the last
        // number comes last.
        QCOMPARE(makeMessageId("Logger <x@lab.example>", 5, 7).endsWith(".7@lab.example"), true);
    }

    // Each line of the result is one encoded word of at most 75 characters. The base64 between the
    // 10-character prefix and the 2-character suffix must decode to whole UTF-8 characters,
    // checked by a round trip through QString. The parts joined give the subject back, and plain
    // ASCII is left unencoded.
    void koreanSubjectsAreEncodedWordsThatNeverSplitACharacter() {
        const QString subject =
            QString::fromUtf8("[실험실] DAQ1 오븐 2, CH3 입구: 상한 경보 251.5 °C "
                              "(한계 250) 계속되는 긴 제목입니다 ✓ 😀");
        const QByteArray encoded = encodeHeaderText(subject);
        QByteArray decoded;
        for (const QByteArray& line : encoded.split('\n')) {
            const QByteArray word = line.trimmed();
            QVERIFY(word.size() <= 75);
            QVERIFY(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
            const QByteArray part = QByteArray::fromBase64(word.mid(10, word.size() - 12));
            QVERIFY(QString::fromUtf8(part).toUtf8() == part); // whole characters only
            decoded += part;
        }
        QCOMPARE(QString::fromUtf8(decoded), subject);
        QCOMPARE(encodeHeaderText("plain ascii"), QByteArray("plain ascii"));
    }

    // Subject and body for an excursion and for its end, in English and in Korean; the time keeps
    // its +09:00 offset.
    void theTextsNameBoardChannelValueLimitAndTime() {
        AlertMessage m;
        m.event = alarm(true);
        QCOMPARE(alertSubject(m, false),
                 QString::fromUtf8("[lab-pc] DAQ1 Oven 2, CH3 Inlet: alarm high 251.5 °C "
                                   "(limit 250 °C)"));
        const QString body = alertBody(m, false);
        QVERIFY(body.contains("Board: DAQ1 (A) Oven 2\n"));
        QVERIFY(body.contains("Time: 2026-12-13 14:05:09 +09:00\n"));
        QVERIFY(alertSubject(m, true).contains(QString::fromUtf8("상한 경보")));
        m.kind = AlertMessage::Kind::End;
        m.event = alarm(false);
        QVERIFY(alertSubject(m, false).contains("back to normal"));
    }

    // The JSON members come in a fixed order, so a prefix compare works. Slack gets a text member
    // that starts with the subject. Telegram's URL is the base plus bot, the token and
    // /sendMessage, and chat_id comes first.
    void theWebhookJsonHasEveryMemberInOrder() {
        AlertMessage m;
        m.event = alarm(true);
        const QByteArray json = webhookJson(m, false);
        QVERIFY(json.startsWith(
            QString::fromUtf8(
                "{\"kind\":\"alarm\",\"state\":\"high\",\"logger\":\"lab-pc\",\"board\":1,"
                "\"letter\":\"A\","
                "\"job_title\":\"Oven "
                "2\",\"channel\":3,\"name\":\"Inlet\",\"value\":251.5,\"unit\":\"°C\","
                "\"limit\":250,\"time\":\"2026-12-13 14:05:09 +09:00\",\"ts\":1797138309000,"
                "\"subject\":")
                .toUtf8()));
        AlertDestination slack;
        slack.type = AlertDestination::Type::Slack;
        slack.url = "http://127.0.0.1/hook";
        QVERIFY(httpPost(slack, m, false).body.startsWith("{\"text\":\"[lab-pc] DAQ1"));
        AlertDestination telegram;
        telegram.type = AlertDestination::Type::Telegram;
        telegram.url = "https://api.telegram.org/";
        telegram.chatId = "-100";
        const HttpPost post = httpPost(telegram, m, false, "123:abc");
        QCOMPARE(post.url, QString("https://api.telegram.org/bot123:abc/sendMessage"));
        QVERIFY(post.body.startsWith("{\"chat_id\":\"-100\",\"text\":"));
    }

    // DAQ3 maps to board index 2. The status about the disk not keeping up names no board and
    // gives -1. An unrelated status gives nullopt.
    void recordsLostAreKnownFromTheEnginesTexts() {
        QCOMPARE(recordsLostFromStatus("DAQ3: record lost, cannot write /data/x.dat"),
                 std::optional(2));
        QCOMPARE(recordsLostFromStatus("Records are being lost: the disk has not kept up and "
                                       "400 records are waiting to be written."),
                 std::optional(-1));
        QCOMPARE(recordsLostFromStatus("COM7 was opened"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(AlertRulesTest)
#include "tst_AlertRules.moc"
