#pragma once

#include <QDialog>
#include <QPixmap>

#include <memory>

class Ui_AboutDialog;
class QResizeEvent;

namespace kelo {

// Shows the application's icon, name and version, and the licence texts of
// the toolkit and of OpenSSL, chosen with two radio buttons.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    void showLicenceFile(const QString& path);
    void showLicenceFileLatin1(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Ui_AboutDialog> ui;
    QPixmap icon;  // as loaded, never scaled
};

}  // namespace kelo
