#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

#include "fixtures/StateMachineRig.h"
#include "kelo/app/Settings.h"
#include "kelo/ui/MainWindow.h"

namespace kelo::test {

// A window on the fakes with the program's one translator installed, as
// start-up sets them up, and the run's settings object (where a load stores
// the language) on a file in a folder of the test's own. Everything global
// goes back afterwards: the translator, the display name and the settings
// root.
class TranslatedWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsRoot.isValid());
        setSettingsRoot(settingsRoot.path());
        settings = openSettings();
        QCoreApplication::installTranslator(&translator);
        window = std::make_unique<MainWindow>(rig.machine, rig.catalog);
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::removeTranslator(&translator);
        QGuiApplication::setApplicationDisplayName(QString());
        settings.reset();
        setSettingsRoot(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    QTemporaryDir settingsRoot;
    std::unique_ptr<SettingsFile> settings;
    StateMachineRig rig;
    QTranslator translator;
    std::unique_ptr<MainWindow> window;
};

}  // namespace kelo::test
