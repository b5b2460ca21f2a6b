#pragma once

// What the benchmarks that run the real logger share: a home with four simulated boards (one of
// each model class, karnsim's calm demo profile) and a process's CPU time.

#include "settings/BoardConfig.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <unistd.h>
#include <vector>

namespace bench {

// User and system CPU seconds of a process so far.
inline double cpuSeconds(qint64 pid) {
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

struct DemoPlant {
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> devices;

    // english: the logger speaks English (its messages are read by the benchmark).
    explicit DemoPlant(bool english = false) {
        const QStringList models{"KARN-5610", "KARN-5400", "KARN-5800", "KARN-5600"};
        QFile ports(home.filePath("Nimbar5610.ports"));
        ports.open(QIODevice::WriteOnly);
        nimbar::BoardConfigs boards{};
        nimbar::fillDefaultBoardConfigs(boards, home.filePath("data").toUtf8().constData());
        if (english)
            boards[0].english = 1;
        for (int b = 0; b < nimbar::kBoardCount; ++b) {
            const QString link = home.filePath(QString("board%1").arg(b));
            auto device = std::make_unique<QProcess>();
            device->start(QString(NIMBAR_BIN_DIR) + "/tools/karnsim/karnsim",
                          {"--model", models[b], "--link", link, "--profile", "demo"});
            device->waitForStarted();
            for (int i = 0; i < 100 && !QFileInfo::exists(link); ++i)
                QThread::msleep(20);
            devices.push_back(std::move(device));
            ports.write(QString("COM%1=%2\n").arg(91 + b).arg(link).toUtf8());
            nimbar::BoardConfig& board = boards[static_cast<std::size_t>(b)];
            nimbar::setFieldText(board.model, models[b]);
            board.comPort = 91 + b;
            board.tcType = 1;
            board.cjcRefVolts = 5.0;
            for (int ch = 0; ch < nimbar::kChannelCount; ++ch)
                board.channelType[ch] = 1;
        }
        nimbar::saveBoardSettings(home.filePath("Nimbar5610.SET"), boards);
    }
    ~DemoPlant() {
        for (auto& device : devices) {
            device->terminate();
            device->waitForFinished(3000);
        }
    }
};

} // namespace bench
