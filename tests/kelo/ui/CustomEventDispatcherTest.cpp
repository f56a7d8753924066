/*
 * Tests the process-wide `CustomEventDispatcher` singleton. Objects are registered under integer
 * keys and offered each event in ascending key order, and the first that returns true from
 * `eventFilter` consumes the event and stops delivery. A second registration under a key replaces
 * the first. A destroyed handler drops out of every key it held, even when it is destroyed during
 * delivery. The singleton outlives each test, so every test unregisters or destroys its handlers
 * before it ends.
 */
#include <QEvent>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "kelo/ui/CustomEventDispatcher.h"

namespace kelo {
namespace {

// Writes its name for every event it is offered and claims them when told to.
class RecordingHandler : public QObject {
public:
    // `seen` is held by reference, so the caller's list must outlive the handler.
    RecordingHandler(QString name, QStringList& seen, bool claims = false)
        : name_(std::move(name)), seen_(seen), claims_(claims) {}
    // Records the offer whatever the event is, then claims or passes it as configured.
    bool eventFilter(QObject*, QEvent*) override {
        seen_.append(name_);
        return claims_;
    }

private:
    QString name_;
    QStringList& seen_;
    bool claims_;
};

// Offers one event to the dispatcher; true when a handler consumed it.
bool offer() {
    // A throwaway target: these handlers never look at it, so only the order and the claims
    // matter.
    QObject target;
    QEvent event(QEvent::User);
    return CustomEventDispatcher::instance().eventFilter(&target, &event);
}

TEST(CustomEventDispatcherTest, WithoutHandlersEveryEventPasses) { EXPECT_FALSE(offer()); }

TEST(CustomEventDispatcherTest, HandlersSeeEventsInKeyOrderAndTheFirstClaimStopsDelivery) {
    QStringList seen;
    RecordingHandler five(QStringLiteral("five"), seen);
    RecordingHandler one(QStringLiteral("one"), seen);
    // Registered as 5 then 1, yet "one" is offered the event first, so delivery follows the key
    // and not the order of registration.
    CustomEventDispatcher::instance().registerHandler(&five, 5);
    CustomEventDispatcher::instance().registerHandler(&one, 1);
    EXPECT_FALSE(offer());
    EXPECT_EQ(seen, (QStringList{"one", "five"}));

    seen.clear();
    RecordingHandler claiming(QStringLiteral("claiming"), seen, true);
    // Key 1 now holds "claiming" in place of "one". It claims the event, so "five" under key 5 is
    // never reached.
    CustomEventDispatcher::instance().registerHandler(&claiming, 1);
    EXPECT_TRUE(offer());
    EXPECT_EQ(seen, QStringList{"claiming"});
    CustomEventDispatcher::instance().unregisterHandler(&claiming);
    CustomEventDispatcher::instance().unregisterHandler(&five);
}

TEST(CustomEventDispatcherTest, ASecondHandlerUnderAKeyReplacesTheFirstWhoseDestructionThenChangesNothing) {
    QStringList seen;
    auto first = std::make_unique<RecordingHandler>(QStringLiteral("first"), seen);
    RecordingHandler second(QStringLiteral("second"), seen);
    CustomEventDispatcher::instance().registerHandler(first.get(), 3);
    CustomEventDispatcher::instance().registerHandler(&second, 3);
    // Destroying the replaced handler must not remove `second`, which now owns key 3.
    first.reset();
    offer();
    EXPECT_EQ(seen, QStringList{"second"});
    CustomEventDispatcher::instance().unregisterHandler(&second);
}

TEST(CustomEventDispatcherTest, DestroyingAHandlerRemovesAllItsKeys) {
    QStringList seen;
    auto handler = std::make_unique<RecordingHandler>(QStringLiteral("handler"), seen);
    CustomEventDispatcher::instance().registerHandler(handler.get(), 2);
    // The same object under two keys is offered each event twice, once per key.
    CustomEventDispatcher::instance().registerHandler(handler.get(), 7);
    offer();
    EXPECT_EQ(seen.size(), 2);
    // Destruction removes both of its keys, so nothing is left to see the next event.
    handler.reset();
    seen.clear();
    EXPECT_FALSE(offer());
    EXPECT_TRUE(seen.isEmpty());
}

TEST(CustomEventDispatcherTest, AHandlerThatRemovesALaterOneDuringAnEventIsSafe) {
    QStringList seen;
    auto later = std::make_unique<RecordingHandler>(QStringLiteral("later"), seen);
    class Remover : public QObject {
    public:
        explicit Remover(std::unique_ptr<RecordingHandler>& victim) : victim_(victim) {}
        bool eventFilter(QObject*, QEvent*) override {
            // Destroys the handler registered under the next key while the event is being
            // delivered. The dispatcher must skip it rather than call a dead object.
            victim_.reset();
            return false;
        }

    private:
        std::unique_ptr<RecordingHandler>& victim_;
    } remover(later);
    CustomEventDispatcher::instance().registerHandler(&remover, 1);
    CustomEventDispatcher::instance().registerHandler(later.get(), 2);
    EXPECT_FALSE(offer());
    EXPECT_TRUE(seen.isEmpty());
    // `later` is already gone, so only the remover is still registered.
    CustomEventDispatcher::instance().unregisterHandler(&remover);
}

}  // namespace
}  // namespace kelo
