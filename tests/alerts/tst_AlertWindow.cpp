/*
 * Triggers the window's test-notification action against two alert destinations: a webhook backed
 * by a local sink, and a slack destination aimed at a port where nothing listens. It checks that a
 * single prompt lists each destination's outcome on its own line, in the order of the settings
 * file, and that the sink received exactly one JSON request.
 */
#include "AlertServers.h"
#include "WindowFixture.h"

#include <QAction>

using namespace nimbar;

class AlertWindowTest : public QObject {
    Q_OBJECT
private slots:
    void sendTestNotificationShowsEachDestinationsResultInABox() {
        AlertServer hook("webhook_sink.py");
        QVERIFY(hook.start());
        WindowFixture f;
        // Board 0 is set to English so that the prompt's wording matches the English strings
        // compared below.
        f.writeSettings([](BoardConfigs& boards) { boards[0].english = 1; });
        QFile file(f.paths(BuildKind::Logger).alertSettings());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString("[destination phones]\ntype = webhook\nurl = http://127.0.0.1:%1/\n"
                           "[destination nowhere]\ntype = slack\nurl = http://127.0.0.1:1/\n")
                       .arg(hook.port())
                       .toUtf8());
        file.close();
        f.start();
        auto* item = f.find<QAction>("MMNotifyTest");
        QVERIFY(item);
        item->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts.messages.size(), 1, 20000);
        const QStringList lines = f.prompts.messages[0].split('\n');
        QCOMPARE(lines.value(0), QString("phones (webhook): accepted"));
        QVERIFY(lines.value(1).startsWith("nowhere (slack): failed: "));
        QCOMPARE(hook.received("json").size(), 1);
    }
};

QTEST_MAIN(AlertWindowTest)
#include "tst_AlertWindow.moc"
