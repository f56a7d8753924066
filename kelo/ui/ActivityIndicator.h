#pragma once

#include <QWidget>

#include <memory>

class Ui_ActivityIndicator;
class QTimerEvent;

namespace kelo {

// A small busy animation: a picture that steps through three frames, one step
// every 400 ms, from construction to destruction, whether it is visible or not.
class ActivityIndicator : public QWidget {
    Q_OBJECT

public:
    explicit ActivityIndicator(QWidget* parent = nullptr);
    ~ActivityIndicator() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::unique_ptr<Ui_ActivityIndicator> ui;
    int frameIndex;
};

}  // namespace kelo
