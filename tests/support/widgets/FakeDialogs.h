#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "document/window/Alerts.h"
#include "document/window/FileChooser.h"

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
    QString saveFileName(QWidget* window, const QString& caption, const QString&, const QString&) override
    {
        asked << caption;
        lastWindow = window;
        return savePath;
    }

    QString openPath;
    QString savePath;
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
    QMessageBox::StandardButton ask(QWidget* window, QMessageBox::Icon, const QString& text, const QString&,
                                    QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        asked << text;
        lastWindow = window;
        return answer;
    }

    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QStringList asked;
    QPointer<QWidget> lastWindow;
};
