#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include "kelo/ui/ActivityIndicator.h"

namespace kelo {
namespace {

// The frame the indicator's label shows: 1, 2 or 3, 0 for none of them.
int shownFrame(const ActivityIndicator& indicator) {
    const QLabel* label = indicator.findChild<QLabel*>(QStringLiteral("label"));
    if (label == nullptr || label->pixmap(Qt::ReturnByValue).isNull()) return 0;
    // compared as the indicator takes them, through a pixmap: converting a
    // pixmap's premultiplied pixels back rounds differently from one
    // processor to the next
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    for (int frame = 1; frame <= 3; ++frame) {
        if (shown == QPixmap(QStringLiteral(":/busy-%1.png").arg(frame)).toImage()) return frame;
    }
    return 0;
}

void tick(ActivityIndicator& indicator) {
    QTimerEvent event(0);
    QApplication::sendEvent(&indicator, &event);
}

TEST(ActivityIndicatorTest, FramesAreDistinctPictures) {
    const QImage one(QStringLiteral(":/busy-1.png"));
    const QImage two(QStringLiteral(":/busy-2.png"));
    const QImage three(QStringLiteral(":/busy-3.png"));
    ASSERT_FALSE(one.isNull());
    EXPECT_NE(one, two);
    EXPECT_NE(two, three);
    EXPECT_NE(one, three);
}

TEST(ActivityIndicatorTest, EachTimerEventStepsToTheNextOfThreeFramesStartingWithTheFirst) {
    ActivityIndicator indicator;
    std::vector<int> frames{shownFrame(indicator)};
    for (int step = 0; step < 5; ++step) {
        tick(indicator);
        frames.push_back(shownFrame(indicator));
    }
    // the first tick shows the form's picture again
    EXPECT_EQ(frames, (std::vector<int>{1, 1, 2, 3, 1, 2}));
}

TEST(ActivityIndicatorTest, TwoIndicatorsAnimateIndependently) {
    ActivityIndicator first;
    tick(first);
    tick(first);
    ActivityIndicator second;
    tick(second);
    EXPECT_EQ(shownFrame(first), 2);
    EXPECT_EQ(shownFrame(second), 1);
    tick(second);
    tick(first);
    EXPECT_EQ(shownFrame(first), 3);
    EXPECT_EQ(shownFrame(second), 2);
}

}  // namespace
}  // namespace kelo
