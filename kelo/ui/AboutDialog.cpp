/*
 * Builds the about dialog. It sets up the generated form and loads the branding icon. It adds a
 * radio button per licence, each showing its licence file in the text box when clicked, and fills
 * in the application name and version. Licence files are read as raw bytes, cut at the first zero
 * byte and decoded as UTF-8 or Latin-1. The icon is scaled again on every resize to fit its label.
 */
#include "kelo/ui/AboutDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "kelo/ui/ProductBranding.h"
#include "ui_aboutdialog.h"

namespace kelo {

namespace {

// The file's bytes up to the first zero byte; empty when it cannot be read.
QByteArray licenceBytes(const QString& path) {
    QFile file(path);
    // A failed open is not checked; readAll then gives no bytes and the text box stays empty.
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // Only the bytes before the first zero are shown; a file with no zero is shown whole.
    const int end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), ui(new Ui_AboutDialog) {
    ui->setupUi(this);
    // Clearing this flag removes the title bar's context help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    icon.load(selectedBranding.appIcon);

    auto* layout = new QVBoxLayout;
    auto* qtButton = new QRadioButton(QStringLiteral("Qt"));
    connect(qtButton, &QRadioButton::clicked, this,
            [this] { showLicenceFileLatin1(QStringLiteral(":/LICENSE-qt")); });
    // The click is sent while the button is being built, so the Qt licence is already shown when
    // the dialog opens.
    qtButton->click();
    layout->addWidget(qtButton);
    auto* openSslButton = new QRadioButton(QStringLiteral("OpenSSL"));
    connect(openSslButton, &QRadioButton::clicked, this,
            [this] { showLicenceFile(QStringLiteral(":/OpenSSL License.txt")); });
    layout->addWidget(openSslButton);
    // The expanding spacer takes the spare height and keeps the buttons at the top of the frame.
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));
    ui->licenceItemsFrame->setLayout(layout);

    ui->appNameLabel->setText(QGuiApplication::applicationDisplayName());
    ui->appVersionLabel->setText(QCoreApplication::applicationVersion());
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::showLicenceFile(const QString& path) {
    ui->selectedCreditsTextEdit->clear();
    ui->selectedCreditsTextEdit->setPlainText(QString::fromUtf8(licenceBytes(path)));
}

void AboutDialog::showLicenceFileLatin1(const QString& path) {
    ui->selectedCreditsTextEdit->clear();
    // The Qt licence is decoded as Latin-1, where every byte maps to one character; the OpenSSL
    // licence goes through UTF-8 instead.
    ui->selectedCreditsTextEdit->setPlainText(QString::fromLatin1(licenceBytes(path)));
}

void AboutDialog::resizeEvent(QResizeEvent* event) {
    // Smooth scaling: the icon is drawn at a fraction of its size, where the
    // fast transformation would leave jagged edges.
    ui->appIconLabel->setPixmap(icon.isNull() ? QPixmap()
                                              : icon.scaled(ui->appIconLabel->size(), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation));
    QDialog::resizeEvent(event);
}

}  // namespace kelo
