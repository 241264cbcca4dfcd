#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "document/dialogs/Alerts.h"
#include "document/dialogs/FileChooser.h"
#include "document/dialogs/UrlOpener.h"
#include "toolkit/plugins/PluginFileChooser.h"

#include <QList>
#include <QUrl>

// Stands in for the file dialogs while alive: answers the paths it is given (a null string is
// a cancel) and records the captions and the window each question was put to.
class FakeFileChooser : public FileChooser
{
public:
    FakeFileChooser() { FileChooser::setShared(this); }
    ~FakeFileChooser() override { FileChooser::setShared(nullptr); }
    QString openFileName(QWidget* window, const QString& caption, const QString&) override
    {
        asked << caption;
        lastWindow = window;
        return openPath;
    }
    QString saveFileName(QWidget* window, const QString& caption, const QString&,
                         const QString&) override
    {
        asked << caption;
        lastWindow = window;
        return savePath;
    }

    QString existingFolder(QWidget* window, const QString& caption, const QString&) override
    {
        asked << caption;
        lastWindow = window;
        return folderPath;
    }

    QString openPath;
    QString savePath;
    QString folderPath;
    QStringList asked;
    // The informative texts, one per question.
    QStringList informed;
    QPointer<QWidget> lastWindow;
};

// Stands in for the file chooser a host lends its plug-ins while alive, as FakeFileChooser
// does for the windows.
class FakePluginFileChooser
{
public:
    FakePluginFileChooser()
    {
        PluginFileChooser::setOpenFileName(
            [this](QWidget* window, const QString& caption, const QString&) {
                asked << caption;
                lastWindow = window;
                return openPath;
            });
    }
    ~FakePluginFileChooser() { PluginFileChooser::setOpenFileName({}); }
    FakePluginFileChooser(const FakePluginFileChooser&) = delete;
    FakePluginFileChooser& operator=(const FakePluginFileChooser&) = delete;

    QString openPath;
    QStringList asked;
    QPointer<QWidget> lastWindow;
};

// Stands in for the message boxes while alive: every question gets `answer`; the texts and the
// window each was put to are kept.
class FakeAlerts : public Alerts
{
public:
    FakeAlerts() { Alerts::setShared(this); }
    ~FakeAlerts() override { Alerts::setShared(nullptr); }
    QMessageBox::StandardButton ask(QWidget* window, QMessageBox::Icon, const QString& text,
                                    const QString& informativeText,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) override
    {
        asked << text;
        informed << informativeText;
        lastWindow = window;
        lastButtons = buttons;
        lastDefault = defaultButton;
        return answer;
    }

    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QStringList asked;
    // The informative texts, one per question.
    QStringList informed;
    QPointer<QWidget> lastWindow;
    // The buttons offered by the last question and the one Return presses.
    QMessageBox::StandardButtons lastButtons;
    QMessageBox::StandardButton lastDefault = QMessageBox::NoButton;
};

// Stands in for the desktop's URL handling while alive: records every URL and opens none.
class FakeUrlOpener : public UrlOpener
{
public:
    FakeUrlOpener() { UrlOpener::setShared(this); }
    ~FakeUrlOpener() override { UrlOpener::setShared(nullptr); }
    bool open(const QUrl& url) override
    {
        opened << url;
        return true;
    }

    QList<QUrl> opened;
};
