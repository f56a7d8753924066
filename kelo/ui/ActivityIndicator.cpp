#include "kelo/ui/ActivityIndicator.h"

#include <QPixmap>

#include <array>

#include "kelo/core/TimeBase.h"
#include "ui_activityindicator.h"

namespace kelo {

namespace {

constexpr int framePeriodMs = 400;

// The three frames, loaded on the first tick that needs them and shared by
// every indicator for the rest of the run.
const QPixmap& frame(int index) {
    static const std::array<QPixmap, 3> frames = {QPixmap(QStringLiteral(":/busy-1.png")),
                                                  QPixmap(QStringLiteral(":/busy-2.png")),
                                                  QPixmap(QStringLiteral(":/busy-3.png"))};
    return frames.at(static_cast<std::size_t>(index));
}

}  // namespace

ActivityIndicator::ActivityIndicator(QWidget* parent)
    : QWidget(parent), ui(new Ui_ActivityIndicator), frameIndex(-1) {
    ui->setupUi(this);
    startTimer(TimeBase::ms(framePeriodMs), Qt::CoarseTimer);
}

ActivityIndicator::~ActivityIndicator() = default;

void ActivityIndicator::timerEvent(QTimerEvent*) {
    frameIndex = (frameIndex + 1) % 3;
    ui->label->setPixmap(frame(frameIndex));
}

}  // namespace kelo
