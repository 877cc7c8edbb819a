// SPDX-License-Identifier: MIT
// The main window's part in the past days: keeping each day decoded.
#include <QPointer>

#include "app/History.h"
#include "app/MainForm.h"
#include "intake/DataDecoder.h"

namespace morvanta {

void TMainForm::KeepDay() {
    if (!day_.folder().exists("Data/Morvanta.DAT")) return;
    std::string code;
    try {
        code = LoadSubscriberCode(day_.folder());
    } catch (const std::exception&) {
        return;  // the day itself reported it
    }
    QPointer<TMainForm> window(this);
    ProgramHistory::get().keepDay(day_.folder().path("Data/Morvanta.DAT"), code, [window](QString status) {
        // The worker ends before the window goes (the destructor waits for it).
        QMetaObject::invokeMethod(
            window.data(),
            [window, status] {
                if (window && !status.isEmpty()) window->ShowOutcome(status);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace morvanta
