/*
 * Turns an AlertNotice into a one-line status text in Korean or English. The wording is chosen by
 * the notice's kind and filled in with the file name, destination, detail and count. Each known
 * kind's text begins with "Alerts:".
 */
#include "alerts/AlertNotice.h"

namespace nimbar {

QString alertNoticeText(const AlertNotice& n, const QString& fileName, bool korean) {
    switch (n.kind) {
    case AlertNotice::Kind::SettingsLine:
        // A positive count is a line number in the file. Zero means the file as a whole, which
        // gets the shorter text after this branch.
        if (n.count > 0)
            return korean ? QString("Alerts: %1 %2번째 줄을 건너뜀: %3")
                                .arg(fileName)
                                .arg(n.count)
                                .arg(n.detailKorean)
                          : QString("Alerts: %1 line %2 skipped: %3")
                                .arg(fileName)
                                .arg(n.count)
                                .arg(n.detail);
        // The two-argument arg fills %1 and %2 in one pass, so a file name or detail holding a
        // percent sign is not substituted a second time.
        return QString("Alerts: %1: %2").arg(fileName, korean ? n.detailKorean : n.detail);
    case AlertNotice::Kind::Failing:
        return korean ? QString("Alerts: %1에 보낼 수 없습니다 (%2); 다시 시도합니다")
                            .arg(n.destination, n.detail)
                      : QString("Alerts: cannot deliver to %1 (%2); trying again")
                            .arg(n.destination, n.detail);
    // Count is the number of messages that waited while the destination was failing, shown so the
    // user knows a backlog is now going out.
    case AlertNotice::Kind::Recovered:
        return korean ? QString("Alerts: %1에 다시 보냅니다 (대기 %2건)")
                            .arg(n.destination)
                            .arg(n.count)
                      : QString("Alerts: %1 takes messages again (%2 waited)")
                            .arg(n.destination)
                            .arg(n.count);
    case AlertNotice::Kind::GivenUp:
        return korean ? QString("Alerts: %1에 보내지 못한 메시지를 포기함: %2")
                            .arg(n.destination, n.detail)
                      : QString("Alerts: a message to %1 was given up: %2")
                            .arg(n.destination, n.detail);
    case AlertNotice::Kind::Unsent:
        // The English text puts the count (%2) before the destination (%1). arg always fills the
        // lowest-numbered marker first, so the destination still lands in %1 and the count in %2.
        return korean ? QString("Alerts: 종료 시 %1에 보내지 못한 메시지 %2건")
                            .arg(n.destination)
                            .arg(n.count)
                      : QString("Alerts: %2 messages to %1 were still unsent at shutdown")
                            .arg(n.destination)
                            .arg(n.count);
    }
    // Reached only for a kind value outside the enum, and gives an empty text.
    return {};
}

} // namespace nimbar
